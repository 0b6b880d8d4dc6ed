// The desktop library's COM objects over the embedded CRM: the session, query
// results, records, fields and label sets. Each method checks its arguments,
// calls the CRM and turns its errors into the object's error state and an
// HRESULT.
#include <cwchar>
#include <new>

#include "com/creation.h"
#include "com/object.h"
#include "com/support.h"
#include "deskkit/deskkit.h"
#include "deskkit/embedded_crm.h"
#include "text/wtext.h"

namespace platform::deskkit {
namespace {

using com::ComPtr;

std::wstring TextOf(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

HRESULT PutText(const std::wstring& text, BSTR* out) {
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// What every object reports after its last call.
class ErrorState {
 public:
  void Clear() {
    number_ = kDeskKitOk;
    text_.clear();
  }
  void Set(LONG number, const std::wstring& text) {
    number_ = number;
    text_ = text;
  }
  HRESULT GetNumber(LONG* number) const {
    if (number == nullptr) return E_POINTER;
    *number = number_;
    return S_OK;
  }
  HRESULT GetText(BSTR* text) const {
    if (text == nullptr) return E_POINTER;
    return PutText(text_, text);
  }

 private:
  LONG number_ = kDeskKitOk;
  std::wstring text_;
};

class CDeskKitSession;

// Runs the body of a COM method: the object's and the session's error state
// are cleared first and record a failure; a failure of the call becomes E_FAIL
// with the error text as the thread's error information.
template <class F>
HRESULT Guarded(ErrorState& own, CDeskKitSession* session, F&& body);

class CDeskKitSession final : public com::ComObject<CDeskKitSession, ICirlaSession> {
 public:
  explicit CDeskKitSession(std::shared_ptr<EmbeddedCrm> crm) : crm_(std::move(crm)) {}

  HRESULT put_ShowDialogs(VARIANT_BOOL show) override {
    crm_->Note(L"ShowDialogs", show ? L"true" : L"false");
    return S_OK;
  }
  HRESULT put_ConnectTimeout(LONG seconds) override { return SetTimeout(L"ConnectTimeout", seconds); }
  HRESULT put_ReadTimeout(LONG seconds) override { return SetTimeout(L"ReadTimeout", seconds); }
  HRESULT get_SessionId(BSTR* session_id) override {
    if (session_id == nullptr) return E_POINTER;
    return PutText(session_id_, session_id);
  }
  HRESULT put_SessionId(BSTR session_id) override {
    session_id_ = TextOf(session_id);
    crm_->Note(L"SessionId", session_id_);
    return S_OK;
  }
  HRESULT get_ServerUrl(BSTR* url) override {
    if (url == nullptr) return E_POINTER;
    return PutText(server_url_, url);
  }
  HRESULT put_ServerUrl(BSTR url) override {
    server_url_ = TextOf(url);
    crm_->Note(L"ServerUrl", server_url_);
    return S_OK;
  }
  HRESULT SetSoapHeader(BSTR header, BSTR field, BSTR value) override {
    if (TextOf(header).empty() || TextOf(field).empty()) return E_INVALIDARG;
    soap_headers_[{TextOf(header), TextOf(field)}] = TextOf(value);
    crm_->Note(L"SetSoapHeader", TextOf(header) + L"/" + TextOf(field) + L"=" + TextOf(value));
    return S_OK;
  }
  HRESULT get_UserId(BSTR* user_id) override {
    if (user_id == nullptr) return E_POINTER;
    *user_id = nullptr;
    return Guarded(error_, this, [&] {
      EnsureConnected();
      return PutText(crm_->UserIdOf(session_id_), user_id);
    });
  }
  HRESULT get_UserName(BSTR* user_name) override {
    if (user_name == nullptr) return E_POINTER;
    *user_name = nullptr;
    return Guarded(error_, this, [&] {
      EnsureConnected();
      const StoredRecord user = crm_->UserOf(session_id_);
      auto it = user.values.find(L"Username");
      return PutText(it == user.values.end() ? std::wstring() : it->second, user_name);
    });
  }
  HRESULT Query(BSTR query, LONG, ICirlaQueryResult** result) override { return Run(query, false, result); }
  HRESULT Search(BSTR search, LONG, ICirlaQueryResult** result) override { return Run(search, true, result); }
  HRESULT NewRecord(BSTR object_name, ICirlaRecord** record) override;
  HRESULT CreateRecords(LONG count, ICirlaRecord** records) override;
  HRESULT SetUrlParameter(BSTR url, BSTR name, BSTR value) override {
    if (TextOf(url).empty() || TextOf(name).empty()) return E_INVALIDARG;
    url_parameters_[TextOf(url)][TextOf(name)] = TextOf(value);
    crm_->Note(L"SetUrlParameter", TextOf(url) + L" " + TextOf(name) + L"=" + TextOf(value));
    return S_OK;
  }
  HRESULT HttpRequest(BSTR url, BSTR method, BSTR body, BSTR, LONG, LONG, VARIANT soap, BSTR* reply) override {
    if (reply == nullptr) return E_POINTER;
    *reply = nullptr;
    if (soap.vt != VT_BOOL && soap.vt != VT_EMPTY && soap.vt != VT_ERROR) return E_INVALIDARG;
    return Guarded(error_, this, [&] {
      HttpCall call{TextOf(url), TextOf(method), TextOf(body), {}, soap.vt == VT_BOOL && soap.boolVal != 0};
      if (auto it = url_parameters_.find(call.url); it != url_parameters_.end()) call.parameters = it->second;
      return PutText(crm_->HttpRequest(call), reply);
    });
  }
  HRESULT GetLabels(BSTR application, BSTR version, LONG locale_id, ICirlaLabels** labels) override;
  HRESULT get_ErrorNumber(LONG* number) override { return error_.GetNumber(number); }
  HRESULT get_ErrorText(BSTR* text) override { return error_.GetText(text); }

  // For the objects that the session hands out.
  EmbeddedCrm& Crm() { return *crm_; }
  void EnsureConnected() const {
    if (session_id_.empty() || server_url_.empty()) {
      throw CrmError(kDeskKitNotConnected, L"NOT_CONNECTED: set the session id and the server address first");
    }
    const size_t scheme = server_url_.find(L"://");
    const size_t path = scheme == std::wstring::npos ? scheme : server_url_.find(L'/', scheme + 3);
    if (path == std::wstring::npos || server_url_.compare(path, std::wstring::npos, kSoapApiPath) != 0) {
      throw CrmError(kDeskKitNotConnected, L"NOT_CONNECTED: '" + server_url_ + L"' is not the CRM's SOAP API address");
    }
  }
  const std::wstring& SessionId() const { return session_id_; }
  ErrorState& Errors() { return error_; }

 private:
  ~CDeskKitSession() override = default;
  friend class com::ComObject<CDeskKitSession, ICirlaSession>;

  HRESULT SetTimeout(const wchar_t* name, LONG seconds) {
    if (seconds < 0) return E_INVALIDARG;
    crm_->Note(name, std::to_wstring(seconds));
    return S_OK;
  }
  HRESULT Run(BSTR statement, bool search, ICirlaQueryResult** result);

  std::shared_ptr<EmbeddedCrm> crm_;
  std::wstring session_id_;
  std::wstring server_url_;
  std::map<std::pair<std::wstring, std::wstring>, std::wstring> soap_headers_;
  std::map<std::wstring, std::map<std::wstring, std::wstring>> url_parameters_;
  ErrorState error_;
};

template <class F>
HRESULT Guarded(ErrorState& own, CDeskKitSession* session, F&& body) {
  own.Clear();
  if (&own != &session->Errors()) session->Errors().Clear();
  try {
    return body();
  } catch (const CrmError& e) {
    own.Set(e.Number(), e.Text());
    session->Errors().Set(e.Number(), e.Text());
    return com::ReportError(e.Text(), E_FAIL, L"DeskKit");
  } catch (const com::ComError& e) {
    own.Set(kDeskKitStorage, e.ErrorMessage());
    session->Errors().Set(kDeskKitStorage, e.ErrorMessage());
    return com::ReportError(e.ErrorMessage(), e.Error(), L"DeskKit");
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception& e) {
    const std::wstring text = L"INTERNAL_ERROR: " + Utf8ToWide(e.what());
    own.Set(kDeskKitStorage, text);
    session->Errors().Set(kDeskKitStorage, text);
    return com::ReportError(text, E_UNEXPECTED, L"DeskKit");
  }
}

// One field of a record: its description and its value, if any.
struct FieldState {
  FieldDescription description;
  std::optional<std::wstring> value;
  bool set = false;  // changed since the record was made or last written
};

class CDeskKitRecord final : public com::ComObject<CDeskKitRecord, ICirlaRecord> {
 public:
  CDeskKitRecord(CDeskKitSession* session, std::wstring object, std::wstring label, std::wstring plural,
                 std::vector<FieldState> fields, bool can_create)
      : session_(session), object_(std::move(object)), label_(std::move(label)), plural_(std::move(plural)),
        fields_(std::move(fields)), can_create_(can_create) {}

  // A new record with one reference (Create is the record's own operation).
  template <class... Args>
  static CDeskKitRecord* Make(Args&&... args) {
    return com::ComObject<CDeskKitRecord, ICirlaRecord>::Create(std::forward<Args>(args)...);
  }

  HRESULT get_ObjectName(BSTR* name) override { return name ? PutText(object_, name) : E_POINTER; }
  HRESULT get_ObjectLabel(BSTR* label) override { return label ? PutText(label_, label) : E_POINTER; }
  HRESULT get_ObjectPluralLabel(BSTR* label) override { return label ? PutText(plural_, label) : E_POINTER; }
  HRESULT get_Field(VARIANT name, ICirlaField** field) override;
  HRESULT get_FieldCount(LONG* count) override {
    if (count == nullptr) return E_POINTER;
    *count = static_cast<LONG>(fields_.size());
    return S_OK;
  }
  HRESULT get_FieldAt(LONG index, ICirlaField** field) override;
  HRESULT get_CanCreate(VARIANT_BOOL* can_create) override {
    if (can_create == nullptr) return E_POINTER;
    *can_create = can_create_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT Create() override {
    return Guarded(error_, session_.Get(), [&] { return Answer(Write(true)); });
  }
  HRESULT Update() override {
    return Guarded(error_, session_.Get(), [&] { return Answer(Write(false)); });
  }
  HRESULT get_ErrorNumber(LONG* number) override { return error_.GetNumber(number); }
  HRESULT get_ErrorText(BSTR* text) override { return error_.GetText(text); }

  // Sends the record; a refusal is the record's error (and the session's).
  WriteResult Write(bool create) {
    session_->EnsureConnected();
    FieldValues values;
    for (const FieldState& field : fields_) {
      const bool is_id = field.description.type == kFieldId;
      if (field.set || (is_id && !create && field.value)) values[field.description.name] = field.value.value_or(L"");
    }
    WriteResult result = create ? session_->Crm().Create(session_->SessionId(), object_, values)
                                : session_->Crm().Update(session_->SessionId(), object_, values);
    if (result.error != kDeskKitOk) {
      error_.Set(result.error, result.error_text);
      return result;
    }
    for (FieldState& field : fields_) {
      field.set = false;
      if (field.description.type == kFieldId) field.value = result.id;
    }
    return result;
  }
  HRESULT Answer(const WriteResult& result) {
    if (result.error == kDeskKitOk) return S_OK;
    session_->Errors().Set(result.error, result.error_text);
    return S_FALSE;
  }

  FieldState& FieldAt(size_t index) { return fields_[index]; }
  CDeskKitSession* Session() { return session_.Get(); }
  ErrorState& Errors() { return error_; }

 private:
  ~CDeskKitRecord() override = default;
  friend class com::ComObject<CDeskKitRecord, ICirlaRecord>;

  ComPtr<CDeskKitSession> session_;
  std::wstring object_, label_, plural_;
  std::vector<FieldState> fields_;
  bool can_create_;
  ErrorState error_;
};

class CDeskKitField final : public com::ComObject<CDeskKitField, ICirlaField> {
 public:
  CDeskKitField(CDeskKitRecord* record, size_t index) : record_(record), index_(index) {}

  HRESULT get_Value(VARIANT* value) override {
    if (value == nullptr) return E_POINTER;
    VariantInit(value);
    return Guarded(error_, record_->Session(), [&] {
      const FieldState& field = record_->FieldAt(index_);
      if (auto fault = record_->Session()->Crm().TakeFault(Operation::kFieldValue, field.description.name)) {
        throw CrmError(fault->number, fault->text);
      }
      return ToVariant(field, value);
    });
  }
  HRESULT put_Value(VARIANT value) override {
    FieldState& field = record_->FieldAt(index_);
    switch (value.vt) {
      case VT_EMPTY: case VT_NULL: field.value = L""; break;
      case VT_BOOL: field.value = value.boolVal ? L"true" : L"false"; break;
      case VT_BSTR: field.value = TextOf(value.bstrVal); break;
      default: {
        VARIANT text;
        VariantInit(&text);
        const HRESULT hr = VariantChangeType(&text, &value, 0, VT_BSTR);
        if (FAILED(hr)) return hr;
        field.value = TextOf(text.bstrVal);
        VariantClear(&text);
      }
    }
    field.set = true;
    return S_OK;
  }
  HRESULT get_Name(BSTR* name) override { return name ? PutText(Description().name, name) : E_POINTER; }
  HRESULT get_Label(BSTR* label) override { return label ? PutText(Description().label, label) : E_POINTER; }
  HRESULT get_Type(LONG* type) override {
    if (type == nullptr) return E_POINTER;
    *type = Description().type;
    return S_OK;
  }
  HRESULT get_IsNameField(VARIANT_BOOL* is_name) override {
    if (is_name == nullptr) return E_POINTER;
    *is_name = Description().name_field ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT get_ErrorNumber(LONG* number) override { return error_.GetNumber(number); }
  HRESULT get_ErrorText(BSTR* text) override { return error_.GetText(text); }

 private:
  ~CDeskKitField() override = default;
  friend class com::ComObject<CDeskKitField, ICirlaField>;

  const FieldDescription& Description() { return record_->FieldAt(index_).description; }

  static HRESULT ToVariant(const FieldState& field, VARIANT* out) {
    const LONG type = field.description.type;
    if (type == kFieldBoolean) {
      out->vt = VT_BOOL;
      out->boolVal = field.value && EqualsIgnoreCase(*field.value, L"true") ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
    if (!field.value || (field.value->empty() && type == kFieldNumber)) return S_OK;  // VT_EMPTY
    if (type == kFieldNumber) {
      out->vt = VT_R8;
      out->dblVal = std::wcstod(field.value->c_str(), nullptr);
      return S_OK;
    }
    out->vt = VT_BSTR;
    return PutText(*field.value, &out->bstrVal);
  }

  ComPtr<CDeskKitRecord> record_;
  size_t index_;
  ErrorState error_;
};

HRESULT CDeskKitRecord::get_Field(VARIANT name, ICirlaField** field) {
  if (field == nullptr) return E_POINTER;
  *field = nullptr;
  if (name.vt != VT_BSTR) return E_INVALIDARG;
  const std::wstring wanted = TextOf(name.bstrVal);
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (!EqualsIgnoreCase(fields_[i].description.name, wanted)) continue;
    *field = CDeskKitField::Create(this, i);
    return *field ? S_OK : E_OUTOFMEMORY;
  }
  return S_FALSE;
}

HRESULT CDeskKitRecord::get_FieldAt(LONG index, ICirlaField** field) {
  if (field == nullptr) return E_POINTER;
  *field = nullptr;
  if (index < 0 || static_cast<size_t>(index) >= fields_.size()) return DISP_E_BADINDEX;
  return Guarded(error_, session_.Get(), [&] {
    const size_t i = static_cast<size_t>(index);
    if (auto fault = session_->Crm().TakeFault(Operation::kFieldAt, fields_[i].description.name)) {
      throw CrmError(fault->number, fault->text);
    }
    *field = CDeskKitField::Create(this, i);
    return *field ? S_OK : E_OUTOFMEMORY;
  });
}

class CDeskKitQueryResult final : public com::ComObject<CDeskKitQueryResult, ICirlaQueryResult> {
 public:
  CDeskKitQueryResult(CDeskKitSession* session, ResultSet result) : session_(session) {
    if (result.error != kDeskKitOk) error_.Set(result.error, result.error_text);
    for (ResultRecord& record : result.records) {
      std::vector<FieldState> fields;
      for (ResultField& field : record.fields) fields.push_back({std::move(field.description), std::move(field.value)});
      ComPtr<CDeskKitRecord> made;
      made.Attach(CDeskKitRecord::Make(session, std::move(record.object), std::move(record.object_label),
                                         std::move(record.object_plural_label), std::move(fields), false));
      if (!made) throw std::bad_alloc();
      records_.push_back(std::move(made));
    }
  }

  HRESULT get_ErrorNumber(LONG* number) override { return error_.GetNumber(number); }
  HRESULT get_ErrorText(BSTR* text) override { return error_.GetText(text); }
  HRESULT get_Count(LONG* count) override {
    if (count == nullptr) return E_POINTER;
    *count = static_cast<LONG>(records_.size());
    return S_OK;
  }
  HRESULT get_Record(LONG index, ICirlaRecord** record) override {
    if (record == nullptr) return E_POINTER;
    *record = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= records_.size()) return DISP_E_BADINDEX;
    *record = records_[static_cast<size_t>(index)].Get();
    (*record)->AddRef();
    return S_OK;
  }

 private:
  ~CDeskKitQueryResult() override = default;
  friend class com::ComObject<CDeskKitQueryResult, ICirlaQueryResult>;

  ComPtr<CDeskKitSession> session_;
  std::vector<ComPtr<CDeskKitRecord>> records_;
  ErrorState error_;
};

class CDeskKitLabels final : public com::ComObject<CDeskKitLabels, ICirlaLabels> {
 public:
  CDeskKitLabels(CDeskKitSession* session, std::wstring application, std::wstring version, LONG locale)
      : session_(session), application_(std::move(application)), version_(std::move(version)), locale_(locale) {}

  HRESULT LoadLocal() override { return Load(false); }
  HRESULT LoadFromServer() override { return Load(true); }
  HRESULT get_Label(BSTR section, BSTR name, BSTR* text) override {
    if (text == nullptr) return E_POINTER;
    *text = nullptr;
    auto it = labels_.find({TextOf(section), TextOf(name)});
    const HRESULT hr = PutText(it == labels_.end() ? std::wstring() : it->second, text);
    if (FAILED(hr)) return hr;
    return it == labels_.end() ? S_FALSE : S_OK;
  }
  HRESULT get_ErrorNumber(LONG* number) override { return error_.GetNumber(number); }
  HRESULT get_ErrorText(BSTR* text) override { return error_.GetText(text); }

 private:
  ~CDeskKitLabels() override = default;
  friend class com::ComObject<CDeskKitLabels, ICirlaLabels>;

  HRESULT Load(bool from_server) {
    return Guarded(error_, session_.Get(), [&] {
      session_->EnsureConnected();
      labels_ = session_->Crm().Labels(session_->SessionId(), application_, version_, locale_, from_server);
      return S_OK;
    });
  }

  ComPtr<CDeskKitSession> session_;
  std::wstring application_, version_;
  LONG locale_;
  LabelSet labels_;
  ErrorState error_;
};

HRESULT CDeskKitSession::Run(BSTR statement, bool search, ICirlaQueryResult** result) {
  if (result == nullptr) return E_POINTER;
  *result = nullptr;
  return Guarded(error_, this, [&] {
    EnsureConnected();
    ResultSet set = search ? crm_->Search(session_id_, TextOf(statement)) : crm_->Query(session_id_, TextOf(statement));
    const LONG error = set.error;
    const std::wstring text = set.error_text;
    *result = CDeskKitQueryResult::Create(this, std::move(set));
    if (*result == nullptr) return E_OUTOFMEMORY;
    if (error == kDeskKitOk) return S_OK;
    error_.Set(error, text);
    return S_FALSE;
  });
}

HRESULT CDeskKitSession::NewRecord(BSTR object_name, ICirlaRecord** record) {
  if (record == nullptr) return E_POINTER;
  *record = nullptr;
  if (TextOf(object_name).empty()) return E_INVALIDARG;
  return Guarded(error_, this, [&] {
    EnsureConnected();
    NewRecordInfo info = crm_->NewRecord(session_id_, TextOf(object_name));
    std::vector<FieldState> fields;
    for (FieldDescription& field : info.object.fields) fields.push_back({std::move(field), std::nullopt});
    *record = CDeskKitRecord::Make(this, info.object.name, info.object.label, info.object.plural_label,
                                     std::move(fields), info.can_create);
    return *record ? S_OK : E_OUTOFMEMORY;
  });
}

HRESULT CDeskKitSession::CreateRecords(LONG count, ICirlaRecord** records) {
  if (count < 0) return E_INVALIDARG;
  if (count > 0 && records == nullptr) return E_POINTER;
  std::vector<CDeskKitRecord*> ours;
  for (LONG i = 0; i < count; ++i) {
    auto* record = dynamic_cast<CDeskKitRecord*>(records[i]);
    if (record == nullptr || record->Session() != this) return E_INVALIDARG;
    ours.push_back(record);
  }
  return Guarded(error_, this, [&] {
    EnsureConnected();
    LONG failed = 0;
    WriteResult first_failure;
    for (CDeskKitRecord* record : ours) {
      record->Errors().Clear();
      const WriteResult result = record->Write(true);
      if (result.error == kDeskKitOk) continue;
      if (failed++ == 0) first_failure = result;
    }
    if (failed == 0) return S_OK;
    throw CrmError(first_failure.error, std::to_wstring(failed) + L" of " + std::to_wstring(count) +
                                            L" records were not created; the first: " + first_failure.error_text);
  });
}

HRESULT CDeskKitSession::GetLabels(BSTR application, BSTR version, LONG locale_id, ICirlaLabels** labels) {
  if (labels == nullptr) return E_POINTER;
  *labels = CDeskKitLabels::Create(this, TextOf(application), TextOf(version), locale_id);
  return *labels ? S_OK : E_OUTOFMEMORY;
}

HRESULT CreateSessionObject(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  try {
    std::shared_ptr<EmbeddedCrm> crm = CurrentCrm();
    if (auto fault = crm->TakeFault(Operation::kCreateSession, L"")) return com::ReportError(fault->text, E_FAIL, L"DeskKit");
    crm->Note(L"CreateSession", L"");
    CDeskKitSession* session = CDeskKitSession::Create(std::move(crm));
    if (session == nullptr) return E_OUTOFMEMORY;
    const HRESULT hr = session->QueryInterface(iid, object);
    session->Release();
    return hr;
  } catch (const CrmError& e) {
    return com::ReportError(e.Text(), E_FAIL, L"DeskKit");
  } catch (const std::exception& e) {
    return com::ReportError(L"INTERNAL_ERROR: " + Utf8ToWide(e.what()), E_UNEXPECTED, L"DeskKit");
  }
}

[[maybe_unused]] const bool kRegistered = [] {
  com::AddBuiltinClass({{kSessionClsid, kSessionProgId, kSessionVersionIndependentProgId, L"CirlaSession4 Class",
                         L"Both"},
                        &CreateSessionObject});
  return true;
}();

}  // namespace
}  // namespace platform::deskkit
