// The value objects and collections that the answers hand out.
#include "ossmessages/com_support.h"
#include "ossmessages/oss_classes.h"

using namespace oss;
using platform::com::ComPtr;

namespace {

// Implements the plain data objects and collections that answers pass to clients. Fields are kept
// as UTF-8 strings and cross the COM boundary as BSTRs, so a getter or setter is one call to Get
// or Store, and the collections share CountOf, ItemOf and Append. Null checks, index ranges and
// exceptions are settled in those helpers. A collection holds references, so the item it hands out
// is the stored object itself, and a change made through one reference is seen through the others.
HRESULT Store(BSTR value, std::string* field) {
  // Narrow allocates and may throw, and an exception must not leave a COM method. The conversion
  // finishes before the assignment, so a throw there leaves the old text in place. A null BSTR
  // stores an empty string.
  return Guarded([&] {
    *field = Narrow(value);
    return S_OK;
  });
}

// The std::string argument selects the UTF-8 overload of TextOut, which also refuses a null out.
// Each successful call allocates a new BSTR, which the caller frees.
HRESULT Get(const std::string& field, BSTR* out) {
  return Guarded([&] { return TextOut(field, out); });
}

// Runs without Guarded because nothing in it can throw.
template <class Interface>
HRESULT CountOf(const std::vector<ComPtr<Interface>>& items, LONG* count) {
  if (count == nullptr) return E_POINTER;
  *count = static_cast<LONG>(items.size());
  return S_OK;
}

// The index counts from zero: with three items, 0 to 2 are valid, while 3 and -1 give E_INVALIDARG
// and leave *item untouched. The reference added on success belongs to the caller, who must
// release it.
template <class Interface>
HRESULT ItemOf(const std::vector<ComPtr<Interface>>& items, LONG index, Interface** item) {
  if (item == nullptr) return E_POINTER;
  // The sign is tested before the cast to size_t, so the size comparison sees a non-negative
  // number.
  if (index < 0 || static_cast<size_t>(index) >= items.size()) return E_INVALIDARG;
  *item = items[index].Get();
  (*item)->AddRef();
  return S_OK;
}

// Refusing null here is what lets ItemOf call AddRef on a stored pointer without a test.
// Duplicates are not looked for: adding one object twice gives two entries.
template <class Interface>
HRESULT Append(std::vector<ComPtr<Interface>>* items, Interface* item) {
  if (item == nullptr) return E_POINTER;
  return Guarded([&] {
    // If growing the vector fails, the collection keeps its former contents and the caller gets
    // E_OUTOFMEMORY.
    items->emplace_back(item);
    return S_OK;
  });
}

}  // namespace

// ---- Call-log items ----

CQVProvCallLogItem::~CQVProvCallLogItem() = default;
HRESULT CQVProvCallLogItem::get_Name(BSTR* value) { return Get(name_, value); }
HRESULT CQVProvCallLogItem::get_CallID(BSTR* value) { return Get(call_id_, value); }
HRESULT CQVProvCallLogItem::get_Year(BSTR* value) { return Get(year_, value); }
HRESULT CQVProvCallLogItem::get_Month(BSTR* value) { return Get(month_, value); }
HRESULT CQVProvCallLogItem::get_Date(BSTR* value) { return Get(date_, value); }
HRESULT CQVProvCallLogItem::get_Hour(BSTR* value) { return Get(hour_, value); }
HRESULT CQVProvCallLogItem::get_Minute(BSTR* value) { return Get(minute_, value); }
HRESULT CQVProvCallLogItem::get_Second(BSTR* value) { return Get(second_, value); }
// The date and time parts are stored as the text given, with no check of range or digits.
HRESULT CQVProvCallLogItem::put_Second(BSTR value) { return Store(value, &second_); }
HRESULT CQVProvCallLogItem::put_Minute(BSTR value) { return Store(value, &minute_); }
HRESULT CQVProvCallLogItem::put_Hour(BSTR value) { return Store(value, &hour_); }
HRESULT CQVProvCallLogItem::put_Date(BSTR value) { return Store(value, &date_); }
HRESULT CQVProvCallLogItem::put_Month(BSTR value) { return Store(value, &month_); }
HRESULT CQVProvCallLogItem::put_Year(BSTR value) { return Store(value, &year_); }
HRESULT CQVProvCallLogItem::put_CallID(BSTR value) { return Store(value, &call_id_); }
HRESULT CQVProvCallLogItem::put_Name(BSTR value) { return Store(value, &name_); }

