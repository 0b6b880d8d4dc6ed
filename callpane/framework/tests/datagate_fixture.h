// A controller with its CRM data access over an embedded CRM, for the tests
// of the CRM data access.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "callpane/framework/datagate.h"
#include "callpane/framework/logger.h"
#include "callpane/framework/tests/test_support.h"
#include "callpane/framework/user_interface.h"
#include "deskkit/embedded_crm.h"

namespace cti_test {

inline constexpr wchar_t kInstance[] = L"https://na1.cirrela.test";
inline constexpr wchar_t kOfflineCode[] = L"Zq8-pW3x";

class DatagateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    crm_ = platform::deskkit::EmbeddedCrm::CreateInMemory();
    platform::deskkit::InstallCrm(crm_);
    ui_ = std::make_unique<CCTIUserInterface>(&callback_, 1);
    SetLogLevel(3);
    log_start_ = ReadFileText(GetLogger()->GetLogFilePath(true)).size();
    user_ = crm_->AddRecord(L"User", {{L"Username", L"agent.one@na1.test"},
                                      {L"Name", L"Agent One"},
                                      {L"UserPermissionsCallCenterAutoLogin", L"true"}});
    sid_ = crm_->StartSession(user_);
    crm_->SetOfflineCode(kOfflineCode);
  }
  void TearDown() override {
    ui_.reset();
    platform::deskkit::InstallCrm(nullptr);
  }

  CCTIDatagate& Datagate() { return *ui_->GetDatagate(); }
  void Login() { Datagate().UpdateSid(kInstance, sid_); }

  // The softphone layout of most tests.
  void AddStandardLayout() {
    crm_->AddLayoutInfoField(L"Inbound", L"ANI");
    crm_->AddLayoutInfoField(L"Inbound", L"DNIS");
    for (const wchar_t* field : {L"Name", L"Phone"}) crm_->AddLayoutItem(L"Inbound", L"Account", field);
    for (const wchar_t* field : {L"Name", L"Phone", L"Title", L"DoNotCall"}) {
      crm_->AddLayoutItem(L"Inbound", L"Contact", field);
    }
    for (const wchar_t* field : {L"Name", L"Company"}) crm_->AddLayoutItem(L"Inbound", L"Lead", field);
    for (const wchar_t* field : {L"CaseNumber", L"Subject"}) crm_->AddLayoutItem(L"Inbound", L"Case", field);
    crm_->AddLayoutInfoField(L"Outbound", L"DNIS");
    for (const wchar_t* field : {L"Name", L"Phone"}) crm_->AddLayoutItem(L"Outbound", L"Contact", field);
    crm_->AddLayoutInfoField(L"Internal", L"ANI");
    for (const wchar_t* field : {L"Name", L"Extension"}) crm_->AddLayoutItem(L"Internal", L"User", field);
  }

  // The calls that reached the CRM from this thread (the adapter's), not
  // those of the save and search workers on sessions of their own.
  std::vector<platform::deskkit::JournalEntry> OwnJournal() {
    std::vector<platform::deskkit::JournalEntry> own;
    for (platform::deskkit::JournalEntry& entry : crm_->Journal()) {
      if (entry.thread_id == GetCurrentThreadId()) own.push_back(std::move(entry));
    }
    return own;
  }
  // The statements of this thread's queries and searches, in order.
  std::vector<std::wstring> OwnStatements() {
    std::vector<std::wstring> statements;
    for (const platform::deskkit::JournalEntry& entry : OwnJournal()) {
      if (entry.operation == L"Query" || entry.operation == L"Search") statements.push_back(entry.detail);
    }
    return statements;
  }
  // "Operation detail" of every entry of this thread whose operation is listed.
  std::vector<std::wstring> Calls(const std::vector<std::wstring>& operations) {
    std::vector<std::wstring> calls;
    for (const platform::deskkit::JournalEntry& entry : OwnJournal()) {
      for (const std::wstring& operation : operations) {
        if (entry.operation == operation) calls.push_back(entry.operation + L" " + entry.detail);
      }
    }
    return calls;
  }
  // What the CTI connector log received since the test began.
  std::wstring NewLog() { return ReadFileText(GetLogger()->GetLogFilePath(true)).substr(log_start_); }
  bool Logged(const std::wstring& text) { return NewLog().find(text) != std::wstring::npos; }

  RecordingCallback callback_;
  std::shared_ptr<platform::deskkit::EmbeddedCrm> crm_;
  std::unique_ptr<CCTIUserInterface> ui_;
  std::wstring user_;
  std::wstring sid_;
  size_t log_start_ = 0;
};

}  // namespace cti_test
