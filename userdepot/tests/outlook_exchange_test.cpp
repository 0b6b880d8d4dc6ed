// The Outlook reader and the user's contact list with its file, through COM,
// over the Outlook stand-in's contact store and the information store.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "com/creation.h"
#include "com/support.h"
#include "outlook/contact_store.h"
#include "outlook/outlook.h"
#include "registry/registry.h"
#include "testing/sandbox.h"
#include "text/wtext.h"
#include "userdepot/contact_objects.h"
#include "userdepot/contacts.h"
#include "userdepot/contacts_file.h"

namespace {

using namespace Outlook;
using platform::com::BStr;
using platform::com::ComPtr;
using platform::outlook::ContactStore;
using platform::outlook::Fault;
using platform::outlook::FolderId;
using platform::outlook::ItemRecord;
using platform::outlook::Operation;
using platform::outlook::Properties;
using platform::outlook::StandardFolders;

// Gives the text of the COM error object of this thread, or an empty string when none is set.
// GetErrorInfo hands the object over and clears it, so call this once, right after the failing
// call: a second call finds nothing.
std::wstring ErrorDescription() {
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK) return {};
  BStr description;
  info->GetDescription(&description);
  info->Release();
  return description.Text();
}

// Binary mode keeps the bytes as they are, so two results can be compared exactly. A file that
// cannot be opened gives an empty string, the same as an empty file; use Exists to tell the two
// apart.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Replaces the whole content. The stream closes when the function returns, so the bytes are in the
// file before the next call to the object under test.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The fields not named here keep their defaults, so comparing a contact that was read back with
// this one also shows that no other field was filled.
CContact Named(std::string nick, std::string first, std::string last) {
  CContact contact;
  contact.nick_name = std::move(nick);
  contact.first_name = std::move(first);
  contact.last_name = std::move(last);
  return contact;
}

CContact EveryField(const std::string& tag) {
  CContact contact;
  // The text is built from the field's own name, for example "a Email" for the tag "a". No two
  // fields hold the same text, so a pair of fields swapped on the way shows up in a comparison.
  for (const ContactField& field : kContactFields) contact.*field.text = tag + " " + field.name;
  return contact;
}

// What an Outlook contact of these first and last names holds in each property.
Properties OutlookContact(const std::wstring& first, const std::wstring& last) {
  // Each value is marked with its property: Ann gives the nickname "Anny", the address "Ann Street
  // 1" and the numbers "home Ann", "work Ann" and "mobile Ann". A test can thus see from a value
  // which property it was taken from.
  return {{L"FirstName", first},
          {L"LastName", last},
          {L"NickName", first + L"y"},
          {L"BusinessAddress", first + L" Street 1"},
          {L"Email1Address", first + L"@example.org"},
          {L"HomeTelephoneNumber", L"home " + first},
          {L"BusinessTelephoneNumber", L"work " + first},
          {L"MobileTelephoneNumber", L"mobile " + first}};
}

