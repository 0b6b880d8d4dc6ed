/*
 * Initialises, frees, copies and converts VARIANT values. A conversion to a number reads the
 * source into a Number, wide enough for the supported scalars, and StoreNumber then checks the
 * range and writes the target type; NumberText and ParseNumber handle text. The vt tag decides
 * what a variant owns, so it must match the union member in use. Results are built in a local
 * variant and reach the destination last, so a failure leaves the destination unchanged. The
 * destination is cleared on success and must therefore be initialised beforehand.
 */
#include "com/variant.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <limits>
#include <string>

#include "com/bstr.h"
#include "com/unknown.h"

// Frees nothing: used on a variant that still owns a string or interface, it would lose the
// pointer. VariantClear is the call for that.
void VariantInit(VARIANT* v) {
  if (v == nullptr) return;
  std::memset(v, 0, sizeof *v);
  v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
  if (v == nullptr) return E_INVALIDARG;
  switch (v->vt) {
    case VT_BSTR:
      SysFreeString(v->bstrVal);
      break;
    case VT_UNKNOWN:
      if (v->punkVal != nullptr) v->punkVal->Release();
      break;
    case VT_DISPATCH:
      if (v->pdispVal != nullptr) v->pdispVal->Release();
      break;
    default:
      break;
  }
  // Wipes the pointer along with the tag, so clearing the variant again does nothing.
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  if (dest == src) return S_OK;
  VARIANT copy = *src;
  if (src->vt == VT_BSTR && src->bstrVal != nullptr) {
    // Copies by stored length and not up to the first zero, so embedded zeros survive.
    copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
    if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
  } else if (src->vt == VT_UNKNOWN && src->punkVal != nullptr) {
    src->punkVal->AddRef();
  } else if (src->vt == VT_DISPATCH && src->pdispVal != nullptr) {
    src->pdispVal->AddRef();
  }
  // Comes after the allocation, so running out of memory leaves dest intact.
  VariantClear(dest);
  *dest = copy;
  return S_OK;
}

namespace {

// A scalar value read from any numeric source.
struct Number {
  bool is_float = false;
  long double f = 0;
  // Holds the full range of both int64_t and uint64_t, so one signed field serves every integer
  // type.
  __int128 i = 0;
};

bool IsNumericType(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_I8:
    case VT_UI8: case VT_INT: case VT_UINT: case VT_R4: case VT_R8: case VT_DATE: case VT_BOOL:
    case VT_ERROR:
      return true;
    default:
      return false;
  }
}

Number ReadNumber(const VARIANT& v) {
  Number n;
  switch (v.vt) {
    case VT_I1: n.i = v.cVal; break;
    case VT_UI1: n.i = v.bVal; break;
    case VT_I2: n.i = v.iVal; break;
    case VT_UI2: n.i = v.uiVal; break;
    case VT_I4: n.i = v.lVal; break;
    case VT_UI4: n.i = v.ulVal; break;
    case VT_I8: n.i = v.llVal; break;
    case VT_UI8: n.i = v.ullVal; break;
    case VT_INT: n.i = v.intVal; break;
    case VT_UINT: n.i = v.uintVal; break;
    case VT_BOOL: n.i = v.boolVal; break;
    case VT_ERROR: n.i = v.scode; break;
    case VT_R4: n.is_float = true; n.f = v.fltVal; break;
    case VT_R8: n.is_float = true; n.f = v.dblVal; break;
    case VT_DATE: n.is_float = true; n.f = v.date; break;
    default: break;
  }
  return n;
}

