// Drives the parser of outside XML and the serialiser with arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "com/support.h"
#include "msxml/node_operations.h"
#include "msxml/xml_parser.h"
#include "msxml/xml_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Each input is parsed twice, once with no encoding given and once as UTF-8, so both paths see
  // the same bytes.
  for (const char* encoding : {static_cast<const char*>(nullptr), "UTF-8"}) {
    platform::msxml::ParseResult parsed = platform::msxml::ParseXml(bytes, encoding);
    if (parsed.doc == nullptr) continue;
    xmlDocPtr doc = platform::msxml::XmlTree::Adopt(parsed.doc);
    if (doc == nullptr) continue;
    // This reference keeps the tree for the two calls below and is paired with the Release after
    // the catch.
    platform::msxml::XmlTree::AddRef(reinterpret_cast<xmlNodePtr>(doc));
    // A ComError is an accepted outcome and must not skip the Release. Another exception type
    // would escape and end the run as a finding.
    try {
      platform::msxml::Serialize(reinterpret_cast<xmlNodePtr>(doc));
      platform::msxml::SelectNodes(reinterpret_cast<xmlNodePtr>(doc), "//*[@ID]/text()");
    } catch (const platform::com::ComError&) {
    }
    platform::msxml::XmlTree::Release(reinterpret_cast<xmlNodePtr>(doc));
  }
  return 0;
}
