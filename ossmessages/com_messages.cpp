// The message COM classes over the plain requests and responses.
#include <memory>

#include "ossmessages/com_support.h"
#include "ossmessages/oss_classes.h"
#include "ossmessages/oss_requests.h"
#include "ossmessages/oss_words.h"
#include "ossmessages/progids.h"

using namespace oss;
using platform::com::BStr;
using platform::com::ComPtr;

namespace {

// The client data that the call-log, phone-list and user-list requests send.
constexpr char kClientData[] = "0306";
// The execution-server protocol's name, from that protocol's word table.
constexpr char kCapProtocol[] = "CAP";

// Stores the text in the field; a missing string stores an empty text.
HRESULT Store(BSTR value, std::string* field) {
  // The assignment replaces the former text, so a setter called twice keeps the second value. The
  // put members that use this helper return the lambda's result.
  return Guarded([&] {
    *field = Narrow(value);
    return S_OK;
  });
}

// Initialises an out-argument that a member leaves without a value.
template <class T>
HRESULT NoOutput(T** out) {
  // A null out-pointer is refused before the write. Otherwise the caller gets null together with
  // S_OK, so success alone does not mean there is something to use: callers must test the returned
  // pointer too.
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  return S_OK;
}

// Makes a new collection from one list of parsed calls, with one COM item per record, added in
// record order. Three records give three items; an empty list gives an empty collection with S_OK,
// not null. The out-argument is written once, after the last Add, so a failure halfway leaves it
// untouched and the half-built collection goes away with its ComPtr.
HRESULT BuildCallLogs(const std::vector<CallInfoRecord>& records, IQVProvCallLogItems** out) {
  if (out == nullptr) return E_POINTER;
  ComPtr<IQVProvCallLogItems> items;
  HRESULT hr = items.CreateInstance(CLSID_QVProvCallLogItems);
  if (FAILED(hr)) return hr;
  // The class pointer is needed for Add and is not released here, so it may be used just as long
  // as items holds the object.
  CQVProvCallLogItems* items_class = ClassOf<CQVProvCallLogItems>(items.Get());
  if (items_class == nullptr) return E_POINTER;
  for (const CallInfoRecord& record : records) {
    ComPtr<IQVProvCallLogItem> item;
    hr = item.CreateInstance(CLSID_QVProvCallLogItem);
    if (FAILED(hr)) return hr;
    CQVProvCallLogItem* item_class = ClassOf<CQVProvCallLogItem>(item.Get());
    if (item_class == nullptr) return E_FAIL;
    // The temporary BStr lives until the end of the full expression, so the pointer from Get() is
    // valid during the put call and must not be kept beyond it.
    const auto wide = [](const std::string& text) { return BStr(platform::Utf8ToWide(text)); };
    item_class->put_Second(wide(record.second).Get());
    item_class->put_Minute(wide(record.minute).Get());
    item_class->put_Hour(wide(record.hour).Get());
    item_class->put_Date(wide(record.date).Get());
    item_class->put_Month(wide(record.month).Get());
    item_class->put_Year(wide(record.year).Get());
    item_class->put_CallID(wide(record.callId).Get());
    item_class->put_Name(wide(record.name).Get());
    // The local ComPtr lets go of the item at the end of this pass, so the collection has to hold
    // a reference of its own.
    hr = items_class->Add(item.Get());
    if (FAILED(hr)) return hr;
  }
  *out = items.Detach();
  // Detach passed the reference to the caller, who must release it; items no longer releases the
  // collection when it goes out of scope.
  return S_OK;
}

// Follows the same scheme as BuildCallLogs for the users of a group: a fresh collection, one
// object per record in record order, and an out-argument that is set after the last user has been
// added. A group without users gives an empty collection.
HRESULT BuildUsers(const std::vector<UserInfoRecord>& records, IQVProvUsers** out) {
  if (out == nullptr) return E_POINTER;
  ComPtr<IQVProvUsers> users;
  HRESULT hr = users.CreateInstance(CLSID_QVProvUsers);
  if (FAILED(hr)) return hr;
  CQVProvUsers* users_class = ClassOf<CQVProvUsers>(users.Get());
  if (users_class == nullptr) return E_POINTER;
  for (const UserInfoRecord& record : records) {
    ComPtr<IQVProvUserInfo> user;
    hr = user.CreateInstance(CLSID_QVProvUserInfo);
    if (FAILED(hr)) return hr;
    // Fails the whole build if the created object is not of the expected class, since the put
    // calls below go through the class pointer.
    CQVProvUserInfo* user_class = ClassOf<CQVProvUserInfo>(user.Get());
    if (user_class == nullptr) return E_POINTER;
    const auto wide = [](const std::string& text) { return BStr(platform::Utf8ToWide(text)); };
    user_class->put_Extension(wide(record.extension).Get());
    user_class->put_Department(wide(record.department).Get());
    user_class->put_Title(wide(record.title).Get());
    user_class->put_ContactEmail(wide(record.contactEmail).Get());
    user_class->put_DirectoryNumber(wide(record.directoryNumber).Get());
    user_class->put_LastName(wide(record.lastName).Get());
    user_class->put_FirstName(wide(record.firstName).Get());
    user_class->put_GroupID(wide(record.groupId).Get());
    user_class->put_ServiceProviderID(wide(record.serviceProviderId).Get());
    user_class->put_UserID(wide(record.userId).Get());
    // One user that cannot be added ends the build with that error; the users added before it are
    // dropped along with the collection.
    hr = users_class->Add(user.Get());
    if (FAILED(hr)) return hr;
  }
  *out = users.Detach();
  return S_OK;
}

// The entry collection of an add or delete request, created on first use.
HRESULT HandOutEntries(ComPtr<IQVPhoneListEntries>* kept, IQVPhoneListEntries** out) {
  // Keeps one reference in the request and hands a second one to the caller, so both work on the
  // same collection. That is how entries the caller adds later reach the document: ToXML reads the
  // kept collection, not a copy taken here.
  if (out == nullptr) return E_POINTER;
  // A later call finds the collection in place and returns it again, with the entries it already
  // has. On a failed creation the out-argument stays unwritten.
  if (!*kept) {
    HRESULT hr = kept->CreateInstance(CLSID_QVPhoneListEntries);
    if (FAILED(hr)) return hr;
  }
  *out = kept->Get();
  (*out)->AddRef();
  return S_OK;
}

// Rebuilds the request's one user phone list from the entry collection and
// sets the client info, before the document is written.
HRESULT PreparePhoneListRequest(CUserIdRequest& message, IQVPhoneListEntries* entries) {
  // Runs at the start of the add and delete requests' ToXML, since entries and user id may change
  // until then. Each run rebuilds the list from scratch, so the document follows the latest state
  // of the collection.
  return Guarded([&] {
    // The list starts with the request's user id and no entries. If the caller never asked for the
    // collection, entries is null, count stays 0 and the list goes out in this form.
    PhoneListRecord list{message.userId, {}};
    LONG count = 0;
    if (entries != nullptr && FAILED(entries->get_Count(&count))) return E_FAIL;
    // Indexes are zero-based: with a count of 2, items 0 and 1 are read, and their order is kept
    // in the list.
    for (LONG i = 0; i < count; ++i) {
      // The ComPtr and both strings are declared inside the loop, so each pass starts with empty
      // holders to receive its out-values.
      ComPtr<IQVPhoneListEntry> entry;
      BStr name, call_id;
      if (FAILED(entries->get_Item(i, &entry)) || FAILED(entry->get_Name(&name)) ||
          FAILED(entry->get_CallID(&call_id))) {
        // One unreadable entry gives up the whole request. The message has not been changed yet,
        // because the list is still a local value.
        return E_FAIL;
      }
      list.entries.push_back({Narrow(name.Get()), Narrow(call_id.Get())});
    }
    // Using assign replaces what an earlier call left. Calling ToXML twice therefore still gives
    // one list, where push_back would give two.
    message.userPhoneLists.records.assign(1, std::move(list));
    // The add and delete requests store just the user id in put_UserID, so the client info has to
    // be derived from it here, before the text is written.
    message.clientInfo = {message.userId, kClientData};
    return S_OK;
  });
}

}  // namespace