// Parses decimal text (surrounding blanks allowed) as a number.
bool ParseNumber(const wchar_t* text, Number* out) {
  if (text == nullptr) return false;
  std::wstring s(text);
  size_t b = 0, e = s.size();
  while (b < e && std::iswspace(s[b])) ++b;
  while (e > b && std::iswspace(s[e - 1])) --e;
  s = s.substr(b, e - b);
  if (s.empty()) return false;
  // wcstoll sets errno on a range error but does not reset it, so an old ERANGE would be taken for
  // a new one.
  errno = 0;
  wchar_t* end = nullptr;
  const long long v = std::wcstoll(s.c_str(), &end, 10);
  // The whole text was an integer. For "2.5" parsing stops at the point, and the text is read
  // again below as a floating value.
  if (*end == 0) {
    if (errno == ERANGE) return false;
    out->is_float = false;
    out->i = v;
    return true;
  }
  end = nullptr;
  const long double f = std::wcstold(s.c_str(), &end);
  // Refuses leftover characters, and also "inf" and "nan", which wcstold accepts as numbers.
  if (*end != 0 || !std::isfinite(static_cast<double>(f))) return false;
  out->is_float = true;
  out->f = f;
  return true;
}

// Banker's rounding, as the automation library rounds floating values to integers.
__int128 RoundToInteger(long double f) {
  // Follows the current rounding mode, which by default sends ties to the even neighbour: 2.5
  // gives 2 and 3.5 gives 4.
  const long double r = std::nearbyint(f);
  return static_cast<__int128>(r);
}

// Compares in __int128, so neither the value nor a limit is cut off, whatever the sign of T. For
// uint8_t, 255 fits while 256 and -1 do not.
template <class T>
bool Fits(__int128 v) {
  return v >= static_cast<__int128>(std::numeric_limits<T>::min()) &&
         v <= static_cast<__int128>(std::numeric_limits<T>::max());
}

HRESULT StoreNumber(const Number& n, VARTYPE vt, VARIANT* out) {
  VARIANT r;
  VariantInit(&r);
  r.vt = vt;
  if (vt == VT_R4 || vt == VT_R8 || vt == VT_DATE) {
    const long double f = n.is_float ? n.f : static_cast<long double>(n.i);
    if (vt == VT_R4) {
      if (std::fabs(f) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
      r.fltVal = static_cast<float>(f);
    } else {
      // DATE is a double in the same union storage, so this fills date for VT_DATE as well.
      r.dblVal = static_cast<double>(f);
    }
    *out = r;
    return S_OK;
  }
  if (vt == VT_BOOL) {
    // Tested before any rounding, so 0.4 is true although it would become 0 as an integer.
    const bool nonzero = n.is_float ? n.f != 0 : n.i != 0;
    r.boolVal = nonzero ? VARIANT_TRUE : VARIANT_FALSE;
    *out = r;
    return S_OK;
  }
  if (n.is_float && (n.f > 1.8e19L || n.f < -9.3e18L)) return DISP_E_OVERFLOW;
  const __int128 i = n.is_float ? RoundToInteger(n.f) : n.i;
  // Each range check precedes the narrowing cast, which would otherwise wrap: 70000 as int16_t
  // would become 4464.
  switch (vt) {
    case VT_I1: if (!Fits<int8_t>(i)) return DISP_E_OVERFLOW; r.cVal = static_cast<int8_t>(i); break;
    case VT_UI1: if (!Fits<uint8_t>(i)) return DISP_E_OVERFLOW; r.bVal = static_cast<uint8_t>(i); break;
    case VT_I2: if (!Fits<int16_t>(i)) return DISP_E_OVERFLOW; r.iVal = static_cast<int16_t>(i); break;
    case VT_UI2: if (!Fits<uint16_t>(i)) return DISP_E_OVERFLOW; r.uiVal = static_cast<uint16_t>(i); break;
    case VT_I4: if (!Fits<int32_t>(i)) return DISP_E_OVERFLOW; r.lVal = static_cast<int32_t>(i); break;
    case VT_INT: if (!Fits<int32_t>(i)) return DISP_E_OVERFLOW; r.intVal = static_cast<int32_t>(i); break;
    case VT_UI4: if (!Fits<uint32_t>(i)) return DISP_E_OVERFLOW; r.ulVal = static_cast<uint32_t>(i); break;
    case VT_UINT: if (!Fits<uint32_t>(i)) return DISP_E_OVERFLOW; r.uintVal = static_cast<uint32_t>(i); break;
    case VT_I8: if (!Fits<int64_t>(i)) return DISP_E_OVERFLOW; r.llVal = static_cast<int64_t>(i); break;
    case VT_UI8: if (!Fits<uint64_t>(i)) return DISP_E_OVERFLOW; r.ullVal = static_cast<uint64_t>(i); break;
    // Also reached for VT_ERROR, which can be read as a source but is not a target.
    default: return DISP_E_BADVARTYPE;
  }
  *out = r;
  return S_OK;
}

std::wstring NumberText(const VARIANT& v, USHORT flags) {
  if (v.vt == VT_BOOL) {
    if (flags & VARIANT_ALPHABOOL) return v.boolVal ? L"True" : L"False";
    return v.boolVal ? L"-1" : L"0";
  }
  const Number n = ReadNumber(v);
  if (!n.is_float) {
    char buf[64];
    snprintf(buf, sizeof buf, "%lld", static_cast<long long>(n.i));
    // Printed again from the unsigned member, because a value above the signed 64-bit maximum came
    // out negative in the line before.
    if (v.vt == VT_UI8) snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(v.ullVal));
    return std::wstring(buf, buf + std::strlen(buf));
  }
  char buf[64];
  // %G drops trailing zeros, so 2.5 stays "2.5", and 15 digits print 0.1 as "0.1" without the
  // noise of its binary form.
  snprintf(buf, sizeof buf, v.vt == VT_R4 ? "%.7G" : "%.15G", static_cast<double>(n.f));
  return std::wstring(buf, buf + std::strlen(buf));
}

