// The MESSAGE document: parsing, logging and dispatch of the host's commands.
#include "callpane/framework/dom.h"
#include "callpane/framework/line.h"
#include "callpane/framework/logger.h"
#include "callpane/framework/text_helpers.h"
#include "callpane/framework/user_interface.h"
#include "callpane/framework/user_interface_internal.h"

using platform::com::BStr;
using platform::com::Check;
using platform::com::ComPtr;

namespace {

using cti::ui::IsSecretParameter;

// The attribute's value; false when the element lacks it.
bool ReadAttribute(IXMLDOMNode* node, const wchar_t* name, std::wstring* value) {
  ComPtr<IXMLDOMElement> element;
  // Attributes are read through the element interface, so a node that is not an element fails here
  // and counts as lacking the attribute.
  if (FAILED(node->QueryInterface(IXMLDOMElement::kIid, element.AsOut())) || !element) return false;
  platform::com::Variant text;
  const HRESULT hr = element->getAttribute(BStr(name).Get(), &text);
  // For a missing attribute MSXML answers S_FALSE, which FAILED does not catch, and leaves a null
  // variant; the type test is what detects it. An attribute that is present but empty, as in
  // VALUE="", is still a BSTR and is read as the empty text.
  if (FAILED(hr) || text.Type() != VT_BSTR) return false;
  *value = text.ToText();
  return true;
}

// Reads the command id and the parameters; false for a document that is
// dropped.
bool ParseMessage(IXMLDOMDocument* document, const wchar_t* text, std::wstring* id, CTIStringMap* params) {
  VARIANT_BOOL loaded = VARIANT_FALSE;
  // Malformed text is reported through the flag as well as the result, since S_FALSE passes
  // FAILED. A null message is parsed as the empty text, which is not a document, and is dropped
  // the same way.
  if (FAILED(document->loadXML(BStr(text != nullptr ? text : L"").Get(), &loaded)) || loaded != VARIANT_TRUE) {
    return false;
  }
  ComPtr<IXMLDOMNode> message;
  // No match is also a success code with a null node, hence the second test. The path finds the
  // first MESSAGE at any depth, so it need not be the root.
  if (FAILED(document->selectSingleNode(BStr(L"//MESSAGE").Get(), &message)) || !message) return false;
  if (!ReadAttribute(message.Get(), L"ID", id)) return false;
  ComPtr<IXMLDOMNodeList> parameters;
  // The search covers the whole document, so a PARAMETER counts wherever it stands, not only
  // directly below MESSAGE.
  Check(document->selectNodes(BStr(L"//PARAMETER").Get(), &parameters));
  LONG count = 0;
  Check(parameters->get_length(&count));
  for (LONG i = 0; i < count; ++i) {
    ComPtr<IXMLDOMNode> parameter;
    Check(parameters->get_item(i, &parameter));
    std::wstring name;
    std::wstring value;
    // One parameter without NAME or VALUE drops the whole message, so a command never runs on part
    // of its parameters. Pairs read before it stay in the map, which the caller must not use after
    // false.
    if (!parameter || !ReadAttribute(parameter.Get(), L"NAME", &name) ||
        !ReadAttribute(parameter.Get(), L"VALUE", &value)) {
      return false;
    }
    (*params)[name] = value;  // a later parameter of the same name wins
  }
  return true;
}

// Below level 3 only the command id is logged, as a level 2 entry; from level 3 on, one entry
// holds the id and the parameters, with the secret values masked.
void LogMessage(const std::wstring& id, const CTIStringMap& params) {
  CCTILogger* logger = GetLogger();
  if (logger == nullptr) return;
  if (logger->GetLevel() < 3) {
    logger->Log(2, L"CCTIUserInterface::UIHandleMessage: Message received: %s.", id.c_str());
    return;
  }
  std::wstring line = L"CCTIUserInterface::UIHandleMessage: Message received: " + id + L".  Parameters: ";
  for (const auto& [name, value] : params) {
    line += name + L"=" + (IsSecretParameter(name) ? std::wstring(kLogSecretMask) : value) + L"; ";
  }
  // The text goes in as an argument, not as the format, because a parameter value may contain
  // percent signs.
  logger->Log(3, L"%s", line.c_str());
}

// The map is taken by mutable reference because the lookup adds an empty LINE_NUMBER when the host
// sent none; that then reads as 0.
int LineNumber(CTIStringMap& params) { return TextToInt(params[cti::ui::kParamLineNumber]); }

}  // namespace

