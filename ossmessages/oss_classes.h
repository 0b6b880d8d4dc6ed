// The COM classes of OssMessages, as WireLink and EventHub reach them behind
// the interfaces of ossmessages.h. Each class answers, besides its
// interfaces, a private interface id (its kIid) with a pointer to the class
// itself; ClassOf turns an interface pointer into the class that way, and
// answers null for an object of another library. The operations after the
// interface members are the classes' further operations, in their order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "com/object.h"
#include "com/support.h"
#include "ossmessages/ossmessages.h"

// Declares COM objects that wrap plain message, service and value classes. A message object owns
// one plain message; calls through its interface land in ProvMessageObject, which passes the
// shared ones to CQVProvMessage, and the concrete classes add typed access to the same held
// message. Service objects follow the same pattern with CQVProvUserService, while value objects
// and collections keep their own fields. CQVProvXMLHelper creates a message object by class id,
// gets its CQVProvMessage part through ClassOf and loads the document into the held message.
class CQVOSSMessage;
// The name is enough here, because SetUserService takes the service by reference.
class CUserService;
// The plain message classes are named but not defined here. The ProvMessageObject constructor
// creates one and message() casts to one, so a source file that defines a constructor or uses
// message() must see the full class first.
class COSSRequestAuthentication;
class COSSResponseAuthentication;
class COSSRequestLogin;
class COSSResponseLogin;
class COSSRequestLogout;
class COSSRequestGetUserCallLogs;
class COSSResponseGetUserCallLogs;
class COSSRequestGetUserList;
class COSSResponseGetUserList;
class COSSRequestGetUserPhoneList;
class COSSResponseGetUserPhoneList;
class COSSRequestAddUserPhoneList;
class COSSResponseAddUserPhoneList;
class COSSRequestDeleteUserPhoneList;
class COSSResponseDeleteUserPhoneList;
class COSSRequestGetUserService;
class COSSResponseGetUserService;
class COSSRequestModifyUserService;
class COSSResponseModifyUserService;

// The class C behind an interface pointer of this library, or null. The
// pointer is borrowed: the caller's reference keeps the object alive.
template <class C>
C* ClassOf(IUnknown* object) {
  // Starts as null so that the last test below has a defined value to look at.
  void* found = nullptr;
  // Three cases give null: no object, an object that refuses the id, and one that reports success
  // without a pointer.
  if (object == nullptr || FAILED(object->QueryInterface(C::kIid, &found)) || found == nullptr) return nullptr;
  // Gives back the reference that QueryInterface added, so the count is as before the call. The
  // caller must not release the result again.
  object->Release();
  // A cast from void* adjusts nothing. It is right because QueryExtraInterface has already
  // converted the pointer to exactly the class that owns the id.
  return static_cast<C*>(found);
}

// ---- Messages --------------------------------------------------------------

// What every message class does through its held message.
class CQVProvMessage {
 public:
  // Answered by the classes built on ProvMessageObject, so code can reach the held message without
  // knowing the concrete class. A derived class declares its own kIid, which hides this one;
  // ClassOf and QueryExtraInterface both depend on that.
  static constexpr IID kIid = MakeGuid("{511FC782-5DC7-49E4-A9F5-8D28BD9DBE28}");

  // These five have the same signatures as members of the message interfaces, so one override
  // further down serves callers of either base.
  virtual HRESULT ToXML(BSTR* xml);
  virtual HRESULT FromXML(BSTR xml);
  virtual HRESULT get_CommandType(QVProvCommandType* type);
  virtual HRESULT get_ProtocolVersion(BSTR* version);
  virtual HRESULT get_Protocol(QVProtocol* protocol);

  // Dereferences without a test, so the constructor must be given a message. The reference is
  // valid as long as this object lives, and the caller may change the message through it.
  CQVOSSMessage& HeldMessage() const { return *message_; }

 protected:
  // Takes over ownership of the message.
  explicit CQVProvMessage(std::unique_ptr<CQVOSSMessage> message);
  // Defined in a source file because destroying message_ needs the full CQVOSSMessage, which is
  // incomplete here. It is protected so that a pointer from ClassOf cannot be deleted; the
  // reference count decides the lifetime.
  virtual ~CQVProvMessage();

 private:
  // Its real type is the Message argument of ProvMessageObject, on which message() relies.
  std::unique_ptr<CQVOSSMessage> message_;
};

