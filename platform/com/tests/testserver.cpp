/*
 * Builds a small in-process server around one counter class. The table ties the class id and
 * registry names to a creation function, and CTI_COM_SERVER receives that table.
 */
#include "com/module.h"
#include "com/tests/testserver.h"

namespace {

class CTestCounter final : public platform::com::ComObject<CTestCounter, ITestCounter> {
 public:
  HRESULT Increment(LONG* value) override {
    if (value == nullptr) return E_POINTER;
    *value = ++count_;
    return S_OK;
  }

 private:
  // Kept per object, so a new counter starts again at 1.
  LONG count_ = 0;
};

const platform::com::ModuleClass kClasses[] = {
    {{CLSID_TestCounter, L"ComTest.Counter.1", L"ComTest.Counter", L"TestCounter Class", L"Free"},
     &platform::com::CreateComInstance<CTestCounter>},
};

}  // namespace

CTI_COM_SERVER(kClasses)
