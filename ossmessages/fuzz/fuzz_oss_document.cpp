// Drives the received-document path: the reader, the recognition of the
// command, the typed readers of the answer classes, and the objects the
// answers hand out, through the XML helper as EventHub calls it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "com/support.h"
#include "ossmessages/oss_classes.h"
#include "ossmessages/oss_requests.h"
#include "testing/sandbox.h"
#include "text/wtext.h"
#include "xerces/xerces.h"

namespace {

using platform::com::BStr;
using platform::com::ComPtr;

// Every typed reader runs only under its class's command name.
std::unique_ptr<CQVOSSMessage> MessageFor(OssCommandCode code) {
  switch (code) {
    case kCodeRequestAuthentication:
      return std::make_unique<COSSResponseAuthentication>();
    case kCodeRequestLogin:
      return std::make_unique<COSSResponseLogin>();
    case kCodeAddUserPhoneList:
      return std::make_unique<COSSResponseAddUserPhoneList>();
    case kCodeDeleteUserPhoneList:
      return std::make_unique<COSSResponseDeleteUserPhoneList>();
    case kCodeGetUserCallLogs:
      return std::make_unique<COSSResponseGetUserCallLogs>();
    case kCodeGetUserList:
      return std::make_unique<COSSResponseGetUserList>();
    case kCodeGetUserPhoneList:
    case kCodeGetGroupCommonPhoneList:
      return std::make_unique<COSSResponseGetUserPhoneList>();
    case kCodeGetUserService:
      return std::make_unique<COSSResponseGetUserService>();
    default:
      return std::make_unique<CQVOSSMessage>();
  }
}

void ReadPlain(std::string_view text) {
  CQVOSSMessage probe;
  probe.SetValues(probe.LoadXML(text));
  std::unique_ptr<CQVOSSMessage> message = MessageFor(probe.ParseCommandType());
  message->SetValues(message->LoadXML(text));
  // What an answer read, it writes again; a text it cannot carry throws.
  try {
    (void)message->ToXML();
  } catch (const std::exception&) {
  }
}

template <class Collection, class Item>
void Walk(Collection* collection) {
  LONG count = 0;
  if (collection == nullptr || FAILED(collection->get_Count(&count))) return;
  for (LONG i = 0; i < count; ++i) {
    ComPtr<Item> item;
    collection->get_Item(i, &item);
  }
}

void ReadThroughHelper(IQVProvXMLHelper* helper, std::string_view text) {
  BStr document(platform::Utf8ToWide(text));
  ComPtr<IQVProvMessage> message;
  if (FAILED(helper->FromXML(document.Get(), &message)) || !message) return;
  BStr xml;
  message->ToXML(&xml);
  if (ComPtr<IQVProvResponseGetUserService> services(message); services) {
    ComPtr<IQVProvUserServices> list;
    LONG count = 0;
    if (SUCCEEDED(services->get_UserServices(&list)) && list && SUCCEEDED(list->get_Count(&count))) {
      for (LONG i = 0; i < count; ++i) {
        ComPtr<IQVProvUserService> service;
        BStr name;
        if (SUCCEEDED(list->get_UserService(i, &service))) service->get_Name(&name);
      }
    }
  }
  if (ComPtr<IQVProvResponseGetUserCallLogs> logs(message); logs) {
    ComPtr<IQVProvCallLogItems> calls;
    if (SUCCEEDED(logs->get_MissedCalls(&calls))) Walk<IQVProvCallLogItems, IQVProvCallLogItem>(calls.Get());
  }
  if (ComPtr<IQVProvResponseGetUserList> users(message); users) {
    ComPtr<IQVProvUsers> list;
    if (SUCCEEDED(users->get_UserList(&list))) Walk<IQVProvUsers, IQVProvUserInfo>(list.Get());
  }
}

IQVProvXMLHelper* g_helper = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The classes are registered in a sandbox of their own, as in the tests.
  // The fuzzer's corpus paths are relative to where it was started, so the
  // sandbox's working directory is left again at once.
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) return 1;
  static platform::testing::Sandbox sandbox;
  if (chdir(cwd) != 0) return 1;
  // One hold for the run, so that the library is not set up and torn down
  // (with its notices) for every input.
  platform::xerces::Initialize();
  ComPtr<IQVProvXMLHelper> helper;
  if (FAILED(helper.CreateInstance(L"OssMessages.QVProvXMLHelper"))) return 1;
  g_helper = helper.Detach();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ReadPlain(text);
  ReadThroughHelper(g_helper, text);
  return 0;
}
