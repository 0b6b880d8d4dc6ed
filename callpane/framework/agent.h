// The agent with its states, and the reason-code set through which the agent
// picks a wrap-up, not-ready or logout reason.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "callpane/framework/controls.h"

// Agent state ids shared with the adapters.
inline constexpr wchar_t kAgentReady[] = L"READY";
inline constexpr wchar_t kAgentNotReady[] = L"NOT_READY";
inline constexpr wchar_t kAgentWrapup[] = L"WRAPUP";
inline constexpr wchar_t kAgentBusy[] = L"BUSY";
inline constexpr wchar_t kAgentLogout[] = L"LOGOUT";

// Reason-code set kinds (the set's ID).
inline constexpr wchar_t kReasonCodeWrapup[] = L"REASON_CODE_WRAPUP";
inline constexpr wchar_t kReasonCodeNotReady[] = L"REASON_CODE_NOT_READY";
inline constexpr wchar_t kReasonCodeLogout[] = L"REASON_CODE_LOGOUT";
// The code the page sends for "no reason"; stored as no selection.
inline constexpr wchar_t kReasonCodeNone[] = L"REASON_CODE_NONE";

class CCTISelectableIdLabelObject : public CCTIIdLabelObject {
 public:
  // Sets the flag only: SELECTED appears with the first SetSelected.
  CCTISelectableIdLabelObject(const std::wstring& id, const std::wstring& label, bool selected);

  virtual void SetSelected(bool selected);
  virtual bool IsSelected();
  std::wstring GetTagName() override;

 private:
  bool selected_;
};

class CCTIAgentState : public CCTISelectableIdLabelObject {
 public:
  // Writes LABEL also when it is empty: the page reads it on every state.
  CCTIAgentState(const std::wstring& id, const std::wstring& label);

  virtual void SetOrder(int order);
  std::wstring GetTagName() override;
};

class CCTIAgent : public CCTIObject {
 public:
  // The five standard states, hidden, with empty labels and orders 0 to 4.
  CCTIAgent();
  ~CCTIAgent() override;

  // Shows exactly the listed states, selecting the current one; the current
  // state is shown even when the list lacks it.
  virtual void EnableAgentStates(const CTIStringList& state_ids);
  virtual void SetCurrentState(const std::wstring& id);
  virtual std::wstring GetCurrentState();
  // Replaces a state of the same id; the new state is hidden.
  void AddAgentState(const std::wstring& id, int order, const std::wstring& label);

  CTIFragment ToXML(IXMLDOMDocument* document) override;

 private:
  std::map<std::wstring, std::unique_ptr<CCTIAgentState>, platform::Utf16Less> states_;
  std::wstring current_state_;
};

class CCTIReasonCodeSet : public CCTIIdLabelObject {
 public:
  CCTIReasonCodeSet() = default;

  // Copies the codes and clears the selection.
  virtual void SetCodes(const CTIStringMap& codes);
  virtual void SetCallObjectId(const std::wstring& call_id);
  virtual std::wstring GetCallObjectId();
  // "REASON_CODE_NONE" is stored as no selection.
  virtual void SetSelectedCode(const std::wstring& code);
  virtual std::wstring GetSelectedCode();
  virtual void SelectFirstCode();
  virtual void SetShowSave(bool show);
  virtual void SetShowNone(bool show);

  CTIFragment ToXML(IXMLDOMDocument* document) override;
  std::wstring GetTagName() override;

 private:
  CTIStringMap codes_;
  std::wstring selected_code_;
};

// A code id as it stands inside a single-quoted string of the page's script:
// backslashes and apostrophes get a backslash before them.
std::wstring EscapeReasonCodeId(const std::wstring& id);
