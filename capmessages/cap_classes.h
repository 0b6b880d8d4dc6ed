// The COM classes of CapMessages as the libraries that reach them behind an
// interface see them (WireLink, EventHub): each extends its interface with
// the further operations that the type library does not declare, in their
// order. Reach one with CapClassOf. The classes are abstract, like the
// interfaces, so a caller needs no symbol of this library to call them, and
// each answers its own private class id.
#pragma once

#include "capmessages/capmessages.h"
#include "com/support.h"

namespace capmessages {

// The class behind an interface pointer, with a reference of its own, or
// null when the object is not of class T.
template <class T>
platform::com::ComPtr<T> CapClassOf(IUnknown* object) {
  platform::com::ComPtr<T> result;
  if (object != nullptr) object->QueryInterface(T::kIid, result.AsOut());
  return result;
}

class CQVExecRegisterAuthentication : public IQVExecRegisterAuthentication {
 public:
  static constexpr IID kIid = MakeGuid("{C986D494-43C8-43FE-BABF-C245D93CD000}");
  using Base = IQVExecRegisterAuthentication;

  // Further operations (WireLink fills the login's first message).
  virtual HRESULT get_UserID(BSTR* value) = 0;
  virtual HRESULT put_UserID(BSTR value) = 0;
  virtual HRESULT get_ApplicationID(BSTR* value) = 0;
  virtual HRESULT put_ApplicationID(BSTR value) = 0;
  virtual HRESULT get_UserType(QVUserTypes* value) = 0;
  virtual HRESULT put_UserType(QVUserTypes value) = 0;

 protected:
  ~CQVExecRegisterAuthentication() = default;
};

class CQVExecResponseAuthentication : public IQVExecResponseAuthentication {
 public:
  static constexpr IID kIid = MakeGuid("{1924EDE5-4863-4526-8396-8770EFFAEAEA}");
  using Base = IQVExecResponseAuthentication;

  // Further operations.
  virtual HRESULT get_UserType(QVUserTypes* value) = 0;
  virtual HRESULT get_ApplicationID(BSTR* value) = 0;
  virtual HRESULT get_UserID(BSTR* value) = 0;

 protected:
  ~CQVExecResponseAuthentication() = default;
};

class CQVExecRegisterRequest : public IQVExecRegisterRequest {
 public:
  static constexpr IID kIid = MakeGuid("{08537A44-BE62-4295-A1DE-ABFBBEB203DC}");
  using Base = IQVExecRegisterRequest;

  // Further operations (WireLink fills the login's second message).
  virtual HRESULT get_SecurePassword(BSTR* value) = 0;
  virtual HRESULT put_SecurePassword(BSTR value) = 0;
  virtual HRESULT get_UserType(QVUserTypes* value) = 0;
  virtual HRESULT put_UserType(QVUserTypes value) = 0;
  virtual HRESULT get_ApplicationID(BSTR* value) = 0;
  virtual HRESULT put_ApplicationID(BSTR value) = 0;
  virtual HRESULT get_UserID(BSTR* value) = 0;
  virtual HRESULT put_UserID(BSTR value) = 0;

 protected:
  ~CQVExecRegisterRequest() = default;
};

class CQVExecRegisterResponse : public IQVExecRegisterResponse {
 public:
  static constexpr IID kIid = MakeGuid("{EF78FFBF-2A9F-441E-AADC-DD07C60EA3C0}");
  using Base = IQVExecRegisterResponse;

  // Further operations (EventHub reads the registration).
  virtual HRESULT get_UserUID(BSTR* value) = 0;
  virtual HRESULT get_UserType(QVUserTypes* value) = 0;
  virtual HRESULT get_ApplicationID(BSTR* value) = 0;
  virtual HRESULT get_UserID(BSTR* value) = 0;

 protected:
  ~CQVExecRegisterResponse() = default;
};

class CQVExecAcknowledgement : public IQVExecAcknowledgement {
 public:
  static constexpr IID kIid = MakeGuid("{27E5B1C0-7A1C-46C7-98E9-4941E61014DA}");
  using Base = IQVExecAcknowledgement;

  // Further operations (WireLink fills the login's last message).
  virtual HRESULT get_FailureCause(BSTR* value) = 0;
  virtual HRESULT get_MessageName(BSTR* value) = 0;
  virtual HRESULT get_Message(BSTR* value) = 0;
  virtual HRESULT get_UserUID(BSTR* value) = 0;
  virtual HRESULT put_UserUID(BSTR value) = 0;
  virtual HRESULT get_UserType(QVUserTypes* value) = 0;
  virtual HRESULT put_UserType(QVUserTypes value) = 0;
  virtual HRESULT get_ApplicationID(BSTR* value) = 0;
  virtual HRESULT put_ApplicationID(BSTR value) = 0;
  virtual HRESULT get_UserID(BSTR* value) = 0;
  virtual HRESULT put_UserID(BSTR value) = 0;

