// The agent's dialing commands: a line's dial modes, the call centre's dialing
// rules, dialing through NOT_READY, the click-to-dial record, and the first
// steps of a transfer or conference, which an adapter then carries out.
#include "callpane/framework/agent.h"
#include "callpane/framework/datagate.h"
#include "callpane/framework/logger.h"
#include "callpane/framework/text_helpers.h"
#include "callpane/framework/user_interface.h"
#include "callpane/framework/user_interface_internal.h"

using cti::ui::kParamEntityName;
using cti::ui::kParamId;
using cti::ui::kParamLineNumber;
using cti::ui::kParamNumber;
using cti::ui::ValueOf;

namespace {

// Messages of a refused number.
constexpr wchar_t kEnterDialNumber[] = L"ENTER_DIAL_NUMBER";
constexpr wchar_t kEnterValidNumber[] = L"ENTER_VALID_NUMBER";

// Kinds of transfer origin.
constexpr int kOriginTransfer = 10;
constexpr int kOriginConference = 20;

// Call attributes that tell the receiving agent who handed the call over.
constexpr wchar_t kTransferredFrom[] = L"TRANSFERRED_FROM";
constexpr wchar_t kConferencedFrom[] = L"CONFERENCED_FROM";

// Lengths of the dialing rules: below 7 digits a number is dialled as it is,
// below 10 it is local, and one that already carries the outside and
// long-distance prefixes has more than 11.
constexpr size_t kShortNumber = 7;
constexpr size_t kLocalNumber = 10;
constexpr size_t kPrefixedLongDistance = 11;

// The line number of a command: the decimal value of "LINE_NUMBER", 0 when it
// is absent or empty.
int CommandLine(const CTIStringMap& params) { return cti::ui::LineNumberOf(params); }

// The base of the four transfer and conference commands: the line's dialpad
// closes and the call records who hands it over; a missing or unusable
// number reopens the dial mode with its message. The adapter carries the
// command out when "DN" still holds a number afterwards.
void StartTransfer(CCTIUserInterface& ui, CTIStringMap& params, int kind, int mode) {
  const int line_number = CommandLine(params);
  if (line_number != 0) {
    if (CCTILine* line = ui.GetLine(line_number)) {
      line->HideDialpad();
      ui.SetTransferOrigin(line_number, kind);
    }
  }
  if (ValueOf(params, kParamNumber).empty()) {
    ui.OpenDialMode(line_number, mode, false);
    ui.ShowCallMessage(kEnterDialNumber, L"", L"", line_number);
    return;
  }
  ui.ApplyDialingRules(params);
  if (!ValueOf(params, kParamNumber).empty()) return;
  ui.OpenDialMode(line_number, mode, false);
  ui.ShowCallMessage(kEnterValidNumber, L"", L"", line_number);
}

}  // namespace

void CCTIUserInterface::OpenDialMode(int line_number, int mode, bool refresh) {
  CCTILine* line = GetLine(line_number);
  if (line == nullptr) return;
  bool single_step = false;
  if (mode == kDialpadTransfer) single_step = GetAllowSingleStepTransfer();
  if (mode == kDialpadConference) single_step = GetAllowSingleStepConference();
  line->ShowDialpad(mode, single_step);
  if (refresh) UIRefresh();
}

void CCTIUserInterface::CancelDialMode(int line_number, int mode, bool refresh) {
  CCTILine* line = GetLine(line_number);
  if (line == nullptr) return;
  // A dialpad open in another mode stays.
  if (mode != 0 && mode != line->GetDialpad()->GetType()) return;
  line->HideDialpad();
  if (refresh) UIRefresh();
}