// A message COM class over Interface holding a Message.
template <class Derived, class Interface, class Message>
class ProvMessageObject : public platform::com::ComObject<Derived, Interface>, public CQVProvMessage {
 public:
  // Interface and CQVProvMessage both declare this function, and the one override replaces both.
  // Without the five forwarders the interface's members would stay unimplemented and the class
  // abstract. The qualified name makes a direct call to the base; an unqualified one would call
  // this function again without end.
  HRESULT get_Protocol(QVProtocol* protocol) override { return CQVProvMessage::get_Protocol(protocol); }
  HRESULT get_ProtocolVersion(BSTR* version) override { return CQVProvMessage::get_ProtocolVersion(version); }
  HRESULT get_CommandType(QVProvCommandType* type) override { return CQVProvMessage::get_CommandType(type); }
  // A class that needs more than the shared reading overrides this once more, as the login and
  // logout requests do.
  HRESULT FromXML(BSTR xml) override { return CQVProvMessage::FromXML(xml); }
  HRESULT ToXML(BSTR* xml) override { return CQVProvMessage::ToXML(xml); }

  // Hands out the private ids in addition to the COM interfaces.
  void* QueryExtraInterface(REFIID iid) {
    // The CQVProvMessage part does not lie at the start of the object, so the cast shifts the
    // address. Returning plain this would make ClassOf<CQVProvMessage> use a wrong pointer.
    if (iid == CQVProvMessage::kIid) return static_cast<CQVProvMessage*>(this);
    // Derived is the class named in the template argument, so the downcast holds as long as each
    // class passes itself there.
    if (iid == Derived::kIid) return static_cast<Derived*>(this);
    return nullptr;
  }

 protected:
  // Creates the Message with its default constructor. If that throws, no object comes into being,
  // and Create in the module turns the exception into a result.
  ProvMessageObject() : CQVProvMessage(std::make_unique<Message>()) {}
  // The unchecked cast is valid because the constructor above put a Message there.
  Message& message() const { return static_cast<Message&>(HeldMessage()); }
};

// The members marked override belong to the interface. Those written with virtual are further
// operations, reached through ClassOf<CQVProvRequestAuthentication>.
class CQVProvRequestAuthentication final
    : public ProvMessageObject<CQVProvRequestAuthentication, IQVProvRequestAuthentication, COSSRequestAuthentication> {
 public:
  // Other modules compile this id in, so a changed value would make their ClassOf calls answer
  // null.
  static constexpr IID kIid = MakeGuid("{16CB8C76-F718-42A6-8627-CB2252C0E3CE}");
  // Declared here and defined in a source file, so that a file such as the module's class table
  // can create the object without seeing the definition of the held message.
  CQVProvRequestAuthentication();
  // Being virtual, these calls go through the object's function table, and a calling module need
  // not link to their definitions. The order of declaration is the order in that table, so members
  // must not be moved or inserted without rebuilding the callers.
  virtual HRESULT get_LoginID(BSTR* value);
  virtual HRESULT put_LoginID(BSTR value);

 protected:
  // Protected, so a client cannot delete the object; it ends with its last Release.
  ~CQVProvRequestAuthentication() override;
};

// The XML helper builds this for an authentication document that carries a result; without one the
// same command gives the request class.
class CQVProvResponseAuthentication final
    : public ProvMessageObject<CQVProvResponseAuthentication, IQVProvResponseAuthentication,
                               COSSResponseAuthentication> {
 public:
  static constexpr IID kIid = MakeGuid("{3860AAD2-AFFB-4AE4-BD3C-4CF3F95B7C02}");
  CQVProvResponseAuthentication();
  // Replaces the shared writing from CQVProvMessage for this class.
  HRESULT ToXML(BSTR* xml) override;
  HRESULT get_LoginID(BSTR* value) override;
  HRESULT get_Result(BSTR* value) override;
  // Algorithm and nonce are not in the interface; a caller needs the class pointer to read them.
  virtual HRESULT get_Algorithm(BSTR* value);
  virtual HRESULT get_Nonce(BSTR* value);

 protected:
  ~CQVProvResponseAuthentication() override;
};

// The XML helper makes no object for a login document without a result, so a received login
// request is read by creating this class and calling its FromXML.
class CQVProvRequestLogin final
    : public ProvMessageObject<CQVProvRequestLogin, IQVProvRequestLogin, COSSRequestLogin> {
 public:
  static constexpr IID kIid = MakeGuid("{B0A45BAA-44E5-42E5-8D22-4B769F227B53}");
  CQVProvRequestLogin();
  // Replaces the shared reading, both for the interface and for a call through CQVProvMessage.
  HRESULT FromXML(BSTR xml) override;
  virtual HRESULT get_Password(BSTR* value);
  virtual HRESULT put_Password(BSTR value);
  virtual HRESULT get_LoginID(BSTR* value);
  virtual HRESULT put_LoginID(BSTR value);

 protected:
  ~CQVProvRequestLogin() override;
};

