// The local contact store behind the mail client's automation objects: a
// profile's folders (a tree under its top-level folders, each with a default
// item type), the profile's default folders, and items with their
// properties; kept in SQLite, in memory for tests or in a file for running
// the program.
//
// The file is named by the environment variable CTI_OUTLOOK_DB, else it is
// $XDG_DATA_HOME/cti-connector/outlook.db (~/.local/share when unset); a new
// file gets the standard folders of a profile (AddStandardFolders). Delete it
// to start afresh.
//
// For tests: a seeding API, a journal of the calls that reach the store
// through the objects, and switches that make an operation fail. The objects
// use the store installed with InstallContactStore, else the file.
//
// Thread-safe: objects on several threads share one store. Failures of the
// store itself raise platform::com::ComError (E_FAIL).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outlook/outlook.h"

struct sqlite3;

namespace platform::outlook {

using FolderId = int64_t;
using ItemId = int64_t;
// Item properties by name (kFirstName, ...).
using Properties = std::map<std::wstring, std::wstring>;

struct FolderRecord {
  FolderId id = 0;
  std::optional<FolderId> parent;  // none for a top-level folder
  std::wstring name;
  Outlook::OlItemType default_item_type = Outlook::olMailItem;
  std::wstring entry_id;
};

struct ItemRecord {
  ItemId id = 0;
  FolderId folder = 0;
  Outlook::OlItemType type = Outlook::olMailItem;
  Properties properties;
};

// The folders of a new profile.
struct StandardFolders {
  FolderId root = 0;  // "Personal Folders", the one top-level folder
  FolderId deleted_items = 0;
  FolderId inbox = 0;
  FolderId sent_items = 0;
  FolderId calendar = 0;
  FolderId contacts = 0;  // the default contacts folder
};

// Operations that a switch can make fail.
enum class Operation {
  kCreateApplication,  // creating the application object
  kLogon,
  kFolders,            // a folder's subfolders (match: the folder's name; "" for the top-level folders)
  kItems,              // a folder's items (match: the folder's name)
  kProperty,           // reading an item's property (match: the property's name)
  kSave,               // saving an item
};

struct Fault {
  Operation operation = Operation::kItems;
  // Only calls whose text (folder or property name) is this; empty for every call.
  std::wstring match;
  int skip = 0;    // matching calls that still succeed first
  int times = -1;  // calls that then fail; -1 for ever
  HRESULT error = E_FAIL;
  std::wstring text = L"Failure switched on by a test";
};

class ContactStore {
 public:
  // An empty profile: no folders at all.
  static std::shared_ptr<ContactStore> CreateInMemory();
  // Opens the file, creating it with the standard folders when new.
  static std::shared_ptr<ContactStore> OpenFile(const std::string& path);
  static std::string DefaultPath();
  ~ContactStore();
  ContactStore(const ContactStore&) = delete;
  ContactStore& operator=(const ContactStore&) = delete;

  // ------------------------------------------------------------ seeding
  // "Personal Folders" with "Deleted Items", "Inbox", "Sent Items",
  // "Calendar" and "Contacts", each the default folder of its kind.
  StandardFolders AddStandardFolders();
  // A folder under parent (none: a new top-level folder), behind its siblings.
  FolderId AddFolder(std::optional<FolderId> parent, const std::wstring& name, Outlook::OlItemType default_item_type);
  // Makes folder the default folder of that kind; none takes it away.
  void SetDefaultFolder(Outlook::OlDefaultFolders kind, std::optional<FolderId> folder);
  // An item behind the folder's other items.
  ItemId AddItem(FolderId folder, Outlook::OlItemType type, const Properties& properties);

  // ------------------------------------------------------------ service
  // The subfolders of parent (none: the top-level folders), in order.
  std::vector<FolderRecord> Folders(std::optional<FolderId> parent) const;
  std::optional<FolderRecord> Folder(FolderId id) const;
  std::optional<FolderId> DefaultFolder(Outlook::OlDefaultFolders kind) const;
  // The folder's items, in order.
  std::vector<ItemRecord> Items(FolderId folder) const;
  // Writes an item: a new one (no id) behind the folder's items, else the
  // item's properties replace the stored ones. Returns its id.
  ItemId SaveItem(std::optional<ItemId> id, FolderId folder, Outlook::OlItemType type, const Properties& properties);

  // ------------------------------------------------------------ journal and switches
  // One line per call that reached the store through the objects, e.g.
  // "Logon(profile=<none>, password=<none>, dialog=true, new session=false)".
  std::vector<std::wstring> Journal() const;
  void ClearJournal();
  void Note(std::wstring entry);
  void InjectFault(const Fault& fault);
  void ClearFaults();
  // The switch that applies to this call, if any (and counts the call).
  std::optional<Fault> TakeFault(Operation operation, std::wstring_view text);

 private:
  explicit ContactStore(sqlite3* db);
  void Execute(const char* sql) const;
  StandardFolders AddStandardFoldersLocked();
  FolderId AddFolderLocked(std::optional<FolderId> parent, const std::wstring& name, Outlook::OlItemType type);
  void SetDefaultFolderLocked(Outlook::OlDefaultFolders kind, std::optional<FolderId> folder);
  void WritePropertiesLocked(ItemId item, const Properties& properties);

  mutable std::mutex mutex_;
  sqlite3* db_;
  std::vector<std::wstring> journal_;
  std::vector<Fault> faults_;
};

// The store that new application objects use; null returns to the file.
void InstallContactStore(std::shared_ptr<ContactStore> store);
// The installed store, else the file (opened on first use).
std::shared_ptr<ContactStore> CurrentContactStore();

}  // namespace platform::outlook
