// CCTIUserInterface: the softphone controller. It owns the whole softphone
// model of an adapter, takes the host's MESSAGE commands and the telephony
// side's events through virtual operations that an adapter replaces, and
// after each change renders the complete softphone document for the adapter
// object's callback.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "callpane/framework/controls.h"
#include "callpane/framework/cti_object.h"
#include "callpane/framework/line.h"

class CCTIAgent;
class CCTICallLog;
class CCTIDatagate;
class CCTIForm;
class CCTIParty;
class CCTIPreviousCalls;
class CCTIReasonCodeSet;

// Implemented by the adapter object, which raises each document to the host.
class ICTIAdapterCallback {
 public:
  // Receives every complete softphone document.
  virtual void SendUIXML(std::wstring xml) = 0;
  // Receives a tray-menu document built by an adapter; the framework itself
  // never sends one.
  virtual void SendTrayMenuXML(std::wstring xml);

 protected:
  ~ICTIAdapterCallback() = default;
};

class CCTIUserInterface : public CCTIObject {
 public:
  // The callback is held, never released; the fixed line count is the number
  // of lines that CreateControls creates. Creates the CTI connector logger.
  CCTIUserInterface(ICTIAdapterCallback* callback, int fixed_line_count);
  ~CCTIUserInterface() override;

  // The root element "CTIUserInterface" with LOGGED_IN and the visible
  // children: status, progress bar, login form, agent, reason codes, lines,
  // call logs, previous calls, logo.
  CTIFragment ToXML(IXMLDOMDocument* document) override;

