// The CRM's desktop library: a session object, created by its ProgID, through
// which the softphone and its host reach the CRM (queries in the CRM's query
// language, phone searches, object descriptions, record creation and update,
// HTTP requests to the CRM's web services, label texts).
//
// Here the CRM is an embedded one, kept in SQLite (embedded_crm.h), that
// serves the statement forms and web routes that the system uses.
//
// Failures. Every object reports an error number (0 after success) and an
// error text. A failure of the call itself (no or an unknown session id, no
// server address, a broken connection, a refused object, an unknown web
// address) fails the call: the HRESULT is E_FAIL, the thread's error
// information and the session's error number and text carry the reason. When
// the CRM answered but refused the statement or the record (a malformed
// statement, an unknown field, a value of the wrong kind, a missing record),
// the call answers S_FALSE and the answer object itself (query result, record)
// reports the error; the session's error number and text report it as well.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"

struct ICirlaQueryResult;
struct ICirlaRecord;
struct ICirlaField;
struct ICirlaLabels;

// Error numbers that the library reports.
enum DeskKitError : LONG {
  kDeskKitOk = 0,
  kDeskKitNotConnected = 5001,        // no session id or no server address
  kDeskKitMalformedQuery = 5002,      // a query that the CRM cannot read
  kDeskKitInvalidField = 5003,        // a field that the object does not have
  kDeskKitInvalidType = 5004,         // an object that does not exist or that the user may not use
  kDeskKitInsufficientAccess = 5005,  // the user may not create or change such records
  kDeskKitMalformedSearch = 5006,     // a search that the CRM cannot read
  kDeskKitInvalidId = 5007,           // text that is not a record id where one is needed
  kDeskKitInvalidFieldValue = 5008,   // a value that does not fit the field's type
  kDeskKitEntityNotFound = 5009,      // no record with that id
  kDeskKitHttpNotFound = 5010,        // no web service at that address
  kDeskKitBadRequest = 5011,          // a web request that the service does not accept
  kDeskKitLabelsUnavailable = 5012,   // no label texts for that application, version and locale
  kDeskKitInjectedFault = 5013,       // a failure switched on by a test
  kDeskKitInvalidSession = 5084,      // the session id names no live session
  kDeskKitStorage = 5099,             // the CRM's store failed
};

// Field type codes. Values of boolean, number and date-time fields are written
// without quotes in query conditions.
enum DeskKitFieldType : LONG {
  kFieldString = 1,
  kFieldPicklist = 2,
  kFieldBoolean = 3,
  kFieldTextArea = 4,
  kFieldPhone = 5,
  kFieldReference = 6,
  kFieldNumber = 7,
  kFieldEmail = 8,
  kFieldUrl = 9,
  kFieldId = 10,
  kFieldDateTime = 14,
};

namespace platform::deskkit {

inline constexpr wchar_t kSessionProgId[] = L"CirlaDeskKit4.CirlaSession4.1";
inline constexpr wchar_t kSessionVersionIndependentProgId[] = L"CirlaDeskKit4.CirlaSession4";
inline constexpr CLSID kSessionClsid = MakeGuid("{6C0E5B2A-93D1-4E7F-A4B8-1F2D3C4E5A61}");

// Web service addresses, each after the instance address ("https://host").
inline constexpr wchar_t kSoapApiPath[] = L"/services/Soap/c/8.0";
inline constexpr wchar_t kOfflineCodePath[] = L"/servlet/servlet.OfflineCode";
inline constexpr wchar_t kStylesheetPath[] = L"/servlet/servlet.DynamicCTITransform";
// Characters that the CRM's search syntax reserves: inside the braces of a
// search each of them stands for itself only when a backslash precedes it.
inline constexpr wchar_t kSearchReservedCharacters[] = L"?&|!{}[]()^~*:\\\"'+-";
// Namespaces of the SOAP API: the partner namespace holds the call options,
// the enterprise namespace the session header and the operations.
inline constexpr wchar_t kPartnerNamespace[] = L"urn:partner.soap.cirrela.com";
inline constexpr wchar_t kEnterpriseNamespace[] = L"urn:enterprise.soap.cirrela.com";

}  // namespace platform::deskkit