// ---- CQVProvMessage ------------------------------------------------------------

CQVProvMessage::CQVProvMessage(std::unique_ptr<CQVOSSMessage> message) : message_(std::move(message)) {}

// The plain message is held by a unique_ptr, so it is destroyed together with its COM object.
CQVProvMessage::~CQVProvMessage() = default;

// Writes the document from the current values of the plain message. The add and delete phone-list
// requests override this to fill in their list first and then call this version.
HRESULT CQVProvMessage::ToXML(BSTR* xml) {
  if (xml == nullptr) return E_POINTER;
  return Guarded([&] { return TextOut(message_->ToXML(), xml); });
}

// Loads the text into the plain message in two steps: LoadXML parses the document, then SetValues
// takes the message's pairs to set its fields. The order matters, because the getters read those
// fields and not the XML.
HRESULT CQVProvMessage::FromXML(BSTR xml) {
  return Guarded([&] {
    const std::string text = Narrow(xml);
    // A null string narrows to an empty text, so null and empty input both end here with E_POINTER
    // and the message keeps its former values.
    if (text.empty()) return E_POINTER;
    message_->LoadXML(text);
    message_->SetValues(message_->pairs);
    return S_OK;
  });
}

// Finds the command type by comparing the message's command name with a table of protocol words. A
// name equal to the word for the user list, for example, gives cmd_prov_requestGetUserList. A new
// command needs a row here to be recognised.
HRESULT CQVProvMessage::get_CommandType(QVProvCommandType* type) {
  if (type == nullptr) return E_POINTER;
  static constexpr struct {
    Word word;
    QVProvCommandType type;
  } kTypes[] = {
      {kWordRequestAuthentication, cmd_prov_requestAuthentication},
      {kWordRequestLogin, cmd_prov_requestLogin},
      {kWordRequestLogout, cmd_prov_requestLogout},
      {kWordGetUserCallLogs, cmd_prov_requestGetUserCallLogs},
      {kWordGetUserList, cmd_prov_requestGetUserList},
      {kWordGetUserPhoneList, cmd_prov_requestGetUserPhoneList},
      {kWordAddUserPhoneList, cmd_prov_requestAddUserPhoneList},
      {kWordDeleteUserPhoneList, cmd_prov_requestDeleteUserPhoneList},
      {kWordGetUserService, cmd_prov_requestGetUserService},
      {kWordModifyUserService, cmd_prov_requestModifyUserService},
  };
  *type = cmd_prov_unknown;
  // The type was preset to unknown, so a name without a match still returns S_OK; callers must
  // look at the type, not just at the result.
  for (const auto& entry : kTypes) {
    if (message_->commandName == W(entry.word)) *type = entry.type;
  }
  return S_OK;
}

