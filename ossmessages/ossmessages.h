// OssMessages, the provisioning message library: its enumerations, class ids
// and interfaces, as WireLink, EventHub and the adapter use them.
//
// The classes behind these interfaces, with the further operations that
// WireLink reaches by casting, are declared in oss_classes.h.
#pragma once

#include "com/unknown.h"
#include "capmessages/capmessages.h"  // QVProtocol

// Declares the COM contract of the provisioning messages: pure virtual interfaces, the ids that
// create their objects, and the numbers for commands and user services. A client fills a request
// through its setters and gets the document from ToXML; a received document goes to
// IQVProvXMLHelper::FromXML, which hands out a message to be queried for its response interface.
// Responses hand out collections, and collections hand out items by index. Results travel through
// out-arguments, with an HRESULT as return value. A request and its response share one command
// number, and cmd_prov_unknown and cmd_prov_none are both 0, so they cannot be told apart.
enum QVProvCommandType : LONG {
  cmd_prov_unknown = 0,
  cmd_prov_none = 0,
  cmd_prov_requestAuthentication = 1,
  cmd_prov_requestLogin = 2,
  cmd_prov_requestLogout = 3,
  cmd_prov_requestGetUserCallLogs = 4,
  cmd_prov_requestGetUserList = 5,
  cmd_prov_requestGetUserPhoneList = 6,
  cmd_prov_requestAddUserPhoneList = 7,
  cmd_prov_requestDeleteUserPhoneList = 8,
  cmd_prov_requestGetUserService = 9,
  cmd_prov_requestModifyUserService = 10,
};

// Numbers the user services. us_begin and us_end are bounds and name no service, so a usable value
// lies strictly between them, from 1 to 73. us_none, at -1, is the answer for a name that matches
// no service. Since the underlying type is fixed as LONG, a variable of this type can hold any
// LONG, and values from outside need the range check.
enum QVUserService : LONG {
  us_none = -1,
  us_begin = 0,
  us_alternate_numbers = 1,
  us_anonymous_call_rejection = 2,
  us_attendant_console = 3,
  us_authentication = 4,
  us_automatic_callback = 5,
  us_barge_in_exempt = 6,
  us_basic_call_logs = 7,
  us_call_forwarding_always = 8,
  us_call_forwarding_busy = 9,
  us_call_forwarding_no_answer = 10,
  us_call_forwarding_selective = 11,
  us_call_notify = 12,
  us_calling_party_category = 13,
  us_call_return = 14,
  us_call_waiting = 15,
  us_calling_line_id_delivery_blocking = 16,
  us_calling_line_id_blocking_override = 17,
  us_call_name_retrieval = 18,
  us_client_call_control = 19,
  us_client_license_1 = 20,
  us_client_license_2 = 21,
  us_client_license_3 = 22,
  us_client_license_4 = 23,
  us_helmdeck_call_manager = 24,
  us_helmdeck_express = 25,
  us_helmdeck_express_sr = 26,
  us_directed_call_pickup = 27,
  us_directed_call_pickup_with_barge_in = 28,
  us_enhanced_call_logs = 29,
  us_customer_originated_trace = 30,
  us_do_not_disturb = 31,
  us_external_calling_line_id_delivery = 32,
  us_family_simultaneous_ring_personal = 33,
  us_flash_call_hold = 34,
  us_flash_call_transfer = 35,
  us_flash_tree_way_call = 36,
  us_hoteling_guest = 37,
  us_hoteling_host = 38,
  us_instant_messaging_and_presence = 39,
  us_intelligent_network_service_control = 40,
  us_intercept_user = 41,
  us_internal_calling_line_id_delivery = 42,
  us_last_number_redial = 43,
  us_malicious_call_trace = 44,
  us_music_on_hold = 45,
  us_outlook_integration = 46,
  us_phone_status_monitoring = 47,
  us_preferred_carrier_user = 48,
  us_priority_alert = 49,
  us_push_to_talk = 50,
  us_remote_office = 51,
  us_selective_call_acceptance = 52,
  us_selective_call_rejection = 53,
  us_service_scripts = 54,
  us_sequential_ring = 55,
  us_shared_call_appearance = 56,
  // The numbers do not follow the suffixes: 10 to 35 take 57 to 62, and 5 comes after them at 63.
  // A value must therefore be picked by its name and cannot be computed from the suffix.
  us_shared_call_appearance_10 = 57,
  us_shared_call_appearance_15 = 58,
  us_shared_call_appearance_20 = 59,
  us_shared_call_appearance_25 = 60,
  us_shared_call_appearance_30 = 61,
  us_shared_call_appearance_35 = 62,
  us_shared_call_appearance_5 = 63,
  us_simultaneous_ring_personal = 64,
  us_smdi_message_desk = 65,
  us_speed_dial_8 = 66,
  us_speed_dial_100 = 67,
  us_third_party_mwi_control = 68,
  us_third_party_voice_mail_support = 69,
  us_video_add_on = 70,
  us_voice_messaging_user = 71,
  us_voice_portal_calling = 72,
  us_windows_messenger = 73,
  // Stays one above the last service. A new service placed after us_windows_messenger would take
  // 74, and us_end would have to move to 75, or range checks against it would refuse the new
  // value.
  us_end = 74,
};

