/*
 * Keeps a party's number, role, info fields and matching CRM record sets, and renders them as one
 * element with the fields before the sets. AddInfoField and SetInfoFields keep one field per id,
 * and AddRelatedObjectSet keeps one set per object type. The controller, which may be null, is
 * asked for field labels.
 */
#include "callpane/framework/party.h"

#include <set>

#include "callpane/framework/user_interface.h"

namespace {
constexpr wchar_t kAni[] = L"ANI";
}

CCTIParty::CCTIParty(CCTIUserInterface* controller, const std::wstring& number, int type)
    : controller_(controller) {
  SetAni(number);
  SetType(type);
  auto ani = std::make_unique<CCTIInfoField>(kAni, L"");
  ani->SetValue(number);
  // A virtual call in a constructor reaches this class's own version, never an override. It asks a
  // non-null controller for a label, so the controller must already be able to answer.
  AddInfoField(std::move(ani));
}

CCTIParty::~CCTIParty() {
  info_fields_.clear();
  related_object_sets_.clear();
}

void CCTIParty::AddInfoField(std::unique_ptr<CCTIInfoField> field) {
  if (field == nullptr) return;
  // An existing field keeps its place and its label; just its value changes.
  if (SetInfoFieldValue(field->GetId(), field->GetValue())) return;
  field->SetLabel(LabelOf(field->GetId()));
  info_fields_.push_back(std::move(field));
}

bool CCTIParty::SetInfoFieldValue(const std::wstring& id, const std::wstring& value) {
  for (const auto& field : info_fields_) {
    if (field->GetId() != id) continue;
    field->SetValue(value);
    return true;
  }
  return false;
}

void CCTIParty::SetInfoFields(const CTIStringMap& fields, const CTIStringList& ids) {
  ClearInfoFields();
  std::set<std::wstring> added;
  for (const std::wstring& id : ids) {
    const auto found = fields.find(id);
    // The insert fails for a repeated id, which is then skipped. With ids B, A, B and a map of A,
    // B and C, the order is B, A and then C if it has a label.
    if (found == fields.end() || !added.insert(id).second) continue;
    auto field = std::make_unique<CCTIInfoField>(id, L"");
    field->SetValue(found->second);
    info_fields_.push_back(std::move(field));
  }
  for (const auto& [id, value] : fields) {
    const std::wstring label = LabelOf(id);
    // Without a controller each label is empty, so nothing beyond the listed ids is added.
    if (label.empty() || added.count(id) != 0) continue;
    auto field = std::make_unique<CCTIInfoField>(id, label);
    field->SetValue(value);
    info_fields_.push_back(std::move(field));
  }
}

void CCTIParty::ClearInfoFields() { info_fields_.clear(); }

void CCTIParty::AddRelatedObjectSets(CTIRelatedObjectSetList sets) {
  for (auto& set : sets) AddRelatedObjectSet(std::move(set));
}

void CCTIParty::ClearRelatedObjectSets() { related_object_sets_.clear(); }
CTIRelatedObjectSetList& CCTIParty::GetRelatedObjectSets() { return related_object_sets_; }

void CCTIParty::SetType(int type) {
  // Indexed by the type, so the order must match the party constants. Entry 0 is unused, because
  // that type removes the attribute.
  static const wchar_t* const kTypes[] = {nullptr, L"ORIGINAL_CALLER", L"TRANSFERRED_FROM", L"CONFERENCED_FROM",
                                          L"CONFERENCED_PARTY"};
  // Stored even when out of range: after 1 and then 9, GetType returns 9 while TYPE still reads
  // ORIGINAL_CALLER.
  type_ = type;
  if (type == kPartyNone) {
    RemoveAttribute(L"TYPE");
  } else if (type > kPartyNone && type <= kPartyConferencedParty) {
    SetAttribute(L"TYPE", kTypes[type]);
  }
}

int CCTIParty::GetType() { return type_; }

// Updates the member and the attribute; the info field made by the constructor keeps its value.
void CCTIParty::SetAni(const std::wstring& number) {
  number_ = number;
  SetAttribute(kAni, number);
}

std::wstring CCTIParty::GetAni() { return number_; }

// The party still owns the result, which is gone once that set is replaced or cleared.
CCTIRelatedObjectSet* CCTIParty::FindRelatedObjectSet(const std::wstring& object_type) {
  for (const auto& set : related_object_sets_) {
    if (set->GetObjectType() == object_type) return set.get();
  }
  return nullptr;
}

void CCTIParty::AddRelatedObjectSet(std::unique_ptr<CCTIRelatedObjectSet> set) {
  if (set == nullptr) return;
  if (CCTIRelatedObjectSet* existing = FindRelatedObjectSet(set->GetObjectType())) {
    // The new set takes the records it lacks, and the old one is then erased with its duplicates,
    // so the newer copy wins. Old A, B and new B, C become B, C, A.
    set->Merge(existing);
    std::erase_if(related_object_sets_, [&](const auto& s) { return s.get() == existing; });
  }
  related_object_sets_.push_back(std::move(set));
}

CTIFragment CCTIParty::ToXML(IXMLDOMDocument* document) {
  return RenderElement(document, L"CTIParty", [&](IXMLDOMElement* element) {
    for (const auto& field : info_fields_) AppendChildXML(document, element, field.get());
    for (const auto& set : related_object_sets_) AppendChildXML(document, element, set.get());
  });
}

std::wstring CCTIParty::LabelOf(const std::wstring& id) {
  return controller_ != nullptr ? controller_->GetInfoFieldLabel(id) : std::wstring();
}
