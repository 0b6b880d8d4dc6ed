// The contact and the contact collection as their clients see them: through
// COM, from the registered server.
#include <gtest/gtest.h>

#include <iterator>

#include "com/creation.h"
#include "com/object.h"
#include "com/support.h"
#include "registry/registry.h"
#include "testing/sandbox.h"
#include "userdepot/contacts.h"

namespace {

using platform::com::BStr;
using platform::com::ComPtr;

using Get = HRESULT (IQVContact::*)(BSTR*);
using Put = HRESULT (IQVContact::*)(BSTR);
// One contact property by its name and its two accessors. The tests loop over these, so each rule
// is checked on every field.
struct Property {
  const wchar_t* name;
  Get get;
  Put put;
};
// Some tests pick entries by position: 0 is NickName, 1 is FirstName and 8 is
// MobileTelephoneNumber. Add new properties at the end.
const Property kProperties[] = {
    {L"NickName", &IQVContact::get_NickName, &IQVContact::put_NickName},
    {L"FirstName", &IQVContact::get_FirstName, &IQVContact::put_FirstName},
    {L"LastName", &IQVContact::get_LastName, &IQVContact::put_LastName},
    {L"Address", &IQVContact::get_Address, &IQVContact::put_Address},
    {L"PhoneNumber1", &IQVContact::get_PhoneNumber1, &IQVContact::put_PhoneNumber1},
    {L"Email", &IQVContact::get_Email, &IQVContact::put_Email},
    {L"HomeTelephoneNumber", &IQVContact::get_HomeTelephoneNumber, &IQVContact::put_HomeTelephoneNumber},
    {L"BusinessTelephoneNumber", &IQVContact::get_BusinessTelephoneNumber,
     &IQVContact::put_BusinessTelephoneNumber},
    {L"MobileTelephoneNumber", &IQVContact::get_MobileTelephoneNumber, &IQVContact::put_MobileTelephoneNumber},
};

std::wstring Read(IQVContact* contact, const Property& property) {
  BStr text;
  // S_OK must come with a real BSTR even for an empty field, so a null one fails the test here.
  EXPECT_EQ((contact->*property.get)(&text), S_OK) << property.name;
  EXPECT_FALSE(text.IsNull()) << property.name;
  return text.Text();
}

// A contact whose every field holds its own name with the tag.
ComPtr<IQVContact> FilledContact(const std::wstring& tag) {
  ComPtr<IQVContact> contact;
  EXPECT_EQ(contact.CreateInstance(USERDEPOT_PROGID_QVCONTACT), S_OK);
  for (const Property& property : kProperties) {
    // With the tag "x" the nickname becomes "x NickName". The temporary BStr is freed at the end
    // of the statement, so the contact has to keep a copy.
    EXPECT_EQ(((*contact).*property.put)(BStr(tag + L" " + property.name).Get()), S_OK);
  }
  return contact;
}

// Created through its ProgID, so these tests also pass through the registration and the class
// factory.
ComPtr<IQVContacts> NewCollection() {
  ComPtr<IQVContacts> contacts;
  EXPECT_EQ(contacts.CreateInstance(USERDEPOT_PROGID_QVCONTACTS), S_OK);
  return contacts;
}

LONG Count(IQVContacts* contacts) {
  // No collection has -1 contacts, so a call that leaves the count unset is noticed.
  LONG count = -1;
  EXPECT_EQ(contacts->get_Count(&count), S_OK);
  return count;
}

// The name without a version and the one ending in ".1" must lead to the same class. The threading
// model is read from the registry, because COM goes by that entry when it places an object in an
// apartment.
TEST(ContactsRegistration, EveryClassByBothProgIdsApartmentThreaded) {
  const struct {
    const wchar_t* progid;
    CLSID clsid;
  } kClasses[] = {{L"UserDepot.QVContact", CLSID_QVContact},
                  {L"UserDepot.QVContacts", CLSID_QVContacts},
                  {L"UserDepot.QVOutlook", CLSID_QVOutlook},
                  {L"UserDepot.QVLocalUserInfo", CLSID_QVLocalUserInfo}};
  for (const auto& c : kClasses) {
    for (const std::wstring& progid : {std::wstring(c.progid), std::wstring(c.progid) + L".1"}) {
      CLSID clsid;
      ASSERT_EQ(CLSIDFromProgID(progid.c_str(), &clsid), S_OK) << progid;
      EXPECT_EQ(clsid, c.clsid) << progid;
    }
    std::wstring model;
    ASSERT_TRUE(platform::registry::ReadString(
        HKEY_CLASSES_ROOT, L"CLSID\\" + GuidToString(c.clsid) + L"\\InprocServer32", L"ThreadingModel", &model));
    EXPECT_EQ(model, L"Apartment") << c.progid;
  }
  // The contact and the collection are created throughout the other tests; these two are created
  // here by their class identifiers.
  ComPtr<IQVOutlook> outlook;
  EXPECT_EQ(outlook.CreateInstance(CLSID_QVOutlook), S_OK);
  ComPtr<IQVLocalUserInfo> info;
  EXPECT_EQ(info.CreateInstance(CLSID_QVLocalUserInfo), S_OK);
}

// All fields are written before any is read. If two properties shared one field, the later write
// would replace the earlier text and the reads would show it.
TEST(QVContact, StartsEmptyAndKeepsEveryFieldApart) {
  ComPtr<IQVContact> contact;
  ASSERT_EQ(contact.CreateInstance(USERDEPOT_PROGID_QVCONTACT), S_OK);
  for (const Property& property : kProperties) EXPECT_EQ(Read(contact.Get(), property), L"") << property.name;

  contact = FilledContact(L"x");
  for (const Property& property : kProperties) {
    EXPECT_EQ(Read(contact.Get(), property), std::wstring(L"x ") + property.name);
  }
  EXPECT_EQ(contact->get_Email(nullptr), E_POINTER);
}

TEST(QVContact, ANullTextLeavesTheFieldAndAnEmptyOneClearsIt) {
  ComPtr<IQVContact> contact = FilledContact(L"kept");
  for (const Property& property : kProperties) {
    // Null and empty differ here: null means no text was given and leaves the field, while the
    // empty text is a value. Each property is cleared only after its own check, so a put that
    // touched another field would show in a later round.
    ASSERT_EQ(((*contact).*property.put)(nullptr), S_OK);
    EXPECT_EQ(Read(contact.Get(), property), std::wstring(L"kept ") + property.name);
    ASSERT_EQ(((*contact).*property.put)(BStr(L"").Get()), S_OK);
    EXPECT_EQ(Read(contact.Get(), property), L"");
  }
}

// The texts cover Latin and Japanese letters, a character beyond the basic plane and a NUL in the
// middle. The last needs its length of 3, because a BSTR carries its length and does not end at
// the NUL.
TEST(QVContact, TextSurvivesTheNarrowForm) {
  ComPtr<IQVContact> contact;
  ASSERT_EQ(contact.CreateInstance(USERDEPOT_PROGID_QVCONTACT), S_OK);
  for (const std::wstring& text : {std::wstring(L"Jürgen Groß"), std::wstring(L"山田 太郎"),
                                   std::wstring(L"\U0001F4DE +49 (0)30"), std::wstring(L"a\0b", 3)}) {
    ASSERT_EQ(contact->put_LastName(BStr(text).Get()), S_OK);
    BStr back;
    ASSERT_EQ(contact->get_LastName(&back), S_OK);
    EXPECT_EQ(back.Text(), text) << "no text is cut or changed";
  }
}

TEST(QVContacts, AddAndItemCopyEveryField) {
  ComPtr<IQVContacts> contacts = NewCollection();
  EXPECT_EQ(Count(contacts.Get()), 0);
  ComPtr<IQVContact> first = FilledContact(L"1");
  ASSERT_EQ(contacts->Add(first.Get()), S_OK);
  // The temporary contact is released right after the call, so the collection cannot depend on it.
  ASSERT_EQ(contacts->Add(FilledContact(L"2").Get()), S_OK);
  ASSERT_EQ(Count(contacts.Get()), 2);

  // The collection holds copies: changing the added object changes nothing.
  ASSERT_EQ(first->put_NickName(BStr(L"changed").Get()), S_OK);
  for (LONG i = 0; i < 2; ++i) {
    ComPtr<IQVContact> item;
    ASSERT_EQ(contacts->Item(i, &item), S_OK);
    for (const Property& property : kProperties) {
      // The tags start at 1 and the indexes at 0, so the contact at index 0 holds "1 NickName".
      EXPECT_EQ(Read(item.Get(), property), std::to_wstring(i + 1) + L" " + property.name)
          << "the home and business numbers are kept too";
    }
    // And each Item is a new copy.
    ASSERT_EQ(item->put_FirstName(BStr(L"changed").Get()), S_OK);
    ComPtr<IQVContact> again;
    ASSERT_EQ(contacts->Item(i, &again), S_OK);
    // Two calls for one index give two objects, so clients never share a contact through the
    // collection.
    EXPECT_NE(again.Get(), item.Get());
    EXPECT_EQ(Read(again.Get(), kProperties[1]), std::to_wstring(i + 1) + L" FirstName");
  }
}

TEST(QVContacts, RemoveTakesOutOneContactInPlace) {
  ComPtr<IQVContacts> contacts = NewCollection();
  for (const wchar_t* tag : {L"a", L"b", L"c"}) ASSERT_EQ(contacts->Add(FilledContact(tag).Get()), S_OK);
  // The list a, b, c becomes a, c, so index 1 now names c.
  ASSERT_EQ(contacts->Remove(1), S_OK);
  ASSERT_EQ(Count(contacts.Get()), 2);
  ComPtr<IQVContact> item;
  ASSERT_EQ(contacts->Item(1, &item), S_OK);
  EXPECT_EQ(Read(item.Get(), kProperties[0]), L"c NickName");
  ASSERT_EQ(contacts->Remove(0), S_OK);
  ASSERT_EQ(contacts->Remove(0), S_OK);
  EXPECT_EQ(Count(contacts.Get()), 0);
}

// With one contact only index 0 is valid. The list tries the neighbours -1 and 1, where 1 equals
// the size, and both ends of the 32-bit range, where careless index arithmetic would overflow.
TEST(QVContacts, IndexesOutsideTheListAndMissingArgumentsAreRefused) {
  ComPtr<IQVContacts> contacts = NewCollection();
  ASSERT_EQ(contacts->Add(FilledContact(L"only").Get()), S_OK);
  for (LONG index : {-1L, 1L, 2L, static_cast<long>(INT32_MIN), static_cast<long>(INT32_MAX)}) {
    ComPtr<IQVContact> item;
    EXPECT_EQ(contacts->Item(static_cast<LONG>(index), &item), E_INVALIDARG) << index;
    // A refused Item leaves the caller a null pointer, so there is nothing to release.
    EXPECT_FALSE(item);
    EXPECT_EQ(contacts->Remove(static_cast<LONG>(index)), E_INVALIDARG) << index;
  }
  EXPECT_EQ(Count(contacts.Get()), 1);
  EXPECT_EQ(contacts->Add(nullptr), E_INVALIDARG);
  EXPECT_EQ(contacts->get_Count(nullptr), E_POINTER);
  EXPECT_EQ(contacts->Item(0, nullptr), E_POINTER);
}

// Item creates its contact through the registered class. With that class taken out of the
// registry, COM's own error must reach the caller unchanged.
TEST(QVContacts, ItemAnswersWhyTheContactCannotBeCreated) {
  ComPtr<IQVContacts> contacts = NewCollection();
  ASSERT_EQ(contacts->Add(FilledContact(L"x").Get()), S_OK);
  const platform::com::ClassRegistration contact{CLSID_QVContact, USERDEPOT_PROGID_QVCONTACT L".1",
                                                 USERDEPOT_PROGID_QVCONTACT, L"", L"Apartment"};
  ASSERT_EQ(platform::com::UnregisterClasses({&contact, 1}), S_OK);
  ComPtr<IQVContact> item;
  EXPECT_EQ(contacts->Item(0, &item), REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(item);
  // Puts the classes back for the tests that follow. The checks before it are EXPECTs, so a failed
  // one does not skip this step.
  platform::testing::Sandbox::RegisterAll();
  // The collection lost nothing by the failure: the same call now works.
  EXPECT_EQ(contacts->Item(0, &item), S_OK);
}

// A contact of another implementation, whose reads can fail.
class CForeignContact final : public platform::com::ComObject<CForeignContact, IQVContact> {
 public:
  HRESULT get_NickName(BSTR* t) override { return Text(L"foreign", t); }
  // The puts accept a text and drop it; these tests only read from this contact.
  HRESULT put_NickName(BSTR) override { return S_OK; }
  HRESULT get_FirstName(BSTR* t) override { return Text(L"", t); }
  HRESULT put_FirstName(BSTR) override { return S_OK; }
  HRESULT get_LastName(BSTR* t) override { return Text(L"", t); }
  HRESULT put_LastName(BSTR) override { return S_OK; }
  HRESULT get_Address(BSTR* t) override { return Text(L"", t); }
  HRESULT put_Address(BSTR) override { return S_OK; }
  HRESULT get_PhoneNumber1(BSTR* t) override { return Text(L"", t); }
  HRESULT put_PhoneNumber1(BSTR) override { return S_OK; }
  HRESULT get_Email(BSTR* t) override { return Text(L"", t); }
  HRESULT put_Email(BSTR) override { return S_OK; }
  HRESULT get_HomeTelephoneNumber(BSTR* t) override { return Text(L"", t); }
  HRESULT put_HomeTelephoneNumber(BSTR) override { return S_OK; }
  HRESULT get_BusinessTelephoneNumber(BSTR* t) override { return Text(L"", t); }
  HRESULT put_BusinessTelephoneNumber(BSTR) override { return S_OK; }
  HRESULT get_MobileTelephoneNumber(BSTR* t) override {
    // Lets a test break one getter while the other eight go on working, so the contact can be read
    // only in part.
    if (fail_) return E_ACCESSDENIED;
    return Text(L"0170", t);
  }
  HRESULT put_MobileTelephoneNumber(BSTR) override { return S_OK; }
  bool fail_ = false;

 protected:
  ~CForeignContact() override = default;

 private:
  friend class platform::com::ComObject<CForeignContact, IQVContact>;
  CForeignContact() = default;
  // The caller owns the BSTR. For an empty text this still makes a BSTR of length zero, not a null
  // one.
  static HRESULT Text(const wchar_t* text, BSTR* out) {
    *out = SysAllocString(text);
    return S_OK;
  }
};

// Add may rely only on the IQVContact interface, not on the collection's own contact class. The
// first half shows that such a contact is copied, the second that a getter's error comes out of
// Add as it is.
TEST(QVContacts, AnyContactImplementationCanBeAddedAndItsFailureIsAnswered) {
  ComPtr<IQVContacts> contacts = NewCollection();
  ComPtr<CForeignContact> foreign;
  foreign.Attach(CForeignContact::Create());
  ASSERT_EQ(contacts->Add(foreign.Get()), S_OK);
  ComPtr<IQVContact> item;
  ASSERT_EQ(contacts->Item(0, &item), S_OK);
  // The item is the server's own contact, filled with texts read from the foreign one.
  EXPECT_EQ(Read(item.Get(), kProperties[0]), L"foreign");
  EXPECT_EQ(Read(item.Get(), kProperties[8]), L"0170");

  // The contact already in the list is a copy and is not affected; only the next Add meets the
  // failure.
  foreign->fail_ = true;
  EXPECT_EQ(contacts->Add(foreign.Get()), E_ACCESSDENIED);
  EXPECT_EQ(Count(contacts.Get()), 1) << "a contact that cannot be read is not added";
}

TEST(QVOutlook, NothingIsLoadedBeforeInitializeAndTheRestIsNotImplemented) {
  ComPtr<IQVOutlook> outlook;
  ASSERT_EQ(outlook.CreateInstance(USERDEPOT_PROGID_QVOUTLOOK), S_OK);
  ComPtr<IQVContacts> contacts;
  EXPECT_EQ(outlook->get_Contacts(&contacts), E_FAIL);
  EXPECT_FALSE(contacts);
  // The null check comes before the check for loaded contacts, so this gives E_POINTER and not
  // E_FAIL.
  EXPECT_EQ(outlook->get_Contacts(nullptr), E_POINTER);
  EXPECT_EQ(outlook->put_Contacts(NewCollection().Get()), E_NOTIMPL);
  EXPECT_EQ(outlook->AddContact(FilledContact(L"x").Get()), E_NOTIMPL);
}

}  // namespace