 protected:
  ~CQVExecAcknowledgement() = default;
};

class CQVExecUnRegister : public IQVExecUnRegister {
 public:
  static constexpr IID kIid = MakeGuid("{A9D70CAC-DA5B-4C4F-84FD-B6DABA51D5E8}");
  using Base = IQVExecUnRegister;

  // Further operations (WireLink sets the user UID).
  virtual HRESULT get_UserUID(BSTR* value) = 0;
  virtual HRESULT put_UserUID(BSTR value) = 0;

 protected:
  ~CQVExecUnRegister() = default;
};

class CQVExecSessionUpdate : public IQVExecSessionUpdate {
 public:
  static constexpr IID kIid = MakeGuid("{B852F35A-56DB-4C93-B90A-66738471ABE5}");
  using Base = IQVExecSessionUpdate;

  // Further operations.
  virtual HRESULT get_BPhone(LONG* value) = 0;
  virtual HRESULT get_UserUID(BSTR* value) = 0;

 protected:
  ~CQVExecSessionUpdate() = default;
};

class CQVExecProfileUpdate : public IQVExecProfileUpdate {
 public:
  static constexpr IID kIid = MakeGuid("{A0A028E4-0A9E-4E77-BE06-05363EFAFD1B}");
  using Base = IQVExecProfileUpdate;

  // Further operations.
  virtual HRESULT get_UserUID(BSTR* value) = 0;

 protected:
  ~CQVExecProfileUpdate() = default;
};

class CQVExecCallUpdate : public IQVExecCallUpdate {
 public:
  static constexpr IID kIid = MakeGuid("{BB21C74E-2EEA-4826-A609-7B74E0DE3647}");
  using Base = IQVExecCallUpdate;

  // Further operations.
  virtual HRESULT get_UserUID(BSTR* value) = 0;

 protected:
  ~CQVExecCallUpdate() = default;
};

class CQVExecCallAction : public IQVExecCallAction {
 public:
  static constexpr IID kIid = MakeGuid("{6418F94C-2CF4-4367-91A7-3303D1FD642A}");
  using Base = IQVExecCallAction;

  // Further operations (WireLink sets the user UID).
  virtual HRESULT get_UserUID(BSTR* value) = 0;
  virtual HRESULT put_UserUID(BSTR value) = 0;
  virtual HRESULT get_UserType(QVUserTypes* value) = 0;

 protected:
  ~CQVExecCallAction() = default;
};

class CQVExecCallControlInfo : public IQVExecCallControlInfo {
 public:
  static constexpr IID kIid = MakeGuid("{5BA98659-E241-434B-8764-B406C7C1F378}");
  using Base = IQVExecCallControlInfo;

  // Further operations.
  virtual HRESULT put_Control(LONG value) = 0;
  virtual HRESULT put_ExtTrackingID(BSTR value) = 0;
  virtual HRESULT put_CallID(BSTR value) = 0;
  virtual HRESULT get_UserUID(BSTR* value) = 0;
  virtual HRESULT put_UserUID(BSTR value) = 0;

 protected:
  ~CQVExecCallControlInfo() = default;
};

class CQVExecServerStatusRequest : public IQVExecServerStatusRequest {
 public:
  static constexpr IID kIid = MakeGuid("{7FF4200C-56DA-49F3-B436-0CF0909FD864}");
  using Base = IQVExecServerStatusRequest;

  // Further operations (WireLink's keep-alive fills them).
  virtual HRESULT put_UserUID(BSTR value) = 0;
  virtual HRESULT put_UserType(QVUserTypes value) = 0;

 protected:
  ~CQVExecServerStatusRequest() = default;
};

// The call-in ids of a session update, handed out as a collection.
class CCallInIdCollection : public ICallInIdCollection {
 public:
  static constexpr IID kIid = MakeGuid("{8FACC6CF-CAFC-41BC-8596-A164DA4F6BBA}");
  using Base = ICallInIdCollection;

  virtual HRESULT Remove(LONG index) = 0;
  virtual HRESULT Add(BSTR text) = 0;  // a missing text is added as an empty one

 protected:
  ~CCallInIdCollection() = default;
};

}  // namespace capmessages