// Built by the XML helper for a login document that carries a result.
class CQVProvResponseLogin final
    : public ProvMessageObject<CQVProvResponseLogin, IQVProvResponseLogin, COSSResponseLogin> {
 public:
  static constexpr IID kIid = MakeGuid("{64B98AEB-6137-40E0-8C74-B5BB16E3E2F2}");
  CQVProvResponseLogin();
  HRESULT ToXML(BSTR* xml) override;
  HRESULT get_Result(BSTR* value) override;
  HRESULT get_Locale(BSTR* value) override;
  // The result text of the answer.
  virtual HRESULT get_ResultValue(BSTR* value);

 protected:
  ~CQVProvResponseLogin() override;
};

// The login id can be set here but not read back, since the class has no getter for it.
class CQVProvRequestLogout final
    : public ProvMessageObject<CQVProvRequestLogout, IQVProvRequestLogout, COSSRequestLogout> {
 public:
  static constexpr IID kIid = MakeGuid("{891A6905-BB47-403B-B3D3-1702B26AFFB4}");
  CQVProvRequestLogout();
  HRESULT FromXML(BSTR xml) override;
  virtual HRESULT put_LoginID(BSTR value);

 protected:
  ~CQVProvRequestLogout() override;
};

// Holds no message: every member answers S_OK and hands out nothing.
class CQVProvResponseLogout final
    : public platform::com::ComObject<CQVProvResponseLogout, IQVProvResponseLogout> {
 public:
  static constexpr IID kIid = MakeGuid("{6CB9882B-CEFE-4D6A-A828-2FADBCAD3DD2}");
  // The class derives from ComObject directly and not from ProvMessageObject, so it must implement
  // the five message members itself.
  HRESULT get_Protocol(QVProtocol* protocol) override;
  HRESULT get_ProtocolVersion(BSTR* version) override;
  HRESULT get_CommandType(QVProvCommandType* type) override;
  HRESULT FromXML(BSTR xml) override;
  HRESULT ToXML(BSTR* xml) override;
  // Knows its own id alone. ClassOf<CQVProvMessage> therefore gives null for this object, and a
  // caller must test for that before asking for the held message.
  void* QueryExtraInterface(REFIID iid) { return iid == kIid ? this : nullptr; }

 protected:
  ~CQVProvResponseLogout() override;
};

// The interface can set the user id; reading it back takes the class pointer.
class CQVProvRequestGetUserCallLogs final
    : public ProvMessageObject<CQVProvRequestGetUserCallLogs, IQVProvRequestGetUserCallLogs,
                               COSSRequestGetUserCallLogs> {
 public:
  static constexpr IID kIid = MakeGuid("{58F1AA1C-8683-41FC-A7B3-6FEDC0E43551}");
  CQVProvRequestGetUserCallLogs();
  HRESULT put_UserID(BSTR value) override;
  virtual HRESULT get_UserID(BSTR* value);

 protected:
  ~CQVProvRequestGetUserCallLogs() override;
};

// The reverse of the request: the interface reads the user id, and setting it takes the class
// pointer.
class CQVProvResponseGetUserCallLogs final
    : public ProvMessageObject<CQVProvResponseGetUserCallLogs, IQVProvResponseGetUserCallLogs,
                               COSSResponseGetUserCallLogs> {
 public:
  static constexpr IID kIid = MakeGuid("{756F3FDE-0B07-462A-8AD3-64B800AB61FD}");
  CQVProvResponseGetUserCallLogs();
  HRESULT get_UserID(BSTR* value) override;
  // The three lists share one collection type, so which calls a collection holds is known from the
  // getter that returned it and not from the collection.
  HRESULT get_DialedCalls(IQVProvCallLogItems** calls) override;
  HRESULT get_ReceivedCalls(IQVProvCallLogItems** calls) override;
  HRESULT get_MissedCalls(IQVProvCallLogItems** calls) override;
  virtual HRESULT put_UserID(BSTR value);

 protected:
  ~CQVProvResponseGetUserCallLogs() override;
};

// Neither setter is in the interface, so a client fills this request through the class pointer.
class CQVProvRequestGetUserList final
    : public ProvMessageObject<CQVProvRequestGetUserList, IQVProvRequestGetUserList, COSSRequestGetUserList> {
 public:
  static constexpr IID kIid = MakeGuid("{66F01772-BF41-4D9C-8835-9B84F122D2D8}");
  CQVProvRequestGetUserList();
  virtual HRESULT put_GroupID(BSTR value);
  // Sets only the client info: the login id and the client data.
  virtual HRESULT put_UserID(BSTR value);

 protected:
  ~CQVProvRequestGetUserList() override;
};

