/*
 * Keeps what one softphone line shows and renders it as XML. Values such as the state and the line
 * number sit in a member and are mirrored in an attribute for the document, so they must be
 * changed through their setters. Some setters act on other parts: leaving hold stops the hold
 * timer, and forbidding the dialpad hides it. The timers do not tick by themselves; rendering or
 * asking for the call duration brings them up to date. Buttons and timers belong to the line, but
 * parties are only referred to, so a party must leave the line before it is deleted.
 */
#include "callpane/framework/line.h"

#include <algorithm>

#include "callpane/framework/call_log.h"
#include "callpane/framework/party.h"
#include "callpane/framework/user_interface.h"
#include "win32/clock.h"

namespace {

constexpr wchar_t kCallDuration[] = L"CALL_DURATION";
constexpr wchar_t kHoldDuration[] = L"HOLD_DURATION";

// long_style decides how color_or_icon is read: a colour name when true, an icon address when
// false.
struct ButtonSpec {
  int number;
  const wchar_t* id;
  bool long_style;
  const wchar_t* color_or_icon;
};

// In the order in which a new line creates them.
constexpr ButtonSpec kLineButtons[] = {
    {kButtonAnswer, L"ANSWER", true, L"GREEN"},
    {kButtonReject, L"REJECT", true, L"RED"},
    {kButtonRelease, L"RELEASE", true, L"RED"},
    {kButtonAcceptTransfer, L"ACCEPT_TRANSFER", true, L"GREEN"},
    {kButtonCompleteTransfer, L"COMPLETE_TRANSFER", true, L"GREEN"},
    {kButtonAcceptConference, L"ACCEPT_CONFERENCE", true, L"GREEN"},
    {kButtonCompleteConference, L"COMPLETE_CONFERENCE", true, L"GREEN"},
    {kButtonRetrieve, L"RETRIEVE", true, L"BEIGE"},
    {kButtonHold, L"HOLD", false, L"/img/btn_hold.gif"},
    {kButtonTransfer, L"TRANSFER", false, L"/img/btn_transfer.gif"},
    {kButtonConference, L"CONFERENCE", false, L"/img/btn_conference.gif"},
    {kButtonNewLine, L"NEW_LINE", false, L"/img/btn_newline.gif"},
};

}  // namespace

// --- CCTIDialpad ---

void CCTIDialpad::SetType(int type) {
  // The number is kept as given even when it is not a known type: after SetType(50), GetType
  // returns 50 while TYPE says "DIAL".
  type_ = type;
  const wchar_t* text = L"DIAL";
  if (type == kDialpadTransfer) text = L"TRANSFER";
  if (type == kDialpadConference) text = L"CONFERENCE";
  if (type == kDialpadNewLine) text = L"NEW_LINE";
  SetAttribute(L"TYPE", text);
}

int CCTIDialpad::GetType() { return type_; }

void CCTIDialpad::SetAllowSingleStep(bool allow) {
  single_step_ = allow;
  SetAttribute(L"ALLOW_SINGLE_STEP", allow);
}

bool CCTIDialpad::GetAllowSingleStep() { return single_step_; }
// The attribute is the only store of the number; there is no member beside it.
void CCTIDialpad::SetNumber(const std::wstring& number) { SetAttribute(L"NUMBER", number); }
std::wstring CCTIDialpad::GetNumber() { return GetAttribute(L"NUMBER"); }
std::wstring CCTIDialpad::GetTagName() { return L"CTIDialpad"; }

// --- CCTITimer ---

CCTITimer::CCTITimer(const std::wstring& id, const std::wstring& label) : CCTIIdLabelObject(id, label) {
  // Hidden until the line starts it through StartCallTimer or StartHoldTimer.
  SetVisible(false);
}

int CCTITimer::GetMinutes() { return minutes_; }

void CCTITimer::SetMinutes(int minutes) {
  minutes_ = minutes;
  SetAttribute(L"MINUTES", minutes);
}

int CCTITimer::GetSeconds() { return seconds_; }

