// The provisioning requests and responses. Every class's constructor sets its
// command name; its own fields are narrow texts, empty when created.
#pragma once

#include <string>
#include <vector>

#include "ossmessages/oss_message.h"
#include "ossmessages/ossmessages.h"

// Adds nothing to CQVOSSMessage but a type of its own, so code can tell requests from responses.
// The command text alone cannot do that: the word table holds the same text for both sides, such
// as "requestLogin" at entries 72 and 73.
class CQVRequestMessage : public CQVOSSMessage {};
class CQVResponseMessage : public CQVOSSMessage {};

class COSSRequestAuthentication final : public CQVRequestMessage {
 public:
  COSSRequestAuthentication();
  std::string ToXML() const override;
  bool SetValue(const NameValuePair& pair) override;
  std::string loginId;
};

class COSSResponseAuthentication final : public CQVResponseMessage {
 public:
  COSSResponseAuthentication();
  std::string ToXML() const override;
  bool SetValue(const NameValuePair& pair) override;
  // The result is kept as text too, not as a number or a flag. Since fields start empty, an empty
  // string cannot tell a value that never arrived from one that arrived empty.
  std::string loginId, transactionId, result, nonce, algorithm;
};

class COSSRequestLogin final : public CQVRequestMessage {
 public:
  COSSRequestLogin();
  std::string ToXML() const override;
  bool SetValue(const NameValuePair& pair) override;
  std::string loginId, password;
};

class COSSResponseLogin final : public CQVResponseMessage {
 public:
  COSSResponseLogin();
  std::string ToXML() const override;
  bool SetValue(const NameValuePair& pair) override;
  std::string transactionId, result, loginId, locale;
};

class COSSRequestLogout final : public CQVRequestMessage {
 public:
  COSSRequestLogout();
  std::string ToXML() const override;
  bool SetValue(const NameValuePair& pair) override;
  std::string reason, loginId;
};

// Requests whose only own field is the user id.
class CUserIdRequest : public CQVRequestMessage {
 public:
  // Shared by the get, add and delete phone list requests and the call log request; none of them
  // overrides it, so a change here reaches all four.
  bool SetValue(const NameValuePair& pair) override;
  std::string userId;
};

// Responses with a transaction id, a result and a user id.
class CUserIdResponse : public CQVResponseMessage {
 public:
  // The four derived responses inherit this unchanged, so a field added to one of them needs an
  // override there before pairs can fill it.
  bool SetValue(const NameValuePair& pair) override;
  std::string transactionId, result, userId;
};

class COSSRequestGetUserPhoneList final : public CUserIdRequest {
 public:
  COSSRequestGetUserPhoneList();
  std::string ToXML() const override;
};

class COSSResponseGetUserPhoneList final : public CUserIdResponse {
 public:
  COSSResponseGetUserPhoneList();
  std::string ToXML() const override;
};

// The add and delete requests send the entries of the base's user phone lists.
class COSSRequestAddUserPhoneList final : public CUserIdRequest {
 public:
  COSSRequestAddUserPhoneList();
  std::string ToXML() const override;
};

// Declares no ToXML, unlike the get response above, so it relies on the inherited one; its pairs
// go to CUserIdResponse::SetValue. The delete response is built the same way.
class COSSResponseAddUserPhoneList final : public CUserIdResponse {
 public:
  COSSResponseAddUserPhoneList();
};

class COSSRequestDeleteUserPhoneList final : public CUserIdRequest {
 public:
  COSSRequestDeleteUserPhoneList();
  std::string ToXML() const override;
};

class COSSResponseDeleteUserPhoneList final : public CUserIdResponse {
 public:
  COSSResponseDeleteUserPhoneList();
};

class COSSRequestGetUserCallLogs final : public CUserIdRequest {
 public:
  COSSRequestGetUserCallLogs();
  std::string ToXML() const override;
};

class COSSResponseGetUserCallLogs final : public CUserIdResponse {
 public:
  COSSResponseGetUserCallLogs();
  std::string ToXML() const override;
};

// Derives from CQVRequestMessage directly because it is keyed by group; CUserIdRequest would bring
// in a userId it does not carry.
class COSSRequestGetUserList final : public CQVRequestMessage {
 public:
  COSSRequestGetUserList();
  std::string ToXML() const override;
  bool SetValue(const NameValuePair& pair) override;
  std::string groupId;
};

class COSSResponseGetUserList final : public CQVResponseMessage {
 public:
  COSSResponseGetUserList();
  std::string ToXML() const override;
  bool SetValue(const NameValuePair& pair) override;
  std::string transactionId, result;
};

class COSSRequestGetUserService final : public CQVRequestMessage {
 public:
  COSSRequestGetUserService();
  std::string ToXML() const override;
  // Refuses every pair and changes nothing, so userId and requestedServices have to be assigned
  // directly before ToXML can use them.
  bool SetValue(const NameValuePair&) override { return false; }
  std::string userId;
  std::vector<QVUserService> requestedServices;
};

// Fills only its services (through the reader): the base applies no pair for
// this command.
class COSSResponseGetUserService final : public CQVResponseMessage {
 public:
  COSSResponseGetUserService();
  // This class declares no SetValue that would fill these three, so they stay empty until other
  // code assigns them.
  std::string userId, serviceProviderId, groupId;
};

class COSSRequestModifyUserService final : public CQVRequestMessage {
 public:
  COSSRequestModifyUserService();
  std::string ToXML() const override;
  bool SetValue(const NameValuePair&) override { return false; }
  std::string userId;
  CUserServices services;
};

class COSSResponseModifyUserService final : public CQVResponseMessage {
 public:
  COSSResponseModifyUserService();
  // The class has no field of its own for a pair to fill, so each one is refused.
  bool SetValue(const NameValuePair&) override { return false; }
};
