/*
 * Gives the login messages their command words, their XML form and the mapping from received
 * name-value pairs to fields. Base constructors run first, so the last Identify call, that of the
 * most derived class, decides the word and numbers. SetValues feeds pairs one by one to the
 * virtual SetValue, which asks the base class first and then its own field table. ToXML goes the
 * other way and fills the user element of a CapDocument; classes without their own ToXML use that
 * of CRegisterAuthentication with their own command word.
 */
#include "capmessages/login_messages.h"

#include <xercesc/dom/DOMElement.hpp>

namespace capmessages {
namespace {

template <class Message>
void ApplyEach(Message* message, const NameValueList& pairs) {
  // The result is dropped, so a pair that no class recognises does not stop the ones after it.
  for (const NameValuePair& pair : pairs) message->SetValue(pair);
}

}  // namespace

CRegisterAuthentication::CRegisterAuthentication() {
  Identify(kWordRegisterAuthentication, cmd_exec_registerAuthentication);
}

std::string CRegisterAuthentication::ToXML() const {
  return WriteReportingFailure([this] {
    // The word comes from the field, not from the constant given to Identify, so a command word
    // that SetValue took from a received pair is the one written.
    CapDocument doc(commandWord);
    doc.SetAttribute(doc.User(), kWordUserType, userType);
    doc.AddTextElement(doc.User(), kWordId, id);
    doc.AddTextElement(doc.User(), kWordApplicationId, applicationId);
    return doc.Text();
  });
}

bool CRegisterAuthentication::SetValue(const NameValuePair& pair) {
  // The class name in this call is needed: an unqualified SetValue would enter this same override
  // again without end. A true result ends the search, so the table below sees only pairs the base
  // did not take.
  if (CProxyMessage::SetValue(pair)) return true;
  static constexpr std::pair<CapWord, std::string CRegisterAuthentication::*> kFields[] = {
      {kWordUserType, &CRegisterAuthentication::userType},
      {kWordApplicationId, &CRegisterAuthentication::applicationId},
      {kWordId, &CRegisterAuthentication::id},
  };
  return StoreField(this, pair, kFields);
}

CResponseAuthentication::CResponseAuthentication() {
  // The third argument is the command that answers this one: registerRequest here, then
  // registerResponse for registerRequest, and acknowledgement for registerResponse.
  Identify(kWordResponseAuthentication, cmd_exec_responseAuthentication, cmd_exec_registerRequest);
}

void CResponseAuthentication::SetValues(const NameValueList& pairs) { ApplyEach(this, pairs); }

bool CResponseAuthentication::SetValue(const NameValuePair& pair) {
  if (CRegisterAuthentication::SetValue(pair)) return true;
  static constexpr std::pair<CapWord, std::string CResponseAuthentication::*> kFields[] = {
      {kWordNonce, &CResponseAuthentication::nonce},
      {kWordAlgorithm, &CResponseAuthentication::algorithm},
      {kWordFailureCause, &CResponseAuthentication::failureCause},
  };
  return StoreField(this, pair, kFields);
}

CRegisterRequest::CRegisterRequest() {
  Identify(kWordRegisterRequest, cmd_exec_registerRequest, cmd_exec_registerResponse);
}

std::string CRegisterRequest::ToXML() const {
  // The base ToXML returns finished text that cannot be extended, so the layout is repeated here
  // with securePassword between id and applicationId. A change to the shared fields has to be made
  // in both.
  CapDocument doc(commandWord);
  doc.SetAttribute(doc.User(), kWordUserType, userType);
  doc.AddTextElement(doc.User(), kWordId, id);
  doc.AddTextElement(doc.User(), kWordSecurePassword, securePassword);
  doc.AddTextElement(doc.User(), kWordApplicationId, applicationId);
  return doc.Text();
}

bool CRegisterRequest::SetValue(const NameValuePair& pair) {
  if (CRegisterAuthentication::SetValue(pair)) return true;
  static constexpr std::pair<CapWord, std::string CRegisterRequest::*> kFields[] = {
      {kWordSecurePassword, &CRegisterRequest::securePassword},
  };
  return StoreField(this, pair, kFields);
}

CRegisterResponse::CRegisterResponse() {
  Identify(kWordRegisterResponse, cmd_exec_registerResponse, cmd_exec_acknowledgement);
}

void CRegisterResponse::SetValues(const NameValueList& pairs) { ApplyEach(this, pairs); }

bool CRegisterResponse::SetValue(const NameValuePair& pair) {
  if (CRegisterAuthentication::SetValue(pair)) return true;
  static constexpr std::pair<CapWord, std::string CRegisterResponse::*> kFields[] = {
      {kWordUserUid, &CRegisterResponse::userUid},
      {kWordNumMonitoredUsers, &CRegisterResponse::numMonitoredUsers},
      {kWordCallDetailsEnabled, &CRegisterResponse::callDetailsEnabled},
      {kWordFailureCause, &CRegisterResponse::failureCause},
  };
  return StoreField(this, pair, kFields);
}

CAcknowledgement::CAcknowledgement() { Identify(kWordAcknowledgement, cmd_exec_acknowledgement); }

// The user id travels as an attribute here, and the acknowledged message is
// named only by its "messageName"; the failure fields are not written.
std::string CAcknowledgement::ToXML() const {
  CapDocument doc(commandWord);
  doc.SetAttribute(doc.User(), kWordUserType, userType);
  doc.SetAttribute(doc.User(), kWordUserUid, userUid);
  doc.SetAttribute(doc.User(), kWordId, id);
  // This element gets an attribute but no text, so reading the document back gives a messageName
  // pair and then a pair for the element itself with an empty value.
  XERCES_CPP_NAMESPACE::DOMElement* acknowledged = doc.AddElement(doc.User(), kWordMessage);
  doc.SetAttribute(acknowledged, kWordMessageName, messageName);
  doc.AddTextElement(doc.User(), kWordApplicationId, applicationId);
  return doc.Text();
}

void CAcknowledgement::SetValues(const NameValueList& pairs) { ApplyEach(this, pairs); }

bool CAcknowledgement::SetValue(const NameValuePair& pair) {
  if (CRegisterAuthentication::SetValue(pair)) return true;
  static constexpr std::pair<CapWord, std::string CAcknowledgement::*> kFields[] = {
      {kWordUserUid, &CAcknowledgement::userUid},           {kWordMessage, &CAcknowledgement::message},
      {kWordMessageName, &CAcknowledgement::messageName},   {kWordFailure, &CAcknowledgement::failure},
      {kWordFailureCause, &CAcknowledgement::failureCause},
  };
  return StoreField(this, pair, kFields);
}

}  // namespace capmessages
