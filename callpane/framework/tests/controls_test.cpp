/*
 * Checks the softphone controls on their own, without a controller, a CRM or a clock: which
 * attributes they hold, when they are visible, how they are cloned and what XML they write. Most
 * tests build a control, change it through its setters and compare either the attribute map,
 * reached through Exposed, or the element text from Render(). A form creates its children and
 * hands back plain pointers to them; the form tests keep these to look at the children after
 * SetValues(). The tests share no state and can run in any order.
 */
#include "callpane/framework/controls.h"

#include <gtest/gtest.h>

#include "callpane/framework/form.h"
#include "callpane/framework/tests/test_support.h"

namespace {

using cti_test::Exposed;
using cti_test::Render;

// An empty id is stored, while an empty label is left out. The default constructor stores neither,
// so "no ID" and "an empty ID" are different states. The maps are compared whole, so an extra
// attribute would fail too.
TEST(Controls, IdAndLabelAtConstruction) {
  Exposed<CCTIIdLabelObject> empty_id(L"", L"");
  EXPECT_EQ(empty_id.GetAttributes(), (CTIStringMap{{L"ID", L""}}));
  Exposed<CCTIIdLabelObject> both(L"X", L"Label");
  EXPECT_EQ(both.GetAttributes(), (CTIStringMap{{L"ID", L"X"}, {L"LABEL", L"Label"}}));
  Exposed<CCTIIdLabelObject> neither;
  EXPECT_TRUE(neither.GetAttributes().empty());
  Exposed<CCTIValueObject> value(L"V", L"");
  EXPECT_EQ(value.GetAttributes(), (CTIStringMap{{L"ID", L"V"}}));
}

// The progress bar and the button start hidden and have to be shown explicitly; the other controls
// here start visible. The two base classes share the tag CTIObject.
TEST(Controls, ElementNamesAndVisibility) {
  struct Case {
    std::unique_ptr<CCTIObject> object;
    const wchar_t* tag;
    bool visible;
  };
  Case cases[] = {
      {std::make_unique<CCTIIdLabelObject>(L"", L""), L"CTIObject", true},
      {std::make_unique<CCTIValueObject>(L"", L""), L"CTIObject", true},
      {std::make_unique<CCTIStatic>(L"", L""), L"CTIStaticText", true},
      {std::make_unique<CCTIProgressBar>(), L"CTIProgressBar", false},
      {std::make_unique<CCTILogo>(), L"CTILogo", true},
      {std::make_unique<CCTIInfoField>(L"", L""), L"CTIInfoField", true},
      {std::make_unique<CCTIEditBox>(L"", L""), L"CTIEditBox", true},
      {std::make_unique<CCTICheckbox>(L"", L""), L"CTICheckbox", true},
      {std::make_unique<CCTIButton>(L"", L""), L"CTIButton", false},
      {std::make_unique<CCTIForm>(), L"CTIForm", true},
  };
  for (Case& c : cases) {
    EXPECT_EQ(c.object->GetTagName(), c.tag);
    EXPECT_EQ(c.object->IsVisible(), c.visible) << c.tag;
  }
}

// A flag that was never set has no attribute. Once a checkbox has been set, clearing it writes
// "false" and keeps the attribute. An empty HREF, on the other hand, removes its attribute.
TEST(Controls, FlagsAndTheirAttributes) {
  Exposed<CCTIStatic> status(L"S", L"");
  EXPECT_FALSE(status.IsError());
  EXPECT_FALSE(status.GetAttributes().count(L"ERROR"));
  status.SetError(true);
  EXPECT_TRUE(status.IsError());
  EXPECT_EQ(status.GetAttributes().at(L"ERROR"), L"true");

  Exposed<CCTIEditBox> box(L"PASSWORD", L"Password");
  EXPECT_FALSE(box.IsPassword());
  box.SetPassword(true);
  EXPECT_TRUE(box.IsPassword());
  EXPECT_EQ(box.GetAttributes().at(L"PASSWORD"), L"true");

  Exposed<CCTICheckbox> check(L"AUTO", L"");
  EXPECT_FALSE(check.IsChecked());
  check.SetChecked(true);
  EXPECT_EQ(check.GetAttributes().at(L"CHECKED"), L"true");
  check.SetChecked(false);
  EXPECT_FALSE(check.IsChecked());
  EXPECT_EQ(check.GetAttributes().at(L"CHECKED"), L"false");

  Exposed<CCTIInfoField> field(L"ANI", L"");
  field.SetCheckbox(false);
  field.SetHref(L"/001");
  EXPECT_EQ(field.GetAttributes(), (CTIStringMap{{L"CHECKBOX", L"false"}, {L"HREF", L"/001"}, {L"ID", L"ANI"}}));
  field.SetHref(L"");
  EXPECT_FALSE(field.GetAttributes().count(L"HREF"));
}

// The control looks up its own id in the map, and case matters. A map without that id empties the
// value: after 100, the key "dn" leaves nothing for DN.
TEST(Controls, ValueFromMap) {
  CCTIValueObject value(L"DN", L"");
  value.SetValueFromMap({{L"DN", L"100"}, {L"X", L"1"}});
  EXPECT_EQ(value.GetValue(), L"100");
  value.SetValueFromMap({{L"dn", L"200"}});
  EXPECT_EQ(value.GetValue(), L"");
}

TEST(Controls, LogoWindowSize) {
  Exposed<CCTILogo> logo;
  // A missing width reads as 0. This read has to come before the next check, which looks for the
  // empty attribute it leaves behind.
  EXPECT_EQ(logo.GetWindowWidth(), 0);
  EXPECT_EQ(logo.GetAttributes().at(L"WINDOW_WIDTH"), L"");  // the read added it
  logo.SetAttribute(L"WINDOW_WIDTH", L"640px");
  // The leading digits count and the rest is dropped, so "640px" gives 640.
  EXPECT_EQ(logo.GetWindowWidth(), 640);
  logo.SetWindowHeight(-5);
  EXPECT_EQ(logo.GetWindowHeight(), -5);
}

// The styles are kept as text and hold only for exactly "true". Other spellings, 1 and the empty
// string read as false.
TEST(Controls, ButtonStylesReadTrueExactly) {
  CCTIButton button(L"HOLD", L"");
  EXPECT_FALSE(button.IsLongStyle());
  button.SetLongStyle(true);
  EXPECT_TRUE(button.IsLongStyle());
  for (const wchar_t* text : {L"TRUE", L"1", L"yes", L""}) {
    button.SetAttribute(L"TOGGLE_BUTTON", text);
    EXPECT_FALSE(button.IsToggleButton()) << text;
  }
  button.SetToggleButton(true);
  EXPECT_TRUE(button.IsToggleButton());
  button.SetToggleState(true);
  EXPECT_TRUE(button.GetToggleState());
}

TEST(Controls, CloneCopiesAttributesStyleAndVisibility) {
  Exposed<CCTIButton> source(L"DIAL", L"");
  source.SetColor(L"GREEN");
  source.SetLongStyle(true);
  source.SetIconUrl(L"/img/dial.gif");
  // Cloned while the source is still hidden, as buttons are at first, so the clone has to be
  // hidden too.
  std::unique_ptr<CCTIButton> clone = source.Clone();
  EXPECT_FALSE(clone->IsVisible());
  EXPECT_TRUE(clone->IsLongStyle());
  EXPECT_EQ(cti_test::AttributesOf(*clone), source.GetAttributes());
  EXPECT_FALSE(source.GetAttributes().count(L"LABEL"));  // cloning did not add LABEL to the source

  source.SetVisible(true);
  // The source now differs from the first clone in both visibility and style, so the second clone
  // shows that the current values are copied, not the defaults.
  source.SetLongStyle(false);
  clone = source.Clone();
  EXPECT_TRUE(clone->IsVisible());
  EXPECT_FALSE(clone->IsLongStyle());
  // Changing the source afterwards leaves the clone alone.
  source.SetColor(L"RED");
  EXPECT_EQ(clone->GetColor(), L"GREEN");
}

// A button starts hidden, and adding it to a form shows it. Ids need not be unique in a form:
// FindChild() returns the child added first, compares case exactly and gives null when nothing
// matches.
TEST(Form, AddingMakesChildrenVisibleAndFindsTheFirstOfAnId) {
  CCTIForm form;
  CCTIButton* button = form.AddButton(L"LOGIN", L"Log in");
  EXPECT_TRUE(button->IsVisible());
  CCTIEditBox* first = form.AddEditBox(L"AGENT_ID", L"Agent", L"a1");
  form.AddEditBox(L"AGENT_ID", L"Again", L"a2");
  EXPECT_EQ(form.FindChild(L"AGENT_ID"), first);
  EXPECT_EQ(form.FindChild(L"agent_id"), nullptr);
  EXPECT_EQ(form.FindChild(L"NONE"), nullptr);
  EXPECT_EQ(first->GetValue(), L"a1");
}

// Each value goes to the first child with its id, so the twin keeps "old". Edit boxes and
// checkboxes take values; a password box, a static text and an info field keep theirs, and an
// unknown id is ignored.
TEST(Form, SetValuesNeverFillsAPasswordBox) {
  CCTIForm form;
  CCTIEditBox* agent = form.AddEditBox(L"AGENT_ID", L"Agent", L"");
  CCTIEditBox* password = form.AddEditBox(L"PASSWORD", L"Password", L"");
  password->SetPassword(true);
  CCTIEditBox* twin = form.AddEditBox(L"AGENT_ID", L"Twin", L"old");
  CCTICheckbox* remember = form.AddCheckbox(L"REMEMBER", L"", false);
  CCTIStatic* note = form.AddStatic(L"NOTE", L"Note");
  CCTIInfoField* info = form.AddInfoField(L"INFO", L"", L"kept");

  form.SetValues({{L"AGENT_ID", L"4711"},
                  {L"PASSWORD", L"secret"},
                  {L"REMEMBER", L"true"},
                  {L"NOTE", L"changed"},
                  {L"INFO", L"changed"},
                  {L"UNKNOWN", L"x"}});
  EXPECT_EQ(agent->GetValue(), L"4711");
  EXPECT_EQ(twin->GetValue(), L"old");
  EXPECT_EQ(password->GetValue(), L"");
  EXPECT_TRUE(remember->IsChecked());
  EXPECT_EQ(note->GetLabel(), L"Note");
  EXPECT_EQ(info->GetValue(), L"kept");
}

TEST(Form, CheckboxIsCheckedOnlyByTrue) {
  for (const wchar_t* text : {L"TRUE", L"1", L"True", L"", L"yes"}) {
    CCTIForm form;
    // The box starts checked, so an unchecked one shows that SetValues() cleared it and did not
    // merely skip the text.
    CCTICheckbox* box = form.AddCheckbox(L"C", L"", true);
    form.SetValues({{L"C", text}});
    EXPECT_FALSE(box->IsChecked()) << text;
  }
}

// Attributes are written in alphabetical order, not in the order they were set, and a hidden
// control renders as an empty string.
TEST(ControlsRendering, EachControlWritesItsElement) {
  CCTIStatic status(L"CONNECTION_FAILED", L"");
  status.SetError(true);
  EXPECT_EQ(Render(status), L"<CTIStaticText ERROR=\"true\" ID=\"CONNECTION_FAILED\"/>");

  CCTIProgressBar progress;
  EXPECT_EQ(Render(progress), L"");
  progress.SetId(L"CONNECTING");
  progress.SetVisible(true);
  EXPECT_EQ(Render(progress), L"<CTIProgressBar ID=\"CONNECTING\"/>");

  CCTILogo logo;
  // Rendering a logo adds no empty size attributes, unlike reading its width through the getter.
  EXPECT_EQ(Render(logo), L"<CTILogo/>");
  logo.SetImageUrl(L"/img/logo.gif");
  logo.SetWindowWidth(640);
  EXPECT_EQ(Render(logo), L"<CTILogo IMAGE_URL=\"/img/logo.gif\" WINDOW_WIDTH=\"640\"/>");

  CCTIButton button(L"HOLD", L"");
  EXPECT_EQ(Render(button), L"");
  button.SetVisible(true);
  button.SetColor(L"BEIGE");
  button.SetIconUrl(L"/img/btn_hold.gif");
  button.SetLabel(L"Hold");
  // LONG_STYLE is written as "false" although it was never set.
  EXPECT_EQ(Render(button),
            L"<CTIButton COLOR=\"BEIGE\" ICON_URL=\"/img/btn_hold.gif\" ID=\"HOLD\" LABEL=\"Hold\" "
            L"LONG_STYLE=\"false\"/>");
}

// The children come in the order they were added, and the hidden checkbox is left out. The
// password box is written with an empty VALUE although SetValues() was given a password for it, so
// the text never reaches the page.
TEST(ControlsRendering, FormWritesVisibleChildrenInOrderAndNoPassword) {
  CCTIForm form;
  form.SetAttribute(L"ID", L"LOGIN_FORM");
  form.AddEditBox(L"AGENT_ID", L"Agent", L"");
  form.AddEditBox(L"PASSWORD", L"Password", L"")->SetPassword(true);
  form.AddCheckbox(L"AUTO", L"", false)->SetVisible(false);
  form.AddButton(L"LOGIN", L"");
  form.SetValues({{L"AGENT_ID", L"4711"}, {L"PASSWORD", L"secret"}});
  EXPECT_EQ(Render(form),
            L"<CTIForm ID=\"LOGIN_FORM\">"
            L"<CTIEditBox ID=\"AGENT_ID\" LABEL=\"Agent\" VALUE=\"4711\"/>"
            L"<CTIEditBox ID=\"PASSWORD\" LABEL=\"Password\" PASSWORD=\"true\" VALUE=\"\"/>"
            L"<CTIButton ID=\"LOGIN\" LONG_STYLE=\"false\"/>"
            L"</CTIForm>");
  // Hiding the form drops its children as well, though they are still visible themselves.
  form.SetVisible(false);
  EXPECT_EQ(Render(form), L"");
}

}  // namespace