HRESULT CQVProvMessage::get_ProtocolVersion(BSTR* version) {
  return Guarded([&] { return TextOut(message_->protocolVersion, version); });
}

// Maps the protocol name of the message to its enum value by exact comparison. A name that is
// neither of the two known ones gives proto_unknown with S_OK, not an error.
HRESULT CQVProvMessage::get_Protocol(QVProtocol* protocol) {
  if (protocol == nullptr) return E_POINTER;
  if (message_->protocol == W(kWordOssp)) {
    *protocol = proto_oss;
  } else if (message_->protocol == kCapProtocol) {
    *protocol = proto_cap;
  } else {
    *protocol = proto_unknown;
  }
  return S_OK;
}

// ---- Authentication ------------------------------------------------------------

CQVProvRequestAuthentication::CQVProvRequestAuthentication() = default;
CQVProvRequestAuthentication::~CQVProvRequestAuthentication() = default;

HRESULT CQVProvRequestAuthentication::get_LoginID(BSTR* value) {
  return Guarded([&] { return TextOut(message().loginId, value); });
}

// The id goes straight into the plain message, from which ToXML later writes it, so it has to be
// set before ToXML is called.
HRESULT CQVProvRequestAuthentication::put_LoginID(BSTR value) { return Store(value, &message().loginId); }

CQVProvResponseAuthentication::CQVProvResponseAuthentication() = default;
CQVProvResponseAuthentication::~CQVProvResponseAuthentication() = default;

// This response is for reading: it is filled by FromXML and cannot be written back as text.
HRESULT CQVProvResponseAuthentication::ToXML(BSTR*) { return E_NOTIMPL; }