// Gives each test an empty in-memory Outlook store with the standard folders, and a new directory
// that the ContactsPath setting points to. The helpers drive the COM objects and turn their
// answers into plain CContacts, so that tests compare values rather than interfaces.
class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Settings in the registry can outlast a test, so they are dropped before ContactsPath is set
    // below. The result is ignored, because the key need not exist yet.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Kestrova");
    store_ = ContactStore::CreateInMemory();
    folders_ = store_->AddStandardFolders();
    // The fixture keeps its own reference to the installed store, so a test can add items, inject
    // faults and read the journal while the COM objects work on the same data.
    platform::outlook::InstallContactStore(store_);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // mkdtemp writes the name it chose over the six X characters, which is why the pattern is a
    // modifiable string and folder_ is copied from it only after the call.
    std::string pattern = std::string(cwd) + "/contacts-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    file_ = folder_ + "/" + kContactsFileName;
    SetContactsPath(platform::Utf8ToWide(folder_));
  }
  // Takes the store out again, so that nothing reaches this test's folders once it has ended.
  void TearDown() override { platform::outlook::InstallContactStore(nullptr); }

  // Takes the folder, not the file: the object under test adds the file name itself. The function
  // returns void because the ASSERT macros need that. A failed one leaves only this helper and
  // marks the test as failed, while the caller goes on.
  static void SetContactsPath(const std::wstring& folder) {
    ComPtr<IQVClientInfoStore> store;
    ASSERT_EQ(store.CreateInstance(USERDEPOT_PROGID_QVCLIENTINFOSTORE), S_OK);
    ASSERT_EQ(store->Open(0), S_OK);
    ASSERT_EQ(store->Add(BStr(L"ContactsPath").Get(), BStr(folder).Get(), 0), S_OK);
    store->Close();
  }
  // Removes the value altogether, which is a different case from SetContactsPath(L""), where the
  // value exists but is empty.
  static void RemoveContactsPath() {
    ComPtr<IQVClientInfoStore> store;
    ASSERT_EQ(store.CreateInstance(USERDEPOT_PROGID_QVCLIENTINFOSTORE), S_OK);
    ASSERT_EQ(store->Open(0), S_OK);
    ASSERT_EQ(store->Remove(BStr(L"ContactsPath").Get()), S_OK);
    store->Close();
  }

  // Each call makes a separate object, so a test can check what a second one finds in the file.
  // EXPECT is used because ASSERT cannot stand in a function that returns a value.
  static ComPtr<IQVLocalUserInfo> NewUserInfo() {
    ComPtr<IQVLocalUserInfo> info;
    EXPECT_EQ(info.CreateInstance(USERDEPOT_PROGID_QVLOCALUSERINFO), S_OK);
    return info;
  }
  // Copies the list out of the collection. When get_Contacts fails, the test is marked as failed
  // and an empty list comes back, so no null collection is read.
  static CContacts ContactsOf(IQVLocalUserInfo* info) {
    ComPtr<IQVContacts> contacts;
    EXPECT_EQ(info->get_Contacts(&contacts), S_OK);
    return contacts ? ReadContacts(contacts.Get()) : CContacts();
  }
  // The temporary collection lives until the end of the full expression, and so for the whole Save
  // call. Save adds these contacts to the list; it does not replace the list.
  static HRESULT Save(IQVLocalUserInfo* info, const CContacts& contacts) {
    return info->Save(NewContactsObject(contacts).Get());
  }
  // The reader's contacts after Initialize; none when Contacts fails.
  static std::optional<CContacts> Read() {
    ComPtr<IQVOutlook> outlook;
    EXPECT_EQ(outlook.CreateInstance(USERDEPOT_PROGID_QVOUTLOOK), S_OK);
    // Initialize answers S_OK even when the load failed. The failure shows only in get_Contacts,
    // which then gives E_FAIL, so both calls are needed to judge a load.
    EXPECT_EQ(outlook->Initialize(), S_OK) << "the reader hides its failures";
    ComPtr<IQVContacts> contacts;
    const HRESULT hr = outlook->get_Contacts(&contacts);
    // A failed load gives nullopt, while a load that found no contacts gives an empty list.
    // ASSERT_TRUE(Read()) therefore passes on an empty store: it asks whether the load worked, not
    // whether it found anything.
    if (FAILED(hr)) {
      EXPECT_EQ(hr, E_FAIL);
      return std::nullopt;
    }
    return ReadContacts(contacts.Get());
  }

  // The first names of the contacts.
  static std::vector<std::string> FirstNames(const CContacts& contacts) {
    std::vector<std::string> names;
    for (const CContact& contact : contacts) names.push_back(contact.first_name);
    return names;
  }
  // Looks into the store directly and not through the COM objects, so an export is checked without
  // leaning on the import or the reader.
  std::vector<ItemRecord> OutlookContacts() const { return store_->Items(folders_.contacts); }

  // Makes Outlook look as if it were not installed. SetUp does not register classes, so a test
  // that calls this must call Sandbox::RegisterAll itself before it needs Outlook again.
  static void UnregisterOutlook() {
    const platform::com::ClassRegistration outlook{platform::outlook::kApplicationClsid,
                                                   platform::outlook::kApplicationVersionedProgId,
                                                   platform::outlook::kApplicationProgId, L"", L"Both"};
    ASSERT_EQ(platform::com::UnregisterClasses({&outlook, 1}), S_OK);
  }

  std::shared_ptr<ContactStore> store_;
  StandardFolders folders_;
  std::string folder_;
  std::string file_;
};

// ------------------------------------------------------------ the reader

TEST_F(ExchangeTest, ReaderCollectsEveryContactsFolderInWalkOrder) {
  // Clients is created before Team, yet Tom from Team comes first in the result, because the Inbox
  // is walked before Contacts. The order follows the folder tree, not the order of creation.
  const FolderId clients = store_->AddFolder(folders_.contacts, L"Clients", olContactItem);
  const FolderId team = store_->AddFolder(folders_.inbox, L"Team", olContactItem);
  // Without a parent, Archive stands at the top level. It is a mail folder and gives no contacts
  // itself, but the walk must still go down into it to find Olga.
  const FolderId archive = store_->AddFolder(std::nullopt, L"Archive", olMailItem);
  const FolderId old_contacts = store_->AddFolder(archive, L"Old contacts", olContactItem);
  store_->AddItem(folders_.contacts, olContactItem, OutlookContact(L"Ann", L"Archer"));
  store_->AddItem(clients, olContactItem, OutlookContact(L"Carl", L"Client"));
  store_->AddItem(team, olContactItem, OutlookContact(L"Tom", L"Team"));
  store_->AddItem(old_contacts, olContactItem, OutlookContact(L"Olga", L"Old"));
  // Bea is added last but comes out right after Ann: the items of one folder stay together, and a
  // folder's own items come before those of its subfolders.
  store_->AddItem(folders_.contacts, olContactItem, OutlookContact(L"Bea", L"Baker"));
  store_->AddItem(folders_.inbox, olMailItem, {{L"FirstName", L"Mail"}});  // not a contacts folder

  const std::optional<CContacts> contacts = Read();
  ASSERT_TRUE(contacts);
  // Folders in walk order: Inbox/Team, Contacts, Contacts/Clients, Archive/Old contacts.
  EXPECT_EQ(FirstNames(*contacts), (std::vector<std::string>{"Tom", "Ann", "Bea", "Carl", "Olga"}));
}

