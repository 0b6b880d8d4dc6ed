/*
 * Reads provisioning XML into a message and writes the frame that its documents share. LoadXML
 * parses the text and Walk hands each element to ReadElement, which fills the typed lists and also
 * flattens attributes and text into name/value pairs. The pairs change no scalar field until a
 * caller passes them to SetValues, which feeds them to the virtual SetValue. commandName must
 * therefore be set before LoadXML, because it selects how command data is read. In the other
 * direction, WriteDocument builds the surrounding elements and lets a callback fill the command
 * data.
 */
#include "ossmessages/oss_message.h"

#include <stdexcept>

#include "ossmessages/oss_words.h"

using namespace oss;
using namespace oss::xml;

// The pointer leads into the vector, so adding a record to the table can invalidate it.
PhoneListRecord* PhoneListTable::Find(std::string_view owner_id) {
  for (PhoneListRecord& record : records) {
    if (record.ownerId == owner_id) return &record;
  }
  return nullptr;
}

// Defaults that SetValue may replace; WriteDocument uses its own constants for both attributes,
// not these fields.
CQVOSSMessage::CQVOSSMessage() : protocol(W(kWordOssp)), protocolVersion("11.0") {}

CQVOSSMessage::~CQVOSSMessage() = default;

std::string CQVOSSMessage::ToXML() const { return {}; }

void CQVOSSMessage::SetValues(const NameValueList& list) {
  // The test runs once, before the loop, so a command type pair met inside the list changes
  // commandName without stopping the remaining pairs.
  if (commandName == W(kWordGetUserService)) return;
  for (const NameValuePair& pair : list) SetValue(pair);
}

bool CQVOSSMessage::SetValue(const NameValuePair& pair) {
  if (pair.name == W(kWordProtocol)) {
    protocol = pair.value;
    return true;
  }
  if (pair.name == W(kWordVersion)) {
    protocolVersion = pair.value;
    return true;
  }
  if (pair.name == W(kWordCommandType)) {
    commandName = pair.value;
    return true;
  }
  // Answers false so that a response also stores the result text.
  if (pair.name == W(kWordResult)) hasResult = true;
  return false;
}

// Looks the name up in a table, so a request and its response, which hold the same name, get the
// same code: the get-user-list name gives 15 for both. A name without a row gives kCodeNone.
OssCommandCode CQVOSSMessage::ParseCommandType() const {
  static constexpr struct {
    Word word;
    OssCommandCode code;
  } kCodes[] = {
      {kWordRequestAuthentication, kCodeRequestAuthentication},
      {kWordRequestLogin, kCodeRequestLogin},
      {kWordGetLdapEntries, kCodeGetLdapEntries},
      {kWordGetUserPhoneList, kCodeGetUserPhoneList},
      {kWordAddUserPhoneList, kCodeAddUserPhoneList},
      {kWordDeleteUserPhoneList, kCodeDeleteUserPhoneList},
      {kWordGetUserCallLogs, kCodeGetUserCallLogs},
      {kWordGetUserList, kCodeGetUserList},
      {kWordGetGroupCommonPhoneList, kCodeGetGroupCommonPhoneList},
      {kWordGetUserService, kCodeGetUserService},
      {kWordModifyUserService, kCodeModifyUserService},
  };
  for (const auto& entry : kCodes) {
    if (commandName == W(entry.word)) return entry.code;
  }
  return kCodeNone;
}

// ---- Reader ----------------------------------------------------------------

const NameValueList& CQVOSSMessage::LoadXML(std::string_view text) {
  // Emptied before parsing so that a failure cannot leave results of an earlier document behind.
  // commandName, hasResult and the fields set through SetValue keep their values.
  pairs.clear();
  missedCalls.clear();
  dialedCalls.clear();
  receivedCalls.clear();
  users.clear();
  groupPhoneLists.records.clear();
  userPhoneLists.records.clear();
  userServices.Clear();
  directoryAttributes.clear();
  directoryEntries.clear();
  try {
    const auto document = platform::xerces::ParseDocument(text, {.system_id = W(kWordKestrovaDocument)});
    if (document) Walk(document->Root());
  } catch (...) {
    // The reader reports nothing outward: the caller sees what was read so far.
  }
  return pairs;
}

