// The execution-server messages outside the login exchange: the client's
// unRegister, callAction and serverStatusRequest, and the server's
// sessionUpdate, profileUpdate, callUpdate and callControlInfo. A value is
// taken wherever it stands in a received document (attribute or element);
// the last pair of a name wins unless a class collects the repeats.
#pragma once

#include <string>
#include <vector>

#include "capmessages/proxy_message.h"

namespace capmessages {

class CUnRegister : public CProxyMessage {
 public:
  CUnRegister();

  std::string ToXML() const override;
  void SetValues(const NameValueList& pairs) override;
  bool SetValue(const NameValuePair& pair) override;

  std::string userType;
  std::string applicationId;
  std::string userUid;
  std::string userLogoutReason;
};

class CSessionUpdate : public CProxyMessage {
 public:
  CSessionUpdate();

  void SetValues(const NameValueList& pairs) override;
  bool SetValue(const NameValuePair& pair) override;

  std::string userType;
  std::string userUid;
  std::string offHook;
  std::string numCalls;
  std::string maxCalls;
  std::string epControl;
  std::string bPhone;
  std::string conference;  // "true" once a conference pair was seen
  std::string conferenceState;
  std::string callIn;
  std::vector<std::string> callInIds;  // every "callInId", in document order
  std::string monitoredUserUid;
};

class CProfileUpdate : public CProxyMessage {
 public:
  CProfileUpdate();

  void SetValues(const NameValueList& pairs) override;
  bool SetValue(const NameValuePair& pair) override;

  std::string userType;
  std::string userUid;
  std::string initialUpdate;  // "True" once the element was seen
  std::string firstName;
  std::string lastName;
  std::string phone;
  std::string extension;
  std::string email;
  std::string groupName;
  std::string serviceProviderName;
  std::string supportEmail;
  std::string cfa;
  std::string cpe;
  std::string dnd;
  std::string lnrd;
  std::string oi;
  std::string ro;
  std::string li;
  std::string voiceMessaging;
  std::string voiceMessagingGroup;
  std::string thirdPartyVoiceMessaging;
  std::string thirdPartyVMGroup;
  std::string monitoredUserUid;
  std::string mobile;
  std::string pager;
  std::string department;
  std::string title;
};

class CCallUpdate : public CProxyMessage {
 public:
  CCallUpdate();

  void SetValues(const NameValueList& pairs) override;
  bool SetValue(const NameValuePair& pair) override;

  std::string userUid;
  std::string userType;
  std::string callId;
  std::string extTrackingId;
  std::string appearance;
  std::string personality;
  std::string state;
  std::string releaseCause;
  std::string remoteCountryCode;
  std::string remoteNumber;
  std::string remoteName;
  std::string localAltType;
  std::string monitoredUserUid;
  std::string department;
};

class CCallAction : public CProxyMessage {
 public:
  CCallAction();

  std::string ToXML() const override;
  // Only the client sends call actions: parsed pairs are never applied.
  bool SetValue(const NameValuePair& pair) override;

  std::string userType;
  std::string userUid;
  std::string actionType;
  NameValueList actionParams;  // (parameter name, value), in call order; names may repeat
};

class CCallControlInfo : public CProxyMessage {
 public:
  CCallControlInfo();

  void SetValues(const NameValueList& pairs) override;
  bool SetValue(const NameValuePair& pair) override;

  std::string userUid;
  std::string userType;
  std::string callId;
  std::string extTrackingId;
  std::string control;
  std::string controlType;
};

// The keep-alive probe. Only the client sends it, so the base operations
// apply nothing of a parsed document.
class CSeverStatusRequest : public CProxyMessage {
 public:
  CSeverStatusRequest();

  std::string ToXML() const override;

  std::string userUid;
  std::string userType;
};

}  // namespace capmessages
