/*
 * Holds what the messages share: their hold on the XML library, the reading of a received document
 * and the frame of a sent one. LoadXML parses a text and walks its tree, flattening attributes and
 * simple elements into pairs; ParseCommandType looks up the command word in those pairs, so it has
 * to run after LoadXML. Derived messages take pairs through SetValue and write themselves through
 * CapDocument, which builds the outer elements and leaves the user element to fill. Each
 * constructed message holds the library until its destructor releases it.
 */
#include "capmessages/proxy_message.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/XMLException.hpp>

#include "xerces/xerces.h"

namespace capmessages {
namespace {

using namespace XERCES_CPP_NAMESPACE;
using platform::xerces::FromXmlText;

constexpr char kEncodingName[] = "utf-8";

// The command words by their recognition code (the information request and
// response have codes but no class; the server-status request has no code).
constexpr std::pair<CapWord, int> kCommandCodes[] = {
    {kWordRegisterAuthentication, cmd_exec_registerAuthentication},
    {kWordResponseAuthentication, cmd_exec_responseAuthentication},
    {kWordRegisterRequest, cmd_exec_registerRequest},
    {kWordRegisterResponse, cmd_exec_registerResponse},
    {kWordAcknowledgement, cmd_exec_acknowledgement},
    {kWordUnRegister, cmd_exec_unRegister},
    {kWordSessionUpdate, cmd_exec_sessionUpdate},
    {kWordProfileUpdate, cmd_exec_profileUpdate},
    {kWordCallUpdate, cmd_exec_callUpdate},
    {kWordCallAction, cmd_exec_callAction},
    {kWordCallControlInfo, cmd_exec_callControlInfo},
    {kWordInfoRequest, kCodeInfoRequest},
    {kWordInfoResponse, kCodeInfoResponse},
};

}  // namespace

// XMLException and DOMException do not derive from std::exception and pass through unchanged,
// while anything else becomes std::runtime_error. A caller that handles only std::exception misses
// the first two.
void InitializeXMLLibrary() {
  try {
    platform::xerces::Initialize();
  } catch (const XMLException&) {
    throw;
  } catch (const DOMException&) {
    throw;
  } catch (...) {
    throw std::runtime_error("Unknown exception occured while initializing the XML library");
  }
}

void TerminateXMLLibrary() {
  try {
    platform::xerces::Terminate();
  } catch (const XMLException&) {
    throw;
  } catch (const DOMException&) {
    throw;
  } catch (...) {
    throw std::runtime_error("Unknown exception occured while uninitializing the XML library");
  }
}

CProxyMessage::CProxyMessage()
    : protocol(CapWordTable[kWordCap]), version(CapWordTable[kWordVersionNumber]), encodingName(kEncodingName) {
  // If this throws, the object was never constructed and its destructor does not run, so no
  // release follows a failed start.
  InitializeXMLLibrary();
  holdsLibrary = true;
}

CProxyMessage::~CProxyMessage() {
  if (!holdsLibrary) return;
  holdsLibrary = false;
  try {
    TerminateXMLLibrary();
  } catch (...) {
    // A destructor cannot report it; the count is the only thing at stake.
  }
}

void CProxyMessage::Identify(CapWord command_word, int command_number, int reply_number) {
  commandWord = CapWordTable[command_word];
  commandNumber = command_number;
  replyNumber = reply_number;
}

// The base answers are empty strings, so code holding a CProxyMessage can ask for a field its
// class does not have.
std::string CProxyMessage::ToXML() const { return std::string(); }
std::string CProxyMessage::GetProtocol() const { return protocol; }
std::string CProxyMessage::GetCommandType() const { return commandWord; }
std::string CProxyMessage::GetVersion() const { return version; }
std::string CProxyMessage::GetUserType() const { return std::string(); }
std::string CProxyMessage::GetApplicationId() const { return std::string(); }
std::string CProxyMessage::GetId() const { return std::string(); }
std::string CProxyMessage::GetNonce() const { return std::string(); }
std::string CProxyMessage::GetAlgorithm() const { return std::string(); }
std::string CProxyMessage::GetSecurePassword() const { return std::string(); }
std::string CProxyMessage::GetUserUid() const { return std::string(); }
std::string CProxyMessage::GetNumMonitoredUsers() const { return std::string(); }
std::string CProxyMessage::GetCallDetailsEnabled() const { return std::string(); }
std::string CProxyMessage::GetFailureCause() const { return std::string(); }

// A class takes pair lists only if it overrides this; otherwise the list is ignored without a
// sign.
void CProxyMessage::SetValues(const NameValueList&) {}

// End of the SetValue chain, tried before the derived tables. The command word is among its
// fields, so a received pair can replace the one from Identify while commandNumber stays the same.
bool CProxyMessage::SetValue(const NameValuePair& pair) {
  static constexpr std::pair<CapWord, std::string CProxyMessage::*> kFields[] = {
      {kWordProtocol, &CProxyMessage::protocol},
      {kWordVersion, &CProxyMessage::version},
      {kWordCommandType, &CProxyMessage::commandWord},
  };
  return StoreField(this, pair, kFields);
}

const NameValueList& CProxyMessage::LoadXML(std::string_view text) {
  // Pairs of an earlier document have to go, since ParseCommandType stops at the first commandType
  // it meets. The returned reference is to this member, so another LoadXML changes the list a
  // caller still holds.
  pairs.clear();
  try {
    platform::xerces::ParseOptions options;
    options.system_id = CapWordTable[kWordKestrovaDocument];
    const auto document = platform::xerces::ParseDocument(text, options);
    if (document != nullptr) GetChildElements(document->Root());
  } catch (...) {
    // The caller learns of a failure through an unrecognised command; the
    // pairs hold what the walk had collected.
  }
  return pairs;
}

void CProxyMessage::VisitNode(const DOMNode* node) {
  if (node->getNodeType() != DOMNode::ELEMENT_NODE) return;
  const std::string name = FromXmlText(node->getNodeName());
  // Attributes go into the list before the element's own pair; a DOM attribute map promises no
  // order among them.
  if (const DOMNamedNodeMap* attributes = node->getAttributes()) {
    for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
      const DOMNode* attribute = attributes->item(i);
      pairs.push_back({FromXmlText(attribute->getNodeName()), FromXmlText(attribute->getNodeValue())});
    }
  }
  const DOMNode* first = node->getFirstChild();
  // The first child alone decides. An element id with the text 7 gives the pair id and "7", an
  // empty one gives id and "", and one that starts with a child element gives no pair of its own.
  // Text that follows a child element is not read.
  if (first == nullptr) {
    pairs.push_back({name, std::string()});
  } else if (first->getNodeType() == DOMNode::TEXT_NODE) {
    pairs.push_back({name, FromXmlText(first->getNodeValue())});
  }
}

