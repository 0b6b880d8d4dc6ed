// The call events of the controller: a call is placed on a line, rings or is
// dialled, is answered, held, retrieved, transferred, conferenced and ended;
// with them the party cache and the virtual lines.
#include <algorithm>

#include "callpane/framework/agent.h"
#include "callpane/framework/call_log.h"
#include "callpane/framework/datagate.h"
#include "callpane/framework/logger.h"
#include "callpane/framework/party.h"
#include "callpane/framework/text_helpers.h"
#include "callpane/framework/user_interface.h"
#include "callpane/framework/user_interface_internal.h"

using cti::ui::ValueOf;

namespace {

// Info fields and attached data that the events read.
constexpr wchar_t kAni[] = L"ANI";
constexpr wchar_t kDnis[] = L"DNIS";
constexpr wchar_t kOriginalAni[] = L"ORIGINAL_ANI";
constexpr wchar_t kTransferredFrom[] = L"TRANSFERRED_FROM";
constexpr wchar_t kConferencedFrom[] = L"CONFERENCED_FROM";
// The search key of the CRM user who handed a call over.
constexpr wchar_t kUserIdKey[] = L"User.Id";

// Line messages of the events.
constexpr wchar_t kCallTransferred[] = L"CALL_TRANSFERRED";
constexpr wchar_t kCallConferenced[] = L"CALL_CONFERENCED";

// The format has to take the number first and the text second. Callers whose format has only %d
// pass an empty text, which printf-style formatting ignores. Without a logger nothing happens.
void LogLine(int level, const std::wstring& format, int number, const std::wstring& text) {
  if (CCTILogger* logger = GetLogger()) logger->Log(level, format.c_str(), number, text.c_str());
}

// The line of a new call: the line of the number when there is one, else the
// first free fixed line, else a new virtual line. `event` names the caller in
// the log lines.
CCTILine* LineForNewCall(CCTIUserInterface& ui, const wchar_t* event, const std::wstring& call_id, int line_number) {
  const std::wstring prefix = std::wstring(L"CCTIUserInterface::") + event + L": ";
  // Zero means that the caller has no line number. A number that GetLine does not find falls
  // through to the same search, while a line that is found is returned whatever its state.
  CCTILine* line = line_number != 0 ? ui.GetLine(line_number) : nullptr;
  if (line != nullptr) return line;
  LogString(2, (prefix + L"Putting call on next available fixed line.").c_str(), L"");
  line = ui.FindIdleFixedLine();
  if (line != nullptr) return line;
  LogString(2, (prefix + L"No available fixed lines, creating virtual line.").c_str(), L"");
  line = ui.CreateVirtualLine(call_id);
  if (line != nullptr) return line;
  LogLine(1, prefix + L"Could not find line to put call on!  Line %d, Call ID %s.", line_number, call_id);
  return nullptr;
}

}  // namespace

