/*
 * Loads Outlook's contacts in one session that Initialize opens and closes. LoadContacts logs on,
 * CollectFolders records the contacts folders, and ReadFolder then adds their contacts to a new
 * collection. COM errors inside the folder walk cost only a part of the tree, whereas an error
 * while reading a recorded folder ends the whole load. Exceptions stop at Initialize, which turns
 * them into an HRESULT.
 */
#include "userdepot/outlook_reader.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "com/ansi_text.h"
#include "userdepot/contact_objects.h"
#include "userdepot/outlook_exchange.h"
#include "win32/debug_output.h"

using Outlook::MAPIFolder;
using platform::com::BStr;
using platform::com::Check;
using platform::com::ComError;
using platform::com::ComPtr;
using platform::com::Variant;

namespace {

std::string NameOf(MAPIFolder* folder) {
  BStr name;
  Check(folder->get_Name(&name));
  return platform::com::BstrToAnsi(name.Get());
}

std::string EntryIdOf(MAPIFolder* folder) {
  BStr id;
  Check(folder->get_EntryID(&id));
  return platform::com::BstrToAnsi(id.Get());
}

// The comparison is exact, including case: "Sent Items" is passed over, "sent items" is not.
bool IsPassedOver(const std::string& name) {
  return std::any_of(std::begin(COutlookReader::kPassedOverFolders), std::end(COutlookReader::kPassedOverFolders),
                     [&](const char* passed_over) { return name == passed_over; });
}

ComPtr<MAPIFolder> FolderAt(Outlook::_Folders* folders, LONG position) {
  ComPtr<MAPIFolder> folder;
  Check(folders->Item(Variant(static_cast<int32_t>(position)).Get(), &folder));
  // Raising an error for a missing folder lets WalkFolder handle it like a failed call, and
  // callers need no null check.
  if (!folder) platform::com::IssueError(E_POINTER, L"Outlook handed out no folder.");
  return folder;
}

}  // namespace

COutlookReader::~COutlookReader() { Disconnect(); }

HRESULT COutlookReader::Initialize() {
  loaded_ = false;
  HRESULT hr;
  try {
    hr = LoadContacts();
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  } catch (...) {
    // ComError ends up here as well, so a failed Logon is returned as E_FAIL and not with its own
    // code.
    hr = E_FAIL;
  }
  // Whatever ended the load, the session is not kept open.
  Disconnect();
  if (SUCCEEDED(hr)) loaded_ = true;
  return hr;
}

HRESULT COutlookReader::LoadContacts() {
  visited_.clear();
  if (!application_) {
    const HRESULT hr = CreateOutlook(application_);
    if (FAILED(hr)) return hr;
  }
  name_space_ = MapiNamespace(application_.Get());
  VARIANT missing;
  VariantInit(&missing);
  // VT_ERROR with DISP_E_PARAMNOTFOUND is Automation's form of an omitted optional argument, used
  // here for profile and password. The two flags after them allow a logon dialog and do not ask
  // for a new session.
  missing.vt = VT_ERROR;
  missing.scode = DISP_E_PARAMNOTFOUND;
  Check(name_space_->Logon(missing, missing, Variant(true).Get(), Variant(false).Get()));
  // Set only after Logon succeeded, so that Disconnect does not log off a session that was not
  // opened.
  logged_on_ = true;

  CollectFolders();

  ComPtr<IQVContacts> collection;
  const HRESULT hr = collection.CreateInstance(CLSID_QVContacts);
  if (FAILED(hr)) return hr;
  // Stored before reading because ReadFolder adds to contacts_. A failure from here on leaves a
  // partly filled collection, an earlier failure the previous one; Loaded() is false in both
  // cases.
  contacts_ = collection;
  for (const CContactFolder& folder : folders_) ReadFolder(folder);
  return S_OK;
}

void COutlookReader::CollectFolders() {
  folders_.clear();
  ComPtr<Outlook::_Folders> top;
  Check(name_space_->get_Folders(&top));
  LONG count = 0;
  Check(top->get_Count(&count));
  // Outlook counts folders from 1. These top folders go to WalkFolder without the check by name or
  // entry id, and an error in fetching one ends the load.
  for (LONG i = 1; i <= count; ++i) {
    ComPtr<MAPIFolder> folder = FolderAt(top.Get(), i);
    WalkFolder(folder.Get(), NameOf(folder.Get()));
  }
}

// Depth first, as a recursion would go, but on a stack of its own, so that
// no nesting depth can exhaust the thread's stack. A COM error ends the walk
// of the folder it happened in; the walk of the folders above goes on.
void COutlookReader::WalkFolder(MAPIFolder* start, const std::string& start_name) {
  struct Walk {
    ComPtr<Outlook::_Folders> subfolders;
    LONG count = 0;
    LONG next = 0;  // 1-based position of the last subfolder taken
  };
  std::vector<Walk> walks;
  auto enter = [&](MAPIFolder* folder, const std::string& name) {
    try {
      Outlook::OlItemType type = Outlook::olMailItem;
      Check(folder->get_DefaultItemType(&type));
      // Recorded before the subfolders are requested, so a contacts folder whose subfolders cannot
      // be listed is still read.
      if (type == Outlook::olContactItem) folders_.push_back({NameOf(folder), name, ComPtr<MAPIFolder>(folder)});
      Walk walk;
      Check(folder->get_Folders(&walk.subfolders));
      if (!walk.subfolders) return;
      Check(walk.subfolders->get_Count(&walk.count));
      walks.push_back(std::move(walk));
    } catch (const ComError&) {
    }
  };

  enter(start, start_name);
  while (!walks.empty()) {
    // With count 2, next goes from 0 to 1 to 2; both subfolders have then been taken and the
    // folder leaves the stack.
    if (walks.back().next >= walks.back().count) {
      walks.pop_back();
      continue;
    }
    try {
      // next moves on before the call, so the continues below cannot take the same subfolder
      // twice. walks.back() is looked up anew each time because enter may grow the vector and move
      // its elements.
      ComPtr<MAPIFolder> subfolder = FolderAt(walks.back().subfolders.Get(), ++walks.back().next);
      const std::string name = NameOf(subfolder.Get());
      OutputDebugStringA(("\n" + name).c_str());
      // emplace reports false for an entry id already seen, so a folder reached a second time is
      // not recorded again and a cycle cannot keep the walk going.
      if (!visited_.emplace(EntryIdOf(subfolder.Get()), name).second) continue;
      if (IsPassedOver(name)) continue;
      enter(subfolder.Get(), name);
    } catch (const ComError&) {
      // enter catches its own COM errors, so the top of the stack is still the parent here. If the
      // third of five subfolders fails, the fourth and fifth are not visited.
      walks.pop_back();
    }
  }
}

void COutlookReader::ReadFolder(const CContactFolder& folder) {
  ComPtr<Outlook::_Items> items;
  Check(folder.folder->get_Items(&items));
  if (!items) return;
  ForEachContactItem(items.Get(), [&](Outlook::_ContactItem* item) {
    Check(contacts_->Add(NewContactObject(ReadItem(item, ReaderProperties())).Get()));
    return true;
  });
}

// Can be called repeatedly: after the first call the pointers are null and nothing is logged off.
// Logoff comes first because it needs the namespace. contacts_ is kept for Contacts().
void COutlookReader::Disconnect() {
  if (name_space_ && logged_on_) name_space_->Logoff();
  logged_on_ = false;
  visited_.clear();
  folders_.clear();
  name_space_ = nullptr;
  application_ = nullptr;
}
