/*
 * Carries out DOM edits, queries and serialisation directly on libxml2 nodes, throwing through
 * IssueError on failure. Edits run their checks and allocations first and touch the tree last, so
 * an error leaves it as it was. Nodes that are new or taken out go to XmlTree::KeepDetached rather
 * than being freed, because wrappers may still point at them; Link then places nodes by setting
 * the sibling pointers itself. Text is UTF-8 throughout, and ToXmlText and FromXmlText convert at
 * the border to wide strings.
 */
#include "msxml/node_operations.h"

#include <libxml/valid.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <fstream>
#include <memory>
#include <new>

#include "com/support.h"
#include "msxml/xml_library.h"
#include "msxml/xml_tree.h"
#include "text/wtext.h"

namespace platform::msxml {

using com::IssueError;

namespace {

const xmlChar* XmlChars(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }

// A new node has no parent, so freeing the document's tree would not reach it; it is therefore
// handed to KeepDetached before anyone else sees it. A null from libxml2 means the allocation
// failed.
template <class T>
T* Created(T* node) {
  if (node == nullptr) IssueError(E_OUTOFMEMORY);
  XmlTree::KeepDetached(reinterpret_cast<xmlNodePtr>(node));
  return node;
}

struct XmlFree {
  void operator()(xmlChar* p) const { xmlFree(p); }
};
using XmlString = std::unique_ptr<xmlChar, XmlFree>;

// Takes ownership of a string allocated by libxml2 and frees it even if the copy throws. Null
// becomes the empty string.
std::string TakeString(xmlChar* text) {
  XmlString owned(text);
  return owned ? std::string(reinterpret_cast<const char*>(owned.get())) : std::string();
}

void CheckName(const std::string& name) {
  // xmlValidateName returns 0 for a valid name, and its second argument 0 refuses surrounding
  // blanks. Colons pass, so "p:Q" is accepted while "1abc" is not.
  if (name.empty() || xmlValidateName(XmlChars(name), 0) != 0) {
    IssueError(E_FAIL, L"\"" + FromXmlText(name) + L"\" is not a valid XML name.");
  }
}

// Attributes are left out although libxml2 stores their value as child text nodes: the DOM calls
// here must not insert into them.
bool CanHaveChildren(xmlNodePtr node) {
  return node->type == XML_ELEMENT_NODE || node->type == XML_DOCUMENT_NODE || node->type == XML_DOCUMENT_FRAG_NODE;
}

// Climbs from node through its parents, so the cost is the depth of node and not the size of
// candidate's subtree.
bool IsAncestorOrSelf(xmlNodePtr candidate, xmlNodePtr node) {
  for (; node != nullptr; node = node->parent) {
    if (node == candidate) return true;
  }
  return false;
}

// The DOM's rules for one node that is to stand under parent.
void CheckInsertable(xmlNodePtr parent, xmlNodePtr child) {
  switch (child->type) {
    case XML_ELEMENT_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
      break;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
      if (parent->type == XML_DOCUMENT_NODE) IssueError(E_FAIL, L"Text cannot stand at the top level of a document.");
      break;
    default:
      IssueError(E_FAIL, L"A node of this type cannot be inserted here.");
  }
  // Putting A below its own descendant B would close a loop: the climb from B meets A and the
  // insertion is refused.
  if (IsAncestorOrSelf(child, parent)) IssueError(E_FAIL, L"A node cannot be inserted below itself.");
}

// Looks at the incoming nodes as a group, since a fragment may bring several elements at once.
// Comments and processing instructions do not count.
void CheckOneDocumentElement(xmlNodePtr document, const std::vector<xmlNodePtr>& incoming) {
  int elements = 0;
  for (xmlNodePtr node : incoming) elements += node->type == XML_ELEMENT_NODE;
  if (elements == 0) return;
  xmlNodePtr root = xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(document));
  // Appending the present root again is a move and leaves one element. With root R, incoming {R}
  // passes, while incoming {X} would make two and is refused.
  const bool moves_root = root != nullptr && incoming.size() == 1 && incoming.front() == root;
  if (elements > 1 || (root != nullptr && !moves_root)) {
    IssueError(E_FAIL, L"Only one top level element is allowed in an XML document.");
  }
}

// Links child under parent before reference (or last) without the merging of
// adjacent text that xmlAddChild and its siblings do (they free the node).
void Link(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr reference) {
  // Must come before reference->prev is read, as child may be that neighbour. Moving A before B in
  // A, B: once A is unlinked, B has no predecessor and A becomes the first child. Read earlier,
  // the pointer would make A its own predecessor.
  xmlUnlinkNode(child);
  child->parent = parent;
  if (reference != nullptr) {
    child->next = reference;
    child->prev = reference->prev;
    if (reference->prev != nullptr) {
      reference->prev->next = child;
    } else {
      parent->children = child;
    }
    reference->prev = child;
    return;
  }
  child->prev = parent->last;
  child->next = nullptr;
  if (parent->last != nullptr) {
    parent->last->next = child;
  } else {
    parent->children = child;
  }
  parent->last = child;
}

// Takes the node's children out (they stay with the document).
void DetachChildren(xmlNodePtr node) {
  // Unlinking the first child moves node->children on to the next one, so the loop ends when the
  // list is empty.
  while (xmlNodePtr child = node->children) {
    xmlUnlinkNode(child);
    XmlTree::KeepDetached(child);
  }
}

void ReplaceAttributeValue(xmlAttrPtr attribute, const std::string& value) {
  // The new text is allocated while the old value is still in place, so running out of memory
  // leaves the attribute unchanged.
  xmlNodePtr text = Created(xmlNewDocText(attribute->doc, XmlChars(value)));
  // The document's ID table is keyed by value. The entry is removed while the attribute still
  // holds the old value and added again under the new one; the flag is read beforehand because
  // xmlRemoveID resets the type.
  const bool is_id = attribute->atype == XML_ATTRIBUTE_ID;
  if (is_id) xmlRemoveID(attribute->doc, attribute);
  DetachChildren(reinterpret_cast<xmlNodePtr>(attribute));
  Link(reinterpret_cast<xmlNodePtr>(attribute), text, nullptr);
  if (is_id) xmlAddID(nullptr, attribute->doc, XmlChars(value), attribute);
}

std::string QualifiedName(const xmlChar* name, const xmlNs* ns) {
  std::string text = name ? reinterpret_cast<const char*>(name) : "";
  // A default namespace has no prefix, so its elements keep the bare name.
  if (ns != nullptr && ns->prefix != nullptr) text = reinterpret_cast<const char*>(ns->prefix) + (":" + text);
  return text;
}

struct SaveBuffer {
  xmlBufferPtr buffer = xmlBufferCreate();
  ~SaveBuffer() {
    if (buffer) xmlBufferFree(buffer);
  }
  std::string Text() const {
    // The length is taken from the buffer, so the text is copied without searching for a
    // terminator.
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
  }
};

// Serialises with an explicit "UTF-8": without an encoding libxml2 writes
// non-ASCII characters as character references.
std::string SaveWith(xmlNodePtr node, bool whole_document) {
  SaveBuffer out;
  if (out.buffer == nullptr) IssueError(E_OUTOFMEMORY);
  xmlSaveCtxtPtr save = xmlSaveToBuffer(out.buffer, "UTF-8", XML_SAVE_AS_XML | (whole_document ? 0 : XML_SAVE_NO_DECL));
  if (save == nullptr) IssueError(E_OUTOFMEMORY);
  const long written = whole_document ? xmlSaveDoc(save, reinterpret_cast<xmlDocPtr>(node)) : xmlSaveTree(save, node);
  // Closing flushes the output into the buffer and frees the save context, so it stands first in
  // the condition and runs even when writing failed. The buffer is read after that.
  if (xmlSaveClose(save) < 0 || written < 0) IssueError(E_FAIL, L"The node cannot be serialised.");
  return out.Text();
}

struct XPathErrors {
  std::string message;
};

void CollectXPathError(void* data, xmlErrorPtr error) {
  auto* errors = static_cast<XPathErrors*>(data);
  // Keeps the first message and ignores later ones; libxml2 may report more than once for one
  // expression.
  if (errors->message.empty() && error != nullptr && error->message != nullptr) errors->message = error->message;
}

struct XPathContextFree {
  void operator()(xmlXPathContextPtr p) const { xmlXPathFreeContext(p); }
};
struct XPathObjectFree {
  void operator()(xmlXPathObjectPtr p) const { xmlXPathFreeObject(p); }
};

}  // namespace

