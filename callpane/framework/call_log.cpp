/*
 * Tracks which records a call concerns, at most one selected "who" and one selected "what", and
 * keeps a short history of call logs. Records enter through AddLogObject, which files them by kind
 * and may pass them on to SelectLogObject; the selection then reaches the call on the log's line
 * through the controller, as long as the log is attached. The history owns its logs, newest first,
 * until they are dropped or handed back by RemoveCallLog. Rendering, adding and selecting entries,
 * and changes to the list of kept logs run under the object's lock.
 */
#include "callpane/framework/call_log.h"

#include "callpane/framework/dom.h"
#include "callpane/framework/logger.h"
#include "callpane/framework/record_ids.h"
#include "callpane/framework/user_interface.h"
#include "win32/clock.h"

namespace {
constexpr wchar_t kWhoNone[] = L"WHO_NONE";
constexpr wchar_t kWhatNone[] = L"WHAT_NONE";
// More logs are kept than shown, so FindCallLog can return one that ToXML does not write.
constexpr size_t kPreviousCallsKept = 5;
constexpr size_t kPreviousCallsShown = 3;
}  // namespace

// --- CCTIWhoWhat ---

CCTIWhoWhat::CCTIWhoWhat(int kind, const std::wstring& id, const std::wstring& object_label,
                         const std::wstring& object_name, const std::wstring& entity_name)
    : kind_(kind) {
  SetAttribute(L"ID", id);
  SetAttribute(L"OBJECT_LABEL", object_label);
  SetAttribute(L"OBJECT_NAME", object_name);
  SetAttribute(L"ENTITY_NAME", entity_name);
}

void CCTIWhoWhat::SetSelected(bool selected) {
  selected_ = selected;
  SetAttribute(L"SELECTED", selected);
}

bool CCTIWhoWhat::IsSelected() { return selected_; }
std::wstring CCTIWhoWhat::GetEntityName() { return GetAttribute(L"ENTITY_NAME"); }
std::wstring CCTIWhoWhat::GetTagName() { return kind_ == kLogWho ? L"CTIWho" : L"CTIWhat"; }

// --- CCTICallLog ---

CCTICallLog::CCTICallLog(CCTIUserInterface* controller, const std::wstring& subject, int line, bool open)
    : CCTIIdLabelObject(L"", subject),
      no_who_(kLogWho, kWhoNone, L"", L"", L""),
      no_what_(kLogWhat, kWhatNone, L"", L"", L""),
      controller_(controller) {
  SetLine(line);
  SetOpen(open);
  SetCallObjectId(L"");
  SetVisible(false);
}

CCTICallLog::~CCTICallLog() {
  CScopedLock lock(this);
  whos_.clear();
  whats_.clear();
}

void CCTICallLog::UpdateCallAttributes() {
  // Also keeps CallId from being reached without a controller.
  if (!attached_to_call_ || controller_ == nullptr) return;
  const std::wstring call_id = CallId();
  CTIStringMap attributes;
  const auto put = [&](EntryMap& entries, const std::wstring& selected, const wchar_t* name) {
    // A selected id that has no entry counts as no selection, so its attribute is taken off the
    // call.
    CCTIWhoWhat* entry = selected.empty() ? nullptr : Entry(entries, selected);
    if (entry != nullptr) {
      // Entity name and record id are joined by a colon: entity "Contact" with id
      // "003000000000001" gives "Contact:003000000000001".
      attributes[name] = entry->GetEntityName() + L":" + selected;
    } else {
      controller_->RemoveCallAttribute(call_id, name);
    }
  };
  put(whos_, selected_who_, L"LOG_WHO");
  put(whats_, selected_what_, L"LOG_WHAT");
  controller_->SetCallAttributes(call_id, attributes);
}

void CCTICallLog::SetOpen(bool open) {
  open_ = open;
  SetAttribute(L"OPEN", open);
}

bool CCTICallLog::IsOpen() { return open_; }
void CCTICallLog::SetEstablished(bool established) { established_ = established; }
bool CCTICallLog::IsEstablished() { return established_; }

void CCTICallLog::SetLine(int line) {
  line_ = line;
  SetAttribute(L"LINE", line);
}

int CCTICallLog::GetLine() { return line_; }

int CCTICallLog::AddLogObject(std::wstring& id, const std::wstring& object_label, const std::wstring& object_name,
                              const std::wstring& entity_name, bool update_call, bool select) {
  // AddLogObject, SelectLogObject and ClearSelection lock the same object while calling one
  // another, so the lock must allow re-entry by its thread.
  CScopedLock lock(this);
  // Shortening comes before the user check, so the caller's id is changed even when 0 is returned.
  id = RecordIdKey(id);
  if (IsUserId(id)) return 0;
  const int kind = IsWhoId(id) ? kLogWho : kLogWhat;
  EntryMap& entries = kind == kLogWho ? whos_ : whats_;
  const std::wstring& selected = kind == kLogWho ? selected_who_ : selected_what_;
  const bool replaced = entries.count(id) != 0;
  // For an id already present, `select` is ignored: re-adding the selected record selects it
  // again, re-adding another leaves it unselected.
  const bool reselect = replaced ? id == selected : select;
  entries[id] = std::make_unique<CCTIWhoWhat>(kind, id, object_label, object_name, entity_name);
  // The new entry starts unselected, so even a kept selection has to be marked on it again.
  // Without a selection here, update_call has no effect.
  if (reselect) SelectLogObject(id, update_call);
  return kind;
}

