#include "userdepot/qv_local_user_info.h"

#include "com/guarded_call.h"
#include "userdepot/contact_objects.h"

using platform::com::ComError;
using platform::com::GuardedCall;

namespace {

// An exchange with Outlook: the body's own result (S_OK or Outlook's
// creation error), and E_FAIL with the reason for anything that failed on
// the way.
template <class Body>
HRESULT Exchange(Body&& body) {
  return GuardedCall([&] {
    try {
      return body();
    } catch (const ComError& e) {
      platform::com::IssueError(E_FAIL, e.Description());
    }
  });
}

}  // namespace

HRESULT CQVLocalUserInfo::get_Contacts(IQVContacts** contacts) {
  if (contacts == nullptr) return E_POINTER;
  *contacts = nullptr;
  return GuardedCall([&] {
    *contacts = NewContactsObject(info_.GetContacts()).Detach();
    return S_OK;
  });
}

HRESULT CQVLocalUserInfo::Save(IQVContacts* contacts) {
  if (contacts == nullptr) return E_INVALIDARG;
  return GuardedCall([&] {
    info_.Save(ReadContacts(contacts));
    return S_OK;
  });
}

HRESULT CQVLocalUserInfo::ImportOutlookContacts() {
  return Exchange([&] { return info_.ImportOutlookContacts(); });
}

HRESULT CQVLocalUserInfo::ExportContactsToOutlook(LONG prompt_before_overwriting) {
  return Exchange([&] { return info_.ExportContactsToOutlook(prompt_before_overwriting != 0); });
}
