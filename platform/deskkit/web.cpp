// The embedded CRM's web routes: the SOAP API (the softphone layout), the
// password code servlet and the stylesheet servlet.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "deskkit/embedded_crm.h"
#include "deskkit/sql.h"
#include "text/wtext.h"

namespace platform::deskkit {
namespace {

// Narrow because libxml2 compares names as UTF-8 bytes; LayoutReplyLocked widens it, so request
// and reply share one spelling.
constexpr char kSoapEnvelopeNamespace[] = "http://schemas.xmlsoap.org/soap/envelope/";
// A path with this prefix that is not exactly kSoapApiPath gets its own 404 about the API version.
constexpr wchar_t kSoapPathPrefix[] = L"/services/Soap/c/";

// What routing needs of a URL. The path stays percent-encoded as it came; query names and values
// are decoded.
struct Address {
  std::wstring path;
  std::map<std::wstring, std::wstring> query;
};

// Gives -1 for anything but a hex digit, which is how UrlDecode tells a real escape from a stray
// percent sign.
int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// %XX escapes are UTF-8 bytes; "+" is a blank.
std::wstring UrlDecode(std::wstring_view text) {
  // Bytes are gathered first and decoded once at the end, because one character may span several
  // escapes: "%C3%A9" is two bytes but a single "é".
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    // An incomplete or non-hex escape fails this test and is kept literally, so "%4" and "%zz"
    // come out unchanged, while "%41" gives 4 * 16 + 1 = 65, "A".
    if (text[i] == L'%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      bytes += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else if (text[i] == L'+') {
      bytes += ' ';
    } else {
      bytes += WideToUtf8(std::wstring_view(&text[i], 1));
    }
  }
  return Utf8ToWide(bytes);
}

// Splits an absolute URL. The scheme must be lower-case http or https and the host must not be
// empty, or a CrmError is thrown; the host itself is not kept.
Address ParseAddress(const std::wstring& url) {
  size_t start = 0;
  if (url.rfind(L"https://", 0) == 0) {
    start = 8;
  } else if (url.rfind(L"http://", 0) == 0) {
    start = 7;
  } else {
    throw CrmError(kDeskKitBadRequest, L"HTTP: '" + url + L"' is no http or https address");
  }
  const size_t host_end = url.find_first_of(L"/?#", start);
  if (host_end == start) throw CrmError(kDeskKitBadRequest, L"HTTP: '" + url + L"' names no host");
  Address address;
  if (host_end == std::wstring::npos) {
    address.path = L"/";
    return address;
  }
  const size_t query = url.find(L'?', host_end);
  address.path = url.substr(host_end, query == std::wstring::npos ? std::wstring::npos : query - host_end);
  if (address.path.empty() || address.path[0] != L'/') address.path = L"/" + address.path;
  if (query == std::wstring::npos) return address;
  std::wstring_view rest = std::wstring_view(url).substr(query + 1);
  rest = rest.substr(0, rest.find(L'#'));
  while (!rest.empty()) {
    const size_t amp = rest.find(L'&');
    const std::wstring_view piece = rest.substr(0, amp);
    const size_t eq = piece.find(L'=');
    if (!piece.empty()) {
      // "a=1&b&a=2" gives a = "2" and b = "": a later duplicate overwrites the earlier one, and a
      // name without "=" gets an empty value. Empty pieces, as in "a=1&&b=2", are skipped.
      address.query[UrlDecode(piece.substr(0, eq))] =
          eq == std::wstring_view::npos ? std::wstring() : UrlDecode(piece.substr(eq + 1));
    }
    if (amp == std::wstring_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return address;
}

// Makes text fit for element content and double-quoted attributes; an apostrophe is left alone, so
// the result does not suit a single-quoted attribute.
std::wstring Escape(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) {
    switch (c) {
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      case L'&': out += L"&amp;"; break;
      case L'"': out += L"&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Lets a unique_ptr own the parsed request, so the tree is freed on each of SoapRequest's throws
// as well as on return.
struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

// Compares the namespace URI, not the prefix, so a client may choose its own prefixes. An element
// in no namespace never matches.
bool IsElement(const xmlNode* node, const char* name, const char* ns) {
  return node != nullptr && node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name) &&
         node->ns != nullptr && xmlStrEqual(node->ns->href, BAD_CAST ns);
}

// Skips the whitespace text and comments that may stand before the first element.
const xmlNode* FirstElement(const xmlNode* parent) {
  for (const xmlNode* child = parent ? parent->children : nullptr; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) return child;
  }
  return nullptr;
}

// Looks at direct children only. A null parent gives null, so lookups can be nested without a
// check at each level.
const xmlNode* Child(const xmlNode* parent, const char* name, const char* ns) {
  for (const xmlNode* child = parent ? parent->children : nullptr; child; child = child->next) {
    if (IsElement(child, name, ns)) return child;
  }
  return nullptr;
}

// xmlNodeGetContent returns a new string that the caller must free. A missing node reads as empty
// text.
std::wstring TextOf(const xmlNode* node) {
  if (node == nullptr) return {};
  xmlChar* text = xmlNodeGetContent(node);
  std::wstring result = text ? Utf8ToWide(reinterpret_cast<const char*>(text)) : std::wstring();
  xmlFree(text);
  return result;
}

}  // namespace

// Holds mutex_ for the whole request, including SoapRequest and the helpers named Locked, which
// must not lock it again. Routes are matched by exact path, and each checks its method before
// anything else.
std::wstring EmbeddedCrm::HttpRequest(const HttpCall& call) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Recorded before faults and validation, so a call that fails is in the journal too.
  journal_.push_back({L"HttpRequest", call.method + L" " + call.url, call.body});
  if (auto fault = TakeFaultLocked(Operation::kHttpRequest, call.url)) throw CrmError(fault->number, fault->text);
  Address address = ParseAddress(call.url);
  // emplace does not overwrite, so a parameter already in the URL wins over one of the same name
  // in call.parameters.
  for (const auto& [name, value] : call.parameters) address.query.emplace(name, value);
  auto expect_method = [&](const wchar_t* method) {
    if (call.method != method) {
      throw CrmError(kDeskKitBadRequest, L"HTTP 405: " + address.path + L" takes " + method + L", not " + call.method);
    }
  };
  if (address.path.rfind(kSoapPathPrefix, 0) == 0) {
    expect_method(L"POST");
    if (address.path != kSoapApiPath) {
      throw CrmError(kDeskKitHttpNotFound, L"HTTP 404: no SOAP API version at " + address.path);
    }
    if (!call.soap) throw CrmError(kDeskKitBadRequest, L"HTTP 415: the SOAP API takes SOAP messages only");
    return SoapRequest(call);
  }
  if (address.path == kOfflineCodePath) {
    expect_method(L"GET");
    // The returned key is not needed; the call comes first so that an exception from it ends the
    // request before the setting is read. An absent sid is passed as an empty string.
    UserKeyLocked(address.query[L"sid"]);
    return SettingLocked("offline_code");
  }
  if (address.path == kStylesheetPath) {
    expect_method(L"GET");
    if (address.query[L"version"] != L"1.0") {
      throw CrmError(kDeskKitHttpNotFound, L"HTTP 404: no stylesheet of version '" + address.query[L"version"] + L"'");
    }
    UserKeyLocked(address.query[L"session"]);
    return SettingLocked("stylesheet");
  }
  throw CrmError(kDeskKitHttpNotFound, L"HTTP 404: no web service at " + address.path);
}

// Runs under the lock HttpRequest took. It checks the envelope, then the session, then the
// operation, and throws at the first that fails.
std::wstring EmbeddedCrm::SoapRequest(const HttpCall& call) {
  static std::once_flag init;
  // The flag is static, hence shared by all EmbeddedCrm objects, whereas mutex_ belongs to one
  // object and could not guard this process-wide setup.
  std::call_once(init, [] { xmlInitParser(); });
  const std::string body = WideToUtf8(call.body);
  // No network, no DTD, no entity substitution: the parser's defaults, with
  // network access forbidden outright.
  std::unique_ptr<xmlDoc, DocFree> doc(xmlReadMemory(body.data(), static_cast<int>(body.size()), "request.xml",
                                                     nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) throw CrmError(kDeskKitBadRequest, L"HTTP 400: the SOAP request is not well-formed XML");
  const xmlNode* envelope = xmlDocGetRootElement(doc.get());
  if (!IsElement(envelope, "Envelope", kSoapEnvelopeNamespace)) {
    throw CrmError(kDeskKitBadRequest, L"HTTP 400: the request is no SOAP envelope");
  }
  const std::string enterprise = WideToUtf8(kEnterpriseNamespace);
  const xmlNode* header = Child(envelope, "Header", kSoapEnvelopeNamespace);
  // If the header or either element is missing, session is null and TextOf turns it into an empty
  // session id.
  const xmlNode* session = Child(Child(header, "SessionHeader", enterprise.c_str()), "sessionId", enterprise.c_str());
  // Only the first element in the body is looked at. A missing Body and an empty one both end in
  // the error below.
  const xmlNode* operation = FirstElement(Child(envelope, "Body", kSoapEnvelopeNamespace));
  if (operation == nullptr) throw CrmError(kDeskKitBadRequest, L"HTTP 400: the SOAP body names no operation");
  UserKeyLocked(TextOf(session));
  if (!IsElement(operation, "describeSoftphoneLayout", enterprise.c_str())) {
    throw CrmError(kDeskKitBadRequest, L"INVALID_OPERATION: the SOAP API has no operation " +
                                           Utf8ToWide(reinterpret_cast<const char*>(operation->name)));
  }
  return LayoutReplyLocked();
}

// Builds the reply from the layout table, grouping rows by call type and then by object. Groups
// keep the order in which they first appear, and rows of one group need not be adjacent.
std::wstring EmbeddedCrm::LayoutReplyLocked() const {
  // A preset reply is returned as it is, with no escaping and no look at the table.
  if (layout_reply_) return *layout_reply_;
  struct Section {
    std::wstring object;
    std::vector<std::wstring> items;
  };
  struct CallType {
    std::wstring name;
    std::vector<std::wstring> info_fields;
    std::vector<Section> sections;
  };
  std::vector<CallType> call_types;
  Sql sql(db_, "SELECT call_type, object, field FROM layout ORDER BY seq");
  while (sql.Step()) {
    const std::wstring name = sql.Text(0);
    auto type = std::find_if(call_types.begin(), call_types.end(), [&](const CallType& t) { return t.name == name; });
    if (type == call_types.end()) type = call_types.insert(call_types.end(), CallType{name, {}, {}});
    // A row without an object is an info field of the call type; otherwise it is an item of that
    // object's section. Rows (In, null, A), (In, Contact, B), (Out, null, C), (In, Contact, D)
    // give In with info field A and one Contact section holding B and D, then Out with C.
    if (sql.IsNull(1)) {
      type->info_fields.push_back(sql.Text(2));
      continue;
    }
    const std::wstring object = sql.Text(1);
    auto section = std::find_if(type->sections.begin(), type->sections.end(),
                                [&](const Section& s) { return s.object == object; });
    if (section == type->sections.end()) section = type->sections.insert(type->sections.end(), Section{object, {}});
    section->items.push_back(sql.Text(2));
  }
  std::wstring xml = L"<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope xmlns:soapenv=\"";
  xml += Utf8ToWide(kSoapEnvelopeNamespace);
  // The default namespace puts the unprefixed reply elements into the enterprise namespace, the
  // one the request's operation must be in.
  xml += L"\" xmlns=\"" + std::wstring(kEnterpriseNamespace) + L"\"><soapenv:Body><describeSoftphoneLayoutResponse><result>";
  for (const CallType& type : call_types) {
    xml += L"<callTypes>";
    for (const std::wstring& field : type.info_fields) xml += L"<infoFields><name>" + Escape(field) + L"</name></infoFields>";
    xml += L"<name>" + Escape(type.name) + L"</name>";
    for (const Section& section : type.sections) {
      xml += L"<sections><entityApiName>" + Escape(section.object) + L"</entityApiName>";
      for (const std::wstring& item : section.items) xml += L"<items><itemApiName>" + Escape(item) + L"</itemApiName></items>";
      xml += L"</sections>";
    }
    xml += L"</callTypes>";
  }
  xml += L"</result></describeSoftphoneLayoutResponse></soapenv:Body></soapenv:Envelope>";
  return xml;
}

}  // namespace platform::deskkit
