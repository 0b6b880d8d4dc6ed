/*
 * Exercises XPath selection through the DOM interfaces: the order of results, the node a path
 * starts from, misses, namespaced names, expressions that must be refused, and iteration over a
 * result list. Queries mostly go through Select, which turns the hits into plain strings, so that
 * comparing with a literal list checks both membership and order. Four tests share kMessage, whose
 * parameters are named A to G in document order; adding or moving one there changes the expected
 * lists in several tests. Each test loads its own document, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msxml/tests/dom_test_support.h"

using namespace msxml_test;

namespace {

// Flattens the hits to one string each: an element gives the value of the named attribute, any
// other node its text. It accepts a document or a node, since only selectNodes is called on it.
template <class I>
std::vector<std::wstring> Select(const ComPtr<I>& from, const wchar_t* xpath, const wchar_t* attribute = L"NAME") {
  ComPtr<IXMLDOMNodeList> list;
  EXPECT_EQ(from->selectNodes(BStr(xpath).Get(), &list), S_OK) << platform::WideToUtf8(xpath);
  std::vector<std::wstring> values;
  // The EXPECT above does not stop the test, so a refused query gets this far with a null list and
  // must not be dereferenced.
  if (!list) return values;
  LONG length = 0;
  list->get_length(&length);
  for (LONG i = 0; i < length; ++i) {
    ComPtr<IXMLDOMNode> node;
    EXPECT_EQ(list->get_item(i, &node), S_OK);
    // The conversion yields null when the node is not an element, as for the attributes selected
    // by //@VALUE.
    ComPtr<IXMLDOMElement> element(node);
    if (!element) {
      values.push_back(Text(node));
      continue;
    }
    Variant value;
    element->getAttribute(BStr(attribute).Get(), &value);
    // The marker keeps a hit that lacks the attribute in its place, so it shows up in a failed
    // comparison instead of shortening the list.
    values.push_back(value.Type() == VT_BSTR ? value.ToText() : L"<none>");
  }
  return values;
}

using Names = std::vector<std::wstring>;

// A MESSAGE document with parameters inside and outside MESSAGE, nested ones
// and stray elements between them.
const wchar_t* const kMessage =
    L"<ROOT><PARAMETER NAME=\"A\" VALUE=\"1\"/><STRAY><PARAMETER NAME=\"B\" VALUE=\"2\"/></STRAY>"
    L"<MESSAGE ID=\"X\"><PARAMETER NAME=\"C\" VALUE=\"3\"><PARAMETER NAME=\"D\" VALUE=\"4\"/></PARAMETER>"
    L"<GROUP><OTHER/><PARAMETER NAME=\"E\" VALUE=\"5\"/></GROUP><PARAMETER NAME=\"F\" VALUE=\"6\"/></MESSAGE>"
    L"<PARAMETER NAME=\"G\" VALUE=\"7\"/><MESSAGE ID=\"Y\"/></ROOT>";

TEST(DomXPath, SelectionIsInDocumentOrder) {
  ComPtr<IXMLDOMDocument> doc = Load(kMessage);
  EXPECT_EQ(Select(doc, L"//PARAMETER"), (Names{L"A", L"B", L"C", L"D", L"E", L"F", L"G"}));
  // The operands are written G first and A second, yet the result is in document order. B is
  // missing because it lies in STRAY, outside MESSAGE, and no operand names it.
  EXPECT_EQ(Select(doc, L"//PARAMETER[@NAME='G'] | //PARAMETER[@NAME='A'] | //MESSAGE//PARAMETER"),
            (Names{L"A", L"C", L"D", L"E", L"F", L"G"}));
  EXPECT_EQ(Select(doc, L"//MESSAGE", L"ID"), (Names{L"X", L"Y"}));
  EXPECT_EQ(Select(doc, L"//@VALUE"), (Names{L"1", L"2", L"3", L"4", L"5", L"6", L"7"}));
  // For selectNodes a miss is not an error: Select still expects S_OK and gets an empty list.
  EXPECT_EQ(Select(doc, L"//NOTHING"), Names{});

  ComPtr<IXMLDOMNode> message;
  // Two MESSAGE elements match; the first in document order, X, is the one returned.
  ASSERT_EQ(doc->selectSingleNode(BStr(L"//MESSAGE").Get(), &message), S_OK);
  ComPtr<IXMLDOMElement> element(message);
  Variant id;
  ASSERT_EQ(element->getAttribute(BStr(L"ID").Get(), &id), S_OK);
  EXPECT_EQ(id.ToText(), L"X");
}

TEST(DomXPath, PathsAreRelativeToTheNodeTheyAreCalledOn) {
  ComPtr<IXMLDOMDocument> doc = Load(kMessage);
  ComPtr<IXMLDOMNode> message;
  ASSERT_EQ(doc->selectSingleNode(BStr(L"//MESSAGE").Get(), &message), S_OK);
  // A bare name is a child step: D is nested in C and E in GROUP, so only C and F are direct
  // children of this MESSAGE.
  EXPECT_EQ(Select(message, L"PARAMETER"), (Names{L"C", L"F"}));
  EXPECT_EQ(Select(message, L".//PARAMETER"), (Names{L"C", L"D", L"E", L"F"}));
  EXPECT_EQ(Select(message, L"./*[name() = 'GROUP']/PARAMETER"), (Names{L"E"}));
  EXPECT_EQ(Select(message, L"//PARAMETER").size(), 7u);  // from the root of the document
  // The parent step leads to ROOT, whose own PARAMETER children are A and G; B is one level
  // deeper, in STRAY.
  EXPECT_EQ(Select(message, L"../PARAMETER"), (Names{L"A", L"G"}));
}

TEST(DomXPath, MenuFileQueries) {
  ComPtr<IXMLDOMDocument> doc = Load(
      L"<MENU><ITEM ID=\"MENU_CALL_FROM_PHONE\" LABEL=\"Phone\" ANI=\"1\"/>"
      L"<ITEM ID=\"MENU_CALL_FROM_IVR\" LABEL=\"IVR\" ANI=\"2\" SEARCHFIELD=\"f\" SEARCHVALUE=\"\"/>"
      L"<SHOW_WRAPUP SHOW=\"TRUE\"/><WRAPUP_CODE ID=\"1\" CODE=\"One\"/><WRAPUP_CODE ID=\"2\" CODE=\"Two\"/></MENU>");
  ComPtr<IXMLDOMNode> node;
  ASSERT_EQ(doc->selectSingleNode(BStr(L"/MENU/ITEM[@ID='MENU_CALL_FROM_IVR']").Get(), &node), S_OK);
  ComPtr<IXMLDOMElement> ivr(node);
  Variant value;
  EXPECT_EQ(ivr->getAttribute(BStr(L"SEARCHVALUE").Get(), &value), S_OK);  // present but empty
  EXPECT_EQ(value.ToText(), L"");
  EXPECT_EQ(Select(doc, L"/MENU/WRAPUP_CODE", L"CODE"), (Names{L"One", L"Two"}));
  EXPECT_EQ(Select(doc, L"/MENU/ITEM", L"ID"), (Names{L"MENU_CALL_FROM_PHONE", L"MENU_CALL_FROM_IVR"}));

  ComPtr<IXMLDOMNode> none;
  // A miss here is S_FALSE with a null node, unlike selectNodes, which reports S_OK and an empty
  // list. Callers have to test for S_OK or for the pointer, not just for failure.
  EXPECT_EQ(doc->selectSingleNode(BStr(L"/MENU/LOGO").Get(), &none), S_FALSE);
  EXPECT_FALSE(none);
  EXPECT_EQ(doc->selectSingleNode(BStr(L"/ITEM").Get(), &none), S_FALSE);  // not at the top
}

// The reply puts its unprefixed elements in a default namespace. In XPath 1.0 an unprefixed name
// means no namespace, so a plain callTypes step would miss them; the queries compare name() as a
// string instead.
TEST(DomXPath, PrefixedLayoutReplyByLocalNames) {
  ComPtr<IXMLDOMDocument> doc = Load(
      L"<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns=\"urn:enterprise\">"
      L"<soapenv:Body><describeSoftphoneLayoutResponse><result>"
      L"<callTypes><name>Inbound</name><infoFields><name>DNIS</name></infoFields><infoFields><name>ANI</name>"
      L"</infoFields><sections><entityApiName>Contact</entityApiName><items><itemApiName>Phone</itemApiName></items>"
      L"</sections></callTypes><callTypes><name>Outbound</name></callTypes>"
      L"</result></describeSoftphoneLayoutResponse></soapenv:Body></soapenv:Envelope>");
  ComPtr<IXMLDOMNodeList> types;
  ASSERT_EQ(doc->selectNodes(BStr(L"//*[name() = 'callTypes']").Get(), &types), S_OK);
  LONG length = 0;
  types->get_length(&length);
  ASSERT_EQ(length, 2);
  ComPtr<IXMLDOMNode> inbound;
  ASSERT_EQ(types->get_item(0, &inbound), S_OK);
  ComPtr<IXMLDOMNode> name;
  // The single child step matters: it finds the name directly under callTypes, Inbound, and not
  // the names inside infoFields. The final text() step returns the text node rather than its
  // element.
  ASSERT_EQ(inbound->selectSingleNode(BStr(L"./*[name() = 'name']/text()").Get(), &name), S_OK);
  DOMNodeType type = NODE_INVALID;
  name->get_nodeType(&type);
  EXPECT_EQ(type, NODE_TEXT);
  EXPECT_EQ(Text(name), L"Inbound");
  EXPECT_EQ(Select(inbound, L"./*[name() = 'infoFields']/*[name() = 'name']/text()"), (Names{L"DNIS", L"ANI"}));
  EXPECT_EQ(Select(inbound, L"./*[name() = 'sections']/*[name() = 'items']/*[name() = 'itemApiName']/text()"),
            (Names{L"Phone"}));
  // name() includes the prefix as written in the document, while local-name() leaves it out and so
  // does not depend on the sender's choice of prefix.
  EXPECT_EQ(Select(doc, L"/*[name() = 'soapenv:Envelope']/*[local-name() = 'Body']").size(), 1u);
}

TEST(DomXPath, InvalidExpressionsAreErrorsWithAReason) {
  ComPtr<IXMLDOMDocument> doc = Load(kMessage);
  // Besides broken syntax, the list holds an unknown function, an unbound variable, an undeclared
  // prefix, and well-formed expressions that yield a number, a string or a boolean. Those last
  // ones fail because a selection must be a node set.
  for (const wchar_t* xpath : {L"//[", L"", L"count(", L"//PARAMETER[@NAME=", L"no-such-function()",
                               L"count(//PARAMETER)", L"'text'", L"1 = 1", L"$undefined", L"p:PARAMETER"}) {
    SCOPED_TRACE(platform::WideToUtf8(xpath));
    ComPtr<IXMLDOMNodeList> list;
    EXPECT_EQ(doc->selectNodes(BStr(xpath).Get(), &list), E_FAIL);
    EXPECT_FALSE(list);
    // The description has to quote the expression, so that a log entry shows which query was
    // wrong.
    EXPECT_NE(LastErrorDescription().find(xpath), std::wstring::npos);
    ComPtr<IXMLDOMNode> node;
    EXPECT_EQ(doc->selectSingleNode(BStr(xpath).Get(), &node), E_FAIL);
    EXPECT_FALSE(node);
  }
  EXPECT_EQ(doc->selectNodes(BStr(L"//PARAMETER").Get(), nullptr), E_POINTER);
}

TEST(DomXPath, SelectionListIteration) {
  ComPtr<IXMLDOMDocument> doc = Load(kMessage);
  ComPtr<IXMLDOMNodeList> list;
  ASSERT_EQ(doc->selectNodes(BStr(L"/ROOT/PARAMETER").Get(), &list), S_OK);
  std::wstring seen;
  for (ComPtr<IXMLDOMNode> node; list->nextNode(&node) == S_OK;) seen += Xml(node);
  EXPECT_EQ(seen, L"<PARAMETER NAME=\"A\" VALUE=\"1\"/><PARAMETER NAME=\"G\" VALUE=\"7\"/>");
  ComPtr<IXMLDOMNode> node;
  // An exhausted list keeps answering S_FALSE until reset moves it back to the start.
  EXPECT_EQ(list->nextNode(&node), S_FALSE);
  list->reset();
  EXPECT_EQ(list->nextNode(&node), S_OK);
  // Indexes start at 0, so with A at 0 and G at 1, index 2 is just past the end. The node still
  // held A from the call before, so the next check shows that a miss clears it.
  EXPECT_EQ(list->get_item(2, &node), S_FALSE);
  EXPECT_FALSE(node);

  // The nodes stay usable when the document has gone.
  doc = nullptr;
  ASSERT_EQ(list->get_item(1, &node), S_OK);
  EXPECT_EQ(Xml(node), L"<PARAMETER NAME=\"G\" VALUE=\"7\"/>");
}

}  // namespace
