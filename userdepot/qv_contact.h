// The contact's COM class: one CContact behind its get and put properties.
#pragma once

#include "com/object.h"
#include "userdepot/contact.h"
#include "userdepot/contacts.h"

// Each property names its CContact field and leaves the rest to Get or Put, so the null checks and
// conversions stand in one place.
class CQVContact final : public platform::com::ComObject<CQVContact, IQVContact> {
 public:
  // On success the caller owns the new BSTR and frees it with SysFreeString.
  HRESULT get_NickName(BSTR* text) override { return Get(&CContact::nick_name, text); }
  // The field keeps a converted copy, so the BSTR stays the caller's.
  HRESULT put_NickName(BSTR text) override { return Put(&CContact::nick_name, text); }
  HRESULT get_FirstName(BSTR* text) override { return Get(&CContact::first_name, text); }
  HRESULT put_FirstName(BSTR text) override { return Put(&CContact::first_name, text); }
  HRESULT get_LastName(BSTR* text) override { return Get(&CContact::last_name, text); }
  HRESULT put_LastName(BSTR text) override { return Put(&CContact::last_name, text); }
  HRESULT get_Address(BSTR* text) override { return Get(&CContact::address, text); }
  HRESULT put_Address(BSTR text) override { return Put(&CContact::address, text); }
  HRESULT get_PhoneNumber1(BSTR* text) override { return Get(&CContact::phone_number1, text); }
  HRESULT put_PhoneNumber1(BSTR text) override { return Put(&CContact::phone_number1, text); }
  HRESULT get_Email(BSTR* text) override { return Get(&CContact::email, text); }
  HRESULT put_Email(BSTR text) override { return Put(&CContact::email, text); }
  HRESULT get_HomeTelephoneNumber(BSTR* text) override { return Get(&CContact::home_telephone_number, text); }
  HRESULT put_HomeTelephoneNumber(BSTR text) override { return Put(&CContact::home_telephone_number, text); }
  HRESULT get_BusinessTelephoneNumber(BSTR* text) override { return Get(&CContact::business_telephone_number, text); }
  HRESULT put_BusinessTelephoneNumber(BSTR text) override { return Put(&CContact::business_telephone_number, text); }
  HRESULT get_MobileTelephoneNumber(BSTR* text) override { return Get(&CContact::mobile_telephone_number, text); }
  HRESULT put_MobileTelephoneNumber(BSTR text) override { return Put(&CContact::mobile_telephone_number, text); }

 protected:
  // Protected, because an object ends with its last Release, not with a caller's delete.
  ~CQVContact() override = default;

 private:
  friend class platform::com::ComObject<CQVContact, IQVContact>;
  // Private, so that objects come only from the befriended base.
  CQVContact() = default;

  // Gives E_POINTER for a null pointer and E_OUTOFMEMORY when no BSTR could be made.
  HRESULT Get(std::string CContact::*field, BSTR* text) const;
  // A null text gives S_OK and changes nothing, while an empty one clears the field.
  HRESULT Put(std::string CContact::*field, BSTR text);

  CContact contact_;
};
