/*
 * Implements the requests and responses that carry the provisioning commands. A constructor fixes
 * commandName, using one word for both directions. A ToXML here passes WriteDocument a callback
 * that fills only the command data; responses also pass a ResponseHead, which puts transaction id
 * and result before that data. On the way in, SetValue offers a pair to CQVOSSMessage first and
 * then to Take, which matches it against the class's own fields, while phone lists, call logs and
 * users come from LoadXML.
 */
#include "ossmessages/oss_requests.h"

#include <initializer_list>

#include "ossmessages/oss_words.h"

using namespace oss;
using namespace oss::xml;

namespace {

struct Field {
  Word word;
  std::string* value;
};

// Stores the pair in the field of its name; false when no field has it.
bool Take(const NameValuePair& pair, std::initializer_list<Field> fields) {
  for (const Field& field : fields) {
    // Copies over the earlier value, so the last pair of a name decides when SetValue runs
    // repeatedly.
    if (pair.name == W(field.word)) {
      *field.value = pair.value;
      return true;
    }
  }
  return false;
}

// Elements come out in list order, and an empty string is passed on like any other value. Pointers
// keep the strings from being copied into the initializer list.
void AppendFields(OutputDocument& doc, DOMElement* parent, std::initializer_list<std::pair<Word, const std::string*>> fields) {
  for (const auto& [word, value] : fields) doc.AddTextElement(parent, W(word), *value);
}

// user > userId, then the entries of every user phone list.
void WritePhoneListEntries(OutputDocument& doc, DOMElement* command_data, const PhoneListTable& lists, const std::string& user_id,
                           bool with_call_ids) {
  // One user element is written per list, with the caller's user id rather than the list's
  // ownerId: two lists give two user elements with the same id, and an empty table gives none.
  for (const PhoneListRecord& list : lists.records) {
    DOMElement* user = doc.AddElement(command_data, W(kWordUser));
    doc.AddTextElement(user, W(kWordUserId), user_id);
    for (const PhoneListEntryRecord& entry : list.entries) {
      DOMElement* element = doc.AddElement(user, W(kWordPhoneListEntry));
      doc.AddTextElement(element, W(kWordName), entry.name);
      // Adding passes true and sends name and call id; deleting passes false and sends the names
      // only.
      if (with_call_ids) doc.AddTextElement(element, W(kWordCallId), entry.callId);
    }
  }
}

// The list element is created before the loop, so an empty log still shows up as an empty element.
// The nesting of call, date-time and parts is the one ReadCallLogs expects.
void WriteCallLogs(OutputDocument& doc, DOMElement* parent, Word list_name, const std::vector<CallInfoRecord>& calls) {
  DOMElement* list = doc.AddElement(parent, W(list_name));
  for (const CallInfoRecord& call : calls) {
    DOMElement* info = doc.AddElement(list, W(kWordCallInfo));
    AppendFields(doc, info, {{kWordName, &call.name}, {kWordCallId, &call.callId}});
    AppendFields(doc, doc.AddElement(info, W(kWordDateTime)), {{kWordYear, &call.year},
                                                         {kWordMonth, &call.month},
                                                         {kWordDate, &call.date},
                                                         {kWordHour, &call.hour},
                                                         {kWordMinute, &call.minute},
                                                         {kWordSecond, &call.second}});
  }
}

// The display names that a get-user-service request can ask for.
const char* RequestableServiceName(QVUserService service) {
  // Null marks a service that has no name to request here; the caller must test for it.
  switch (service) {
    case us_call_forwarding_always:
      return W(kWordCallForwardingAlways);
    case us_call_forwarding_busy:
      return W(kWordCallForwardingBusy);
    case us_call_forwarding_no_answer:
      return W(kWordCallForwardingNoAnswer);
    case us_do_not_disturb:
      return W(kWordDoNotDisturb);
    case us_remote_office:
      return W(kWordRemoteOffice);
    default:
      return nullptr;
  }
}

}  // namespace

// ---- Authentication ----

COSSRequestAuthentication::COSSRequestAuthentication() { commandName = W(kWordRequestAuthentication); }

