/*
 * Joins two constant lists, the plain words and the service words, into one flat array, so that a
 * Word enumerator finds its text by simple indexing. BuildTable copies the plain words first and
 * the service texts after them, and the asserts tie both lengths to the header's constants.
 * ServiceWords exposes the second list on its own, where each text keeps its QVUserService value.
 * Only position links an enumerator to its text, so the order of the entries and the numbers in
 * oss_words.h have to change together.
 */
#include "ossmessages/oss_words.h"

#include <iterator>

namespace oss {
namespace {

// Entries 0 to 106: document, login, directory, call-log, user, command and
// service words.
constexpr const char* kPlainWords[] = {
    "KestrovaDocument",  // 0
    "version",  // 1
    "protocol",  // 2
    "OSSP",  // 3
    "13.0",  // 4
    "1.0",  // 5
    "UTF-8",  // 6
    "clientInfo",  // 7
    "clientData",  // 8
    "command",  // 9
    "commandType",  // 10
    "commandData",  // 11
    "user",  // 12
    "userUid",  // 13
    "monitoredUserUid",  // 14
    "userType",  // 15
    "applicationId",  // 16
    "CallClient",  // 17
    "AttendantConsole",  // 18
    "userLogoutReason",  // 19
    "ClientLogout",  // 20
    "ForceLogoutR",  // 21
    "ForceLogoutD",  // 22
    "ForceLogoutU",  // 23
    "loginInfo",  // 24
    "loginId",  // 25
    "password",  // 26
    "securePassword",  // 27
    "transactionId",  // 28
    "result",  // 29
    "nonce",  // 30
    "algorithm",  // 31
    "reason",  // 32
    "password",  // 33
    "locale",  // 34
    "userId",  // 35
    "ldapPageNumber",  // 36
    "ldapSearchKey",  // 37
    "sessionId",  // 38
    "ldapListEntry",  // 39
    "name",  // 40
    "number",  // 41
    "ldapEntryAttribute",  // 42
    "attributeName",  // 43
    "attributeValue",  // 44
    "id",  // 45
    "missedCallLogs",  // 46
    "receivedCallLogs",  // 47
    "dialedCallLogs",  // 48
    "callInfo",  // 49
    "callId",  // 50
    "dateTime",  // 51
    "year",  // 52
    "month",  // 53
    "date",  // 54
    "hour",  // 55
    "minute",  // 56
    "second",  // 57
    "group",  // 58
    "groupId",  // 59
    "serviceProviderId",  // 60
    "userName",  // 61
    "firstName",  // 62
    "lastName",  // 63
    "directoryNumber",  // 64
    "contactEmail",  // 65
    "title",  // 66
    "department",  // 67
    "extension",  // 68
    "phoneListEntry",  // 69
    "requestAuthentication",  // 70
    "requestAuthentication",  // 71
    "requestLogin",  // 72
    "requestLogin",  // 73
    "requestLogout",  // 74
    "requestLogout",  // 75
    "getUserService",  // 76
    "getUserService",  // 77
    "modifyUserService",  // 78
    "modifyUserService",  // 79
    "getLdapEntries",  // 80
    "getLdapEntries",  // 81
    "getLdapEntryDetail",  // 82
    "getLdapEntryDetail",  // 83
    "getUserPhoneList",  // 84
    "getUserPhoneList",  // 85
    "addUserPhoneList",  // 86
    "addUserPhoneList",  // 87
    "deleteUserPhoneList",  // 88
    "deleteUserPhoneList",  // 89
    "getUserCallLogs",  // 90
    "getUserCallLogs",  // 91
    "getUserList",  // 92
    "getUserList",  // 93
    "getGroupCommonPhoneList",  // 94
    "getGroupCommonPhoneList",  // 95
    "userService",  // 96
    "useRingSplash",  // 97
    "status",  // 98
    "enabled",  // 99
    "forwardToNumber",  // 100
    "true",  // 101
    "false",  // 102
    "telephone",  // 103
    "numberOfRings",  // 104
    "activateOnBusy",  // 105
    "telephoneList",  // 106
};

// Entries 107 on: the display names of the services, each with its value,
// and the names of the settings elements (us_none) after their service.
constexpr ServiceWord kServiceWords[] = {
    {"Do Not Disturb", us_do_not_disturb},  // 107
    {"dndService", us_none},  // 108
    {"Call Forwarding Always", us_call_forwarding_always},  // 109
    {"cfaService", us_none},  // 110
    {"Remote Office", us_remote_office},  // 111
    {"remoteOfficeService", us_none},  // 112
    {"Simultaneous Ring Personal", us_simultaneous_ring_personal},  // 113
    {"simRingService", us_none},  // 114
    {"Alternate Numbers", us_alternate_numbers},  // 115
    {"Anonymous Call Rejection", us_anonymous_call_rejection},  // 116
    {"Attendant Console", us_attendant_console},  // 117
    {"Authentication", us_authentication},  // 118
    {"Automatic Callback", us_automatic_callback},  // 119
    {"Barge-in Exempt", us_barge_in_exempt},  // 120
    {"Basic Call Logs", us_basic_call_logs},  // 121
    {"Call Forwarding Busy", us_call_forwarding_busy},  // 122
    {"cfbService", us_none},  // 123
    {"Call Forwarding No Answer", us_call_forwarding_no_answer},  // 124
    {"cfnaService", us_none},  // 125
    {"Call Forwarding Selective", us_call_forwarding_selective},  // 126
    {"Call Notify", us_call_notify},  // 127
    {"Call Return", us_call_return},  // 128
    {"Call Waiting", us_call_waiting},  // 129
    {"Calling Line ID Blocking Override", us_calling_line_id_blocking_override},  // 130
    {"Calling Line ID Delivery Blocking", us_calling_line_id_delivery_blocking},  // 131
    {"Calling Name Retrieval", us_call_name_retrieval},  // 132
    {"Calling Party Category", us_calling_party_category},  // 133
    {"Client Call Control", us_client_call_control},  // 134
    {"Directed Call Pickup", us_directed_call_pickup},  // 135
    {"Directed Call Pickup with Barge-In", us_directed_call_pickup_with_barge_in},  // 136
    {"Enhanced Call Logs", us_enhanced_call_logs},  // 137
    {"External Calling Line ID Delivery", us_external_calling_line_id_delivery},  // 138
    {"Family Simultaneous Ring Personal", us_family_simultaneous_ring_personal},  // 139
    {"Flash Call Hold", us_flash_call_hold},  // 140
    {"Flash Call Transfer", us_flash_call_transfer},  // 141
    {"Flash Three-Way Call", us_flash_tree_way_call},  // 142
    {"Helmdeck Call Manager", us_helmdeck_call_manager},  // 143
    {"Helmdeck Express", us_helmdeck_express},  // 144
    {"Helmdeck Express SR", us_helmdeck_express_sr},  // 145
    {"Hoteling Guest", us_hoteling_guest},  // 146
    {"Hoteling Host", us_hoteling_host},  // 147
    {"Instant Messaging And Presence", us_instant_messaging_and_presence},  // 148
    {"Intelligent Network Service Control", us_intelligent_network_service_control},  // 149
    {"Intercept User", us_intercept_user},  // 150
    {"Internal Calling Line ID Delivery", us_internal_calling_line_id_delivery},  // 151
    {"Last Number Redial", us_last_number_redial},  // 152
    {"Malicious Call Trace", us_malicious_call_trace},  // 153
    {"Outlook Integration", us_outlook_integration},  // 154
    {"Phone Status Monitoring", us_phone_status_monitoring},  // 155
    {"Preferred Carrier User", us_preferred_carrier_user},  // 156
    {"Priority Alert", us_priority_alert},  // 157
    {"Push to Talk", us_push_to_talk},  // 158
    {"Selective Call Acceptance", us_selective_call_acceptance},  // 159
    {"Selective Call Rejection", us_selective_call_rejection},  // 160
    {"Sequential Ring", us_sequential_ring},  // 161
    {"Service Scripts", us_service_scripts},  // 162
    {"Shared Call Appearance", us_shared_call_appearance},  // 163
    {"Shared Call Appearance 10", us_shared_call_appearance_10},  // 164
    {"Shared Call Appearance 15", us_shared_call_appearance_15},  // 165
    {"Shared Call Appearance 20", us_shared_call_appearance_20},  // 166
    {"Shared Call Appearance 25", us_shared_call_appearance_25},  // 167
    {"Shared Call Appearance 30", us_shared_call_appearance_30},  // 168
    {"Shared Call Appearance 35", us_shared_call_appearance_35},  // 169
    {"Shared Call Appearance 5", us_shared_call_appearance_5},  // 170
    {"SMDI Message Desk", us_smdi_message_desk},  // 171
    {"Speed Dial 100", us_speed_dial_100},  // 172
    {"Speed Dial 8", us_speed_dial_8},  // 173
    {"Third-Party MWI Control", us_third_party_mwi_control},  // 174
    {"Third-Party Voice Mail Support", us_third_party_voice_mail_support},  // 175
    {"Video Add-On", us_video_add_on},  // 176
    {"Voice Messaging User", us_voice_messaging_user},  // 177
    {"Voice Portal Calling", us_voice_portal_calling},  // 178
    {"Windows Messenger", us_windows_messenger},  // 179
};

// Entries 0 to 106 make 107 words, so adding or removing a plain word stops the build until
// kFirstServiceWord is changed as well. Only the length is checked, not the order: with entries 24
// and 25 swapped the code would still compile, but W(kWordLoginId) would return "loginInfo".
static_assert(std::size(kPlainWords) == kFirstServiceWord);
// 107 plain words and 73 service entries make 180. This keeps the copy in BuildTable exact: one
// entry too few would leave a null pointer at the end, and one too many would index past the
// array. Moving a word from one list to the other keeps this sum and is caught by the assert above
// instead.
static_assert(std::size(kPlainWords) + std::size(kServiceWords) == kWordCount);

// Copies pointers, not characters. The words are string literals, which live as long as the
// program, so the table's pointers never dangle.
constexpr std::array<const char*, kWordCount> BuildTable() {
  // The braces set every slot to null, so a slot the loops missed would hold null rather than an
  // indeterminate pointer.
  std::array<const char*, kWordCount> table{};
  // One index runs through both loops without a reset. It stands at 107 after the plain words,
  // which puts "Do Not Disturb" at 107 and "Windows Messenger" at 179, and it ends at 180.
  size_t i = 0;
  for (const char* w : kPlainWords) table[i++] = w;
  // Settings-element names take a slot like any service name; skipping the us_none entries would
  // shift every later position. "dndService" has to land at 108 for kWordDndService to find it.
  for (const ServiceWord& s : kServiceWords) table[i++] = s.text;
  return table;
}

}  // namespace

// A const object at namespace scope is normally private to its file; the extern declaration in the
// included header is what lets W reach this one from other files. The initializer is a constant
// expression, so the table is filled before any run-time initialization and can be used from other
// static initializers.
const std::array<const char*, kWordCount> OssWordTable = BuildTable();

// Returns a view of the static list, with no copy, that stays valid for the whole program. Index i
// here is table position 107 + i, so "cfbService" at position 123 is index 16. Six entries share
// us_none, so a search by that value finds only the first of them, and a search by text has to
// expect us_none when it meets a settings-element name.
std::span<const ServiceWord> ServiceWords() { return kServiceWords; }

}  // namespace oss