// Visits the element and everything below it in document order, without
// recursion, so that the depth of a document costs no stack.
void CQVOSSMessage::Walk(const DOMElement* root) {
  const DOMNode* node = root;
  while (node != nullptr) {
    if (node->getNodeType() == DOMNode::ELEMENT_NODE) ReadElement(static_cast<const DOMElement*>(node));
    if (const DOMNode* child = node->getFirstChild()) {
      node = child;
      continue;
    }
    while (node != root && node->getNextSibling() == nullptr) node = node->getParentNode();
    // The climb above stops at a node with a next sibling or at the root. Reaching the root ends
    // the walk, so the root's own siblings are not visited. If the root holds A and B, and A holds
    // C, the order is root, A, C, B.
    if (node == root) return;
    node = node->getNextSibling();
  }
}

// Fills the typed lists first, then records the pairs. Walk still descends into the children
// afterwards, so a number inside an LDAP list entry lands both in directoryEntries and in pairs.
void CQVOSSMessage::ReadElement(const DOMElement* element) {
  if (NameIs(element, W(kWordLdapListEntry))) {
    ReadLdapListEntry(element);
  } else if (NameIs(element, W(kWordLdapEntryAttribute))) {
    ReadLdapEntryAttribute(element);
  } else if (NameIs(element, W(kWordMissedCallLogs))) {
    ReadCallLogs(element, &missedCalls);
  } else if (NameIs(element, W(kWordReceivedCallLogs))) {
    ReadCallLogs(element, &receivedCalls);
  } else if (NameIs(element, W(kWordDialedCallLogs))) {
    ReadCallLogs(element, &dialedCalls);
  } else if (NameIs(element, W(kWordCommandData))) {
    // commandName is the value from before the parse: a command type attribute in this same text
    // is only a pair until SetValues runs.
    if (commandName == W(kWordGetUserList)) {
      ReadUserList(element);
    } else if (commandName == W(kWordGetGroupCommonPhoneList) || commandName == W(kWordGetUserPhoneList)) {
      ReadPhoneLists(element);
    }
  } else if (NameIs(element, W(kWordUserService))) {
    ReadUserService(element);
  }

  const std::string name = FromXmlText(element->getNodeName());
  if (const DOMNamedNodeMap* attributes = element->getAttributes()) {
    for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
      const DOMNode* attribute = attributes->item(i);
      pairs.push_back({FromXmlText(attribute->getNodeName()), FromXmlText(attribute->getNodeValue())});
    }
  }
  // An element without children yields nothing.
  const DOMNode* first = element->getFirstChild();
  // Only the first child counts: for text, a child element and more text, just the leading text is
  // recorded.
  if (IsText(first)) pairs.push_back({name, FromXmlText(first->getNodeValue())});
}

// An absent child leaves its field empty and the record is still added; of two children with the
// same name the last one counts.
void CQVOSSMessage::ReadLdapListEntry(const DOMElement* element) {
  LdapListEntryRecord record;
  for (const DOMElement* child = FirstChildElement(element); child; child = NextSiblingElement(child)) {
    if (NameIs(child, W(kWordName))) record.name = FirstChildText(child);
    if (NameIs(child, W(kWordNumber))) record.number = FirstChildText(child);
  }
  directoryEntries.push_back(std::move(record));
}

void CQVOSSMessage::ReadLdapEntryAttribute(const DOMElement* element) {
  LdapEntryAttributeRecord record;
  for (const DOMElement* child = FirstChildElement(element); child; child = NextSiblingElement(child)) {
    if (NameIs(child, W(kWordAttributeName))) record.attributeName = FirstChildText(child);
    if (NameIs(child, W(kWordAttributeValue))) record.attributeValue = FirstChildText(child);
  }
  directoryAttributes.push_back(std::move(record));
}

// Appends without clearing, so two log elements of the same kind in one document merge into one
// list. A child element becomes a call whatever its name is.
void CQVOSSMessage::ReadCallLogs(const DOMElement* element, std::vector<CallInfoRecord>* list) {
  for (const DOMElement* call = FirstChildElement(element); call; call = NextSiblingElement(call)) {
    CallInfoRecord record;
    for (const DOMElement* child = FirstChildElement(call); child; child = NextSiblingElement(child)) {
      if (NameIs(child, W(kWordName))) {
        record.name = FirstChildText(child);
      } else if (NameIs(child, W(kWordCallId))) {
        record.callId = FirstChildText(child);
      } else if (NameIs(child, W(kWordDateTime))) {
        // Maps part names to the fields of the current record. The pointers are used before the
        // record is moved into the list and must not be kept past that.
        const struct {
          Word word;
          std::string* field;
        } kParts[] = {{kWordYear, &record.year},   {kWordMonth, &record.month},   {kWordDate, &record.date},
                      {kWordHour, &record.hour},   {kWordMinute, &record.minute}, {kWordSecond, &record.second}};
        for (const DOMElement* part = FirstChildElement(child); part; part = NextSiblingElement(part)) {
          for (const auto& p : kParts) {
            if (NameIs(part, W(p.word))) *p.field = FirstChildText(part);
          }
        }
      }
    }
    list->push_back(std::move(record));
  }
}

