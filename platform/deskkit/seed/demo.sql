-- Demo data of the embedded CRM, for running the program.
--
-- Instance address: any (the CRM answers every host); the pages of a demo
-- use https://demo.cirrela.test.
-- Sessions (the pages' "sid" cookie):
--   00D5g000000Demo!AQ4AQAlexAgentDemoSession   Alex Agent (auto-login on)
--   00D5g000000Demo!AQ4AQBlairBakerDemoSession  Blair Baker (auto-login off)
-- Alex's stored login: agent id "alex", extension "2001", password
-- "demo1234" (scrambled with the password code below).
-- The call-centre definition names the adapter "KestrovaLS.CTIBase" and the
-- telephony server 127.0.0.1:7100.

INSERT OR REPLACE INTO settings(name, value) VALUES ('offline_code', 'Kv7mQ2xT9pLd');

INSERT INTO records(id, object, data) VALUES
  ('00e5g000001AgPr', 'Profile', '{"Name":"Call Centre Agent"}'),
  ('04v5g00000CcK01', 'CallCenter', '{"Name":"Kestrova Call Centre","InternalName":"KestrovaCC"}'),

  ('0055g00000Ag1Ax', 'User', '{"Username":"alex.agent@demo.cirrela.test","Name":"Alex Agent",
     "FirstName":"Alex","LastName":"Agent","Email":"alex.agent@demo.cirrela.test","Phone":"(415) 555-0150",
     "Extension":"2001","ProfileId":"00e5g000001AgPr","CallCenterId":"04v5g00000CcK01",
     "UserPermissionsCallCenterAutoLogin":true}'),
  ('0055g00000Bl2Bx', 'User', '{"Username":"blair.baker@demo.cirrela.test","Name":"Blair Baker",
     "FirstName":"Blair","LastName":"Baker","Email":"blair.baker@demo.cirrela.test","Phone":"(415) 555-0151",
     "Extension":"2002","ProfileId":"00e5g000001AgPr","CallCenterId":"04v5g00000CcK01",
     "UserPermissionsCallCenterAutoLogin":false}'),

  -- The call-centre definition.
  ('0C15g00000Cd001', 'CustomSetup', '{"ParentId":"04v5g00000CcK01","KeyPath":"/KestrovaCC/reqGeneralInfo/reqInternalName","Value":"KestrovaCC"}'),
  ('0C15g00000Cd002', 'CustomSetup', '{"ParentId":"04v5g00000CcK01","KeyPath":"/KestrovaCC/reqGeneralInfo/reqDisplayName","Value":"Kestrova Call Centre"}'),
  ('0C15g00000Cd003', 'CustomSetup', '{"ParentId":"04v5g00000CcK01","KeyPath":"/KestrovaCC/reqGeneralInfo/reqDisplayName/sortOrder","Value":"1"}'),
  ('0C15g00000Cd004', 'CustomSetup', '{"ParentId":"04v5g00000CcK01","KeyPath":"/KestrovaCC/reqGeneralInfo/reqProgId","Value":"KestrovaLS.CTIBase"}'),
  ('0C15g00000Cd005', 'CustomSetup', '{"ParentId":"04v5g00000CcK01","KeyPath":"/KestrovaCC/reqGeneralInfo/reqProgId/label","Value":"CTI Adapter ProgID"}'),
  ('0C15g00000Cd006', 'CustomSetup', '{"ParentId":"04v5g00000CcK01","KeyPath":"/KestrovaCC/reqDialingOptions/reqOutsidePrefix","Value":"9"}'),
  ('0C15g00000Cd007', 'CustomSetup', '{"ParentId":"04v5g00000CcK01","KeyPath":"/KestrovaCC/reqDialingOptions/reqLongDistPrefix","Value":"1"}'),
  ('0C15g00000Cd008', 'CustomSetup', '{"ParentId":"04v5g00000CcK01","KeyPath":"/KestrovaCC/reqDialingOptions/reqInternationalPrefix","Value":"011"}'),
  ('0C15g00000Cd009', 'CustomSetup', '{"ParentId":"04v5g00000CcK01","KeyPath":"/KestrovaCC/reqDialingOptions/reqOCSAddress","Value":"127.0.0.1"}'),
  ('0C15g00000Cd010', 'CustomSetup', '{"ParentId":"04v5g00000CcK01","KeyPath":"/KestrovaCC/reqDialingOptions/reqOCSPort","Value":"7100"}'),
  ('0C15g00000Cd011', 'CustomSetup', '{"ParentId":"04v5g00000CcK01","KeyPath":"/KestrovaCC/reqDialingOptions/reqOCSPort/label","Value":"Telephony server port"}'),

  -- Alex's stored login parameters.
  ('0C15g00000Lp001', 'CustomSetup', '{"ParentId":"0055g00000Ag1Ax","KeyPath":"CTI/AGENT_ID","Value":"alex"}'),
  ('0C15g00000Lp002', 'CustomSetup', '{"ParentId":"0055g00000Ag1Ax","KeyPath":"CTI/EXTENSION","Value":"2001"}'),
  ('0C15g00000Lp003', 'CustomSetup', '{"ParentId":"0055g00000Ag1Ax","KeyPath":"CTI/PASSWORD","Value":"c800b100dd00a8008500aa0065008500"}'),

  ('0C25g00000Df001', 'CustomSetupDefinition', '{"KeyPath":"CTI/AGENT_ID","ClientName":"Kestrova/"}'),
  ('0C25g00000Df002', 'CustomSetupDefinition', '{"KeyPath":"CTI/PASSWORD","ClientName":"Kestrova/"}'),
  ('0C25g00000Df003', 'CustomSetupDefinition', '{"KeyPath":"CTI/EXTENSION","ClientName":"Kestrova/"}'),

  ('01J5g00000Ts001', 'TaskStatus', '{"MasterLabel":"Not Started","IsClosed":false,"SortOrder":"1"}'),
  ('01J5g00000Ts002', 'TaskStatus', '{"MasterLabel":"In Progress","IsClosed":false,"SortOrder":"2"}'),
  ('01J5g00000Ts003', 'TaskStatus', '{"MasterLabel":"Completed","IsClosed":true,"SortOrder":"3"}'),
  ('01J5g00000Ts004', 'TaskStatus', '{"MasterLabel":"Deferred","IsClosed":false,"SortOrder":"4"}'),

  ('0015g00000Nw001', 'Account', '{"Name":"Northwind Traders","AccountNumber":"NW-1001","Phone":"(415) 555-0100",
     "Type":"Customer","Industry":"Retail","BillingCity":"San Francisco","AnnualRevenue":"2500000"}'),
  ('0015g00000Ct002', 'Account', '{"Name":"Contoso Pharmaceuticals","AccountNumber":"CP-2002","Phone":"+1 206 555 0142",
     "Type":"Prospect","Industry":"Healthcare","BillingCity":"Seattle"}'),
  ('0015g00000Fb003', 'Account', '{"Name":"Fabrikam Robotics","AccountNumber":"FR-3003","Phone":"(312) 555-0175",
     "Fax":"(312) 555-0176","Type":"Customer","Industry":"Manufacturing","BillingCity":"Chicago"}'),

  ('0035g00000Ad001', 'Contact', '{"FirstName":"Ada","LastName":"Lovelace","Name":"Ada Lovelace","Title":"CTO",
     "AccountId":"0015g00000Nw001","Phone":"(415) 555-0101","MobilePhone":"415-555-0199","Email":"ada@northwind.test"}'),
  ('0035g00000Gh002', 'Contact', '{"FirstName":"Grace","LastName":"Hopper","Name":"Grace Hopper","Title":"Head of Purchasing",
     "AccountId":"0015g00000Nw001","Phone":"(415) 555-0100","Email":"grace@northwind.test"}'),
  ('0035g00000At003', 'Contact', '{"FirstName":"Alan","LastName":"Turing","Name":"Alan Turing","Title":"Research Lead",
     "AccountId":"0015g00000Ct002","Phone":"+44 20 7946 0958","Email":"alan@contoso.test","DoNotCall":true}'),
  ('0035g00000Mh004', 'Contact', '{"FirstName":"Margaret","LastName":"Hamilton","Name":"Margaret Hamilton",
     "Title":"Engineering Director","AccountId":"0015g00000Fb003","Phone":"(312) 555-0188","HomePhone":"(312) 555-0189"}'),

  ('00Q5g00000Kj001', 'Lead', '{"FirstName":"Katherine","LastName":"Johnson","Name":"Katherine Johnson",
     "Company":"Langley Research","Phone":"(757) 555-0123","Status":"Open","IsConverted":false}'),
  ('00Q5g00000Dv002', 'Lead', '{"FirstName":"Dorothy","LastName":"Vaughan","Name":"Dorothy Vaughan",
     "Company":"Langley Research","Phone":"757.555.0177","Status":"Working","IsConverted":false}'),

  ('5005g00000Cs001', 'Case', '{"CaseNumber":"00001001","Subject":"Order not delivered","Status":"New",
     "Priority":"High","ContactId":"0035g00000Ad001","AccountId":"0015g00000Nw001","IsEscalated":false}'),
  ('5005g00000Cs002', 'Case', '{"CaseNumber":"00001002","Subject":"Question about an invoice","Status":"Working",
     "Priority":"Medium","ContactId":"0035g00000Gh002","AccountId":"0015g00000Nw001","IsEscalated":false}');

INSERT INTO sessions(session_id, user_id) VALUES
  ('00D5g000000Demo!AQ4AQAlexAgentDemoSession', '0055g00000Ag1Ax'),
  ('00D5g000000Demo!AQ4AQBlairBakerDemoSession', '0055g00000Bl2Bx');

INSERT INTO layout(call_type, object, field) VALUES
  ('Inbound', NULL, 'ANI'),
  ('Inbound', NULL, 'DNIS'),
  ('Inbound', 'Account', 'Name'),
  ('Inbound', 'Account', 'Phone'),
  ('Inbound', 'Account', 'Type'),
  ('Inbound', 'Contact', 'Name'),
  ('Inbound', 'Contact', 'Title'),
  ('Inbound', 'Contact', 'Phone'),
  ('Inbound', 'Contact', 'Email'),
  ('Inbound', 'Contact', 'DoNotCall'),
  ('Inbound', 'Lead', 'Name'),
  ('Inbound', 'Lead', 'Company'),
  ('Inbound', 'Lead', 'Phone'),
  ('Inbound', 'Case', 'CaseNumber'),
  ('Inbound', 'Case', 'Subject'),
  ('Inbound', 'Case', 'Status'),
  ('Outbound', NULL, 'DNIS'),
  ('Outbound', 'Contact', 'Name'),
  ('Outbound', 'Contact', 'Phone'),
  ('Outbound', 'Lead', 'Name'),
  ('Outbound', 'Lead', 'Phone'),
  ('Outbound', 'Account', 'Name'),
  ('Outbound', 'Account', 'Phone'),
  ('Internal', NULL, 'ANI'),
  ('Internal', 'User', 'Name'),
  ('Internal', 'User', 'Phone'),
  ('Internal', 'User', 'Extension');

INSERT INTO labels(application, version, locale, section, name, text) VALUES
  ('CTI', '100', 1033, 'SoftPhone', 'CallLogTaskSubject', 'Call {0} {1}');
