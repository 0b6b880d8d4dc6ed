/*
 * Drives the mail client's objects through their COM interfaces and compares what they answer with
 * the contact store beneath them. Most tests install a fresh in-memory store with the standard
 * folders, create the application by its ProgID and go on to namespace, folder and item, while
 * looking at the same store directly. The file tests install no store and name a profile file
 * through an environment variable instead. A store must be installed, or the variable set, before
 * the application is created, because creation picks the store. Injected faults stand for a
 * failing profile.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <set>
#include <thread>
#include <vector>

#include "com/creation.h"
#include "com/support.h"
#include "outlook/contact_store.h"
#include "outlook/outlook.h"

namespace {

using namespace Outlook;
using platform::com::BStr;
using platform::com::ComPtr;
using platform::com::Variant;
using platform::outlook::ContactStore;
using platform::outlook::Fault;
using platform::outlook::FolderId;
using platform::outlook::Operation;
using platform::outlook::Properties;
using platform::outlook::StandardFolders;

// GetErrorInfo hands over the thread's error object and clears it, so this must run on the failing
// thread, straight after the failure; a second call gives the empty text.
std::wstring ErrorDescription() {
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK) return {};
  BStr description;
  info->GetDescription(&description);
  info->Release();
  return description.Text();
}

// Runs a getter that must succeed and must give a real BSTR. Because null is refused, an unset
// property has to come back as an allocated empty text.
template <class Getter>
std::wstring Text(Getter&& get) {
  BStr text;
  EXPECT_EQ(get(&text), S_OK);
  EXPECT_FALSE(text.IsNull());
  return text.Text();
}

// Gives each test its own store, so no folder, item, fault or journal entry carries over from one
// test to the next.
class OutlookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = ContactStore::CreateInMemory();
    // Keeps the ids of the standard folders, so that tests can reach a folder in the store without
    // going through the objects.
    folders_ = store_->AddStandardFolders();
    platform::outlook::InstallContactStore(store_);
  }
  void TearDown() override { platform::outlook::InstallContactStore(nullptr); }

  // Each call makes a new application, which is released on return. The namespace still works
  // afterwards because it holds the store itself.
  ComPtr<_NameSpace> Mapi() {
    ComPtr<_Application> application;
    EXPECT_EQ(application.CreateInstance(platform::outlook::kApplicationProgId), S_OK);
    ComPtr<_NameSpace> name_space;
    // EXPECT_EQ does not end the function, so a failed creation must not lead to a call through a
    // null pointer.
    if (application) {
      EXPECT_EQ(application->GetNamespace(BStr(L"MAPI").Get(), &name_space), S_OK);
    }
    return name_space;
  }
  ComPtr<MAPIFolder> DefaultContacts() {
    ComPtr<MAPIFolder> folder;
    // The temporary namespace is released at the end of this statement; the folder does not need
    // it.
    EXPECT_EQ(Mapi()->GetDefaultFolder(olFolderContacts, &folder), S_OK);
    return folder;
  }
  // The items of the folder, in order, as GetFirst and GetNext give them.
  static std::vector<ComPtr<IDispatch>> Walk(MAPIFolder* folder) {
    ComPtr<_Items> items;
    EXPECT_EQ(folder->get_Items(&items), S_OK);
    std::vector<ComPtr<IDispatch>> all;
    ComPtr<IDispatch> item;
    EXPECT_EQ(items->GetFirst(&item), S_OK);
    // The walk ends on a null item, not on a failure code: after the last item GetNext still
    // answers S_OK. The copies in the vector hold their own references while item is reused.
    while (item) {
      all.push_back(item);
      EXPECT_EQ(items->GetNext(&item), S_OK);
    }
    return all;
  }

  std::shared_ptr<ContactStore> store_;
  StandardFolders folders_;
};

TEST(OutlookRegistration, ApplicationByProgIdAndCannotBeCreatedWithoutItsKeys) {
  // This store has no folders at all; creating the application does not need any.
  platform::outlook::InstallContactStore(ContactStore::CreateInMemory());
  for (const wchar_t* progid : {L"Outlook.Application", L"Outlook.Application.1"}) {
    ComPtr<_Application> application;
    EXPECT_EQ(application.CreateInstance(progid), S_OK) << progid;
  }
  const platform::com::ClassRegistration registration{platform::outlook::kApplicationClsid,
                                                      platform::outlook::kApplicationVersionedProgId,
                                                      platform::outlook::kApplicationProgId, L"", L"Both"};
  // Takes the class out of the registry, after which both ways of creating it must fail: by ProgID
  // with some failure, by class id with REGDB_E_CLASSNOTREG.
  ASSERT_EQ(platform::com::UnregisterClasses({&registration, 1}), S_OK);
  ComPtr<_Application> application;
  EXPECT_TRUE(FAILED(application.CreateInstance(platform::outlook::kApplicationProgId)));
  EXPECT_EQ(application.CreateInstance(platform::outlook::kApplicationClsid), REGDB_E_CLASSNOTREG);
  // Puts the registration back, which the other tests in this process depend on.
  ASSERT_EQ(platform::com::RegisterBuiltinClasses(), S_OK);
  EXPECT_EQ(application.CreateInstance(platform::outlook::kApplicationProgId), S_OK);
  platform::outlook::InstallContactStore(nullptr);
}

TEST_F(OutlookTest, CreationCanBeMadeToFail) {
  // The fault applies to the first creation only, and its code and text must reach the caller
  // unchanged.
  store_->InjectFault({Operation::kCreateApplication, L"", 0, 1, E_ACCESSDENIED, L"no profile"});
  ComPtr<_Application> application;
  EXPECT_EQ(application.CreateInstance(platform::outlook::kApplicationProgId), E_ACCESSDENIED);
  EXPECT_EQ(ErrorDescription(), L"no profile");
  // The fault is used up, so the same call now succeeds.
  EXPECT_EQ(application.CreateInstance(platform::outlook::kApplicationProgId), S_OK);
}

TEST_F(OutlookTest, OnlyTheMapiNamespaceExists) {
  ComPtr<_Application> application;
  ASSERT_EQ(application.CreateInstance(platform::outlook::kApplicationProgId), S_OK);
  for (const wchar_t* type : {L"MAPI", L"mapi", L"Mapi"}) {
    ComPtr<_NameSpace> name_space;
    EXPECT_EQ(application->GetNamespace(BStr(type).Get(), &name_space), S_OK) << type;
    EXPECT_TRUE(name_space);
  }
  // Covers the empty text, a name one letter short, one a letter too long, and a different name;
  // each must leave the output null.
  for (const wchar_t* type : {L"", L"MAP", L"MAPIX", L"EWS"}) {
    ComPtr<_NameSpace> name_space;
    EXPECT_EQ(application->GetNamespace(BStr(type).Get(), &name_space), E_INVALIDARG) << type;
    EXPECT_FALSE(name_space);
  }
  // The missing output is reported before the type is looked at, which is null here as well.
  EXPECT_EQ(application->GetNamespace(nullptr, nullptr), E_POINTER);
}

TEST_F(OutlookTest, FoldersFormTheProfilesTree) {
  // The standard set has one top-level folder, so with this one the top level has two. Clients
  // goes below Contacts and must not be counted there.
  const FolderId archive = store_->AddFolder(std::nullopt, L"Archive", olMailItem);
  const FolderId clients = store_->AddFolder(folders_.contacts, L"Clients", olContactItem);
  ComPtr<_NameSpace> mapi = Mapi();
  ComPtr<_Folders> top;
  ASSERT_EQ(mapi->get_Folders(&top), S_OK);
  LONG count = 0;
  ASSERT_EQ(top->get_Count(&count), S_OK);
  ASSERT_EQ(count, 2);

  ComPtr<MAPIFolder> personal, second;
  ASSERT_EQ(top->Item(Variant(1).Get(), &personal), S_OK);
  ASSERT_EQ(top->Item(Variant(2).Get(), &second), S_OK);
  EXPECT_EQ(Text([&](BSTR* t) { return personal->get_Name(t); }), L"Personal Folders");
  EXPECT_EQ(Text([&](BSTR* t) { return second->get_Name(t); }), L"Archive");

  ComPtr<_Folders> sub;
  ASSERT_EQ(personal->get_Folders(&sub), S_OK);
  ASSERT_EQ(sub->get_Count(&count), S_OK);
  // The order matters: position i in the collection is compared with entry i - 1 here.
  const std::vector<std::pair<std::wstring, OlItemType>> expected = {{L"Deleted Items", olMailItem},
                                                                     {L"Inbox", olMailItem},
                                                                     {L"Sent Items", olMailItem},
                                                                     {L"Calendar", olAppointmentItem},
                                                                     {L"Contacts", olContactItem}};
  ASSERT_EQ(count, static_cast<LONG>(expected.size()));
  std::set<std::wstring> entry_ids;
  for (LONG i = 1; i <= count; ++i) {
    ComPtr<MAPIFolder> folder;
    ASSERT_EQ(sub->Item(Variant(i).Get(), &folder), S_OK);
    EXPECT_EQ(Text([&](BSTR* t) { return folder->get_Name(t); }), expected[i - 1].first);
    // Starts with a type that is not among the expected ones, so a call that left it untouched
    // would be noticed.
    OlItemType type = olNoteItem;
    ASSERT_EQ(folder->get_DefaultItemType(&type), S_OK);
    EXPECT_EQ(type, expected[i - 1].second);
    entry_ids.insert(Text([&](BSTR* t) { return folder->get_EntryID(t); }));
  }
  entry_ids.insert(Text([&](BSTR* t) { return personal->get_EntryID(t); }));
  entry_ids.insert(Text([&](BSTR* t) { return second->get_EntryID(t); }));
  // Five subfolders and two top-level folders must give seven different ids; a repeated one would
  // make the set smaller.
  EXPECT_EQ(entry_ids.size(), expected.size() + 2) << "entry ids identify folders uniquely";

  // The nested contacts folder sits under the default one.
  ComPtr<MAPIFolder> contacts = DefaultContacts();
  ComPtr<_Folders> nested;
  ASSERT_EQ(contacts->get_Folders(&nested), S_OK);
  ComPtr<MAPIFolder> first;
  ASSERT_EQ(nested->Item(Variant(1).Get(), &first), S_OK);
  EXPECT_EQ(Text([&](BSTR* t) { return first->get_Name(t); }), L"Clients");
  EXPECT_NE(archive, clients);
}

TEST_F(OutlookTest, FolderIndexesAreOneBasedPositions) {
  ComPtr<_Folders> top;
  ASSERT_EQ(Mapi()->get_Folders(&top), S_OK);
  ComPtr<MAPIFolder> folder;
  struct Case {
    Variant index;
    HRESULT expected;
  };
  // The profile has a single top-level folder, so 1 is the only valid index. A text is the wrong
  // kind even when it reads "1" or names the folder, and so is an empty variant.
  const Case cases[] = {{Variant(0), DISP_E_BADINDEX},           {Variant(2), DISP_E_BADINDEX},
                        {Variant(-1), DISP_E_BADINDEX},          {Variant(L"1"), DISP_E_TYPEMISMATCH},
                        {Variant(L"Personal Folders"), DISP_E_TYPEMISMATCH}, {Variant(), DISP_E_TYPEMISMATCH},
                        {Variant(1), S_OK}};
  for (const Case& c : cases) {
    EXPECT_EQ(top->Item(c.index.Get(), &folder), c.expected) << c.index.Type();
    // A refused call must leave no folder behind.
    EXPECT_EQ(static_cast<bool>(folder), c.expected == S_OK);
  }
  EXPECT_EQ(top->Item(Variant(1).Get(), nullptr), E_POINTER);
}

TEST_F(OutlookTest, DefaultFolderIsFoundByNumberAndMayBeMissing) {
  ComPtr<_NameSpace> mapi = Mapi();
  ComPtr<MAPIFolder> folder;
  ASSERT_EQ(mapi->GetDefaultFolder(olFolderContacts, &folder), S_OK);
  EXPECT_EQ(Text([&](BSTR* t) { return folder->get_Name(t); }), L"Contacts");
  ASSERT_EQ(mapi->GetDefaultFolder(olFolderInbox, &folder), S_OK);
  EXPECT_EQ(Text([&](BSTR* t) { return folder->get_Name(t); }), L"Inbox");

  // The standard folders include none for tasks. The pointer held the Inbox before this call and
  // must be null after it.
  EXPECT_EQ(mapi->GetDefaultFolder(olFolderTasks, &folder), E_FAIL);
  EXPECT_FALSE(folder);
  // Takes away the default without removing the folder, so the same namespace must notice the
  // change on its next call.
  store_->SetDefaultFolder(olFolderContacts, std::nullopt);
  EXPECT_EQ(mapi->GetDefaultFolder(olFolderContacts, &folder), E_FAIL);
  EXPECT_NE(ErrorDescription(), L"");
}

TEST_F(OutlookTest, ItemsWalkInOrderAndOnlyContactsAnswerTheContactInterface) {
  store_->AddItem(folders_.contacts, olContactItem, {{L"FirstName", L"Ann"}, {L"LastName", L"Archer"}});
  // An item of another kind between two contacts, to show that the walk neither skips it nor stops
  // at it.
  store_->AddItem(folders_.contacts, olDistributionListItem, {});
  store_->AddItem(folders_.contacts, olContactItem, {{L"FirstName", L"Ben"}, {L"MobileTelephoneNumber", L"0170"}});

  const std::vector<ComPtr<IDispatch>> items = Walk(DefaultContacts().Get());
  ASSERT_EQ(items.size(), 3u);
  // Building one of these pointers from an IDispatch asks the object for _ContactItem; the pointer
  // stays null when the object does not answer it.
  ComPtr<_ContactItem> ann(items[0]), list(items[1]), ben(items[2]);
  ASSERT_TRUE(ann);
  EXPECT_FALSE(list);
  ASSERT_TRUE(ben);
  EXPECT_EQ(Text([&](BSTR* t) { return ann->get_FirstName(t); }), L"Ann");
  EXPECT_EQ(Text([&](BSTR* t) { return ann->get_LastName(t); }), L"Archer");
  EXPECT_EQ(Text([&](BSTR* t) { return ann->get_NickName(t); }), L"") << "unset reads empty";
  EXPECT_EQ(Text([&](BSTR* t) { return ben->get_MobileTelephoneNumber(t); }), L"0170");
  EXPECT_EQ(ben->get_HomeTelephoneNumber(nullptr), E_POINTER);

  // An empty folder has no first item.
  ComPtr<MAPIFolder> inbox;
  ASSERT_EQ(Mapi()->GetDefaultFolder(olFolderInbox, &inbox), S_OK);
  EXPECT_TRUE(Walk(inbox.Get()).empty());
}

// Puts all eight properties through one item, each with a value that contains its own name, so a
// getter or setter tied to the wrong property shows up.
TEST_F(OutlookTest, EveryPropertyIsKeptUnderItsName) {
  using Get = HRESULT (_ContactItem::*)(BSTR*);
  using Put = HRESULT (_ContactItem::*)(BSTR);
  const struct {
    const wchar_t* name;
    Get get;
    Put put;
  } kProperties[] = {
      {L"BusinessAddress", &_ContactItem::get_BusinessAddress, &_ContactItem::put_BusinessAddress},
      {L"BusinessTelephoneNumber", &_ContactItem::get_BusinessTelephoneNumber,
       &_ContactItem::put_BusinessTelephoneNumber},
      {L"Email1Address", &_ContactItem::get_Email1Address, &_ContactItem::put_Email1Address},
      {L"FirstName", &_ContactItem::get_FirstName, &_ContactItem::put_FirstName},
      {L"HomeTelephoneNumber", &_ContactItem::get_HomeTelephoneNumber, &_ContactItem::put_HomeTelephoneNumber},
      {L"LastName", &_ContactItem::get_LastName, &_ContactItem::put_LastName},
      {L"MobileTelephoneNumber", &_ContactItem::get_MobileTelephoneNumber, &_ContactItem::put_MobileTelephoneNumber},
      {L"NickName", &_ContactItem::get_NickName, &_ContactItem::put_NickName},
  };
  ComPtr<_Application> application;
  ASSERT_EQ(application.CreateInstance(platform::outlook::kApplicationProgId), S_OK);
  ComPtr<IDispatch> created;
  ASSERT_EQ(application->CreateItem(olContactItem, &created), S_OK);
  ComPtr<_ContactItem> item(created);
  ASSERT_TRUE(item);
  for (const auto& p : kProperties) {
    // Calls the setter through a pointer to member; the parentheses are needed because .* binds
    // less tightly than a function call.
    EXPECT_EQ(((*item).*p.put)(BStr(std::wstring(L"value of ") + p.name).Get()), S_OK);
  }
  ASSERT_EQ(item->Save(), S_OK);

  // Looks into the store itself. A wrong name used by both put and get would go unseen if only the
  // object were asked.
  const std::vector<platform::outlook::ItemRecord> stored = store_->Items(folders_.contacts);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].type, olContactItem);
  for (const auto& p : kProperties) {
    ASSERT_EQ(stored[0].properties.count(p.name), 1u) << p.name;
    EXPECT_EQ(stored[0].properties.at(p.name), std::wstring(L"value of ") + p.name);
    BStr text;
    EXPECT_EQ(((*item).*p.get)(&text), S_OK);
    EXPECT_EQ(text.Text(), std::wstring(L"value of ") + p.name);
  }
}

TEST_F(OutlookTest, ANewItemJoinsTheDefaultContactsFolderWhenSaved) {
  ComPtr<_Application> application;
  ASSERT_EQ(application.CreateInstance(platform::outlook::kApplicationProgId), S_OK);
  ComPtr<IDispatch> created;
  ASSERT_EQ(application->CreateItem(olContactItem, &created), S_OK);
  ComPtr<_ContactItem> item(created);
  ASSERT_TRUE(item);
  ASSERT_EQ(item->put_NickName(BStr(L"Zed").Get()), S_OK);
  // Creating the item and setting a property must stay in memory until Save.
  EXPECT_TRUE(store_->Items(folders_.contacts).empty()) << "not stored before Save";

  ASSERT_EQ(item->Save(), S_OK);
  ASSERT_EQ(item->put_NickName(BStr(L"Zeta").Get()), S_OK);
  ASSERT_EQ(item->Save(), S_OK);  // the same item again, not a second one
  const auto stored = store_->Items(folders_.contacts);
  // Still one record after two saves: the item remembers the id from the first.
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].properties.at(L"NickName"), L"Zeta");

  // A stored item changed through the walk is written back in place.
  std::vector<ComPtr<IDispatch>> items = Walk(DefaultContacts().Get());
  ASSERT_EQ(items.size(), 1u);
  ComPtr<_ContactItem> again(items[0]);
  ASSERT_EQ(again->put_NickName(nullptr), S_OK);  // null is the empty text
  ASSERT_EQ(again->Save(), S_OK);
  // A property saved as the empty text is not kept in the stored record at all.
  EXPECT_EQ(store_->Items(folders_.contacts).at(0).properties.count(L"NickName"), 0u);
}

TEST_F(OutlookTest, OnlyContactItemsAreCreatedAndOnlyWithADefaultContactsFolder) {
  ComPtr<_Application> application;
  ASSERT_EQ(application.CreateInstance(platform::outlook::kApplicationProgId), S_OK);
  ComPtr<IDispatch> item;
  // Refused for its type alone; the default contacts folder still exists here.
  EXPECT_EQ(application->CreateItem(olMailItem, &item), E_NOTIMPL);
  EXPECT_FALSE(item);
  // Now the type is right but the item would have no folder to go to.
  store_->SetDefaultFolder(olFolderContacts, std::nullopt);
  EXPECT_EQ(application->CreateItem(olContactItem, &item), E_FAIL);
  EXPECT_FALSE(item);
}

TEST_F(OutlookTest, LogonAndLogoffAreJournalledWithoutThePassword) {
  ComPtr<_NameSpace> mapi = Mapi();
  VARIANT missing;
  VariantInit(&missing);
  // The form in which automation callers pass an argument they leave out.
  missing.vt = VT_ERROR;
  ASSERT_EQ(mapi->Logon(missing, missing, Variant(true).Get(), Variant(false).Get()), S_OK);
  ASSERT_EQ(mapi->Logon(Variant(L"Work").Get(), Variant(L"s3cret").Get(), Variant(false).Get(), missing), S_OK);
  ASSERT_EQ(mapi->Logoff(), S_OK);
  const std::vector<std::wstring> expected = {
      L"Logon(profile=<none>, password=<none>, dialog=true, new session=false)",
      L"Logon(profile=Work, password=<given>, dialog=false, new session=<none>)",
      L"Logoff",
  };
  // Compares the whole journal, so it also shows that creating the application and getting the
  // namespace leave no entries.
  EXPECT_EQ(store_->Journal(), expected);

  store_->InjectFault({Operation::kLogon, L"", 0, 1, E_FAIL, L"logon refused"});
  // All four arguments may be missing; the failure comes from the fault alone.
  EXPECT_EQ(mapi->Logon(missing, missing, missing, missing), E_FAIL);
  EXPECT_EQ(ErrorDescription(), L"logon refused");
}

// Each fault names an operation and, where it matters, the folder or property it is meant for.
// Calls on anything else must go on working.
TEST_F(OutlookTest, SwitchesMakeListingsReadsAndSavesFail) {
  store_->AddItem(folders_.contacts, olContactItem, {{L"FirstName", L"Ann"}});
  ComPtr<MAPIFolder> contacts = DefaultContacts();
  ComPtr<_NameSpace> mapi = Mapi();

  store_->InjectFault({Operation::kFolders, L"Contacts", 0, 1});
  ComPtr<_Folders> folders;
  EXPECT_EQ(contacts->get_Folders(&folders), E_FAIL);
  EXPECT_EQ(mapi->get_Folders(&folders), S_OK) << "other folders are not affected";
  EXPECT_EQ(contacts->get_Folders(&folders), S_OK) << "once only";

  // The third value lets one matching call through and the fourth makes one fail, so the second
  // get_Items is the one refused.
  store_->InjectFault({Operation::kItems, L"Contacts", 1, 1});
  ComPtr<_Items> items;
  EXPECT_EQ(contacts->get_Items(&items), S_OK) << "skipped";
  EXPECT_EQ(contacts->get_Items(&items), E_FAIL);

  // Aimed at LastName only: the walk and the read of FirstName below still succeed.
  store_->InjectFault({Operation::kProperty, L"LastName", 0, -1});
  const std::vector<ComPtr<IDispatch>> walked = Walk(contacts.Get());
  ASSERT_EQ(walked.size(), 1u);
  ComPtr<_ContactItem> ann(walked[0]);
  BStr text;
  EXPECT_EQ(ann->get_LastName(&text), E_FAIL);
  // A failed read must give no text, not an empty one.
  EXPECT_TRUE(text.IsNull());
  EXPECT_EQ(ann->get_FirstName(&text), S_OK);

  store_->InjectFault({Operation::kSave, L"", 0, 1});
  EXPECT_EQ(ann->Save(), E_FAIL);
  // Removes the LastName fault, so the read that failed above works on the same item.
  store_->ClearFaults();
  EXPECT_EQ(ann->get_LastName(&text), S_OK);
}

// Installs no store, so creating the application has to open the profile file named by the
// environment variable.
class OutlookFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The setting belongs to the whole process and would otherwise reach the tests that follow.
    unsetenv("CTI_OUTLOOK_DB");
    platform::outlook::InstallContactStore(nullptr);
  }
};

TEST_F(OutlookFileTest, ANewFileHasTheStandardFoldersAndKeepsItems) {
  const std::string path = std::string(getenv("XDG_DATA_HOME")) + "/outlook-test/profile.db";
  setenv("CTI_OUTLOOK_DB", path.c_str(), 1);
  EXPECT_EQ(ContactStore::DefaultPath(), path);
  {
    // The block ends this store's life before the application opens the same path, so the item
    // must come back from the file and not from memory.
    std::shared_ptr<ContactStore> store = ContactStore::OpenFile(path);
    const std::optional<FolderId> contacts = store->DefaultFolder(olFolderContacts);
    ASSERT_TRUE(contacts);
    store->AddItem(*contacts, olContactItem, {{L"NickName", L"Kept"}});
  }
  // The objects open the file named by the setting.
  ComPtr<_Application> application;
  ASSERT_EQ(application.CreateInstance(platform::outlook::kApplicationProgId), S_OK);
  ComPtr<_NameSpace> mapi;
  ASSERT_EQ(application->GetNamespace(BStr(L"MAPI").Get(), &mapi), S_OK);
  ComPtr<_Folders> top;
  ASSERT_EQ(mapi->get_Folders(&top), S_OK);
  LONG count = 0;
  ASSERT_EQ(top->get_Count(&count), S_OK);
  // One top-level folder means the standard set was made on the first opening only.
  EXPECT_EQ(count, 1) << "reopening adds no second set of folders";
  ComPtr<MAPIFolder> folder;
  ASSERT_EQ(mapi->GetDefaultFolder(olFolderContacts, &folder), S_OK);
  ComPtr<_Items> items;
  ASSERT_EQ(folder->get_Items(&items), S_OK);
  ComPtr<IDispatch> first;
  ASSERT_EQ(items->GetFirst(&first), S_OK);
  ComPtr<_ContactItem> contact(first);
  ASSERT_TRUE(contact);
  EXPECT_EQ(Text([&](BSTR* t) { return contact->get_NickName(t); }), L"Kept");
}

TEST_F(OutlookFileTest, AFileThatCannotBeOpenedFailsTheCreation) {
  // No directory can be made under /proc, whatever rights the tests run with, so this path cannot
  // be opened.
  setenv("CTI_OUTLOOK_DB", "/proc/no-such-folder/profile.db", 1);
  ComPtr<_Application> application;
  EXPECT_EQ(application.CreateInstance(platform::outlook::kApplicationProgId), E_FAIL);
  // The failure must name the file, so that a user can tell which setting is wrong.
  EXPECT_NE(ErrorDescription().find(L"/proc/no-such-folder/profile.db"), std::wstring::npos);
}

// Four threads save 20 items each into the one installed store at the same time. A lost or
// overwritten save would leave fewer than 80 names.
TEST_F(OutlookTest, ItemsSavedFromSeveralThreadsAreAllKept) {
  constexpr int kThreads = 4;
  constexpr int kEach = 20;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value, since the loop changes it while the threads run.
    threads.emplace_back([t] {
      ComPtr<_Application> application;
      // Inside the lambda, ASSERT_EQ ends only this thread's work; the other threads go on and the
      // main thread still joins them.
      ASSERT_EQ(application.CreateInstance(platform::outlook::kApplicationProgId), S_OK);
      for (int i = 0; i < kEach; ++i) {
        ComPtr<IDispatch> created;
        ASSERT_EQ(application->CreateItem(olContactItem, &created), S_OK);
        ComPtr<_ContactItem> item(created);
        // Each thread has its own range of numbers, 0 to 19 for the first and 60 to 79 for the
        // last, so no two items share a name.
        ASSERT_EQ(item->put_NickName(BStr(std::to_wstring(t * kEach + i)).Get()), S_OK);
        ASSERT_EQ(item->Save(), S_OK);
      }
    });
  }
  // All threads must have finished before the folder is read.
  for (std::thread& thread : threads) thread.join();
  std::set<std::wstring> names;
  for (const auto& item : store_->Items(folders_.contacts)) names.insert(item.properties.at(L"NickName"));
  EXPECT_EQ(names.size(), static_cast<size_t>(kThreads * kEach));
}

}  // namespace