// Places the call on a line, then builds its party and, if wanted, its call log, and searches the
// CRM for both. Returns the number of the line used, or 0 when LineForNewCall finds none. A
// missing number is only logged; the call is still shown. The caller's info_fields are changed for
// a transferred call.
int CCTIUserInterface::OnCallRinging(const std::wstring& call_id, int call_type, bool search, bool create_call_log,
                                     CTIStringMap& info_fields, const CTIStringMap& attached_data, int line_number) {
  if (ValueOf(info_fields, kAni).empty() && ValueOf(attached_data, kOriginalAni).empty()) {
    LogString(1, L"CCTIUserInterface::OnCallRinging: Warning: OnCallRinging was called with no ANI info field.", L"");
  }
  if (CCTILogger* logger = GetLogger()) {
    logger->Log(2, L"CCTIUserInterface::OnCallRinging: Call ID %s, line %d.", call_id.c_str(), line_number);
  }
  CCTILine* line = LineForNewCall(*this, L"OnCallRinging", call_id, line_number);
  if (line == nullptr) return 0;
  line->HideMessage();
  line->SetCallObjectId(call_id);
  line->SetState(kLineRinging);

  // A transferred call carries its caller's number from before the transfer;
  // the number it arrives from is then the transferring agent's.
  std::wstring caller;
  std::wstring transferrer;
  // The presence of the key decides, even if its value is empty. With ANI 2001 and ORIGINAL_ANI
  // 5550100, caller becomes 5550100, transferrer 2001, and the ANI field is overwritten with
  // 5550100 so that the party gets the caller's number and not the agent's.
  if (attached_data.count(kOriginalAni) != 0) {
    caller = attached_data.at(kOriginalAni);
    transferrer = ValueOf(info_fields, kAni);
    info_fields[kAni] = caller;
  } else {
    caller = ValueOf(info_fields, kAni);
  }
  const int layout = call_type == kCallInbound ? kLayoutInbound : kLayoutInternal;
  CCTIDatagate* datagate = GetDatagate();

  CCTIParty* party = CreateParty(caller, kPartyNone);
  if (party != nullptr) party->SetInfoFields(info_fields, datagate->GetInfoFields(layout));
  line->SetCallType(call_type);
  line->SetAllowDialpad(false);
  CCTICallLog* log = nullptr;
  if (create_call_log && datagate->CanCreateCallLogs()) log = CreateCallLog(line->GetLineNumber(), call_id, call_type);

  if (search) {
    LogString(2, L"CCTIUserInterface::OnCallRinging: Performing search.", L"");
    // The asynchronous search is given the call id and no log or party, so neither gets results in
    // this method; the other branch fills both before returning.
    if (GetOption3()) {
      datagate->SearchAsync(call_id, layout, caller, attached_data, true);
    } else {
      CTIRelatedObjectSetList results;
      datagate->Search(layout, caller, attached_data, log, results, true);
      LogLine(2, L"CCTIUserInterface::OnCallRinging: Found %d Related Object Sets.", static_cast<int>(results.size()),
              L"");
      // The log reads the results before they are moved into the party; the other way round it
      // would find them moved from.
      if (log != nullptr) log->AddRelatedObjects(results);
      if (party != nullptr) party->AddRelatedObjectSets(std::move(results));
    }
  }
  if (party != nullptr) line->AddParty(party, 0);

  // A call handed over by another agent also shows that agent.
  const std::wstring transferred_from = ValueOf(attached_data, kTransferredFrom);
  const std::wstring conferenced_from = ValueOf(attached_data, kConferencedFrom);
  if (search && (!transferred_from.empty() || !conferenced_from.empty())) {
    const bool transferred = !transferred_from.empty();
    CCTIParty* agent = CreateParty(transferrer, transferred ? kPartyTransferredFrom : kPartyConferencedFrom);
    if (agent != nullptr) {
      auto field = std::make_unique<CCTIInfoField>(kAni, L"");
      field->SetValue(transferrer);
      agent->AddInfoField(std::move(field));
      const CTIStringMap by_user{{kUserIdKey, transferred ? transferred_from : conferenced_from}};
      if (GetOption3()) {
        datagate->SearchAsync(call_id, kLayoutInternal, transferrer, by_user, false);
      } else {
        CTIRelatedObjectSetList results;
        datagate->Search(kLayoutInternal, transferrer, by_user, nullptr, results, false);
        agent->AddRelatedObjectSets(std::move(results));
      }
      line->AddParty(agent, 0);
    }
  }
  UIRefresh();
  return line->GetLineNumber();
}

