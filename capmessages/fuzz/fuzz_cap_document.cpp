// Drives the received-document path with arbitrary bytes: the hardened
// parse, the walk into pairs, the recognition of the command word and every
// class's application of the pairs. A message filled from those pairs must
// write a document that reads back as its own command.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "capmessages/login_messages.h"
#include "capmessages/session_messages.h"

namespace {

using namespace capmessages;

template <class Message>
void Apply(const NameValueList& pairs) {
  Message message;
  message.SetValues(pairs);
  message.GetVersion();
}

// Whatever the pairs held, an unRegister written from them parses again as
// an unRegister, unless the writer refused a character XML cannot carry.
void CheckRoundTrip(const NameValueList& pairs) {
  CUnRegister message;
  message.SetValues(pairs);
  std::string text;
  try {
    text = message.ToXML();
  } catch (const std::exception&) {
    return;
  }
  CProxyMessage reader;
  reader.LoadXML(text);
  if (reader.ParseCommandType() != cmd_exec_unRegister && message.commandWord == "unRegister") __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CProxyMessage reader;
  const NameValueList& pairs = reader.LoadXML(text);
  const int code = reader.ParseCommandType();
  if (code < 0 || code > kCodeInfoResponse) __builtin_trap();
  if (pairs.empty() && code != 0) __builtin_trap();

  Apply<CResponseAuthentication>(pairs);
  Apply<CRegisterResponse>(pairs);
  Apply<CAcknowledgement>(pairs);
  Apply<CSessionUpdate>(pairs);
  Apply<CProfileUpdate>(pairs);
  Apply<CCallUpdate>(pairs);
  Apply<CCallControlInfo>(pairs);
  Apply<CRegisterAuthentication>(pairs);
  Apply<CCallAction>(pairs);
  Apply<CSeverStatusRequest>(pairs);
  CheckRoundTrip(pairs);
  return 0;
}