bool EqualsIgnoreCase(const wchar_t* a, const wchar_t* b) {
  for (; *a && *b; ++a, ++b) {
    if (std::towlower(*a) != std::towlower(*b)) return false;
  }
  // Equal only if both texts ended together; "Tru" against "True" compares the terminator with 'e'
  // and fails.
  return *a == *b;
}

}  // namespace

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  VARIANT result;
  VariantInit(&result);
  // A plain copy, which also serves types without any conversion, such as VT_UNKNOWN.
  if (src->vt == vt) {
    HRESULT hr = VariantCopy(&result, src);
    if (FAILED(hr)) return hr;
  } else if (vt == VT_BSTR) {
    std::wstring text;
    if (src->vt == VT_EMPTY) {
      text.clear();
    } else if (IsNumericType(src->vt)) {
      text = NumberText(*src, flags);
    } else {
      return DISP_E_TYPEMISMATCH;
    }
    result.vt = VT_BSTR;
    result.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (result.bstrVal == nullptr) return E_OUTOFMEMORY;
  } else if (vt == VT_EMPTY) {
    result.vt = VT_EMPTY;
  } else {
    Number n;
    // An empty source counts as zero, and so as false for VT_BOOL.
    if (src->vt == VT_EMPTY) {
      n.i = 0;
    } else if (src->vt == VT_BSTR) {
      // The string pointer may be null, and EqualsIgnoreCase would dereference it.
      const wchar_t* text = src->bstrVal ? src->bstrVal : L"";
      // The words count for VT_BOOL alone: "True" to VT_I4 goes to ParseNumber and is a type
      // mismatch, while "5" to VT_BOOL is parsed and gives VARIANT_TRUE.
      if (vt == VT_BOOL && EqualsIgnoreCase(text, L"True")) {
        n.i = 1;
      } else if (vt == VT_BOOL && EqualsIgnoreCase(text, L"False")) {
        n.i = 0;
      } else if (!ParseNumber(text, &n)) {
        return DISP_E_TYPEMISMATCH;
      }
    } else if (IsNumericType(src->vt)) {
      n = ReadNumber(*src);
    } else {
      return DISP_E_TYPEMISMATCH;
    }
    HRESULT hr = StoreNumber(n, vt, &result);
    if (FAILED(hr)) return hr;
  }
  VariantClear(dest);  // also when dest is src: result holds its own copy
  *dest = result;
  return S_OK;
}
