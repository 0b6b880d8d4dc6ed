// The reader of every Outlook contacts folder: it walks the folder tree of
// the MAPI namespace, records each folder whose default item type is the
// contact item, and collects the contacts of those folders into a contact
// collection.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "com/support.h"
#include "outlook/outlook.h"
#include "userdepot/contacts.h"

// A recorded contacts folder.
struct CContactFolder {
  std::string name;         // the folder's own name
  std::string walked_name;  // the name the folder walk handed down
  platform::com::ComPtr<Outlook::MAPIFolder> folder;
};
using CContactFolderList = std::vector<CContactFolder>;

class COutlookReader {
 public:
  // Subfolders of these names are neither read nor descended into.
  static constexpr const char* kPassedOverFolders[] = {"Sent Items", "Deleted Items", "Internet Newsgroups"};

  COutlookReader() = default;
  ~COutlookReader();
  COutlookReader(const COutlookReader&) = delete;
  COutlookReader& operator=(const COutlookReader&) = delete;

  // Clears the loaded flag and loads every contacts folder's contacts into a
  // new collection. S_OK, or the error that ended the load (the creation
  // error of the application or the collection, E_FAIL for any other
  // failure); only a successful load sets the flag. Whatever ends the load,
  // the namespace is logged off and Outlook let go.
  HRESULT Initialize();
  bool Loaded() const { return loaded_; }
  // The collection of the last load (null before the first).
  IQVContacts* Contacts() const { return contacts_.Get(); }

 private:
  HRESULT LoadContacts();
  void CollectFolders();
  void WalkFolder(Outlook::MAPIFolder* folder, const std::string& name);
  void ReadFolder(const CContactFolder& folder);
  // Logs off and lets go of Outlook, the folder list and the visited folders.
  void Disconnect();

  platform::com::ComPtr<Outlook::_Application> application_;
  platform::com::ComPtr<Outlook::_NameSpace> name_space_;
  bool logged_on_ = false;
  CContactFolderList folders_;
  platform::com::ComPtr<IQVContacts> contacts_;
  std::map<std::string, std::string> visited_;  // folder entry id -> folder name
  bool loaded_ = false;
};
