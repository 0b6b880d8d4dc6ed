// The plain contact model: a contact's nine texts and the ordered list that
// holds contacts by value.
#pragma once

#include <string>
#include <vector>

// Narrow texts in the ANSI code page, all empty at construction.
struct CContact {
  std::string nick_name;
  std::string first_name;
  std::string last_name;
  std::string address;
  std::string phone_number1;
  std::string email;
  std::string home_telephone_number;
  std::string business_telephone_number;
  std::string mobile_telephone_number;

  friend bool operator==(const CContact&, const CContact&) = default;
};

using CContacts = std::vector<CContact>;

// The fields in their order, by the names the interfaces and the contacts
// file give them.
struct ContactField {
  const char* name;
  std::string CContact::*text;
};

inline constexpr ContactField kContactFields[] = {
    {"NickName", &CContact::nick_name},
    {"FirstName", &CContact::first_name},
    {"LastName", &CContact::last_name},
    {"Address", &CContact::address},
    {"PhoneNumber1", &CContact::phone_number1},
    {"Email", &CContact::email},
    {"HomeTelephoneNumber", &CContact::home_telephone_number},
    {"BusinessTelephoneNumber", &CContact::business_telephone_number},
    {"MobileTelephoneNumber", &CContact::mobile_telephone_number},
};
