// The mail client's automation objects over the contact store: application,
// namespace, folder collections, folders, item collections and items. Each
// method checks its arguments, asks the store and turns its failures into an
// HRESULT with the thread's error information.
#include <optional>
#include <vector>

#include "com/creation.h"
#include "com/guarded_call.h"
#include "com/object.h"
#include "com/support.h"
#include "outlook/contact_store.h"
#include "outlook/outlook.h"
#include "text/wtext.h"

namespace platform::outlook {
namespace {

using namespace Outlook;  // the automation interfaces

constexpr wchar_t kErrorSource[] = L"Outlook";

// A null BSTR counts as the empty text. The length comes from the BSTR's own length prefix, not
// from a terminator, so characters after an embedded null are kept.
std::wstring TextOf(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

// The caller owns the new BSTR and frees it. An empty text still becomes an allocated BSTR of
// length 0, so a null result means only that memory ran out.
HRESULT ReturnText(const std::wstring& text, BSTR* out) {
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Turns a fault taken from the store into a method's result: the fault's own error code becomes
// the HRESULT and its text the description the caller can fetch.
HRESULT Refuse(const Fault& fault) { return com::ReportError(fault.text, fault.error, kErrorSource); }

// Hands out a new object through one of its interfaces.
template <class T, class I>
HRESULT HandOut(T* object, I** out) {
  // The callers set *out to null before they come here, so a failed Create leaves it null.
  if (object == nullptr) return E_OUTOFMEMORY;
  *out = object;  // the reference Create gave
  return S_OK;
}

// How a Logon argument was given, for the journal.
std::wstring Described(const VARIANT& value, bool secret) {
  // Automation callers pass VT_ERROR for an optional argument they leave out, so it is journalled
  // like VT_EMPTY.
  if (value.vt == VT_EMPTY || value.vt == VT_ERROR) return L"<none>";
  if (value.vt == VT_BOOL) return value.boolVal ? L"true" : L"false";
  std::wstring text;
  try {
    // A value without a text form makes the conversion throw. It is caught here because a mere
    // journal entry must not decide whether the Logon succeeds.
    text = com::Variant(value).ToText();
  } catch (const com::ComError&) {
    return L"<unreadable>";
  }
  if (text.empty()) return L"<none>";
  return secret ? L"<given>" : text;
}

// ---------------------------------------------------------------- items

// An item of another kind than a contact: the exchange only tells it apart.
class COutlookItem final : public com::ComObject<COutlookItem, IDispatch> {
 protected:
  ~COutlookItem() override = default;

 private:
  // The constructor is private, so objects come from the base's Create; the protected destructor
  // leaves their end to the reference count.
  friend class com::ComObject<COutlookItem, IDispatch>;
  COutlookItem() = default;
};

// Every property method passes its fixed name to Get or Put, which work on this object's own
// property set. The store sees none of the puts until Save hands over the whole set.
class COutlookContactItem final : public com::ComObject<COutlookContactItem, _ContactItem> {
 public:
  HRESULT get_BusinessAddress(BSTR* text) override { return Get(kBusinessAddress, text); }
  HRESULT put_BusinessAddress(BSTR text) override { return Put(kBusinessAddress, text); }
  HRESULT get_BusinessTelephoneNumber(BSTR* text) override { return Get(kBusinessTelephoneNumber, text); }
  HRESULT put_BusinessTelephoneNumber(BSTR text) override { return Put(kBusinessTelephoneNumber, text); }
  HRESULT get_Email1Address(BSTR* text) override { return Get(kEmail1Address, text); }
  HRESULT put_Email1Address(BSTR text) override { return Put(kEmail1Address, text); }
  HRESULT get_FirstName(BSTR* text) override { return Get(kFirstName, text); }
  HRESULT put_FirstName(BSTR text) override { return Put(kFirstName, text); }
  HRESULT get_HomeTelephoneNumber(BSTR* text) override { return Get(kHomeTelephoneNumber, text); }
  HRESULT put_HomeTelephoneNumber(BSTR text) override { return Put(kHomeTelephoneNumber, text); }
  HRESULT get_LastName(BSTR* text) override { return Get(kLastName, text); }
  HRESULT put_LastName(BSTR text) override { return Put(kLastName, text); }
  HRESULT get_MobileTelephoneNumber(BSTR* text) override { return Get(kMobileTelephoneNumber, text); }
  HRESULT put_MobileTelephoneNumber(BSTR text) override { return Put(kMobileTelephoneNumber, text); }
  HRESULT get_NickName(BSTR* text) override { return Get(kNickName, text); }
  HRESULT put_NickName(BSTR text) override { return Put(kNickName, text); }

  HRESULT Save() override {
    if (auto fault = store_->TakeFault(Operation::kSave, L"")) return Refuse(*fault);
    return com::GuardedCall([&] {
      // The returned id is kept so that a new item is added once: the first Save passes no id, a
      // second one passes the id just received and updates the same item. The folder was fixed
      // when the object was made.
      id_ = store_->SaveItem(id_, folder_, olContactItem, properties_);
      store_->Note(L"Save(" + std::to_wstring(*id_) + L")");
      return S_OK;
    });
  }

 protected:
  ~COutlookContactItem() override = default;

 private:
  friend class com::ComObject<COutlookContactItem, _ContactItem>;
  // A stored item (id) or a new one that Save adds to folder.
  COutlookContactItem(std::shared_ptr<ContactStore> store, std::optional<ItemId> id, FolderId folder,
                      Properties properties)
      : store_(std::move(store)), id_(id), folder_(folder), properties_(std::move(properties)) {}

  HRESULT Get(const wchar_t* name, BSTR* text) {
    if (text == nullptr) return E_POINTER;
    *text = nullptr;
    // The output is already null at this point, so a read that is made to fail leaves the caller
    // no text.
    if (auto fault = store_->TakeFault(Operation::kProperty, name)) return Refuse(*fault);
    auto it = properties_.find(name);
    // A missing name is not an error; it reads as the empty text, just like a property that was
    // put empty.
    return ReturnText(it == properties_.end() ? std::wstring() : it->second, text);
  }
  HRESULT Put(const wchar_t* name, BSTR text) {
    return com::GuardedCall([&] {
      // A null text is stored as the empty text, which Get cannot tell from an unset property.
      properties_[name] = TextOf(text);
      return S_OK;
    });
  }

  std::shared_ptr<ContactStore> store_;
  // Empty for an item from CreateItem until its first successful Save; set from the start for an
  // item read from the store.
  std::optional<ItemId> id_;
  FolderId folder_;
  Properties properties_;

};

// Picks the class by the stored type. A contact gets its own copy of the record's properties, so
// two objects made for the same stored item do not see each other's puts.
HRESULT NewItemObject(const std::shared_ptr<ContactStore>& store, const ItemRecord& item, IDispatch** out) {
  if (item.type == olContactItem) {
    return HandOut(COutlookContactItem::Create(store, item.id, item.folder, item.properties), out);
  }
  return HandOut(COutlookItem::Create(), out);
}

// One walk over one folder. The list and the position belong to this object, and get_Items makes a
// new object each time, so two walks do not disturb each other.
class COutlookItems final : public com::ComObject<COutlookItems, _Items> {
 public:
  HRESULT GetFirst(IDispatch** item) override {
    if (item == nullptr) return E_POINTER;
    *item = nullptr;
    return com::GuardedCall([&] {
      // Takes a fresh list and starts again at its beginning. Items added to the folder later
      // appear only after another GetFirst.
      items_ = store_->Items(folder_);
      next_ = 0;
      return Next(item);
    });
  }
  HRESULT GetNext(IDispatch** item) override {
    if (item == nullptr) return E_POINTER;
    *item = nullptr;
    // Before any GetFirst the list is empty, so GetNext then gives S_OK and null, as at the end of
    // a walk.
    return Next(item);
  }

 protected:
  ~COutlookItems() override = default;

 private:
  friend class com::ComObject<COutlookItems, _Items>;
  COutlookItems(std::shared_ptr<ContactStore> store, FolderId folder) : store_(std::move(store)), folder_(folder) {}

  HRESULT Next(IDispatch** item) {
    if (next_ >= items_.size()) return S_OK;  // after the last item: none
    // The position moves on before the object is made, so an item whose object could not be made
    // is passed over by the next call.
    return NewItemObject(store_, items_[next_++], item);
  }

  std::shared_ptr<ContactStore> store_;
  FolderId folder_;
  std::vector<ItemRecord> items_;
  size_t next_ = 0;
};

// ---------------------------------------------------------------- folders

class COutlookFolders final : public com::ComObject<COutlookFolders, _Folders> {
 public:
  HRESULT get_Count(LONG* count) override {
    if (count == nullptr) return E_POINTER;
    // The store is asked on each call, here and in Item, so a folder added between the two calls
    // is already seen by the second.
    return com::GuardedCall([&] {
      *count = static_cast<LONG>(store_->Folders(parent_).size());
      return S_OK;
    });
  }
  // Defined further down because it makes COutlookFolder objects, whose class in turn needs
  // NewFoldersObject.
  HRESULT Item(VARIANT index, MAPIFolder** folder) override;

 protected:
  ~COutlookFolders() override = default;

 private:
  friend class com::ComObject<COutlookFolders, _Folders>;
  COutlookFolders(std::shared_ptr<ContactStore> store, std::optional<FolderId> parent)
      : store_(std::move(store)), parent_(parent) {}

  std::shared_ptr<ContactStore> store_;
  // No value means the top level of the profile.
  std::optional<FolderId> parent_;
};

// The subfolders of parent, unless a switch makes the listing of folder_name fail.
HRESULT NewFoldersObject(const std::shared_ptr<ContactStore>& store, std::optional<FolderId> parent,
                         const std::wstring& folder_name, _Folders** out) {
  // folder_name serves only to match a fault; the listing itself goes by parent. The top level
  // passes an empty name.
  if (auto fault = store->TakeFault(Operation::kFolders, folder_name)) return Refuse(*fault);
  return HandOut(COutlookFolders::Create(store, parent), out);
}

// Holds a copy of the folder's record, taken when the object was made. Name, entry id and default
// type are answered from that copy, while subfolders and items are looked up in the store by the
// folder's id.
class COutlookFolder final : public com::ComObject<COutlookFolder, MAPIFolder> {
 public:
  HRESULT get_DefaultItemType(OlItemType* type) override {
    if (type == nullptr) return E_POINTER;
    *type = folder_.default_item_type;
    return S_OK;
  }
  HRESULT get_EntryID(BSTR* id) override {
    if (id == nullptr) return E_POINTER;
    return ReturnText(folder_.entry_id, id);
  }
  HRESULT get_Folders(_Folders** folders) override {
    if (folders == nullptr) return E_POINTER;
    *folders = nullptr;
    return NewFoldersObject(store_, folder_.id, folder_.name, folders);
  }
  HRESULT get_Items(_Items** items) override {
    if (items == nullptr) return E_POINTER;
    *items = nullptr;
    // The fault is matched by folder name and hits the making of the collection, not the later
    // walk through it.
    if (auto fault = store_->TakeFault(Operation::kItems, folder_.name)) return Refuse(*fault);
    return HandOut(COutlookItems::Create(store_, folder_.id), items);
  }
  HRESULT get_Name(BSTR* name) override {
    if (name == nullptr) return E_POINTER;
    return ReturnText(folder_.name, name);
  }

 protected:
  ~COutlookFolder() override = default;

 private:
  friend class com::ComObject<COutlookFolder, MAPIFolder>;
  COutlookFolder(std::shared_ptr<ContactStore> store, FolderRecord folder)
      : store_(std::move(store)), folder_(std::move(folder)) {}

  std::shared_ptr<ContactStore> store_;
  FolderRecord folder_;
};

HRESULT COutlookFolders::Item(VARIANT index, MAPIFolder** folder) {
  if (folder == nullptr) return E_POINTER;
  *folder = nullptr;
  // Only integer kinds go on. Without this check VariantChangeType would also accept a text such
  // as "1" and turn it into a position.
  switch (index.vt) {
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_INT:
    case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8: case VT_UINT:
      break;
    default:
      return com::ReportError(L"A folder is chosen by its position.", DISP_E_TYPEMISMATCH, kErrorSource);
  }
  VARIANT position;
  VariantInit(&position);
  // The conversion fails when the number does not fit a LONG, such as 4294967295 in a VT_UI4; no
  // folder can have that position, so it is reported as a bad index. The result is a plain VT_I4
  // and needs no VariantClear.
  if (FAILED(VariantChangeType(&position, &index, 0, VT_I4))) {
    return com::ReportError(L"The folder index is out of range.", DISP_E_BADINDEX, kErrorSource);
  }
  return com::GuardedCall([&] {
    std::vector<FolderRecord> folders = store_->Folders(parent_);
    // Positions start at 1 and the vector at 0: with two folders, 2 gives folders[1] and 3 is
    // refused. The lower bound must be tested too, since 0 would pass the size test and lead to
    // element -1.
    if (position.lVal < 1 || static_cast<size_t>(position.lVal) > folders.size()) {
      return com::ReportError(L"The folder index is out of range.", DISP_E_BADINDEX, kErrorSource);
    }
    return HandOut(COutlookFolder::Create(store_, std::move(folders[position.lVal - 1])), folder);
  });
}

// ---------------------------------------------------------------- namespace and application

class COutlookNameSpace final : public com::ComObject<COutlookNameSpace, _NameSpace> {
 public:
  HRESULT get_Folders(_Folders** folders) override {
    if (folders == nullptr) return E_POINTER;
    *folders = nullptr;
    return NewFoldersObject(store_, std::nullopt, L"", folders);
  }
  HRESULT GetDefaultFolder(OlDefaultFolders kind, MAPIFolder** result) override {
    if (result == nullptr) return E_POINTER;
    *result = nullptr;
    return com::GuardedCall([&] {
      std::optional<FolderId> id = store_->DefaultFolder(kind);
      // Both a missing number and an id without a folder record end as an empty optional, so they
      // share the one refusal below; for olFolderTasks its text names folder 13.
      std::optional<FolderRecord> folder = id ? store_->Folder(*id) : std::nullopt;
      if (!folder) {
        return com::ReportError(L"The profile has no default folder " + std::to_wstring(kind) + L".", E_FAIL,
                                kErrorSource);
      }
      return HandOut(COutlookFolder::Create(store_, std::move(*folder)), result);
    });
  }
  HRESULT Logon(VARIANT profile, VARIANT password, VARIANT show_dialog, VARIANT new_session) override {
    return com::GuardedCall([&] {
      // Journalled before the fault is looked at, so a refused Logon leaves an entry too. Only the
      // password is described as secret.
      store_->Note(L"Logon(profile=" + Described(profile, false) + L", password=" + Described(password, true) +
                   L", dialog=" + Described(show_dialog, false) + L", new session=" + Described(new_session, false) +
                   L")");
      if (auto fault = store_->TakeFault(Operation::kLogon, L"")) return Refuse(*fault);
      return S_OK;
    });
  }
  HRESULT Logoff() override {
    return com::GuardedCall([&] {
      store_->Note(L"Logoff");
      return S_OK;
    });
  }

 protected:
  ~COutlookNameSpace() override = default;

 private:
  friend class com::ComObject<COutlookNameSpace, _NameSpace>;
  explicit COutlookNameSpace(std::shared_ptr<ContactStore> store) : store_(std::move(store)) {}

  std::shared_ptr<ContactStore> store_;
};

bool IsMapi(std::wstring_view type) {
  constexpr std::wstring_view kMapi = L"MAPI";
  // Equal lengths also keep kMapi[i] within range in the loop; "MAPIX" is refused here.
  if (type.size() != kMapi.size()) return false;
  for (size_t i = 0; i < type.size(); ++i) {
    // Only a to z are folded, by arithmetic, so the result does not depend on the locale: 'm' -
    // 'a' + 'A' is 'M'.
    const wchar_t c = (type[i] >= L'a' && type[i] <= L'z') ? static_cast<wchar_t>(type[i] - L'a' + L'A') : type[i];
    if (c != kMapi[i]) return false;
  }
  return true;
}

class COutlookApplication final : public com::ComObject<COutlookApplication, _Application> {
 public:
  HRESULT GetNamespace(BSTR type, _NameSpace** name_space) override {
    if (name_space == nullptr) return E_POINTER;
    *name_space = nullptr;
    // A null type becomes the empty text and is refused like any other wrong name.
    if (!IsMapi(TextOf(type))) {
      return com::ReportError(L"Only the MAPI namespace exists.", E_INVALIDARG, kErrorSource);
    }
    return HandOut(COutlookNameSpace::Create(store_), name_space);
  }
  HRESULT CreateItem(OlItemType type, IDispatch** item) override {
    if (item == nullptr) return E_POINTER;
    *item = nullptr;
    if (type != olContactItem) return E_NOTIMPL;
    return com::GuardedCall([&] {
      // The folder is settled now, not at Save: a later change of the default folder does not move
      // an item already created.
      std::optional<FolderId> folder = store_->DefaultFolder(olFolderContacts);
      if (!folder) {
        return com::ReportError(L"The profile has no default contacts folder.", E_FAIL, kErrorSource);
      }
      store_->Note(L"CreateItem(" + std::to_wstring(type) + L")");
      // With no id and no properties, the object is an item the store does not know yet.
      return HandOut(static_cast<IDispatch*>(COutlookContactItem::Create(store_, std::nullopt, *folder, Properties())),
                     item);
    });
  }

 protected:
  ~COutlookApplication() override = default;

 private:
  friend class com::ComObject<COutlookApplication, _Application>;
  explicit COutlookApplication(std::shared_ptr<ContactStore> store) : store_(std::move(store)) {}

  std::shared_ptr<ContactStore> store_;
};

// The entry point for creating the application by its class id or ProgID. The store chosen here is
// handed on to every namespace, folder and item reached from this application, and each of them
// shares its ownership.
HRESULT CreateApplicationObject(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  return com::GuardedCall([&] {
    std::shared_ptr<ContactStore> store = CurrentContactStore();
    // Must come before the store is moved into the application object.
    if (auto fault = store->TakeFault(Operation::kCreateApplication, L"")) return Refuse(*fault);
    COutlookApplication* application = COutlookApplication::Create(std::move(store));
    if (application == nullptr) return E_OUTOFMEMORY;
    // QueryInterface adds the caller's reference and Release drops the one from Create. If the
    // interface is not supported, that Release ends the object and *object stays null.
    const HRESULT hr = application->QueryInterface(iid, object);
    application->Release();
    return hr;
  });
}

// The initialiser runs during static initialisation and adds the class to the built-in ones; the
// value itself is not read, hence maybe_unused.
[[maybe_unused]] const bool kRegistered = [] {
  com::AddBuiltinClass({{kApplicationClsid, kApplicationVersionedProgId, kApplicationProgId,
                         L"Outlook Application", L"Both"},
                        &CreateApplicationObject});
  return true;
}();

}  // namespace
}  // namespace platform::outlook