// The users come as one collection of IQVProvUserInfo objects; the class adds no other data of its
// own.
class CQVProvResponseGetUserList final
    : public ProvMessageObject<CQVProvResponseGetUserList, IQVProvResponseGetUserList, COSSResponseGetUserList> {
 public:
  static constexpr IID kIid = MakeGuid("{9B3C9AC5-FFC6-40FE-9FFB-FECF1F6B489C}");
  CQVProvResponseGetUserList();
  HRESULT get_UserList(IQVProvUsers** users) override;

 protected:
  ~CQVProvResponseGetUserList() override;
};

class CQVProvRequestGetUserPhoneList final
    : public ProvMessageObject<CQVProvRequestGetUserPhoneList, IQVProvRequestGetUserPhoneList,
                               COSSRequestGetUserPhoneList> {
 public:
  static constexpr IID kIid = MakeGuid("{6DD2BDBB-0DA5-4B5A-8631-9F73C5418933}");
  CQVProvRequestGetUserPhoneList();
  HRESULT put_UserID(BSTR value) override;
  virtual HRESULT get_UserID(BSTR* value);

 protected:
  ~CQVProvRequestGetUserPhoneList() override;
};

// Uses the same entry collection type as the add and delete requests, so entries read from this
// answer can be added to one of those.
class CQVProvResponseGetUserPhoneList final
    : public ProvMessageObject<CQVProvResponseGetUserPhoneList, IQVProvResponseGetUserPhoneList,
                               COSSResponseGetUserPhoneList> {
 public:
  static constexpr IID kIid = MakeGuid("{B4183A49-306B-4893-95DB-9EE80E9667C4}");
  CQVProvResponseGetUserPhoneList();
  HRESULT get_UserPhoneListEntries(IQVPhoneListEntries** entries) override;
  HRESULT get_UserID(BSTR* value) override;

 protected:
  ~CQVProvResponseGetUserPhoneList() override;
};

// The add and delete requests keep the entry collection that the client
// fills; their document is written from it.
class CQVProvRequestAddUserPhoneList final
    : public ProvMessageObject<CQVProvRequestAddUserPhoneList, IQVProvRequestAddUserPhoneList,
                               COSSRequestAddUserPhoneList> {
 public:
  static constexpr IID kIid = MakeGuid("{FD1B2BBE-5667-4D99-B111-98FFC4CDEEAA}");
  CQVProvRequestAddUserPhoneList();
  // Overridden because the entries live in this object and not in the held message until the
  // document is written. The user id and the entries have to be set before this call.
  HRESULT ToXML(BSTR* xml) override;
  // Hands out the collection that ToXML reads, so what the client adds or removes through it ends
  // up in the document.
  HRESULT get_UserPhoneListEntries(IQVPhoneListEntries** entries) override;
  // The user id only; ToXML sets the client info.
  virtual HRESULT put_UserID(BSTR value);

 protected:
  ~CQVProvRequestAddUserPhoneList() override;

 private:
  // Kept as an interface pointer, with a reference of its own, so the collection outlives a client
  // that releases its pointer before ToXML.
  platform::com::ComPtr<IQVPhoneListEntries> entries_;
};

// Adds no members: the shared ones are all a client gets. The XML helper builds it when the
// document carries a result.
class CQVProvResponseAddUserPhoneList final
    : public ProvMessageObject<CQVProvResponseAddUserPhoneList, IQVProvResponseAddUserPhoneList,
                               COSSResponseAddUserPhoneList> {
 public:
  static constexpr IID kIid = MakeGuid("{F67CC18A-141B-4EC4-AE71-7C7320E72ADD}");
  CQVProvResponseAddUserPhoneList();

 protected:
  ~CQVProvResponseAddUserPhoneList() override;
};

// Arranged like the add request; the held message type is what makes it a different command.
class CQVProvRequestDeleteUserPhoneList final
    : public ProvMessageObject<CQVProvRequestDeleteUserPhoneList, IQVProvRequestDeleteUserPhoneList,
                               COSSRequestDeleteUserPhoneList> {
 public:
  static constexpr IID kIid = MakeGuid("{60A47104-E871-4371-8842-F397DC431A7C}");
  CQVProvRequestDeleteUserPhoneList();
  HRESULT ToXML(BSTR* xml) override;
  HRESULT get_UserPhoneListEntries(IQVPhoneListEntries** entries) override;
  // The user id only; ToXML sets the client info.
  virtual HRESULT put_UserID(BSTR value);

 protected:
  ~CQVProvRequestDeleteUserPhoneList() override;

 private:
  // Separate from the collection of any add request, so filling one does not affect the other.
  platform::com::ComPtr<IQVPhoneListEntries> entries_;
};

class CQVProvResponseDeleteUserPhoneList final
    : public ProvMessageObject<CQVProvResponseDeleteUserPhoneList, IQVProvResponseDeleteUserPhoneList,
                               COSSResponseDeleteUserPhoneList> {
 public:
  static constexpr IID kIid = MakeGuid("{71F3131C-D722-466B-9CAF-605A4055430A}");
  CQVProvResponseDeleteUserPhoneList();

 protected:
  ~CQVProvResponseDeleteUserPhoneList() override;
};