std::string ToXmlText(std::wstring_view text) {
  if (text.find(L'\0') != std::wstring_view::npos) IssueError(E_INVALIDARG, L"The text contains a NUL character.");
  return WideToUtf8(text);
}

// A null BSTR has length 0 and is read as empty text. Taking the length from SysStringLen lets an
// embedded NUL reach the check above instead of ending the text early.
std::string ToXmlText(BSTR text) { return ToXmlText(std::wstring_view(text ? text : L"", SysStringLen(text))); }

std::wstring FromXmlText(const xmlChar* text) {
  return text ? Utf8ToWide(reinterpret_cast<const char*>(text)) : std::wstring();
}

std::wstring FromXmlText(const std::string& text) { return Utf8ToWide(text); }

DOMNodeType NodeType(xmlNodePtr node) {
  switch (node->type) {
    case XML_ELEMENT_NODE: return NODE_ELEMENT;
    case XML_ATTRIBUTE_NODE: return NODE_ATTRIBUTE;
    case XML_TEXT_NODE: return NODE_TEXT;
    case XML_CDATA_SECTION_NODE: return NODE_CDATA_SECTION;
    case XML_PI_NODE: return NODE_PROCESSING_INSTRUCTION;
    case XML_COMMENT_NODE: return NODE_COMMENT;
    case XML_DOCUMENT_NODE: return NODE_DOCUMENT;
    case XML_DOCUMENT_FRAG_NODE: return NODE_DOCUMENT_FRAGMENT;
    // Node kinds without a counterpart in DOMNodeType, such as entity references, end up here.
    default: return NODE_INVALID;
  }
}

