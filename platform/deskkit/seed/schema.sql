-- The embedded CRM's store. Run on every open; every statement is idempotent.
--
-- Record ids are kept as their 15 identifying characters; the library hands
-- out the 18-character form. A record's field values are one JSON object
-- keyed by field API name, with text values (booleans as true/false).

CREATE TABLE IF NOT EXISTS settings(
  name TEXT PRIMARY KEY,
  value TEXT NOT NULL);

CREATE TABLE IF NOT EXISTS objects(
  name TEXT PRIMARY KEY COLLATE NOCASE,
  label TEXT NOT NULL,
  plural_label TEXT NOT NULL,
  key_prefix TEXT NOT NULL UNIQUE);

CREATE TABLE IF NOT EXISTS fields(
  object TEXT NOT NULL COLLATE NOCASE,
  position INTEGER NOT NULL,
  name TEXT NOT NULL COLLATE NOCASE,
  label TEXT NOT NULL,
  type INTEGER NOT NULL,
  name_field INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(object, name));

CREATE TABLE IF NOT EXISTS records(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  id TEXT NOT NULL UNIQUE CHECK(length(id) = 15),
  object TEXT NOT NULL COLLATE NOCASE,
  data TEXT NOT NULL DEFAULT '{}' CHECK(json_valid(data)));
CREATE INDEX IF NOT EXISTS records_by_object ON records(object, seq);

CREATE TABLE IF NOT EXISTS sessions(
  session_id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL CHECK(length(user_id) = 15));

-- Exceptions to the default (every user may read and create every object).
CREATE TABLE IF NOT EXISTS access(
  user_id TEXT NOT NULL,
  object TEXT NOT NULL COLLATE NOCASE,
  readable INTEGER NOT NULL,
  createable INTEGER NOT NULL,
  PRIMARY KEY(user_id, object));

-- The softphone layout: an entry without object is an info field; entries
-- with an object are the items of that object's section, in order.
CREATE TABLE IF NOT EXISTS layout(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  call_type TEXT NOT NULL,
  object TEXT,
  field TEXT NOT NULL);

CREATE TABLE IF NOT EXISTS labels(
  application TEXT NOT NULL,
  version TEXT NOT NULL,
  locale INTEGER NOT NULL,
  section TEXT NOT NULL,
  name TEXT NOT NULL,
  text TEXT NOT NULL,
  PRIMARY KEY(application, version, locale, section, name));

-- The standard objects of the CRM.
-- Field types: 1 text, 2 picklist, 3 boolean, 4 long text, 5 phone,
-- 6 reference, 7 number, 8 e-mail, 9 address, 10 id, 14 date-time.
INSERT OR IGNORE INTO objects(name, label, plural_label, key_prefix) VALUES
  ('Account', 'Account', 'Accounts', '001'),
  ('Contact', 'Contact', 'Contacts', '003'),
  ('User', 'User', 'Users', '005'),
  ('Profile', 'Profile', 'Profiles', '00e'),
  ('Lead', 'Lead', 'Leads', '00Q'),
  ('Task', 'Task', 'Tasks', '00T'),
  ('TaskStatus', 'Task Status', 'Task Status', '01J'),
  ('CallCenter', 'Call Center', 'Call Centers', '04v'),
  ('CustomSetup', 'Custom Setup', 'Custom Setup', '0C1'),
  ('CustomSetupDefinition', 'Custom Setup Definition', 'Custom Setup Definitions', '0C2'),
  ('Case', 'Case', 'Cases', '500');

