// A line: one call position of the softphone, with its state, parties, call
// and hold timers, call-control buttons, dialpad and message line.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "callpane/framework/controls.h"
#include "com/types.h"

class CCTIParty;
class CCTIUserInterface;

// Line states.
inline constexpr int kLineOpen = 0;
inline constexpr int kLineRinging = 1;
inline constexpr int kLineOnCall = 2;
inline constexpr int kLineDialing = 3;
inline constexpr int kLineOnHold = 4;

// Dialpad types, which are also the dial modes.
inline constexpr int kDialpadDial = 10;
inline constexpr int kDialpadTransfer = 20;
inline constexpr int kDialpadConference = 30;
inline constexpr int kDialpadNewLine = 40;

// Button numbers of a line.
inline constexpr int kButtonCompleteTransfer = 10;
inline constexpr int kButtonCompleteConference = 20;
inline constexpr int kButtonAnswer = 30;
inline constexpr int kButtonReject = 40;
inline constexpr int kButtonRelease = 50;
inline constexpr int kButtonHold = 60;
inline constexpr int kButtonRetrieve = 70;
inline constexpr int kButtonTransfer = 80;
inline constexpr int kButtonAcceptTransfer = 90;
inline constexpr int kButtonConference = 100;
inline constexpr int kButtonAcceptConference = 110;
inline constexpr int kButtonNewLine = 120;

using CTIButtonList = std::vector<int>;

class CCTIDialpad : public CCTIObject {
 public:
  CCTIDialpad() = default;

  // Writes TYPE: "DIAL", "TRANSFER", "CONFERENCE", "NEW_LINE" ("DIAL" for any
  // other type).
  virtual void SetType(int type);
  virtual int GetType();
  virtual void SetAllowSingleStep(bool allow);
  virtual bool GetAllowSingleStep();
  virtual void SetNumber(const std::wstring& number);
  virtual std::wstring GetNumber();
  std::wstring GetTagName() override;

 private:
  int type_ = kDialpadDial;
  bool single_step_ = false;
};

// A call or hold timer. It counts from the 32-bit millisecond tick of the
// process clock, so the elapsed time stays right across the tick's wrap; its
// MINUTES and SECONDS change only when it is updated (at rendering).
class CCTITimer : public CCTIIdLabelObject {
 public:
  CCTITimer(const std::wstring& id, const std::wstring& label);

  virtual int GetMinutes();
  virtual void SetMinutes(int minutes);
  virtual int GetSeconds();
  virtual void SetSeconds(int seconds);
  virtual int GetElapsedSeconds();
  // MINUTES and SECONDS 0, stopped.
  virtual void Reset();
  virtual void Start();
  virtual void Update();
  std::wstring GetTagName() override;

 private:
  int minutes_ = 0;
  int seconds_ = 0;
  DWORD start_tick_ = 0;
  // Kept beside the start tick, so that a timer started at tick 0 runs.
  bool running_ = false;
};

class CCTILine : public CCTIObject {
 public:
  CCTILine(CCTIUserInterface* controller, int line_number, bool fixed);
  ~CCTILine() override;

  virtual int GetLineNumber();
  // Also moves the call log of the line's call to the new number.
  virtual void SetLineNumber(int line_number);
  // Any state but ON_HOLD stops the hold timer.
  virtual void SetState(int state);
  virtual int GetState();
  virtual std::wstring StateToString(int state);
  virtual bool IsFixed();
  virtual void SetAllowAlternate(bool allow);
  virtual bool GetAllowAlternate();
  // false also hides the dialpad.
  virtual void SetAllowDialpad(bool allow);
  virtual bool GetAllowDialpad();
  virtual CCTIDialpad* GetDialpad();
  virtual void SetCallType(int call_type);
  virtual int GetCallType();
  // CALL_OBJECT_ID while not empty.
  virtual void SetCallObjectId(const std::wstring& call_id);
  virtual std::wstring GetCallObjectId();
  // The twelve buttons of a line, all hidden.
  virtual void AddButtons();
  // Each button is visible exactly when its number is in the list.
  virtual void ShowButtons(const CTIButtonList& numbers);
  virtual void ShowDialpad(int type, bool allow_single_step);
  virtual void HideDialpad();
  virtual CCTIButton* AddButton(int number, const std::wstring& id, const std::wstring& color,
                                const std::wstring& label);
  virtual CCTIButton* AddIconButton(int number, const std::wstring& id, const std::wstring& icon_url,
                                    const std::wstring& label);
  // Stores the button under the number (the line owns it), deleting the one
  // stored there before.
  virtual void SetButton(int number, std::unique_ptr<CCTIButton> button);
  virtual void RemoveButton(int number);
  virtual void StartCallTimer();
  virtual void StartHoldTimer();
  virtual void StopCallTimer();
  virtual void StopHoldTimer();
  // Back to OPEN without call, parties, timers or dialpad; buttons, message,
  // call data and the alternate flag stay.
  virtual void Reset();
  virtual int GetCallDuration();
  // Shows the message and hides the controller's status.
  virtual void ShowMessage(bool error, const std::wstring& id, const std::wstring& label);
  virtual void HideMessage();
  virtual void SetCallData(const std::wstring& key, const std::wstring& value);
  virtual std::wstring GetCallData(const std::wstring& key);
  virtual void RemoveCallData(const std::wstring& key);
  virtual bool HasCallData(const std::wstring& key);
  // Inserts before the party at the 1-based position when 1 <= position <
  // count, else appends. The line refers to the party; it never deletes it.
  virtual void AddParty(CCTIParty* party, int position);
  virtual void RemoveParty(CCTIParty* party);
  virtual void RemovePartyByAni(const std::wstring& number);
  virtual void ClearParties();
  virtual CCTIParty* GetFirstParty();
  virtual int GetPartyCount();
  CCTIParty* GetPartyAt(int position);
  CCTIParty* FindPartyByAni(const std::wstring& number);

  CTIFragment ToXML(IXMLDOMDocument* document) override;
  // The button stored under the number, or null.
  CCTIButton* GetButton(int number);
  CCTIStatic* GetMessage() { return &message_; }
  CCTITimer* GetCallTimer() { return call_timer_.get(); }
  CCTITimer* GetHoldTimer() { return hold_timer_.get(); }

 private:
  bool fixed_;
  int line_number_;
  bool allow_alternate_ = false;
  bool allow_dialpad_ = false;
  int state_ = kLineOpen;
  int call_type_ = 0;
  std::wstring call_id_;
  std::vector<CCTIParty*> parties_;
  std::unique_ptr<CCTITimer> call_timer_;
  std::unique_ptr<CCTITimer> hold_timer_;
  std::map<int, std::unique_ptr<CCTIButton>> buttons_;
  CCTIDialpad dialpad_;
  CCTIStatic message_;
  CTIStringMap call_data_;
  CCTIUserInterface* controller_;
};