// The callback captures by reference, which holds because WriteDocument calls it before returning.
// A null head leaves out transaction id and result.
std::string COSSRequestAuthentication::ToXML() const {
  return WriteDocument(nullptr, [&](OutputDocument& doc, DOMElement* data) {
    AppendFields(doc, doc.AddElement(data, W(kWordLoginInfo)), {{kWordLoginId, &loginId}});
  });
}

// The base comes first and, through the short circuit, keeps protocol, version and command type
// away from Take. Client info and login info both carry a login id, and both pairs go to loginId,
// not to clientInfo. In the order WriteDocument uses, login info comes later, so with ids A and
// then B, loginId ends as B.
bool COSSRequestAuthentication::SetValue(const NameValuePair& pair) {
  return CQVOSSMessage::SetValue(pair) || Take(pair, {{kWordLoginId, &loginId}});
}

COSSResponseAuthentication::COSSResponseAuthentication() { commandName = W(kWordRequestAuthentication); }

std::string COSSResponseAuthentication::ToXML() const {
  // Holds references to the two members, not copies, so it must stay local to the call.
  const ResponseHead head{transactionId, result};
  return WriteDocument(&head, [&](OutputDocument& doc, DOMElement* data) {
    AppendFields(doc, doc.AddElement(data, W(kWordLoginInfo)),
                 {{kWordLoginId, &loginId}, {kWordNonce, &nonce}, {kWordAlgorithm, &algorithm}});
  });
}

// The result gets here because the base only sets hasResult for it and returns false; returning
// true there would leave result unset.
bool COSSResponseAuthentication::SetValue(const NameValuePair& pair) {
  return CQVOSSMessage::SetValue(pair) || Take(pair, {{kWordLoginId, &loginId},
                                                      {kWordTransactionId, &transactionId},
                                                      {kWordResult, &result},
                                                      {kWordNonce, &nonce},
                                                      {kWordAlgorithm, &algorithm}});
}

// ---- Login and logout ----

COSSRequestLogin::COSSRequestLogin() { commandName = W(kWordRequestLogin); }

std::string COSSRequestLogin::ToXML() const {
  return WriteDocument(nullptr, [&](OutputDocument& doc, DOMElement* data) {
    AppendFields(doc, doc.AddElement(data, W(kWordLoginInfo)), {{kWordLoginId, &loginId}, {kWordPassword, &password}});
  });
}

bool COSSRequestLogin::SetValue(const NameValuePair& pair) {
  return CQVOSSMessage::SetValue(pair) || Take(pair, {{kWordLoginId, &loginId}, {kWordPassword, &password}});
}

COSSResponseLogin::COSSResponseLogin() { commandName = W(kWordRequestLogin); }

std::string COSSResponseLogin::ToXML() const {
  const ResponseHead head{transactionId, result};
  return WriteDocument(&head, [&](OutputDocument& doc, DOMElement* data) {
    AppendFields(doc, doc.AddElement(data, W(kWordLoginInfo)), {{kWordLoginId, &loginId}, {kWordLocale, &locale}});
  });
}

bool COSSResponseLogin::SetValue(const NameValuePair& pair) {
  return CQVOSSMessage::SetValue(pair) || Take(pair, {{kWordLoginId, &loginId},
                                                      {kWordTransactionId, &transactionId},
                                                      {kWordResult, &result},
                                                      {kWordLocale, &locale}});
}

COSSRequestLogout::COSSRequestLogout() { commandName = W(kWordRequestLogout); }

std::string COSSRequestLogout::ToXML() const {
  return WriteDocument(nullptr, [&](OutputDocument& doc, DOMElement* data) {
    AppendFields(doc, doc.AddElement(data, W(kWordLoginInfo)), {{kWordLoginId, &loginId}, {kWordReason, &reason}});
  });
}

bool COSSRequestLogout::SetValue(const NameValuePair& pair) {
  return CQVOSSMessage::SetValue(pair) || Take(pair, {{kWordLoginId, &loginId}, {kWordReason, &reason}});
}

// ---- Requests and responses by user id ----

