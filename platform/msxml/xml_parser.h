// Parsing of outside XML with the layer's safe settings: a pure piece, with
// no COM, that tests and fuzzers drive directly. Internal to platform/msxml.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <string_view>

#include "com/types.h"

namespace platform::msxml {

// Why a document did not load, in the shape of the DOM's parse error.
struct ParseError {
  LONG code = 0;  // 0: loaded
  std::wstring reason;
  LONG line = 0;
  LONG linepos = 0;
};

struct ParseResult {
  xmlDocPtr doc = nullptr;  // owned by the caller; null when the text did not load
  ParseError error;
};

// Parses a whole document held in memory. encoding names the encoding of the
// bytes and makes the parser ignore the one the document declares; null lets
// the document's byte order mark and declaration decide.
//
// A document type declaration is refused ("DTD is prohibited."), so nothing
// is ever loaded from outside and no entity is expanded; the parser's own
// limits bound nesting depth and node sizes. White-space-only text is
// dropped, except under xml:space="preserve" and in xsl:text. Any error
// means no document at all.
ParseResult ParseXml(std::string_view bytes, const char* encoding);

// The code a failed load reports: libxml2's error number in the platform
// parser's error range.
LONG ParseErrorCode(int libxml2_code);

}  // namespace platform::msxml