class CQVProvRequestGetUserService final
    : public ProvMessageObject<CQVProvRequestGetUserService, IQVProvRequestGetUserService,
                               COSSRequestGetUserService> {
 public:
  static constexpr IID kIid = MakeGuid("{B72167E0-EEF9-4E47-8EB4-EA05F5C85E6D}");
  CQVProvRequestGetUserService();
  HRESULT get_UserID(BSTR* value) override;
  HRESULT put_UserID(BSTR value) override;
  // Takes the type of a service, since a request for services needs no settings. The modify
  // request takes whole service objects instead.
  HRESULT AddUserService(QVUserService service) override;

 protected:
  ~CQVProvRequestGetUserService() override;
};

// The XML helper builds this for its command whether or not the document carries a result, unlike
// the login and phone-list answers.
class CQVProvResponseGetUserService final
    : public ProvMessageObject<CQVProvResponseGetUserService, IQVProvResponseGetUserService,
                               COSSResponseGetUserService> {
 public:
  static constexpr IID kIid = MakeGuid("{C371EE87-8AD2-498B-A687-192349588988}");
  CQVProvResponseGetUserService();
  HRESULT get_UserID(BSTR* value) override;
  HRESULT get_ServiceProviderID(BSTR* value) override;
  HRESULT get_GroupID(BSTR* value) override;
  // Built on the first call and kept; every call hands out the same one.
  HRESULT get_UserServices(IQVProvUserServices** services) override;

  // The service of a display name, us_none for a name in no table.
  static QVUserService GetServiceType(const std::string& name);
  // A new service object of the coclass of the type.
  static HRESULT CreateUserService(QVUserService type, IQVProvUserService** service);

 protected:
  ~CQVProvResponseGetUserService() override;

 private:
  // Null until get_UserServices first builds the collection. It is kept so that changes a client
  // makes to a service are still there at the next call.
  platform::com::ComPtr<IQVProvUserServices> services_;
};

class CQVProvRequestModifyUserService final
    : public ProvMessageObject<CQVProvRequestModifyUserService, IQVProvRequestModifyUserService,
                               COSSRequestModifyUserService> {
 public:
  static constexpr IID kIid = MakeGuid("{BEE941C3-BEB4-4409-B768-5060D5D1CAF6}");
  CQVProvRequestModifyUserService();
  HRESULT put_UserID(BSTR value) override;
  // Accepts any service object through the common interface, so one request can carry services of
  // different classes.
  HRESULT AddService(IQVProvUserService* service) override;

 protected:
  ~CQVProvRequestModifyUserService() override;
};

// Like the get-service answer, this is built by the XML helper without a look at the result.
class CQVProvResponseModifyUserService final
    : public ProvMessageObject<CQVProvResponseModifyUserService, IQVProvResponseModifyUserService,
                               COSSResponseModifyUserService> {
 public:
  static constexpr IID kIid = MakeGuid("{E4AEC042-045C-4BE8-A090-526A91059B5C}");
  CQVProvResponseModifyUserService();

 protected:
  ~CQVProvResponseModifyUserService() override;
};

// Recognises a received provisioning document and builds its message object.
class CQVProvXMLHelper final : public platform::com::ComObject<CQVProvXMLHelper, IQVProvXMLHelper> {
 public:
  static constexpr IID kIid = MakeGuid("{74AFD8BD-BD1E-423D-8B0E-C77D8816B3C1}");
  // Passes the call to the message's own ToXML, so a class with special writing is served too. A
  // null message gives E_POINTER.
  HRESULT ToXML(IQVProvMessage* message, BSTR* xml) override;
  // S_OK does not promise an object: a login document without a result, for example, is accepted
  // but leaves *message null. Callers must test the pointer as well as the result. A missing text,
  // another protocol or no known command gives E_INVALIDARG.
  HRESULT FromXML(BSTR xml, IQVProvMessage** message) override;
  void* QueryExtraInterface(REFIID iid) { return iid == kIid ? this : nullptr; }

 protected:
  ~CQVProvXMLHelper() override;
};

// ---- User services -----------------------------------------------------------

// What every service object holds: the name, the type and the enabled flag.
class CQVProvUserService {
 public:
  // Shared by the service classes, so code can call SetUserService on a new service object without
  // knowing which class it is.
  static constexpr IID kIid = MakeGuid("{DC42DD62-4053-4004-A310-AC9729CB0704}");

