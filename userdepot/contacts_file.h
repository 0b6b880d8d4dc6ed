// The contacts file: "qvcontactinfo.xml" in the folder that the information
// store's value "ContactsPath" names, holding the user's contact list as
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <contacts>
//   <contact NickName="Bob" FirstName="Robert" MobileTelephoneNumber="0170 1"/>
//   </contacts>
//
// with one attribute per field that is not empty, named as in kContactFields.
// An empty file (the form older versions wrote) holds no contacts. XML goes
// through the platform's DOM, which refuses document types and external
// entities. Failures raise platform::com::ComError (E_FAIL) with the reason.
#pragma once

#include <string>
#include <string_view>

#include "userdepot/contact.h"

inline constexpr char kContactsFileName[] = "qvcontactinfo.xml";
// The longest path of the contacts file, in characters.
inline constexpr size_t kMaxContactsPathLength = 260;

// The folder joined with the file name (a "/" added when the folder does not
// end with one). Refuses a path longer than kMaxContactsPathLength.
std::string ContactsFilePath(const std::string& folder);

// The file's text; refuses a field with a character that XML cannot carry.
std::string SerializeContacts(const CContacts& contacts);
// Reads the file's text back; anything but that form is refused.
CContacts ParseContacts(std::string_view bytes);

// The contacts of the file; none when there is no file. What is not a
// regular file (a symbolic link included) is refused, not followed.
CContacts ReadContactsFile(const std::string& path);
// Replaces the file by one holding the contacts. The text goes to a new file
// in the same folder first, which then takes the file's name, so the file is
// never left half written and a symbolic link in its place is not followed.
void WriteContactsFile(const std::string& path, const CContacts& contacts);