TEST_F(ExchangeTest, ReaderTakesNamesAndTheThreeNumbers) {
  store_->AddItem(folders_.contacts, olContactItem, OutlookContact(L"Ann", L"Archer"));
  const std::optional<CContacts> contacts = Read();
  ASSERT_TRUE(contacts);
  ASSERT_EQ(contacts->size(), 1u);
  // The item also holds a nickname, an address and an e-mail address. They stay empty here, so the
  // comparison shows that the reader does not take them. The number "work Ann" goes to
  // business_telephone_number, whereas ImportOutlookContacts puts it in phone_number1.
  CContact expected;
  expected.first_name = "Ann";
  expected.last_name = "Archer";
  expected.home_telephone_number = "home Ann";
  expected.business_telephone_number = "work Ann";
  expected.mobile_telephone_number = "mobile Ann";
  EXPECT_EQ(contacts->front(), expected) << "the home and business numbers reach the reader's client";
}

TEST_F(ExchangeTest, ReaderPassesOverSentAndDeletedItemsAndNewsgroups) {
  store_->AddItem(folders_.contacts, olContactItem, OutlookContact(L"Kept", L""));
  // The nested folders are contacts folders with an ordinary name. They can stay out of the result
  // only if the walk leaves out everything below Deleted Items and Sent Items, not just those two
  // folders.
  for (const FolderId parent : {folders_.deleted_items, folders_.sent_items}) {
    const FolderId nested = store_->AddFolder(parent, L"Nested", olContactItem);
    store_->AddItem(nested, olContactItem, OutlookContact(L"Nested", L""));
  }
  const FolderId newsgroups = store_->AddFolder(folders_.root, L"Internet Newsgroups", olContactItem);
  store_->AddItem(newsgroups, olContactItem, OutlookContact(L"News", L""));
  // This folder is not the store's own deleted items folder but one of the same name below the
  // Inbox. It is passed over all the same, so the name alone decides.
  const FolderId deleted_contacts = store_->AddFolder(folders_.inbox, L"Deleted Items", olContactItem);
  store_->AddItem(deleted_contacts, olContactItem, OutlookContact(L"Deleted", L""));
  // The names are taken exactly.
  const FolderId lower = store_->AddFolder(folders_.root, L"deleted items", olContactItem);
  store_->AddItem(lower, olContactItem, OutlookContact(L"Lower", L""));

  const std::optional<CContacts> contacts = Read();
  ASSERT_TRUE(contacts);
  EXPECT_EQ(FirstNames(*contacts), (std::vector<std::string>{"Kept", "Lower"}));
}

TEST_F(ExchangeTest, ReaderGoesOnPastItemsThatAreNoContacts) {
  store_->AddItem(folders_.contacts, olContactItem, OutlookContact(L"Ann", L""));
  // The distribution list stands between two contacts, so Bea in the result shows that the loop
  // skips the item and does not stop at it.
  store_->AddItem(folders_.contacts, olDistributionListItem, {{L"FirstName", L"List"}});
  store_->AddItem(folders_.contacts, olContactItem, OutlookContact(L"Bea", L""));
  const std::optional<CContacts> contacts = Read();
  ASSERT_TRUE(contacts);
  EXPECT_EQ(FirstNames(*contacts), (std::vector<std::string>{"Ann", "Bea"}));
}

TEST_F(ExchangeTest, ReaderLogsOnWithoutProfileAndLogsOffAfterwards) {
  ASSERT_TRUE(Read());
  // The exact count matters: one logon and one logoff for a whole load. The store is empty here,
  // and the load still counts as successful.
  ASSERT_EQ(store_->Journal().size(), 2u);
  EXPECT_EQ(store_->Journal()[0], L"Logon(profile=<none>, password=<none>, dialog=true, new session=false)");
  EXPECT_EQ(store_->Journal()[1], L"Logoff");

  // Also when the load fails after the logon.
  store_->ClearJournal();
  // The journal was cleared just before, so the Logoff found at its end belongs to the failing
  // load. The fault strikes at the items of Contacts, when the session is already open.
  store_->InjectFault({Operation::kItems, L"Contacts"});
  EXPECT_FALSE(Read());
  EXPECT_EQ(store_->Journal().back(), L"Logoff");
}

