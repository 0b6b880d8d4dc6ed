// Helpers of the COM-level tests, which see CapMessages as its clients do:
// through COM creation, the interfaces and the shared class header.
#pragma once

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "capmessages/cap_classes.h"
#include "capmessages/capmessages.h"
#include "com/creation.h"
#include "com/support.h"

namespace cap_test {

using platform::com::BStr;
using platform::com::ComPtr;

template <class I>
ComPtr<I> Create(const wchar_t* progid) {
  ComPtr<I> object;
  EXPECT_EQ(object.CreateInstance(progid), S_OK) << "cannot create " << std::string(progid, progid + wcslen(progid));
  return object;
}

// A received document of the given command around the given user element.
inline std::wstring Received(const std::wstring& command, const std::wstring& user = L"<user/>") {
  return L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KestrovaDocument protocol=\"CAP\" version=\"13.0\">"
         L"<command commandType=\"" +
         command + L"\"><commandData>" + user + L"</commandData></command></KestrovaDocument>\n";
}

// What the client sends: the frame around the given user element.
inline std::wstring Sent(const std::wstring& command, const std::wstring& user) {
  return L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KestrovaDocument protocol=\"CAP\" version=\"13.0\">"
         L"<command commandType=\"" +
         command + L"\"><commandData>" + user + L"</commandData></command></KestrovaDocument>";
}

// The message object the factory makes of a document, asked for I.
template <class I>
ComPtr<I> FromXml(const std::wstring& document) {
  ComPtr<IQVExecXMLHelper> helper = Create<IQVExecXMLHelper>(kProgIdQVExecXMLHelper);
  ComPtr<IQVExecMessage> message;
  if (helper) {
    EXPECT_EQ(helper->FromXML(BStr(document).Get(), &message), S_OK);
  }
  ComPtr<I> typed(message);
  EXPECT_TRUE(typed) << "the factory's object does not answer the interface";
  return typed;
}

inline std::wstring XmlOf(IQVExecMessage* message) {
  BStr xml;
  EXPECT_EQ(message->ToXML(&xml), S_OK);
  return xml.Text();
}

// Reads a text property through a getter such as &IQVExecCallUpdate::get_CallID.
template <class T, class Getter>
std::wstring TextOf(T* object, Getter getter) {
  BStr text;
  EXPECT_EQ((object->*getter)(&text), S_OK);
  EXPECT_FALSE(text.IsNull());
  return text.Text();
}

template <class Value, class T, class Getter>
Value ValueOf(T* object, Getter getter) {
  Value value{};
  EXPECT_EQ((object->*getter)(&value), S_OK);
  return value;
}

}  // namespace cap_test
