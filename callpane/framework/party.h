// A party: one person on a call as the softphone shows it, with its number,
// its role, the info fields that describe the call and the CRM records that
// match it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "callpane/framework/controls.h"
#include "callpane/framework/related_objects.h"

class CCTIUserInterface;

// Party types (roles on the call).
inline constexpr int kPartyNone = 0;
inline constexpr int kPartyOriginalCaller = 1;
inline constexpr int kPartyTransferredFrom = 2;
inline constexpr int kPartyConferencedFrom = 3;
inline constexpr int kPartyConferencedParty = 4;

class CCTIParty : public CCTIObject {
 public:
  // Adds the info field "ANI" holding the number.
  CCTIParty(CCTIUserInterface* controller, const std::wstring& number, int type);
  ~CCTIParty() override;

  // Takes the field; a field of the same id gets the value instead and the
  // given one is deleted. A new field gets the controller's label for its id.
  virtual void AddInfoField(std::unique_ptr<CCTIInfoField> field);
  virtual bool SetInfoFieldValue(const std::wstring& id, const std::wstring& value);
  // Replaces the info fields: those of `ids` that the map holds, in the order
  // of `ids`, then the map's other entries that have a label at the
  // controller, in id order.
  virtual void SetInfoFields(const CTIStringMap& fields, const CTIStringList& ids);
  virtual void ClearInfoFields();
  virtual void AddRelatedObjectSets(CTIRelatedObjectSetList sets);
  virtual void ClearRelatedObjectSets();
  virtual CTIRelatedObjectSetList& GetRelatedObjectSets();
  // TYPE: none for 0, "ORIGINAL_CALLER", "TRANSFERRED_FROM",
  // "CONFERENCED_FROM", "CONFERENCED_PARTY" for 1 to 4; any other number
  // leaves the attribute as it was.
  virtual void SetType(int type);
  virtual int GetType();
  virtual void SetAni(const std::wstring& number);
  virtual std::wstring GetAni();
  CCTIRelatedObjectSet* FindRelatedObjectSet(const std::wstring& object_type);
  // A set of an object type the party has already takes over that set's
  // other records and moves behind the party's other sets.
  void AddRelatedObjectSet(std::unique_ptr<CCTIRelatedObjectSet> set);

  CTIFragment ToXML(IXMLDOMDocument* document) override;

 private:
  std::wstring LabelOf(const std::wstring& id);

  CCTIUserInterface* controller_;
  std::vector<std::unique_ptr<CCTIInfoField>> info_fields_;
  CTIRelatedObjectSetList related_object_sets_;
  int type_ = kPartyNone;
  std::wstring number_;
};
