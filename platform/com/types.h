// Basic types and result codes of the component model, with the original
// platform's names and values.
#pragma once

#include <cstdint>

using HRESULT = int32_t;
using DWORD = uint32_t;
using ULONG = uint32_t;
using LONG = int32_t;
using UINT = unsigned int;
using INT = int;
using SHORT = int16_t;
using USHORT = uint16_t;
using WORD = uint16_t;
using BYTE = uint8_t;
using BOOL = int;
using LCID = uint32_t;
using WCHAR = wchar_t;
using OLECHAR = wchar_t;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using LPOLESTR = wchar_t*;
using LPCOLESTR = const wchar_t*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using BSTR = wchar_t*;
using VARIANT_BOOL = int16_t;
using DISPID = LONG;
using DATE = double;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// All bits set, so that a bitwise NOT turns true into false. It differs from TRUE, which is 1, so
// compare with VARIANT_FALSE and not with TRUE.
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// The top bit marks failure, so the sign decides. S_FALSE is 1 and counts as success, which a
// comparison with S_OK would miss.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
// Keeps the low 16 bits and adds the failure bit and the Win32 facility 7: code 5 becomes
// 0x80070005, equal to E_ACCESSDENIED. Zero stays S_OK. Do not pass an HRESULT, since its facility
// would be lost: 0x80040154 would become 0x80070154.
constexpr HRESULT HRESULT_FROM_WIN32(uint32_t code) {
  return code == 0 ? 0 : static_cast<HRESULT>((code & 0x0000FFFFu) | 0x80070000u);
}

namespace hresult_detail {
// The failure literals do not fit a signed 32-bit integer, so they are converted here in one
// place; 0x80004001 becomes -2147467263.
constexpr HRESULT Code(uint32_t v) { return static_cast<HRESULT>(v); }
}  // namespace hresult_detail

constexpr HRESULT S_OK = 0;
// A success with a second meaning, such as CoInitializeEx on a thread that is already initialised
// in the same mode.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = hresult_detail::Code(0x80004001);
constexpr HRESULT E_NOINTERFACE = hresult_detail::Code(0x80004002);
constexpr HRESULT E_POINTER = hresult_detail::Code(0x80004003);
constexpr HRESULT E_ABORT = hresult_detail::Code(0x80004004);
constexpr HRESULT E_FAIL = hresult_detail::Code(0x80004005);
constexpr HRESULT E_UNEXPECTED = hresult_detail::Code(0x8000FFFF);
constexpr HRESULT E_ACCESSDENIED = hresult_detail::Code(0x80070005);
constexpr HRESULT E_HANDLE = hresult_detail::Code(0x80070006);
constexpr HRESULT E_OUTOFMEMORY = hresult_detail::Code(0x8007000E);
constexpr HRESULT E_INVALIDARG = hresult_detail::Code(0x80070057);
constexpr HRESULT CLASS_E_NOAGGREGATION = hresult_detail::Code(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = hresult_detail::Code(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = hresult_detail::Code(0x80040154);
constexpr HRESULT REGDB_E_READREGDB = hresult_detail::Code(0x80040150);
constexpr HRESULT REGDB_E_WRITEREGDB = hresult_detail::Code(0x80040151);
constexpr HRESULT CO_E_NOTINITIALIZED = hresult_detail::Code(0x800401F0);
constexpr HRESULT CO_E_CLASSSTRING = hresult_detail::Code(0x800401F3);
constexpr HRESULT CO_E_DLLNOTFOUND = hresult_detail::Code(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = hresult_detail::Code(0x800401F9);
constexpr HRESULT CO_E_OBJNOTCONNECTED = hresult_detail::Code(0x800401FD);
// The thread already belongs to the other kind of apartment and stays in it.
constexpr HRESULT RPC_E_CHANGED_MODE = hresult_detail::Code(0x80010106);
constexpr HRESULT RPC_E_WRONG_THREAD = hresult_detail::Code(0x8001010E);
constexpr HRESULT DISP_E_PARAMNOTFOUND = hresult_detail::Code(0x80020004);  // an argument left out
// For VariantChangeType this means the source has no numeric or text reading; a number too large
// for its target gives DISP_E_OVERFLOW instead.
constexpr HRESULT DISP_E_TYPEMISMATCH = hresult_detail::Code(0x80020005);
constexpr HRESULT DISP_E_OVERFLOW = hresult_detail::Code(0x8002000A);
constexpr HRESULT DISP_E_BADVARTYPE = hresult_detail::Code(0x80020008);
constexpr HRESULT DISP_E_BADINDEX = hresult_detail::Code(0x8002000B);
constexpr HRESULT CONNECT_E_NOCONNECTION = hresult_detail::Code(0x80040200);
constexpr HRESULT CONNECT_E_ADVISELIMIT = hresult_detail::Code(0x80040201);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = hresult_detail::Code(0x80040202);
constexpr HRESULT NTE_BAD_DATA = hresult_detail::Code(0x80090005);
constexpr HRESULT NTE_BAD_KEYSET = hresult_detail::Code(0x80090016);