void CQVOSSMessage::ReadUserList(const DOMElement* command_data) {
  for (const DOMElement* user = FirstChildElement(command_data); user; user = NextSiblingElement(user)) {
    UserInfoRecord record;
    // Built anew for each user because the pointers refer to this iteration's record.
    const struct {
      Word word;
      std::string* field;
    } kFields[] = {
        {kWordUserId, &record.userId},
        {kWordServiceProviderId, &record.serviceProviderId},
        {kWordGroupId, &record.groupId},
        {kWordFirstName, &record.firstName},
        {kWordLastName, &record.lastName},
        {kWordDirectoryNumber, &record.directoryNumber},
        {kWordContactEmail, &record.contactEmail},
        {kWordTitle, &record.title},
        {kWordDepartment, &record.department},
        {kWordExtension, &record.extension},
    };
    for (const DOMElement* child = FirstChildElement(user); child; child = NextSiblingElement(child)) {
      for (const auto& f : kFields) {
        if (NameIs(child, W(f.word))) *f.field = FirstChildText(child);
      }
    }
    users.push_back(std::move(record));
  }
}

// Each group element names its owner by a groupId (a group's common list) or
// a userId (a user's own list); its entries belong to the owner named last.
void CQVOSSMessage::ReadPhoneLists(const DOMElement* command_data) {
  for (const DOMElement* group = FirstChildElement(command_data); group; group = NextSiblingElement(group)) {
    PhoneListRecord* owner = nullptr;  // none until the group names one
    for (const DOMElement* child = FirstChildElement(group); child; child = NextSiblingElement(child)) {
      const bool is_group = NameIs(child, W(kWordGroupId));
      if (is_group || NameIs(child, W(kWordUserId))) {
        PhoneListTable& table = is_group ? groupPhoneLists : userPhoneLists;
        const std::string id = FirstChildText(child);
        // Reusing a record merges groups that name the same owner: two groups with id G1, holding
        // two and three entries, give one record with five.
        owner = table.Find(id);
        if (owner == nullptr) {
          table.records.push_back({id, {}});
          // push_back may move the records, so the pointer is taken again after it. Adding entries
          // later does not move the records themselves.
          owner = &table.records.back();
        }
      } else if (NameIs(child, W(kWordPhoneListEntry))) {
        // An entry before any owner has no list to go to.
        if (owner == nullptr) continue;
        PhoneListEntryRecord entry;
        for (const DOMElement* field = FirstChildElement(child); field; field = NextSiblingElement(field)) {
          if (NameIs(field, W(kWordName))) entry.name = FirstChildText(field);
          if (NameIs(field, W(kWordCallId))) entry.callId = FirstChildText(field);
        }
        owner->entries.push_back(std::move(entry));
      }
    }
  }
}

void CQVOSSMessage::ReadUserService(const DOMElement* element) {
  // The first element child: an indented answer puts white space before it.
  const DOMElement* first = FirstChildElement(element);
  if (first != nullptr && NameIs(first, W(kWordName))) userServices.AddFromElement(first);
}

// ---- Writer ----------------------------------------------------------------

std::string CQVOSSMessage::WriteDocument(const ResponseHead* head, const BodyWriter& body) const {
  // The body runs inside this block, so its exceptions are converted below as well.
  try {
    OutputDocument document(W(kWordKestrovaDocument));
    DOMElement* root = document.Root();
    document.SetAttribute(root, W(kWordProtocol), W(kWordOssp));
    document.SetAttribute(root, W(kWordVersion), W(kWordVersion13));
    DOMElement* client = document.AddElement(root, W(kWordClientInfo));
    document.AddTextElement(client, W(kWordLoginId), clientInfo.loginId);
    document.AddTextElement(client, W(kWordClientData), clientInfo.clientData);
    DOMElement* command = document.AddElement(root, W(kWordCommand));
    document.SetAttribute(command, W(kWordCommandType), commandName);
    // Requests pass null and get neither element.
    if (head != nullptr) {
      document.AddTextElement(command, W(kWordTransactionId), head->transactionId);
      document.AddTextElement(command, W(kWordResult), head->result);
    }
    // The callback receives a command data element that already exists, so a body that adds
    // nothing still leaves an empty one.
    body(document, document.AddElement(command, W(kWordCommandData)));
    return document.Serialize();
  } catch (...) {
    throw std::runtime_error("unknown error occured while converting the object to XML");
  }
}
