// The agent's login parameters kept in the CRM and the stored password.
#include <gtest/gtest.h>

#include "callpane/framework/datagate.h"
#include "callpane/framework/tests/datagate_fixture.h"

namespace cti_test {
namespace {

using platform::deskkit::Operation;

const std::wstring kKey = CCTIDatagate::Reverse(kOfflineCode);

TEST(DatagatePassword, ScramblingRoundTrips) {
  struct Case {
    const wchar_t* text;
    const wchar_t* key;
  };
  const Case cases[] = {
      {L"s3cret!", L"Zq8-pW3x"},
      {L"a much longer password than its key", L"k"},  // the key repeats byte by byte
      {L"~ !\"#$%&'()*+,-./0123456789:;<=>?@[\\]^_`{|}", L"~~~~"},
      {L"p\u00e4ssw\u00f6rd \u4e2d \U0001F511", L"\u00ff\u0100"},
  };
  for (const Case& c : cases) {
    const std::wstring scrambled = CCTIDatagate::EncryptString(c.text, c.key);
    EXPECT_EQ(scrambled.size(), 4 * platform::Utf16Length(c.text)) << c.text;
    EXPECT_EQ(scrambled.find_first_not_of(L"0123456789abcdef"), std::wstring::npos) << scrambled;
    EXPECT_NE(scrambled.find_first_not_of(L"0"), std::wstring::npos);
    EXPECT_EQ(CCTIDatagate::DecryptString(scrambled, c.key), c.text) << c.text;
  }
  EXPECT_EQ(CCTIDatagate::EncryptString(L"", L"key"), L"");
  EXPECT_EQ(CCTIDatagate::DecryptString(L"", L"key"), L"");
  EXPECT_EQ(CCTIDatagate::DecryptString(L"7", L"key"), L"");
}

TEST(DatagatePassword, TheBytesAndTheirModulus) {
  // "A" is 41 00; with the key "B" (42 00): 83 00.
  EXPECT_EQ(CCTIDatagate::EncryptString(L"A", L"B"), L"8300");
  // 255 and a key byte 0 come out as 0; 200 + 100 as 45: the modulus is 255.
  EXPECT_EQ(CCTIDatagate::EncryptString(L"\u00ff", L"\u0100"), L"0001");
  EXPECT_EQ(CCTIDatagate::EncryptString(L"\u00c8", L"d"), L"2d00");
  // A key shorter than the text repeats from its start.
  EXPECT_EQ(CCTIDatagate::EncryptString(L"AAA", L"\u0101"), L"420142014201");
  EXPECT_EQ(CCTIDatagate::Reverse(L"abc\U0001F511"), L"\U0001F511cba");
}

class DatagateParamsTest : public DatagateTest {
 protected:
  void StoreParam(const std::wstring& key_path, const std::wstring& value) {
    crm_->AddRecord(L"CustomSetup", {{L"ParentId", user_}, {L"KeyPath", key_path}, {L"Value", value}});
  }
};

TEST_F(DatagateParamsTest, StoredParametersReachTheController) {
  StoreParam(L"CTI/AGENT_ID", L"alex");
  StoreParam(L"CTI/CTI/EXTENSION", L"2001");
  StoreParam(L"CTI/EXTENSION", L"2002");  // the later record of a name wins
  StoreParam(L"CTI/PASSWORD", CCTIDatagate::EncryptString(L"s3cret!", kKey));
  StoreParam(L"Other/SETTING", L"not ours");
  crm_->AddRecord(L"CustomSetup", {{L"ParentId", crm_->AddRecord(L"User", {})}, {L"KeyPath", L"CTI/AGENT_ID"},
                                   {L"Value", L"someone else"}});
  Login();

  EXPECT_EQ(ui_->GetLoginParams(),
            (CTIStringMap{{L"AGENT_ID", L"alex"}, {L"EXTENSION", L"2002"}, {L"PASSWORD", L"s3cret!"}}));
  const std::wstring address = std::wstring(kInstance) + L"/servlet/servlet.OfflineCode";
  EXPECT_EQ(Calls({L"SetUrlParameter", L"HttpRequest"}),
            (std::vector<std::wstring>{L"SetUrlParameter " + address + L" sid=" + sid_, L"HttpRequest GET " + address,
                                       L"HttpRequest POST " + std::wstring(kInstance) + L"/services/Soap/c/8.0"}));
  EXPECT_TRUE(Logged(L"CCTIDatagate::LoadUserParamsFromCustomSetup: Found user param AGENT_ID=alex."));
  EXPECT_TRUE(Logged(L"CCTIDatagate::LoadUserParamsFromCustomSetup: Found user param PASSWORD=********."));

  // No form of the password, of its key or of the session id is logged.
  for (const std::wstring& secret : {std::wstring(L"s3cret!"), CCTIDatagate::EncryptString(L"s3cret!", kKey),
                                     std::wstring(kOfflineCode), kKey, sid_}) {
    EXPECT_FALSE(Logged(secret)) << secret;
  }
}

TEST_F(DatagateParamsTest, ThePasswordCodeIsAskedOnlyForAStoredPassword) {
  StoreParam(L"CTI/AGENT_ID", L"alex");
  StoreParam(L"CTI/PASSWORD", L"");
  Login();
  EXPECT_TRUE(Calls({L"SetUrlParameter"}).empty());
  EXPECT_EQ(ui_->GetLoginParams(), (CTIStringMap{{L"AGENT_ID", L"alex"}, {L"PASSWORD", L""}}));
}

TEST_F(DatagateParamsTest, WithoutACodeThePasswordIsNotUsed) {
  StoreParam(L"CTI/PASSWORD", CCTIDatagate::EncryptString(L"s3cret!", kKey));
  crm_->SetOfflineCode(L"");
  Login();
  EXPECT_EQ(ui_->GetLoginParams(), (CTIStringMap{{L"PASSWORD", L""}}));
  EXPECT_TRUE(Logged(L"CCTIDatagate::LoadUserParamsFromCustomSetup: Error: the OfflineCode servlet gave no code"));
}

TEST_F(DatagateParamsTest, ACorruptPasswordComesBackWithBlanks) {
  // Scrambled with another key: the bytes come back as other characters,
  // some of them no characters at all.
  StoreParam(L"CTI/PASSWORD", L"0100" + CCTIDatagate::EncryptString(L"s3cret!", L"other key"));
  Login();
  const std::wstring password = ui_->GetLoginParams().at(L"PASSWORD");
  EXPECT_EQ(password.size(), 8u);
  EXPECT_EQ(password[0], L' ');  // U+0001 is no graphic character
  EXPECT_TRUE(Logged(L"CCTIDatagate::DecryptString: Error: decrypted text contained invalid characters and is "
                     L"probably corrupt."));

  const std::wstring zero_key(1, L'\0');
  EXPECT_EQ(CCTIDatagate::DecryptString(L"41000000", zero_key), L"A");  // stops at the first zero character
  EXPECT_EQ(CCTIDatagate::DecryptString(L"00d8", zero_key), L" ");      // a lone surrogate
}

TEST_F(DatagateParamsTest, AFailedCodeRequestEndsTheNewUser) {
  StoreParam(L"CTI/PASSWORD", CCTIDatagate::EncryptString(L"s3cret!", kKey));
  ui_->SetLoginParams({{L"AGENT_ID", L"before"}});
  crm_->InjectFault({Operation::kHttpRequest, L"OfflineCode", 0, 1});
  Login();
  EXPECT_EQ(Datagate().GetUserId(), L"");
  EXPECT_EQ(ui_->GetLoginParams(), (CTIStringMap{{L"AGENT_ID", L"before"}}));
  EXPECT_TRUE(Logged(L"CCTIDatagate::UpdateSid: Unable to get user ID.  Error message: INJECTED_FAULT"));
  EXPECT_TRUE(Calls({L"NewRecord"}).empty());  // the layout was not read
}

TEST_F(DatagateParamsTest, AFailedParameterQueryKeepsWhatWasRead) {
  StoreParam(L"CTI/AGENT_ID", L"alex");
  crm_->InjectFault({Operation::kQuery, L"CustomSetup", 0, 1});
  Login();
  EXPECT_TRUE(ui_->GetLoginParams().empty());
  EXPECT_EQ(Datagate().GetUserId(), user_);  // the new user's other information is read
  EXPECT_TRUE(Logged(L"CCTIDatagate::LoadUserParamsFromCustomSetup: Error loading user params from CustomSetup: "
                     L"INJECTED_FAULT"));
}

}  // namespace
}  // namespace cti_test
