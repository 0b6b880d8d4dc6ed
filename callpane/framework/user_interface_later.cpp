// Operations of the controller whose work comes with the dialing commands and
// the call-log commands. Until then they keep their
// places: the adapter's overrides and the dispatch already reach them, and
// those that return something answer "none".
#include "callpane/framework/user_interface.h"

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