TEST_F(ExchangeTest, ReaderFailuresLeaveContactsAtFail) {
  store_->AddItem(folders_.contacts, olContactItem, OutlookContact(L"Ann", L""));
  // One failure for each stage of a load: logging on, listing the top-level folders, reading a
  // folder's items and reading a single property. Each makes the whole load fail, even though Ann
  // could be read in part.
  const struct {
    const char* what;
    Fault fault;
  } kCases[] = {
      {"logon", {Operation::kLogon, L""}},
      {"top-level folders", {Operation::kFolders, L"", 0, 1}},
      {"items", {Operation::kItems, L"Contacts"}},
      {"a property", {Operation::kProperty, L"MobileTelephoneNumber"}},
  };
  for (const auto& c : kCases) {
    store_->InjectFault(c.fault);
    EXPECT_FALSE(Read()) << c.what;
    // Faults are cleared within the loop, so that the load after it can succeed and the next case
    // meets only its own fault.
    store_->ClearFaults();
    EXPECT_TRUE(Read()) << c.what << ": the next Initialize loads again";
  }
}

TEST_F(ExchangeTest, AFolderThatFailsEndsOnlyItsOwnWalk) {
  const FolderId team = store_->AddFolder(folders_.inbox, L"Team", olContactItem);
  store_->AddItem(team, olContactItem, OutlookContact(L"Tom", L""));
  store_->AddItem(folders_.contacts, olContactItem, OutlookContact(L"Ann", L""));
  // Only the listing of the Inbox's subfolders fails. Tom in Inbox/Team is lost, but Ann in the
  // neighbouring Contacts folder is read and the load succeeds. A failure to list the top-level
  // folders, in contrast, fails the whole load.
  store_->InjectFault({Operation::kFolders, L"Inbox"});
  const std::optional<CContacts> contacts = Read();
  ASSERT_TRUE(contacts);
  EXPECT_EQ(FirstNames(*contacts), std::vector<std::string>{"Ann"});
}

TEST_F(ExchangeTest, ReaderWithoutOutlookOrContactClassLoadsNothing) {
  store_->AddItem(folders_.contacts, olContactItem, OutlookContact(L"Ann", L""));
  UnregisterOutlook();
  EXPECT_FALSE(Read());
  // Outlook must be registered again before the second half. Otherwise the next failure would come
  // from the absent Outlook and say nothing about the contact class.
  platform::testing::Sandbox::RegisterAll();

  const platform::com::ClassRegistration contact{CLSID_QVContact, USERDEPOT_PROGID_QVCONTACT L".1",
                                                 USERDEPOT_PROGID_QVCONTACT, L"", L"Apartment"};
  // The reader needs the registered contact class to build its result, so without it the load
  // fails instead of giving a shorter list.
  ASSERT_EQ(platform::com::UnregisterClasses({&contact, 1}), S_OK);
  EXPECT_FALSE(Read());
  platform::testing::Sandbox::RegisterAll();
  EXPECT_TRUE(Read());
}

TEST_F(ExchangeTest, EachInitializeLoadsIntoANewCollection) {
  store_->AddItem(folders_.contacts, olContactItem, OutlookContact(L"Ann", L""));
  ComPtr<IQVOutlook> outlook;
  ASSERT_EQ(outlook.CreateInstance(USERDEPOT_PROGID_QVOUTLOOK), S_OK);
  ASSERT_EQ(outlook->Initialize(), S_OK);
  ComPtr<IQVContacts> first, same, second;
  ASSERT_EQ(outlook->get_Contacts(&first), S_OK);
  ASSERT_EQ(outlook->get_Contacts(&same), S_OK);
  // The reader hands out its own collection, so two calls give the same pointer. IQVLocalUserInfo
  // differs: changes to a collection it hands out do not reach its list.
  EXPECT_EQ(first.Get(), same.Get()) << "the loaded collection itself";

  store_->AddItem(folders_.contacts, olContactItem, OutlookContact(L"Bea", L""));
  ASSERT_EQ(outlook->Initialize(), S_OK);
  ASSERT_EQ(outlook->get_Contacts(&second), S_OK);
  // The variable first still holds the older collection, so its address cannot have been used
  // again and different pointers do mean different objects. The older one keeps only Ann.
  EXPECT_NE(second.Get(), first.Get());
  EXPECT_EQ(FirstNames(ReadContacts(second.Get())), (std::vector<std::string>{"Ann", "Bea"}));
  EXPECT_EQ(FirstNames(ReadContacts(first.Get())), std::vector<std::string>{"Ann"});

  // A failed load clears the flag.
  store_->InjectFault({Operation::kLogon, L""});
  // This object has already loaded twice with success. After the failed logon it must answer
  // E_FAIL and not offer the contacts of an earlier load.
  ASSERT_EQ(outlook->Initialize(), S_OK);
  EXPECT_EQ(outlook->get_Contacts(&second), E_FAIL);
}