  virtual HRESULT get_Enabled(LONG* enabled);
  virtual HRESULT put_Enabled(LONG enabled);
  virtual HRESULT get_Name(BSTR* name);
  virtual HRESULT put_Name(BSTR name);
  virtual HRESULT get_NameType(QVUserService* type);
  virtual HRESULT put_NameType(QVUserService type);
  // Copies the type, the name and the settings of a parsed service.
  virtual HRESULT SetUserService(QVUserService type, const CUserService& service);

 protected:
  CQVProvUserService() = default;
  virtual ~CQVProvUserService() = default;

 private:
  // Kept wide, unlike the UTF-8 fields of the value objects.
  std::wstring name_;
  // Stays us_none until put_NameType or SetUserService gives the object a type.
  QVUserService type_ = us_none;
  // A LONG and not a bool because the interface passes it as one; a new service starts with 0, not
  // enabled.
  LONG enabled_ = 0;
};

// Does for services what ProvMessageObject does for messages: it joins the COM interface to the
// shared state in CQVProvUserService. SetUserService is not forwarded because it is no interface
// member; concrete classes override the base's version directly.
template <class Derived, class Interface>
class ProvServiceObject : public platform::com::ComObject<Derived, Interface>, public CQVProvUserService {
 public:
  // The qualified call reaches the shared field; without these six forwarders the interface
  // members would have no implementation.
  HRESULT get_Enabled(LONG* enabled) override { return CQVProvUserService::get_Enabled(enabled); }
  HRESULT put_Enabled(LONG enabled) override { return CQVProvUserService::put_Enabled(enabled); }
  HRESULT get_Name(BSTR* name) override { return CQVProvUserService::get_Name(name); }
  HRESULT put_Name(BSTR name) override { return CQVProvUserService::put_Name(name); }
  HRESULT get_NameType(QVUserService* type) override { return CQVProvUserService::get_NameType(type); }
  HRESULT put_NameType(QVUserService type) override { return CQVProvUserService::put_NameType(type); }

  void* QueryExtraInterface(REFIID iid) {
    // As with messages, the base part has an address of its own, and ClassOf needs exactly that
    // address.
    if (iid == CQVProvUserService::kIid) return static_cast<CQVProvUserService*>(this);
    if (iid == Derived::kIid) return static_cast<Derived*>(this);
    return nullptr;
  }
};

class CQVProvDNDService final : public ProvServiceObject<CQVProvDNDService, IQVProvDNDService> {
 public:
  static constexpr IID kIid = MakeGuid("{63392E99-3A9F-4C9C-97B6-5E45748D8E8E}");
  HRESULT get_UseRingSplash(LONG* value) override;
  HRESULT put_UseRingSplash(LONG value) override;
  // Overridden because this class has a setting beyond the name, type and enabled flag that the
  // base holds. A new setting in a service class needs its place here as well.
  HRESULT SetUserService(QVUserService type, const CUserService& service) override;

 protected:
  ~CQVProvDNDService() override;

 private:
  LONG use_ring_splash_ = 0;
};

// Has both a ring-splash flag and a forwarding number, so its SetUserService has two settings to
// take over.
class CQVProvCFAService final : public ProvServiceObject<CQVProvCFAService, IQVProvCFAService> {
 public:
  static constexpr IID kIid = MakeGuid("{012B9856-49C6-4DB9-A993-C6EE96394206}");
  HRESULT get_UseRingSplash(LONG* value) override;
  HRESULT put_UseRingSplash(LONG value) override;
  HRESULT get_ForwardToNumber(BSTR* value) override;
  HRESULT put_ForwardToNumber(BSTR value) override;
  HRESULT SetUserService(QVUserService type, const CUserService& service) override;

 protected:
  ~CQVProvCFAService() override;

 private:
  LONG use_ring_splash_ = 0;
  std::wstring forward_to_number_;
};

// Adds a ring count to the forwarding number; the count is 0 until it is set.
class CQVProvCFNAService final : public ProvServiceObject<CQVProvCFNAService, IQVProvCFNAService> {
 public:
  static constexpr IID kIid = MakeGuid("{F12E74DA-9D8E-41B8-A6A1-EAF05F91C9F2}");
  HRESULT get_ForwardToNumber(BSTR* value) override;
  HRESULT put_ForwardToNumber(BSTR value) override;
  HRESULT get_NumberOfRings(LONG* value) override;
  HRESULT put_NumberOfRings(LONG value) override;
  HRESULT SetUserService(QVUserService type, const CUserService& service) override;

 protected:
  ~CQVProvCFNAService() override;

 private:
  std::wstring forward_to_number_;
  LONG number_of_rings_ = 0;
};

// The forwarding number is its one setting of its own.
class CQVProvCFBService final : public ProvServiceObject<CQVProvCFBService, IQVProvCFBService> {
 public:
  static constexpr IID kIid = MakeGuid("{734E8372-5C0A-42D3-963E-4AA86FB5C7F3}");
  HRESULT get_ForwardToNumber(BSTR* value) override;
  HRESULT put_ForwardToNumber(BSTR value) override;
  HRESULT SetUserService(QVUserService type, const CUserService& service) override;