// Follows the course of OnCallRinging for an outgoing call, with the dialled number as the party's
// number and no handing agent. Returns the line number, or 0 when no line could be had.
int CCTIUserInterface::OnCallDialing(const std::wstring& call_id, const CTIStringMap& info_fields, bool search,
                                     bool create_call_log, int line_number) {
  const std::wstring dnis = ValueOf(info_fields, kDnis);
  if (dnis.empty()) {
    LogString(1, L"CCTIUserInterface::OnCallDialing: Warning: OnCallDialing was called with no DNIS info field.", L"");
  }
  CCTILine* line = LineForNewCall(*this, L"OnCallDialing", call_id, line_number);
  if (line == nullptr) return 0;
  line->HideDialpad();
  line->HideMessage();
  line->SetCallObjectId(call_id);
  line->SetState(kLineDialing);
  line->SetCallType(kCallOutbound);
  line->SetAllowDialpad(false);

  CCTIDatagate* datagate = GetDatagate();
  CCTIParty* party = CreateParty(dnis, kPartyNone);
  if (party != nullptr) party->SetInfoFields(info_fields, datagate->GetInfoFields(kLayoutInternal));
  CCTICallLog* log = nullptr;
  if (create_call_log && datagate->CanCreateCallLogs()) {
    log = CreateCallLog(line->GetLineNumber(), call_id, kCallOutbound);
  }

  if (search) {
    LogString(2, L"CCTIUserInterface::OnCallDialing: Performing search.", L"");
    // The record of a click-to-dial is found again by its id when the number
    // dialled ends with the number reported, whatever prefixes were dialled.
    CTIStringMap by_record;
    // With 95550100 dialled and 5550100 reported, the ending matches; for an entity named Contact
    // the search then gets the key Contact.Id. Otherwise by_record stays empty and the search has
    // only the number to go by.
    if (!click_to_dial_id_.empty() && EndsWith(click_to_dial_number_, dnis)) {
      by_record[click_to_dial_entity_ + L".Id"] = click_to_dial_id_;
    }
    if (GetOption3()) {
      datagate->SearchAsync(call_id, kLayoutOutbound, dnis, by_record, true);
    } else {
      CTIRelatedObjectSetList results;
      datagate->Search(kLayoutOutbound, dnis, by_record, log, results, true);
      LogLine(2, L"CCTIUserInterface::OnCallDialing: Found %d Related Object Sets.", static_cast<int>(results.size()),
              L"");
      if (log != nullptr) log->AddRelatedObjects(results);
      if (party != nullptr) party->AddRelatedObjectSets(std::move(results));
    }
  }
  if (party != nullptr) line->AddParty(party, 0);
  UIRefresh();
  return line->GetLineNumber();
}

void CCTIUserInterface::OnCallEstablished(const std::wstring& call_id) {
  LogString(2, L"CCTIUserInterface::OnCallEstablished: Call ID %s.", call_id);
  CCTILine* line = GetLineByCallId(call_id);
  if (line == nullptr) {
    LogString(1, L"CCTIUserInterface::OnCallEstablished: Could not find line that call is on!  Call ID %s.", call_id);
    return;
  }
  line->HideMessage();
  line->SetState(kLineOnCall);
  // OnCallEnd and the wrap-up report read the call duration from this line, so the timer has to
  // start when the call is answered.
  line->StartCallTimer();
  if (CCTICallLog* log = FindCallLog(call_id)) {
    // This flag decides the log's fate: OnCallEnd and OnAgentStateChange keep established logs and
    // drop the others.
    log->SetEstablished(true);
    log->SetVisible(true);
  }
  UIRefresh();
}

void CCTIUserInterface::OnCallHeld(const std::wstring& call_id) {
  LogString(2, L"OnCallHeld for call ID %s.", call_id);
  CCTILine* line = GetLineByCallId(call_id);
  if (line == nullptr) {
    LogString(1, L"CCTIUserInterface::OnCallHeld: Could not find line that call is on!  Call ID %s.", call_id);
    return;
  }
  line->HideMessage();
  line->SetState(kLineOnHold);
  line->StartHoldTimer();
  UIRefresh();
}

void CCTIUserInterface::OnCallRetrieved(const std::wstring& call_id) {
  LogString(2, L"OnCallRetrieved for call ID %s.", call_id);
  CCTILine* line = GetLineByCallId(call_id);
  if (line == nullptr) {
    LogString(1, L"CCTIUserInterface::OnCallRetrieved: Could not find line that call is on!  Call ID %s.", call_id);
    return;
  }
  line->HideMessage();
  line->SetState(kLineOnCall);  // the call timer runs on
  line->StopHoldTimer();
  UIRefresh();
}

