// The messages of the login exchange: the client's registerAuthentication,
// registerRequest and acknowledgement, and the server's
// responseAuthentication and registerResponse. All derive from
// CRegisterAuthentication. Numbers and flags stay texts here; the COM objects
// convert them.
#pragma once

#include <string>

#include "capmessages/proxy_message.h"

namespace capmessages {

// Base of the login messages and a message in its own right; it holds the three user fields they
// share. It does not override SetValues, so the empty CProxyMessage version applies to it and to
// CRegisterRequest: a pair list changes neither, though SetValue takes single pairs.
class CRegisterAuthentication : public CProxyMessage {
 public:
  CRegisterAuthentication();

  std::string ToXML() const override;
  std::string GetUserType() const override { return userType; }
  std::string GetApplicationId() const override { return applicationId; }
  std::string GetId() const override { return id; }
  bool SetValue(const NameValuePair& pair) override;
  // The setters take their text by value and move it, so passing a temporary costs no copy.
  virtual void SetUserType(std::string value) { userType = std::move(value); }
  virtual void SetApplicationId(std::string value) { applicationId = std::move(value); }
  virtual void SetId(std::string value) { id = std::move(value); }

  std::string userType;
  std::string applicationId;
  std::string id;  // the user id
};

// It inherits ToXML, so nonce, algorithm and failureCause are filled from pairs but do not appear
// in a document written from this class.
class CResponseAuthentication : public CRegisterAuthentication {
 public:
  CResponseAuthentication();

  std::string GetNonce() const override { return nonce; }
  std::string GetAlgorithm() const override { return algorithm; }
  std::string GetFailureCause() const override { return failureCause; }
  void SetValues(const NameValueList& pairs) override;
  bool SetValue(const NameValuePair& pair) override;

  std::string nonce;
  std::string algorithm;
  std::string failureCause;
};

// The digest is the reason for its own ToXML: the inherited one would leave it out.
class CRegisterRequest : public CRegisterAuthentication {
 public:
  CRegisterRequest();

  std::string ToXML() const override;
  std::string GetSecurePassword() const override { return securePassword; }
  bool SetValue(const NameValuePair& pair) override;

  std::string securePassword;  // the login digest
};

class CRegisterResponse : public CRegisterAuthentication {
 public:
  CRegisterResponse();

  std::string GetUserUid() const override { return userUid; }
  std::string GetNumMonitoredUsers() const override { return numMonitoredUsers; }
  std::string GetCallDetailsEnabled() const override { return callDetailsEnabled; }
  std::string GetFailureCause() const override { return failureCause; }
  void SetValues(const NameValueList& pairs) override;
  bool SetValue(const NameValuePair& pair) override;

  std::string userUid;
  // The COM object reads an empty or non-numeric text as 0, so a missing count looks the same
  // there as a zero.
  std::string numMonitoredUsers;
  std::string callDetailsEnabled;
  std::string failureCause;
};

// Its own fields have no getter overrides, so GetUserUid or GetFailureCause on this class gives an
// empty string; the COM object reads the members directly.
class CAcknowledgement : public CRegisterAuthentication {
 public:
  CAcknowledgement();

  std::string ToXML() const override;
  void SetValues(const NameValueList& pairs) override;
  bool SetValue(const NameValuePair& pair) override;

  std::string userUid;
  std::string message;
  std::string messageName;  // the acknowledged message
  std::string failure;
  std::string failureCause;
};

}  // namespace capmessages
