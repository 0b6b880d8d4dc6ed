/*
 * Keeps a contact list in step with its file and moves contacts to and from Outlook. The public
 * operations go through Refresh, which looks up the folder, reloads contacts_ and returns the
 * file's path. Operations that change the list build a separate one and pass it with that path to
 * SaveContacts, so the file read and the file written are the same even if the stored folder
 * changes in between. Import and export start Outlook before Refresh, so a failed start returns
 * before the list is touched.
 */
#include "userdepot/local_user_info.h"

#include <cwctype>

#include "com/ansi_text.h"
#include "com/errorinfo.h"
#include "com/support.h"
#include "outlook/outlook.h"
#include "userdepot/contacts_file.h"
#include "userdepot/outlook_exchange.h"
#include "userdepot/userdepot.h"

using platform::com::BStr;
using platform::com::Check;
using platform::com::ComPtr;

namespace {

constexpr wchar_t kContactsPathValue[] = L"ContactsPath";

// The folder of the contacts file from the information store; none when the
// store has no such value or an empty one.
std::optional<std::string> ContactsFolder() {
  ComPtr<IQVClientInfoStore> store;
  HRESULT hr = store.CreateInstance(USERDEPOT_PROGID_QVCLIENTINFOSTORE);
  if (SUCCEEDED(hr)) hr = store->Open(0);
  BStr value;
  // The 0 asks for the value as stored, without decryption. Each step runs only if the one before
  // succeeded, so hr keeps the first error.
  if (SUCCEEDED(hr)) hr = store->GetValue(BStr(kContactsPathValue).Get(), 0, &value);
  if (store) store->Close();
  // Raised after Close, so that a failed Open or GetValue also leaves the store closed.
  if (FAILED(hr)) platform::com::IssueError(hr, L"The information store cannot tell the contacts folder.");
  std::string folder = platform::com::BstrToAnsi(value.Get());
  if (folder.empty()) return std::nullopt;
  return folder;
}

HRESULT StartOutlook(ComPtr<Outlook::_Application>& application) {
  const HRESULT hr = CreateOutlook(application);
  if (SUCCEEDED(hr)) return hr;
  // This ComError is not thrown; it only supplies the message text for hr. The caller gets the
  // failure as a return value.
  const platform::com::ComError why(hr);
  return platform::com::ReportError(L"Outlook cannot be started: " + why.ErrorMessage(), hr);
}

// The items of Outlook's default contacts folder; null when Outlook hands
// out no folder or no items.
ComPtr<Outlook::_Items> DefaultContactItems(Outlook::_Application* application) {
  ComPtr<Outlook::_NameSpace> name_space = MapiNamespace(application);
  ComPtr<Outlook::MAPIFolder> folder;
  Check(name_space->GetDefaultFolder(Outlook::olFolderContacts, &folder));
  ComPtr<Outlook::_Items> items;
  if (folder) Check(folder->get_Items(&items));
  return items;
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  const std::wstring wide_a = platform::Utf8ToWide(a);
  const std::wstring wide_b = platform::Utf8ToWide(b);
  // Lengths are compared after widening, and characters are then folded one by one. Case pairs of
  // different length do not match: "Straße" has 6 characters and "STRASSE" has 7.
  if (wide_a.size() != wide_b.size()) return false;
  for (size_t i = 0; i < wide_a.size(); ++i) {
    if (std::towlower(wide_a[i]) != std::towlower(wide_b[i])) return false;
  }
  return true;
}

// A nickname match is enough; a nickname that differs still leaves the names to decide. An empty
// name part must meet an empty one: first name "Bob" without a last name matches "BOB" without a
// last name, but not "Bob Smith".
bool SameContact(const CContact& contact, const CContact& item) {
  if (!contact.nick_name.empty() && EqualsIgnoringCase(contact.nick_name, item.nick_name)) return true;
  if (contact.first_name.empty() && contact.last_name.empty()) return false;
  return EqualsIgnoringCase(contact.first_name, item.first_name) &&
         EqualsIgnoringCase(contact.last_name, item.last_name);
}

}  // namespace

// The reference is to the member itself, so a later operation on this object can change what the
// caller sees through it.
const CContacts& CLocalUserInfo::GetContacts() {
  Refresh();
  return contacts_;
}

void CLocalUserInfo::Save(const CContacts& contacts) {
  const std::optional<std::string> path = Refresh();
  // Appending to a copy leaves contacts_ intact if the write fails. Duplicates are kept: two
  // contacts in the list and one equal to the first give three.
  CContacts updated = contacts_;
  updated.insert(updated.end(), contacts.begin(), contacts.end());
  SaveContacts(path, std::move(updated));
}

HRESULT CLocalUserInfo::ImportOutlookContacts() {
  ComPtr<Outlook::_Application> application;
  if (const HRESULT hr = StartOutlook(application); FAILED(hr)) return hr;
  const std::optional<std::string> path = Refresh();
  ComPtr<Outlook::_Items> items = DefaultContactItems(application.Get());
  // Without an items object the list stays as Refresh left it. An items object that holds no
  // contacts is different: the import then replaces the list, and the file if there is one, with
  // an empty list.
  if (!items) return S_OK;
  CContacts imported;
  ForEachContactItem(items.Get(), [&](Outlook::_ContactItem* item) {
    imported.push_back(ReadItem(item, ExchangeProperties()));
    return true;
  });
  SaveContacts(path, std::move(imported));
  return S_OK;
}

HRESULT CLocalUserInfo::ExportContactsToOutlook(bool skip_existing) {
  ComPtr<Outlook::_Application> application;
  if (const HRESULT hr = StartOutlook(application); FAILED(hr)) return hr;
  Refresh();
  const CContacts contacts = contacts_;
  ComPtr<Outlook::_Items> items = DefaultContactItems(application.Get());
  if (!items) return S_OK;
  for (const CContact& contact : contacts) {
    // Each check walks Outlook's items from the first, so 100 contacts against 500 items can take
    // up to 50,000 item reads.
    if (skip_existing && ContactExists(contact, items.Get())) continue;
    ComPtr<IDispatch> created;
    Check(application->CreateItem(Outlook::olContactItem, &created));
    ComPtr<Outlook::_ContactItem> item(created);
    if (!item) platform::com::IssueError(E_NOINTERFACE, L"Outlook made no contact item.");
    WriteItem(contact, item.Get(), ExchangeProperties());
    // Items are saved one at a time; an error at the third contact leaves the items already saved
    // for the first two in Outlook.
    Check(item->Save());
  }
  return S_OK;
}

std::optional<std::string> CLocalUserInfo::Refresh() {
  const std::optional<std::string> folder = ContactsFolder();
  // Without a folder, contacts_ and file_path_ keep their values, which is how the list lives on
  // in memory. Below, file_path_ is set after the read, so a file that cannot be read does not
  // become the last used path.
  if (!folder) return std::nullopt;
  std::string path = ContactsFilePath(*folder);
  contacts_ = ReadContactsFile(path);
  file_path_ = path;
  return path;
}

void CLocalUserInfo::SaveContacts(const std::optional<std::string>& path, CContacts contacts) {
  if (path) WriteContactsFile(*path, contacts);
  contacts_ = std::move(contacts);
}

bool ContactExists(const CContact& contact, Outlook::_Items* items) {
  bool found = false;
  ForEachContactItem(items, [&](Outlook::_ContactItem* item) {
    // Each item overwrites found. The walk stops at the first match, so a later item cannot reset
    // it to false.
    found = SameContact(contact, ReadItem(item, IdentityProperties()));
    return !found;
  });
  return found;
}
