/*
 * Holds a list of controls, fills them in by id and renders them in list order. The typed Add
 * methods make a control, pass it to AddChild and return a plain pointer to it, which the form
 * still owns. Nothing here takes out a single child, so that pointer lasts as long as the form.
 */
#include "callpane/framework/form.h"

CCTIForm::~CCTIForm() { children_.clear(); }

void CCTIForm::AddChild(std::unique_ptr<CCTIIdLabelObject> child) {
  if (child == nullptr) return;
  child->SetVisible(true);
  children_.push_back(std::move(child));
}

template <class Control, class... Args>
Control* CCTIForm::Add(Args&&... args) {
  auto control = std::make_unique<Control>(std::forward<Args>(args)...);
  // Taken before the move, which leaves control null.
  Control* added = control.get();
  AddChild(std::move(control));
  return added;
}

CCTIStatic* CCTIForm::AddStatic(const std::wstring& id, const std::wstring& label) {
  return Add<CCTIStatic>(id, label);
}

CCTIInfoField* CCTIForm::AddInfoField(const std::wstring& id, const std::wstring& label, const std::wstring& value) {
  auto field = std::make_unique<CCTIInfoField>(id, label);
  field->SetValue(value);
  CCTIInfoField* added = field.get();
  AddChild(std::move(field));
  return added;
}

CCTIEditBox* CCTIForm::AddEditBox(const std::wstring& id, const std::wstring& label, const std::wstring& value) {
  auto box = std::make_unique<CCTIEditBox>(id, label);
  box->SetValue(value);
  CCTIEditBox* added = box.get();
  AddChild(std::move(box));
  return added;
}

CCTICheckbox* CCTIForm::AddCheckbox(const std::wstring& id, const std::wstring& label, bool checked) {
  auto box = std::make_unique<CCTICheckbox>(id, label);
  box->SetChecked(checked);
  CCTICheckbox* added = box.get();
  AddChild(std::move(box));
  return added;
}

CCTIButton* CCTIForm::AddButton(const std::wstring& id, const std::wstring& label) {
  return Add<CCTIButton>(id, label);
}

void CCTIForm::SetValues(const CTIStringMap& values) {
  for (const auto& [id, value] : values) {
    // When two children share an id, the first alone is considered, even if it is of a kind that
    // takes no value.
    CCTIIdLabelObject* child = FindChild(id);
    if (auto* box = dynamic_cast<CCTIEditBox*>(child)) {
      if (!box->IsPassword()) box->SetValue(value);
    } else if (auto* check = dynamic_cast<CCTICheckbox*>(child)) {
      // The comparison is exact: "TRUE" or "1" clears the box. Boxes whose id is not in values
      // keep their state.
      check->SetChecked(value == L"true");
    }
  }
}

CCTIIdLabelObject* CCTIForm::FindChild(const std::wstring& id) {
  for (const auto& child : children_) {
    if (child->GetId() == id) return child.get();
  }
  return nullptr;
}

// The tag comes from the virtual GetTagName, so a derived form can change the element's name
// without a ToXML of its own.
CTIFragment CCTIForm::ToXML(IXMLDOMDocument* document) {
  // No lock of the form's own: each child takes its own.
  return RenderElement(document, GetTagName(), [&](IXMLDOMElement* element) {
    for (const auto& child : children_) AppendChildXML(document, element, child.get());
  });
}

std::wstring CCTIForm::GetTagName() { return L"CTIForm"; }
