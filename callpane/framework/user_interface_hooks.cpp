// Operations that do nothing in the framework: an adapter replaces them.
#include "callpane/framework/user_interface.h"

void CCTIUserInterface::OnExitCommand(CTIStringMap&) {}
void CCTIUserInterface::Logout(CTIStringMap&) {}
void CCTIUserInterface::OnReleaseCommand(CTIStringMap&) {}
void CCTIUserInterface::OnAnswerCommand(CTIStringMap&) {}
void CCTIUserInterface::OnHoldCommand(CTIStringMap&) {}
void CCTIUserInterface::OnAlternateCommand(CTIStringMap&) {}
void CCTIUserInterface::OnRetrieveCommand(CTIStringMap&) {}
void CCTIUserInterface::OnCompleteTransferCommand(CTIStringMap&) {}
void CCTIUserInterface::OnCompleteConferenceCommand(CTIStringMap&) {}
void CCTIUserInterface::OnSaveWrapupCommand() {}

// The hooks through which an adapter attaches data to the telephony call.
void CCTIUserInterface::SetCallAttribute(const std::wstring& call_id, const std::wstring& name,
                                         const std::wstring& value) {
  SetCallAttributes(call_id, {{name, value}});
}
void CCTIUserInterface::SetCallAttributes(const std::wstring&, const CTIStringMap&) {}
void CCTIUserInterface::RemoveCallAttribute(const std::wstring&, const std::wstring&) {}