TEST_F(ExchangeTest, ReaderWalksAnyNestingDepth) {
  FolderId parent = folders_.inbox;
  // The Level folders form a single chain, which puts Deepest 3001 levels below the Inbox. They
  // are mail folders, so the walk has to pass through all of them to find its one contact.
  for (int depth = 0; depth < 3000; ++depth) parent = store_->AddFolder(parent, L"Level", olMailItem);
  const FolderId deepest = store_->AddFolder(parent, L"Deepest", olContactItem);
  store_->AddItem(deepest, olContactItem, OutlookContact(L"Deep", L""));
  const std::optional<CContacts> contacts = Read();
  ASSERT_TRUE(contacts);
  EXPECT_EQ(FirstNames(*contacts), std::vector<std::string>{"Deep"});
}

// ------------------------------------------------------------ the user's list and its file

TEST_F(ExchangeTest, SaveAppendsCopiesAndWritesTheFile) {
  ComPtr<IQVLocalUserInfo> info = NewUserInfo();
  EXPECT_TRUE(ContactsOf(info.Get()).empty());
  ASSERT_EQ(Save(info.Get(), {EveryField("a")}), S_OK);
  // The second call passes only b and c, but the list then holds a, b and c in that order: the new
  // contacts go behind the old ones.
  ASSERT_EQ(Save(info.Get(), {EveryField("b"), Named("c", "", "")}), S_OK);
  const CContacts expected = {EveryField("a"), EveryField("b"), Named("c", "", "")};
  EXPECT_EQ(ContactsOf(info.Get()), expected) << "all nine fields are kept";

  // The file holds the list, and another object reads it back.
  EXPECT_EQ(ReadContactsFile(file_), expected);
  // This object has saved nothing itself, so its list can only come from the file.
  EXPECT_EQ(ContactsOf(NewUserInfo().Get()), expected);

  // Changing a handed-out collection changes nothing.
  ComPtr<IQVContacts> handed;
  ASSERT_EQ(info->get_Contacts(&handed), S_OK);
  // Removing a contact from the collection that was handed out must not touch the object's list,
  // so get_Contacts has to give a copy.
  ASSERT_EQ(handed->Remove(0), S_OK);
  EXPECT_EQ(ContactsOf(info.Get()), expected);
}

TEST_F(ExchangeTest, SaveOfAnEmptyCollectionCreatesTheFile) {
  ComPtr<IQVLocalUserInfo> info = NewUserInfo();
  ASSERT_EQ(Save(info.Get(), {}), S_OK);
  // Checked on its own, because a missing file also reads as an empty list through the object; the
  // list alone would not show that Save wrote anything.
  ASSERT_TRUE(Exists(file_));
  EXPECT_TRUE(ReadContactsFile(file_).empty());
  EXPECT_EQ(info->Save(nullptr), E_INVALIDARG);
  EXPECT_EQ(info->get_Contacts(nullptr), E_POINTER);
}

TEST_F(ExchangeTest, TheFolderMayEndWithASlash) {
  // The check reads file_, which is built from the folder without the extra slash, so both
  // spellings have to lead to the same file.
  SetContactsPath(platform::Utf8ToWide(folder_ + "/"));
  ASSERT_EQ(Save(NewUserInfo().Get(), {Named("n", "", "")}), S_OK);
  EXPECT_EQ(ReadContactsFile(file_), CContacts{Named("n", "", "")});
}

TEST_F(ExchangeTest, AnEmptyFileOfTheOlderFormIsAnEmptyList) {
  // A file of zero bytes is no well-formed XML, yet it counts as an empty list and not as a
  // malformed file. The Save that follows gives it content that can be read back.
  WriteBytes(file_, "");
  ComPtr<IQVLocalUserInfo> info = NewUserInfo();
  EXPECT_TRUE(ContactsOf(info.Get()).empty());
  ASSERT_EQ(Save(info.Get(), {Named("n", "", "")}), S_OK);
  EXPECT_EQ(ReadContactsFile(file_), CContacts{Named("n", "", "")});
}

TEST_F(ExchangeTest, WithoutContactsPathTheListLivesInTheObjectOnly) {
  // The first pass removes the setting, the second puts it back with an empty value. Both must act
  // alike: the object keeps its list in memory and no file appears.
  for (bool empty_value : {false, true}) {
    if (empty_value) {
      SetContactsPath(L"");
    } else {
      RemoveContactsPath();
    }
    ComPtr<IQVLocalUserInfo> info = NewUserInfo();
    ASSERT_EQ(Save(info.Get(), {Named("kept", "", "")}), S_OK);
    EXPECT_EQ(ContactsOf(info.Get()), CContacts{Named("kept", "", "")});
    EXPECT_TRUE(ContactsOf(NewUserInfo().Get()).empty()) << "a new object starts empty";
    EXPECT_FALSE(Exists(file_));
    EXPECT_FALSE(Exists(kContactsFileName)) << "nothing in the current directory either";
  }
}

