// CQVOSSMessage, the base of every provisioning request and response: the
// fields a provisioning document can carry, the reader that turns a received
// document into name/value pairs and typed lists, and the frame of the
// documents the messages write.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ossmessages/oss_xml.h"
#include "ossmessages/user_services.h"

struct ClientInfoRecord {
  std::string loginId;
  std::string clientData;
};

struct NameValuePair {
  std::string name;
  std::string value;
};
using NameValueList = std::vector<NameValuePair>;

struct CallInfoRecord {
  std::string name, callId, year, month, date, hour, minute, second;
};

struct UserInfoRecord {
  std::string userId, serviceProviderId, groupId, firstName, lastName, directoryNumber, contactEmail, title,
      department, extension;
};

struct PhoneListEntryRecord {
  std::string name;
  std::string callId;
};

struct PhoneListRecord {
  std::string ownerId;  // a group id or a user id
  std::vector<PhoneListEntryRecord> entries;
};

struct PhoneListTable {
  std::vector<PhoneListRecord> records;
  // The first record of the owner, or null.
  PhoneListRecord* Find(std::string_view owner_id);
};

struct LdapListEntryRecord {
  std::string name;
  std::string number;
};

struct LdapEntryAttributeRecord {
  std::string attributeName;
  std::string attributeValue;
};

// Internal codes of the command names (ParseCommandType). A response's code
// would be one above its request's; both carry the same command name, so
// only these are produced.
enum OssCommandCode : int {
  kCodeNone = 0,
  kCodeRequestAuthentication = 1,
  kCodeRequestLogin = 3,
  kCodeGetLdapEntries = 5,
  kCodeAddUserPhoneList = 9,
  kCodeDeleteUserPhoneList = 11,
  kCodeGetUserCallLogs = 13,
  kCodeGetUserList = 15,
  kCodeGetUserPhoneList = 17,
  kCodeGetGroupCommonPhoneList = 19,
  kCodeGetUserService = 22,
  kCodeModifyUserService = 24,
};

class CQVOSSMessage {
 public:
  CQVOSSMessage();
  virtual ~CQVOSSMessage();
  CQVOSSMessage(const CQVOSSMessage&) = delete;
  CQVOSSMessage& operator=(const CQVOSSMessage&) = delete;

  // The document text; the base writes none.
  virtual std::string ToXML() const;
  // Applies the pairs in order, except for the get-user-service command.
  virtual void SetValues(const NameValueList& pairs);
  // Stores one pair; true when the name was taken.
  virtual bool SetValue(const NameValuePair& pair);

  // Parses the text, refilling the pairs and the typed lists. Text that is
  // not a well-formed document yields no pairs and empty lists.
  const NameValueList& LoadXML(std::string_view text);
  OssCommandCode ParseCommandType() const;

  std::string protocol;
  std::string protocolVersion;
  bool hasResult = false;
  std::string commandName;
  ClientInfoRecord clientInfo;
  NameValueList pairs;
  std::vector<CallInfoRecord> missedCalls, dialedCalls, receivedCalls;
  std::vector<UserInfoRecord> users;
  PhoneListTable groupPhoneLists, userPhoneLists;
  CUserServices userServices;
  std::vector<LdapEntryAttributeRecord> directoryAttributes;
  std::vector<LdapListEntryRecord> directoryEntries;

 protected:
  // The transaction id and result that a response writes before its body.
  struct ResponseHead {
    const std::string& transactionId;
    const std::string& result;
  };
  using BodyWriter = std::function<void(oss::xml::OutputDocument& document, oss::xml::DOMElement* command_data)>;
  // Writes the provisioning document around the body; a response passes its
  // head. Any failure throws the writers' standard exception.
  std::string WriteDocument(const ResponseHead* head, const BodyWriter& body) const;

 private:
  void Walk(const oss::xml::DOMElement* root);
  void ReadElement(const oss::xml::DOMElement* element);
  void ReadLdapListEntry(const oss::xml::DOMElement* element);
  void ReadLdapEntryAttribute(const oss::xml::DOMElement* element);
  void ReadCallLogs(const oss::xml::DOMElement* element, std::vector<CallInfoRecord>* list);
  void ReadUserList(const oss::xml::DOMElement* command_data);
  void ReadPhoneLists(const oss::xml::DOMElement* command_data);
  void ReadUserService(const oss::xml::DOMElement* element);

  oss::xml::LibraryHold library_;
};