void CCTITimer::SetSeconds(int seconds) {
  seconds_ = seconds;
  SetAttribute(L"SECONDS", seconds);
}

// Also rewrites MINUTES and SECONDS when the timer runs. A stopped timer gives what its fields
// hold, which is 0 after Reset.
int CCTITimer::GetElapsedSeconds() {
  Update();
  return minutes_ * 60 + seconds_;
}

void CCTITimer::Reset() {
  SetSeconds(0);
  SetMinutes(0);
  start_tick_ = 0;
  running_ = false;
}

// Starting a running timer again counts from zero; the fields keep their old values until the next
// Update.
void CCTITimer::Start() {
  start_tick_ = GetTickCount();
  running_ = true;
}

void CCTITimer::Update() {
  // Without this a stopped timer would overwrite its fields with the time since tick 0.
  if (!running_) return;
  // Unsigned 32-bit difference: right across the wrap of the tick count.
  const DWORD elapsed_ms = GetTickCount() - start_tick_;
  // 125,400 ms gives 2 minutes and 125 % 60 = 5 seconds. Minutes are not carried into hours, so a
  // call of an hour and a half shows 90.
  SetMinutes(static_cast<int>(elapsed_ms / 60000));
  SetSeconds(static_cast<int>(elapsed_ms / 1000 % 60));
}

std::wstring CCTITimer::GetTagName() { return L"CTITimer"; }

// --- CCTILine ---

CCTILine::CCTILine(CCTIUserInterface* controller, int line_number, bool fixed)
    : fixed_(fixed), line_number_(line_number), message_(L"", L""), controller_(controller) {
  SetVisible(true);
  SetAttribute(L"LINE_NUMBER", line_number);
  SetState(kLineOpen);
  SetAllowAlternate(false);
  dialpad_.SetVisible(false);
  SetAllowDialpad(false);
  // A virtual call from a constructor reaches this class's own version, so an AddButtons
  // overridden in a derived line has no part in the first set of buttons.
  AddButtons();
  call_timer_ = std::make_unique<CCTITimer>(kCallDuration, L"");
  hold_timer_ = std::make_unique<CCTITimer>(kHoldDuration, L"");
}

CCTILine::~CCTILine() {
  buttons_.clear();
  call_timer_.reset();
  hold_timer_.reset();
}

int CCTILine::GetLineNumber() { return line_number_; }

void CCTILine::SetLineNumber(int line_number) {
  line_number_ = line_number;
  SetAttribute(L"LINE_NUMBER", line_number);
  // The log is found by call id, so a line without a call or a controller has none to move.
  if (call_id_.empty() || controller_ == nullptr) return;
  if (CCTICallLog* log = controller_->FindCallLog(call_id_)) log->SetLine(line_number);
}

void CCTILine::SetState(int state) {
  state_ = state;
  SetAttribute(L"STATE", StateToString(state));
  // Entering ON_HOLD does not start the timer; that takes a separate StartHoldTimer.
  if (state != kLineOnHold) StopHoldTimer();
}

int CCTILine::GetState() { return state_; }

std::wstring CCTILine::StateToString(int state) {
  switch (state) {
    case kLineOpen: return L"OPEN";
    case kLineRinging: return L"RINGING";
    case kLineOnCall: return L"ON_CALL";
    case kLineDialing: return L"DIALING";
    case kLineOnHold: return L"ON_HOLD";
    // An unknown state is still stored by SetState, but its STATE attribute is empty.
    default: return L"";
  }
}

bool CCTILine::IsFixed() { return fixed_; }

void CCTILine::SetAllowAlternate(bool allow) {
  allow_alternate_ = allow;
  SetAttribute(L"ALLOW_ALTERNATE", allow);
}

bool CCTILine::GetAllowAlternate() { return allow_alternate_; }

void CCTILine::SetAllowDialpad(bool allow) {
  allow_dialpad_ = allow;
  SetAttribute(L"ALLOW_DIALPAD", allow);
  // Allowing it again does not bring the dialpad back; ShowDialpad does that.
  if (!allow) dialpad_.SetVisible(false);
}