 protected:
  ~CQVProvCFBService() override;

 private:
  std::wstring forward_to_number_;
};

class CQVProvROService final : public ProvServiceObject<CQVProvROService, IQVProvROService> {
 public:
  static constexpr IID kIid = MakeGuid("{65376725-9497-4BE4-90CA-F8955C466597}");
  HRESULT get_Telephone(BSTR* value) override;
  HRESULT put_Telephone(BSTR value) override;
  HRESULT SetUserService(QVUserService type, const CUserService& service) override;

 protected:
  ~CQVProvROService() override;

 private:
  // Empty until put_Telephone or SetUserService fills it.
  std::wstring telephone_;
};

// Has no settings and inherits SetUserService unchanged, so it carries just the name, type and
// enabled flag of a service.
class CQVProvUnimplementedService final
    : public ProvServiceObject<CQVProvUnimplementedService, IQVProvUnimplementedService> {
 public:
  static constexpr IID kIid = MakeGuid("{5096F0C1-5962-4C95-9725-CBB6DC38A839}");

 protected:
  ~CQVProvUnimplementedService() override;
};

// A service can be fetched by position with get_UserService or by type with GetUserService; the
// two names differ in the prefix alone.
class CQVProvUserServices final : public platform::com::ComObject<CQVProvUserServices, IQVProvUserServices> {
 public:
  static constexpr IID kIid = MakeGuid("{13018270-DBF8-4BF9-8168-655E7167C397}");
  HRESULT get_Count(LONG* count) override;
  HRESULT get_UserService(LONG index, IQVProvUserService** service) override;
  // Part of the interface, so clients can add services too, unlike the Add of the call-log and
  // user collections.
  HRESULT Add(IQVProvUserService* service) override;
  HRESULT GetUserService(QVUserService type, IQVProvUserService** service) override;
  void* QueryExtraInterface(REFIID iid) { return iid == kIid ? this : nullptr; }

 protected:
  ~CQVProvUserServices() override;

 private:
  // Holds a reference to each service, so a service stays alive while it is in the collection.
  std::vector<platform::com::ComPtr<IQVProvUserService>> services_;
};

// ---- Value objects and collections -----------------------------------------------

class CQVProvCallLogItem final : public platform::com::ComObject<CQVProvCallLogItem, IQVProvCallLogItem> {
 public:
  static constexpr IID kIid = MakeGuid("{EA9F45DE-5F2A-4E77-B979-9418249D0C16}");
  HRESULT get_Name(BSTR* value) override;
  HRESULT get_CallID(BSTR* value) override;
  HRESULT get_Year(BSTR* value) override;
  HRESULT get_Month(BSTR* value) override;
  HRESULT get_Date(BSTR* value) override;
  HRESULT get_Hour(BSTR* value) override;
  HRESULT get_Minute(BSTR* value) override;
  HRESULT get_Second(BSTR* value) override;
  // Setters with which a call-log collection is built.
  virtual HRESULT put_Second(BSTR value);
  // The setters run from the last field to the first, the reverse of the getters. That is their
  // order in the function table, so they must not be sorted to match.
  virtual HRESULT put_Minute(BSTR value);
  virtual HRESULT put_Hour(BSTR value);
  virtual HRESULT put_Date(BSTR value);
  virtual HRESULT put_Month(BSTR value);
  virtual HRESULT put_Year(BSTR value);
  virtual HRESULT put_CallID(BSTR value);
  virtual HRESULT put_Name(BSTR value);
  void* QueryExtraInterface(REFIID iid) { return iid == kIid ? this : nullptr; }

 protected:
  ~CQVProvCallLogItem() override;

 private:
  // The parts of the date and time are separate texts, not numbers, and a part that was not set
  // reads as an empty string.
  std::string name_, call_id_, year_, month_, date_, hour_, minute_, second_;
};

// Read-only through its interface: Add belongs to the class, so filling the collection takes the
// pointer from ClassOf.
class CQVProvCallLogItems final : public platform::com::ComObject<CQVProvCallLogItems, IQVProvCallLogItems> {
 public:
  static constexpr IID kIid = MakeGuid("{B361EB7A-96D6-4001-B692-24519734B96A}");
  HRESULT get_Count(LONG* count) override;
  HRESULT get_Item(LONG index, IQVProvCallLogItem** item) override;
  // Appends the item, keeping a reference.
  virtual HRESULT Add(IQVProvCallLogItem* item);
  void* QueryExtraInterface(REFIID iid) { return iid == kIid ? this : nullptr; }

