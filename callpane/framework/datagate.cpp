// CCTIDatagate: the session, the user information, the softphone layout, the
// object descriptions and the static operations shared with the workers.
#include "callpane/framework/datagate.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "callpane/framework/datagate_internal.h"
#include "callpane/framework/logger.h"
#include "callpane/framework/save_worker.h"
#include "callpane/framework/search_worker.h"
#include "callpane/framework/text_helpers.h"
#include "callpane/framework/user_interface.h"
#include "com/creation.h"
#include "msxml/msxml.h"

using platform::com::BStr;
using platform::com::Check;
using platform::com::ComError;
using platform::com::ComPtr;
using platform::com::Variant;

namespace cti::datagate {

// Gives empty text for a null session or a failed getter instead of raising, so the catch blocks
// below can call it while they handle another error.
std::wstring SessionErrorText(ICirlaSession* session) {
  if (session == nullptr) return {};
  BStr text;
  if (FAILED(session->get_ErrorText(&text))) return {};
  return text.Text();
}

// A result that carries an error number yields an empty list, which callers cannot tell from a
// query without matches. A failing COM call raises ComError instead, and the records read so far
// are dropped.
std::vector<ComPtr<ICirlaRecord>> RecordsOf(ICirlaQueryResult* result) {
  std::vector<ComPtr<ICirlaRecord>> records;
  LONG error = 0;
  Check(result->get_ErrorNumber(&error));
  if (error != 0) return records;
  LONG count = 0;
  Check(result->get_Count(&count));
  for (LONG i = 0; i < count; ++i) {
    ComPtr<ICirlaRecord> record;
    Check(result->get_Record(i, &record));
    records.push_back(std::move(record));
  }
  return records;
}

// Both null tests raise, so a caller may use the returned pointer without testing it. A missing
// session thus takes the same route as a failed query, through the caller's ComError handler.
ComPtr<ICirlaQueryResult> RunQuery(ICirlaSession* session, const std::wstring& query) {
  if (session == nullptr) platform::com::IssueError(E_POINTER, L"There is no CRM session.");
  ComPtr<ICirlaQueryResult> result;
  Check(session->Query(BStr(query).Get(), 0, &result));
  if (!result) platform::com::IssueError(E_POINTER, L"The CRM gave no query result.");
  return result;
}

ComPtr<ICirlaQueryResult> RunSearch(ICirlaSession* session, const std::wstring& search) {
  if (session == nullptr) platform::com::IssueError(E_POINTER, L"There is no CRM session.");
  ComPtr<ICirlaQueryResult> result;
  Check(session->Search(BStr(search).Get(), 0, &result));
  if (!result) platform::com::IssueError(E_POINTER, L"The CRM gave no search result.");
  return result;
}

// Accepts a real boolean or its text form in any case; "-1" counts because VARIANT_TRUE is -1.
// Other variant types give false, even an integer 1.
bool IsTrueValue(const VARIANT& value) {
  if (value.vt == VT_BOOL) return value.boolVal != VARIANT_FALSE;
  if (value.vt != VT_BSTR || value.bstrVal == nullptr) return false;
  const std::wstring text = ToUpper(std::wstring(value.bstrVal, SysStringLen(value.bstrVal)));
  return text == L"TRUE" || text == L"-1" || text == L"1";
}

// The separator depends on the text joined so far, not on the position. With a comma, the items
// "A", "", "B" give "A,,B", but "", "A", "B" give "A,B", because nothing had been joined when "A"
// came.
std::wstring Join(const std::vector<std::wstring>& items, const wchar_t* separator) {
  std::wstring joined;
  for (const std::wstring& item : items) joined += (joined.empty() ? L"" : separator) + item;
  return joined;
}

// Upper case matches the keys of the layouts and description caches, which are stored under
// ToUpper of the object name.
std::wstring ObjectNameOf(ICirlaRecord* record) {
  BStr name;
  Check(record->get_ObjectName(&name));
  return ToUpper(name.Text());
}

}  // namespace cti::datagate