// Closes the call in a fixed order: data is copied from the line to the log, the line is reset or
// destroyed, and the party cache comes last. The lock is held throughout and taken again by
// SaveCallLog and ClearPartyCache, so it has to allow nesting within one thread.
void CCTIUserInterface::OnCallEnd(const std::wstring& call_id, bool save_now) {
  CScopedLock lock(this);
  // Set before the line is looked up, so that wrap-up codes can refer to this call even when no
  // line carries it.
  SetWrapupCallId(call_id);
  LogString(2, L"CCTIUserInterface::OnCallEnd: Call ID %s.", call_id);
  CCTILine* line = GetLineByCallId(call_id);
  if (line == nullptr) {
    LogString(1, L"CCTIUserInterface::OnCallEnd: Could not find line that call is on!  Call ID %s.", call_id);
    ClearPartyCache();
    return;
  }
  line->HideMessage();
  if (CCTICallLog* log = FindCallLog(call_id)) {
    if (log->IsEstablished()) {
      log->SetAttachedToCall(false);
      log->SetCallObjectId(call_id);
      log->SetDuration(line->GetCallDuration());
      log->SetCallType(line->GetCallType());
      // During wrap-up the log stays in call_logs_, where its disposition and comments can still
      // be edited; OnAgentStateChange saves it once a state other than BUSY or WRAPUP is reported.
      // After SaveCallLog the pointer must not be used, since the log is deleted there when
      // previous_calls_ is null.
      if (save_now && GetAgentState() != kAgentWrapup) SaveCallLog(log, true);
      if (previous_calls_ != nullptr) previous_calls_->SetVisible(true);
    } else {
      // An unanswered call leaves no record.
      const auto kept = std::find_if(call_logs_.begin(), call_logs_.end(),
                                     [log](const std::unique_ptr<CCTICallLog>& entry) { return entry.get() == log; });
      if (kept != call_logs_.end()) call_logs_.erase(kept);
    }
  }
  const int number = line->GetLineNumber();
  line->Reset();
  if (line->IsFixed()) {
    CancelDialMode(number, kDialpadTransfer, false);
    CancelDialMode(number, kDialpadConference, false);
    line->SetAllowDialpad(true);
  } else {
    // The line is deleted in this call and must not be touched afterwards.
    DestroyVirtualLine(line);
  }
  UIRefresh();
  // Has to come after the reset, because the cache is cleared only once all lines are idle.
  ClearPartyCache();
}

void CCTIUserInterface::OnCallTransferred(const std::wstring& call_id) {
  if (CCTILine* line = GetLineByCallId(call_id)) {
    // The agent who transferred the call leaves it.
    CTIStringList agents;
    // Positions count from 1. The numbers are gathered first because dropping a party inside this
    // loop would change the party count and positions it runs on.
    for (int position = 1; position <= line->GetPartyCount(); ++position) {
      CCTIParty* party = line->GetPartyAt(position);
      if (party->GetType() == kPartyTransferredFrom) agents.push_back(party->GetAni());
    }
    for (const std::wstring& number : agents) OnCallPartyDropped(call_id, number);
    // Shown after the drops, because OnCallPartyDropped hides the line's message when fewer than
    // two parties remain. With a caller and one agent the drop leaves one party, and an earlier
    // message would be gone.
    line->ShowMessage(false, kCallTransferred, L"");
  } else {
    ShowStatus(false, kCallTransferred, L"");
  }
  UIRefresh();
}

void CCTIUserInterface::OnCallConferenced(const std::wstring& call_id, const CTIStringList& numbers) {
  if (CCTILine* line = GetLineByCallId(call_id)) {
    // The line lets go of its parties, but the cache still owns them, so those that stay in the
    // conference are found again below with their data.
    line->ClearParties();
    for (const std::wstring& number : numbers) {
      CCTIParty* party = nullptr;
      {
        CScopedLock lock(this);
        const auto cached = party_cache_.find(number);
        if (cached != party_cache_.end()) party = cached->second.get();
      }
      if (party != nullptr) {
        // A cached party keeps the type it was created with, so it is changed here by hand;
        // CreateParty would ignore the type argument for it.
        party->SetType(kPartyConferencedParty);
      } else {
        party = CreateParty(number, kPartyConferencedParty);
      }
      if (party != nullptr) line->AddParty(party, 0);
    }
    line->ShowMessage(false, kCallConferenced, L"");
  }
  UIRefresh();
}

void CCTIUserInterface::OnCallPartyDropped(const std::wstring& call_id, const std::wstring& number) {
  LogString(2, L"CCTIUserInterface::OnCallPartyDropped: %s.", number);
  CCTILine* line = GetLineByCallId(call_id);
  // The last party of a line stays; the party itself stays in the cache.
  if (line != nullptr && line->GetPartyCount() > 1) {
    line->RemovePartyByAni(number);
    if (line->GetPartyCount() < 2) line->HideMessage();
  }
  UIRefresh();
}