void CCTIUserInterface::ApplyDialingRules(CTIStringMap& params) {
  const auto number = params.find(kParamNumber);
  if (number == params.end()) return;
  const std::wstring outside = GetOutsidePrefix();
  const std::wstring long_distance = GetLongDistancePrefix();
  const std::wstring international = GetInternationalPrefix();
  const std::wstring digits = KeepDialChars(number->second, true);

  std::wstring dialled;
  if (digits.size() < kShortNumber) {
    dialled = digits;
  } else if (StartsWith(number->second, L"+")) {
    dialled = outside + international + digits;
  } else if (StartsWith(digits, long_distance) || StartsWith(digits, international)) {
    dialled = outside + digits;
  } else if (StartsWith(digits, outside + long_distance) && digits.size() > kPrefixedLongDistance) {
    dialled = digits;
  } else if (StartsWith(digits, outside + international) && !StartsWith(digits, outside + long_distance)) {
    dialled = digits;
  } else if (digits.size() < kLocalNumber) {
    dialled = outside + digits;
  } else {
    dialled = outside + long_distance + digits;
  }
  number->second = dialled;
}

void CCTIUserInterface::OnDialCommand(CTIStringMap& params) {
  CCTILine* line = params.count(kParamLineNumber) != 0 ? GetLine(CommandLine(params)) : nullptr;
  if (ValueOf(params, kParamNumber).empty()) {
    if (line != nullptr) {
      line->ShowMessage(true, kEnterDialNumber, L"");
    } else {
      ShowStatus(true, kEnterDialNumber, L"");
    }
    UIRefresh();
    return;
  }
  if (line != nullptr) {
    line->HideMessage();
  } else {
    HideStatus();
  }
  if (GetAgentState() != kAgentReady) {
    DialNumber(params);
    return;
  }
  // A READY agent could be offered a call meanwhile: the dial waits for the
  // NOT_READY report, which dials the pending parameters.
  for (const auto& [name, value] : params) pending_dial_params_.emplace(name, value);
  CTIStringMap not_ready{{kParamId, kAgentNotReady}};
  SetAgentState(not_ready);
}

void CCTIUserInterface::CallClickToDial(CTIStringMap& params) {
  if (ValueOf(params, kParamNumber).empty()) {
    LogString(1, L"CCTIUserInterface::CallClickToDial: Error: empty DN.", L"");
    return;
  }
  OnDialCommand(params);
}

void CCTIUserInterface::DialNumber(CTIStringMap& params) {
  const int line_number = CommandLine(params);
  if (line_number != 0) {
    if (CCTILine* line = GetLine(line_number)) line->HideDialpad();
  }
  ApplyDialingRules(params);
  const std::wstring number = ValueOf(params, kParamNumber);
  if (number.empty()) {
    if (line_number != 0) OpenDialMode(line_number, kDialpadDial, false);
    ShowCallMessage(kEnterValidNumber, L"", L"", line_number);
  }
  // Kept until the next dial, so that the dialing event finds the record.
  click_to_dial_id_ = ValueOf(params, kParamId);
  click_to_dial_entity_ = ValueOf(params, kParamEntityName);
  click_to_dial_number_ = number;
}

void CCTIUserInterface::SetTransferOrigin(int line_number, int kind) {
  if (kind != kOriginTransfer && kind != kOriginConference) return;
  CCTILine* line = GetLine(line_number);
  if (line == nullptr) return;
  const std::wstring call_id = line->GetCallObjectId();
  RemoveCallAttribute(call_id, kTransferredFrom);
  RemoveCallAttribute(call_id, kConferencedFrom);
  SetCallAttribute(call_id, kind == kOriginConference ? kConferencedFrom : kTransferredFrom,
                   GetDatagate()->GetUserId());
}

void CCTIUserInterface::OnInitTransferCommand(CTIStringMap& params) {
  StartTransfer(*this, params, kOriginTransfer, kDialpadTransfer);
}

void CCTIUserInterface::OnSSTransferCommand(CTIStringMap& params) {
  StartTransfer(*this, params, kOriginTransfer, kDialpadTransfer);
}

void CCTIUserInterface::OnInitConferenceCommand(CTIStringMap& params) {
  StartTransfer(*this, params, kOriginConference, kDialpadConference);
}

void CCTIUserInterface::OnSSConferenceCommand(CTIStringMap& params) {
  StartTransfer(*this, params, kOriginConference, kDialpadConference);
}