TEST_F(ExchangeTest, AFileThatCannotBeReadFailsEveryOperationAndIsKept) {
  // The contact element is opened but not closed, so the text is not well-formed XML.
  const std::string malformed = "<contacts><contact NickName='mine'></contacts>";
  WriteBytes(file_, malformed);
  ComPtr<IQVLocalUserInfo> info = NewUserInfo();
  ComPtr<IQVContacts> contacts;
  EXPECT_EQ(info->get_Contacts(&contacts), E_FAIL);
  EXPECT_FALSE(contacts);
  EXPECT_NE(ErrorDescription().find(platform::Utf8ToWide(file_)), std::wstring::npos);
  // Save appends, so it has to know the present list first. If it took an unreadable file for an
  // empty one, it would overwrite the user's contacts with the new ones alone.
  EXPECT_EQ(Save(info.Get(), {Named("n", "", "")}), E_FAIL);
  // Import replaces the list and needs nothing from the old one, but it too stops at an unreadable
  // file, which would otherwise be lost.
  EXPECT_EQ(info->ImportOutlookContacts(), E_FAIL);
  EXPECT_EQ(info->ExportContactsToOutlook(0), E_FAIL);
  EXPECT_EQ(ReadBytes(file_), malformed) << "the user's file is not overwritten";
  // The export failed before it created any item, so nothing half done is left in Outlook.
  EXPECT_TRUE(OutlookContacts().empty());

  // Once the file is mended, the same object goes on.
  WriteBytes(file_, "<contacts><contact NickName='mine'/></contacts>");
  // The result holds "mine" from the mended file before "n". The object reads the file again after
  // a failure and does not hold on to the error.
  ASSERT_EQ(Save(info.Get(), {Named("n", "", "")}), S_OK);
  EXPECT_EQ(ContactsOf(info.Get()), (CContacts{Named("mine", "", ""), Named("n", "", "")}));
}

TEST_F(ExchangeTest, AFileThatCannotBeWrittenFailsSaveAndChangesNothing) {
  // The folder does not exist. A file that is not there reads as an empty list, so Save gets past
  // reading and fails on writing, as the error text shows.
  SetContactsPath(platform::Utf8ToWide(folder_ + "/missing"));
  ComPtr<IQVLocalUserInfo> info = NewUserInfo();
  EXPECT_EQ(Save(info.Get(), {Named("n", "", "")}), E_FAIL);
  EXPECT_NE(ErrorDescription().find(L"cannot be written"), std::wstring::npos);
  // The contact must not stay in the object's list when it could not be written, or the list and
  // the file would differ.
  EXPECT_TRUE(ContactsOf(info.Get()).empty());

  // A text the file cannot hold is refused the same way.
  SetContactsPath(platform::Utf8ToWide(folder_));
  CContact control;
  // The escape \a is the control character 7, which XML 1.0 cannot hold even as a character
  // reference.
  control.nick_name = "bell\a";
  EXPECT_EQ(Save(info.Get(), {control}), E_FAIL);
  EXPECT_TRUE(ContactsOf(info.Get()).empty());
}

TEST_F(ExchangeTest, APathLongerThan260CharactersIsRefused) {
  // The folder alone has 301 characters, so the limit is passed before the file name is added. The
  // check for "260" in the error text tells this refusal from that of a folder that does not
  // exist.
  SetContactsPath(L"/" + std::wstring(300, L'f'));
  ComPtr<IQVLocalUserInfo> info = NewUserInfo();
  EXPECT_EQ(Save(info.Get(), {Named("n", "", "")}), E_FAIL);
  EXPECT_NE(ErrorDescription().find(L"260"), std::wstring::npos);
}

// ------------------------------------------------------------ import

