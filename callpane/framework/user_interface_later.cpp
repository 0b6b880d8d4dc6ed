// Operations of the controller whose work comes with the call-log commands.
// Until then they keep their places: the adapter's overrides and the dispatch
// already reach them, and those that return something answer "none".
#include "callpane/framework/user_interface.h"

// Call-log commands.
CCTICallLog* CCTIUserInterface::CreateCallLog(int, const std::wstring&, int) { return nullptr; }
void CCTIUserInterface::OnCallLogSaved(const std::wstring&, const std::wstring&) {}
void CCTIUserInterface::OnUpdateCommentsCommand(CTIStringMap&) {}
void CCTIUserInterface::OnAddLogObjectCommand(CTIStringMap&) {}
void CCTIUserInterface::OnSelectLogObjectCommand(CTIStringMap&) {}
void CCTIUserInterface::OnToggleTwistyCommand(CTIStringMap&) {}
void CCTIUserInterface::AddLogObjectForCall(const std::wstring&, const std::wstring&, const std::wstring&,
                                            const std::wstring&, const std::wstring&, bool) {}
