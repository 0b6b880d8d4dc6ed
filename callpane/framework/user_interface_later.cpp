// Operations of the controller whose work comes with the call events, the
// dialing commands and the call-log commands. Until then they keep their
// places: the adapter's overrides and the dispatch already reach them, and
// those that return something answer "none".
#include "callpane/framework/user_interface.h"

// Call events, the party cache and virtual lines.
CCTIParty* CCTIUserInterface::CreateParty(const std::wstring&, int) { return nullptr; }
void CCTIUserInterface::ClearPartyCache() {}
int CCTIUserInterface::OnCallRinging(const std::wstring&, int, bool, bool, CTIStringMap&, const CTIStringMap&, int) {
  return 0;
}
int CCTIUserInterface::OnCallDialing(const std::wstring&, const CTIStringMap&, bool, bool, int) { return 0; }
void CCTIUserInterface::OnCallEstablished(const std::wstring&) {}
void CCTIUserInterface::OnCallEnd(const std::wstring&, bool) {}
void CCTIUserInterface::OnCallHeld(const std::wstring&) {}
void CCTIUserInterface::OnCallRetrieved(const std::wstring&) {}
void CCTIUserInterface::OnCallTransferred(const std::wstring&) {}
void CCTIUserInterface::OnCallConferenced(const std::wstring&, const CTIStringList&) {}
void CCTIUserInterface::OnCallPartyDropped(const std::wstring&, const std::wstring&) {}
void CCTIUserInterface::ShowCallMessage(const std::wstring&, const std::wstring&, const std::wstring&, int) {}
CCTILine* CCTIUserInterface::CreateVirtualLine(const std::wstring&) { return nullptr; }
void CCTIUserInterface::DestroyVirtualLine(CCTILine*) {}
void CCTIUserInterface::ChangePartyAni(CCTIParty*, const std::wstring&) {}
bool CCTIUserInterface::ChangeCallId(const std::wstring&, const std::wstring&) { return false; }

// Dialing, transfer and conference.
void CCTIUserInterface::CallClickToDial(CTIStringMap&) {}
void CCTIUserInterface::OpenDialMode(int, int, bool) {}
void CCTIUserInterface::CancelDialMode(int, int, bool) {}
void CCTIUserInterface::DialNumber(CTIStringMap&) {}
void CCTIUserInterface::OnDialCommand(CTIStringMap&) {}
void CCTIUserInterface::ApplyDialingRules(CTIStringMap&) {}
void CCTIUserInterface::SetTransferOrigin(int, int) {}
void CCTIUserInterface::OnInitTransferCommand(CTIStringMap&) {}
void CCTIUserInterface::OnInitConferenceCommand(CTIStringMap&) {}
void CCTIUserInterface::OnSSTransferCommand(CTIStringMap&) {}
void CCTIUserInterface::OnSSConferenceCommand(CTIStringMap&) {}

// Call-log commands.
CCTICallLog* CCTIUserInterface::CreateCallLog(int, const std::wstring&, int) { return nullptr; }
void CCTIUserInterface::OnCallLogSaved(const std::wstring&, const std::wstring&) {}
void CCTIUserInterface::OnUpdateCommentsCommand(CTIStringMap&) {}
void CCTIUserInterface::OnAddLogObjectCommand(CTIStringMap&) {}
void CCTIUserInterface::OnSelectLogObjectCommand(CTIStringMap&) {}
void CCTIUserInterface::OnToggleTwistyCommand(CTIStringMap&) {}
void CCTIUserInterface::AddLogObjectForCall(const std::wstring&, const std::wstring&, const std::wstring&,
                                            const std::wstring&, const std::wstring&, bool) {}