// Type library OSSMESSAGESLib.
inline constexpr GUID LIBID_OSSMESSAGESLib = MakeGuid("{3F454963-A0C2-4B8B-986A-88EDA6071F2A}");

// ---- Class ids -------------------------------------------------------------

inline constexpr CLSID CLSID_QVProvRequestAuthentication = MakeGuid("{CDF2253B-F2B7-426C-B116-38A874512962}");
// Request and response of a command are separate classes with separate ids, although both report
// the same QVProvCommandType. The ids are also what the registry lists, so a changed digit makes
// creation miss the registered class.
inline constexpr CLSID CLSID_QVProvResponseAuthentication = MakeGuid("{9005D91D-BE9D-4A8E-A8F8-A2539F3A0830}");
inline constexpr CLSID CLSID_QVProvRequestLogin = MakeGuid("{01BB2AB4-AC71-4B42-B988-24A3ED38E92C}");
inline constexpr CLSID CLSID_QVProvResponseLogin = MakeGuid("{7D8D8DD5-92C6-40EE-A714-F60E01D0F1F0}");
inline constexpr CLSID CLSID_QVProvRequestLogout = MakeGuid("{44F85EA1-441F-4481-B5B6-B41BBD77B944}");
inline constexpr CLSID CLSID_QVProvResponseLogout = MakeGuid("{F4F9EC2C-C6FE-435A-B623-DD0BC6D507D2}");
inline constexpr CLSID CLSID_QVProvRequestGetUserCallLogs = MakeGuid("{C728D283-9BF0-4D23-8160-8FCA1784BCF0}");
inline constexpr CLSID CLSID_QVProvResponseGetUserCallLogs = MakeGuid("{29B5F886-9B1C-4877-961C-04CF867C21FA}");
inline constexpr CLSID CLSID_QVProvRequestGetUserList = MakeGuid("{EB430996-AB27-413D-B41B-D03607C97001}");
inline constexpr CLSID CLSID_QVProvResponseGetUserList = MakeGuid("{DD25EFC8-057D-447F-8DAA-8D000285DC30}");
inline constexpr CLSID CLSID_QVProvRequestGetUserPhoneList = MakeGuid("{A11CE24B-BA0C-43B6-9DB5-DC1141453601}");
inline constexpr CLSID CLSID_QVProvResponseGetUserPhoneList = MakeGuid("{F5C82C9A-D4CF-4271-9E18-E693A40D1DD0}");
inline constexpr CLSID CLSID_QVProvRequestAddUserPhoneList = MakeGuid("{F34596C7-C6AF-47A0-A68C-91E6CDA2D248}");
inline constexpr CLSID CLSID_QVProvResponseAddUserPhoneList = MakeGuid("{4FCB894C-F232-4ED3-8A97-A4EDBF9F8F79}");
inline constexpr CLSID CLSID_QVProvRequestDeleteUserPhoneList = MakeGuid("{9EF0B715-C834-4BFA-8470-7629FC0A9F69}");
inline constexpr CLSID CLSID_QVProvResponseDeleteUserPhoneList = MakeGuid("{B81D8FDF-1FC1-4B0E-B922-E0823F37DC35}");
inline constexpr CLSID CLSID_QVProvRequestGetUserService = MakeGuid("{5D365D7F-78E4-4E29-BE33-21B7CA71E614}");
inline constexpr CLSID CLSID_QVProvResponseGetUserService = MakeGuid("{325108B4-4D22-4DC0-96F0-DEA09D6E33D4}");
inline constexpr CLSID CLSID_QVProvRequestModifyUserService = MakeGuid("{E7507CC0-B374-4529-A7F3-96552985AE24}");
inline constexpr CLSID CLSID_QVProvResponseModifyUserService = MakeGuid("{57488B52-3673-45F3-BB9A-2D9C543854B4}");
inline constexpr CLSID CLSID_QVProvXMLHelper = MakeGuid("{36E58180-A637-43E7-BED5-99B76AD80C0C}");

