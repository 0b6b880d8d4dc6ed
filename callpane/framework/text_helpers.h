// Text helpers of the framework, shared with PageBridge. All work on wide
// text and compare by exact code unit, case-sensitively.
#pragma once

#include <cstddef>
#include <string>

#include "callpane/framework/cti_types.h"
#include "com/support.h"

bool StartsWith(const std::wstring& text, const std::wstring& prefix);
bool EndsWith(const std::wstring& text, const std::wstring& suffix);
// Replaces every occurrence from left to right; the search goes on after each
// inserted replacement. An empty search text leaves the text unchanged.
std::wstring ReplaceAll(const std::wstring& text, const std::wstring& search, const std::wstring& replacement);
// From `start`, appends each non-empty piece between delimiters to `pieces`,
// and always the piece after the last delimiter (also when empty). Returns
// 1 plus the number of non-empty pieces appended before the last one.
int Split(const std::wstring& text, const std::wstring& delimiter, CTIStringList& pieces, size_t start = 0);
// ASCII letters a to z become A to Z; everything else is kept.
std::wstring ToUpper(const std::wstring& text);
// Keeps 0 to 9, and also "#" and "*" unless digits_only.
std::wstring KeepDialChars(const std::wstring& number, bool digits_only);
// Two lower-case hexadecimal digits per byte.
std::wstring BytesToHex(const unsigned char* bytes, size_t count);
// Fills bytes from the start, one byte per pair of hexadecimal characters,
// until count bytes are written or the pairs run out; a pair that is not
// hexadecimal gives 0.
void HexToBytes(const std::wstring& hex, unsigned char* bytes, size_t count);
// Leading white space, an optional sign and decimal digits up to the first
// other character; 0 without digits. Values beyond the int range saturate.
int TextToInt(const std::wstring& text);

// A VARIANT of type BSTR holding a copy of the text (E_OUTOFMEMORY raised
// when the copy fails).
platform::com::Variant WStringToVariant(const std::wstring& text);
// The empty text for a null or empty BSTR.
std::wstring BstrToText(const platform::com::BStr& text);
// VT_BOOL gives "true" or "false"; any other type goes through the
// automation conversion to BSTR, whose failure is raised as a ComError.
std::wstring VariantToText(const VARIANT& value);
