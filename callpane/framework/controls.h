// The softphone's simple elements: id/label and value objects, the static text
// (status and error line), progress bar, logo, info field, edit box, check box
// and button. Their data lives in the attribute map of CCTIObject; a few keep a
// flag beside it.
#pragma once

#include <memory>
#include <string>

#include "callpane/framework/cti_object.h"

class CCTIIdLabelObject : public CCTIObject {
 public:
  // Neither ID nor LABEL.
  CCTIIdLabelObject();
  // ID always (also when empty), LABEL only when not empty.
  CCTIIdLabelObject(const std::wstring& id, const std::wstring& label);

  virtual void SetId(const std::wstring& id);
  virtual std::wstring GetLabel();
  virtual void SetLabel(const std::wstring& label);
  std::wstring GetId();
};

class CCTIValueObject : public CCTIIdLabelObject {
 public:
  CCTIValueObject(const std::wstring& id, const std::wstring& label);

  virtual std::wstring GetValue();
  virtual void SetValue(const std::wstring& value);
  // VALUE becomes the map's entry under the object's own ID, or empty.
  virtual void SetValueFromMap(const CTIStringMap& values);
};

class CCTIStatic : public CCTIIdLabelObject {
 public:
  CCTIStatic(const std::wstring& id, const std::wstring& label);

  virtual void SetError(bool error);
  virtual bool IsError();
  std::wstring GetTagName() override;

 private:
  bool error_ = false;
};

class CCTIProgressBar : public CCTIIdLabelObject {
 public:
  CCTIProgressBar();
  std::wstring GetTagName() override;
};

class CCTILogo : public CCTIObject {
 public:
  CCTILogo() = default;

  virtual void SetImageUrl(const std::wstring& url);
  virtual std::wstring GetImageUrl();
  virtual void SetLinkUrl(const std::wstring& url);
  virtual std::wstring GetLinkUrl();
  virtual void SetLinkText(const std::wstring& text);
  virtual std::wstring GetLinkText();
  virtual void SetWindowWidth(int width);
  virtual int GetWindowWidth();
  virtual void SetWindowHeight(int height);
  virtual int GetWindowHeight();
  std::wstring GetTagName() override;
};

class CCTIInfoField : public CCTIValueObject {
 public:
  CCTIInfoField(const std::wstring& id, const std::wstring& label);

  virtual void SetCheckbox(bool checkbox);
  // A non-empty text becomes HREF; the empty text removes it.
  virtual void SetHref(const std::wstring& href);
  std::wstring GetTagName() override;
};

class CCTIEditBox : public CCTIValueObject {
 public:
  CCTIEditBox(const std::wstring& id, const std::wstring& label);

  virtual void SetPassword(bool password);
  virtual bool IsPassword();
  std::wstring GetTagName() override;

 private:
  bool password_ = false;
};

class CCTICheckbox : public CCTIIdLabelObject {
 public:
  CCTICheckbox(const std::wstring& id, const std::wstring& label);

  virtual void SetChecked(bool checked);
  virtual bool IsChecked();
  std::wstring GetTagName() override;

 private:
  bool checked_ = false;
};

// Starts invisible, with LONG_STYLE "false". The bool getters are true only
// when their attribute reads "true" exactly.
class CCTIButton : public CCTIIdLabelObject {
 public:
  CCTIButton(const std::wstring& id, const std::wstring& label);

  virtual std::wstring GetIconUrl();
  virtual void SetIconUrl(const std::wstring& url);
  virtual std::wstring GetPressedIconUrl();
  virtual void SetPressedIconUrl(const std::wstring& url);
  virtual std::wstring GetLinkUrl();
  virtual void SetLinkUrl(const std::wstring& url);
  virtual std::wstring GetColor();
  virtual void SetColor(const std::wstring& color);
  virtual bool IsToggleButton();
  virtual void SetToggleButton(bool toggle);
  virtual bool IsLongStyle();
  virtual void SetLongStyle(bool long_style);
  virtual void SetToggleState(bool state);
  virtual bool GetToggleState();
  // A new button with the source's attributes, style and visibility; the
  // caller owns it.
  virtual std::unique_ptr<CCTIButton> Clone();
  std::wstring GetTagName() override;

 private:
  bool IsTrue(const std::wstring& name);
};