inline constexpr CLSID CLSID_QVProvDNDService = MakeGuid("{C810A556-F30A-42A6-9D67-648D4E7FCC93}");
inline constexpr CLSID CLSID_QVProvCFAService = MakeGuid("{5826FF3A-E987-4A4D-8AF0-00DB74A57B9C}");
inline constexpr CLSID CLSID_QVProvCFNAService = MakeGuid("{7C3218E0-7B8A-4766-B340-080E2785F630}");
inline constexpr CLSID CLSID_QVProvCFBService = MakeGuid("{A45C644C-2663-4464-9461-3B074790B113}");
inline constexpr CLSID CLSID_QVProvROService = MakeGuid("{5EC52535-5B88-402F-A0AF-7962D4A5AB80}");
// One class stands for the services that have no settings interface of their own. The object's
// NameType, not its class, tells which service it is, for example us_call_waiting.
inline constexpr CLSID CLSID_QVProvUnimplementedService = MakeGuid("{EB3A423D-A4D3-4DCD-BBD1-3C425E104E69}");
inline constexpr CLSID CLSID_QVProvUserServices = MakeGuid("{C0F70A04-63DF-4F25-A046-2C3681B5B793}");

inline constexpr CLSID CLSID_QVProvCallLogItem = MakeGuid("{F6FA54A7-A26E-4D81-9AA2-39688E1CCAFB}");
inline constexpr CLSID CLSID_QVProvCallLogItems = MakeGuid("{8186AE0C-34A2-4A97-A8D3-7212D3D3D1A6}");
inline constexpr CLSID CLSID_QVProvUserInfo = MakeGuid("{BB6FEF0E-98D2-4C79-85AF-E81C6B6B893C}");
inline constexpr CLSID CLSID_QVProvUsers = MakeGuid("{537EC20A-527E-4B42-A5E4-79490A1B2E57}");
inline constexpr CLSID CLSID_QVPhoneListEntry = MakeGuid("{8F5A8734-D209-480E-89B8-8E4023698241}");
inline constexpr CLSID CLSID_QVPhoneListEntries = MakeGuid("{1D744DF1-E618-4761-B2B7-F451A3306C24}");

// ---- Value objects and collections -----------------------------------------

struct IQVProvCallLogItem : IDispatch {
  // The id stands for exactly this list of methods in this order. Callers reach them by their
  // position in the vtable, so adding, removing or moving a method calls for a new interface id.
  static constexpr IID kIid = MakeGuid("{08CE1FE4-0167-41DF-B4CB-905DB01AA992}");
  using Base = IDispatch;
  virtual HRESULT get_Name(BSTR* value) = 0;     // 1
  virtual HRESULT get_CallID(BSTR* value) = 0;   // 2
  // The date parts are handed out as the text found in the document, without padding: five minutes
  // past the hour reads "5", not "05". Code that sorts or compares times has to convert them
  // first. A part the document lacks reads as an empty string.
  virtual HRESULT get_Year(BSTR* value) = 0;     // 3
  virtual HRESULT get_Month(BSTR* value) = 0;    // 4
  virtual HRESULT get_Date(BSTR* value) = 0;     // 5
  virtual HRESULT get_Hour(BSTR* value) = 0;     // 6
  virtual HRESULT get_Minute(BSTR* value) = 0;   // 7
  virtual HRESULT get_Second(BSTR* value) = 0;   // 8

