// The contacts file: its path, its XML form and how it is read and replaced.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "com/support.h"
#include "text/wtext.h"
#include "userdepot/contacts_file.h"

namespace {

using platform::com::ComError;

// The other fields stay empty, which the XML tests need to see them left out.
CContact Contact(std::string nick, std::string first, std::string last) {
  CContact contact;
  contact.nick_name = std::move(nick);
  contact.first_name = std::move(first);
  contact.last_name = std::move(last);
  return contact;
}

// Walks kContactFields, so a field added to that table is covered here too. Each text holds the
// field's name, so two mixed-up fields do not compare equal.
CContact EveryField(const std::string& tag) {
  CContact contact;
  for (const ContactField& field : kContactFields) contact.*field.text = tag + " " + field.name;
  return contact;
}

// A file that cannot be opened reads as the empty text, so compare the result with bytes that are
// not empty.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Goes around WriteContactsFile to put contents in place that it would not write, such as broken
// XML.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string Repeated(const std::string& text, size_t times) {
  std::string repeated;
  for (size_t i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// The names in the folder.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // Every folder lists itself and its parent; only real entries count here.
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  // readdir promises no order, and the tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

// The reason a call is refused with; fails the test when it is not refused.
template <class Call>
std::wstring Refusal(Call&& call) {
  // Only a ComError counts as a refusal; any other exception leaves this helper and fails the
  // test. The checks here hold for every refusal, so callers look only for the part of the reason
  // that matters to them.
  try {
    call();
  } catch (const ComError& e) {
    EXPECT_EQ(e.Error(), E_FAIL);
    EXPECT_FALSE(e.Description().empty());
    return e.Description();
  }
  // The empty reason returned after this also fails a caller's search for its text.
  ADD_FAILURE() << "not refused";
  return {};
}

// Gives each test a new folder of its own, with path_ naming the contacts file in it. The file
// itself does not exist until a test makes it.
class ContactsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array, and it holds
    // the folder's real name afterwards.
    char pattern[] = "contacts-XXXXXX";  // in the sandbox's current directory
    ASSERT_NE(mkdtemp(pattern), nullptr);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Made absolute, because one test uses the path as a symbolic link's target, and a relative
    // target would be looked up from the link's own folder.
    folder_ = std::string(cwd) + "/" + pattern;
    path_ = folder_ + "/" + kContactsFileName;
  }
  std::string folder_;
  std::string path_;
};

// A slash is added only when the folder does not already end in one, so "/" gives
// "/qvcontactinfo.xml" and not two slashes. Backslashes within the folder stay as they are.
TEST(ContactsFilePath, JoinsTheFolderAndTheNameWithOneSlash) {
  const struct {
    const char* folder;
    const char* path;
  } kCases[] = {
      {"/home/agent/contacts", "/home/agent/contacts/qvcontactinfo.xml"},
      {"/home/agent/contacts/", "/home/agent/contacts/qvcontactinfo.xml"},
      {"contacts", "contacts/qvcontactinfo.xml"},
      {"/", "/qvcontactinfo.xml"},
      {"C:\\Users\\agent", "C:\\Users\\agent/qvcontactinfo.xml"},
  };
  for (const auto& c : kCases) EXPECT_EQ(ContactsFilePath(c.folder), c.path) << c.folder;
}

TEST(ContactsFilePath, HoldsAtMost260Characters) {
  const std::string name = std::string("/") + kContactsFileName;
  // The slash and the file name take 18 characters, which leaves 242 of the 260 for the folder.
  // One more "f" makes 261 and is refused.
  const std::string longest(kMaxContactsPathLength - name.size(), 'f');
  EXPECT_EQ(ContactsFilePath(longest).size(), kMaxContactsPathLength);
  EXPECT_NE(Refusal([&] { ContactsFilePath(longest + "f"); }).find(L"260"), std::wstring::npos);
  // Characters, not bytes: "ä" is one character in two bytes.
  std::string umlauts;
  // 242 characters in 484 bytes: a limit counted in bytes would refuse this folder.
  for (size_t i = 0; i < longest.size(); ++i) umlauts += "\xC3\xA4";
  EXPECT_NO_THROW(ContactsFilePath(umlauts));
  // A character beyond the basic plane counts as two, as the platform's paths count it.
  EXPECT_NO_THROW(ContactsFilePath(longest.substr(2) + "\xF0\x9F\x93\x9E"));
  // 241 characters and one that counts as two make 243, one too many; the line before has 240 and
  // two, which just fit.
  Refusal([&] { ContactsFilePath(longest.substr(1) + "\xF0\x9F\x93\x9E"); });
}

