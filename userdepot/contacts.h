// UserDepot's contact model for telephony clients: a contact, a contact
// collection, a reader of every Outlook contacts folder, and the user's own
// contact list, which is kept in the contacts file "qvcontactinfo.xml" of the
// folder named by the information store's value "ContactsPath" and can be
// imported from and exported to Outlook's default contacts folder.
//
// Texts cross these interfaces as BSTRs and are kept as narrow text in the
// ANSI code page (UTF-8 here).
#pragma once

#include "com/unknown.h"
#include "userdepot/userdepot.h"

// One contact: nine texts, empty at creation. A get hands out a new text; a
// put stores the text, and a null text leaves the field as it is.
struct IQVContact : IDispatch {
  static constexpr IID kIid = MakeGuid("{E20AB9DD-B815-4041-84CC-D5C5548EAA6B}");
  using Base = IDispatch;
  virtual HRESULT get_NickName(BSTR* text) = 0;
  virtual HRESULT put_NickName(BSTR text) = 0;
  virtual HRESULT get_FirstName(BSTR* text) = 0;
  virtual HRESULT put_FirstName(BSTR text) = 0;
  virtual HRESULT get_LastName(BSTR* text) = 0;
  virtual HRESULT put_LastName(BSTR text) = 0;
  virtual HRESULT get_Address(BSTR* text) = 0;
  virtual HRESULT put_Address(BSTR text) = 0;
  virtual HRESULT get_PhoneNumber1(BSTR* text) = 0;
  virtual HRESULT put_PhoneNumber1(BSTR text) = 0;
  virtual HRESULT get_Email(BSTR* text) = 0;
  virtual HRESULT put_Email(BSTR text) = 0;
  virtual HRESULT get_HomeTelephoneNumber(BSTR* text) = 0;
  virtual HRESULT put_HomeTelephoneNumber(BSTR text) = 0;
  virtual HRESULT get_BusinessTelephoneNumber(BSTR* text) = 0;
  virtual HRESULT put_BusinessTelephoneNumber(BSTR text) = 0;
  virtual HRESULT get_MobileTelephoneNumber(BSTR* text) = 0;
  virtual HRESULT put_MobileTelephoneNumber(BSTR text) = 0;

 protected:
  ~IQVContact() = default;
};

// An ordered list of contacts, each held as a copy.
struct IQVContacts : IDispatch {
  static constexpr IID kIid = MakeGuid("{CD955399-86EC-46F6-A2B9-03C2B8163C56}");
  using Base = IDispatch;
  // A new contact object with a copy of the contact at index (0-based);
  // E_INVALIDARG outside 0 .. Count - 1.
  virtual HRESULT Item(LONG index, IQVContact** contact) = 0;
  // Appends a copy of the contact, read through its get properties;
  // E_INVALIDARG for a null contact.
  virtual HRESULT Add(IQVContact* contact) = 0;
  virtual HRESULT get_Count(LONG* count) = 0;
  // E_INVALIDARG outside 0 .. Count - 1.
  virtual HRESULT Remove(LONG index) = 0;

 protected:
  ~IQVContacts() = default;
};

// The contacts of every Outlook contacts folder.
struct IQVOutlook : IDispatch {
  static constexpr IID kIid = MakeGuid("{F9B5F18D-94F9-444E-9C7A-7695DAE9C68D}");
  using Base = IDispatch;
  // Loads the contacts anew; always S_OK: a failed load leaves Contacts at E_FAIL.
  virtual HRESULT Initialize() = 0;
  // The loaded collection itself; E_FAIL before a successful load.
  virtual HRESULT get_Contacts(IQVContacts** contacts) = 0;
  virtual HRESULT put_Contacts(IQVContacts* contacts) = 0;  // E_NOTIMPL
  virtual HRESULT AddContact(IQVContact* contact) = 0;      // E_NOTIMPL

 protected:
  ~IQVOutlook() = default;
};

// The user's own contact list. With "ContactsPath" set, the list is the
// contacts file's: every operation reads the file first, and a change is
// written back to it; a file that cannot be read or written fails the
// operation (E_FAIL) and changes nothing. Without the value the list lives
// in the object only.
struct IQVLocalUserInfo : IDispatch {
  static constexpr IID kIid = MakeGuid("{EA610BDF-035F-4CD8-ADB6-E2C7DF787A98}");
  using Base = IDispatch;
  // A new collection with copies of the user's contacts.
  virtual HRESULT get_Contacts(IQVContacts** contacts) = 0;
  // Appends copies of the collection's contacts to the list.
  virtual HRESULT Save(IQVContacts* contacts) = 0;
  // Replaces the list by the contacts of Outlook's default contacts folder.
  // The error of creating Outlook's application object when it cannot be
  // created; E_FAIL for any other failure.
  virtual HRESULT ImportOutlookContacts() = 0;
  // Creates a contact item in Outlook's default contacts folder for each
  // contact of the list; prompt_before_overwriting not 0 passes over the
  // contacts that Outlook already has (by nickname, or by first and last
  // name). Errors as for the import; nothing is ever asked.
  virtual HRESULT ExportContactsToOutlook(LONG prompt_before_overwriting) = 0;

 protected:
  ~IQVLocalUserInfo() = default;
};

constexpr CLSID CLSID_QVContact = MakeGuid("{65062DF6-E3FA-445A-82B8-4E525D97E0FF}");
constexpr CLSID CLSID_QVContacts = MakeGuid("{B3777FD3-C568-43EE-BF2A-19FCE8EC0EF4}");
constexpr CLSID CLSID_QVOutlook = MakeGuid("{7E52826E-32C8-489F-A915-421979AAEDF9}");
constexpr CLSID CLSID_QVLocalUserInfo = MakeGuid("{1720EC65-B0E8-45F6-A912-CFBB51578D3F}");

#define USERDEPOT_PROGID_QVCONTACT L"UserDepot.QVContact"
#define USERDEPOT_PROGID_QVCONTACTS L"UserDepot.QVContacts"
#define USERDEPOT_PROGID_QVOUTLOOK L"UserDepot.QVOutlook"
#define USERDEPOT_PROGID_QVLOCALUSERINFO L"UserDepot.QVLocalUserInfo"