 protected:
  // Protected and not virtual, so that delete through an interface pointer does not compile. An
  // object's life is governed by AddRef and Release alone.
  ~IQVProvCallLogItem() = default;
};

struct IQVProvCallLogItems : IDispatch {
  static constexpr IID kIid = MakeGuid("{53B50A5B-9246-4BEE-9642-FD6757054F88}");
  using Base = IDispatch;
  virtual HRESULT get_Count(LONG* count) = 0;                              // 1
  // The index starts at 0 and must be below the count: with two items, 2 and -1 both give
  // E_INVALIDARG. By COM rules the item comes with a reference that the caller releases.
  virtual HRESULT get_Item(LONG index, IQVProvCallLogItem** item) = 0;     // 2

 protected:
  ~IQVProvCallLogItems() = default;
};

// Describes one user of a user list answer and can only be read. An empty user element still
// yields such an object, so a caller cannot take for granted that an id is present.
struct IQVProvUserInfo : IDispatch {
  static constexpr IID kIid = MakeGuid("{B4C6548F-7DB6-4ED0-83C5-2AD48E9F096A}");
  using Base = IDispatch;
  virtual HRESULT get_UserID(BSTR* value) = 0;             // 1
  virtual HRESULT get_ServiceProviderID(BSTR* value) = 0;  // 2
  virtual HRESULT get_GroupID(BSTR* value) = 0;            // 3
  virtual HRESULT get_FirstName(BSTR* value) = 0;          // 4
  virtual HRESULT get_LastName(BSTR* value) = 0;           // 5
  virtual HRESULT get_DirectoryNumber(BSTR* value) = 0;    // 6
  virtual HRESULT get_ContactEmail(BSTR* value) = 0;       // 7
  virtual HRESULT get_Title(BSTR* value) = 0;              // 8
  virtual HRESULT get_Department(BSTR* value) = 0;         // 9
  virtual HRESULT get_Extension(BSTR* value) = 0;          // 10

 protected:
  ~IQVProvUserInfo() = default;
};

struct IQVProvUsers : IDispatch {
  static constexpr IID kIid = MakeGuid("{8134F9B6-EBF9-411B-B853-24D585FA8337}");
  using Base = IDispatch;
  virtual HRESULT get_Count(LONG* count) = 0;                         // 1
  virtual HRESULT get_Item(LONG index, IQVProvUserInfo** user) = 0;   // 3

 protected:
  ~IQVProvUsers() = default;
};

// Has setters, unlike the call and user items, because clients build entries themselves: create
// one, put its name and id, then pass it to IQVPhoneListEntries::Add.
struct IQVPhoneListEntry : IDispatch {
  static constexpr IID kIid = MakeGuid("{E9613E4D-8F2B-4710-A6D5-C6DB67B4209E}");
  using Base = IDispatch;
  virtual HRESULT get_Name(BSTR* value) = 0;    // 1
  virtual HRESULT put_Name(BSTR value) = 0;
  virtual HRESULT get_CallID(BSTR* value) = 0;  // 2
  virtual HRESULT put_CallID(BSTR value) = 0;

 protected:
  ~IQVPhoneListEntry() = default;
};

struct IQVPhoneListEntries : IDispatch {
  static constexpr IID kIid = MakeGuid("{39519143-6708-4A17-89E7-DCBF9AF86A3B}");
  using Base = IDispatch;
  virtual HRESULT get_Count(LONG* count) = 0;                           // 1
  virtual HRESULT get_Item(LONG index, IQVPhoneListEntry** entry) = 0;  // 2
  // Keeps the object itself and not a copy, so get_Item returns the same pointer. A null entry
  // gives E_POINTER.
  virtual HRESULT Add(IQVPhoneListEntry* entry) = 0;                    // 3
  // Closes the gap: with Ann, Bob and Cy at 0, 1 and 2, Remove(1) leaves Cy at 1. To remove
  // several entries, go from the highest index down, or the remaining indexes shift under the
  // loop.
  virtual HRESULT Remove(LONG index) = 0;                               // 4

