// Helpers shared by the framework's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "callpane/framework/cti_object.h"
#include "callpane/framework/dom.h"
#include "callpane/framework/user_interface.h"

namespace cti_test {

// Exposes the attribute map of a softphone class, so that tests can look at
// it without the getters adding names.
template <class T>
struct Exposed : T {
  using T::T;
  using T::GetAttributes;
};

// The attribute map of any softphone object, read without adding names.
inline CTIStringMap AttributesOf(CCTIObject& object) {
  struct Peek : CCTIObject {
    static CTIStringMap Of(CCTIObject& o) { return (o.*&Peek::GetAttributes)(); }
  };
  return Peek::Of(object);
}

// Counts how deep the object's own lock is held.
template <class T>
struct LockCounting : T {
  using T::T;
  void Lock() override {
    ++depth;
    T::Lock();
  }
  void Unlock() override {
    --depth;
    T::Unlock();
  }
  int depth = 0;
};

// Renders the object into a fresh document and returns the document's text
// ("" when the object renders nothing).
inline std::wstring Render(CCTIObject& object) {
  platform::com::ComPtr<IXMLDOMDocument> document = cti::dom::CreateDocument();
  if (!document) {
    ADD_FAILURE() << "no DOM document";
    return L"";
  }
  CTIFragment fragment = object.ToXML(document.Get());
  cti::dom::Append(document.Get(), fragment.Get());
  return cti::dom::Xml(document.Get());
}

// Keeps every softphone document the controller sends.
struct RecordingCallback : ICTIAdapterCallback {
  void SendUIXML(std::wstring xml) override { documents.push_back(std::move(xml)); }
  std::vector<std::wstring> documents;
};

// The names of the root's child elements of a serialised document.
std::vector<std::wstring> ChildNames(const std::wstring& xml);

// A MESSAGE document as the host writes it.
std::wstring MessageXml(const std::wstring& id, const CTIStringMap& params = {});

// The text that the file holds ("" when it is missing).
std::wstring ReadFileText(const std::wstring& path);

}  // namespace cti_test