 protected:
  ~CQVProvCallLogItems() override;

 private:
  std::vector<platform::com::ComPtr<IQVProvCallLogItem>> items_;
};

class CQVProvUserInfo final : public platform::com::ComObject<CQVProvUserInfo, IQVProvUserInfo> {
 public:
  static constexpr IID kIid = MakeGuid("{C3467C0D-0566-43AF-963C-E04D47B24702}");
  HRESULT get_UserID(BSTR* value) override;
  HRESULT get_ServiceProviderID(BSTR* value) override;
  HRESULT get_GroupID(BSTR* value) override;
  HRESULT get_FirstName(BSTR* value) override;
  HRESULT get_LastName(BSTR* value) override;
  HRESULT get_DirectoryNumber(BSTR* value) override;
  HRESULT get_ContactEmail(BSTR* value) override;
  HRESULT get_Title(BSTR* value) override;
  HRESULT get_Department(BSTR* value) override;
  HRESULT get_Extension(BSTR* value) override;
  // Setters with which a user collection is built.
  virtual HRESULT put_Extension(BSTR value);
  // As with call-log items, the order is reversed against the getters and is part of what callers
  // are compiled against.
  virtual HRESULT put_Department(BSTR value);
  virtual HRESULT put_Title(BSTR value);
  virtual HRESULT put_ContactEmail(BSTR value);
  virtual HRESULT put_DirectoryNumber(BSTR value);
  virtual HRESULT put_LastName(BSTR value);
  virtual HRESULT put_FirstName(BSTR value);
  virtual HRESULT put_GroupID(BSTR value);
  virtual HRESULT put_ServiceProviderID(BSTR value);
  virtual HRESULT put_UserID(BSTR value);
  void* QueryExtraInterface(REFIID iid) { return iid == kIid ? this : nullptr; }

 protected:
  ~CQVProvUserInfo() override;

 private:
  // UTF-8 text throughout; the directory number and the extension too are kept as text, so leading
  // zeros survive.
  std::string user_id_, service_provider_id_, group_id_, first_name_, last_name_, directory_number_,
      contact_email_, title_, department_, extension_;
};

// Clients see the count and the items; adding a user takes the class pointer.
class CQVProvUsers final : public platform::com::ComObject<CQVProvUsers, IQVProvUsers> {
 public:
  static constexpr IID kIid = MakeGuid("{EBBB39F0-F997-44D5-A72C-E3575A46515E}");
  HRESULT get_Count(LONG* count) override;
  HRESULT get_Item(LONG index, IQVProvUserInfo** user) override;
  // Appends the user, keeping a reference.
  virtual HRESULT Add(IQVProvUserInfo* user);
  // Here this already has the type that owns the id, so no cast is needed for ClassOf.
  void* QueryExtraInterface(REFIID iid) { return iid == kIid ? this : nullptr; }

 protected:
  ~CQVProvUsers() override;

 private:
  std::vector<platform::com::ComPtr<IQVProvUserInfo>> users_;
};

// Its setters are in the interface, because clients create entries themselves to fill an add or
// delete request.
class CQVPhoneListEntry final : public platform::com::ComObject<CQVPhoneListEntry, IQVPhoneListEntry> {
 public:
  static constexpr IID kIid = MakeGuid("{D825021D-E708-4AD0-9022-1DEF6D490A2B}");
  HRESULT get_Name(BSTR* value) override;
  HRESULT put_Name(BSTR value) override;
  HRESULT get_CallID(BSTR* value) override;
  HRESULT put_CallID(BSTR value) override;
  void* QueryExtraInterface(REFIID iid) { return iid == kIid ? this : nullptr; }

 protected:
  ~CQVPhoneListEntry() override;

 private:
  std::string name_, call_id_;
};

// The one list here whose interface allows both adding and removing, as clients edit it before a
// request is written.
class CQVPhoneListEntries final : public platform::com::ComObject<CQVPhoneListEntries, IQVPhoneListEntries> {
 public:
  static constexpr IID kIid = MakeGuid("{43A600BF-A791-4910-8ED4-45C88DC3C3EF}");
  HRESULT get_Count(LONG* count) override;
  HRESULT get_Item(LONG index, IQVPhoneListEntry** entry) override;
  HRESULT Add(IQVPhoneListEntry* entry) override;
  // Indexes of later entries change after a removal, so an index noted earlier must be looked up
  // again.
  HRESULT Remove(LONG index) override;
  void* QueryExtraInterface(REFIID iid) { return iid == kIid ? this : nullptr; }

 protected:
  ~CQVPhoneListEntries() override;

 private:
  // Holds the entry objects themselves, not copies: a name changed after Add shows in the
  // collection.
  std::vector<platform::com::ComPtr<IQVPhoneListEntry>> entries_;
};