  virtual CCTIParty* CreateParty(const std::wstring& number, int type);
  virtual CCTICallLog* CreateCallLog(int line_number, const std::wstring& call_id, int call_type);
  virtual void ClearPartyCache();
  // Renders the whole softphone and hands it to the callback, under the lock;
  // a failure is logged and sends nothing.
  virtual void UIRefresh();
  // Parses one MESSAGE document and dispatches it; malformed documents are
  // dropped silently.
  virtual void UIParseIncomingXMLMessage(const wchar_t* message);
  virtual void CreateControls();
  virtual void DestroyControls();
  virtual void SetShowWrapup(bool show);
  virtual bool GetShowWrapup();
  virtual void SetOption1(bool option);
  virtual bool GetOption1();
  virtual void SetOption2(bool option);
  virtual bool GetOption2();
  virtual void SetShowWrapupSave(bool show);
  virtual bool GetShowWrapupSave();
  virtual void ShowReasonCodeSet(const CTIStringMap& codes, const std::wstring& kind);
  virtual void ShowWrapupReasonCodes();
  virtual void SetWrapupReasonCodes(const CTIStringMap& codes);
  virtual const CTIStringMap& GetWrapupReasonCodes();
  virtual void ShowNotReadyReasonCodes();
  virtual void SetNotReadyReasonCodes(const CTIStringMap& codes);
  virtual const CTIStringMap& GetNotReadyReasonCodes();
  virtual void ShowLogoutReasonCodes();
  virtual void SetLogoutReasonCodes(const CTIStringMap& codes);
  virtual const CTIStringMap& GetLogoutReasonCodes();
  virtual bool IsConnected();
  virtual void SetConnected(bool connected);
  virtual bool IsLoggedIn();
  virtual void SetLoggedIn(bool logged_in);
  virtual bool GetOption3();
  virtual void SetOption3(bool option);
  virtual bool GetAutoLogin();
  virtual void SetAutoLogin(bool auto_login);
  virtual void OnCTIConnection();
  virtual void OnCTIConnectionFailed(const std::wstring& failure);
  virtual void OnCTIConnectionClosed();
  virtual void SetLineButtons(int line_number, const CTIButtonList& buttons, bool refresh);
  virtual void SetFixedLineButtons(const CTIButtonList& buttons, bool refresh);
  virtual void SetAvailableAgentStates(const std::wstring& current_state, const CTIStringList& states);
  virtual void OnAgentStateChange(const std::wstring& state);
  virtual int OnCallRinging(const std::wstring& call_id, int call_type, bool search, bool create_call_log,
                            CTIStringMap& info_fields, const CTIStringMap& attached_data, int line_number);
  virtual int OnCallDialing(const std::wstring& call_id, const CTIStringMap& info_fields, bool search,
                            bool create_call_log, int line_number);
  virtual void OnCallEstablished(const std::wstring& call_id);
  virtual void OnCallEnd(const std::wstring& call_id, bool save_now);
  virtual void OnCallHeld(const std::wstring& call_id);
  virtual void OnCallRetrieved(const std::wstring& call_id);
  virtual void OnCallTransferred(const std::wstring& call_id);
  virtual void OnCallConferenced(const std::wstring& call_id, const CTIStringList& numbers);
  virtual void OnCallPartyDropped(const std::wstring& call_id, const std::wstring& number);
  virtual void ShowCallMessage(const std::wstring& id, const std::wstring& label, const std::wstring& call_id,
                               int line_number);
  virtual void OnUpdateSidCommand(CTIStringMap& params);
  virtual void OnUpdateCommentsCommand(CTIStringMap& params);
  virtual void CallClickToDial(CTIStringMap& params);
  virtual void OpenDialMode(int line_number, int mode, bool refresh);
  virtual void CancelDialMode(int line_number, int mode, bool refresh);
  virtual void SetCallAttribute(const std::wstring& call_id, const std::wstring& name, const std::wstring& value);
  virtual void OnAddLogObjectCommand(CTIStringMap& params);
  virtual void OnSelectLogObjectCommand(CTIStringMap& params);
  virtual void OnToggleTwistyCommand(CTIStringMap& params);
  // The log goes to the previous calls, which own it from then on: out of
  // the list of call logs when it stands there, else from the caller.
  virtual void SaveCallLog(CCTICallLog* log, bool remove);
  // Takes the log back from the previous calls (or from the caller) into the
  // list of call logs.
  virtual void AddCallLog(CCTICallLog* log);
  // True for "BUSY" and "WRAPUP".
  virtual bool IsBusyState(std::wstring state);
  virtual void OnCallLogSaved(const std::wstring& call_id, const std::wstring& record_id);
  virtual void CTIConnect(CTIStringMap& params);
  virtual void OnExitCommand(CTIStringMap& params);
  virtual void OnLoginCommand(CTIStringMap& params);
  virtual void Logout(CTIStringMap& params);
  virtual void DialNumber(CTIStringMap& params);
  virtual void OnReleaseCommand(CTIStringMap& params);
  virtual void OnAnswerCommand(CTIStringMap& params);
  virtual void OnHoldCommand(CTIStringMap& params);
  virtual void OnAlternateCommand(CTIStringMap& params);
  virtual void OnRetrieveCommand(CTIStringMap& params);
  virtual void OnInitTransferCommand(CTIStringMap& params);
  virtual void OnInitConferenceCommand(CTIStringMap& params);
  virtual void OnSSTransferCommand(CTIStringMap& params);
  virtual void OnSSConferenceCommand(CTIStringMap& params);
  virtual void OnCompleteTransferCommand(CTIStringMap& params);
  virtual void OnCompleteConferenceCommand(CTIStringMap& params);
  virtual void OnReasonCodeWrapupCommand(CTIStringMap& params);
  virtual void OnSaveWrapupCommand();
  // Asks for a new agent state ("ID", optional "REASON_CODE"); an adapter
  // carries the request out.
  virtual void SetAgentState(CTIStringMap& params);
  virtual void SetCallAttributes(const std::wstring& call_id, const CTIStringMap& attributes);
  virtual void RemoveCallAttribute(const std::wstring& call_id, const std::wstring& name);
  // Logs the command and runs the operation its id names.
  virtual void UIHandleMessage(const std::wstring& id, CTIStringMap& params);
  virtual int GetFixedLineCount();
  virtual int GetLineCount();
  virtual CCTILine* GetLine(int line_number);
  virtual CCTILine* GetLineByCallId(const std::wstring& call_id);
  virtual void SetSectionsVisible(bool agent, bool lines, bool reason_codes, bool call_logs);
  virtual void SetAllowSingleStepTransfer(bool allow);
  virtual bool GetAllowSingleStepTransfer();
  virtual void SetAllowSingleStepConference(bool allow);
  virtual bool GetAllowSingleStepConference();
  virtual void SetAutoReconnect(bool reconnect);
  virtual bool GetAutoReconnect();
  // None here; an adapter returns its login form, which the controller owns.
  virtual std::unique_ptr<CCTIForm> CreateLoginForm();
  virtual void SetTransferOrigin(int line_number, int kind);
  virtual void SetUserId(const std::wstring& user);
  virtual std::wstring GetUserId();
  virtual void SetWrapupCallId(const std::wstring& call_id);
  virtual std::wstring GetWrapupCallId();
  virtual void SetReasonCodeCallId(const std::wstring& call_id);
  virtual std::wstring GetReasonCodeCallId();
  // Every line stores its own clone of the template; the caller keeps it.
  virtual void AddButtonToLines(int number, CCTIButton* button);
  virtual void RemoveButtonFromLines(int number);
  virtual void AddAgentState(const std::wstring& id, int order, const std::wstring& label);
  virtual CCTIDatagate* GetDatagate();
  virtual void SetLogoImageUrl(const std::wstring& url);
  virtual CCTILine* CreateVirtualLine(const std::wstring& call_id);
  virtual void DestroyVirtualLine(CCTILine* line);
  virtual std::wstring GetLineCallId(int line_number);
  virtual void AllowDialpadOnFixedLines(bool allow);
  virtual void OnDialCommand(CTIStringMap& params);
  // A logout asked for while READY goes through NOT_READY first.
  virtual void OnAgentStateCommand(CTIStringMap& params);
  virtual void HideProgress();
  virtual void ShowProgress(const std::wstring& id, const std::wstring& label);
  virtual void SetShowAgent(bool show);
  virtual void HideStatus();
  virtual void ShowStatus(bool error, const std::wstring& id, const std::wstring& label);
  virtual void SetReloginParams(const CTIStringMap& params);
  virtual void HideLineMessages();
  virtual void SetInfoFieldLabel(const std::wstring& id, const std::wstring& label);
  virtual std::wstring GetInfoFieldLabel(const std::wstring& id);
  virtual void ChangePartyAni(CCTIParty* party, const std::wstring& number);
  virtual bool ChangeCallId(const std::wstring& old_call_id, const std::wstring& new_call_id);
  virtual CCTICallLog* FindCallLogByLine(int line_number);
  virtual void SetOutsidePrefix(const std::wstring& prefix);
  virtual std::wstring GetOutsidePrefix();
  virtual void SetLongDistancePrefix(const std::wstring& prefix);
  virtual std::wstring GetLongDistancePrefix();
  virtual void SetInternationalPrefix(const std::wstring& prefix);
  virtual std::wstring GetInternationalPrefix();
  virtual void AddLogObjectForCall(const std::wstring& call_id, const std::wstring& object_id,
                                   const std::wstring& object_label, const std::wstring& object_name,
                                   const std::wstring& entity_name, bool update_call);
  virtual void ClearCallLogs();
  virtual void ApplyDialingRules(CTIStringMap& params);
  virtual void SetExtension(const std::wstring& extension);
  virtual std::wstring GetExtension();
  virtual CCTIPreviousCalls* GetPreviousCalls();
  virtual bool AreAllLinesIdle();
  virtual std::wstring GetAgentState();

