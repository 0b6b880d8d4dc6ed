#include "userdepot/qv_outlook.h"

HRESULT CQVOutlook::Initialize() {
  // A failed load shows through Contacts, which stays at E_FAIL.
  try {
    reader_.Initialize();
  } catch (...) {
  }
  return S_OK;
}

HRESULT CQVOutlook::get_Contacts(IQVContacts** contacts) {
  if (contacts == nullptr) return E_POINTER;
  *contacts = nullptr;
  if (!reader_.Loaded()) return E_FAIL;
  IQVContacts* loaded = reader_.Contacts();
  if (loaded == nullptr) return E_POINTER;
  loaded->AddRef();
  *contacts = loaded;
  return S_OK;
}