// Turns the text into an id and a parameter map, then hands both to UIHandleMessage. A document
// that cannot be used ends here without reaching a handler or the message log.
void CCTIUserInterface::UIParseIncomingXMLMessage(const wchar_t* message) {
  ComPtr<IXMLDOMDocument> document = cti::dom::CreateDocument();
  if (!document) {
    LogString(1, L"CCTIUserInterface::UIParseIncomingXMLMessage: Failed to CreateInstance on an XML DOM", L"");
    return;
  }
  std::wstring id;
  CTIStringMap params;
  // Only the parsing is guarded: a COM error there drops the message, while an exception thrown by
  // a command's handler passes on to the caller.
  try {
    if (!ParseMessage(document.Get(), message, &id, &params)) return;
  } catch (const platform::com::ComError&) {
    return;
  }
  // The id and parameters are copies by now, so the DOM is released before the handler runs rather
  // than held for as long as it takes.
  document = nullptr;
  UIHandleMessage(id, params);
}

// The message is logged before dispatch, so an id without a table entry still leaves a trace
// although nothing else happens. The handler gets the caller's map itself and may change it.
void CCTIUserInterface::UIHandleMessage(const std::wstring& id, CTIStringMap& params) {
  LogMessage(id, params);

  using Action = void (*)(CCTIUserInterface&, CTIStringMap&);
  // The actions capture nothing, so they convert to plain function pointers and the table can be
  // static, with the controller passed in at each call.
  struct Command {
    const wchar_t* id;
    Action action;
  };
  // Compared in this order, as whole texts and case-sensitively.
  static const Command kCommands[] = {
      {L"EXIT", [](CCTIUserInterface& ui, CTIStringMap& p) { ui.OnExitCommand(p); }},
      {L"UPDATE_SID", [](CCTIUserInterface& ui, CTIStringMap& p) { ui.OnUpdateSidCommand(p); }},
      {L"CONNECT", [](CCTIUserInterface& ui, CTIStringMap& p) { ui.CTIConnect(p); }},
      {L"LOGIN", [](CCTIUserInterface& ui, CTIStringMap& p) { ui.OnLoginCommand(p); }},
      {L"DIAL", [](CCTIUserInterface& ui, CTIStringMap& p) { ui.OnDialCommand(p); }},
      {L"RELEASE", [](CCTIUserInterface& ui, CTIStringMap& p) { ui.OnReleaseCommand(p); }},
      {L"ANSWER", [](CCTIUserInterface& ui, CTIStringMap& p) { ui.OnAnswerCommand(p); }},
      {L"HOLD", [](CCTIUserInterface& ui, CTIStringMap& p) { ui.OnHoldCommand(p); }},
      {L"RETRIEVE", [](CCTIUserInterface& ui, CTIStringMap& p) { ui.OnRetrieveCommand(p); }},
      {L"ALTERNATE", [](CCTIUserInterface& ui, CTIStringMap& p) { ui.OnAlternateCommand(p); }},
      {L"AGENT_STATE", [](CCTIUserInterface& ui, CTIStringMap& p) { ui.OnAgentStateCommand(p); }},
      {L"TRANSFER",
       [](CCTIUserInterface& ui, CTIStringMap& p) { ui.OpenDialMode(LineNumber(p), kDialpadTransfer, true); }},
      {L"CONFERENCE",
       [](CCTIUserInterface& ui, CTIStringMap& p) { ui.OpenDialMode(LineNumber(p), kDialpadConference, true); }},
      {L"TOGGLE_DIALPAD", [](CCTIUserInterface& ui, CTIStringMap& p) { ui.ToggleDialpad(LineNumber(p), kDialpadDial); }},
      {L"NEW_LINE", [](CCTIUserInterface& ui, CTIStringMap& p) { ui.ToggleDialpad(LineNumber(p), kDialpadNewLine); }},
      {L"INIT_TRANSFER", [](CCTIUserInterface& ui, CTIStringMap& p) { ui.OnInitTransferCommand(p); }},
      {L"INIT_CONFERENCE", [](CCTIUserInterface& ui, CTIStringMap& p) { ui.OnInitConferenceCommand(p); }},
      {L"SS_TRANSFER", [](CCTIUserInterface& ui, CTIStringMap& p) { ui.OnSSTransferCommand(p); }},
      {L"SS_CONFERENCE", [](CCTIUserInterface& ui, CTIStringMap& p) { ui.OnSSConferenceCommand(p); }},
      {L"COMPLETE_TRANSFER", [](CCTIUserInterface& ui, CTIStringMap& p) { ui.OnCompleteTransferCommand(p); }},
      {L"COMPLETE_CONFERENCE", [](CCTIUserInterface& ui, CTIStringMap& p) { ui.OnCompleteConferenceCommand(p); }},
      {L"CANCEL_TRANSFER",
       [](CCTIUserInterface& ui, CTIStringMap& p) { ui.CancelDialMode(LineNumber(p), kDialpadTransfer, true); }},
      {L"CANCEL_CONFERENCE",
       [](CCTIUserInterface& ui, CTIStringMap& p) { ui.CancelDialMode(LineNumber(p), kDialpadConference, true); }},
      {L"CANCEL_DIAL",
       [](CCTIUserInterface& ui, CTIStringMap& p) { ui.CancelDialMode(LineNumber(p), kDialpadDial, true); }},
      {L"CANCEL_NEW_LINE",
       [](CCTIUserInterface& ui, CTIStringMap& p) { ui.CancelDialMode(LineNumber(p), kDialpadNewLine, true); }},
      {L"REASON_CODE_WRAPUP", [](CCTIUserInterface& ui, CTIStringMap& p) { ui.OnReasonCodeWrapupCommand(p); }},
      {L"REASON_CODE_NOT_READY",
       [](CCTIUserInterface& ui, CTIStringMap& p) {
         // In the host's message ID is the chosen reason, but SetAgentState takes the state under
         // that name, so a new map is built: ID=5 becomes ID=NOT_READY with REASON_CODE=5. Other
         // parameters of the message are not forwarded.
         CTIStringMap request{{L"ID", L"NOT_READY"}, {L"REASON_CODE", p[L"ID"]}};
         ui.SetAgentState(request);
       }},
      {L"REASON_CODE_LOGOUT",
       [](CCTIUserInterface& ui, CTIStringMap& p) {
         // The same rearrangement as for NOT_READY, with LOGOUT as the requested state.
         CTIStringMap request{{L"ID", L"LOGOUT"}, {L"REASON_CODE", p[L"ID"]}};
         ui.SetAgentState(request);
       }},
      {L"UPDATE_XML", [](CCTIUserInterface& ui, CTIStringMap&) { ui.UIRefresh(); }},
      {L"UPDATE_LOG_SETTINGS",
       [](CCTIUserInterface&, CTIStringMap& p) {
         // Without a level the level stays; without paths the paths stay.
         const std::wstring level = p[L"LOGLEVEL"];
         // Without this test an absent level would be converted to 0 and set as the level.
         if (!level.empty()) SetLogLevel(TextToInt(level));
         SetLogFiles(p[L"PAGE_BRIDGE_FILE"], p[L"CTI_CONNECTOR_FILE"]);
       }},
      {L"UPDATE_COMMENTS", [](CCTIUserInterface& ui, CTIStringMap& p) { ui.OnUpdateCommentsCommand(p); }},
      {L"CLICK_TO_DIAL", [](CCTIUserInterface& ui, CTIStringMap& p) { ui.CallClickToDial(p); }},
      {L"ADD_LOG_OBJECT", [](CCTIUserInterface& ui, CTIStringMap& p) { ui.OnAddLogObjectCommand(p); }},
      {L"SELECT_LOG_OBJECT", [](CCTIUserInterface& ui, CTIStringMap& p) { ui.OnSelectLogObjectCommand(p); }},
      {L"TOGGLE_TWISTY", [](CCTIUserInterface& ui, CTIStringMap& p) { ui.OnToggleTwistyCommand(p); }},
      {L"SAVE_WRAPUP", [](CCTIUserInterface& ui, CTIStringMap&) { ui.OnSaveWrapupCommand(); }},
  };
  for (const Command& command : kCommands) {
    // Compares the characters, not the pointers, because the id is a std::wstring.
    if (id != command.id) continue;
    command.action(*this, params);
    return;
  }
}

// Whether to open or close depends on the dialpad being visible, not on its mode; CancelDialMode
// then decides whether the mode fits.
void CCTIUserInterface::ToggleDialpad(int line_number, int mode) {
  CCTILine* line = GetLine(line_number);
  if (line == nullptr) return;
  if (line->GetDialpad()->IsVisible()) {
    // A dialpad open in another mode is left alone: NEW_LINE while the transfer dialpad is showing
    // neither closes it nor switches it, and the page is not refreshed.
    CancelDialMode(line_number, mode, true);
  } else {
    OpenDialMode(line_number, mode, true);
  }
}