bool CCTILine::GetAllowDialpad() { return allow_dialpad_; }
CCTIDialpad* CCTILine::GetDialpad() { return &dialpad_; }
void CCTILine::SetCallType(int call_type) { call_type_ = call_type; }
int CCTILine::GetCallType() { return call_type_; }

void CCTILine::SetCallObjectId(const std::wstring& call_id) {
  call_id_ = call_id;
  if (call_id.empty()) {
    // Removed rather than set to empty, so that a line without a call renders no such attribute.
    RemoveAttribute(L"CALL_OBJECT_ID");
  } else {
    SetAttribute(L"CALL_OBJECT_ID", call_id);
  }
}

std::wstring CCTILine::GetCallObjectId() { return call_id_; }

void CCTILine::AddButtons() {
  for (const ButtonSpec& spec : kLineButtons) {
    if (spec.long_style) {
      AddButton(spec.number, spec.id, spec.color_or_icon, L"");
    } else {
      AddIconButton(spec.number, spec.id, spec.color_or_icon, L"");
    }
  }
}

// An empty list hides all buttons, and a number without a button is ignored.
void CCTILine::ShowButtons(const CTIButtonList& numbers) {
  for (auto& [number, button] : buttons_) {
    button->SetVisible(std::find(numbers.begin(), numbers.end(), number) != numbers.end());
  }
}

// The type and the single-step flag are replaced at each showing, while a number set earlier
// stays.
void CCTILine::ShowDialpad(int type, bool allow_single_step) {
  dialpad_.SetType(type);
  dialpad_.SetAllowSingleStep(allow_single_step);
  dialpad_.SetVisible(true);
  HideMessage();
}

void CCTILine::HideDialpad() {
  dialpad_.SetVisible(false);
  HideMessage();
}

CCTIButton* CCTILine::AddButton(int number, const std::wstring& id, const std::wstring& color,
                                const std::wstring& label) {
  auto button = std::make_unique<CCTIButton>(id, label);
  button->SetLongStyle(true);
  button->SetColor(color);
  CCTIButton* added = button.get();
  // A button already stored under this number is deleted here, so pointers to it that callers
  // still hold become invalid.
  buttons_[number] = std::move(button);
  return added;
}

CCTIButton* CCTILine::AddIconButton(int number, const std::wstring& id, const std::wstring& icon_url,
                                    const std::wstring& label) {
  auto button = std::make_unique<CCTIButton>(id, label);
  button->SetLongStyle(false);
  button->SetIconUrl(icon_url);
  CCTIButton* added = button.get();
  buttons_[number] = std::move(button);
  return added;
}

void CCTILine::SetButton(int number, std::unique_ptr<CCTIButton> button) {
  RemoveButton(number);
  // A null button just leaves the number empty; storing null would break ShowButtons, which uses
  // each entry unchecked.
  if (button != nullptr) buttons_[number] = std::move(button);
}

void CCTILine::RemoveButton(int number) { buttons_.erase(number); }

CCTIButton* CCTILine::GetButton(int number) {
  // find is used because operator[] would insert a null entry for an unknown number.
  const auto found = buttons_.find(number);
  return found != buttons_.end() ? found->second.get() : nullptr;
}

void CCTILine::StartCallTimer() {
  call_timer_->SetVisible(true);
  call_timer_->Start();
}

void CCTILine::StartHoldTimer() {
  hold_timer_->SetVisible(true);
  hold_timer_->Start();
}

// The reset clears the elapsed time, so GetCallDuration must be read before this or before the
// line's Reset; afterwards it gives 0.
void CCTILine::StopCallTimer() {
  call_timer_->Reset();
  call_timer_->SetVisible(false);
}

void CCTILine::StopHoldTimer() {
  // Called from SetState while the constructor runs, before the timers exist.
  if (hold_timer_ == nullptr) return;
  hold_timer_->Reset();
  hold_timer_->SetVisible(false);
}

