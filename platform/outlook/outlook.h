// The mail client's automation objects, as far as the system uses them: the
// application object (created by its ProgID), its "MAPI" namespace, folders
// with their default item type, subfolders and items, and contact items with
// the properties the contact exchange reads and writes.
//
// Here the objects work over a local contact store (contact_store.h) instead
// of a mail profile. Properties are texts; an unset property reads as the
// empty text. Calls that fail set the thread's error information.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"

namespace Outlook {

// Kinds of items; a folder's default item type is one of them.
enum OlItemType : LONG {
  olMailItem = 0,
  olAppointmentItem = 1,
  olContactItem = 2,
  olTaskItem = 3,
  olJournalItem = 4,
  olNoteItem = 5,
  olPostItem = 6,
  olDistributionListItem = 7,
};

// The numbers of the default folders of a profile.
enum OlDefaultFolders : LONG {
  olFolderDeletedItems = 3,
  olFolderOutbox = 4,
  olFolderSentMail = 5,
  olFolderInbox = 6,
  olFolderCalendar = 9,
  olFolderContacts = 10,
  olFolderJournal = 11,
  olFolderNotes = 12,
  olFolderTasks = 13,
  olFolderDrafts = 16,
};

struct _NameSpace;
struct _Folders;
struct MAPIFolder;
struct _Items;

struct _Application : IDispatch {
  static constexpr IID kIid = MakeGuid("{7D3A1C52-5E0B-4F1A-9C64-2B8E0F4A6D01}");
  using Base = IDispatch;
  // Only the "MAPI" namespace exists (compared without regard to case);
  // another type is E_INVALIDARG.
  virtual HRESULT GetNamespace(BSTR type, _NameSpace** name_space) = 0;
  // A new, unsaved item of the type, which Save puts into the default folder
  // of its kind. Only contact items are made here (others: E_NOTIMPL); fails
  // when the profile has no default contacts folder.
  virtual HRESULT CreateItem(OlItemType type, IDispatch** item) = 0;

 protected:
  ~_Application() = default;
};

struct _NameSpace : IDispatch {
  static constexpr IID kIid = MakeGuid("{7D3A1C52-5E0B-4F1A-9C64-2B8E0F4A6D02}");
  using Base = IDispatch;
  // The top-level folders (one per message store).
  virtual HRESULT get_Folders(_Folders** folders) = 0;
  // Fails (E_FAIL) when the profile has no such default folder.
  virtual HRESULT GetDefaultFolder(OlDefaultFolders folder, MAPIFolder** result) = 0;
  // Each argument may be left out (VT_ERROR or VT_EMPTY): profile and password
  // texts, show_dialog and new_session booleans. No dialog is ever shown.
  virtual HRESULT Logon(VARIANT profile, VARIANT password, VARIANT show_dialog, VARIANT new_session) = 0;
  virtual HRESULT Logoff() = 0;

 protected:
  ~_NameSpace() = default;
};

// A folder's subfolders, in the order the store keeps them.
struct _Folders : IDispatch {
  static constexpr IID kIid = MakeGuid("{7D3A1C52-5E0B-4F1A-9C64-2B8E0F4A6D03}");
  using Base = IDispatch;
  virtual HRESULT get_Count(LONG* count) = 0;
  // index: an integer from 1 to Count; DISP_E_BADINDEX outside,
  // DISP_E_TYPEMISMATCH for another kind of value.
  virtual HRESULT Item(VARIANT index, MAPIFolder** folder) = 0;

 protected:
  ~_Folders() = default;
};

struct MAPIFolder : IDispatch {
  static constexpr IID kIid = MakeGuid("{7D3A1C52-5E0B-4F1A-9C64-2B8E0F4A6D04}");
  using Base = IDispatch;
  virtual HRESULT get_DefaultItemType(OlItemType* type) = 0;
  // A text that identifies the folder uniquely within the profile.
  virtual HRESULT get_EntryID(BSTR* id) = 0;
  virtual HRESULT get_Folders(_Folders** folders) = 0;
  virtual HRESULT get_Items(_Items** items) = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;

 protected:
  ~MAPIFolder() = default;
};

// A folder's items. GetFirst takes the folder's items as they are then;
// GetNext walks that list. Both give S_OK and null after the last item.
// An item is a contact item when it answers _ContactItem.
struct _Items : IDispatch {
  static constexpr IID kIid = MakeGuid("{7D3A1C52-5E0B-4F1A-9C64-2B8E0F4A6D05}");
  using Base = IDispatch;
  virtual HRESULT GetFirst(IDispatch** item) = 0;
  virtual HRESULT GetNext(IDispatch** item) = 0;

 protected:
  ~_Items() = default;
};

// A contact item. Puts change the item in memory; Save writes it to its
// folder (a new item is added to it).
struct _ContactItem : IDispatch {
  static constexpr IID kIid = MakeGuid("{7D3A1C52-5E0B-4F1A-9C64-2B8E0F4A6D06}");
  using Base = IDispatch;
  virtual HRESULT get_BusinessAddress(BSTR* text) = 0;
  virtual HRESULT put_BusinessAddress(BSTR text) = 0;
  virtual HRESULT get_BusinessTelephoneNumber(BSTR* text) = 0;
  virtual HRESULT put_BusinessTelephoneNumber(BSTR text) = 0;
  virtual HRESULT get_Email1Address(BSTR* text) = 0;
  virtual HRESULT put_Email1Address(BSTR text) = 0;
  virtual HRESULT get_FirstName(BSTR* text) = 0;
  virtual HRESULT put_FirstName(BSTR text) = 0;
  virtual HRESULT get_HomeTelephoneNumber(BSTR* text) = 0;
  virtual HRESULT put_HomeTelephoneNumber(BSTR text) = 0;
  virtual HRESULT get_LastName(BSTR* text) = 0;
  virtual HRESULT put_LastName(BSTR text) = 0;
  virtual HRESULT get_MobileTelephoneNumber(BSTR* text) = 0;
  virtual HRESULT put_MobileTelephoneNumber(BSTR text) = 0;
  virtual HRESULT get_NickName(BSTR* text) = 0;
  virtual HRESULT put_NickName(BSTR text) = 0;
  virtual HRESULT Save() = 0;

 protected:
  ~_ContactItem() = default;
};

}  // namespace Outlook

namespace platform::outlook {

inline constexpr wchar_t kApplicationProgId[] = L"Outlook.Application";
inline constexpr wchar_t kApplicationVersionedProgId[] = L"Outlook.Application.1";
inline constexpr CLSID kApplicationClsid = MakeGuid("{7D3A1C52-5E0B-4F1A-9C64-2B8E0F4A6D61}");

// The contact item properties that the objects offer, by name.
inline constexpr wchar_t kBusinessAddress[] = L"BusinessAddress";
inline constexpr wchar_t kBusinessTelephoneNumber[] = L"BusinessTelephoneNumber";
inline constexpr wchar_t kEmail1Address[] = L"Email1Address";
inline constexpr wchar_t kFirstName[] = L"FirstName";
inline constexpr wchar_t kHomeTelephoneNumber[] = L"HomeTelephoneNumber";
inline constexpr wchar_t kLastName[] = L"LastName";
inline constexpr wchar_t kMobileTelephoneNumber[] = L"MobileTelephoneNumber";
inline constexpr wchar_t kNickName[] = L"NickName";

}  // namespace platform::outlook
