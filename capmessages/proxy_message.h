// The base of every execution-server message: its fields, the writer of the
// CAP document frame, the reader that turns a received document into
// name/value pairs, and the recognition of the command word. The reader is a
// pure piece (text in, pairs out) that a fuzzer drives without COM.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <xercesc/util/XercesDefs.hpp>

#include "capmessages/cap_words.h"
#include "capmessages/capmessages.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
class DOMNode;
XERCES_CPP_NAMESPACE_END

namespace platform::xerces {
class OutputDocument;
}

namespace capmessages {

// One item of a received document: an attribute or a leaf element.
struct NameValuePair {
  std::string name;
  std::string value;
  friend bool operator==(const NameValuePair&, const NameValuePair&) = default;
};
using NameValueList = std::vector<NameValuePair>;

// Codes of ParseCommandType: 1-11 equal the QVExecCommandType values of the
// same names (used for them); 12 and 13 are the information request and
// response, for which no class exists.
enum CapCommandCode : int {
  kCodeUnknown = 0,
  kCodeInfoRequest = 12,
  kCodeInfoResponse = 13,
};

// The XML library's counted set-up. An XML or DOM exception of the set-up
// propagates as it is; any other failure becomes a std::runtime_error.
void InitializeXMLLibrary();
void TerminateXMLLibrary();

class CProxyMessage {
 public:
  // Holds one set-up of the XML library for its lifetime (a failed set-up
  // propagates and no object results).
  CProxyMessage();
  virtual ~CProxyMessage();
  CProxyMessage(const CProxyMessage&) = delete;
  CProxyMessage& operator=(const CProxyMessage&) = delete;

  // The document text (empty for the messages only the server sends).
  virtual std::string ToXML() const;
  virtual std::string GetProtocol() const;
  virtual std::string GetCommandType() const;
  virtual std::string GetVersion() const;
  // Text getters answered by the login messages only (empty here).
  virtual std::string GetUserType() const;
  virtual std::string GetApplicationId() const;
  virtual std::string GetId() const;
  virtual std::string GetNonce() const;
  virtual std::string GetAlgorithm() const;
  virtual std::string GetSecurePassword() const;
  virtual std::string GetUserUid() const;
  virtual std::string GetNumMonitoredUsers() const;
  virtual std::string GetCallDetailsEnabled() const;
  virtual std::string GetFailureCause() const;
  // Applies a list of parsed pairs (here: nothing).
  virtual void SetValues(const NameValueList& pairs);
  // Stores one pair; true when the name was recognised. The base knows
  // "protocol", "version" and "commandType"; derived classes offer every
  // pair to their base first.
  virtual bool SetValue(const NameValuePair& pair);

  // Parses text into the pair list (emptied first) and returns it. Never
  // fails outward: a document with any fatal error yields no pairs.
  const NameValueList& LoadXML(std::string_view text);
  // Appends the pairs of node and everything below it, in document order;
  // returns the number of nodes visited. Iterative, so no document can
  // exhaust the stack.
  int GetChildElements(const XERCES_CPP_NAMESPACE::DOMNode* node);
  // The command code of the parsed pairs (kCodeUnknown for none).
  int ParseCommandType() const;

  int replyNumber = kCodeUnknown;  // the code of the command that answers or follows this one
  int commandNumber = 0;           // the class's QVExecCommandType value
  std::string protocol;
  std::string version;
  std::string commandWord;
  const char* const encodingName;  // not used by the writer, which says "UTF-8"
  NameValueList pairs;
  bool holdsLibrary = false;

 protected:
  // Sets the command word and the two numbers of a derived class.
  void Identify(CapWord command_word, int command_number, int reply_number = kCodeUnknown);

  // Stores value into the field named by the pair when its name is one of
  // the table's words; for the classes' plain "name → field" pairs.
  template <class Message, size_t N>
  static bool StoreField(Message* message, const NameValuePair& pair,
                         const std::pair<CapWord, std::string Message::*> (&fields)[N]) {
    for (const auto& [word, field] : fields) {
      if (pair.name == CapWordTable[word]) {
        message->*field = pair.value;
        return true;
      }
    }
    return false;
  }

 private:
  void VisitNode(const XERCES_CPP_NAMESPACE::DOMNode* node);
};

// The frame every CAP document shares:
//   KestrovaDocument (protocol, version) > command (commandType) > commandData > user
// Classes add the attributes of `user` and what lies inside it.
class CapDocument {
 public:
  explicit CapDocument(const std::string& command_word);
  ~CapDocument();

  XERCES_CPP_NAMESPACE::DOMElement* User() const { return user_; }
  void SetAttribute(XERCES_CPP_NAMESPACE::DOMElement* element, CapWord name, const std::string& value);
  XERCES_CPP_NAMESPACE::DOMElement* AddElement(XERCES_CPP_NAMESPACE::DOMElement* parent, CapWord name);
  XERCES_CPP_NAMESPACE::DOMElement* AddTextElement(XERCES_CPP_NAMESPACE::DOMElement* parent, CapWord name,
                                                   const std::string& text);
  // The declaration, a line feed, then the document on one line.
  std::string Text() const;

 private:
  std::unique_ptr<platform::xerces::OutputDocument> document_;
  XERCES_CPP_NAMESPACE::DOMElement* user_ = nullptr;
};

// Runs a writer and turns any failure into the one error text of the writers
// that do not pass the XML library's exception on.
template <class Writer>
std::string WriteReportingFailure(Writer&& write) {
  try {
    return write();
  } catch (...) {
    throw std::runtime_error("unknown error occured while converting the object to XML");
  }
}

}  // namespace capmessages