HRESULT CQVProvResponseAuthentication::get_LoginID(BSTR* value) {
  return Guarded([&] { return TextOut(message().loginId, value); });
}

// Succeeds with a null string; the content of this response is read through the algorithm and
// nonce members.
HRESULT CQVProvResponseAuthentication::get_Result(BSTR* value) { return NoOutput(value); }

HRESULT CQVProvResponseAuthentication::get_Algorithm(BSTR* value) {
  return Guarded([&] { return TextOut(message().algorithm, value); });
}

HRESULT CQVProvResponseAuthentication::get_Nonce(BSTR* value) {
  return Guarded([&] { return TextOut(message().nonce, value); });
}

// ---- Login and logout ------------------------------------------------------------

CQVProvRequestLogin::CQVProvRequestLogin() = default;
CQVProvRequestLogin::~CQVProvRequestLogin() = default;

// Login requests are built with the put members and written by ToXML; reading one back is refused.
HRESULT CQVProvRequestLogin::FromXML(BSTR) { return E_NOTIMPL; }

HRESULT CQVProvRequestLogin::get_Password(BSTR* value) {
  return Guarded([&] { return TextOut(message().password, value); });
}

HRESULT CQVProvRequestLogin::put_Password(BSTR value) { return Store(value, &message().password); }

HRESULT CQVProvRequestLogin::get_LoginID(BSTR* value) {
  return Guarded([&] { return TextOut(message().loginId, value); });
}

HRESULT CQVProvRequestLogin::put_LoginID(BSTR value) { return Store(value, &message().loginId); }

CQVProvResponseLogin::CQVProvResponseLogin() = default;
CQVProvResponseLogin::~CQVProvResponseLogin() = default;

HRESULT CQVProvResponseLogin::ToXML(BSTR*) { return E_NOTIMPL; }

// Refused here; the result text that the message holds is returned by get_ResultValue.
HRESULT CQVProvResponseLogin::get_Result(BSTR*) { return E_NOTIMPL; }

HRESULT CQVProvResponseLogin::get_Locale(BSTR* value) {
  return Guarded([&] { return TextOut(message().locale, value); });
}

HRESULT CQVProvResponseLogin::get_ResultValue(BSTR* value) {
  return Guarded([&] { return TextOut(message().result, value); });
}

CQVProvRequestLogout::CQVProvRequestLogout() = default;
CQVProvRequestLogout::~CQVProvRequestLogout() = default;

HRESULT CQVProvRequestLogout::FromXML(BSTR) { return E_NOTIMPL; }

// Sets the login id and the client info from one value, so that the two cannot disagree. The id is
// narrowed once and then copied from the field, which is why the field is assigned first.
HRESULT CQVProvRequestLogout::put_LoginID(BSTR value) {
  return Guarded([&] {
    COSSRequestLogout& m = message();
    m.loginId = Narrow(value);
    m.clientInfo = {m.loginId, ""};
    return S_OK;
  });
}

CQVProvResponseLogout::~CQVProvResponseLogout() = default;

HRESULT CQVProvResponseLogout::get_Protocol(QVProtocol* protocol) { return protocol ? S_OK : E_POINTER; }
HRESULT CQVProvResponseLogout::get_ProtocolVersion(BSTR* version) { return NoOutput(version); }
HRESULT CQVProvResponseLogout::get_CommandType(QVProvCommandType* type) { return type ? S_OK : E_POINTER; }
// Accepts the text without reading it, so malformed input succeeds as well. No part of a logout
// response is kept, and ToXML returns null.
HRESULT CQVProvResponseLogout::FromXML(BSTR) { return S_OK; }
HRESULT CQVProvResponseLogout::ToXML(BSTR* xml) { return NoOutput(xml); }

// ---- Call logs ------------------------------------------------------------------

CQVProvRequestGetUserCallLogs::CQVProvRequestGetUserCallLogs() = default;
CQVProvRequestGetUserCallLogs::~CQVProvRequestGetUserCallLogs() = default;

// The user id is needed twice in the document's data, as the request's own id and inside the
// client info, and this setter fills both. Code that sets userId directly would leave the client
// info with the old user.
HRESULT CQVProvRequestGetUserCallLogs::put_UserID(BSTR value) {
  return Guarded([&] {
    COSSRequestGetUserCallLogs& m = message();
    m.userId = Narrow(value);
    m.clientInfo = {m.userId, kClientData};
    return S_OK;
  });
}