// The id is looked up as given, so pass the short form that AddLogObject leaves in its argument.
void CCTICallLog::SelectLogObject(const std::wstring& id, bool update_call) {
  CScopedLock lock(this);
  if (id.empty()) return;
  if (id == kWhoNone) {
    // ClearSelection updates the call by itself, whatever update_call says.
    ClearSelection(kLogWho);
  } else if (id == kWhatNone) {
    ClearSelection(kLogWhat);
  } else if (IsWhoId(id)) {
    if (CCTIWhoWhat* previous = Entry(whos_, selected_who_)) previous->SetSelected(false);
    if (CCTIWhoWhat* entry = Entry(whos_, id)) entry->SetSelected(true);
    // Stored before the lead check below, so the update made by ClearSelection already sees the
    // new who.
    selected_who_ = id;
    // A lead is never logged together with a what.
    if (IsLeadId(id)) ClearSelection(kLogWhat);
  } else {
    // The reverse of the lead rule above: choosing a what drops a selected lead, while a who that
    // is not a lead stays.
    if (IsLeadId(selected_who_)) ClearSelection(kLogWho);
    if (CCTIWhoWhat* previous = Entry(whats_, selected_what_)) previous->SetSelected(false);
    if (CCTIWhoWhat* entry = Entry(whats_, id)) entry->SetSelected(true);
    selected_what_ = id;
  }
  if (update_call) UpdateCallAttributes();
  modified_ = true;
}

void CCTICallLog::ClearSelection(int kind) {
  CScopedLock lock(this);
  EntryMap& entries = kind == kLogWho ? whos_ : whats_;
  std::wstring& selected = kind == kLogWho ? selected_who_ : selected_what_;
  if (!selected.empty()) {
    if (CCTIWhoWhat* entry = Entry(entries, selected)) entry->SetSelected(false);
    selected.clear();
  }
  // Runs even when nothing was selected, which takes the matching attribute off an attached call.
  UpdateCallAttributes();
  modified_ = true;
}

void CCTICallLog::SetDuration(int seconds) { duration_ = seconds; }
int CCTICallLog::GetDuration() { return duration_; }

void CCTICallLog::SetCallObjectId(const std::wstring& call_id) {
  // The stored id identifies the log, for instance in FindCallLog. Attribute updates use CallId
  // instead, which asks the controller for the call on the line.
  call_id_ = call_id;
  SetAttribute(L"CALL_OBJECT_ID", call_id);
}

std::wstring CCTICallLog::GetCallObjectId() { return call_id_; }
void CCTICallLog::SetDisposition(const std::wstring& disposition) { disposition_ = disposition; }
std::wstring CCTICallLog::GetDisposition() { return disposition_; }

void CCTICallLog::SetComments(const std::wstring& comments) {
  comments_ = comments;
  if (attached_to_call_ && controller_ != nullptr) controller_->SetCallAttributes(CallId(), {{L"COMMENTS", comments}});
  modified_ = true;
}

std::wstring CCTICallLog::GetComments() { return comments_; }
std::wstring CCTICallLog::GetWhoId() { return selected_who_; }
std::wstring CCTICallLog::GetWhatId() { return selected_what_; }
void CCTICallLog::SetCallType(int call_type) { call_type_ = call_type; }
int CCTICallLog::GetCallType() { return call_type_; }

void CCTICallLog::AddRelatedObjects(const CTIRelatedObjectSetList& sets) {
  int whos = 0;
  int whats = 0;
  // Counts before adding anything, so an ambiguous result leaves the log untouched. One who, one
  // what, or one of each passes; two whos, or one who and two whats, are only logged. Whatever is
  // not a who counts as a what.
  for (const auto& set : sets) {
    for (const auto& object : set->GetRelatedObjects()) ++(IsWhoId(object->GetId()) ? whos : whats);
  }
  if (whos + whats == 0) return;
  if (whos + whats != 1 && !(whos == 1 && whats == 1)) {
    LogString(2, L"CCTICallLog::AddRelatedObjects: There are more related objects than can be associated with this call",
              L"");
    return;
  }
  for (const auto& set : sets) {
    for (const auto& object : set->GetRelatedObjects()) {
      // A copy, because AddLogObject shortens the id in place.
      std::wstring id = object->GetId();
      // If the pair is a lead and a what, the one added later wins, since selecting either clears
      // the other.
      AddLogObject(id, set->GetSingularLabel(), object->GetLabel(), set->GetObjectType(), false, true);
    }
  }
  UpdateCallAttributes();
}

