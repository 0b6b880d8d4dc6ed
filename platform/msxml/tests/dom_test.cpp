/*
 * Drives the DOM through its COM interfaces and compares the resulting XML text, HRESULTs and
 * output values. Trees are built with the helpers Load, NewDocument, CreateElement, SetAttribute
 * and Append, and read back with Xml and Text. Related inputs sit in Case tables run by one loop,
 * with SCOPED_TRACE naming the failing row in the larger ones. Tests build their own documents but
 * share the process's registry, so the one that deletes class keys registers the classes again
 * before it ends.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "msxml/tests/dom_test_support.h"
#include "registry/registry.h"

using namespace msxml_test;

namespace {

// --- Creation --------------------------------------------------------------

TEST(DomCreation, ClassesAreCreatedByProgIdAndRegisteredBoth) {
  struct Case {
    const wchar_t* progid;
    CLSID clsid;
  };
  const Case cases[] = {
      {L"Msxml2.DOMDocument.6.0", CLSID_DOMDocument60},
      {L"Msxml2.FreeThreadedDOMDocument.6.0", CLSID_FreeThreadedDOMDocument60},
      {L"Msxml2.XSLTemplate.6.0", CLSID_XSLTemplate60},
  };
  for (const Case& c : cases) {
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(c.progid, &clsid), S_OK) << platform::WideToUtf8(c.progid);
    EXPECT_EQ(clsid, c.clsid);
    std::wstring model;
    // Read from the registry and not from the class table, so the test proves that registration
    // wrote the value.
    ASSERT_TRUE(platform::registry::ReadString(HKEY_CLASSES_ROOT, L"CLSID\\" + GuidToString(c.clsid) + L"\\InprocServer32",
                                               L"ThreadingModel", &model));
    EXPECT_EQ(model, L"Both");
    ComPtr<IUnknown> object;
    EXPECT_EQ(object.CreateInstance(c.progid), S_OK);
  }
  ComPtr<IXMLDOMDocument> doc;
  ASSERT_EQ(CoCreateInstance(CLSID_FreeThreadedDOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument, doc.AsOut()),
            S_OK);
  EXPECT_EQ(OleRun(doc.Get()), S_OK);
  // A new document has no children, and serialising it joins nothing.
  EXPECT_EQ(Xml(doc), L"");
}

TEST(DomCreation, RemovedClassKeyMakesCreationFail) {
  for (CLSID clsid : {CLSID_DOMDocument60, CLSID_FreeThreadedDOMDocument60, CLSID_XSLTemplate60}) {
    // Deleting the registry key must be enough: the class is still built into the library, yet
    // creation has to fail as for an unregistered one.
    ASSERT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + GuidToString(clsid)).c_str()), ERROR_SUCCESS);
    ComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, object.AsOut()), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(object);
  }
  ASSERT_EQ(platform::com::RegisterBuiltinClasses(), S_OK);  // for the other tests of this process
  // Shows that the registration above took effect, as later tests in this process need the
  // classes.
  EXPECT_TRUE(NewDocument());
}

TEST(DomCreation, EachNodeKindAnswersItsInterface) {
  // The root holds one child of each kind in a fixed order, so indexes 0 to 3 below are text,
  // comment, CDATA section and processing instruction.
  ComPtr<IXMLDOMDocument> doc = Load(L"<R A='1'>t<!--c--><![CDATA[d]]><?p x?></R>");
  ComPtr<IXMLDOMElement> root;
  ASSERT_EQ(doc->get_documentElement(&root), S_OK);
  ComPtr<IXMLDOMNode> attribute;
  ComPtr<IXMLDOMNamedNodeMap> attributes;
  ASSERT_EQ(root->get_attributes(&attributes), S_OK);
  ASSERT_EQ(attributes->get_item(0, &attribute), S_OK);
  ComPtr<IXMLDOMDocumentFragment> fragment;
  ASSERT_EQ(doc->createDocumentFragment(&fragment), S_OK);
  ComPtr<IXMLDOMNodeList> children;
  ASSERT_EQ(root->get_childNodes(&children), S_OK);
  ComPtr<IXMLDOMNode> text, comment, cdata, pi;
  ASSERT_EQ(children->get_item(0, &text), S_OK);
  ASSERT_EQ(children->get_item(1, &comment), S_OK);
  ASSERT_EQ(children->get_item(2, &cdata), S_OK);
  ASSERT_EQ(children->get_item(3, &pi), S_OK);

  // The table holds raw pointers; the ComPtr variables above keep the objects alive while it is
  // used.
  struct Case {
    IUnknown* node;
    DOMNodeType type;
    const wchar_t* name;
    IID iid;  // the interface of its kind
  };
  const Case cases[] = {
      {root.Get(), NODE_ELEMENT, L"R", IXMLDOMElement::kIid},
      {attribute.Get(), NODE_ATTRIBUTE, L"A", IXMLDOMAttribute::kIid},
      {text.Get(), NODE_TEXT, L"#text", IXMLDOMText::kIid},
      {fragment.Get(), NODE_DOCUMENT_FRAGMENT, L"#document-fragment", IXMLDOMDocumentFragment::kIid},
      {doc.Get(), NODE_DOCUMENT, L"#document", IXMLDOMDocument::kIid},
      {comment.Get(), NODE_COMMENT, L"#comment", IXMLDOMNode::kIid},
      {cdata.Get(), NODE_CDATA_SECTION, L"#cdata-section", IXMLDOMNode::kIid},
      {pi.Get(), NODE_PROCESSING_INSTRUCTION, L"p", IXMLDOMNode::kIid},
  };
  // The interfaces that belong to one kind of node. Comments, CDATA sections and processing
  // instructions have none of their own here, so those rows must refuse all five.
  const IID kinds[] = {IXMLDOMElement::kIid, IXMLDOMAttribute::kIid, IXMLDOMText::kIid,
                       IXMLDOMDocumentFragment::kIid, IXMLDOMDocument::kIid};
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::WideToUtf8(c.name));
    // Every node must answer the shared interfaces besides the one of its kind.
    for (IID common : {IXMLDOMNode::kIid, IID_IDispatch, IID_IUnknown, c.iid}) {
      ComPtr<IUnknown> answer;
      EXPECT_EQ(c.node->QueryInterface(common, answer.AsOut()), S_OK);
    }
    for (const IID& other : kinds) {
      // The node's own kind was asked for above; the rest must be refused, or callers could not
      // tell kinds apart by QueryInterface.
      if (other == c.iid) continue;
      ComPtr<IUnknown> answer;
      EXPECT_EQ(c.node->QueryInterface(other, answer.AsOut()), E_NOINTERFACE);
    }
    ComPtr<IXMLDOMNode> node;
    ASSERT_EQ(c.node->QueryInterface(IXMLDOMNode::kIid, node.AsOut()), S_OK);
    // Starts with a value that no row expects, so a call that leaves it unset is noticed.
    DOMNodeType type = NODE_INVALID;
    EXPECT_EQ(node->get_nodeType(&type), S_OK);
    EXPECT_EQ(type, c.type);
    BStr name;
    EXPECT_EQ(node->get_nodeName(&name), S_OK);
    EXPECT_EQ(name.Text(), c.name);
  }
}

// --- Serialisation ---------------------------------------------------------

TEST(DomSerialisation, ElementsAttributesAndText) {
  ComPtr<IXMLDOMDocument> doc = NewDocument();
  struct Case {
    const char* what;
    // Builds the element when the loop reaches the row, so a failure inside is reported under that
    // row's trace.
    std::function<ComPtr<IXMLDOMElement>()> build;
    const wchar_t* xml;
  };
  const Case cases[] = {
      {"empty element", [&] { return CreateElement(doc, L"X"); }, L"<X/>"},
      {"attributes in the order set",
       [&] {
         // The names are in neither alphabetical nor reverse order, so sorting by the serialiser
         // would show.
         auto e = CreateElement(doc, L"X");
         SetAttribute(e, L"LABEL", L"l");
         SetAttribute(e, L"ID", L"i");
         SetAttribute(e, L"COLOR", L"c");
         return e;
       },
       L"<X LABEL=\"l\" ID=\"i\" COLOR=\"c\"/>"},
      {"a value set again keeps its place",
       [&] {
         auto e = CreateElement(doc, L"X");
         SetAttribute(e, L"A", L"1");
         SetAttribute(e, L"B", L"2");
         // The third call finds A and replaces its value in place; removing and appending it would
         // give B first.
         SetAttribute(e, L"A", L"3");
         return e;
       },
       L"<X A=\"3\" B=\"2\"/>"},
      {"empty value",
       [&] {
         auto e = CreateElement(doc, L"X");
         // An empty value must still be written as A="", which keeps it distinct from an absent
         // attribute.
         SetAttribute(e, L"A", L"");
         return e;
       },
       L"<X A=\"\"/>"},
      {"escaped attribute value",
       [&] {
         auto e = CreateElement(doc, L"X");
         // The value is plain text, so the "&amp;" at its end is escaped again to "&amp;amp;". The
         // apostrophe stays because values are written in double quotes.
         SetAttribute(e, L"A", L"a&b<c>d\"e'f&amp;");
         return e;
       },
       L"<X A=\"a&amp;b&lt;c&gt;d&quot;e'f&amp;amp;\"/>"},
      {"escaped text and non-ASCII kept",
       [&] {
         auto e = CreateElement(doc, L"X");
         ComPtr<IXMLDOMText> t;
         // In text the double quotes stay as they are, unlike in an attribute value. The last
         // non-ASCII character lies outside the basic plane and needs four bytes in UTF-8, so the
         // conversions both ways are covered.
         EXPECT_EQ(doc->createTextNode(BStr(L"1 < 2 & 3 > \"0\" \u00e9\u20ac\U0001F600 &lt;").Get(), &t), S_OK);
         Append(e, t);
         SetAttribute(e, L"N", L"\u00fc\u4e2d\U0001F600");
         return e;
       },
       L"<X N=\"\u00fc\u4e2d\U0001F600\">1 &lt; 2 &amp; 3 &gt; \"0\" \u00e9\u20ac\U0001F600 &amp;lt;</X>"},
      {"nesting",
       [&] {
         auto e = CreateElement(doc, L"R");
         Append(e, CreateElement(doc, L"A"));
         auto b = CreateElement(doc, L"B");
         // Text set on an element that is not yet in the tree must move along when the element is
         // appended.
         EXPECT_EQ(b->put_text(BStr(L"t").Get()), S_OK);
         Append(e, b);
         return e;
       },
       L"<R><A/><B>t</B></R>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Xml(c.build()), c.xml);
  }
}

TEST(DomSerialisation, DocumentTextHasNoDeclarationAndNoLineBreak) {
  // The line breaks between top-level items are not nodes in the tree and the declaration is not a
  // child, so neither comes back.
  ComPtr<IXMLDOMDocument> doc = Load(L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--c-->\n<R A=\"1\"><B/></R>\n");
  EXPECT_EQ(Xml(doc), L"<!--c--><R A=\"1\"><B/></R>");
  ComPtr<IXMLDOMElement> root;
  ASSERT_EQ(doc->get_documentElement(&root), S_OK);
  ComPtr<IXMLDOMNamedNodeMap> attributes;
  ASSERT_EQ(root->get_attributes(&attributes), S_OK);
  ComPtr<IXMLDOMNode> attribute;
  ASSERT_EQ(attributes->getNamedItem(BStr(L"A").Get(), &attribute), S_OK);
  // An attribute on its own is written without the space that separates it inside a tag.
  EXPECT_EQ(Xml(attribute), L"A=\"1\"");
}

TEST(DomSerialisation, SetAttributeTurnsTheValueIntoText) {
  ComPtr<IXMLDOMDocument> doc = NewDocument();
  ComPtr<IXMLDOMElement> e = CreateElement(doc, L"X");
  // The variant holds an integer, which has to arrive as the text "-12", sign included.
  ASSERT_EQ(e->setAttribute(BStr(L"N").Get(), Variant(int32_t{-12}).Get()), S_OK);
  EXPECT_EQ(Xml(e), L"<X N=\"-12\"/>");
}

// --- Fragments and moves -----------------------------------------------------

TEST(DomFragments, AppendingMovesTheChildrenAndEmptiesTheFragment) {
  ComPtr<IXMLDOMDocument> doc = NewDocument();
  ComPtr<IXMLDOMDocumentFragment> fragment;
  ASSERT_EQ(doc->createDocumentFragment(&fragment), S_OK);
  ComPtr<IXMLDOMElement> a = CreateElement(doc, L"A");
  Append(fragment, a);
  ComPtr<IXMLDOMElement> b = CreateElement(doc, L"B");
  ASSERT_EQ(b->put_text(BStr(L"b").Get()), S_OK);
  Append(fragment, b);
  EXPECT_EQ(Xml(fragment), L"<A/><B>b</B>");
  // A is empty and adds nothing, so the fragment's text is B's alone.
  EXPECT_EQ(Text(fragment), L"b");

  ComPtr<IXMLDOMElement> parent = CreateElement(doc, L"P");
  // A child that is already there shows that the fragment's children go behind it and do not
  // replace it.
  Append(parent, CreateElement(doc, L"FIRST"));
  ComPtr<IXMLDOMNode> out;
  ASSERT_EQ(parent->appendChild(ComPtr<IXMLDOMNode>(fragment).Get(), &out), S_OK);
  EXPECT_EQ(Xml(parent), L"<P><FIRST/><A/><B>b</B></P>");
  // The wrapper still holds the fragment, but its children now belong to P.
  EXPECT_EQ(Xml(fragment), L"");
  // Starts as true, so the false below must have been written by the call.
  VARIANT_BOOL has = VARIANT_TRUE;
  EXPECT_EQ(fragment->hasChildNodes(&has), S_OK);
  EXPECT_EQ(has, VARIANT_FALSE);
  ComPtr<IXMLDOMNode> a_parent;
  ASSERT_EQ(a->get_parentNode(&a_parent), S_OK);
  // Compares the parents by their text, which does not depend on both wrappers being the same
  // object.
  EXPECT_EQ(Xml(a_parent), Xml(parent));
}

TEST(DomFragments, FragmentOnTheDocumentBecomesTheDocumentElement) {
  // How every object renders itself: an element in a fragment, the fragment
  // appended to its parent (here the document itself).
  ComPtr<IXMLDOMDocument> doc = NewDocument();
  ComPtr<IXMLDOMDocumentFragment> fragment;
  ASSERT_EQ(doc->createDocumentFragment(&fragment), S_OK);
  ComPtr<IXMLDOMElement> root = CreateElement(doc, L"CTIUserInterface");
  SetAttribute(root, L"LOGGED_IN", L"false");
  ComPtr<IXMLDOMDocumentFragment> hidden_child;  // an invisible child renders an empty fragment
  ASSERT_EQ(doc->createDocumentFragment(&hidden_child), S_OK);
  // Appending an empty fragment succeeds and adds no child, which is why the root is written as a
  // self-closed tag at the end.
  Append(root, hidden_child);
  Append(fragment, root);
  // The fragment's single element passes the rule of one top-level element because the document
  // has none yet.
  Append(doc, fragment);

  ComPtr<IXMLDOMElement> element;
  ASSERT_EQ(doc->get_documentElement(&element), S_OK);
  BStr tag;
  ASSERT_EQ(element->get_tagName(&tag), S_OK);
  EXPECT_EQ(tag.Text(), L"CTIUserInterface");
  EXPECT_EQ(Xml(doc), L"<CTIUserInterface LOGGED_IN=\"false\"/>");
}

TEST(DomFragments, ChildrenMoveInsertAndRemove) {
  ComPtr<IXMLDOMDocument> doc = NewDocument();
  ComPtr<IXMLDOMElement> p = CreateElement(doc, L"P");
  ComPtr<IXMLDOMElement> a = CreateElement(doc, L"A"), b = CreateElement(doc, L"B"), c = CreateElement(doc, L"C");
  Append(p, a);
  Append(p, b);
  // A is already a child of P, so it is taken out first: A, B becomes B, A with no second A.
  Append(p, a);  // moves to the end
  EXPECT_EQ(Xml(p), L"<P><B/><A/></P>");

  ComPtr<IXMLDOMNode> out;
  // The reference node travels in a VARIANT as an interface pointer; C goes directly before B.
  ASSERT_EQ(p->insertBefore(ComPtr<IXMLDOMNode>(c).Get(), Variant(static_cast<IUnknown*>(b.Get())).Get(), &out), S_OK);
  EXPECT_EQ(Xml(p), L"<P><C/><B/><A/></P>");
  VARIANT none;
  VariantInit(&none);
  // An empty variant stands for no reference, so C moves from the front to the end. The null
  // output pointer is accepted too.
  ASSERT_EQ(p->insertBefore(ComPtr<IXMLDOMNode>(c).Get(), none, nullptr), S_OK);
  EXPECT_EQ(Xml(p), L"<P><B/><A/><C/></P>");

  ComPtr<IXMLDOMElement> q = CreateElement(doc, L"Q");
  // Appending to Q also takes B away from P, with no removeChild in between.
  Append(q, b);  // from one parent to another
  EXPECT_EQ(Xml(p), L"<P><A/><C/></P>");
  EXPECT_EQ(Xml(q), L"<Q><B/></Q>");

  ASSERT_EQ(p->removeChild(ComPtr<IXMLDOMNode>(a).Get(), &out), S_OK);
  EXPECT_EQ(Xml(p), L"<P><C/></P>");
  // The removed node is handed back and can still be serialised.
  EXPECT_EQ(Xml(out), L"<A/>");
  ComPtr<IXMLDOMNode> none_parent;
  // After removal there is no parent: S_FALSE and a null pointer, not an error.
  EXPECT_EQ(a->get_parentNode(&none_parent), S_FALSE);
  EXPECT_FALSE(none_parent);
}

TEST(DomFragments, RefusedInsertionsChangeNothing) {
  ComPtr<IXMLDOMDocument> doc = Load(L"<R><A><B/></A></R>");
  ComPtr<IXMLDOMElement> root;
  ASSERT_EQ(doc->get_documentElement(&root), S_OK);
  ComPtr<IXMLDOMNode> a, b;
  ASSERT_EQ(root->get_firstChild(&a), S_OK);
  ASSERT_EQ(a->get_firstChild(&b), S_OK);
  ComPtr<IXMLDOMDocument> other = NewDocument();
  // Valid in itself but owned by another document, which gives E_INVALIDARG where broken tree
  // rules give E_FAIL.
  ComPtr<IXMLDOMElement> foreign = CreateElement(other, L"F");
  ComPtr<IXMLDOMText> text;
  ASSERT_EQ(doc->createTextNode(BStr(L"t").Get(), &text), S_OK);
  ComPtr<IXMLDOMDocumentFragment> two_roots;
  ASSERT_EQ(doc->createDocumentFragment(&two_roots), S_OK);
  // The fragment holds just one element; together with the R already in the document it would make
  // two.
  Append(two_roots, CreateElement(doc, L"X"));
  ComPtr<IXMLDOMNode> c(CreateElement(doc, L"C"));

  struct Case {
    const char* what;
    IXMLDOMNode* parent;
    IXMLDOMNode* child;
    HRESULT expected;
  };
  // The conversions to IXMLDOMNode are temporaries that end with this statement. The pointers stay
  // usable because the variables above hold the same nodes.
  const Case cases[] = {
      {"a second document element", doc.Get(), c.Get(), E_FAIL},
      {"a fragment holding a second document element", doc.Get(), ComPtr<IXMLDOMNode>(two_roots).Get(), E_FAIL},
      {"text on the document", doc.Get(), ComPtr<IXMLDOMNode>(text).Get(), E_FAIL},
      {"an element below itself", b.Get(), a.Get(), E_FAIL},
      {"an element into itself", a.Get(), a.Get(), E_FAIL},
      {"a node of another document", root.Get(), ComPtr<IXMLDOMNode>(foreign).Get(), E_INVALIDARG},
      {"the document into an element", root.Get(), doc.Get(), E_FAIL},
      {"no node", root.Get(), nullptr, E_INVALIDARG},
      {"children below a text node", ComPtr<IXMLDOMNode>(text).Get(), c.Get(), E_FAIL},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ComPtr<IXMLDOMNode> out;
    // The first two rows fail on the existing root R, the text row on its type, and the two A rows
    // because climbing from the target parent meets A.
    EXPECT_EQ(k.parent->appendChild(k.child, &out), k.expected);
    EXPECT_FALSE(out);
    // Checked after each row, so a partly done insertion is pinned to the case that caused it.
    EXPECT_EQ(Xml(doc), L"<R><A><B/></A></R>");
  }
  // B stands under A, not directly under R, so R cannot remove it.
  EXPECT_EQ(root->removeChild(b.Get(), nullptr), E_INVALIDARG);  // a grandchild
  // The same rule for a reference: it must be a direct child of the node that receives C.
  EXPECT_EQ(root->insertBefore(c.Get(), Variant(static_cast<IUnknown*>(b.Get())).Get(), nullptr), E_INVALIDARG);
  EXPECT_EQ(Xml(doc), L"<R><A><B/></A></R>");
  // The refused fragment keeps its child, since the checks run before anything is moved.
  EXPECT_EQ(Xml(two_roots), L"<X/>");
}

TEST(DomFragments, AdjacentTextNodesStayApartAndAlive) {
  // libxml2's own insertion merges adjacent text and frees the node that a
  // wrapper still points at.
  ComPtr<IXMLDOMDocument> doc = NewDocument();
  ComPtr<IXMLDOMElement> e = CreateElement(doc, L"E");
  ComPtr<IXMLDOMText> first, second;
  ASSERT_EQ(doc->createTextNode(BStr(L"one").Get(), &first), S_OK);
  ASSERT_EQ(doc->createTextNode(BStr(L"two").Get(), &second), S_OK);
  Append(e, first);
  Append(e, second);
  // Reading the second wrapper after the insertion would touch freed memory if the two nodes had
  // been merged.
  EXPECT_EQ(Text(second), L"two");
  EXPECT_EQ(Text(e), L"onetwo");
  ComPtr<IXMLDOMNodeList> children;
  ASSERT_EQ(e->get_childNodes(&children), S_OK);
  LONG length = 0;
  EXPECT_EQ(children->get_length(&length), S_OK);
  // Text content is joined when read, so "onetwo" alone would not prove that two nodes remain; the
  // count does.
  EXPECT_EQ(length, 2);
}

// --- Lifetime ------------------------------------------------------------------

TEST(DomLifetime, NodesKeepTheirDocumentAlive) {
  // Declared outside the block so that they outlive the document pointer, the root and the other
  // wrappers released at its end.
  ComPtr<IXMLDOMElement> b;
  ComPtr<IXMLDOMNode> removed;
  {
    ComPtr<IXMLDOMDocument> doc = Load(L"<R><A x='1'><C/></A><B/></R>");
    ComPtr<IXMLDOMNode> node;
    ASSERT_EQ(doc->selectSingleNode(BStr(L"/R/B").Get(), &node), S_OK);
    b = ComPtr<IXMLDOMElement>(node);
    ASSERT_TRUE(b);
    ComPtr<IXMLDOMElement> root;
    ASSERT_EQ(doc->get_documentElement(&root), S_OK);
    ComPtr<IXMLDOMNode> a;
    ASSERT_EQ(root->get_firstChild(&a), S_OK);
    // The removed subtree hangs under no parent any more, so it survives just because the tree
    // keeps detached nodes.
    ASSERT_EQ(root->removeChild(a.Get(), &removed), S_OK);
  }
  EXPECT_EQ(Xml(b), L"<B/>");
  // A comes back with its attribute and child: removal takes the whole subtree.
  EXPECT_EQ(Xml(removed), L"<A x=\"1\"><C/></A>");
  ComPtr<IXMLDOMDocument> owner;
  ASSERT_EQ(b->get_ownerDocument(&owner), S_OK);
  // The document can be reached again from a node after the caller's document pointer is gone, and
  // it shows R without A.
  EXPECT_EQ(Xml(owner), L"<R><B/></R>");
  ComPtr<IXMLDOMNode> parent;
  ASSERT_EQ(b->get_parentNode(&parent), S_OK);
  // With b and owner released, parent is the last wrapper of the test in use that reaches R, and
  // it must be enough to keep the tree.
  b = nullptr;
  owner = nullptr;
  EXPECT_EQ(Xml(parent), L"<R><B/></R>");
}

TEST(DomLifetime, ReplacedContentStaysValidForItsWrappers) {
  ComPtr<IXMLDOMDocument> doc = Load(L"<R><A/>text</R>");
  ComPtr<IXMLDOMElement> root;
  ASSERT_EQ(doc->get_documentElement(&root), S_OK);
  ComPtr<IXMLDOMNode> a, old_text;
  ASSERT_EQ(root->get_firstChild(&a), S_OK);
  ASSERT_EQ(root->get_lastChild(&old_text), S_OK);
  // Replaces both children while wrappers still point at them. The angle brackets are text and
  // must not be parsed as a tag.
  ASSERT_EQ(root->put_text(BStr(L"new <text>").Get()), S_OK);
  EXPECT_EQ(Xml(root), L"<R>new &lt;text&gt;</R>");
  EXPECT_EQ(Xml(a), L"<A/>");
  // The replaced nodes are detached, not freed or overwritten, so the old text can still be read.
  EXPECT_EQ(Text(old_text), L"text");

  // A new load leaves the old tree to the wrappers that still use it.
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(doc->loadXML(BStr(L"<S/>").Get(), &ok), S_OK);
  EXPECT_EQ(Xml(doc), L"<S/>");
  // The root wrapper belongs to the earlier tree and still shows the text set before the load.
  EXPECT_EQ(Xml(root), L"<R>new &lt;text&gt;</R>");
}

// --- Attributes --------------------------------------------------------------

TEST(DomAttributes, AbsentIsNullAndEmptyIsText) {
  // Has an empty value, a plain one and a prefixed one, to be asked for by exact, unprefixed,
  // wrongly cased and missing names.
  ComPtr<IXMLDOMDocument> doc = Load(L"<R EMPTY='' SET='v' p:Q='q' xmlns:p='urn:p'/>");
  ComPtr<IXMLDOMElement> root;
  ASSERT_EQ(doc->get_documentElement(&root), S_OK);
  struct Case {
    const wchar_t* name;
    HRESULT hr;
    VARTYPE vt;
    const wchar_t* value;
  };
  const Case cases[] = {
      {L"EMPTY", S_OK, VT_BSTR, L""},
      {L"SET", S_OK, VT_BSTR, L"v"},
      {L"p:Q", S_OK, VT_BSTR, L"q"},
      {L"Q", S_FALSE, VT_NULL, nullptr},  // names are qualified
      {L"set", S_FALSE, VT_NULL, nullptr},  // and case-sensitive
      {L"ABSENT", S_FALSE, VT_NULL, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::WideToUtf8(c.name));
    Variant value;
    EXPECT_EQ(root->getAttribute(BStr(c.name).Get(), &value), c.hr);
    ASSERT_EQ(value.Type(), c.vt);
    // Rows with a null value expect VT_NULL and have no string to compare.
    if (c.value != nullptr) {
      // Built from the BSTR's own length, so the comparison covers the whole value, including an
      // empty one.
      EXPECT_EQ(std::wstring(value.Get().bstrVal, SysStringLen(value.Get().bstrVal)), c.value);
    }
  }

  ASSERT_EQ(root->removeAttribute(BStr(L"SET").Get()), S_OK);
  // Removing an attribute that does not exist succeeds and changes nothing.
  ASSERT_EQ(root->removeAttribute(BStr(L"NEVER").Get()), S_OK);
  Variant value;
  EXPECT_EQ(root->getAttribute(BStr(L"SET").Get(), &value), S_FALSE);
  EXPECT_EQ(value.Type(), VT_NULL);
  // The namespace declaration moves to the front because libxml2 keeps declarations apart from
  // attributes and writes them first.
  EXPECT_EQ(Xml(root), L"<R xmlns:p=\"urn:p\" EMPTY=\"\" p:Q=\"q\"/>");
}

TEST(DomAttributes, AttributeNodesAndTheirMap) {
  // B stands before A, so finding B at index 0 shows source order and not order by name.
  ComPtr<IXMLDOMDocument> doc = Load(L"<R B='2' A='1'/>");
  ComPtr<IXMLDOMElement> root;
  ASSERT_EQ(doc->get_documentElement(&root), S_OK);
  ComPtr<IXMLDOMNamedNodeMap> map;
  ASSERT_EQ(root->get_attributes(&map), S_OK);
  LONG length = 0;
  ASSERT_EQ(map->get_length(&length), S_OK);
  EXPECT_EQ(length, 2);
  ComPtr<IXMLDOMNode> node;
  ASSERT_EQ(map->get_item(0, &node), S_OK);
  ComPtr<IXMLDOMAttribute> attribute;
  attribute = ComPtr<IXMLDOMAttribute>(node);
  ASSERT_TRUE(attribute);
  BStr name;
  ASSERT_EQ(attribute->get_name(&name), S_OK);
  EXPECT_EQ(name.Text(), L"B");
  Variant value;
  ASSERT_EQ(attribute->get_value(&value), S_OK);
  EXPECT_EQ(value.ToText(), L"2");
  ComPtr<IXMLDOMNode> nothing;
  // libxml2 links an attribute to its element and to the next attribute, but the DOM reports
  // neither as parent or sibling.
  EXPECT_EQ(attribute->get_parentNode(&nothing), S_FALSE);
  EXPECT_EQ(attribute->get_nextSibling(&nothing), S_FALSE);
  // One past the last of two attributes.
  EXPECT_EQ(map->get_item(2, &nothing), S_FALSE);
  EXPECT_EQ(map->getNamedItem(BStr(L"C").Get(), &nothing), S_FALSE);
  EXPECT_FALSE(nothing);

  ASSERT_EQ(attribute->put_text(BStr(L"<&>").Get()), S_OK);
  // The new value is escaped on output, and B keeps its place in front of A.
  EXPECT_EQ(Xml(root), L"<R B=\"&lt;&amp;&gt;\" A=\"1\"/>");
  ComPtr<IXMLDOMNamedNodeMap> none;
  EXPECT_EQ(attribute->get_attributes(&none), S_FALSE);
}

TEST(DomAttributes, InvalidNamesAndTextAreRefused) {
  ComPtr<IXMLDOMDocument> doc = NewDocument();
  // Covers an empty name, a blank inside, a leading digit and markup characters; the last two
  // would break the output if they were written unchecked.
  for (const wchar_t* name : {L"", L"a b", L"1abc", L"a=\"x\"", L"<x"}) {
    SCOPED_TRACE(platform::WideToUtf8(name));
    ComPtr<IXMLDOMElement> element;
    EXPECT_EQ(doc->createElement(BStr(name).Get(), &element), E_FAIL);
    EXPECT_FALSE(element);
    ComPtr<IXMLDOMElement> x = CreateElement(doc, L"X");
    EXPECT_EQ(x->setAttribute(BStr(name).Get(), Variant(L"v").Get()), E_FAIL);
    // The refused name leaves no attribute behind.
    EXPECT_EQ(Xml(x), L"<X/>");
  }
  ComPtr<IXMLDOMElement> x = CreateElement(doc, L"X");
  // The explicit length 3 keeps the embedded NUL; built from the literal alone, the string would
  // end after "a".
  const std::wstring with_nul(L"a\0b", 3);
  // Refused instead of being stored as "a", which is where libxml2 would cut the text.
  EXPECT_EQ(x->setAttribute(BStr(L"A").Get(), Variant(with_nul).Get()), E_INVALIDARG);
  ComPtr<IXMLDOMText> text;
  EXPECT_EQ(doc->createTextNode(BStr(with_nul).Get(), &text), E_INVALIDARG);
  EXPECT_EQ(Xml(x), L"<X/>");
}

// --- Navigation and text -----------------------------------------------------

TEST(DomNavigation, SiblingsChildrenAndText) {
  ComPtr<IXMLDOMDocument> doc = Load(L"<R><A>a<I>i</I></A><B>b</B><C/></R>");
  ComPtr<IXMLDOMElement> root;
  ASSERT_EQ(doc->get_documentElement(&root), S_OK);
  // Content is joined in document order across levels: "a", the nested "i", then "b"; the empty C
  // adds nothing.
  EXPECT_EQ(Text(root), L"aib");
  EXPECT_EQ(Text(doc), L"aib");
  ComPtr<IXMLDOMNodeList> children;
  ASSERT_EQ(root->get_childNodes(&children), S_OK);
  std::wstring names;
  // Three calls give A, B and C; the fourth returns S_FALSE and ends the loop.
  for (ComPtr<IXMLDOMNode> child; children->nextNode(&child) == S_OK;) {
    BStr name;
    child->get_nodeName(&name);
    names += name.Text();
  }
  EXPECT_EQ(names, L"ABC");
  ComPtr<IXMLDOMNode> end;
  // Asking again at the end keeps giving S_FALSE and null, as the position is not moved past the
  // last child.
  EXPECT_EQ(children->nextNode(&end), S_FALSE);
  EXPECT_FALSE(end);
  EXPECT_EQ(children->reset(), S_OK);
  ComPtr<IXMLDOMNode> a;
  // After reset the list starts over, so this is A again.
  ASSERT_EQ(children->nextNode(&a), S_OK);
  ComPtr<IXMLDOMNode> b;
  ASSERT_EQ(a->get_nextSibling(&b), S_OK);
  EXPECT_EQ(Xml(b), L"<B>b</B>");
  ComPtr<IXMLDOMNode> back;
  ASSERT_EQ(b->get_previousSibling(&back), S_OK);
  EXPECT_EQ(Xml(back), Xml(a));
  ComPtr<IXMLDOMNode> none;
  EXPECT_EQ(a->get_previousSibling(&none), S_FALSE);

  // The list of children is live.
  Append(root, CreateElement(doc, L"D"));
  LONG length = 0;
  ASSERT_EQ(children->get_length(&length), S_OK);
  // The list was fetched before D was added, so a count of 4 shows that it reads the tree at the
  // time of the call.
  EXPECT_EQ(length, 4);
  // With four children, index 4 is one past the end; -1 is refused before the walk starts.
  EXPECT_EQ(children->get_item(4, &none), S_FALSE);
  EXPECT_EQ(children->get_item(-1, &none), S_FALSE);
  ComPtr<IXMLDOMNode> d;
  ASSERT_EQ(children->get_item(3, &d), S_OK);
  EXPECT_EQ(Xml(d), L"<D/>");

  ComPtr<IXMLDOMDocument> no_owner;
  // A document has no owner and no parent; both calls answer S_FALSE.
  EXPECT_EQ(doc->get_ownerDocument(&no_owner), S_FALSE);
  ComPtr<IXMLDOMNode> no_parent;
  EXPECT_EQ(doc->get_parentNode(&no_parent), S_FALSE);
  ComPtr<IXMLDOMNode> root_parent;
  ASSERT_EQ(root->get_parentNode(&root_parent), S_OK);
  DOMNodeType type = NODE_INVALID;
  root_parent->get_nodeType(&type);
  // The top element's parent is the document node, so climbing up from an element ends there.
  EXPECT_EQ(type, NODE_DOCUMENT);
}

TEST(DomNavigation, EmptyDocument) {
  ComPtr<IXMLDOMDocument> doc = NewDocument();
  ComPtr<IXMLDOMElement> root;
  // Having no root element is a normal state, reported by S_FALSE and a null pointer.
  EXPECT_EQ(doc->get_documentElement(&root), S_FALSE);
  EXPECT_FALSE(root);
  EXPECT_EQ(Xml(doc), L"");
  EXPECT_EQ(Text(doc), L"");
  // Starts as false, so reading true below proves both that the call writes the flag and that true
  // is the default.
  VARIANT_BOOL async = VARIANT_FALSE;
  ASSERT_EQ(doc->get_async(&async), S_OK);
  EXPECT_EQ(async, VARIANT_TRUE);
  ASSERT_EQ(doc->put_async(VARIANT_FALSE), S_OK);
  ASSERT_EQ(doc->get_async(&async), S_OK);
  EXPECT_EQ(async, VARIANT_FALSE);
  // A missing output pointer gives E_POINTER and must not crash.
  EXPECT_EQ(doc->get_xml(nullptr), E_POINTER);
  EXPECT_EQ(doc->createElement(BStr(L"X").Get(), nullptr), E_POINTER);
}

TEST(DomFiles, SaveWritesUtf8WithDeclarationAndLoadReadsItBack) {
  ComPtr<IXMLDOMDocument> doc = Load(L"<R A=\"\u00e9\">\u20ac</R>");
  ASSERT_EQ(doc->save(Variant(L"saved.xml").Get()), S_OK);
  // Opened as binary so that the comparison sees the exact bytes, line ends included.
  std::ifstream in("saved.xml", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // Unlike get_xml, save writes a declaration and line breaks. The two non-ASCII characters appear
  // as their UTF-8 bytes, not as character references.
  EXPECT_EQ(bytes.str(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<R A=\"\xC3\xA9\">\xE2\x82\xAC</R>\n");

  ComPtr<IXMLDOMDocument> again = NewDocument();
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(again->load(Variant(L"saved.xml").Get(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  // Loading turns the bytes back into the same characters, and the declaration is gone from the
  // text.
  EXPECT_EQ(Xml(again), L"<R A=\"\u00e9\">\u20ac</R>");
  // The folder does not exist, so the file cannot be opened: E_FAIL. The integer in the next call
  // is no path at all and gives E_INVALIDARG.
  EXPECT_EQ(doc->save(Variant(L"no/such/folder/x.xml").Get()), E_FAIL);
  EXPECT_EQ(doc->save(Variant(int32_t{1}).Get()), E_INVALIDARG);
}

}  // namespace