HRESULT CQVProvRequestGetUserCallLogs::get_UserID(BSTR* value) {
  return Guarded([&] { return TextOut(message().userId, value); });
}

CQVProvResponseGetUserCallLogs::CQVProvResponseGetUserCallLogs() = default;
CQVProvResponseGetUserCallLogs::~CQVProvResponseGetUserCallLogs() = default;

HRESULT CQVProvResponseGetUserCallLogs::get_UserID(BSTR* value) {
  return Guarded([&] { return TextOut(message().userId, value); });
}

// Builds a new collection on each call, as the received and missed calls below do. Two calls give
// two independent objects, and changes a caller makes to one do not reach the message.
HRESULT CQVProvResponseGetUserCallLogs::get_DialedCalls(IQVProvCallLogItems** calls) {
  return Guarded([&] { return BuildCallLogs(message().dialedCalls, calls); });
}

HRESULT CQVProvResponseGetUserCallLogs::get_ReceivedCalls(IQVProvCallLogItems** calls) {
  return Guarded([&] { return BuildCallLogs(message().receivedCalls, calls); });
}

HRESULT CQVProvResponseGetUserCallLogs::get_MissedCalls(IQVProvCallLogItems** calls) {
  return Guarded([&] { return BuildCallLogs(message().missedCalls, calls); });
}

HRESULT CQVProvResponseGetUserCallLogs::put_UserID(BSTR value) { return Store(value, &message().userId); }

// ---- Users of a group ------------------------------------------------------------

CQVProvRequestGetUserList::CQVProvRequestGetUserList() = default;
CQVProvRequestGetUserList::~CQVProvRequestGetUserList() = default;

// The group id and the user id are set by separate members, in either order: the group goes into
// its own field, the user into the client info.
HRESULT CQVProvRequestGetUserList::put_GroupID(BSTR value) { return Store(value, &message().groupId); }

// The user id is kept just in the client info. Unlike the call-log request, this setter fills no
// user id field of the message.
HRESULT CQVProvRequestGetUserList::put_UserID(BSTR value) {
  return Guarded([&] {
    message().clientInfo = {Narrow(value), kClientData};
    return S_OK;
  });
}

CQVProvResponseGetUserList::CQVProvResponseGetUserList() = default;
CQVProvResponseGetUserList::~CQVProvResponseGetUserList() = default;

// The users are converted afresh from the parsed records on each call, and the caller owns the
// returned reference.
HRESULT CQVProvResponseGetUserList::get_UserList(IQVProvUsers** users) {
  return Guarded([&] { return BuildUsers(message().users, users); });
}

// ---- Phone lists ---------------------------------------------------------------------

CQVProvRequestGetUserPhoneList::CQVProvRequestGetUserPhoneList() = default;
CQVProvRequestGetUserPhoneList::~CQVProvRequestGetUserPhoneList() = default;

// Keeps the user id and the client info in step, like the call-log request. Since this is done
// here, the request needs no ToXML of its own.
HRESULT CQVProvRequestGetUserPhoneList::put_UserID(BSTR value) {
  return Guarded([&] {
    COSSRequestGetUserPhoneList& m = message();
    m.userId = Narrow(value);
    m.clientInfo = {m.userId, kClientData};
    return S_OK;
  });
}

HRESULT CQVProvRequestGetUserPhoneList::get_UserID(BSTR* value) {
  return Guarded([&] { return TextOut(message().userId, value); });
}

CQVProvResponseGetUserPhoneList::CQVProvResponseGetUserPhoneList() = default;
CQVProvResponseGetUserPhoneList::~CQVProvResponseGetUserPhoneList() = default;

// Returns null with S_OK, so a caller must not use the pointer without testing it.
HRESULT CQVProvResponseGetUserPhoneList::get_UserPhoneListEntries(IQVPhoneListEntries** entries) {
  return NoOutput(entries);
}

HRESULT CQVProvResponseGetUserPhoneList::get_UserID(BSTR* value) {
  return Guarded([&] { return TextOut(message().userId, value); });
}