bool CUserIdRequest::SetValue(const NameValuePair& pair) {
  return CQVOSSMessage::SetValue(pair) || Take(pair, {{kWordUserId, &userId}});
}

// When a text names several user ids, userId keeps the last one applied; the phone lists read by
// LoadXML keep each owner.
bool CUserIdResponse::SetValue(const NameValuePair& pair) {
  return CQVOSSMessage::SetValue(pair) ||
         Take(pair, {{kWordTransactionId, &transactionId}, {kWordResult, &result}, {kWordUserId, &userId}});
}

COSSRequestGetUserPhoneList::COSSRequestGetUserPhoneList() { commandName = W(kWordGetUserPhoneList); }

std::string COSSRequestGetUserPhoneList::ToXML() const {
  return WriteDocument(nullptr, [&](OutputDocument& doc, DOMElement* data) {
    AppendFields(doc, doc.AddElement(data, W(kWordUser)), {{kWordUserId, &userId}});
  });
}

COSSResponseGetUserPhoneList::COSSResponseGetUserPhoneList() { commandName = W(kWordGetUserPhoneList); }

std::string COSSResponseGetUserPhoneList::ToXML() const {
  const ResponseHead head{transactionId, result};
  return WriteDocument(&head, [&](OutputDocument& doc, DOMElement* data) {
    for (const PhoneListRecord& list : userPhoneLists.records) {
      DOMElement* group = doc.AddElement(data, W(kWordGroup));
      // The owner id must precede the entries, because ReadPhoneLists drops an entry that comes
      // before any owner. It is the list's own id, not the userId of the response.
      doc.AddTextElement(group, W(kWordUserId), list.ownerId);
      for (const PhoneListEntryRecord& entry : list.entries) {
        AppendFields(doc, doc.AddElement(group, W(kWordPhoneListEntry)),
                     {{kWordName, &entry.name}, {kWordCallId, &entry.callId}});
      }
    }
  });
}

COSSRequestAddUserPhoneList::COSSRequestAddUserPhoneList() { commandName = W(kWordAddUserPhoneList); }

std::string COSSRequestAddUserPhoneList::ToXML() const {
  return WriteDocument(nullptr,
                       [&](OutputDocument& doc, DOMElement* data) { WritePhoneListEntries(doc, data, userPhoneLists, userId, true); });
}

COSSResponseAddUserPhoneList::COSSResponseAddUserPhoneList() { commandName = W(kWordAddUserPhoneList); }

COSSRequestDeleteUserPhoneList::COSSRequestDeleteUserPhoneList() { commandName = W(kWordDeleteUserPhoneList); }

// Entries are identified by name alone, so two entries that share a name look the same in the
// request.
std::string COSSRequestDeleteUserPhoneList::ToXML() const {
  return WriteDocument(nullptr,
                       [&](OutputDocument& doc, DOMElement* data) { WritePhoneListEntries(doc, data, userPhoneLists, userId, false); });
}

COSSResponseDeleteUserPhoneList::COSSResponseDeleteUserPhoneList() { commandName = W(kWordDeleteUserPhoneList); }

COSSRequestGetUserCallLogs::COSSRequestGetUserCallLogs() { commandName = W(kWordGetUserCallLogs); }

std::string COSSRequestGetUserCallLogs::ToXML() const {
  return WriteDocument(nullptr, [&](OutputDocument& doc, DOMElement* data) {
    AppendFields(doc, doc.AddElement(data, W(kWordUser)), {{kWordUserId, &userId}});
  });
}

COSSResponseGetUserCallLogs::COSSResponseGetUserCallLogs() { commandName = W(kWordGetUserCallLogs); }

std::string COSSResponseGetUserCallLogs::ToXML() const {
  const ResponseHead head{transactionId, result};
  return WriteDocument(&head, [&](OutputDocument& doc, DOMElement* data) {
    // The three lists sit under one user element and are written even when empty. ReadElement
    // finds them by name at whatever depth, so this nesting reads back into the same three lists.
    DOMElement* user = doc.AddElement(data, W(kWordUser));
    doc.AddTextElement(user, W(kWordUserId), userId);
    WriteCallLogs(doc, user, kWordMissedCallLogs, missedCalls);
    WriteCallLogs(doc, user, kWordReceivedCallLogs, receivedCalls);
    WriteCallLogs(doc, user, kWordDialedCallLogs, dialedCalls);
  });
}

