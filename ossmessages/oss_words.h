// The provisioning word table: every element name, command name and service
// name that the library writes or compares is taken from it by position.
#pragma once

#include <array>
#include <span>

#include "ossmessages/ossmessages.h"

namespace oss {

// 107 words, then 67 service names and the 6 settings-element names placed
// after their service.
inline constexpr int kFirstServiceWord = 107;
inline constexpr int kWordCount = 180;

extern const std::array<const char*, kWordCount> OssWordTable;

// Positions of the words the library uses.
enum Word : int {
  kWordKestrovaDocument = 0,
  kWordVersion = 1,
  kWordProtocol = 2,
  kWordOssp = 3,
  kWordVersion13 = 4,
  kWordXmlVersion = 5,
  kWordUtf8 = 6,
  kWordClientInfo = 7,
  kWordClientData = 8,
  kWordCommand = 9,
  kWordCommandType = 10,
  kWordCommandData = 11,
  kWordUser = 12,
  kWordLoginInfo = 24,
  kWordLoginId = 25,
  kWordPassword = 26,
  kWordTransactionId = 28,
  kWordResult = 29,
  kWordNonce = 30,
  kWordAlgorithm = 31,
  kWordReason = 32,
  kWordLocale = 34,
  kWordUserId = 35,
  kWordLdapListEntry = 39,
  kWordName = 40,
  kWordNumber = 41,
  kWordLdapEntryAttribute = 42,
  kWordAttributeName = 43,
  kWordAttributeValue = 44,
  kWordMissedCallLogs = 46,
  kWordReceivedCallLogs = 47,
  kWordDialedCallLogs = 48,
  kWordCallInfo = 49,
  kWordCallId = 50,
  kWordDateTime = 51,
  kWordYear = 52,
  kWordMonth = 53,
  kWordDate = 54,
  kWordHour = 55,
  kWordMinute = 56,
  kWordSecond = 57,
  kWordGroup = 58,
  kWordGroupId = 59,
  kWordServiceProviderId = 60,
  kWordFirstName = 62,
  kWordLastName = 63,
  kWordDirectoryNumber = 64,
  kWordContactEmail = 65,
  kWordTitle = 66,
  kWordDepartment = 67,
  kWordExtension = 68,
  kWordPhoneListEntry = 69,
  // Command names: the request's entry; the response's follows it.
  kWordRequestAuthentication = 70,
  kWordRequestLogin = 72,
  kWordRequestLogout = 74,
  kWordGetUserService = 76,
  kWordModifyUserService = 78,
  kWordGetLdapEntries = 80,
  kWordGetLdapEntryDetail = 82,
  kWordGetUserPhoneList = 84,
  kWordAddUserPhoneList = 86,
  kWordDeleteUserPhoneList = 88,
  kWordGetUserCallLogs = 90,
  kWordGetUserList = 92,
  kWordGetGroupCommonPhoneList = 94,
  kWordUserService = 96,
  kWordUseRingSplash = 97,
  kWordStatus = 98,
  kWordEnabled = 99,
  kWordForwardToNumber = 100,
  kWordTrue = 101,
  kWordFalse = 102,
  kWordTelephone = 103,
  kWordNumberOfRings = 104,
  kWordDoNotDisturb = 107,
  kWordDndService = 108,
  kWordCallForwardingAlways = 109,
  kWordCfaService = 110,
  kWordRemoteOffice = 111,
  kWordRemoteOfficeService = 112,
  kWordCallForwardingBusy = 122,
  kWordCfbService = 123,
  kWordCallForwardingNoAnswer = 124,
  kWordCfnaService = 125,
};

inline const char* W(Word word) { return OssWordTable[word]; }

// One entry of the service part of the table: a display name with its
// service value, or a settings-element name with us_none.
struct ServiceWord {
  const char* text;
  QVUserService type;
};
// The entries from kFirstServiceWord on, in table order.
std::span<const ServiceWord> ServiceWords();

}  // namespace oss
