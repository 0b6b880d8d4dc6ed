/*
 * Checks an object's named text attributes, its visibility flag, its lock and the XML element it
 * renders. Values given to SetAttribute are kept as text in a map sorted by name, and rendering
 * writes the map out in that order, so the tests can compare whole strings. Reading a name can
 * change the map, and that change shows in later XML. Exposed and LockCounting wrap the class
 * where a test looks at its attribute map or counts lock depth.
 */
#include "callpane/framework/cti_object.h"

#include <gtest/gtest.h>

#include "callpane/framework/tests/test_support.h"

namespace {

using cti_test::Exposed;
using cti_test::LockCounting;
using cti_test::Render;

TEST(CTIObject, AttributeValuesAsText) {
  Exposed<CCTIObject> object;
  object.SetAttribute(L"NEG", -12);
  object.SetAttribute(L"ZERO", 0);
  object.SetAttribute(L"YES", true);
  object.SetAttribute(L"NO", false);
  // Needs an overload taking a wide pointer: without one, a literal would convert to bool rather
  // than to std::wstring and be stored as "true".
  object.SetAttribute(L"C", L"wide");
  // A null pointer is stored as empty text and the name still counts as set.
  object.SetAttribute(L"NULL", static_cast<const wchar_t*>(nullptr));
  object.SetAttribute(L"TEXT", std::wstring(L"first"));
  object.SetAttribute(L"TEXT", std::wstring(L"second"));
  object.SetAttribute(L"EMPTY", std::wstring());
  const CTIStringMap expected{{L"NEG", L"-12"}, {L"ZERO", L"0"},   {L"YES", L"true"},  {L"NO", L"false"},
                              {L"C", L"wide"},  {L"NULL", L""},    {L"TEXT", L"second"}, {L"EMPTY", L""}};
  EXPECT_EQ(object.GetAttributes(), expected);
}

TEST(CTIObject, GetAddsAnUnsetNameAndRemoveTakesItOut) {
  Exposed<CCTIObject> object;
  // Looking up an unset name inserts it with an empty value, so a read is not free of side
  // effects.
  EXPECT_EQ(object.GetAttribute(L"LABEL"), L"");
  EXPECT_EQ(object.GetAttributes(), (CTIStringMap{{L"LABEL", L""}}));
  object.RemoveAttribute(L"LABEL");
  object.RemoveAttribute(L"NEVER_SET");
  EXPECT_TRUE(object.GetAttributes().empty());
}

// The order must not depend on the width of wchar_t. U+1F600 starts with the surrogate D83D, which
// is below FF21, though as a whole code point it would sort after it.
TEST(CTIObject, NamesOrderByUtf16CodeUnits) {
  Exposed<CCTIObject> object;
  for (const wchar_t* name : {L"b", L"_", L"B", L"1", L"A_", L"AB", L"\U0001F600", L"\uFF21"}) {
    object.SetAttribute(name, L"");
  }
  std::wstring order;
  for (const auto& [name, value] : object.GetAttributes()) order += name + L" ";
  // Digits, capitals, "_", small letters; a character beyond the basic plane
  // (a surrogate pair in UTF-16) before U+FF21.
  EXPECT_EQ(order, L"1 AB A_ B _ b \U0001F600 \uFF21 ");
}

TEST(CTIObject, VisibleAtConstruction) {
  CCTIObject object;
  EXPECT_TRUE(object.IsVisible());
  object.SetVisible(false);
  EXPECT_FALSE(object.IsVisible());
  EXPECT_EQ(object.GetTagName(), L"CTIObject");
}

TEST(CTIObject, RenderingWithoutDocumentRaisesAndReleasesTheLock) {
  LockCounting<CCTIObject> object;
  try {
    object.ToXML(nullptr);
    FAIL() << "no exception";
  } catch (const platform::com::ComError& error) {
    EXPECT_EQ(error.Error(), E_POINTER);
  }
  // The count returns to zero only if the lock is released while the exception unwinds.
  EXPECT_EQ(object.depth, 0);
}

TEST(CTIObject, LockIsRecursive) {
  LockCounting<CCTIObject> object;
  object.Lock();
  object.SetAttribute(L"A", 1);  // takes the lock again on the same thread
  object.Lock();
  // Three acquisitions, but SetAttribute has already given its own back: 1, 2, 1, 2.
  EXPECT_EQ(object.depth, 2);
  object.Unlock();
  object.Unlock();
  EXPECT_EQ(object.depth, 0);
}

TEST(CTIObjectRendering, AttributesInNameOrderAndEmptyValues) {
  CCTIObject object;
  object.SetAttribute(L"LABEL", L"Call");
  object.SetAttribute(L"ID", L"X");
  object.SetAttribute(L"COLOR", L"");
  EXPECT_EQ(Render(object), L"<CTIObject COLOR=\"\" ID=\"X\" LABEL=\"Call\"/>");
}

TEST(CTIObjectRendering, ObjectWithoutAttributesAndInvisibleObject) {
  CCTIObject object;
  EXPECT_EQ(Render(object), L"<CTIObject/>");
  object.SetVisible(false);
  // An invisible object yields no element at all, not an empty one.
  EXPECT_EQ(Render(object), L"");
}

TEST(CTIObjectRendering, ReadingAnUnsetAttributeWritesItEmpty) {
  CCTIObject object;
  object.GetAttribute(L"URL");
  EXPECT_EQ(Render(object), L"<CTIObject URL=\"\"/>");
}

TEST(CTIObjectRendering, ValuesAreEscaped) {
  CCTIObject object;
  object.SetAttribute(L"V", L"a<b & \"c\" \u00e9");
  EXPECT_EQ(Render(object), L"<CTIObject V=\"a&lt;b &amp; &quot;c&quot; \u00e9\"/>");
}

TEST(CTIObjectRendering, AppendChildLeavesOutMissingAndInvisibleChildren) {
  struct Parent : CCTIObject {
    CCTIObject* first = nullptr;
    CCTIObject* second = nullptr;
    CTIFragment ToXML(IXMLDOMDocument* document) override {
      // RenderElement supplies the element and the lambda fills it, so children appear in the
      // order of the AppendChildXML calls. A null child is passed over.
      return RenderElement(document, L"P", [&](IXMLDOMElement* element) {
        AppendChildXML(document, element, nullptr);
        AppendChildXML(document, element, first);
        AppendChildXML(document, element, second);
      });
    }
  };
  CCTIObject first;
  first.SetAttribute(L"N", 1);
  CCTIObject second;
  second.SetAttribute(L"N", 2);
  Parent parent;
  parent.first = &first;
  parent.second = &second;
  EXPECT_EQ(Render(parent), L"<P><CTIObject N=\"1\"/><CTIObject N=\"2\"/></P>");
  first.SetVisible(false);
  EXPECT_EQ(Render(parent), L"<P><CTIObject N=\"2\"/></P>");
}

}  // namespace
