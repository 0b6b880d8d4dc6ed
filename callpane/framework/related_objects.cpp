/*
 * Holds CRM records in sets of one object type, each record with its fields, and renders them as
 * nested XML elements. A set owns its records in a list that keeps their order of arrival and
 * looks them up through a map from id key to raw pointer. Code that takes records out of the list
 * must therefore correct the map as well, as Merge does through RebuildIndex.
 */
#include "callpane/framework/related_objects.h"

#include "callpane/framework/record_ids.h"

// --- CCTIField ---

CCTIField::CCTIField(const std::wstring& id, const std::wstring& label, const std::wstring& value)
    : CCTIValueObject(id, label) {
  SetValue(value);
}

void CCTIField::SetCheckbox(bool checkbox) { SetAttribute(L"CHECKBOX", checkbox); }

std::wstring CCTIField::GetTagName() { return L"CTIField"; }

// --- CCTIRelatedObject ---

CCTIRelatedObject::CCTIRelatedObject(const std::wstring& id, const std::wstring& label)
    : CCTIIdLabelObject(id, label) {}

CCTIRelatedObject::~CCTIRelatedObject() = default;

void CCTIRelatedObject::AddField(std::unique_ptr<CCTIField> field) {
  if (field != nullptr) fields_.push_back(std::move(field));
}

std::wstring CCTIRelatedObject::GetFieldValue(const std::wstring& field_id) {
  for (const auto& field : fields_) {
    if (field->GetId() == field_id) return field->GetValue();
  }
  // A field that exists with an empty value gives the same result as a missing one.
  return L"";
}

CTIFragment CCTIRelatedObject::ToXML(IXMLDOMDocument* document) {
  return RenderElement(document, GetTagName(), [&](IXMLDOMElement* element) {
    for (const auto& field : fields_) AppendChildXML(document, element, field.get());
  });
}

std::wstring CCTIRelatedObject::GetTagName() { return L"CTIRelatedObject"; }

// --- CCTIRelatedObjectSet ---

CCTIRelatedObjectSet::CCTIRelatedObjectSet(const std::wstring& object_type, const std::wstring& singular_label,
                                           const std::wstring& plural_label)
    : CCTIIdLabelObject(object_type, L""), singular_label_(singular_label), plural_label_(plural_label) {}

CCTIRelatedObjectSet::~CCTIRelatedObjectSet() {
  // The index holds borrowed pointers, so it is emptied before the records they point to are
  // deleted.
  index_.clear();
  objects_.clear();
}

void CCTIRelatedObjectSet::SetSingularLabel(const std::wstring& label) { singular_label_ = label; }
std::wstring CCTIRelatedObjectSet::GetSingularLabel() { return singular_label_; }
void CCTIRelatedObjectSet::SetPluralLabel(const std::wstring& label) { plural_label_ = label; }
std::wstring CCTIRelatedObjectSet::GetPluralLabel() { return plural_label_; }
std::wstring CCTIRelatedObjectSet::GetObjectType() { return GetId(); }
const CTIRelatedObjectList& CCTIRelatedObjectSet::GetRelatedObjects() { return objects_; }
int CCTIRelatedObjectSet::GetCount() { return static_cast<int>(objects_.size()); }

void CCTIRelatedObjectSet::AddRelatedObject(std::unique_ptr<CCTIRelatedObject> object) {
  if (object == nullptr) return;
  // Indexed before the move, which leaves the parameter null. The record itself stays where it is
  // in memory, so the pointer remains valid when the list grows. There is no check for duplicates:
  // a second record with the same key is listed and counted too.
  index_[RecordIdKey(object->GetId())] = object.get();
  objects_.push_back(std::move(object));
}

CCTIRelatedObject* CCTIRelatedObjectSet::GetFirstRelatedObject() {
  return objects_.empty() ? nullptr : objects_.front().get();
}

// A longer id finds a record stored under its 15-character form, since both are cut to the same
// key.
bool CCTIRelatedObjectSet::Includes(const std::wstring& id) { return index_.count(RecordIdKey(id)) != 0; }

void CCTIRelatedObjectSet::Merge(CCTIRelatedObjectSet* other) {
  if (other == nullptr || other == this || other->GetObjectType() != GetObjectType()) return;
  CTIRelatedObjectList kept;
  for (auto& object : other->objects_) {
    // Records moved earlier in this loop count as included. If this set holds A and the other
    // holds A, B, B, the first B moves, while A and the second B stay behind.
    if (Includes(object->GetId())) {
      kept.push_back(std::move(object));
    } else {
      AddRelatedObject(std::move(object));
    }
  }
  // By now each pointer in the other list is null. The kept records must be put back before
  // RebuildIndex, which reads the id of each entry.
  other->objects_ = std::move(kept);
  // Moved records leave the donor's index too.
  other->RebuildIndex();
}

// For equal keys the later record wins, the same as in AddRelatedObject.
void CCTIRelatedObjectSet::RebuildIndex() {
  index_.clear();
  for (const auto& object : objects_) index_[RecordIdKey(object->GetId())] = object.get();
}

CTIFragment CCTIRelatedObjectSet::ToXML(IXMLDOMDocument* document) {
  // None or one record gives the singular label, two or more the plural one. When the set is not
  // visible, LABEL is left as it was.
  if (IsVisible()) SetLabel(objects_.size() > 1 ? plural_label_ : singular_label_);
  return RenderElement(document, GetTagName(), [&](IXMLDOMElement* element) {
    for (const auto& object : objects_) AppendChildXML(document, element, object.get());
  });
}

std::wstring CCTIRelatedObjectSet::GetTagName() { return L"CTIRelatedObjectSet"; }