// Tries the line with the call id, then the line with the number unless that is 0, and falls back
// on the status message.
void CCTIUserInterface::ShowCallMessage(const std::wstring& id, const std::wstring& label, const std::wstring& call_id,
                                        int line_number) {
  CCTILine* line = GetLineByCallId(call_id);
  if (line == nullptr && line_number != 0) line = GetLine(line_number);
  if (line != nullptr) {
    line->ShowMessage(true, id, label);
  } else {
    ShowStatus(true, id, label);
  }
  UIRefresh();
}

// --- The party cache ---

CCTIParty* CCTIUserInterface::CreateParty(const std::wstring& number, int type) {
  CScopedLock lock(this);
  const auto cached = party_cache_.find(number);
  if (cached != party_cache_.end()) {
    LogString(2, L"CCTIUserInterface::CreateParty: Party already exists.  Using existing party.", L"");
    return cached->second.get();
  }
  auto party = std::make_unique<CCTIParty>(this, number, type);
  // Taken before the unique_ptr is moved into the cache. The cache owns the party; callers get a
  // bare pointer, which must not outlive the clearing of the cache.
  CCTIParty* created = party.get();
  party_cache_.emplace(number, std::move(party));
  return created;
}

void CCTIUserInterface::ClearPartyCache() {
  CScopedLock lock(this);
  // Lines refer to cached parties: they go only when no line shows one.
  if (!AreAllLinesIdle()) return;
  party_cache_.clear();
  displaced_parties_.clear();
}

void CCTIUserInterface::ChangePartyAni(CCTIParty* party, const std::wstring& number) {
  if (party == nullptr) return;
  CScopedLock lock(this);
  std::unique_ptr<CCTIParty> owned;
  // Looked up under the old number, so this has to run before SetAni. The pointer is compared too,
  // because the entry of that number may belong to another party.
  const auto old_entry = party_cache_.find(party->GetAni());
  if (old_entry != party_cache_.end() && old_entry->second.get() == party) {
    owned = std::move(old_entry->second);
    party_cache_.erase(old_entry);
  }
  party->SetAni(number);
  // A party the cache does not own stays its owner's.
  if (owned == nullptr) return;
  // Example: A is cached under 100 and B under 200. Changing A to 200 removes the entry 100, moves
  // B to displaced_parties_ and puts A under 200.
  auto& slot = party_cache_[number];
  // Another party of that number may still be shown on a line: it is kept
  // until the cache is cleared.
  if (slot != nullptr) displaced_parties_.push_back(std::move(slot));
  slot = std::move(owned);
}

// --- Virtual lines and call ids ---

CCTILine* CCTIUserInterface::CreateVirtualLine(const std::wstring& call_id) {
  CScopedLock lock(this);
  // Visible from the start, unlike the fixed lines.
  auto line = std::make_unique<CCTILine>(this, GetLineCount() + 1, false);
  line->SetCallObjectId(call_id);
  lines_.push_back(std::move(line));
  return lines_.back().get();
}

void CCTIUserInterface::DestroyVirtualLine(CCTILine* line) {
  if (line == nullptr) return;
  CScopedLock lock(this);
  if (line->IsFixed()) {
    LogString(1, L"CCTIUserInterface::DestroyVirtualLine: Cannot destroy a fixed line.", L"");
    return;
  }
  const auto found = std::find_if(lines_.begin(), lines_.end(),
                                  [line](const std::unique_ptr<CCTILine>& kept) { return kept.get() == line; });
  if (found == lines_.end()) return;
  // Keeps the line alive until the method returns; erasing the entry would otherwise delete it at
  // once.
  std::unique_ptr<CCTILine> destroyed = std::move(*found);
  lines_.erase(found);
  // The virtual lines close ranks; their call logs follow their numbers.
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (!lines_[i]->IsFixed()) lines_[i]->SetLineNumber(static_cast<int>(i) + 1);
  }
}

// Line and log change together, because later events look both up by the same id. Without a line
// for the old id nothing changes and false is returned; a missing log is no failure.
bool CCTIUserInterface::ChangeCallId(const std::wstring& old_call_id, const std::wstring& new_call_id) {
  CScopedLock lock(this);
  CCTILine* line = GetLineByCallId(old_call_id);
  if (line == nullptr) return false;
  line->SetCallObjectId(new_call_id);
  if (CCTICallLog* log = FindCallLog(old_call_id)) log->SetCallObjectId(new_call_id);
  return true;
}
