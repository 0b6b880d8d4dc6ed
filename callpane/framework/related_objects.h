// CRM records found for a call: a set of the records of one object type, each
// record with the fields of the softphone layout. Built by one thread and then
// handed over whole, so none of these classes locks.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "callpane/framework/controls.h"

class CCTIField : public CCTIValueObject {
 public:
  CCTIField(const std::wstring& id, const std::wstring& label, const std::wstring& value);

  virtual void SetCheckbox(bool checkbox);
  std::wstring GetTagName() override;
};

class CCTIRelatedObject : public CCTIIdLabelObject {
 public:
  // id: the record id; label: the record's display name.
  CCTIRelatedObject(const std::wstring& id, const std::wstring& label);
  ~CCTIRelatedObject() override;

  // Appends the field (a missing one is ignored); the object owns it.
  virtual void AddField(std::unique_ptr<CCTIField> field);
  // VALUE of the first field whose ID equals field_id, or "".
  virtual std::wstring GetFieldValue(const std::wstring& field_id);

  CTIFragment ToXML(IXMLDOMDocument* document) override;
  std::wstring GetTagName() override;

 private:
  std::vector<std::unique_ptr<CCTIField>> fields_;
};

using CTIRelatedObjectList = std::vector<std::unique_ptr<CCTIRelatedObject>>;

class CCTIRelatedObjectSet : public CCTIIdLabelObject {
 public:
  // The object type becomes ID; LABEL is set when rendering.
  CCTIRelatedObjectSet(const std::wstring& object_type, const std::wstring& singular_label,
                       const std::wstring& plural_label);
  ~CCTIRelatedObjectSet() override;

  virtual void SetSingularLabel(const std::wstring& label);
  virtual std::wstring GetSingularLabel();
  virtual void SetPluralLabel(const std::wstring& label);
  virtual std::wstring GetPluralLabel();
  virtual std::wstring GetObjectType();
  virtual const CTIRelatedObjectList& GetRelatedObjects();
  virtual int GetCount();
  // Appends the object (the set owns it) and indexes it by its id's first 15
  // characters; a later object with the same key takes the index.
  virtual void AddRelatedObject(std::unique_ptr<CCTIRelatedObject> object);
  virtual CCTIRelatedObject* GetFirstRelatedObject();
  virtual bool Includes(const std::wstring& id);
  // For a set of the same object type: every record of `other` that this set
  // does not include moves here (ownership with it); the others stay there.
  virtual void Merge(CCTIRelatedObjectSet* other);

  CTIFragment ToXML(IXMLDOMDocument* document) override;
  std::wstring GetTagName() override;

 private:
  void RebuildIndex();

  std::wstring singular_label_;
  std::wstring plural_label_;
  CTIRelatedObjectList objects_;
  std::map<std::wstring, CCTIRelatedObject*> index_;
};

using CTIRelatedObjectSetList = std::vector<std::unique_ptr<CCTIRelatedObjectSet>>;