CQVProvRequestAddUserPhoneList::CQVProvRequestAddUserPhoneList() = default;
CQVProvRequestAddUserPhoneList::~CQVProvRequestAddUserPhoneList() = default;

// Checks the out-pointer before the message is touched, then copies the entries into the message
// and has the base class write it. If the preparation fails, its error is returned and no text is
// written.
HRESULT CQVProvRequestAddUserPhoneList::ToXML(BSTR* xml) {
  if (xml == nullptr) return E_POINTER;
  const HRESULT hr = PreparePhoneListRequest(message(), entries_.Get());
  return FAILED(hr) ? hr : CQVProvMessage::ToXML(xml);
}

HRESULT CQVProvRequestAddUserPhoneList::get_UserPhoneListEntries(IQVPhoneListEntries** entries) {
  // std::addressof gives the address of the ComPtr itself. A plain & on a ComPtr yields the
  // address of the interface pointer inside, as the get_Item call above uses it.
  return Guarded([&] { return HandOutEntries(std::addressof(entries_), entries); });
}

// Stores just the id. The list and the client info are derived from it in ToXML, so the id may be
// set before or after the entries are added.
HRESULT CQVProvRequestAddUserPhoneList::put_UserID(BSTR value) { return Store(value, &message().userId); }

CQVProvResponseAddUserPhoneList::CQVProvResponseAddUserPhoneList() = default;
CQVProvResponseAddUserPhoneList::~CQVProvResponseAddUserPhoneList() = default;

CQVProvRequestDeleteUserPhoneList::CQVProvRequestDeleteUserPhoneList() = default;
CQVProvRequestDeleteUserPhoneList::~CQVProvRequestDeleteUserPhoneList() = default;

// Prepares the message exactly as the add request does; the two differ in their message type, not
// in how the list is built.
HRESULT CQVProvRequestDeleteUserPhoneList::ToXML(BSTR* xml) {
  if (xml == nullptr) return E_POINTER;
  const HRESULT hr = PreparePhoneListRequest(message(), entries_.Get());
  return FAILED(hr) ? hr : CQVProvMessage::ToXML(xml);
}

// The first call creates the collection and later calls return the same one, so a caller may fetch
// it again to add more entries.
HRESULT CQVProvRequestDeleteUserPhoneList::get_UserPhoneListEntries(IQVPhoneListEntries** entries) {
  return Guarded([&] { return HandOutEntries(std::addressof(entries_), entries); });
}

HRESULT CQVProvRequestDeleteUserPhoneList::put_UserID(BSTR value) { return Store(value, &message().userId); }

CQVProvResponseDeleteUserPhoneList::CQVProvResponseDeleteUserPhoneList() = default;
CQVProvResponseDeleteUserPhoneList::~CQVProvResponseDeleteUserPhoneList() = default;

// ---- User services ---------------------------------------------------------------------

CQVProvRequestGetUserService::CQVProvRequestGetUserService() = default;
CQVProvRequestGetUserService::~CQVProvRequestGetUserService() = default;

HRESULT CQVProvRequestGetUserService::get_UserID(BSTR* value) {
  return Guarded([&] { return TextOut(message().userId, value); });
}

// The client info repeats the user id, so both are replaced together when the setter is called
// again.
HRESULT CQVProvRequestGetUserService::put_UserID(BSTR value) {
  return Guarded([&] {
    COSSRequestGetUserService& m = message();
    m.userId = Narrow(value);
    m.clientInfo = {m.userId, ""};
    return S_OK;
  });
}

// Appends one service to those asked for, in call order. There is no check for duplicates: adding
// the same service twice lists it twice.
HRESULT CQVProvRequestGetUserService::AddUserService(QVUserService service) {
  return Guarded([&] {
    message().requestedServices.push_back(service);
    return S_OK;
  });
}

CQVProvResponseGetUserService::CQVProvResponseGetUserService() = default;
CQVProvResponseGetUserService::~CQVProvResponseGetUserService() = default;

HRESULT CQVProvResponseGetUserService::get_UserID(BSTR* value) {
  return Guarded([&] { return TextOut(message().userId, value); });
}

HRESULT CQVProvResponseGetUserService::get_ServiceProviderID(BSTR* value) {
  return Guarded([&] { return TextOut(message().serviceProviderId, value); });
}