// Destroying the vector releases its references; an item that a client still holds lives on.
CQVProvCallLogItems::~CQVProvCallLogItems() = default;
HRESULT CQVProvCallLogItems::get_Count(LONG* count) { return CountOf(items_, count); }
HRESULT CQVProvCallLogItems::get_Item(LONG index, IQVProvCallLogItem** item) { return ItemOf(items_, index, item); }
HRESULT CQVProvCallLogItems::Add(IQVProvCallLogItem* item) { return Append(&items_, item); }

// ---- Users ----

CQVProvUserInfo::~CQVProvUserInfo() = default;
HRESULT CQVProvUserInfo::get_UserID(BSTR* value) { return Get(user_id_, value); }
HRESULT CQVProvUserInfo::get_ServiceProviderID(BSTR* value) { return Get(service_provider_id_, value); }
HRESULT CQVProvUserInfo::get_GroupID(BSTR* value) { return Get(group_id_, value); }
HRESULT CQVProvUserInfo::get_FirstName(BSTR* value) { return Get(first_name_, value); }
HRESULT CQVProvUserInfo::get_LastName(BSTR* value) { return Get(last_name_, value); }
HRESULT CQVProvUserInfo::get_DirectoryNumber(BSTR* value) { return Get(directory_number_, value); }
HRESULT CQVProvUserInfo::get_ContactEmail(BSTR* value) { return Get(contact_email_, value); }
HRESULT CQVProvUserInfo::get_Title(BSTR* value) { return Get(title_, value); }
HRESULT CQVProvUserInfo::get_Department(BSTR* value) { return Get(department_, value); }
HRESULT CQVProvUserInfo::get_Extension(BSTR* value) { return Get(extension_, value); }
HRESULT CQVProvUserInfo::put_Extension(BSTR value) { return Store(value, &extension_); }
HRESULT CQVProvUserInfo::put_Department(BSTR value) { return Store(value, &department_); }
HRESULT CQVProvUserInfo::put_Title(BSTR value) { return Store(value, &title_); }
HRESULT CQVProvUserInfo::put_ContactEmail(BSTR value) { return Store(value, &contact_email_); }
HRESULT CQVProvUserInfo::put_DirectoryNumber(BSTR value) { return Store(value, &directory_number_); }
HRESULT CQVProvUserInfo::put_LastName(BSTR value) { return Store(value, &last_name_); }
HRESULT CQVProvUserInfo::put_FirstName(BSTR value) { return Store(value, &first_name_); }
HRESULT CQVProvUserInfo::put_GroupID(BSTR value) { return Store(value, &group_id_); }
HRESULT CQVProvUserInfo::put_ServiceProviderID(BSTR value) { return Store(value, &service_provider_id_); }
HRESULT CQVProvUserInfo::put_UserID(BSTR value) { return Store(value, &user_id_); }

CQVProvUsers::~CQVProvUsers() = default;
HRESULT CQVProvUsers::get_Count(LONG* count) { return CountOf(users_, count); }
HRESULT CQVProvUsers::get_Item(LONG index, IQVProvUserInfo** user) { return ItemOf(users_, index, user); }
HRESULT CQVProvUsers::Add(IQVProvUserInfo* user) { return Append(&users_, user); }

// ---- Phone-list entries ----

CQVPhoneListEntry::~CQVPhoneListEntry() = default;
HRESULT CQVPhoneListEntry::get_Name(BSTR* value) { return Get(name_, value); }
HRESULT CQVPhoneListEntry::put_Name(BSTR value) { return Store(value, &name_); }
HRESULT CQVPhoneListEntry::get_CallID(BSTR* value) { return Get(call_id_, value); }
HRESULT CQVPhoneListEntry::put_CallID(BSTR value) { return Store(value, &call_id_); }

CQVPhoneListEntries::~CQVPhoneListEntries() = default;
HRESULT CQVPhoneListEntries::get_Count(LONG* count) { return CountOf(entries_, count); }
HRESULT CQVPhoneListEntries::get_Item(LONG index, IQVPhoneListEntry** entry) { return ItemOf(entries_, index, entry); }
HRESULT CQVPhoneListEntries::Add(IQVPhoneListEntry* entry) { return Append(&entries_, entry); }

// Later entries move down by one: removing index 1 of A, B, C leaves C at index 1. A loop that
// removes several entries should therefore run from the highest index down.
HRESULT CQVPhoneListEntries::Remove(LONG index) {
  // The range must be checked first, because erasing at or past the end is undefined.
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return E_INVALIDARG;
  // Erasing drops the collection's reference, which destroys the entry if no one else holds one.
  entries_.erase(entries_.begin() + index);
  return S_OK;
}