INSERT OR IGNORE INTO fields(object, position, name, label, type, name_field) VALUES
  ('Account', 1, 'Id', 'Account ID', 10, 0),
  ('Account', 2, 'Name', 'Account Name', 1, 1),
  ('Account', 3, 'AccountNumber', 'Account Number', 1, 0),
  ('Account', 4, 'Phone', 'Account Phone', 5, 0),
  ('Account', 5, 'Fax', 'Account Fax', 5, 0),
  ('Account', 6, 'Type', 'Account Type', 2, 0),
  ('Account', 7, 'Industry', 'Industry', 2, 0),
  ('Account', 8, 'BillingCity', 'Billing City', 1, 0),
  ('Account', 9, 'AnnualRevenue', 'Annual Revenue', 7, 0),

  ('Contact', 1, 'Id', 'Contact ID', 10, 0),
  ('Contact', 2, 'FirstName', 'First Name', 1, 1),
  ('Contact', 3, 'LastName', 'Last Name', 1, 1),
  ('Contact', 4, 'Name', 'Full Name', 1, 0),
  ('Contact', 5, 'Title', 'Title', 1, 0),
  ('Contact', 6, 'AccountId', 'Account ID', 6, 0),
  ('Contact', 7, 'Phone', 'Business Phone', 5, 0),
  ('Contact', 8, 'MobilePhone', 'Mobile Phone', 5, 0),
  ('Contact', 9, 'HomePhone', 'Home Phone', 5, 0),
  ('Contact', 10, 'Email', 'Email', 8, 0),
  ('Contact', 11, 'DoNotCall', 'Do Not Call', 3, 0),
  ('Contact', 12, 'Birthdate', 'Birthdate', 14, 0),

  ('User', 1, 'Id', 'User ID', 10, 0),
  ('User', 2, 'Username', 'Username', 1, 0),
  ('User', 3, 'Name', 'Full Name', 1, 1),
  ('User', 4, 'FirstName', 'First Name', 1, 0),
  ('User', 5, 'LastName', 'Last Name', 1, 0),
  ('User', 6, 'Email', 'Email', 8, 0),
  ('User', 7, 'Phone', 'Phone', 5, 0),
  ('User', 8, 'Extension', 'Extension', 1, 0),
  ('User', 9, 'ProfileId', 'Profile ID', 6, 0),
  ('User', 10, 'CallCenterId', 'Call Center ID', 6, 0),
  ('User', 11, 'UserPermissionsCallCenterAutoLogin', 'Auto-login To Call Center', 3, 0),

  ('Profile', 1, 'Id', 'Profile ID', 10, 0),
  ('Profile', 2, 'Name', 'Name', 1, 1),

  ('Lead', 1, 'Id', 'Lead ID', 10, 0),
  ('Lead', 2, 'FirstName', 'First Name', 1, 1),
  ('Lead', 3, 'LastName', 'Last Name', 1, 1),
  ('Lead', 4, 'Name', 'Full Name', 1, 0),
  ('Lead', 5, 'Company', 'Company', 1, 0),
  ('Lead', 6, 'Phone', 'Phone', 5, 0),
  ('Lead', 7, 'MobilePhone', 'Mobile Phone', 5, 0),
  ('Lead', 8, 'Email', 'Email', 8, 0),
  ('Lead', 9, 'Status', 'Lead Status', 2, 0),
  ('Lead', 10, 'IsConverted', 'Converted', 3, 0),

  ('Task', 1, 'Id', 'Activity ID', 10, 0),
  ('Task', 2, 'Subject', 'Subject', 1, 1),
  ('Task', 3, 'ActivityDate', 'Due Date', 14, 0),
  ('Task', 4, 'Status', 'Status', 2, 0),
  ('Task', 5, 'OwnerId', 'Assigned To ID', 6, 0),
  ('Task', 6, 'WhoId', 'Name ID', 6, 0),
  ('Task', 7, 'WhatId', 'Related To ID', 6, 0),
  ('Task', 8, 'Description', 'Comments', 4, 0),
  ('Task', 9, 'CallDurationInSeconds', 'Call Duration', 7, 0),
  ('Task', 10, 'CallType', 'Call Type', 2, 0),
  ('Task', 11, 'CallDisposition', 'Call Result', 1, 0),
  ('Task', 12, 'CallObject', 'Call Object Identifier', 1, 0),

  ('TaskStatus', 1, 'Id', 'Task Status ID', 10, 0),
  ('TaskStatus', 2, 'MasterLabel', 'Master Label', 1, 1),
  ('TaskStatus', 3, 'IsClosed', 'Closed', 3, 0),
  ('TaskStatus', 4, 'SortOrder', 'Sort Order', 7, 0),

  ('CallCenter', 1, 'Id', 'Call Center ID', 10, 0),
  ('CallCenter', 2, 'Name', 'Name', 1, 1),
  ('CallCenter', 3, 'InternalName', 'Internal Name', 1, 0),

  ('CustomSetup', 1, 'Id', 'Custom Setup ID', 10, 0),
  ('CustomSetup', 2, 'ParentId', 'Parent ID', 6, 0),
  ('CustomSetup', 3, 'KeyPath', 'Key Path', 1, 1),
  ('CustomSetup', 4, 'Value', 'Value', 4, 0),

  ('CustomSetupDefinition', 1, 'Id', 'Custom Setup Definition ID', 10, 0),
  ('CustomSetupDefinition', 2, 'KeyPath', 'Key Path', 1, 1),
  ('CustomSetupDefinition', 3, 'ClientName', 'Client Name', 1, 0),

  ('Case', 1, 'Id', 'Case ID', 10, 0),
  ('Case', 2, 'CaseNumber', 'Case Number', 1, 1),
  ('Case', 3, 'Subject', 'Subject', 1, 0),
  ('Case', 4, 'Status', 'Status', 2, 0),
  ('Case', 5, 'Priority', 'Priority', 2, 0),
  ('Case', 6, 'ContactId', 'Contact ID', 6, 0),
  ('Case', 7, 'AccountId', 'Account ID', 6, 0),
  ('Case', 8, 'IsEscalated', 'Escalated', 3, 0);