// The session object.
struct ICirlaSession : IDispatch {
  static constexpr IID kIid = MakeGuid("{6C0E5B2A-93D1-4E7F-A4B8-1F2D3C4E5A01}");
  using Base = IDispatch;
  // Whether the library may show dialogs of its own (it never does here).
  virtual HRESULT put_ShowDialogs(VARIANT_BOOL show) = 0;
  // Time-outs in seconds of connecting and of waiting for an answer.
  virtual HRESULT put_ConnectTimeout(LONG seconds) = 0;
  virtual HRESULT put_ReadTimeout(LONG seconds) = 0;
  virtual HRESULT get_SessionId(BSTR* session_id) = 0;
  virtual HRESULT put_SessionId(BSTR session_id) = 0;
  // The SOAP API address: instance address + kSoapApiPath.
  virtual HRESULT get_ServerUrl(BSTR* url) = 0;
  virtual HRESULT put_ServerUrl(BSTR url) = 0;
  // A SOAP header option sent with every later call ("CallOptions"/"client").
  virtual HRESULT SetSoapHeader(BSTR header, BSTR field, BSTR value) = 0;
  // The user of the session; needs the session id and the server address.
  virtual HRESULT get_UserId(BSTR* user_id) = 0;
  virtual HRESULT get_UserName(BSTR* user_name) = 0;
  // A query ("Select ... From ... Where ...") and a search ("FIND {...} IN
  // PHONE FIELDS RETURNING ..."); options 0.
  virtual HRESULT Query(BSTR query, LONG options, ICirlaQueryResult** result) = 0;
  virtual HRESULT Search(BSTR search, LONG options, ICirlaQueryResult** result) = 0;
  // An empty record of the object, with every field of its description. Fails
  // for an object that does not exist or that the user may not use.
  virtual HRESULT NewRecord(BSTR object_name, ICirlaRecord** record) = 0;
  // Creates every record in one call; each record reports its own error, and
  // the call fails when any record failed.
  virtual HRESULT CreateRecords(LONG count, ICirlaRecord** records) = 0;
  // A request parameter sent with later requests to that address.
  virtual HRESULT SetUrlParameter(BSTR url, BSTR name, BSTR value) = 0;
  // An HTTP request; the reply text. headers: extra request headers, may be
  // empty; timeout in seconds (0: the session's); retries (0: none); soap:
  // VT_BOOL true when the body is a SOAP message, or left out (VT_EMPTY or
  // VT_ERROR).
  virtual HRESULT HttpRequest(BSTR url, BSTR method, BSTR body, BSTR headers, LONG timeout, LONG retries,
                              VARIANT soap, BSTR* reply) = 0;
  // The label set of an application version in a locale.
  virtual HRESULT GetLabels(BSTR application, BSTR version, LONG locale_id, ICirlaLabels** labels) = 0;
  virtual HRESULT get_ErrorNumber(LONG* number) = 0;
  virtual HRESULT get_ErrorText(BSTR* text) = 0;

 protected:
  ~ICirlaSession() = default;
};

// The records of a query or a search. The records stay in the result, so it
// can be walked any number of times.
struct ICirlaQueryResult : IDispatch {
  static constexpr IID kIid = MakeGuid("{6C0E5B2A-93D1-4E7F-A4B8-1F2D3C4E5A02}");
  using Base = IDispatch;
  virtual HRESULT get_ErrorNumber(LONG* number) = 0;
  virtual HRESULT get_ErrorText(BSTR* text) = 0;
  virtual HRESULT get_Count(LONG* count) = 0;
  // The record at index 0 .. count - 1; DISP_E_BADINDEX outside.
  virtual HRESULT get_Record(LONG index, ICirlaRecord** record) = 0;

 protected:
  ~ICirlaQueryResult() = default;
};

// A record: of a query (the fields selected) or new (every field of the
// object). Create and Update send the fields that were set.
struct ICirlaRecord : IDispatch {
  static constexpr IID kIid = MakeGuid("{6C0E5B2A-93D1-4E7F-A4B8-1F2D3C4E5A03}");
  using Base = IDispatch;
  virtual HRESULT get_ObjectName(BSTR* name) = 0;
  virtual HRESULT get_ObjectLabel(BSTR* label) = 0;
  virtual HRESULT get_ObjectPluralLabel(BSTR* label) = 0;
  // The field of that name (VT_BSTR, compared without regard to case); S_FALSE
  // and null when the record has none.
  virtual HRESULT get_Field(VARIANT name, ICirlaField** field) = 0;
  virtual HRESULT get_FieldCount(LONG* count) = 0;
  virtual HRESULT get_FieldAt(LONG index, ICirlaField** field) = 0;
  // Whether the user may create records of this object.
  virtual HRESULT get_CanCreate(VARIANT_BOOL* can_create) = 0;
  // After success the error number is 0 and the field "Id" holds the id.
  virtual HRESULT Create() = 0;
  virtual HRESULT Update() = 0;
  virtual HRESULT get_ErrorNumber(LONG* number) = 0;
  virtual HRESULT get_ErrorText(BSTR* text) = 0;

 protected:
  ~ICirlaRecord() = default;
};

struct ICirlaField : IDispatch {
  static constexpr IID kIid = MakeGuid("{6C0E5B2A-93D1-4E7F-A4B8-1F2D3C4E5A04}");
  using Base = IDispatch;
  // VT_BOOL for boolean fields, VT_R8 for numbers, VT_BSTR for the others;
  // VT_EMPTY when the field has no value.
  virtual HRESULT get_Value(VARIANT* value) = 0;
  virtual HRESULT put_Value(VARIANT value) = 0;
  virtual HRESULT get_Name(BSTR* api_name) = 0;
  virtual HRESULT get_Label(BSTR* label) = 0;
  virtual HRESULT get_Type(LONG* type_code) = 0;
  virtual HRESULT get_IsNameField(VARIANT_BOOL* is_name_field) = 0;
  virtual HRESULT get_ErrorNumber(LONG* number) = 0;
  virtual HRESULT get_ErrorText(BSTR* text) = 0;

 protected:
  ~ICirlaField() = default;
};

// Label texts of an application version, from the local copy or the server.
struct ICirlaLabels : IDispatch {
  static constexpr IID kIid = MakeGuid("{6C0E5B2A-93D1-4E7F-A4B8-1F2D3C4E5A05}");
  using Base = IDispatch;
  // Fails when there is no local copy (one is kept after a load from the server).
  virtual HRESULT LoadLocal() = 0;
  virtual HRESULT LoadFromServer() = 0;
  // The label's text; S_FALSE and an empty text when the set has none.
  virtual HRESULT get_Label(BSTR section, BSTR name, BSTR* text) = 0;
  virtual HRESULT get_ErrorNumber(LONG* number) = 0;
  virtual HRESULT get_ErrorText(BSTR* text) = 0;

 protected:
  ~ICirlaLabels() = default;
};
