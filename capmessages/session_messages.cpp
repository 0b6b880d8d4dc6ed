/*
 * Writes the client's session and call messages as CAP documents and fills message fields from
 * parsed name/value pairs. Each constructor gives Identify its command word and number, and the
 * writers open their CapDocument with that word, so it must be set before ToXML runs. On the way
 * in, SetValues passes the list pair by pair to SetValue, which offers it to CProxyMessage first,
 * then treats the special names, and last searches a table of words and member pointers. Values
 * stay text throughout; turning them into numbers, flags or enumerations is left to the COM
 * objects that read the fields.
 */
#include "capmessages/session_messages.h"

#include <xercesc/dom/DOMElement.hpp>

namespace capmessages {
namespace {

// A marker written by the code itself, not text taken from a pair; an empty conference field is
// the opposite state.
constexpr char kConferenceSeen[] = "true";

// The result of SetValue is dropped, so an unknown name is skipped without an error. Nothing is
// cleared beforehand: applying a second list keeps the old value of every name the new list lacks.
template <class Message>
void ApplyEach(Message* message, const NameValueList& pairs) {
  // LoadXML returns a reference to the object's own pair list, so this loop may be walking
  // message->pairs; a SetValue that changed that list would invalidate the iteration.
  for (const NameValuePair& pair : pairs) message->SetValue(pair);
}

// The comparison is exact, so a name that differs only in case does not match.
bool Is(const NameValuePair& pair, CapWord word) { return pair.name == CapWordTable[word]; }

}  // namespace

// --- unRegister

CUnRegister::CUnRegister() { Identify(kWordUnRegister, cmd_exec_unRegister); }

std::string CUnRegister::ToXML() const {
  CapDocument doc(commandWord);
  doc.SetAttribute(doc.User(), kWordUserType, userType);
  doc.SetAttribute(doc.User(), kWordUserLogoutReason, userLogoutReason);
  doc.SetAttribute(doc.User(), kWordUserUid, userUid);
  // The application id becomes a child element with text, while the other three values are
  // attributes of the user element.
  doc.AddTextElement(doc.User(), kWordApplicationId, applicationId);
  return doc.Text();
}

void CUnRegister::SetValues(const NameValueList& pairs) { ApplyEach(this, pairs); }

bool CUnRegister::SetValue(const NameValuePair& pair) {
  // A pair the base recognises ends here, so a row for "version" in the table below would never be
  // reached.
  if (CProxyMessage::SetValue(pair)) return true;
  // The order of the rows does not matter as long as no word appears twice, because StoreField
  // stops at the first match. A new field needs a row here and, to be sent as well, a line in
  // ToXML.
  static constexpr std::pair<CapWord, std::string CUnRegister::*> kFields[] = {
      {kWordUserType, &CUnRegister::userType},
      {kWordUserUid, &CUnRegister::userUid},
      {kWordApplicationId, &CUnRegister::applicationId},
      {kWordUserLogoutReason, &CUnRegister::userLogoutReason},
  };
  return StoreField(this, pair, kFields);
}

// --- sessionUpdate

CSessionUpdate::CSessionUpdate() { Identify(kWordSessionUpdate, cmd_exec_sessionUpdate); }

void CSessionUpdate::SetValues(const NameValueList& pairs) { ApplyEach(this, pairs); }

bool CSessionUpdate::SetValue(const NameValuePair& pair) {
  if (CProxyMessage::SetValue(pair)) return true;
  // Any conference pair, even the whitespace of an element with children,
  // says that a conference exists.
  if (Is(pair, kWordConference)) {
    conference = kConferenceSeen;
    return true;
  }
  // A state implies a conference even without a pair for the conference itself: a lone state of
  // "held" leaves conference at "true" and conferenceState at "held".
  if (Is(pair, kWordConferenceState)) {
    conference = kConferenceSeen;
    conferenceState = pair.value;
    return true;
  }
  // Repeats are collected instead of overwritten: two pairs with the values "a" and "b" give two
  // entries in that order. Applying the same list again would append both once more.
  if (Is(pair, kWordCallInId)) {
    callInIds.push_back(pair.value);
    return true;
  }
  static constexpr std::pair<CapWord, std::string CSessionUpdate::*> kFields[] = {
      {kWordUserType, &CSessionUpdate::userType},
      {kWordUserUid, &CSessionUpdate::userUid},
      {kWordOffHook, &CSessionUpdate::offHook},
      {kWordNumCalls, &CSessionUpdate::numCalls},
      {kWordMaxCalls, &CSessionUpdate::maxCalls},
      {kWordEpControl, &CSessionUpdate::epControl},
      {kWordBPhone, &CSessionUpdate::bPhone},
      {kWordCallIn, &CSessionUpdate::callIn},
      {kWordMonitoredUserUid, &CSessionUpdate::monitoredUserUid},
  };
  return StoreField(this, pair, kFields);
}

// --- profileUpdate

CProfileUpdate::CProfileUpdate() { Identify(kWordProfileUpdate, cmd_exec_profileUpdate); }

void CProfileUpdate::SetValues(const NameValueList& pairs) { ApplyEach(this, pairs); }

bool CProfileUpdate::SetValue(const NameValuePair& pair) {
  if (CProxyMessage::SetValue(pair)) return true;
  // Presence alone counts here; the pair's own value is not read.
  if (Is(pair, kWordInitialUpdate)) {
    initialUpdate = CapWordTable[kWordTrue];
    return true;
  }
  // A service the document does not mention keeps its empty string, and the COM getter chooses
  // what an absent value means.
  static constexpr std::pair<CapWord, std::string CProfileUpdate::*> kFields[] = {
      {kWordUserType, &CProfileUpdate::userType},
      {kWordUserUid, &CProfileUpdate::userUid},
      {kWordFirstName, &CProfileUpdate::firstName},
      {kWordLastName, &CProfileUpdate::lastName},
      {kWordPhone, &CProfileUpdate::phone},
      {kWordExtension, &CProfileUpdate::extension},
      {kWordEmail, &CProfileUpdate::email},
      {kWordGroupName, &CProfileUpdate::groupName},
      {kWordServiceProviderName, &CProfileUpdate::serviceProviderName},
      {kWordSupportEmail, &CProfileUpdate::supportEmail},
      {kWordCfa, &CProfileUpdate::cfa},
      {kWordCpe, &CProfileUpdate::cpe},
      {kWordDnd, &CProfileUpdate::dnd},
      {kWordLnrd, &CProfileUpdate::lnrd},
      {kWordOi, &CProfileUpdate::oi},
      {kWordRo, &CProfileUpdate::ro},
      {kWordLi, &CProfileUpdate::li},
      {kWordVoiceMessaging, &CProfileUpdate::voiceMessaging},
      {kWordVoiceMessagingGroup, &CProfileUpdate::voiceMessagingGroup},
      {kWordThirdPartyVoiceMessaging, &CProfileUpdate::thirdPartyVoiceMessaging},
      {kWordThirdPartyVmGroup, &CProfileUpdate::thirdPartyVMGroup},
      {kWordMonitoredUserUid, &CProfileUpdate::monitoredUserUid},
      {kWordMobile, &CProfileUpdate::mobile},
      {kWordPager, &CProfileUpdate::pager},
      {kWordDepartment, &CProfileUpdate::department},
      {kWordTitle, &CProfileUpdate::title},
  };
  return StoreField(this, pair, kFields);
}

// --- callUpdate

CCallUpdate::CCallUpdate() { Identify(kWordCallUpdate, cmd_exec_callUpdate); }

void CCallUpdate::SetValues(const NameValueList& pairs) { ApplyEach(this, pairs); }

bool CCallUpdate::SetValue(const NameValuePair& pair) {
  if (CProxyMessage::SetValue(pair)) return true;
  // Codes such as state and releaseCause are stored unchecked; their range is tested only when the
  // COM object reads them.
  static constexpr std::pair<CapWord, std::string CCallUpdate::*> kFields[] = {
      {kWordUserUid, &CCallUpdate::userUid},
      {kWordUserType, &CCallUpdate::userType},
      {kWordCallId, &CCallUpdate::callId},
      {kWordExtTrackingId, &CCallUpdate::extTrackingId},
      {kWordAppearance, &CCallUpdate::appearance},
      {kWordPersonality, &CCallUpdate::personality},
      {kWordState, &CCallUpdate::state},
      {kWordReleaseCause, &CCallUpdate::releaseCause},
      {kWordRemoteCountryCode, &CCallUpdate::remoteCountryCode},
      {kWordRemoteNumber, &CCallUpdate::remoteNumber},
      {kWordRemoteName, &CCallUpdate::remoteName},
      {kWordLocalAltType, &CCallUpdate::localAltType},
      {kWordMonitoredUserUid, &CCallUpdate::monitoredUserUid},
      {kWordDepartment, &CCallUpdate::department},
  };
  return StoreField(this, pair, kFields);
}

// --- callAction

CCallAction::CCallAction() { Identify(kWordCallAction, cmd_exec_callAction); }

std::string CCallAction::ToXML() const {
  CapDocument doc(commandWord);
  doc.SetAttribute(doc.User(), kWordUserType, userType);
  doc.SetAttribute(doc.User(), kWordUserUid, userUid);
  // The action element has to exist before the loop, since every parameter is attached beneath it.
  XERCES_CPP_NAMESPACE::DOMElement* action = doc.AddElement(doc.User(), kWordAction);
  doc.SetAttribute(action, kWordActionType, actionType);
  // Each parameter gets an element of its own, with the value as text and the name as an
  // attribute. The pair ("number", "100") becomes an element with the text 100 and an attribute
  // holding "number". Names may therefore repeat, which attributes on a single element could not.
  for (const NameValuePair& param : actionParams) {
    XERCES_CPP_NAMESPACE::DOMElement* element = doc.AddTextElement(action, kWordActionParam, param.value);
    doc.SetAttribute(element, kWordActionParamName, param.name);
  }
  return doc.Text();
}

// Reached only by a direct call: SetValues is not overridden, and the base version applies
// nothing, so handing this class a list does not throw.
bool CCallAction::SetValue(const NameValuePair&) { throw std::runtime_error("Not implemented"); }

// --- callControlInfo

CCallControlInfo::CCallControlInfo() { Identify(kWordCallControlInfo, cmd_exec_callControlInfo); }

void CCallControlInfo::SetValues(const NameValueList& pairs) { ApplyEach(this, pairs); }

bool CCallControlInfo::SetValue(const NameValuePair& pair) {
  if (CProxyMessage::SetValue(pair)) return true;
  static constexpr std::pair<CapWord, std::string CCallControlInfo::*> kFields[] = {
      {kWordUserUid, &CCallControlInfo::userUid}, {kWordUserType, &CCallControlInfo::userType},
      {kWordCallId, &CCallControlInfo::callId},   {kWordExtTrackingId, &CCallControlInfo::extTrackingId},
      {kWordControl, &CCallControlInfo::control}, {kWordControlType, &CCallControlInfo::controlType},
  };
  return StoreField(this, pair, kFields);
}

// --- serverStatusRequest

CSeverStatusRequest::CSeverStatusRequest() {
  // The third argument sets replyNumber to 13, the information response; the other constructors
  // here leave it at kCodeUnknown.
  Identify(kWordServerStatusRequest, cmd_exec_serverStatusRequest, kCodeInfoResponse);
}

std::string CSeverStatusRequest::ToXML() const {
  // The document is created inside the lambda so that a failure while opening it is also turned
  // into the common std::runtime_error. The other writers in this file let the original exception
  // through.
  return WriteReportingFailure([this] {
    CapDocument doc(commandWord);
    doc.SetAttribute(doc.User(), kWordUserType, userType);
    doc.SetAttribute(doc.User(), kWordUserUid, userUid);
    return doc.Text();
  });
}

}  // namespace capmessages