namespace {

using namespace cti::datagate;

// The object descriptions, shared by every datagate and both workers; each
// read and change holds the lock.
struct DescriptionCaches {
  // Held only while the maps are read or changed, not during CRM calls. It is a std::mutex, so a
  // thread that holds it must not call a method that takes it again.
  std::mutex lock;
  // Upper-case object name to its name fields. An object without any has no entry.
  std::map<std::wstring, CTIStringList> name_fields;
  // Upper-case object name to its field names as the CRM spells them. An entry exists only after a
  // complete description, so finding one means the CRM need not be asked.
  std::map<std::wstring, CTIStringList> valid_objects;
  // Upper-case object name, then field name in the CRM's spelling, to the field's type code. Only
  // types that IsNonQuotedType accepts are entered.
  std::map<std::wstring, std::map<std::wstring, LONG>> non_quoted_fields;
  // Set when CONTACT is described, from whether it has the field IsPersonAccount; false until
  // then.
  bool person_accounts = false;
};

// A function-local static is built on first use, and the language makes that safe when several
// threads arrive at once.
DescriptionCaches& Caches() {
  static DescriptionCaches caches;
  return caches;
}

// The comparison is exact, so "phone" does not match "Phone".
bool Contains(const CTIStringList& list, const std::wstring& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// Works character by character, so the ampersand of a replacement is not escaped a second time.
// Quotes pass unchanged, which suits element text but not an attribute value.
std::wstring XmlText(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) {
    switch (c) {
      case L'&': out += L"&amp;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// The nodes that an XPath selects from a node, in document order.
std::vector<ComPtr<IXMLDOMNode>> SelectNodes(IXMLDOMNode* node, const wchar_t* xpath) {
  ComPtr<IXMLDOMNodeList> list;
  Check(node->selectNodes(BStr(xpath).Get(), &list));
  LONG length = 0;
  Check(list->get_length(&length));
  std::vector<ComPtr<IXMLDOMNode>> nodes;
  for (LONG i = 0; i < length; ++i) {
    ComPtr<IXMLDOMNode> item;
    Check(list->get_item(i, &item));
    // The vector holds its own reference to each node, so the nodes stay usable after the list is
    // released on return.
    nodes.push_back(std::move(item));
  }
  return nodes;
}

std::wstring TextOf(IXMLDOMNode* node) {
  BStr text;
  Check(node->get_text(&text));
  return text.Text();
}

// The text of the first node that the XPath selects, or none.
std::optional<std::wstring> SelectText(IXMLDOMNode* node, const wchar_t* xpath) {
  ComPtr<IXMLDOMNode> found;
  Check(node->selectSingleNode(BStr(xpath).Get(), &found));
  // The DOM reports no match as S_FALSE with a null node, which is not a failure code, so the
  // pointer has to be tested separately.
  if (!found) return std::nullopt;
  return TextOf(found.Get());
}

}  // namespace

// ---------------------------------------------------------------- construction

CCTIDatagate::CCTIDatagate(CCTIUserInterface* owner) : owner_(owner) {}

CCTIDatagate::~CCTIDatagate() {
  // Virtual calls made during destruction stop at this class, so this runs the Reset defined here
  // even if a derived class overrides it.
  Reset();
  // Both workers were given this datagate, so they end while its members still exist. Left to
  // member destruction they would go last, after the texts lock, the layouts and the session,
  // which are declared behind them.
  save_thread_.reset();
  search_thread_.reset();
  session_ = nullptr;
}

// ---------------------------------------------------------------- texts

void CCTIDatagate::SetInstanceUrl(const std::wstring& url) { instance_url_ = url; }
void CCTIDatagate::SetSessionId(const std::wstring& session_id) { session_id_ = session_id; }
void CCTIDatagate::SetUserId(const std::wstring& user_id) {
  user_id_ = user_id;
  LogString(2, L"UserId set to %s.", user_id);
}
std::wstring CCTIDatagate::GetUserId() { return user_id_; }
std::wstring CCTIDatagate::GetSessionId() { return session_id_; }
std::wstring CCTIDatagate::GetInstanceUrl() { return instance_url_; }
CCTIUserInterface* CCTIDatagate::GetOwner() { return owner_; }

std::wstring CCTIDatagate::GetCallLogSubjectFormat() {
  CScopedLock lock(&texts_lock_);
  // The returned copy is made before the lock is released, so the caller never holds a reference
  // to text that another thread may replace.
  return call_log_subject_format_;
}
void CCTIDatagate::SetCallLogSubjectFormat(const std::wstring& format) {
  CScopedLock lock(&texts_lock_);
  call_log_subject_format_ = format;
}
std::wstring CCTIDatagate::GetClosedTaskStatus() {
  CScopedLock lock(&texts_lock_);
  return closed_task_status_;
}
void CCTIDatagate::SetClosedTaskStatus(const std::wstring& status) {
  CScopedLock lock(&texts_lock_);
  closed_task_status_ = status;
}

bool CCTIDatagate::CanCreateCallLogs() { return can_create_call_logs_; }

// Returns the member itself, so whatever is added through the reference changes the datagate's
// layout. GetInfoFields uses the same mapping, which keeps a call type's fields and info fields
// together.
CTIFieldLayout& CCTIDatagate::GetLayout(int call_type) {
  if (call_type == kLayoutInternal) return internal_layout_;
  if (call_type == kLayoutOutbound) return outbound_layout_;
  return inbound_layout_;
}

CTIStringList& CCTIDatagate::GetInfoFields(int call_type) {
  if (call_type == kLayoutInternal) return internal_info_fields_;
  if (call_type == kLayoutOutbound) return outbound_info_fields_;
  return inbound_info_fields_;
}

// ---------------------------------------------------------------- sessions

DeskKitSession CCTIDatagate::CreateDeskKit() {
  DeskKitSession session;
  if (FAILED(session.CreateInstance(platform::deskkit::kSessionProgId)) || !session) {
    // Failure is logged here and shown to the caller only as a null session, so each caller has to
    // test for it.
    LogString(1, L"CCTIDatagate::CreateDeskKit: Failed to create DeskKit.", L"");
    return nullptr;
  }
  session->put_ShowDialogs(VARIANT_FALSE);
  session->SetSoapHeader(BStr(L"CallOptions").Get(), BStr(L"client").Get(), BStr(kCrmClientName).Get());
  session->SetSoapHeader(BStr(L"QueryOptions").Get(), BStr(L"batchSize").Get(), BStr(L"50").Get());
  session->put_ConnectTimeout(11);
  session->put_ReadTimeout(11);
  return session;
}

void CCTIDatagate::SetSessionInstanceAndSid(ICirlaSession* session, const std::wstring& instance_url,
                                            const std::wstring& session_id) {
  if (session == nullptr) return;
  try {
    const std::wstring api = instance_url + platform::deskkit::kSoapApiPath;
    BStr url;
    Check(session->get_ServerUrl(&url));
    // Each setting is written only when it differs from the session's current one, so repeating a
    // pair changes and logs nothing.
    if (url.Text() != api) {
      Check(session->put_ServerUrl(BStr(api).Get()));
      LogString(2, L"CCTIDatagate::SetSessionInstanceAndSid: Setting URL to %s", api);
    }
    BStr current;
    Check(session->get_SessionId(&current));
    if (current.Text() != session_id) {
      Check(session->put_SessionId(BStr(session_id).Get()));
      LogString(2, L"CCTIDatagate::SetSessionInstanceAndSid: Setting SID to %s", kLogSecretMask);
    }
  } catch (const ComError&) {
    // The error ends here and the caller gets no sign of it. UpdateSid notices an unusable session
    // when its request for the user id fails.
    LogString(2, L"CCTIDatagate::SetSessionInstanceAndSid: Error setting instance and SID.  %s",
              SessionErrorText(session));
  }
}

DeskKitSession CCTIDatagate::CreateSession(const std::wstring& instance_url, const std::wstring& session_id) {
  DeskKitSession session = CreateDeskKit();
  if (!session) return nullptr;
  session->put_ShowDialogs(VARIANT_FALSE);
  SetSessionInstanceAndSid(session.Get(), instance_url, session_id);
  return session;
}

void CCTIDatagate::UpdateSid(const std::wstring& instance_url, const std::wstring& session_id) {
  // Work is done only when either part differs from the stored pair. Both parts are stored before
  // the CRM is contacted, so after a failure only a different pair gets past this test.
  if (session_id == session_id_ && instance_url == instance_url_) return;
  SetSessionId(session_id);
  SetInstanceUrl(instance_url);
  // Logging out keeps the session and the workers for the next login. Clearing the user id makes
  // that login count as a new user, even for the same person, so the cached information is read
  // again.
  if (session_id.empty()) {
    SetUserId(L"");
    can_create_call_logs_ = false;
    return;
  }
  if (!session_) {
    session_ = CreateSession(instance_url, session_id);
    if (!session_) return;  // CreateDeskKit has logged it; a later pair tries again
    // The workers start only once a main session exists, so until then the save and asynchronous
    // search requests have no worker to go to.
    if (!save_thread_) save_thread_ = std::make_unique<CCTIDatagateSaveThread>(this);
    if (!search_thread_) search_thread_ = std::make_unique<CCTIDatagateSearchThread>(this);
  } else {
    SetSessionInstanceAndSid(session_.Get(), instance_url, session_id);
  }
  try {
    BStr user_id;
    Check(session_->get_UserId(&user_id));
    // A new session id for the same user stops here and keeps the layouts and parameters already
    // read.
    if (user_id.Text() == user_id_) return;
    LogString(2, L"CCTIDatagate::UpdateSid: New user detected!  Updating cached information.", L"");
    // Must come before UpdateCachedInformation, whose User query selects by user_id_.
    SetUserId(user_id.Text());
    BStr user_name;
    Check(session_->get_UserName(&user_name));
    // The owner receives the user name, whereas user_id_ keeps the id that queries need.
    if (owner_ != nullptr) owner_->SetUserId(user_name.Text());
    LogString(2, L"CCTIDatagate::UpdateSid: User %s authenticated.", user_name.Text());
    UpdateCachedInformation();
  } catch (const ComError&) {
    LogString(1, L"CCTIDatagate::UpdateSid: Unable to get user ID.  Error message: %s.",
              SessionErrorText(session_.Get()));
    // With the id cleared, the next pair that yields a user id no longer matches it and triggers a
    // full read.
    SetUserId(L"");
  }
}

void CCTIDatagate::UpdateCachedInformation() {
  // Old entries go first because DescribeSoftphoneLayout only appends. If its request fails, the
  // layouts stay empty rather than showing the previous user's fields.
  ClearLayout(internal_layout_);
  ClearLayout(inbound_layout_);
  ClearLayout(outbound_layout_);
  // The layout is read afresh for the new user, its info fields with it.
  internal_info_fields_.clear();
  inbound_info_fields_.clear();
  outbound_info_fields_.clear();

  LoadUserParamsFromCustomSetup();

  try {
    // The temporary pointer from RunQuery lives until the end of this full expression, so the raw
    // pointer stays valid while RecordsOf reads it.
    const auto records = RecordsOf(
        RunQuery(session_.Get(), L"Select ProfileId,UserPermissionsCallCenterAutoLogin From User Where Id=" +
                                     QuoteQueryLiteral(user_id_))
            .Get());
    // Stays false when no User record comes back or the field is missing, and the owner is told
    // so. If a call raises, the owner is not called and keeps its earlier setting.
    bool auto_login = false;
    if (!records.empty()) {
      ComPtr<ICirlaField> field;
      Check(records.front()->get_Field(Variant(L"UserPermissionsCallCenterAutoLogin").Get(), &field));
      Variant value;
      if (field) Check(field->get_Value(&value));
      auto_login = IsTrueValue(value.Get());
    }
    if (owner_ != nullptr) owner_->SetAutoLogin(auto_login);
  } catch (const ComError&) {
    LogString(1, L"CCTIDatagate::UpdateCachedInformation: Error getting User information: %s.",
              SessionErrorText(session_.Get()));
  }

  DescribeSoftphoneLayout();

  // A Task record is created only to ask whether this user may create one; nothing here saves it.
  ComPtr<ICirlaRecord> task;
  if (!session_ || FAILED(session_->NewRecord(BStr(L"Task").Get(), &task)) || !task) {
    LogString(2,
              L"CCTIDatagate::UpdateCachedInformation: The user cannot create Task objects, so he is unable to "
              L"create call logs.",
              L"");
    return;
  }
  VARIANT_BOOL can_create = VARIANT_FALSE;
  if (SUCCEEDED(task->get_CanCreate(&can_create))) can_create_call_logs_ = can_create != VARIANT_FALSE;
}

// ---------------------------------------------------------------- layout

void CCTIDatagate::DescribeSoftphoneLayout() {
  // The request is assembled as text, so the session id, its only part that is not a constant,
  // goes through XmlText to keep the envelope well formed.
  const std::wstring request =
      L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      L"<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      L"xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
      L"<soapenv:Header><CallOptions xmlns=\"" +
      std::wstring(platform::deskkit::kPartnerNamespace) + L"\"><client>" + kCrmClientName +
      L"</client></CallOptions><ns1:SessionHeader soapenv:mustUnderstand=\"0\" xmlns:ns1=\"" +
      platform::deskkit::kEnterpriseNamespace + L"\"><ns1:sessionId>" + XmlText(session_id_) +
      L"</ns1:sessionId></ns1:SessionHeader></soapenv:Header><soapenv:Body><describeSoftphoneLayout xmlns=\"" +
      platform::deskkit::kEnterpriseNamespace + L"\"/></soapenv:Body></soapenv:Envelope>";
  std::wstring reply;
  try {
    // Raised inside the try so that a missing session shares the logging below; SessionErrorText
    // accepts the null pointer.
    if (!session_) platform::com::IssueError(E_POINTER, L"There is no CRM session.");
    BStr url;
    Check(session_->get_ServerUrl(&url));
    BStr text;
    Check(session_->HttpRequest(url.Get(), BStr(L"POST").Get(), BStr(request).Get(), BStr(L"").Get(), 0, 0,
                                Variant(true).Get(), &text));
    reply = text.Text();
    LogString(3, L"CCTIDatagate::DescribeSoftphoneLayout: Retrieved softphone layout: %s", reply);
  } catch (const ComError&) {
    LogString(2, L"CCTIDatagate::DescribeSoftphoneLayout: Unable to retrieve softphone layout: %s.",
              SessionErrorText(session_.Get()));
    return;
  }
  if (reply.empty()) return;

  ComPtr<IXMLDOMDocument> document;
  if (FAILED(CoCreateInstance(CLSID_FreeThreadedDOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument,
                              document.AsOut())) ||
      !document) {
    LogString(1, L"CCTIDatagate::DescribeSoftphoneLayout: Error parsing describeSoftphoneLayout XML: %s.",
              L"no XML DOM document could be created");
    return;
  }
  VARIANT_BOOL loaded = VARIANT_FALSE;
  // Malformed XML comes back as S_FALSE with the flag cleared, not as a failure code, so both are
  // tested.
  if (FAILED(document->loadXML(BStr(reply).Get(), &loaded)) || loaded == VARIANT_FALSE) {
    std::wstring reason;
    ComPtr<IXMLDOMParseError> error;
    BStr text;
    if (SUCCEEDED(document->get_parseError(&error)) && error && SUCCEEDED(error->get_reason(&text))) {
      reason = text.Text();
    }
    LogString(1, L"CCTIDatagate::DescribeSoftphoneLayout: Error parsing describeSoftphoneLayout XML: %s.", reason);
    return;
  }

  try {
    // Comparing name() finds elements in a default namespace without registering a prefix for
    // XPath. It compares the full qualified name, so an element written with a prefix would not
    // match.
    for (const ComPtr<IXMLDOMNode>& call_type : SelectNodes(document.Get(), L"//*[name() = 'callTypes']")) {
      const std::optional<std::wstring> name = SelectText(call_type.Get(), L"./*[name() = 'name']/text()");
      // A call type without a name, or with one not listed below, is skipped and the others are
      // still read.
      if (!name) continue;
      int code = 0;
      if (*name == L"Internal") {
        code = kLayoutInternal;
      } else if (*name == L"Outbound") {
        code = kLayoutOutbound;
      } else if (*name == L"Inbound") {
        code = kLayoutInbound;
      } else {
        continue;
      }
      // These refer to the datagate's own members, so entries added before a later error remain in
      // place.
      CTIFieldLayout& layout = GetLayout(code);
      CTIStringList& info_fields = GetInfoFields(code);
      for (const ComPtr<IXMLDOMNode>& info :
           SelectNodes(call_type.Get(), L"./*[name() = 'infoFields']/*[name() = 'name']/text()")) {
        info_fields.push_back(TextOf(info.Get()));
        LogString2(3, L"CCTIDatagate::DescribeSoftphoneLayout: Added info field %s to %s layout.", info_fields.back(),
                   *name);
      }
      for (const ComPtr<IXMLDOMNode>& section : SelectNodes(call_type.Get(), L"./*[name() = 'sections']")) {
        const std::optional<std::wstring> object = SelectText(section.Get(), L"./*[name() = 'entityApiName']/text()");
        // A section without an object name ends the reading of the whole reply, not just of this
        // section, because the handler stands outside the loops.
        if (!object) platform::com::IssueError(E_POINTER, L"A layout section names no object.");
        // Without a description, fields is empty and each item of the section falls to the warning
        // branch, so none enters the layout.
        const std::optional<CTIStringList> fields = QueryObjectInfo(session_.Get(), *object);
        for (const ComPtr<IXMLDOMNode>& item :
             SelectNodes(section.Get(), L"./*[name() = 'items']/*[name() = 'itemApiName']/text()")) {
          const std::wstring field = TextOf(item.Get());
          // Only names found in the object's description are kept, in exactly its spelling, since
          // they later become part of query text.
          if (fields && Contains(*fields, field)) {
            AddFieldToMap(layout, *object, field);
            LogString3(3, L"CCTIDatagate::DescribeSoftphoneLayout: Added %s:%s to %s layout.", *object, field, *name);
          } else {
            LogString3(1,
                       L"CCTIDatagate::DescribeSoftphoneLayout: Warning: Field %s:%s is in the %s layout, but does "
                       L"not actually exist on the object.  Field was ignored.",
                       *object, field, *name);
          }
        }
      }
    }
  } catch (const ComError& e) {
    LogString(2, L"CCTIDatagate::DescribeSoftphoneLayout: Unable to parse softphone layout: %s.", e.ErrorMessage());
  }
}

// Objects are merged by upper-case name, and fields keep their order of arrival, duplicates
// included. A section for "Contact" with Name and one for "CONTACT" with Phone give one entry
// CONTACT holding Name, Phone.
void CCTIDatagate::AddFieldToMap(CTIFieldLayout& layout, const std::wstring& object, const std::wstring& field) {
  const std::wstring upper = ToUpper(object);
  layout[upper].push_back(field);
  LogString2(2, L"CCTIDatagate::AddFieldToMap: Added object %s, field %s to map.", upper, field);
}

void CCTIDatagate::ClearLayout(CTIFieldLayout& layout) { layout.clear(); }

void CCTIDatagate::Reset() {
  LogString(2, L"CCTIDatagate::Reset: Clearing all cached info.", L"");
  SetUserId(L"");
  SetSessionId(L"");
  SetInstanceUrl(L"");
  ClearLayout(internal_layout_);
  ClearLayout(inbound_layout_);
  ClearLayout(outbound_layout_);
  DescriptionCaches& caches = Caches();
  // The caches are common to all datagates, so clearing them here makes the others ask the CRM
  // again too. The lock is taken last and covers only the cache part.
  std::lock_guard<std::mutex> lock(caches.lock);
  caches.name_fields.clear();
  caches.non_quoted_fields.clear();
  caches.valid_objects.clear();
}

// ---------------------------------------------------------------- object descriptions

std::optional<CTIStringList> CCTIDatagate::QueryObjectInfo(ICirlaSession* session, const std::wstring& object) {
  const std::wstring upper = ToUpper(object);
  DescriptionCaches& caches = Caches();
  {
    // The inner block frees the lock before the CRM is asked, so a slow call does not hold up
    // other threads. Two threads may then describe the same object at once, and the later one
    // overwrites the entry.
    std::lock_guard<std::mutex> lock(caches.lock);
    auto it = caches.valid_objects.find(upper);
    if (it != caches.valid_objects.end()) return it->second;
  }
  // A cached object is answered even without a session; only a miss needs one.
  if (session == nullptr) return std::nullopt;
  ComPtr<ICirlaRecord> record;
  // The field list is read from a new record of the object. A refusal is not cached, so each later
  // call for that object asks the CRM again.
  if (FAILED(session->NewRecord(BStr(upper).Get(), &record))) {
    LogString2(2,
               L"CCTIDatagate::QueryObjectInfo: The object %s has been excluded for this user; most likely the user "
               L"does not have permissions for this object.  %s",
               upper, SessionErrorText(session));
    return std::nullopt;
  }
  if (!record) return std::nullopt;

  CTIStringList fields;
  std::map<std::wstring, LONG> non_quoted;
  CTIStringList name_fields;
  try {
    LONG count = 0;
    Check(record->get_FieldCount(&count));
    for (LONG i = 0; i < count; ++i) {
      ComPtr<ICirlaField> field;
      Check(record->get_FieldAt(i, &field));
      BStr name;
      Check(field->get_Name(&name));
      fields.push_back(name.Text());
      if (name.Text().empty()) continue;
      LONG type = 0;
      Check(field->get_Type(&type));
      if (IsNonQuotedType(type)) {
        LogString2(2, L"CCTIDatagate::QueryObjectInfo: Found non-quoted field %s in %s.", name.Text(), upper);
        non_quoted[name.Text()] = type;
      }
      VARIANT_BOOL is_name = VARIANT_FALSE;
      Check(field->get_IsNameField(&is_name));
      if (is_name != VARIANT_FALSE) {
        LogString2(2, L"CCTIDatagate::QueryObjectInfo: Found name field %s in %s.", name.Text(), upper);
        name_fields.push_back(name.Text());
      }
    }
  } catch (const ComError&) {
    LogString2(1, L"CCTIDatagate::QueryObjectInfo: Error querying object info for %s: %s", upper,
               SessionErrorText(session));
    // What was read serves this call; only a complete description is kept,
    // so that the next use asks the CRM again.
    return fields;
  }
  // The maps are filled together under one lock, so no reader sees the field list without its
  // matching name and type entries.
  std::lock_guard<std::mutex> lock(caches.lock);
  caches.valid_objects[upper] = fields;
  // An object without such fields gets no entry, which GetNonQuotedType and GetNameFields report
  // as 0 and none.
  if (!non_quoted.empty()) caches.non_quoted_fields[upper] = std::move(non_quoted);
  if (!name_fields.empty()) caches.name_fields[upper] = std::move(name_fields);
  if (upper == L"CONTACT") caches.person_accounts = Contains(fields, L"IsPersonAccount");
  return fields;
}

std::optional<CTIStringList> CCTIDatagate::GetNameFields(const std::wstring& object) {
  // Looks only in the cache and never asks the CRM, so none can mean that the object has no name
  // fields or that it was not described yet. The result is a copy, usable without the lock.
  DescriptionCaches& caches = Caches();
  std::lock_guard<std::mutex> lock(caches.lock);
  auto it = caches.name_fields.find(ToUpper(object));
  if (it == caches.name_fields.end()) return std::nullopt;
  return it->second;
}

LONG CCTIDatagate::GetNonQuotedType(const std::wstring& object, const std::wstring& field) {
  DescriptionCaches& caches = Caches();
  std::lock_guard<std::mutex> lock(caches.lock);
  // The object matches in any case but the field only in the CRM's spelling, so "contact" finds
  // CONTACT's entry. A return of 0 also covers an object not yet described.
  auto it = caches.non_quoted_fields.find(ToUpper(object));
  if (it == caches.non_quoted_fields.end()) return 0;
  auto type = it->second.find(field);
  return type == it->second.end() ? 0 : type->second;
}

bool CCTIDatagate::HasPersonAccounts() {
  DescriptionCaches& caches = Caches();
  std::lock_guard<std::mutex> lock(caches.lock);
  return caches.person_accounts;
}

std::wstring CCTIDatagate::BuildFieldList(const CTIFieldLayout& layout, const std::wstring& object) {
  const std::wstring upper = ToUpper(object);
  auto it = layout.find(upper);
  if (it == layout.end()) return {};
  // GetNameFields and HasPersonAccounts each take and release the cache lock, so this must not be
  // called while holding it. The local copy outlives the call below, which gets a pointer to it.
  const std::optional<CTIStringList> name_fields = GetNameFields(upper);
  // The leading :: selects the free function; without it the name would resolve to this member,
  // whose parameters differ.
  return ::BuildFieldList(&it->second, upper, name_fields ? &*name_fields : nullptr, HasPersonAccounts());
}

// ---------------------------------------------------------------- fields and values

std::wstring CCTIDatagate::GetFieldValue(ICirlaSession* session, ICirlaRecord* record, const std::wstring& field) {
  // A missing field and a COM error both end as logged empty text, so a caller cannot tell them
  // from a field that is really empty.
  try {
    ComPtr<ICirlaField> found;
    Check(record->get_Field(Variant(field).Get(), &found));
    if (!found) {
      LogString(1, L"CCTIDatagate::GetFieldValue: Unable to get field %s.", field);
      return {};
    }
    Variant value;
    Check(found->get_Value(&value));
    return VariantToText(value.Get());
  } catch (const ComError&) {
    LogString2(1, L"CCTIDatagate::GetFieldValue: Error getting field %s: %s.", field, SessionErrorText(session));
    return {};
  }
}

void CCTIDatagate::SetFieldValue(ICirlaRecord* record, const std::wstring& field, const std::wstring& value) {
  SetFieldVariant(record, Variant(field).Get(), value);
}

void CCTIDatagate::SetFieldVariant(ICirlaRecord* record, const VARIANT& field, const std::wstring& value) {
  // Declared outside the try so that the handler can name the field in its log line.
  std::wstring name;
  try {
    name = VariantToText(field);
    ComPtr<ICirlaField> found;
    Check(record->get_Field(field, &found));
    if (!found) {
      BStr label;
      record->get_ObjectLabel(&label);
      LogString2(1, L"CCTIDatagate::SetFieldValue: Error setting field %s of object %s: field does not exist.", name,
                 label.Text());
      // A field the object lacks is logged and skipped without raising, so a caller setting
      // several fields goes on with the rest.
      return;
    }
    Check(found->put_Value(Variant(value).Get()));
  } catch (const ComError& e) {
    // The value may be the stored password's scrambled text: it stays out.
    LogString3(1, L"CCTIDatagate::SetFieldValue: COM Error setting field %s to %s: %s.", name, kLogSecretMask,
               e.ErrorMessage());
  }
}

std::wstring CCTIDatagate::GetValueFromQuery(ICirlaSession* session, const std::wstring& query,
                                             const std::wstring& field) {
  LogString(2, L"CCTIDatagate::GetValueFromQuery: Query: %s\n", query);
  try {
    const auto records = RecordsOf(RunQuery(session, query).Get());
    // Only the first record counts. No record, a query error or an unreadable field all give empty
    // text.
    const std::wstring value = records.empty() ? std::wstring() : GetFieldValue(session, records.front().Get(), field);
    LogString2(2, L"CCTIDatagate::GetValueFromQuery: Got value from query: %s: %s\n", field, value);
    return value;
  } catch (const ComError&) {
    LogString(1, L"CCTIDatagate::GetValueFromQuery: Error getting query results: %s.", SessionErrorText(session));
    return {};
  }
}