 protected:
  ~IQVPhoneListEntries() = default;
};

// ---- User services -----------------------------------------------------------

struct IQVProvUserService : IDispatch {
  static constexpr IID kIid = MakeGuid("{23B9D87E-3CBB-4AA8-A8EF-D6F90C8C67DC}");
  using Base = IDispatch;
  // Free text that is stored separately from NameType. A modify request does not send it; the name
  // in the document follows from the type.
  virtual HRESULT get_Name(BSTR* name) = 0;                // 1
  virtual HRESULT put_Name(BSTR name) = 0;
  // Set this before handing the service to a collection or a modify request, since both check it
  // on entry. For a modify request it must also fit the object: a DND object typed as
  // us_call_forwarding_no_answer is refused.
  virtual HRESULT get_NameType(QVUserService* type) = 0;   // 2
  virtual HRESULT put_NameType(QVUserService type) = 0;
  virtual HRESULT get_Enabled(LONG* enabled) = 0;          // 3
  virtual HRESULT put_Enabled(LONG enabled) = 0;

 protected:
  ~IQVProvUserService() = default;
};

// Derives from the general service, so one object answers to both interfaces. A client gets the
// base interface from a collection and queries for this one to reach the extra setting.
struct IQVProvDNDService : IQVProvUserService {
  static constexpr IID kIid = MakeGuid("{095CA17A-5EA2-45DE-B6BA-5B4077884CDE}");
  using Base = IQVProvUserService;
  // Only 1 counts as on when a modify request is written; a 2 is sent as false.
  virtual HRESULT get_UseRingSplash(LONG* value) = 0;  // 4
  virtual HRESULT put_UseRingSplash(LONG value) = 0;

 protected:
  ~IQVProvDNDService() = default;
};

struct IQVProvCFAService : IQVProvUserService {
  static constexpr IID kIid = MakeGuid("{9AE19AEE-2274-4A66-9183-17676A5CFC1E}");
  using Base = IQVProvUserService;
  virtual HRESULT get_UseRingSplash(LONG* value) = 0;    // 4
  virtual HRESULT put_UseRingSplash(LONG value) = 0;
  virtual HRESULT get_ForwardToNumber(BSTR* value) = 0;  // 5
  virtual HRESULT put_ForwardToNumber(BSTR value) = 0;

 protected:
  ~IQVProvCFAService() = default;
};

struct IQVProvCFNAService : IQVProvUserService {
  static constexpr IID kIid = MakeGuid("{16C3E837-E8F0-44BD-8564-BEC1B5A29C6E}");
  using Base = IQVProvUserService;
  virtual HRESULT get_ForwardToNumber(BSTR* value) = 0;  // 4
  virtual HRESULT put_ForwardToNumber(BSTR value) = 0;
  // The setter stores the number as given, even -3. The document may differ: a 9 is sent as 3 by a
  // modify request.
  virtual HRESULT get_NumberOfRings(LONG* value) = 0;    // 5
  virtual HRESULT put_NumberOfRings(LONG value) = 0;

 protected:
  ~IQVProvCFNAService() = default;
};

// Comes out of service answers, but cannot be sent back:
// IQVProvRequestModifyUserService::AddService answers E_FAIL for it.
struct IQVProvCFBService : IQVProvUserService {
  static constexpr IID kIid = MakeGuid("{3B7A3F03-83EA-4B9B-BF20-9D74557F5650}");
  using Base = IQVProvUserService;
  virtual HRESULT get_ForwardToNumber(BSTR* value) = 0;  // 4
  virtual HRESULT put_ForwardToNumber(BSTR value) = 0;

 protected:
  ~IQVProvCFBService() = default;
};

struct IQVProvROService : IQVProvUserService {
  static constexpr IID kIid = MakeGuid("{C400F921-9226-44AD-A804-7E3B9B0A51DF}");
  using Base = IQVProvUserService;
  virtual HRESULT get_Telephone(BSTR* value) = 0;  // 4
  virtual HRESULT put_Telephone(BSTR value) = 0;

 protected:
  ~IQVProvROService() = default;
};

