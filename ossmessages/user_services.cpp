/*
 * Turns the name, status and settings elements of a userService element into typed service
 * objects, and writes such objects back as the same elements. Reading starts in
 * CUserServices::AddFromElement, which picks a class by the name's text and hands it the siblings
 * after the name. CConfiguredService walks those siblings for the status and the settings element,
 * and passes each child of the latter to the class's ReadSetting. Writing runs the other way
 * through InsertUserServiceElements and WriteSettings. Fields whose elements are absent keep the
 * values they had.
 */
#include "ossmessages/user_services.h"

#include <charconv>
#include <stdexcept>

#include "ossmessages/oss_words.h"

using namespace oss;
using namespace oss::xml;

namespace {

const char* FlagWord(bool on) { return W(on ? kWordTrue : kWordFalse); }

// A status-like element: its "enabled" attribute, "true" in any case.
bool EnabledFlag(const DOMElement* element) {
  // The null case comes from RingSplashFlag when useRingSplash has no element child; it reads as
  // off.
  return element != nullptr && TextIsIgnoringCase(AttributeIgnoringCase(element, W(kWordEnabled)), W(kWordTrue));
}

void AppendStatus(OutputDocument& document, DOMElement* parent, bool on) {
  document.SetAttribute(document.AddElement(parent, W(kWordStatus)), W(kWordEnabled), FlagWord(on));
}

// useRingSplash > status: the flag of its first element child (an indented
// answer puts white space before it).
bool RingSplashFlag(const DOMElement* use_ring_splash) { return EnabledFlag(FirstChildElement(use_ring_splash)); }

// Reads a leading integer and ignores what follows it: " +4 rings" skips the space and the plus
// sign and gives 4. Text without digits, or a number too large for int32_t, gives 0, which
// CCFNAService::WriteSettings later replaces with its default.
int32_t ParseRings(const std::string& text) {
  int32_t value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin != end && (*begin == ' ' || *begin == '\t' || *begin == '\n' || *begin == '\r')) ++begin;
  // std::from_chars accepts a minus sign but neither a plus sign nor leading white space, so both
  // are stepped over first.
  if (begin != end && *begin == '+') ++begin;
  if (std::from_chars(begin, end, value).ec != std::errc()) return 0;
  return value;
}

}  // namespace

void CUserService::InsertUserServiceElements(OutputDocument&, DOMElement*) const {
  // Reached only by a derived class that doesn't override this; CUnimplementedService overrides it
  // with an empty body and so writes nothing without throwing.
  throw std::logic_error("Please define the InsertUserServiceElements in the derived classes");
}

// The name comes first because AddFromElement looks only at the siblings after it. The text is the
// class's constant, not the name field, so a default-constructed service is written under its
// proper name too.
void CConfiguredService::InsertUserServiceElements(OutputDocument& document, DOMElement* user_service) const {
  document.AddTextElement(user_service, W(kWordName), DisplayName());
  AppendStatus(document, user_service, enabled);
  WriteSettings(document, document.AddElement(user_service, SettingsElementName()));
}

void CConfiguredService::FromElement(const DOMNode* node) {
  for (; node != nullptr; node = node->getNextSibling()) {
    // White space between elements arrives as text nodes, and the cast below is valid only for
    // element nodes.
    if (node->getNodeType() != DOMNode::ELEMENT_NODE) continue;
    const auto* element = static_cast<const DOMElement*>(node);
    if (NameIsIgnoringCase(element, W(kWordStatus))) {
      // With repeated status elements, the last one wins.
      enabled = EnabledFlag(element);
    } else if (NameIsIgnoringCase(element, SettingsElementName())) {
      for (const DOMElement* child = FirstChildElement(element); child; child = NextSiblingElement(child)) {
        ReadSetting(child);
      }
    }
  }
}

// Do not disturb: dndService > useRingSplash > status.
const char* CDNDService::DisplayName() const { return W(kWordDoNotDisturb); }
const char* CDNDService::SettingsElementName() const { return W(kWordDndService); }
void CDNDService::WriteSettings(OutputDocument& document, DOMElement* settings) const {
  // This status sits inside useRingSplash, apart from the service's own; FromElement checks only
  // the top-level siblings, so it can't mistake one for the other.
  AppendStatus(document, document.AddElement(settings, W(kWordUseRingSplash)), useRingSplash);
}
void CDNDService::ReadSetting(const DOMElement* child) {
  if (NameIs(child, W(kWordUseRingSplash))) useRingSplash = RingSplashFlag(child);
}

