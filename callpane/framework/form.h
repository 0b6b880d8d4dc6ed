// CCTIForm: a group of controls rendered as "CTIForm" (the login form of an
// adapter is one). The form owns its children and keeps them in the order in
// which they were added.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "callpane/framework/controls.h"

class CCTIForm : public CCTIObject {
 public:
  CCTIForm() = default;
  ~CCTIForm() override;

  // Makes the child visible and appends it; the form takes ownership.
  virtual void AddChild(std::unique_ptr<CCTIIdLabelObject> child);
  virtual CCTIStatic* AddStatic(const std::wstring& id, const std::wstring& label);
  virtual CCTIInfoField* AddInfoField(const std::wstring& id, const std::wstring& label, const std::wstring& value);
  virtual CCTIEditBox* AddEditBox(const std::wstring& id, const std::wstring& label, const std::wstring& value);
  virtual CCTICheckbox* AddCheckbox(const std::wstring& id, const std::wstring& label, bool checked);
  virtual CCTIButton* AddButton(const std::wstring& id, const std::wstring& label);
  // Edit boxes take their values and check boxes are checked for "true";
  // a password box keeps its value, so that a stored password never reaches
  // the softphone document. Other children and unknown ids are left alone.
  virtual void SetValues(const CTIStringMap& values);
  // The first child, in the order of adding, whose ID equals id exactly.
  virtual CCTIIdLabelObject* FindChild(const std::wstring& id);

  CTIFragment ToXML(IXMLDOMDocument* document) override;
  std::wstring GetTagName() override;

 private:
  template <class Control, class... Args>
  Control* Add(Args&&... args);

  std::vector<std::unique_ptr<CCTIIdLabelObject>> children_;
};