// Adds no method, yet its own id lets a client find out by QueryInterface that only name and type
// are known. Enabled reads 0 on such an object even where the document says true, so it says
// nothing about the user's real state.
struct IQVProvUnimplementedService : IQVProvUserService {
  static constexpr IID kIid = MakeGuid("{586F6F4C-A7BB-4D5E-8440-36D98E400EF2}");
  using Base = IQVProvUserService;

 protected:
  ~IQVProvUnimplementedService() = default;
};

// Keeps the services in document order. A name that matches no type leaves no entry, so seven
// service elements with one unknown name among them give a count of 6.
struct IQVProvUserServices : IDispatch {
  static constexpr IID kIid = MakeGuid("{94A79140-5EE0-4B25-A947-CB4C2E793D37}");
  using Base = IDispatch;
  virtual HRESULT get_Count(LONG* count) = 0;                                          // 1
  virtual HRESULT get_UserService(LONG index, IQVProvUserService** service) = 0;       // 2
  // Refuses null with E_POINTER and a type outside 1 to 73 with E_FAIL. There is no check for
  // duplicates: the same object added twice counts twice.
  virtual HRESULT Add(IQVProvUserService* service) = 0;                                // 3
  // Searches by type instead of position and answers E_FAIL when the collection holds no service
  // of that type.
  virtual HRESULT GetUserService(QVUserService type, IQVProvUserService** service) = 0;  // 4

 protected:
  ~IQVProvUserServices() = default;
};

// ---- Messages ------------------------------------------------------------------

struct IQVProvMessage : IDispatch {
  static constexpr IID kIid = MakeGuid("{5B1D5C9C-AB4D-459F-9966-D37791B349B4}");
  using Base = IDispatch;
  // Protocol and version describe the document last read. Before that, a new object reports
  // proto_oss and "11.0".
  virtual HRESULT get_Protocol(QVProtocol* protocol) = 0;           // 1
  virtual HRESULT get_ProtocolVersion(BSTR* version) = 0;           // 2
  virtual HRESULT get_CommandType(QVProvCommandType* type) = 0;     // 3
  // Replaces what the object held. Null or empty text gives E_POINTER, and the login and logout
  // requests answer E_NOTIMPL, since they are only written.
  virtual HRESULT FromXML(BSTR xml) = 0;                            // 4
  // Builds the document anew from the current values on each call. The authentication and login
  // responses answer E_NOTIMPL, and the logout response answers S_OK with a null string, so check
  // the string as well as the result.
  virtual HRESULT ToXML(BSTR* xml) = 0;                             // 5

 protected:
  ~IQVProvMessage() = default;
};

// Interfaces that add nothing to IQVProvMessage.
#define OSS_EMPTY_MESSAGE_INTERFACE(name, iid)   \
  struct name : IQVProvMessage {                 \
    static constexpr IID kIid = MakeGuid(iid);   \
    using Base = IQVProvMessage;                 \
                                                 \
   protected:                                    \
    ~name() = default;                           \
  }

OSS_EMPTY_MESSAGE_INTERFACE(IQVProvRequestAuthentication, "{8DC6A26B-22BD-44E4-B7BC-48FC59F09924}");
// Offers no setter for the login id or password; both are set on the class CQVProvRequestLogin,
// which ClassOf reaches from this pointer.
OSS_EMPTY_MESSAGE_INTERFACE(IQVProvRequestLogin, "{08AFC51B-623C-41E8-94B7-083EA4D18524}");
OSS_EMPTY_MESSAGE_INTERFACE(IQVProvRequestLogout, "{9170C5C0-E945-47C0-AF14-E8909EF2ECBA}");
OSS_EMPTY_MESSAGE_INTERFACE(IQVProvResponseLogout, "{FCB2732D-E6C4-4331-8698-6F503FE2DD5D}");
OSS_EMPTY_MESSAGE_INTERFACE(IQVProvResponseAddUserPhoneList, "{44ED38EE-4635-44AA-8055-3D9FA14979B0}");
OSS_EMPTY_MESSAGE_INTERFACE(IQVProvResponseDeleteUserPhoneList, "{20144FF5-A5DD-4094-BB63-203739384CED}");
OSS_EMPTY_MESSAGE_INTERFACE(IQVProvResponseModifyUserService, "{1087483F-7354-47CB-817F-A4FBAE52D74E}");

