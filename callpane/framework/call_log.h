// The call log of one call (its subject, the CRM records it concerns as one
// "who" and one "what", comments, disposition, duration and call type) and the
// section of the last saved call logs.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "callpane/framework/controls.h"
#include "callpane/framework/related_objects.h"

class CCTIUserInterface;

// Kinds of call-log entries.
inline constexpr int kLogWho = 1;
inline constexpr int kLogWhat = 2;

// Call types of lines, call logs and saved calls.
inline constexpr int kCallOutbound = 0;
inline constexpr int kCallInternal = 1;
inline constexpr int kCallInbound = 2;

class CCTIWhoWhat : public CCTIObject {
 public:
  CCTIWhoWhat(int kind, const std::wstring& id, const std::wstring& object_label, const std::wstring& object_name,
              const std::wstring& entity_name);

  virtual void SetSelected(bool selected);
  virtual bool IsSelected();
  virtual std::wstring GetEntityName();
  // "CTIWho" for a who entry, "CTIWhat" otherwise.
  std::wstring GetTagName() override;

 private:
  int kind_;
  bool selected_ = false;
};

class CCTICallLog : public CCTIIdLabelObject {
 public:
  // Starts hidden, with an empty ID and the subject as LABEL.
  CCTICallLog(CCTIUserInterface* controller, const std::wstring& subject, int line, bool open);
  ~CCTICallLog() override;

  // While attached to the call, hands "LOG_WHO" and "LOG_WHAT" of the
  // selection to the call of the log's line.
  virtual void UpdateCallAttributes();
  virtual void SetOpen(bool open);
  virtual bool IsOpen();
  virtual void SetEstablished(bool established);
  virtual bool IsEstablished();
  virtual void SetLine(int line);
  virtual int GetLine();
  // Adds a who (kLogWho) or what (kLogWhat) entry for the record, keyed by
  // the first 15 characters of its id (the caller's id is shortened too); a
  // user id adds nothing (0). A replaced entry keeps its selection; a new one
  // is selected when `select` is true.
  virtual int AddLogObject(std::wstring& id, const std::wstring& object_label, const std::wstring& object_name,
                           const std::wstring& entity_name, bool update_call, bool select);
  // Selects a who or a what; "WHO_NONE" and "WHAT_NONE" clear the selection.
  // A lead is never selected together with a what.
  virtual void SelectLogObject(const std::wstring& id, bool update_call);
  virtual void ClearSelection(int kind);
  virtual void SetDuration(int seconds);
  virtual int GetDuration();
  virtual void SetCallObjectId(const std::wstring& call_id);
  virtual std::wstring GetCallObjectId();
  virtual void SetDisposition(const std::wstring& disposition);
  virtual std::wstring GetDisposition();
  virtual void SetComments(const std::wstring& comments);
  virtual std::wstring GetComments();
  virtual std::wstring GetWhoId();
  virtual std::wstring GetWhatId();
  virtual void SetCallType(int call_type);
  virtual int GetCallType();

  bool IsModified() { return modified_; }
  void SetAttachedToCall(bool attached) { attached_to_call_ = attached; }
  // Takes the records of a search for the call's number when they name the
  // call unambiguously: one record, or one who and one what.
  void AddRelatedObjects(const CTIRelatedObjectSetList& sets);

  CTIFragment ToXML(IXMLDOMDocument* document) override;
  std::wstring GetTagName() override;

 private:
  using EntryMap = std::map<std::wstring, std::unique_ptr<CCTIWhoWhat>, platform::Utf16Less>;
  static CCTIWhoWhat* Entry(EntryMap& entries, const std::wstring& id);
  std::wstring CallId();

  bool open_ = false;
  bool established_ = false;
  int line_ = 0;
  EntryMap whos_;
  EntryMap whats_;
  CCTIWhoWhat no_who_;
  CCTIWhoWhat no_what_;
  std::wstring selected_who_;
  std::wstring selected_what_;
  std::wstring comments_;
  std::wstring disposition_;
  bool modified_ = true;
  bool attached_to_call_ = true;
  int duration_ = 0;
  std::wstring call_id_;
  int call_type_ = kCallOutbound;
  CCTIUserInterface* controller_;
};

class CCTIPreviousCalls : public CCTIObject {
 public:
  // Starts hidden and closed.
  CCTIPreviousCalls();
  ~CCTIPreviousCalls() override;

  virtual void Clear();
  virtual void SetOpen(bool open);
  virtual bool IsOpen();
  // Puts the log first and shows it; with five kept, the oldest is deleted.
  virtual void AddCallLog(std::unique_ptr<CCTICallLog> log);
  // Takes the log out without deleting it: the caller owns it afterwards
  // (null when the section does not hold it).
  virtual std::unique_ptr<CCTICallLog> RemoveCallLog(CCTICallLog* log);
  // Newest first.
  virtual CCTICallLog* FindCallLog(const std::wstring& call_id);
  virtual void SetReportText(const std::wstring& text);
  virtual void SetReportUrl(const std::wstring& url);
  virtual void SetReportVisible(bool visible);
  virtual void SetReportDate(int year, int month, int day);

  // Writes the report date of today and the three newest logs.
  CTIFragment ToXML(IXMLDOMDocument* document) override;
  std::wstring GetTagName() override;

 private:
  std::deque<std::unique_ptr<CCTICallLog>> logs_;
  bool open_ = false;
};