CTIFragment CCTICallLog::ToXML(IXMLDOMDocument* document) {
  CScopedLock lock(this);
  return RenderElement(document, GetTagName(), [&](IXMLDOMElement* element) {
    if (!whos_.empty()) AppendChildXML(document, element, &no_who_);
    for (const auto& [id, entry] : whos_) AppendChildXML(document, element, entry.get());
    // With a lead selected the whats are left out entirely, along with their "none" entry, as they
    // cannot be combined with it.
    if (!IsLeadId(selected_who_)) {
      if (!whats_.empty()) AppendChildXML(document, element, &no_what_);
      for (const auto& [id, entry] : whats_) AppendChildXML(document, element, entry.get());
    }
    platform::com::ComPtr<IXMLDOMElement> comments = cti::dom::NewElement(document, L"CTIComments");
    cti::dom::SetAttribute(comments.Get(), L"VALUE", comments_);
    cti::dom::Append(element, comments.Get());
  });
}

std::wstring CCTICallLog::GetTagName() { return L"CTICallLog"; }

CCTIWhoWhat* CCTICallLog::Entry(EntryMap& entries, const std::wstring& id) {
  const auto found = entries.find(id);
  return found != entries.end() ? found->second.get() : nullptr;
}

// Dereferences the controller unchecked; callers test it for null first.
std::wstring CCTICallLog::CallId() { return controller_->GetLineCallId(line_); }

// --- CCTIPreviousCalls ---

CCTIPreviousCalls::CCTIPreviousCalls() {
  SetOpen(false);
  SetVisible(false);
}

CCTIPreviousCalls::~CCTIPreviousCalls() {
  CScopedLock lock(this);
  logs_.clear();
}

void CCTIPreviousCalls::Clear() {
  CScopedLock lock(this);
  logs_.clear();
  SetOpen(false);
}

void CCTIPreviousCalls::SetOpen(bool open) {
  open_ = open;
  SetAttribute(L"OPEN", open);
}

bool CCTIPreviousCalls::IsOpen() { return open_; }

void CCTIPreviousCalls::AddCallLog(std::unique_ptr<CCTICallLog> log) {
  if (log == nullptr) return;
  CScopedLock lock(this);
  while (logs_.size() >= kPreviousCallsKept) logs_.pop_back();
  // By now at most four logs remain, so the insertion brings the total back to five at most. A log
  // dropped to make room is destroyed, and pointers to it become invalid.
  log->SetVisible(true);
  logs_.push_front(std::move(log));
}

std::unique_ptr<CCTICallLog> CCTIPreviousCalls::RemoveCallLog(CCTICallLog* log) {
  CScopedLock lock(this);
  for (auto it = logs_.begin(); it != logs_.end(); ++it) {
    if (it->get() != log) continue;
    // Moved out before the erase, which then destroys an empty pointer and not the log.
    std::unique_ptr<CCTICallLog> removed = std::move(*it);
    logs_.erase(it);
    return removed;
  }
  return nullptr;
}

// The section still owns the returned log; the pointer is good only until the log is dropped by
// Clear or AddCallLog, or its new owner deletes it after RemoveCallLog.
CCTICallLog* CCTIPreviousCalls::FindCallLog(const std::wstring& call_id) {
  CScopedLock lock(this);
  for (const auto& log : logs_) {
    if (log->GetCallObjectId() == call_id) return log.get();
  }
  return nullptr;
}

void CCTIPreviousCalls::SetReportText(const std::wstring& text) { SetAttribute(L"REPORT_TEXT", text); }
void CCTIPreviousCalls::SetReportUrl(const std::wstring& url) { SetAttribute(L"REPORT_URL", url); }
void CCTIPreviousCalls::SetReportVisible(bool visible) { SetAttribute(L"REPORT_VISIBLE", visible); }

void CCTIPreviousCalls::SetReportDate(int year, int month, int day) {
  SetAttribute(L"REPORT_YEAR", year);
  SetAttribute(L"REPORT_MONTH", month);
  SetAttribute(L"REPORT_DAY", day);
}

CTIFragment CCTIPreviousCalls::ToXML(IXMLDOMDocument* document) {
  CScopedLock lock(this);
  // While the section is visible, each rendering overwrites a date set through SetReportDate with
  // today's local date.
  if (IsVisible()) {
    SYSTEMTIME today;
    GetLocalTime(&today);
    SetReportDate(today.wYear, today.wMonth, today.wDay);
  }
  return RenderElement(document, GetTagName(), [&](IXMLDOMElement* element) {
    size_t shown = 0;
    for (const auto& log : logs_) {
      // The counter is compared before it grows: 0, 1 and 2 let a log through, and the fourth log
      // ends the loop.
      if (shown++ == kPreviousCallsShown) break;
      AppendChildXML(document, element, log.get());
    }
  });
}

std::wstring CCTIPreviousCalls::GetTagName() { return L"CTIPreviousCalls"; }
