/*
 * Holds the agent's selectable states and a set of reason codes, and renders each as an XML
 * element with its children. The agent starts with five hidden states; SetCurrentState records the
 * one that applies, and EnableAgentStates later shows a given list while keeping the recorded
 * state in view. A reason-code set needs its codes before its selection, because new codes drop
 * the old selection.
 */
#include "callpane/framework/agent.h"

#include <algorithm>

#include "callpane/framework/dom.h"
#include "callpane/framework/logger.h"
#include "callpane/framework/text_helpers.h"

// --- CCTISelectableIdLabelObject ---

CCTISelectableIdLabelObject::CCTISelectableIdLabelObject(const std::wstring& id, const std::wstring& label,
                                                         bool selected)
    : CCTIIdLabelObject(id, label), selected_(selected) {}

void CCTISelectableIdLabelObject::SetSelected(bool selected) {
  selected_ = selected;
  SetAttribute(L"SELECTED", selected);
}

bool CCTISelectableIdLabelObject::IsSelected() { return selected_; }
std::wstring CCTISelectableIdLabelObject::GetTagName() { return L"CTISelectableIdLabelObject"; }

// --- CCTIAgentState ---

CCTIAgentState::CCTIAgentState(const std::wstring& id, const std::wstring& label)
    : CCTISelectableIdLabelObject(id, label, false) {
  // The base constructor leaves out an empty LABEL, and CCTIAgent adds its states with empty
  // labels, so LABEL is written here again.
  SetLabel(label);
}

void CCTIAgentState::SetOrder(int order) { SetAttribute(L"ORDER", order); }
std::wstring CCTIAgentState::GetTagName() { return L"CTIAgentState"; }

// --- CCTIAgent ---

CCTIAgent::CCTIAgent() {
  AddAgentState(kAgentReady, 0, L"");
  AddAgentState(kAgentNotReady, 1, L"");
  AddAgentState(kAgentWrapup, 2, L"");
  AddAgentState(kAgentBusy, 3, L"");
  AddAgentState(kAgentLogout, 4, L"");
}

CCTIAgent::~CCTIAgent() { states_.clear(); }

void CCTIAgent::EnableAgentStates(const CTIStringList& state_ids) {
  // With BUSY current and READY and LOGOUT listed, this loop hides BUSY; the code after the early
  // return shows it again and logs the mismatch.
  for (auto& [id, state] : states_) {
    state->SetVisible(std::find(state_ids.begin(), state_ids.end(), id) != state_ids.end());
    state->SetSelected(id == current_state_);
  }
  if (std::find(state_ids.begin(), state_ids.end(), current_state_) != state_ids.end()) return;
  const auto current = states_.find(current_state_);
  if (current != states_.end()) {
    current->second->SetVisible(true);
    current->second->SetSelected(true);
  }
  LogString(2, L"CCTIAgent::EnableAgentStates: Current agent state %s not provided in list.", current_state_);
}

void CCTIAgent::SetCurrentState(const std::wstring& id) {
  // Kept even when no state has this id: a state added later under it is selected by the next
  // EnableAgentStates.
  current_state_ = id;
  const auto found = states_.find(id);
  if (found == states_.end()) return;
  found->second->SetVisible(true);
  found->second->SetSelected(true);
}

std::wstring CCTIAgent::GetCurrentState() { return current_state_; }

void CCTIAgent::AddAgentState(const std::wstring& id, int order, const std::wstring& label) {
  auto state = std::make_unique<CCTIAgentState>(id, label);
  state->SetVisible(false);
  state->SetOrder(order);
  // Deletes a state already stored under this id. The map renders in key order, so the intended
  // position travels in ORDER.
  states_[id] = std::move(state);
}

CTIFragment CCTIAgent::ToXML(IXMLDOMDocument* document) {
  return RenderElement(document, L"CTIAgent", [&](IXMLDOMElement* element) {
    for (const auto& [id, state] : states_) AppendChildXML(document, element, state.get());
  });
}

// --- CCTIReasonCodeSet ---

void CCTIReasonCodeSet::SetCodes(const CTIStringMap& codes) {
  codes_ = codes;
  SetSelectedCode(L"");
}

void CCTIReasonCodeSet::SetCallObjectId(const std::wstring& call_id) { SetAttribute(L"CALL_OBJECT_ID", call_id); }
std::wstring CCTIReasonCodeSet::GetCallObjectId() { return GetAttribute(L"CALL_OBJECT_ID"); }

void CCTIReasonCodeSet::SetSelectedCode(const std::wstring& code) {
  // The code is not checked against codes_; with an unknown one, ToXML marks each code as not
  // selected.
  selected_code_ = code == kReasonCodeNone ? std::wstring() : code;
}

std::wstring CCTIReasonCodeSet::GetSelectedCode() { return selected_code_; }

void CCTIReasonCodeSet::SelectFirstCode() {
  if (!codes_.empty()) SetSelectedCode(codes_.begin()->first);
}

void CCTIReasonCodeSet::SetShowSave(bool show) {
  if (show) {
    SetAttribute(L"SHOW_SAVE", true);
  } else {
    // Switching off removes the attribute instead of writing a false value.
    RemoveAttribute(L"SHOW_SAVE");
  }
}

void CCTIReasonCodeSet::SetShowNone(bool show) {
  if (show) {
    SetAttribute(L"SHOW_NONE", true);
  } else {
    RemoveAttribute(L"SHOW_NONE");
  }
}

CTIFragment CCTIReasonCodeSet::ToXML(IXMLDOMDocument* document) {
  return RenderElement(document, GetTagName(), [&](IXMLDOMElement* element) {
    for (const auto& [id, label] : codes_) {
      platform::com::ComPtr<IXMLDOMElement> code = cti::dom::NewElement(document, L"CTIReasonCode");
      cti::dom::SetAttribute(code.Get(), L"ID", EscapeReasonCodeId(id));
      cti::dom::SetAttribute(code.Get(), L"LABEL", label);
      // Without a selection no code carries SELECTED. The comparison uses the raw id, since only
      // the written ID is escaped.
      if (!selected_code_.empty()) {
        cti::dom::SetAttribute(code.Get(), L"SELECTED", id == selected_code_ ? L"true" : L"false");
      }
      cti::dom::Append(element, code.Get());
    }
  });
}

std::wstring CCTIReasonCodeSet::GetTagName() { return L"CTIReasonCodeSet"; }

std::wstring EscapeReasonCodeId(const std::wstring& id) {
  // Backslashes go first, or those added before apostrophes would be doubled too: a\b'c becomes
  // a\\b\'c.
  return ReplaceAll(ReplaceAll(id, L"\\", L"\\\\"), L"'", L"\\'");
}