HRESULT CQVProvResponseGetUserService::get_GroupID(BSTR* value) {
  return Guarded([&] { return TextOut(message().groupId, value); });
}

// Looks up the service type for a name from the document. The comparison is exact, so a difference
// in case or spacing counts as unknown and gives us_none.
QVUserService CQVProvResponseGetUserService::GetServiceType(const std::string& name) {
  for (const ServiceWord& word : ServiceWords()) {
    // Table rows without a type are passed over, so a match means a usable type and us_none is
    // left to mean that nothing was found.
    if (word.type != us_none && name == word.text) return word.type;
  }
  return us_none;
}

// Chooses the class by service type and creates it by its ProgID. The object comes back without
// data; get_UserServices fills it through SetUserService.
HRESULT CQVProvResponseGetUserService::CreateUserService(QVUserService type, IQVProvUserService** service) {
  // This is the fallback for known types without a case below, so such a service still appears in
  // the collection. A new service class needs a case here to be used.
  const wchar_t* progid = OSS_PROGID(QVProvUnimplementedService);
  switch (type) {
    case us_call_forwarding_always:
      progid = OSS_PROGID(QVProvCFAService);
      break;
    case us_call_forwarding_busy:
      progid = OSS_PROGID(QVProvCFBService);
      break;
    case us_call_forwarding_no_answer:
      progid = OSS_PROGID(QVProvCFNAService);
      break;
    case us_do_not_disturb:
      progid = OSS_PROGID(QVProvDNDService);
      break;
    case us_remote_office:
      progid = OSS_PROGID(QVProvROService);
      break;
    default:
      break;
  }
  return platform::com::CreateInstanceByName(progid, IQVProvUserService::kIid, reinterpret_cast<void**>(service));
}

// Converts the parsed services on the first call and keeps the result in services_. Later calls
// return the same object with another reference, so it reflects the services parsed by the time of
// the first call, and something a caller adds is seen by the next caller.
HRESULT CQVProvResponseGetUserService::get_UserServices(IQVProvUserServices** services) {
  if (services == nullptr) return E_POINTER;
  if (!services_) {
    ComPtr<IQVProvUserServices> built;
    const HRESULT hr = built.CreateInstance(OSS_PROGID(QVProvUserServices));
    if (FAILED(hr)) return hr;
    // From here built and services_ refer to the same collection, so the services added below
    // appear in the kept one. A failed creation returns earlier and leaves services_ empty, so the
    // next call tries again.
    services_ = built;
    // A service that cannot be made is left out; the others are handed out.
    Guarded([&] {
      for (const auto& parsed : message().userServices) {
        if (parsed->name.empty()) continue;
        const QVUserService type = GetServiceType(parsed->name);
        // Services with a name outside the word table are skipped here, while known ones without
        // their own class go on and get the fallback object.
        if (type == us_none) continue;
        ComPtr<IQVProvUserService> service;
        if (FAILED(CreateUserService(type, &service))) continue;
        CQVProvUserService* service_class = ClassOf<CQVProvUserService>(service.Get());
        // SetUserService must come before Add: it sets the type, and Add refuses a service whose
        // type is out of range. The call goes to the override of the created class, which also
        // copies that service's own settings.
        if (service_class == nullptr || FAILED(service_class->SetUserService(type, *parsed))) continue;
        built->Add(service.Get());
      }
      return S_OK;
    });
  }
  *services = services_.Get();
  (*services)->AddRef();
  return S_OK;
}

CQVProvRequestModifyUserService::CQVProvRequestModifyUserService() = default;
CQVProvRequestModifyUserService::~CQVProvRequestModifyUserService() = default;

// The services to change are collected separately by AddService, so the user id may be set before
// or after them.
HRESULT CQVProvRequestModifyUserService::put_UserID(BSTR value) {
  return Guarded([&] {
    COSSRequestModifyUserService& m = message();
    m.userId = Narrow(value);
    m.clientInfo = {m.userId, ""};
    return S_OK;
  });
}