#undef OSS_EMPTY_MESSAGE_INTERFACE

struct IQVProvResponseAuthentication : IQVProvMessage {
  static constexpr IID kIid = MakeGuid("{3AB30164-2AD6-415C-91D5-0E4552557CC3}");
  using Base = IQVProvMessage;
  virtual HRESULT get_LoginID(BSTR* value) = 0;  // 6
  // Answers S_OK with a null string, so success alone does not mean that there is a text.
  virtual HRESULT get_Result(BSTR* value) = 0;   // 8

 protected:
  ~IQVProvResponseAuthentication() = default;
};

struct IQVProvResponseLogin : IQVProvMessage {
  static constexpr IID kIid = MakeGuid("{6F8DB3CA-D8FD-4679-994E-9B797104957F}");
  using Base = IQVProvMessage;
  // Answers E_NOTIMPL. The result text of a login is read with get_ResultValue on the class
  // CQVProvResponseLogin.
  virtual HRESULT get_Result(BSTR* value) = 0;  // 7
  virtual HRESULT get_Locale(BSTR* value) = 0;  // 9

 protected:
  ~IQVProvResponseLogin() = default;
};

struct IQVProvRequestGetUserCallLogs : IQVProvMessage {
  static constexpr IID kIid = MakeGuid("{623A307B-10D1-4EDA-B272-15316474D9FF}");
  using Base = IQVProvMessage;
  // One id goes to two places in the document, the login id of the client information and the user
  // id of the command data. Null is stored as an empty text.
  virtual HRESULT put_UserID(BSTR value) = 0;  // 6

 protected:
  ~IQVProvRequestGetUserCallLogs() = default;
};

struct IQVProvResponseGetUserCallLogs : IQVProvMessage {
  static constexpr IID kIid = MakeGuid("{2BE60DDD-018D-4EE5-8C8D-B940E784447E}");
  using Base = IQVProvMessage;
  virtual HRESULT get_UserID(BSTR* value) = 0;                       // 6
  // A new collection is built on each call, so two calls give different pointers. A list that the
  // document lacks comes out as a collection with count 0, not as an error.
  virtual HRESULT get_DialedCalls(IQVProvCallLogItems** calls) = 0;  // 7
  virtual HRESULT get_ReceivedCalls(IQVProvCallLogItems** calls) = 0;  // 8
  virtual HRESULT get_MissedCalls(IQVProvCallLogItems** calls) = 0;  // 9

 protected:
  ~IQVProvResponseGetUserCallLogs() = default;
};

// Group and user id are set on the class CQVProvRequestGetUserList. The group goes into the
// command data, the user id only into the client information.
struct IQVProvRequestGetUserList : IQVProvMessage {
  static constexpr IID kIid = MakeGuid("{BAE6FFC1-9E5B-495B-90A8-32750CBDF226}");
  using Base = IQVProvMessage;

 protected:
  ~IQVProvRequestGetUserList() = default;
};

struct IQVProvResponseGetUserList : IQVProvMessage {
  static constexpr IID kIid = MakeGuid("{9D5A534C-AAFE-49B3-908F-CEC7EFD2CC90}");
  using Base = IQVProvMessage;
  virtual HRESULT get_UserList(IQVProvUsers** users) = 0;  // 6

 protected:
  ~IQVProvResponseGetUserList() = default;
};

struct IQVProvRequestGetUserPhoneList : IQVProvMessage {
  static constexpr IID kIid = MakeGuid("{28707551-5C81-4E98-BFEE-85B3A5BC8D3C}");
  using Base = IQVProvMessage;
  virtual HRESULT put_UserID(BSTR value) = 0;  // 6

 protected:
  ~IQVProvRequestGetUserPhoneList() = default;
};