// An empty field gets no attribute at all, as Bob's last name shows. A contact with no field set
// still gets its element, so the number and order of contacts survive.
TEST(ContactsXml, HasOneElementPerContactWithTheFieldsThatAreSet) {
  CContact bob = Contact("Bob", "Robert", "");
  bob.mobile_telephone_number = "0170 1";
  EXPECT_EQ(SerializeContacts({bob, CContact()}),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<contacts>\n"
            "<contact NickName=\"Bob\" FirstName=\"Robert\" MobileTelephoneNumber=\"0170 1\"/>\n"
            "<contact/>\n"
            "</contacts>\n");
  EXPECT_EQ(SerializeContacts({}), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<contacts>\n</contacts>\n");
}

// XML parsers turn a bare line break or tab in an attribute into a space, so the round trip holds
// only if the writer escapes them. The last text looks like markup and must not be decoded twice.
TEST(ContactsXml, EveryTextComesBackAsItWas) {
  CContacts contacts = {EveryField("first"), CContact(), EveryField("third")};
  const std::string kTexts[] = {
      "<tag> & \"quotes\" 'apostrophes'",
      "  leading and trailing  ",
      " ",
      "line\nbreak\ttab\rreturn\r\n",
      "J\xC3\xBCrgen Gro\xC3\x9F \xE5\xB1\xB1\xE7\x94\xB0",
      "\xF0\x9F\x93\x9E +49 (0)30 12345",
      "]]> &amp; &#65;",
  };
  for (size_t i = 0; i < std::size(kTexts); ++i) {
    CContact contact;
    // The remainder moves each text on to another field, while email takes every one of them.
    contact.*kContactFields[i % std::size(kContactFields)].text = kTexts[i];
    contact.email = kTexts[i];
    contacts.push_back(contact);
  }
  // Compares the whole lists, so the empty contact in the middle must come back as well.
  EXPECT_EQ(ParseContacts(SerializeContacts(contacts)), contacts);
}

// Empty, blank or only a byte order mark: each stands for an empty list, although none of them is
// a well-formed XML document.
TEST(ContactsXml, AnEmptyFileHoldsNoContacts) {
  for (const char* text : {"", "\n", "  \r\n\t", "\xEF\xBB\xBF"}) {
    EXPECT_TRUE(ParseContacts(text).empty()) << text;
  }
  // A byte order mark and comments are fine.
  EXPECT_EQ(ParseContacts("\xEF\xBB\xBF<contacts><!-- mine --><contact NickName=\"a\"><!-- x --></contact>"
                          "<?note?></contacts>"),
            CContacts{Contact("a", "", "")});
}

// Names are matched with their case, so "Nickname" is unknown where "NickName" is a field. Any
// document type is refused, whether its entities are harmless, nested or external; the nested ones
// would grow one reference to 10 x 10 x 10 = 1000 characters. The 100000 open elements must end in
// a refusal too, not in an exhausted stack.
TEST(ContactsXml, AnythingElseIsRefusedWithItsReason) {
  const struct {
    const char* what;
    // A std::string, not a pointer, because one case holds a zero byte and gives its length of 22
    // explicitly.
    std::string text;
    const wchar_t* reason;  // a part of the reason
  } kCases[] = {
      {"not XML", "contacts", L"line 1"},
      {"unclosed", "<contacts><contact NickName=\"a\">", L"line 1"},
      {"second root", "<contacts/><contacts/>", L"line 1"},
      {"other root", "<people><contact/></people>", L"<people>"},
      {"unknown field", "<contacts><contact Nickname=\"a\"/></contacts>", L"\"Nickname\""},
      {"element in a contact", "<contacts><contact><NickName>a</NickName></contact></contacts>", L"contact 1"},
      {"text in a contact", "<contacts><contact>a</contact></contacts>", L"contact 1"},
      {"text between contacts", "<contacts><contact/>stray<contact/></contacts>", L"<contact>"},
      {"other element", "<contacts><contact/><group/></contacts>", L"<contact>"},
      {"document type", "<!DOCTYPE contacts [<!ENTITY a \"x\">]><contacts><contact NickName=\"&a;\"/></contacts>",
       L"DTD"},
      {"entity expansion",
       "<!DOCTYPE c [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><contacts><contact NickName=\"&c;\"/></contacts>",
       L"DTD"},
      {"external entity",
       "<!DOCTYPE contacts [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><contacts><contact NickName=\"&e;\"/>"
       "</contacts>",
       L"DTD"},
      {"undeclared entity", "<contacts><contact NickName=\"&e;\"/></contacts>", L"line 1"},
      {"not UTF-8", "<contacts><contact NickName=\"J\xFCrgen\"/></contacts>", L"UTF-8"},
      {"a NUL byte", std::string("<contacts>\0</contacts>", 22), L"NUL"},
      {"deep nesting", Repeated("<a>", 100000), L"line 1"},
  };
  for (const auto& c : kCases) {
    const std::wstring reason = Refusal([&] { ParseContacts(c.text); });
    EXPECT_NE(reason.find(c.reason), std::wstring::npos) << c.what << ": " << platform::WideToUtf8(reason);
  }
}

// XML 1.0 has no form, not even an escape, for these control characters, U+FFFE or NUL. They are
// refused on writing, since a file holding them could not be read again.
TEST(ContactsXml, ACharacterThatXmlCannotCarryIsRefused) {
  for (const std::string& text :
       {std::string("a\x01z"), std::string("tab\x0B"), std::string("\x1F"), std::string("\xEF\xBF\xBE"),
        std::string("a\0b", 3)}) {
    CContacts contacts = {Contact("ok", "", "")};
    // The bad text goes into the second contact, and the reason counts from one, hence "contact 2"
    // below.
    contacts.push_back(CContact());
    contacts.back().last_name = text;
    const std::wstring reason = Refusal([&] { SerializeContacts(contacts); });
    EXPECT_NE(reason.find(L"LastName of contact 2"), std::wstring::npos) << platform::WideToUtf8(reason);
  }
}

// No file yet is the normal first start and not an error, and the same goes for a folder that is
// missing.
TEST_F(ContactsFileTest, AMissingFileHoldsNoContacts) {
  EXPECT_TRUE(ReadContactsFile(path_).empty());
  EXPECT_TRUE(ReadContactsFile(folder_ + "/no-such-folder/" + kContactsFileName).empty());
}

TEST_F(ContactsFileTest, WrittenContactsAreReadBackAndReplacedWhole) {
  const CContacts first = {EveryField("a"), Contact("b", "B", "Bee")};
  WriteContactsFile(path_, first);
  EXPECT_EQ(ReadContactsFile(path_), first);
  EXPECT_EQ(ReadBytes(path_), SerializeContacts(first));

  // Shorter than the first list, so anything left over from the old file would show.
  const CContacts second = {Contact("only", "", "")};
  WriteContactsFile(path_, second);
  EXPECT_EQ(ReadContactsFile(path_), second);
  EXPECT_EQ(Entries(folder_), std::vector<std::string>{kContactsFileName}) << "no temporary file is left";

  struct stat status;
  ASSERT_EQ(stat(path_.c_str(), &status), 0);
  // The mask 0077 keeps the permission bits of group and others, and none of them may be set.
  EXPECT_EQ(status.st_mode & 0077, 0u) << "the user's contacts are readable by the user only";
}

TEST_F(ContactsFileTest, AFileThatIsNotWellFormedIsRefusedAndNamed) {
  // The contact element is never closed. The reason must name both the file and the line, since
  // the parser alone knows no path.
  WriteBytes(path_, "<contacts><contact NickName=\"a\"></contacts>");
  const std::wstring reason = Refusal([&] { ReadContactsFile(path_); });
  EXPECT_NE(reason.find(platform::Utf8ToWide(path_)), std::wstring::npos);
  EXPECT_NE(reason.find(L"line 1"), std::wstring::npos);
}

TEST_F(ContactsFileTest, ASymbolicLinkIsNeitherFollowedNorReplaced) {
  const std::string elsewhere = folder_ + "/elsewhere.xml";
  WriteBytes(elsewhere, SerializeContacts({Contact("elsewhere", "", "")}));
  // The link points at a valid contacts file, so a reader that followed it would succeed and the
  // refusal below would not come.
  ASSERT_EQ(symlink(elsewhere.c_str(), path_.c_str()), 0);
  EXPECT_NE(Refusal([&] { ReadContactsFile(path_); }).find(L"symbolic link"), std::wstring::npos);
  EXPECT_NE(Refusal([&] { WriteContactsFile(path_, {}); }).find(L"symbolic link"), std::wstring::npos);
  EXPECT_EQ(ReadContactsFile(elsewhere), CContacts{Contact("elsewhere", "", "")}) << "the link's target is untouched";
  struct stat status;
  // lstat looks at the link itself; stat would follow it and report the regular file behind it.
  ASSERT_EQ(lstat(path_.c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
}

TEST_F(ContactsFileTest, WhatIsNotARegularFileIsRefused) {
  ASSERT_EQ(mkdir(path_.c_str(), 0700), 0);
  EXPECT_NE(Refusal([&] { ReadContactsFile(path_); }).find(L"not a regular file"), std::wstring::npos);
  EXPECT_NE(Refusal([&] { WriteContactsFile(path_, {}); }).find(L"not a regular file"), std::wstring::npos);
  // Clears the path so that the FIFO can take the folder's place.
  ASSERT_EQ(rmdir(path_.c_str()), 0);

  // A FIFO in the file's place does not hold the reader.
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
  // A plain blocking open of a FIFO waits until a writer comes. None does here, so such a reader
  // would hang the test instead of failing it.
  EXPECT_NE(Refusal([&] { ReadContactsFile(path_); }).find(L"not a regular file"), std::wstring::npos);
}

TEST_F(ContactsFileTest, AFolderThatCannotBeWrittenLeavesNothingBehind) {
  // Reading through a missing folder gives an empty list, but writing there is refused and does
  // not create the folder, as the listing at the end confirms.
  const std::string missing = folder_ + "/missing/" + kContactsFileName;
  EXPECT_NE(Refusal([&] { WriteContactsFile(missing, {}); }).find(platform::Utf8ToWide(missing)), std::wstring::npos);

  // Contacts that cannot be written leave the old file as it was.
  WriteContactsFile(path_, {Contact("old", "", "")});
  const std::string before = ReadBytes(path_);
  CContact bad;
  // A control character that XML cannot carry, so the write fails on its contents and not on the
  // file system.
  bad.email = "\x02";
  Refusal([&] { WriteContactsFile(path_, {bad}); });
  EXPECT_EQ(ReadBytes(path_), before);
  EXPECT_EQ(Entries(folder_), std::vector<std::string>{kContactsFileName});
}

// A regular file where a folder should be is an error, unlike a missing folder: read as an empty
// list, it would hide the problem.
TEST_F(ContactsFileTest, APathThroughAFileIsRefused) {
  WriteContactsFile(path_, {});
  const std::string through = path_ + "/" + kContactsFileName;
  EXPECT_NE(Refusal([&] { ReadContactsFile(through); }).find(L"cannot be read"), std::wstring::npos);
  EXPECT_NE(Refusal([&] { WriteContactsFile(through, {}); }).find(L"cannot be written"), std::wstring::npos);
}

TEST_F(ContactsFileTest, AnUnreadableFileIsRefused) {
  // Permission bits do not stop the superuser, so the read would succeed and the test would fail
  // for no fault of the code.
  if (geteuid() == 0) GTEST_SKIP() << "the superuser reads any file";
  WriteContactsFile(path_, {Contact("a", "", "")});
  ASSERT_EQ(chmod(path_.c_str(), 0), 0);
  EXPECT_NE(Refusal([&] { ReadContactsFile(path_); }).find(L"cannot be read"), std::wstring::npos);
}

}  // namespace