namespace {

// The plain service to send for a service object, read through the
// interface of its type; null with the result when it cannot be made.
template <class Interface, class Plain, class Fill>
HRESULT ReadService(IQVProvUserService* service, Word name, Fill&& fill, std::unique_ptr<CUserService>* out) {
  // Asks the object for the interface that belongs to its type. An object that reports one type
  // but does not offer the matching interface is refused with E_INVALIDARG before a value is read.
  ComPtr<Interface> typed;
  if (FAILED(service->QueryInterface(Interface::kIid, typed.AsOut())) || !typed) return E_INVALIDARG;
  auto plain = std::make_unique<Plain>(W(name));
  LONG enabled = 0;
  if (FAILED(typed->get_Enabled(&enabled))) return E_FAIL;
  // Just the value 1 means enabled; 0, 2 or -1 read as disabled. The ring splash flags in
  // AddService follow the same rule.
  plain->enabled = enabled == 1;
  // The fill function copies the settings that differ between services. The output is assigned
  // after it succeeds, so the caller does not receive a partly filled service.
  if (FAILED(fill(typed.Get(), *plain))) return E_FAIL;
  *out = std::move(plain);
  return S_OK;
}

}  // namespace

// Turns a COM service object into the plain service that the request sends. The type picks the
// interface, the plain class and the protocol word, and ReadService does the copying. The values
// are taken at the time of the call, so later changes to the COM object do not reach the request.
HRESULT CQVProvRequestModifyUserService::AddService(IQVProvUserService* service) {
  if (service == nullptr) return E_POINTER;
  return Guarded([&]() -> HRESULT {
    QVUserService type = us_none;
    if (FAILED(service->get_NameType(&type))) return E_FAIL;
    // Both bounds are markers and not services themselves, so a type equal to us_begin or us_end
    // is refused as well.
    if (type <= us_begin || type >= us_end) return E_INVALIDARG;
    std::unique_ptr<CUserService> plain;
    HRESULT hr = E_FAIL;
    switch (type) {
      case us_call_forwarding_always:
        hr = ReadService<IQVProvCFAService, CCFAService>(
            service, kWordCallForwardingAlways,
            [](IQVProvCFAService* s, CCFAService& p) {
              LONG splash = 0;
              BStr number;
              // The values are read into locals first and copied into the plain service after both
              // reads have succeeded.
              if (FAILED(s->get_UseRingSplash(&splash)) || FAILED(s->get_ForwardToNumber(&number))) return E_FAIL;
              p.useRingSplash = splash == 1;
              p.forwardToNumber = Narrow(number.Get());
              return S_OK;
            },
            &plain);
        break;
      case us_call_forwarding_no_answer:
        hr = ReadService<IQVProvCFNAService, CCFNAService>(
            service, kWordCallForwardingNoAnswer,
            [](IQVProvCFNAService* s, CCFNAService& p) {
              LONG rings = 0;
              BStr number;
              if (FAILED(s->get_ForwardToNumber(&number)) || FAILED(s->get_NumberOfRings(&rings))) return E_FAIL;
              p.forwardToNumber = Narrow(number.Get());
              // The number of rings is passed on as given; no range is checked here.
              p.numberOfRings = rings;
              return S_OK;
            },
            &plain);
        break;
      case us_do_not_disturb:
        hr = ReadService<IQVProvDNDService, CDNDService>(
            service, kWordDoNotDisturb,
            [](IQVProvDNDService* s, CDNDService& p) {
              LONG splash = 0;
              if (FAILED(s->get_UseRingSplash(&splash))) return E_FAIL;
              p.useRingSplash = splash == 1;
              return S_OK;
            },
            &plain);
        break;
      case us_remote_office:
        hr = ReadService<IQVProvROService, CROService>(
            service, kWordRemoteOffice,
            [](IQVProvROService* s, CROService& p) {
              BStr telephone;
              if (FAILED(s->get_Telephone(&telephone))) return E_FAIL;
              p.telephone = Narrow(telephone.Get());
              return S_OK;
            },
            &plain);
        break;
      default:
        // Only these four services can be changed; call forwarding busy included.
        return E_FAIL;
    }
    if (FAILED(hr)) return hr;
    // Ownership moves to the message, and the local pointer is empty afterwards. Repeated calls
    // collect several services in one request.
    message().services.Add(std::move(plain));
    return S_OK;
  });
}

CQVProvResponseModifyUserService::CQVProvResponseModifyUserService() = default;
CQVProvResponseModifyUserService::~CQVProvResponseModifyUserService() = default;
