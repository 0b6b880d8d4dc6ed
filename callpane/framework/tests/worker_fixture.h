// The CRM data access with its real save and search workers over an embedded
// CRM, and a controller that records what the workers report back on this
// (the adapter's) thread.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "callpane/framework/call_log.h"
#include "callpane/framework/line.h"
#include "callpane/framework/party.h"
#include "callpane/framework/save_worker.h"
#include "callpane/framework/search_worker.h"
#include "callpane/framework/tests/datagate_fixture.h"
#include "win32/window.h"

namespace cti_test {

// Records the reports of the workers and the thread they arrive on.
class RecordingUi : public CCTIUserInterface {
 public:
  using CCTIUserInterface::CCTIUserInterface;

  void OnCallLogSaved(const std::wstring& call_id, const std::wstring& record_id) override {
    saved.emplace_back(call_id, record_id);
    threads.push_back(GetCurrentThreadId());
    CCTIUserInterface::OnCallLogSaved(call_id, record_id);
  }
  CCTILine* GetLineByCallId(const std::wstring& call_id) override {
    looked_up.push_back(call_id);
    threads.push_back(GetCurrentThreadId());
    return CCTIUserInterface::GetLineByCallId(call_id);
  }

  std::vector<std::pair<std::wstring, std::wstring>> saved;  // call id, record id
  std::vector<std::wstring> looked_up;                       // call ids of search results
  std::vector<DWORD> threads;
};

class WorkerTest : public DatagateTest {
 protected:
  void SetUp() override {
    DatagateTest::SetUp();
    auto ui = std::make_unique<RecordingUi>(&callback_, 2);
    recording_ = ui.get();
    ui_ = std::move(ui);
    ui_->CreateControls();
  }
  void TearDown() override {
    DatagateTest::TearDown();
    // Every request and reply was freed, whether handled, dropped or queued
    // at the stop.
    EXPECT_EQ(SaveRequest::Live(), 0);
    EXPECT_EQ(SearchRequest::Live(), 0);
  }

  // Dispatches this thread's messages (the workers' replies reach their
  // hidden windows here) until done() holds. A watchdog on the real clock
  // turns a reply that never comes into a failure instead of a hang.
  bool PumpUntil(const std::function<bool()>& done) {
    const UINT_PTR watchdog = SetTimer(nullptr, 0, 60000, nullptr);
    bool ok = done();
    MSG msg;
    while (!ok && GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (msg.hwnd == nullptr && msg.message == WM_TIMER && msg.wParam == watchdog) break;
      DispatchMessageW(&msg);
      ok = done();
    }
    KillTimer(nullptr, watchdog);
    return ok;
  }
  // Dispatches what is queued for this thread now; the number of messages.
  int DispatchQueued() {
    int count = 0;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&msg);
      ++count;
    }
    return count;
  }
  // Stops both workers and waits for them: the datagate goes.
  void StopWorkers() { ui_->DestroyControls(); }

  // The calls that the workers made, on their own threads and sessions.
  std::vector<platform::deskkit::JournalEntry> WorkerJournal() {
    std::vector<platform::deskkit::JournalEntry> entries;
    for (platform::deskkit::JournalEntry& entry : crm_->Journal()) {
      if (entry.thread_id != GetCurrentThreadId()) entries.push_back(std::move(entry));
    }
    return entries;
  }
  std::vector<std::wstring> WorkerCalls(const std::vector<std::wstring>& operations) {
    std::vector<std::wstring> calls;
    for (const platform::deskkit::JournalEntry& entry : WorkerJournal()) {
      for (const std::wstring& operation : operations) {
        if (entry.operation == operation) calls.push_back(entry.operation + L" " + entry.detail);
      }
    }
    return calls;
  }
  // The fields of each record created or updated ("Create" or "Update") of
  // the object, in order: the workers write, the adapter's thread never does.
  std::vector<std::map<std::wstring, std::wstring>> Written(const std::wstring& operation, const std::wstring& object) {
    std::vector<std::map<std::wstring, std::wstring>> written;
    for (const platform::deskkit::JournalEntry& entry : crm_->Journal()) {
      if (entry.operation != operation || entry.detail != object) continue;
      std::map<std::wstring, std::wstring> fields;
      size_t start = 0;
      for (size_t end; (end = entry.body.find(L'\n', start)) != std::wstring::npos; start = end + 1) {
        const std::wstring line = entry.body.substr(start, end - start);
        const size_t equals = line.find(L'=');
        fields[line.substr(0, equals)] = line.substr(equals + 1);
      }
      written.push_back(std::move(fields));
    }
    return written;
  }

  // A session of this thread for the workers' operations, called directly.
  DeskKitSession OwnSession() {
    DeskKitSession session = CCTIDatagate::CreateDeskKit();
    CCTIDatagate::SetSessionInstanceAndSid(session.Get(), kInstance, sid_);
    return session;
  }

  RecordingUi* recording_ = nullptr;
};

}  // namespace cti_test