  // The first fixed line in state OPEN.
  CCTILine* FindIdleFixedLine();
  // The first call log of the list whose call id equals the text.
  CCTICallLog* FindCallLog(const std::wstring& call_id);
  // The last login parameters; the CRM data access replaces them with the
  // agent's parameters saved in the CRM.
  void SetLoginParams(const CTIStringMap& params);
  const CTIStringMap& GetLoginParams();

 private:
  // TOGGLE_DIALPAD and NEW_LINE: closes the line's dialpad when it is open,
  // else opens it in the mode.
  void ToggleDialpad(int line_number, int mode);
  // Queues the next connection attempt on this thread's message loop, so
  // that a failing attempt has ended before the next one starts.
  void ScheduleReconnect();

  std::unique_ptr<CCTIForm> login_form_;
  std::unique_ptr<CCTIAgent> agent_;
  std::vector<std::unique_ptr<CCTILine>> lines_;
  std::unique_ptr<CCTIReasonCodeSet> reason_code_set_;
  std::unique_ptr<CCTIDatagate> datagate_;
  CCTIStatic status_;
  CCTIProgressBar progress_;
  CCTILogo logo_;
  bool connected_ = false;
  bool logged_in_ = false;
  bool auto_login_ = false;
  std::wstring user_id_;
  int fixed_line_count_;
  bool relogin_requested_ = false;
  ICTIAdapterCallback* callback_;
  bool allow_single_step_transfer_ = false;
  bool allow_single_step_conference_ = false;
  bool option1_ = false;
  bool option2_ = false;
  bool show_wrapup_save_ = false;
  bool show_wrapup_ = true;
  CTIStringMap wrapup_reason_codes_;
  CTIStringMap not_ready_reason_codes_;
  CTIStringMap logout_reason_codes_;
  bool auto_reconnect_ = true;
  CTIStringMap connection_params_;
  CTIStringMap login_params_;
  CTIStringMap pending_dial_params_;
  bool logout_after_not_ready_ = false;
  CTIStringMap info_field_labels_;
  std::map<std::wstring, std::unique_ptr<CCTIParty>, platform::Utf16Less> party_cache_;
  // Parties whose number another party took over (ChangePartyAni), kept
  // while lines may show them.
  std::vector<std::unique_ptr<CCTIParty>> displaced_parties_;
  std::wstring outside_prefix_;
  std::wstring long_distance_prefix_;
  std::wstring international_prefix_;
  std::unique_ptr<CCTIPreviousCalls> previous_calls_;
  std::vector<std::unique_ptr<CCTICallLog>> call_logs_;
  std::wstring wrapup_call_id_;
  std::wstring reason_code_call_id_;
  std::wstring extension_;
  std::wstring click_to_dial_id_;
  std::wstring click_to_dial_entity_;
  std::wstring click_to_dial_number_;
  bool option3_ = true;
  bool show_agent_ = true;
  // Counts the connection attempts: a queued reconnect runs only when no
  // attempt came after it, and never once the controller is gone.
  std::shared_ptr<unsigned> connect_attempts_ = std::make_shared<unsigned>(0);
};