std::string NodeName(xmlNodePtr node) {
  switch (node->type) {
    case XML_ELEMENT_NODE: return QualifiedName(node->name, node->ns);
    case XML_ATTRIBUTE_NODE: return QualifiedName(node->name, reinterpret_cast<xmlAttrPtr>(node)->ns);
    case XML_TEXT_NODE: return "#text";
    case XML_CDATA_SECTION_NODE: return "#cdata-section";
    case XML_COMMENT_NODE: return "#comment";
    case XML_DOCUMENT_NODE: return "#document";
    case XML_DOCUMENT_FRAG_NODE: return "#document-fragment";
    case XML_PI_NODE: return QualifiedName(node->name, nullptr);
    default: return "";
  }
}

// An attribute also has a parent pointer in libxml2, so comparing parents is not enough to
// recognise a child; InsertChild and RemoveChild ask this as well.
bool IsChildNode(xmlNodePtr node) {
  switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_PI_NODE:
    case XML_COMMENT_NODE:
    case XML_ENTITY_REF_NODE:
      return true;
    default:
      return false;
  }
}

xmlNodePtr CreateElement(xmlDocPtr doc, const std::string& name) {
  CheckName(name);
  // No namespace is attached: a name such as "p:x" is stored whole, and NodeName gives it back
  // unchanged.
  return Created(xmlNewDocNode(doc, nullptr, XmlChars(name), nullptr));
}

