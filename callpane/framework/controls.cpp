/*
 * Implements the simple page elements as thin wrappers over a map of named attributes. Setters
 * write into the map and most getters read it back as text, converting numbers and flags on the
 * way; the error, password and checked flags are also kept in members, which their getters read.
 * Constructors pass ID and LABEL down to the common base, and the button adds defaults of its own
 * that Clone has to work around.
 */
#include "callpane/framework/controls.h"

#include "callpane/framework/text_helpers.h"

namespace {
constexpr wchar_t kId[] = L"ID";
constexpr wchar_t kLabel[] = L"LABEL";
constexpr wchar_t kValue[] = L"VALUE";
constexpr wchar_t kLongStyle[] = L"LONG_STYLE";
}  // namespace

// --- CCTIIdLabelObject ---

CCTIIdLabelObject::CCTIIdLabelObject() = default;

CCTIIdLabelObject::CCTIIdLabelObject(const std::wstring& id, const std::wstring& label) {
  SetAttribute(kId, id);
  // An element built with an empty label has no LABEL at all until SetLabel is called, which does
  // write an empty one.
  if (!label.empty()) SetAttribute(kLabel, label);
}

void CCTIIdLabelObject::SetId(const std::wstring& id) { SetAttribute(kId, id); }
std::wstring CCTIIdLabelObject::GetLabel() { return GetAttribute(kLabel); }
void CCTIIdLabelObject::SetLabel(const std::wstring& label) { SetAttribute(kLabel, label); }
std::wstring CCTIIdLabelObject::GetId() { return GetAttribute(kId); }

// --- CCTIValueObject ---

CCTIValueObject::CCTIValueObject(const std::wstring& id, const std::wstring& label) : CCTIIdLabelObject(id, label) {}

std::wstring CCTIValueObject::GetValue() { return GetAttribute(kValue); }
void CCTIValueObject::SetValue(const std::wstring& value) { SetAttribute(kValue, value); }

void CCTIValueObject::SetValueFromMap(const CTIStringMap& values) {
  // The lookup uses the object's own ID. With ID "ANI", a map holding "ANI" = "5551234" sets VALUE
  // to "5551234"; a map without that key overwrites the earlier value with an empty one.
  const auto found = values.find(GetId());
  SetValue(found != values.end() ? found->second : std::wstring());
}

// --- CCTIStatic ---

CCTIStatic::CCTIStatic(const std::wstring& id, const std::wstring& label) : CCTIIdLabelObject(id, label) {}

void CCTIStatic::SetError(bool error) {
  // Member and attribute must change together: IsError reads the member, while the attribute map
  // holds its own copy.
  error_ = error;
  SetAttribute(L"ERROR", error);
}
bool CCTIStatic::IsError() { return error_; }
std::wstring CCTIStatic::GetTagName() { return L"CTIStaticText"; }

// --- CCTIProgressBar ---

CCTIProgressBar::CCTIProgressBar() { SetVisible(false); }
std::wstring CCTIProgressBar::GetTagName() { return L"CTIProgressBar"; }

// --- CCTILogo ---

void CCTILogo::SetImageUrl(const std::wstring& url) { SetAttribute(L"IMAGE_URL", url); }
std::wstring CCTILogo::GetImageUrl() { return GetAttribute(L"IMAGE_URL"); }
void CCTILogo::SetLinkUrl(const std::wstring& url) { SetAttribute(L"LINK_URL", url); }
std::wstring CCTILogo::GetLinkUrl() { return GetAttribute(L"LINK_URL"); }
void CCTILogo::SetLinkText(const std::wstring& text) { SetAttribute(L"LINK_TEXT", text); }
std::wstring CCTILogo::GetLinkText() { return GetAttribute(L"LINK_TEXT"); }
void CCTILogo::SetWindowWidth(int width) { SetAttribute(L"WINDOW_WIDTH", width); }
// The size is held as attribute text, so it is parsed again on each read.
int CCTILogo::GetWindowWidth() { return TextToInt(GetAttribute(L"WINDOW_WIDTH")); }
void CCTILogo::SetWindowHeight(int height) { SetAttribute(L"WINDOW_HEIGHT", height); }
int CCTILogo::GetWindowHeight() { return TextToInt(GetAttribute(L"WINDOW_HEIGHT")); }
std::wstring CCTILogo::GetTagName() { return L"CTILogo"; }

// --- CCTIInfoField ---

CCTIInfoField::CCTIInfoField(const std::wstring& id, const std::wstring& label) : CCTIValueObject(id, label) {}

void CCTIInfoField::SetCheckbox(bool checkbox) { SetAttribute(L"CHECKBOX", checkbox); }