// Parties are dropped from the list, not deleted. The call id is cleared as well, so a caller that
// needs it for the call log must fetch it first.
void CCTILine::Reset() {
  SetState(kLineOpen);
  ClearParties();
  StopCallTimer();
  StopHoldTimer();
  SetAllowDialpad(false);
  SetCallObjectId(L"");
}

int CCTILine::GetCallDuration() { return call_timer_->GetElapsedSeconds(); }

// There is one message per line, so a new one replaces the last.
void CCTILine::ShowMessage(bool error, const std::wstring& id, const std::wstring& label) {
  message_.SetId(id);
  message_.SetLabel(label);
  message_.SetError(error);
  message_.SetVisible(true);
  if (controller_ != nullptr) controller_->HideStatus();
}

void CCTILine::HideMessage() { message_.SetVisible(false); }

void CCTILine::SetCallData(const std::wstring& key, const std::wstring& value) { call_data_[key] = value; }

std::wstring CCTILine::GetCallData(const std::wstring& key) {
  const auto found = call_data_.find(key);
  // A missing key and a stored empty text look the same here; HasCallData tells them apart.
  return found != call_data_.end() ? found->second : std::wstring();
}

void CCTILine::RemoveCallData(const std::wstring& key) { call_data_.erase(key); }
bool CCTILine::HasCallData(const std::wstring& key) { return call_data_.count(key) != 0; }

void CCTILine::AddParty(CCTIParty* party, int position) {
  // With parties A, B, C, position 2 gives A, X, B, C. Position 3 is not below the count, so it
  // gives A, B, C, X, as does 0.
  if (position >= 1 && position < static_cast<int>(parties_.size())) {
    parties_.insert(parties_.begin() + (position - 1), party);
  } else {
    parties_.push_back(party);
  }
}

void CCTILine::RemoveParty(CCTIParty* party) {
  const auto found = std::find(parties_.begin(), parties_.end(), party);
  // Takes out one entry: a party that was added twice stays in the list once.
  if (found != parties_.end()) parties_.erase(found);
}

void CCTILine::RemovePartyByAni(const std::wstring& number) {
  if (CCTIParty* party = FindPartyByAni(number)) RemoveParty(party);
}

void CCTILine::ClearParties() { parties_.clear(); }
CCTIParty* CCTILine::GetFirstParty() { return parties_.empty() ? nullptr : parties_.front(); }
int CCTILine::GetPartyCount() { return static_cast<int>(parties_.size()); }

CCTIParty* CCTILine::GetPartyAt(int position) {
  // Positions count from 1, so 1 is index 0; 0 and count + 1 both give null.
  if (position < 1 || position > static_cast<int>(parties_.size())) return nullptr;
  return parties_[position - 1];
}

CCTIParty* CCTILine::FindPartyByAni(const std::wstring& number) {
  for (CCTIParty* party : parties_) {
    // AddParty does not refuse null, so entries are tested before use. Of several parties with the
    // same number the first in the list is found.
    if (party != nullptr && party->GetAni() == number) return party;
  }
  return nullptr;
}

CTIFragment CCTILine::ToXML(IXMLDOMDocument* document) {
  return RenderElement(document, L"CTILine", [&](IXMLDOMElement* element) {
    AppendChildXML(document, element, &message_);
    for (CCTIParty* party : parties_) AppendChildXML(document, element, party);
    // Must come before the timer is appended, or the document would show the time of the previous
    // update.
    call_timer_->Update();
    AppendChildXML(document, element, call_timer_.get());
    hold_timer_->Update();
    AppendChildXML(document, element, hold_timer_.get());
    // The map goes by button number, not by order of creation: COMPLETE_TRANSFER (10) comes before
    // ANSWER (30), though ANSWER is made first.
    for (const auto& [number, button] : buttons_) AppendChildXML(document, element, button.get());
    AppendChildXML(document, element, &dialpad_);
  });
}
