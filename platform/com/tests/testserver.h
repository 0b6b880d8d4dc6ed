// A tiny in-process server used by the class-creation tests.
#pragma once

#include "com/unknown.h"

struct ITestCounter : IDispatch {
  static constexpr IID kIid = MakeGuid("{6A1C8F9E-0C1B-4E8A-9D0B-2F5E7A3C9B10}");
  using Base = IDispatch;
  virtual HRESULT Increment(LONG* value) = 0;
};

constexpr CLSID CLSID_TestCounter = MakeGuid("{6A1C8F9E-0C1B-4E8A-9D0B-2F5E7A3C9B11}");
