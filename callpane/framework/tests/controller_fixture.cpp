// The message loop of the tests' controllers. Kept out of the fixture header:
// the Win32 names of the message layer would rename the lines' GetMessage.
#include "callpane/framework/tests/controller_fixture.h"

#include "win32/messages.h"

namespace cti_test {

bool DispatchOne() {
  MSG msg;
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  DispatchMessageW(&msg);
  return true;
}

int PumpMessages() {
  int ran = 0;
  while (DispatchOne()) ++ran;
  return ran;
}

}  // namespace cti_test