void CCTIInfoField::SetHref(const std::wstring& href) {
  if (href.empty()) {
    // An empty link leaves the field without HREF, not with an empty one.
    RemoveAttribute(L"HREF");
  } else {
    SetAttribute(L"HREF", href);
  }
}

std::wstring CCTIInfoField::GetTagName() { return L"CTIInfoField"; }

// --- CCTIEditBox ---

CCTIEditBox::CCTIEditBox(const std::wstring& id, const std::wstring& label) : CCTIValueObject(id, label) {}

void CCTIEditBox::SetPassword(bool password) {
  // IsPassword answers from this member, so writing PASSWORD directly into the map would not
  // change its result.
  password_ = password;
  SetAttribute(L"PASSWORD", password);
}
bool CCTIEditBox::IsPassword() { return password_; }
std::wstring CCTIEditBox::GetTagName() { return L"CTIEditBox"; }

// --- CCTICheckbox ---

CCTICheckbox::CCTICheckbox(const std::wstring& id, const std::wstring& label) : CCTIIdLabelObject(id, label) {}

void CCTICheckbox::SetChecked(bool checked) {
  checked_ = checked;
  SetAttribute(L"CHECKED", checked);
}
bool CCTICheckbox::IsChecked() { return checked_; }
std::wstring CCTICheckbox::GetTagName() { return L"CTICheckbox"; }

// --- CCTIButton ---

CCTIButton::CCTIButton(const std::wstring& id, const std::wstring& label) : CCTIIdLabelObject(id, label) {
  // A new button stays hidden until SetVisible(true). Both defaults set here also apply to a
  // clone, which is why Clone sets them again at its end.
  SetVisible(false);
  SetAttribute(kLongStyle, false);
}

std::wstring CCTIButton::GetIconUrl() { return GetAttribute(L"ICON_URL"); }
void CCTIButton::SetIconUrl(const std::wstring& url) { SetAttribute(L"ICON_URL", url); }
std::wstring CCTIButton::GetPressedIconUrl() { return GetAttribute(L"PRESSED_ICON_URL"); }
void CCTIButton::SetPressedIconUrl(const std::wstring& url) { SetAttribute(L"PRESSED_ICON_URL", url); }
std::wstring CCTIButton::GetLinkUrl() { return GetAttribute(L"LINK_URL"); }
void CCTIButton::SetLinkUrl(const std::wstring& url) { SetAttribute(L"LINK_URL", url); }
std::wstring CCTIButton::GetColor() { return GetAttribute(L"COLOR"); }
void CCTIButton::SetColor(const std::wstring& color) { SetAttribute(L"COLOR", color); }
bool CCTIButton::IsToggleButton() { return IsTrue(L"TOGGLE_BUTTON"); }
void CCTIButton::SetToggleButton(bool toggle) { SetAttribute(L"TOGGLE_BUTTON", toggle); }
bool CCTIButton::IsLongStyle() { return IsTrue(kLongStyle); }
void CCTIButton::SetLongStyle(bool long_style) { SetAttribute(kLongStyle, long_style); }
// Independent of TOGGLE_BUTTON: the state can be set and read whether or not the button is marked
// as a toggle.
void CCTIButton::SetToggleState(bool state) { SetAttribute(L"TOGGLE_STATE", state); }
bool CCTIButton::GetToggleState() { return IsTrue(L"TOGGLE_STATE"); }

std::unique_ptr<CCTIButton> CCTIButton::Clone() {
  // Read the map directly: the getters would add an unset LABEL to the source.
  const CTIStringMap source = GetAttributes();
  const auto id = source.find(kId);
  const auto label = source.find(kLabel);
  // The constructor takes ID and LABEL from the copied map; a missing one is passed as empty,
  // which yields an empty ID but no LABEL.
  auto clone = std::make_unique<CCTIButton>(id != source.end() ? id->second : std::wstring(),
                                            label != source.end() ? label->second : std::wstring());
  for (const auto& [name, value] : source) {
    // Copies only what the constructor has not written. A LABEL that is present but empty in the
    // source is skipped by the constructor and so arrives here.
    if (!clone->HasAttribute(name)) clone->SetAttribute(name, value);
  }
  // LONG_STYLE already exists on the clone as "false", so the loop passes over it: a source with
  // "true" would lose its style without this call. Visibility is likewise carried over explicitly,
  // since the clone starts hidden.
  clone->SetLongStyle(IsLongStyle());
  clone->SetVisible(IsVisible());
  return clone;
}

std::wstring CCTIButton::GetTagName() { return L"CTIButton"; }

// The comparison is exact and case-sensitive, so "TRUE" or "1" reads as false.
bool CCTIButton::IsTrue(const std::wstring& name) { return GetAttribute(name) == L"true"; }