TEST_F(ExchangeTest, ImportReplacesTheListByTheDefaultContactsFolder) {
  const FolderId clients = store_->AddFolder(folders_.contacts, L"Clients", olContactItem);
  store_->AddItem(clients, olContactItem, OutlookContact(L"Carl", L""));
  store_->AddItem(folders_.contacts, olContactItem, OutlookContact(L"Ann", L"Archer"));
  store_->AddItem(folders_.contacts, olDistributionListItem, {{L"FirstName", L"List"}});
  // An item without any properties is still a contact: it comes out as an empty CContact and is
  // not dropped, unlike the distribution list above it.
  store_->AddItem(folders_.contacts, olContactItem, {});
  ComPtr<IQVLocalUserInfo> info = NewUserInfo();
  ASSERT_EQ(Save(info.Get(), {Named("before", "", "")}), S_OK);

  ASSERT_EQ(info->ImportOutlookContacts(), S_OK);
  // The item's BusinessTelephoneNumber goes to phone_number1, and its home number is not taken, so
  // home_telephone_number and business_telephone_number stay empty. Carl is missing because import
  // does not go into subfolders, as the reader does.
  CContact ann;
  ann.first_name = "Ann";
  ann.last_name = "Archer";
  ann.address = "Ann Street 1";
  ann.email = "Ann@example.org";
  ann.mobile_telephone_number = "mobile Ann";
  ann.nick_name = "Anny";
  ann.phone_number1 = "work Ann";
  const CContacts expected = {ann, CContact()};
  EXPECT_EQ(ContactsOf(info.Get()), expected) << "only the default folder, past the distribution list";
  EXPECT_EQ(ReadContactsFile(file_), expected);
}

TEST_F(ExchangeTest, ImportWithoutOutlookAnswersWhyAndChangesNothing) {
  ComPtr<IQVLocalUserInfo> info = NewUserInfo();
  ASSERT_EQ(Save(info.Get(), {Named("kept", "", "")}), S_OK);
  // The raw bytes are kept, so the last check also notices a file that was rewritten with the same
  // contacts.
  const std::string before = ReadBytes(file_);
  UnregisterOutlook();
  EXPECT_EQ(info->ImportOutlookContacts(), CO_E_CLASSSTRING) << "no such ProgID";
  EXPECT_NE(ErrorDescription().find(L"Outlook"), std::wstring::npos);
  EXPECT_EQ(info->ExportContactsToOutlook(0), CO_E_CLASSSTRING);
  platform::testing::Sandbox::RegisterAll();
  EXPECT_EQ(ContactsOf(info.Get()), CContacts{Named("kept", "", "")});
  EXPECT_EQ(ReadBytes(file_), before);
}

TEST_F(ExchangeTest, ImportFailuresGiveFailAndChangeNothing) {
  store_->AddItem(folders_.contacts, olContactItem, OutlookContact(L"Ann", L""));
  ComPtr<IQVLocalUserInfo> info = NewUserInfo();
  ASSERT_EQ(Save(info.Get(), {Named("kept", "", "")}), S_OK);
  // A failure to create Outlook comes back with its own code, here E_ACCESSDENIED. Failures after
  // that all become E_FAIL. Each fault strikes once, so the loop needs no ClearFaults.
  const struct {
    const char* what;
    Fault fault;
  } kCases[] = {
      {"creation", {Operation::kCreateApplication, L"", 0, 1, E_ACCESSDENIED}},
      {"items", {Operation::kItems, L"Contacts", 0, 1}},
      {"a property", {Operation::kProperty, L"Email1Address", 0, 1}},
  };
  for (const auto& c : kCases) {
    store_->InjectFault(c.fault);
    const HRESULT hr = info->ImportOutlookContacts();
    EXPECT_EQ(hr, c.fault.operation == Operation::kCreateApplication ? E_ACCESSDENIED : E_FAIL) << c.what;
    EXPECT_EQ(ContactsOf(info.Get()), CContacts{Named("kept", "", "")}) << c.what;
  }
  // A profile without a default contacts folder.
  store_->SetDefaultFolder(olFolderContacts, std::nullopt);
  EXPECT_EQ(info->ImportOutlookContacts(), E_FAIL);
  EXPECT_EQ(ContactsOf(info.Get()), CContacts{Named("kept", "", "")});
}

// ------------------------------------------------------------ export

TEST_F(ExchangeTest, ExportCreatesAContactItemForEachContact) {
  ComPtr<IQVLocalUserInfo> info = NewUserInfo();
  ASSERT_EQ(Save(info.Get(), {EveryField("a"), CContact()}), S_OK);
  ASSERT_EQ(info->ExportContactsToOutlook(0), S_OK);
  const std::vector<ItemRecord> items = OutlookContacts();
  ASSERT_EQ(items.size(), 2u);
  // The contact's PhoneNumber1 is written as BusinessTelephoneNumber, the reverse of what import
  // does. The contact's own home and business numbers were filled too, but they do not appear
  // among the properties.
  const Properties expected = {{L"BusinessAddress", L"a Address"},
                               {L"Email1Address", L"a Email"},
                               {L"FirstName", L"a FirstName"},
                               {L"LastName", L"a LastName"},
                               {L"MobileTelephoneNumber", L"a MobileTelephoneNumber"},
                               {L"NickName", L"a NickName"},
                               {L"BusinessTelephoneNumber", L"a PhoneNumber1"}};
  EXPECT_EQ(items[0].type, olContactItem);
  EXPECT_EQ(items[0].properties, expected);
  // An empty contact still gets an item, but empty fields are not written as properties.
  EXPECT_TRUE(items[1].properties.empty());

  // Exported and imported again, the list comes back (less the two numbers
  // that have no place in the exchange).
  ASSERT_EQ(info->ImportOutlookContacts(), S_OK);
  CContact a = EveryField("a");
  a.home_telephone_number.clear();
  a.business_telephone_number.clear();
  EXPECT_EQ(ContactsOf(info.Get()), (CContacts{a, CContact()}));
}

