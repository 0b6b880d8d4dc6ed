/*
 * Pins the wording and order of the shared word table, which other code reaches by position. The
 * first tests compare chosen indexes with their text and check that command names stand in equal
 * pairs. The later ones go through the service rows, where a type of us_none marks a settings
 * element and another type marks a service's display name. A word inserted, dropped or moved in
 * the table shifts the positions behind it and should fail here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "ossmessages/oss_words.h"

namespace {

using oss::OssWordTable;
using oss::W;

TEST(OssWordTable, HoldsTheNamedWordsAtTheirPositions) {
  const struct {
    oss::Word word;
    const char* text;
  } kCases[] = {
      {oss::kWordKestrovaDocument, "KestrovaDocument"}, {oss::kWordOssp, "OSSP"},
      {oss::kWordVersion13, "13.0"},                    {oss::kWordCommandData, "commandData"},
      {oss::kWordUser, "user"},                         {oss::kWordLoginInfo, "loginInfo"},
      {oss::kWordTransactionId, "transactionId"},       {oss::kWordUserId, "userId"},
      {oss::kWordLdapListEntry, "ldapListEntry"},       {oss::kWordAttributeValue, "attributeValue"},
      {oss::kWordMissedCallLogs, "missedCallLogs"},     {oss::kWordSecond, "second"},
      {oss::kWordGroup, "group"},                       {oss::kWordPhoneListEntry, "phoneListEntry"},
      {oss::kWordRequestAuthentication, "requestAuthentication"},
      {oss::kWordGetGroupCommonPhoneList, "getGroupCommonPhoneList"},
      {oss::kWordUserService, "userService"},           {oss::kWordNumberOfRings, "numberOfRings"},
      {oss::kWordDoNotDisturb, "Do Not Disturb"},       {oss::kWordDndService, "dndService"},
      {oss::kWordCallForwardingAlways, "Call Forwarding Always"}, {oss::kWordCfaService, "cfaService"},
      {oss::kWordRemoteOffice, "Remote Office"},        {oss::kWordRemoteOfficeService, "remoteOfficeService"},
      {oss::kWordCallForwardingBusy, "Call Forwarding Busy"}, {oss::kWordCfbService, "cfbService"},
      {oss::kWordCallForwardingNoAnswer, "Call Forwarding No Answer"}, {oss::kWordCfnaService, "cfnaService"},
  };
  for (const auto& c : kCases) EXPECT_STREQ(W(c.word), c.text) << c.word;
}

TEST(OssWordTable, CommandNamesStandTwiceRequestThenResponse) {
  // Thirteen pairs fill positions 70 to 95: 70 must equal 71, and so on up to 94 and 95. Request
  // and response share the command's name but keep separate indexes.
  for (int i = 70; i < 96; i += 2) EXPECT_STREQ(OssWordTable[i], OssWordTable[i + 1]) << i;
}

// The service part holds the 67 display names of the service table and the
// six settings elements, so the table has 180 words.
TEST(OssWordTable, ServicePartHoldsEveryNamedServiceOnce) {
  // With 67 names and 6 elements in the service part, 180 - 73 = 107 words belong to the rest.
  ASSERT_EQ(OssWordTable.size(), 180u);
  std::set<int> values;
  int elements = 0;
  for (const oss::ServiceWord& s : oss::ServiceWords()) {
    if (s.type == us_none) {
      ++elements;
      continue;
    }
    EXPECT_GT(s.type, us_begin);
    EXPECT_LT(s.type, us_end);
    // insert reports false for a type already seen, so two rows for one service fail here.
    EXPECT_TRUE(values.insert(s.type).second) << s.text;
  }
  EXPECT_EQ(values.size(), 67u);
  EXPECT_EQ(elements, 6);
  // These type values have no row, so a lookup by type has to cope with finding nothing.
  for (int unnamed : {20, 21, 22, 23, 30, 45}) EXPECT_EQ(values.count(unnamed), 0u) << unnamed;
}

TEST(OssWordTable, ServicesAfterTheFirstFourAreInAlphabeticalOrder) {
  std::vector<std::string> names;
  const auto words = oss::ServiceWords();
  // The first eight rows hold four services and four settings elements in an order of their own.
  // The 63 other services follow, with the two remaining elements among them, which are skipped.
  for (size_t i = 8; i < words.size(); ++i) {
    if (words[i].type != us_none) names.push_back(words[i].text);
  }
  // Order ignores case. The unsigned char parameter matters because tolower is undefined for
  // negative values.
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
  };
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                             [&](const std::string& a, const std::string& b) { return lower(a) < lower(b); }));
  EXPECT_EQ(names.size(), 63u);
}

}  // namespace