// ---- Users of a group ----

COSSRequestGetUserList::COSSRequestGetUserList() { commandName = W(kWordGetUserList); }

std::string COSSRequestGetUserList::ToXML() const {
  return WriteDocument(nullptr, [&](OutputDocument& doc, DOMElement* data) {
    AppendFields(doc, doc.AddElement(data, W(kWordUser)), {{kWordGroupId, &groupId}});
  });
}

bool COSSRequestGetUserList::SetValue(const NameValuePair& pair) {
  return CQVOSSMessage::SetValue(pair) || Take(pair, {{kWordGroupId, &groupId}});
}

COSSResponseGetUserList::COSSResponseGetUserList() { commandName = W(kWordGetUserList); }

std::string COSSResponseGetUserList::ToXML() const {
  const ResponseHead head{transactionId, result};
  return WriteDocument(&head, [&](OutputDocument& doc, DOMElement* data) {
    // Each user becomes a child of the command data with the child names that ReadUserList maps
    // back; a field added on one side needs the other too.
    for (const UserInfoRecord& u : users) {
      AppendFields(doc, doc.AddElement(data, W(kWordUser)), {{kWordUserId, &u.userId},
                                                       {kWordServiceProviderId, &u.serviceProviderId},
                                                       {kWordGroupId, &u.groupId},
                                                       {kWordFirstName, &u.firstName},
                                                       {kWordLastName, &u.lastName},
                                                       {kWordDirectoryNumber, &u.directoryNumber},
                                                       {kWordContactEmail, &u.contactEmail},
                                                       {kWordTitle, &u.title},
                                                       {kWordDepartment, &u.department},
                                                       {kWordExtension, &u.extension}});
    }
  });
}

// The users' own fields are not taken here: they arrive as pairs as well, get false, and are kept
// in the users list filled by LoadXML.
bool COSSResponseGetUserList::SetValue(const NameValuePair& pair) {
  return CQVOSSMessage::SetValue(pair) || Take(pair, {{kWordTransactionId, &transactionId}, {kWordResult, &result}});
}

// ---- User services ----

COSSRequestGetUserService::COSSRequestGetUserService() { commandName = W(kWordGetUserService); }

std::string COSSRequestGetUserService::ToXML() const {
  return WriteDocument(nullptr, [&](OutputDocument& doc, DOMElement* data) {
    DOMElement* user = doc.AddElement(data, W(kWordUser));
    doc.AddTextElement(user, W(kWordUserId), userId);
    for (QVUserService service : requestedServices) {
      const char* name = RequestableServiceName(service);
      // Tested before the element is created, so an unlisted service leaves no empty element.
      // Asking for always, an unlisted one and busy writes two service elements.
      if (name == nullptr) continue;
      doc.AddTextElement(doc.AddElement(user, W(kWordUserService)), W(kWordName), name);
    }
  });
}

// Under this command name the base SetValues returns at once, so its pairs do not reach the
// fields; the services come in through LoadXML and userServices.
COSSResponseGetUserService::COSSResponseGetUserService() { commandName = W(kWordGetUserService); }

COSSRequestModifyUserService::COSSRequestModifyUserService() { commandName = W(kWordModifyUserService); }

std::string COSSRequestModifyUserService::ToXML() const {
  return WriteDocument(nullptr, [&](OutputDocument& doc, DOMElement* data) {
    DOMElement* user = doc.AddElement(data, W(kWordUser));
    doc.AddTextElement(user, W(kWordUserId), userId);
    // Each service writes its own elements into a fresh container, so a new kind needs no change
    // here. The entries are dereferenced directly and must not be null.
    for (const auto& service : services) {
      service->InsertUserServiceElements(doc, doc.AddElement(user, W(kWordUserService)));
    }
  });
}

// Same name as the request, so ParseCommandType gives 24 for either.
COSSResponseModifyUserService::COSSResponseModifyUserService() { commandName = W(kWordModifyUserService); }