xmlNodePtr CreateTextNode(xmlDocPtr doc, const std::string& text) {
  // xmlNewDocText takes the text as it is; xmlNodeSetContent would decode
  // entity references in it.
  return Created(xmlNewDocText(doc, XmlChars(text)));
}

xmlNodePtr CreateFragment(xmlDocPtr doc) { return Created(xmlNewDocFragment(doc)); }

// Works in two stages: everything that can be refused is checked, then the nodes are linked. Link
// itself cannot fail, which is what keeps a fragment from being moved halfway.
void InsertChild(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr reference) {
  if (!CanHaveChildren(parent)) IssueError(E_FAIL, L"This node cannot have children.");
  // Link does not change a node's doc pointer, so both sides must already share one document.
  if (child->doc != parent->doc) IssueError(E_INVALIDARG, L"The node belongs to another document.");
  if (reference != nullptr && (reference->parent != parent || !IsChildNode(reference))) {
    IssueError(E_INVALIDARG, L"The reference node is not a child of this node.");
  }
  std::vector<xmlNodePtr> incoming;
  if (child->type == XML_DOCUMENT_FRAG_NODE) {
    if (IsAncestorOrSelf(child, parent)) IssueError(E_FAIL, L"A node cannot be inserted below itself.");
    // The children are collected first because Link rewrites their next pointers while moving
    // them. An empty fragment gives an empty vector and nothing happens.
    for (xmlNodePtr node = child->children; node != nullptr; node = node->next) incoming.push_back(node);
  } else {
    incoming.push_back(child);
  }
  for (xmlNodePtr node : incoming) CheckInsertable(parent, node);
  if (parent->type == XML_DOCUMENT_NODE) CheckOneDocumentElement(parent, incoming);
  // Linking a node before itself would make it its own neighbour. The test stands after the
  // checks, so an illegal request is still reported.
  if (child == reference) return;  // already in place
  // The reference stays the same for the whole run, which keeps the order: A, B before X gives A
  // X, then A B X.
  for (xmlNodePtr node : incoming) Link(parent, node, reference);
}

void RemoveChild(xmlNodePtr parent, xmlNodePtr child) {
  if (child->parent != parent || !IsChildNode(child)) {
    IssueError(E_INVALIDARG, L"The node is not a child of this node.");
  }
  xmlUnlinkNode(child);
  XmlTree::KeepDetached(child);
}

std::string GetText(xmlNodePtr node) { return TakeString(xmlNodeGetContent(node)); }

void SetText(xmlNodePtr node, const std::string& text) {
  switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE: {
      // Created before the old children go, so a failed allocation loses nothing. Empty text adds
      // no node, and the element then serialises as <X/>.
      xmlNodePtr content = text.empty() ? nullptr : CreateTextNode(node->doc, text);
      DetachChildren(node);
      if (content != nullptr) Link(node, content, nullptr);
      return;
    }
    case XML_ATTRIBUTE_NODE:
      // The attribute node itself stays, so its wrappers and its place among the attributes
      // survive.
      ReplaceAttributeValue(reinterpret_cast<xmlAttrPtr>(node), text);
      return;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
      xmlNodeSetContent(node, XmlChars(text));  // taken as it is for these types
      return;
    default:
      IssueError(E_FAIL, L"The text of this node cannot be set.");
  }
}

xmlAttrPtr FindAttribute(xmlNodePtr element, const std::string& name) {
  for (xmlAttrPtr attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
    // Compares prefix and name as written, without resolving namespaces: "p:Q" is found under that
    // spelling and not as "Q".
    if (QualifiedName(attribute->name, attribute->ns) == name) return attribute;
  }
  return nullptr;
}

std::optional<std::string> GetAttribute(xmlNodePtr element, const std::string& name) {
  xmlAttrPtr attribute = FindAttribute(element, name);
  if (attribute == nullptr) return std::nullopt;
  return GetText(reinterpret_cast<xmlNodePtr>(attribute));
}

