// The user's own contact list, its contacts file and its exchange with
// Outlook's default contacts folder.
//
// When the information store's value "ContactsPath" names a folder, the list
// is the contacts file's: every operation reads the file first, and a change
// is written back before the list takes it, so a file that cannot be read or
// written fails the operation and changes neither the list nor the file.
// Without the value (or with an empty one) the list lives in this object only.
#pragma once

#include <optional>
#include <string>

#include "com/types.h"
#include "userdepot/contact.h"

namespace Outlook {
struct _Items;
}

class CLocalUserInfo {
 public:
  // Failures raise platform::com::ComError.
  const CContacts& GetContacts();
  // Appends the contacts to the list.
  void Save(const CContacts& contacts);
  // Replaces the list by the contacts of Outlook's default contacts folder.
  // S_OK, or the error of creating Outlook's application object (then
  // nothing changes); other failures raise ComError.
  HRESULT ImportOutlookContacts();
  // Creates and saves an Outlook contact item in the default contacts folder
  // for each contact of the list, in order; with skip_existing, a contact
  // that ContactExists finds there is passed over. Results as for the import.
  HRESULT ExportContactsToOutlook(bool skip_existing);
  // The path of the contacts file last used; empty while there was none.
  const std::string& FilePath() const { return file_path_; }

 private:
  // Reads the list from the contacts file, when there is one; its path.
  std::optional<std::string> Refresh();
  // Writes the contacts to the file (when there is one), then keeps them.
  void SaveContacts(const std::optional<std::string>& path, CContacts contacts);

  CContacts contacts_;
  std::string file_path_;
};

// Whether Outlook's items hold the contact: an item with the same nickname,
// or with the same first and the same last name, each compared without
// regard to case. An empty nickname matches no item by nickname, and a
// contact without first and last name matches no item by name.
bool ContactExists(const CContact& contact, Outlook::_Items* items);