// Counts nodes of every kind, the start node included, so an element with a single text child
// gives 2. A null start gives 0.
int CProxyMessage::GetChildElements(const DOMNode* node) {
  if (node == nullptr) return 0;
  int count = 0;
  try {
    // Pre-order through parent and sibling links: document order without a
    // stack of any kind.
    const DOMNode* current = node;
    while (current != nullptr) {
      VisitNode(current);
      ++count;
      if (const DOMNode* child = current->getFirstChild()) {
        current = child;
        continue;
      }
      while (current != node && current->getNextSibling() == nullptr) current = current->getParentNode();
      // The climb stops at the first ancestor with a next sibling or at the start node, which ends
      // the walk before that node's own siblings. For a with the children b (holding text x) and
      // c, the order is a, b, x, c; from c the climb reaches a, and the count is 4.
      current = current == node ? nullptr : current->getNextSibling();
    }
  } catch (const XMLException&) {
    // Ends the walk without an error; pairs collected so far stay in the list.
    return count;
  } catch (...) {
    throw std::runtime_error("unknown exception occured while getting child elements");
  }
  return count;
}

int CProxyMessage::ParseCommandType() const {
  for (const NameValuePair& pair : pairs) {
    // Names and words are compared exactly, letter case included. The first commandType pair
    // settles the result: an unlisted word gives kCodeUnknown at once, even if a later pair would
    // match.
    if (pair.name != CapWordTable[kWordCommandType]) continue;
    for (const auto& [word, code] : kCommandCodes) {
      if (pair.value == CapWordTable[word]) return code;
    }
    return kCodeUnknown;
  }
  return kCodeUnknown;
}

CapDocument::CapDocument(const std::string& command_word)
    : document_(std::make_unique<platform::xerces::OutputDocument>(CapWordTable[kWordKestrovaDocument])) {
  DOMElement* root = document_->Root();
  // The frame always says "CAP" and "13.0", whatever a parsed message held.
  SetAttribute(root, kWordProtocol, CapWordTable[kWordCap]);
  SetAttribute(root, kWordVersion, CapWordTable[kWordVersionNumber]);
  DOMElement* command = AddElement(root, kWordCommand);
  // On the reading side VisitNode turns this attribute into the commandType pair that
  // ParseCommandType looks for.
  SetAttribute(command, kWordCommandType, command_word);
  // The message classes reach this innermost element through User() and hang their own fields on
  // it.
  user_ = AddElement(AddElement(command, kWordCommandData), kWordUser);
}

// Defined where OutputDocument is a complete type, which std::unique_ptr needs in order to delete
// it.
CapDocument::~CapDocument() = default;

void CapDocument::SetAttribute(DOMElement* element, CapWord name, const std::string& value) {
  document_->SetAttribute(element, CapWordTable[name], value);
}

// The document owns the new element, so the pointer must not be used after this CapDocument is
// gone.
DOMElement* CapDocument::AddElement(DOMElement* parent, CapWord name) {
  return document_->AddElement(parent, CapWordTable[name]);
}

DOMElement* CapDocument::AddTextElement(DOMElement* parent, CapWord name, const std::string& text) {
  return document_->AddTextElement(parent, CapWordTable[name], text);
}

std::string CapDocument::Text() const { return document_->Serialize(); }

}  // namespace capmessages