void SetAttribute(xmlNodePtr element, const std::string& name, const std::string& value) {
  // Looked up before the name is checked, since a name that is found needs no validation. Reusing
  // the node keeps the attribute's position.
  if (xmlAttrPtr existing = FindAttribute(element, name)) {
    ReplaceAttributeValue(existing, value);
    return;
  }
  CheckName(name);
  // Appended behind the existing attributes; the value is taken as it is.
  if (xmlNewProp(element, XmlChars(name), XmlChars(value)) == nullptr) IssueError(E_OUTOFMEMORY);
}

void RemoveAttribute(xmlNodePtr element, const std::string& name) {
  xmlAttrPtr attribute = FindAttribute(element, name);
  // Removing an absent attribute is not an error.
  if (attribute == nullptr) return;
  xmlUnlinkNode(reinterpret_cast<xmlNodePtr>(attribute));
  XmlTree::KeepDetached(reinterpret_cast<xmlNodePtr>(attribute));
}

std::string Serialize(xmlNodePtr node) {
  if (node->type == XML_DOCUMENT_NODE || node->type == XML_DOCUMENT_FRAG_NODE) {
    std::string text;
    // Going child by child avoids the declaration and the line breaks that saving a whole document
    // would write.
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) text += Serialize(child);
    return text;
  }
  std::string text = SaveWith(node, false);
  // libxml2 writes an attribute as it stands inside a tag, with a space in front: ' A="1"' becomes
  // 'A="1"'.
  if (node->type == XML_ATTRIBUTE_NODE && !text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

void SaveDocument(xmlDocPtr doc, const std::string& path) {
  // Serialised before the file is opened, because opening truncates it: a document that cannot be
  // serialised leaves an existing file untouched.
  const std::string text = SaveWith(reinterpret_cast<xmlNodePtr>(doc), true);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes the stream, so the single test below covers failures to open, write and flush.
  out.close();
  if (!out) IssueError(E_FAIL, L"The document cannot be written to " + FromXmlText(path) + L".");
}

std::vector<xmlNodePtr> SelectNodes(xmlNodePtr context, const std::string& xpath) {
  std::unique_ptr<xmlXPathContext, XPathContextFree> ctx(xmlXPathNewContext(context->doc));
  if (!ctx) IssueError(E_OUTOFMEMORY);
  // Relative paths start at this node; absolute ones still start at the document's root.
  ctx->node = context;
  XPathErrors errors;
  ctx->error = CollectXPathError;
  ctx->userData = &errors;
  ErrorCapture capture;  // anything reported without the context
  std::unique_ptr<xmlXPathObject, XPathObjectFree> result(xmlXPathEvalExpression(XmlChars(xpath), ctx.get()));
  if (!result) {
    std::wstring reason = errors.message.empty() ? capture.Message() : Utf8ToWide(errors.message);
    while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L' ')) reason.pop_back();
    IssueError(E_FAIL, L"Invalid XPath \"" + FromXmlText(xpath) + L"\": " + reason);
  }
  // A valid expression may give a number, string or boolean, as count(//A) does; that is refused
  // here.
  if (result->type != XPATH_NODESET) {
    IssueError(E_FAIL, L"The XPath \"" + FromXmlText(xpath) + L"\" does not select nodes.");
  }
  std::vector<xmlNodePtr> nodes;
  xmlNodeSetPtr set = result->nodesetval;
  // An expression that matches nothing may leave the set null, which gives an empty vector and not
  // an error.
  if (set == nullptr) return nodes;
  // Evaluation does not promise an order, so the set is sorted into document order here.
  xmlXPathNodeSetSort(set);
  nodes.reserve(set->nodeNr);
  for (int i = 0; i < set->nodeNr; ++i) {
    // Namespace nodes are copies owned by the result: nothing to hand out.
    if (set->nodeTab[i]->type != XML_NAMESPACE_DECL) nodes.push_back(set->nodeTab[i]);
  }
  return nodes;
}

}  // namespace platform::msxml