// Call forwarding always: cfaService > forwardToNumber, useRingSplash > status.
const char* CCFAService::DisplayName() const { return W(kWordCallForwardingAlways); }
const char* CCFAService::SettingsElementName() const { return W(kWordCfaService); }
void CCFAService::WriteSettings(OutputDocument& document, DOMElement* settings) const {
  document.AddTextElement(settings, W(kWordForwardToNumber), forwardToNumber);
  AppendStatus(document, document.AddElement(settings, W(kWordUseRingSplash)), useRingSplash);
}
void CCFAService::ReadSetting(const DOMElement* child) {
  if (NameIs(child, W(kWordForwardToNumber))) forwardToNumber = FirstChildText(child);
  if (NameIs(child, W(kWordUseRingSplash))) useRingSplash = RingSplashFlag(child);
}

// Remote office: remoteOfficeService > telephone.
const char* CROService::DisplayName() const { return W(kWordRemoteOffice); }
const char* CROService::SettingsElementName() const { return W(kWordRemoteOfficeService); }
void CROService::WriteSettings(OutputDocument& document, DOMElement* settings) const {
  document.AddTextElement(settings, W(kWordTelephone), telephone);
}
void CROService::ReadSetting(const DOMElement* child) {
  if (NameIs(child, W(kWordTelephone))) telephone = FirstChildText(child);
}

// Call forwarding no answer: cfnaService > forwardToNumber, numberOfRings.
const char* CCFNAService::DisplayName() const { return W(kWordCallForwardingNoAnswer); }
const char* CCFNAService::SettingsElementName() const { return W(kWordCfnaService); }
// The field itself stays unchanged: an untouched 0 or a received 7 goes out as 3, while 6 goes out
// as 6.
void CCFNAService::WriteSettings(OutputDocument& document, DOMElement* settings) const {
  // The server takes one to six rings; anything else is sent as three.
  const int32_t rings = numberOfRings < 1 || numberOfRings > 6 ? 3 : numberOfRings;
  document.AddTextElement(settings, W(kWordForwardToNumber), forwardToNumber);
  document.AddTextElement(settings, W(kWordNumberOfRings), std::to_string(rings));
}
void CCFNAService::ReadSetting(const DOMElement* child) {
  if (NameIs(child, W(kWordForwardToNumber))) forwardToNumber = FirstChildText(child);
  if (NameIs(child, W(kWordNumberOfRings))) numberOfRings = ParseRings(FirstChildText(child));
}

// Call forwarding busy: cfbService > forwardToNumber.
const char* CCFBService::DisplayName() const { return W(kWordCallForwardingBusy); }
const char* CCFBService::SettingsElementName() const { return W(kWordCfbService); }
void CCFBService::WriteSettings(OutputDocument& document, DOMElement* settings) const {
  document.AddTextElement(settings, W(kWordForwardToNumber), forwardToNumber);
}
void CCFBService::ReadSetting(const DOMElement* child) {
  if (NameIs(child, W(kWordForwardToNumber))) forwardToNumber = FirstChildText(child);
}

// The names compared here are the constants that the DisplayName overrides return. The two must
// stay in step, or a service written by its class would be read back as another type.
void CUserServices::AddFromElement(const DOMElement* name_element) {
  std::string name = FirstChildText(name_element);
  if (name.empty()) return;
  std::unique_ptr<CUserService> service;
  if (name == W(kWordDoNotDisturb)) {
    service = std::make_unique<CDNDService>(std::move(name));
  } else if (name == W(kWordCallForwardingAlways)) {
    service = std::make_unique<CCFAService>(std::move(name));
  } else if (name == W(kWordCallForwardingNoAnswer)) {
    service = std::make_unique<CCFNAService>(std::move(name));
  } else if (name == W(kWordRemoteOffice)) {
    service = std::make_unique<CROService>(std::move(name));
  } else if (name == W(kWordCallForwardingBusy)) {
    service = std::make_unique<CCFBService>(std::move(name));
  } else {
    // An unknown name still takes its place in the list, but its settings are not kept.
    service = std::make_unique<CUnimplementedService>(std::move(name));
  }
  // When nothing follows the name, the service is added with its default settings.
  if (const DOMNode* next = name_element->getNextSibling()) service->FromElement(next);
  services_.push_back(std::move(service));
}