TEST_F(ExchangeTest, ExportWithPromptPassesOverContactsOutlookHas) {
  store_->AddItem(folders_.contacts, olContactItem, {{L"NickName", L"BOBBY"}});
  store_->AddItem(folders_.contacts, olDistributionListItem, {{L"NickName", L"listed"}});
  store_->AddItem(folders_.contacts, olContactItem, {{L"FirstName", L"ann"}, {L"LastName", L"ARCHER"}});
  store_->AddItem(folders_.contacts, olContactItem, {{L"FirstName", L"Solo"}});
  // A contact is known to Outlook if its nickname is not empty and matches, or if its first and
  // last names both match. Robert Other is thus passed over for "bobby" alone, while Ann without a
  // last name does not match "ann ARCHER". For Solo, the item's absent LastName equals the
  // contact's empty one.
  const struct {
    CContact contact;
    bool exists;
  } kCases[] = {
      {Named("bobby", "Robert", "Other"), true},   // nickname, in any case
      {Named("", "Ann", "Archer"), true},          // first and last name, in any case
      {Named("x", "Ann", ""), false},              // the last name differs
      {Named("", "Solo", ""), true},               // first name and the empty last name
      {Named("", "", ""), false},                  // nothing to tell it by
      {Named("", "Carl", "Client"), false},        // an empty nickname matches no item by nickname
      {Named("listed", "", ""), false},            // a distribution list is not a contact
  };
  CContacts contacts;
  for (const auto& c : kCases) contacts.push_back(c.contact);
  ComPtr<IQVLocalUserInfo> info = NewUserInfo();
  ASSERT_EQ(Save(info.Get(), contacts), S_OK);

  const size_t before = OutlookContacts().size();
  ASSERT_EQ(info->ExportContactsToOutlook(1), S_OK);
  std::vector<ItemRecord> items = OutlookContacts();
  // New items stand behind those already there, so everything past the earlier count was made by
  // the export.
  std::vector<ItemRecord> created(items.begin() + static_cast<long>(before), items.end());
  std::vector<CContact> exported;
  for (const ItemRecord& item : created) {
    // The export leaves empty fields out, so an absent property is read as an empty text; without
    // this the items could not be compared with the contacts in the table.
    auto text = [&](const wchar_t* name) {
      auto it = item.properties.find(name);
      return it == item.properties.end() ? std::string() : platform::WideToUtf8(it->second);
    };
    exported.push_back(Named(text(L"NickName"), text(L"FirstName"), text(L"LastName")));
  }
  CContacts expected;
  // Four of the seven cases are expected, in table order: Ann without a last name, the empty
  // contact, Carl and "listed".
  for (const auto& c : kCases) {
    if (!c.exists) expected.push_back(c.contact);
  }
  EXPECT_EQ(exported, expected);

  // Without the prompt every contact is created again, a second item each.
  ASSERT_EQ(info->ExportContactsToOutlook(0), S_OK);
  // The first export added four items and this one adds all seven contacts, including the three
  // that Outlook already had.
  EXPECT_EQ(OutlookContacts().size(), before + expected.size() + contacts.size());
}

TEST_F(ExchangeTest, ExportFailuresGiveFail) {
  ComPtr<IQVLocalUserInfo> info = NewUserInfo();
  ASSERT_EQ(Save(info.Get(), {Named("a", "", ""), Named("b", "", "")}), S_OK);
  // The fault lets one save pass and then fails one, so the first contact is stored and the second
  // is not. The export does not take back what it has already created.
  store_->InjectFault({Operation::kSave, L"", 1, 1});
  EXPECT_EQ(info->ExportContactsToOutlook(0), E_FAIL);
  EXPECT_EQ(OutlookContacts().size(), 1u) << "the first contact was exported before the failure";
  store_->SetDefaultFolder(olFolderContacts, std::nullopt);
  // The injected fault was used up by the export before, so this failure comes from the missing
  // default folder.
  EXPECT_EQ(info->ExportContactsToOutlook(0), E_FAIL);
}

TEST_F(ExchangeTest, ExportWithoutAFileOrContactsCreatesNothing) {
  ComPtr<IQVLocalUserInfo> info = NewUserInfo();
  // No file means an empty list, and exporting that succeeds without doing anything.
  ASSERT_EQ(info->ExportContactsToOutlook(1), S_OK);
  EXPECT_TRUE(OutlookContacts().empty());
  EXPECT_FALSE(Exists(file_)) << "the export does not write the file";
}

}  // namespace