struct IQVProvResponseGetUserPhoneList : IQVProvMessage {
  static constexpr IID kIid = MakeGuid("{E3BF84A4-B589-4EE2-AB55-57D57996DB5D}");
  using Base = IQVProvMessage;
  // A new object answers S_OK and leaves the pointer null, so test the pointer before using it.
  virtual HRESULT get_UserPhoneListEntries(IQVPhoneListEntries** entries) = 0;  // 6
  virtual HRESULT get_UserID(BSTR* value) = 0;                                  // 7

 protected:
  ~IQVProvResponseGetUserPhoneList() = default;
};

struct IQVProvRequestAddUserPhoneList : IQVProvMessage {
  static constexpr IID kIid = MakeGuid("{50064D93-4500-4FFE-BF24-D8A592B985A2}");
  using Base = IQVProvMessage;
  // Hands out the request's own collection, the same one each time. Whatever it holds when ToXML
  // runs is what the request sends.
  virtual HRESULT get_UserPhoneListEntries(IQVPhoneListEntries** entries) = 0;  // 6

 protected:
  ~IQVProvRequestAddUserPhoneList() = default;
};

struct IQVProvRequestDeleteUserPhoneList : IQVProvMessage {
  static constexpr IID kIid = MakeGuid("{2B34865D-6830-4AA0-AF1E-DE7F3718214C}");
  using Base = IQVProvMessage;
  // Entries are sent by name only; a CallID put on an entry does not reach the delete document.
  virtual HRESULT get_UserPhoneListEntries(IQVPhoneListEntries** entries) = 0;  // 6

 protected:
  ~IQVProvRequestDeleteUserPhoneList() = default;
};

struct IQVProvRequestGetUserService : IQVProvMessage {
  static constexpr IID kIid = MakeGuid("{4D046C91-8FD3-4912-94E4-B2C304FAEE5D}");
  using Base = IQVProvMessage;
  virtual HRESULT get_UserID(BSTR* value) = 0;               // 6
  virtual HRESULT put_UserID(BSTR value) = 0;
  virtual HRESULT AddUserService(QVUserService service) = 0;  // 7

 protected:
  ~IQVProvRequestGetUserService() = default;
};

struct IQVProvResponseGetUserService : IQVProvMessage {
  static constexpr IID kIid = MakeGuid("{F445B7A9-E0FA-4361-8603-44859514D47F}");
  using Base = IQVProvMessage;
  // Stays empty after an answer has been read, even when the document's user element holds an id.
  virtual HRESULT get_UserID(BSTR* value) = 0;                           // 6
  virtual HRESULT get_ServiceProviderID(BSTR* value) = 0;                // 7
  virtual HRESULT get_GroupID(BSTR* value) = 0;                          // 8
  // Returns the same collection each time, unlike the call lists, so a service added by one holder
  // is seen by the others.
  virtual HRESULT get_UserServices(IQVProvUserServices** services) = 0;  // 9

 protected:
  ~IQVProvResponseGetUserService() = default;
};

struct IQVProvRequestModifyUserService : IQVProvMessage {
  static constexpr IID kIid = MakeGuid("{83DDD8BE-BB36-43B0-AE79-4B99D35FD93E}");
  using Base = IQVProvMessage;
  virtual HRESULT put_UserID(BSTR value) = 0;                  // 6
  // Checks before it takes anything, so a refused service leaves the request as it was. Null gives
  // E_POINTER, a type that is out of range or contradicts the object gives E_INVALIDARG, and a
  // service kind the request does not carry gives E_FAIL.
  virtual HRESULT AddService(IQVProvUserService* service) = 0;  // 7

 protected:
  ~IQVProvRequestModifyUserService() = default;
};

struct IQVProvXMLHelper : IDispatch {
  static constexpr IID kIid = MakeGuid("{BF4FFEE1-DEBE-4842-BF79-412462BB369A}");
  using Base = IDispatch;
  virtual HRESULT ToXML(IQVProvMessage* message, BSTR* xml) = 0;      // 1
  // Can end without an object in two ways: E_INVALIDARG for a document it refuses, and S_OK with a
  // null pointer for a known command that has no class in that form. Callers must check both the
  // result and the pointer. An error from creating the message object is passed on unchanged.
  virtual HRESULT FromXML(BSTR xml, IQVProvMessage** message) = 0;    // 2

 protected:
  ~IQVProvXMLHelper() = default;
};
