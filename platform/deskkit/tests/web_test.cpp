// The CRM's web routes through the session's HTTP requests, and the
// stylesheet that it serves.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include "com/support.h"
#include "deskkit/deskkit.h"
#include "deskkit/embedded_crm.h"
#include "text/wtext.h"

namespace platform::deskkit {
namespace {

using com::BStr;
using com::ComPtr;
using com::Variant;

const std::wstring kInstance = L"https://demo.cirrela.test";

// Builds the envelope that the layout route accepts. The session id goes in without escaping,
// which one refusal case uses to smuggle in an entity reference, and the operation can be replaced
// to ask for something that is not served.
std::wstring LayoutRequest(const std::wstring& session_id, const std::wstring& operation = L"describeSoftphoneLayout") {
  return L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         L"<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         L"xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
         L"<soapenv:Header><CallOptions xmlns=\"" + std::wstring(kPartnerNamespace) + L"\"><client>Kestrova/</client></CallOptions>"
         L"<ns1:SessionHeader soapenv:mustUnderstand=\"0\" xmlns:ns1=\"" + std::wstring(kEnterpriseNamespace) + L"\">"
         L"<ns1:sessionId>" + session_id + L"</ns1:sessionId></ns1:SessionHeader></soapenv:Header>"
         L"<soapenv:Body><" + operation + L" xmlns=\"" + std::wstring(kEnterpriseNamespace) + L"\"/></soapenv:Body>"
         L"</soapenv:Envelope>";
}

// Texts of the nodes that an XPath selects, in document order.
std::vector<std::wstring> Select(const std::wstring& xml, const char* xpath) {
  const std::string utf8 = WideToUtf8(xml);
  // The length is passed because the parser reads a memory block, and XML_PARSE_NONET keeps it
  // from fetching anything over the network.
  xmlDoc* doc = xmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), "reply.xml", nullptr, XML_PARSE_NONET);
  EXPECT_NE(doc, nullptr);
  std::vector<std::wstring> texts;
  // A reply that is not well-formed XML is reported above and then yields an empty list, as an
  // ASSERT cannot be used in a function that returns a value.
  if (doc == nullptr) return texts;
  xmlXPathContext* context = xmlXPathNewContext(doc);
  xmlXPathObject* result = xmlXPathEvalExpression(BAD_CAST xpath, context);
  // A bad expression gives a null result, and an expression without matches may have no node set;
  // both end as an empty list.
  for (int i = 0; result && result->nodesetval && i < result->nodesetval->nodeNr; ++i) {
    // xmlNodeGetContent returns a new string with entities resolved, which the caller must free
    // once it has been copied.
    xmlChar* text = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
    texts.push_back(Utf8ToWide(reinterpret_cast<const char*>(text)));
    xmlFree(text);
  }
  // The result and the context point into the document, so the document is freed last.
  xmlXPathFreeObject(result);
  xmlXPathFreeContext(context);
  xmlFreeDoc(doc);
  return texts;
}

// The fixture never gives session_ a session id. Each web route must therefore find the id in the
// request itself, in the SOAP header or in the address, and a test that leaves it out can expect a
// refusal.
class DeskKitWeb : public ::testing::Test {
 protected:
  void SetUp() override {
    crm_ = EmbeddedCrm::CreateInMemory();
    sid_ = crm_->StartSession(crm_->AddRecord(L"User", {}));
    // The CRM must be installed before the session is created on the next line. A failed ASSERT in
    // SetUp also keeps gtest from running the test body with an empty session_.
    InstallCrm(crm_);
    ASSERT_EQ(session_.CreateInstance(kSessionProgId), S_OK);
  }
  void TearDown() override { InstallCrm(nullptr); }

  // The soap argument is passed on as a Variant so that tests can send true, false, no value or a
  // wrong type. The reply is overwritten on failure too, so an earlier answer cannot be mistaken
  // for the current one.
  HRESULT Request(const std::wstring& url, const wchar_t* method, const std::wstring& body, const Variant& soap,
                  std::wstring* reply) {
    BStr text;
    const HRESULT hr = session_->HttpRequest(BStr(url).Get(), BStr(method).Get(), BStr(body).Get(), BStr(L"").Get(), 0,
                                             0, soap.Get(), &text);
    *reply = text.Text();
    return hr;
  }
  LONG Error() {
    LONG number = 0;
    session_->get_ErrorNumber(&number);
    return number;
  }

  std::shared_ptr<EmbeddedCrm> crm_;
  std::wstring sid_;
  ComPtr<ICirlaSession> session_;
};

TEST_F(DeskKitWeb, TheSoftphoneLayoutThroughTheSoapApi) {
  // The two Contact items are separated by an Account item on purpose. The reply must collect them
  // in one section, and the sections follow the first use of each object: Contact, then Account.
  crm_->AddLayoutInfoField(L"Inbound", L"ANI");
  crm_->AddLayoutItem(L"Inbound", L"Contact", L"Phone");
  crm_->AddLayoutItem(L"Inbound", L"Account", L"Name");
  // The markup characters in this name come back intact below only if the reply escapes them.
  crm_->AddLayoutItem(L"Inbound", L"Contact", L"Name & <Title>");
  crm_->AddLayoutItem(L"Outbound", L"Lead", L"Company");
  std::wstring reply;
  ASSERT_EQ(Request(kInstance + kSoapApiPath, L"POST", LayoutRequest(sid_), Variant(true), &reply), S_OK);

  // The queries with which the softphone reads it.
  EXPECT_EQ(Select(reply, "//*[name() = 'callTypes']/*[name() = 'name']/text()"),
            (std::vector<std::wstring>{L"Inbound", L"Outbound"}));
  EXPECT_EQ(Select(reply, "//*[name() = 'callTypes'][1]/*[name() = 'infoFields']/*[name() = 'name']/text()"),
            (std::vector<std::wstring>{L"ANI"}));
  EXPECT_EQ(Select(reply, "//*[name() = 'callTypes'][1]/*[name() = 'sections']/*[name() = 'entityApiName']/text()"),
            (std::vector<std::wstring>{L"Contact", L"Account"}));
  EXPECT_EQ(Select(reply, "//*[name() = 'callTypes'][1]/*[name() = 'sections'][1]/*[name() = 'items']/*[name() = "
                          "'itemApiName']/text()"),
            (std::vector<std::wstring>{L"Phone", L"Name & <Title>"}));
  const auto journal = crm_->Journal();
  // The journal keeps the method, the address and the body exactly as sent, so tests of callers
  // can check their requests there.
  EXPECT_EQ(journal.back().detail, L"POST " + kInstance + kSoapApiPath);
  EXPECT_EQ(journal.back().body, LayoutRequest(sid_));

  // From here the given text is returned as it is, even though it is not SOAP, and the call still
  // succeeds. This lets tests feed callers a broken layout.
  crm_->SetLayoutReply(L"<not-soap/>");
  ASSERT_EQ(Request(kInstance + kSoapApiPath, L"POST", LayoutRequest(sid_), Variant(true), &reply), S_OK);
  EXPECT_EQ(reply, L"<not-soap/>");
}

TEST_F(DeskKitWeb, TheSoapApiRefusesWhatItDoesNotServe) {
  struct Case {
    std::wstring url;
    const wchar_t* method;
    std::wstring body;
    bool soap;
    LONG error;
  };
  const std::wstring api = kInstance + kSoapApiPath;
  // Most rows change one thing in a request that would otherwise be accepted, such as the session,
  // the SOAP flag, the method or the operation. In the last row 38 is the length of the XML
  // declaration, so the DOCTYPE lands between it and the envelope; the entity stays unresolved and
  // the request fails for its session id.
  const Case cases[] = {
      {api, L"POST", LayoutRequest(L"00Dnot-a-session"), true, kDeskKitInvalidSession},
      {api, L"POST", LayoutRequest(L""), true, kDeskKitInvalidSession},
      {api, L"POST", LayoutRequest(sid_), false, kDeskKitBadRequest},
      {api, L"GET", L"", true, kDeskKitBadRequest},
      {api, L"POST", L"<soapenv:Envelope", true, kDeskKitBadRequest},
      {api, L"POST", L"<Envelope/>", true, kDeskKitBadRequest},
      {api, L"POST", LayoutRequest(sid_, L"deleteEverything"), true, kDeskKitBadRequest},
      {kInstance + L"/services/Soap/c/99.0", L"POST", LayoutRequest(sid_), true, kDeskKitHttpNotFound},
      // An entity that names a file is never read.
      {api, L"POST",
       LayoutRequest(L"&x;").insert(38, L"<!DOCTYPE e [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"), true,
       kDeskKitInvalidSession},
  };
  for (const Case& c : cases) {
    std::wstring reply;
    EXPECT_EQ(Request(c.url, c.method, c.body, Variant(c.soap), &reply), E_FAIL) << c.url << L" " << c.body;
    EXPECT_EQ(Error(), c.error) << c.body;
    // A refused request hands back no partial reply; the reason is found only in the session's
    // error number.
    EXPECT_TRUE(reply.empty());
  }
}

TEST_F(DeskKitWeb, ThePasswordCodeServletNeedsTheSession) {
  crm_->SetOfflineCode(L"c0de");
  const std::wstring address = kInstance + kOfflineCodePath;
  std::wstring reply;
  EXPECT_EQ(Request(address, L"GET", L"", Variant(), &reply), E_FAIL);
  EXPECT_EQ(Error(), kDeskKitInvalidSession);

  // The parameter is stored in the session under this address. The next requests pass the same
  // plain address as the failed one, and the session adds the sid to them.
  ASSERT_EQ(session_->SetUrlParameter(BStr(address).Get(), BStr(L"sid").Get(), BStr(sid_).Get()), S_OK);
  ASSERT_EQ(Request(address, L"GET", L"", Variant(), &reply), S_OK);
  EXPECT_EQ(reply, L"c0de");
  // The session id is still in place, so it is the method that is refused.
  EXPECT_EQ(Request(address, L"POST", L"", Variant(), &reply), E_FAIL);

  crm_->SetOfflineCode(L"");
  // Having no code set is not an error: the request succeeds with an empty reply, which callers
  // must tell apart from a failed call by the HRESULT.
  ASSERT_EQ(Request(address, L"GET", L"", Variant(), &reply), S_OK);
  EXPECT_EQ(reply, L"");
}

TEST_F(DeskKitWeb, TheStylesheetServlet) {
  crm_->SetStylesheet(L"<xsl:stylesheet/>");
  // This route takes the session id from a parameter named session in the address itself, so no
  // SetUrlParameter call is needed.
  const std::wstring address = kInstance + kStylesheetPath + L"?version=1.0&session=";
  std::wstring reply;
  ASSERT_EQ(Request(address + sid_, L"GET", L"", Variant(), &reply), S_OK);
  EXPECT_EQ(reply, L"<xsl:stylesheet/>");
  EXPECT_EQ(Request(address + L"unknown", L"GET", L"", Variant(), &reply), E_FAIL);
  EXPECT_EQ(Error(), kDeskKitInvalidSession);
  // The session id is valid here, so the "not found" number can only come from the version.
  EXPECT_EQ(Request(kInstance + kStylesheetPath + L"?version=2.0&session=" + sid_, L"GET", L"", Variant(), &reply),
            E_FAIL);
  EXPECT_EQ(Error(), kDeskKitHttpNotFound);
}

TEST_F(DeskKitWeb, OtherAddressesAreNotFound) {
  std::wstring reply;
  EXPECT_EQ(Request(kInstance + L"/home/home.jsp", L"GET", L"", Variant(), &reply), E_FAIL);
  EXPECT_EQ(Error(), kDeskKitHttpNotFound);
  // An address with another scheme is a bad request, not a missing page, and no file is read.
  EXPECT_EQ(Request(L"file:///etc/passwd", L"GET", L"", Variant(), &reply), E_FAIL);
  EXPECT_EQ(Error(), kDeskKitBadRequest);
  // The SOAP flag may be a boolean or left empty; an integer is refused as an invalid argument.
  EXPECT_EQ(Request(kInstance, L"GET", L"", Variant(int32_t{1}), &reply), E_INVALIDARG);

  // No sid is sent, which would normally give the invalid-session error. Getting the injected
  // number instead shows that the fault is applied before the route checks the session.
  crm_->InjectFault({Operation::kHttpRequest, L"OfflineCode", 0, 1});
  EXPECT_EQ(Request(kInstance + kOfflineCodePath, L"GET", L"", Variant(), &reply), E_FAIL);
  EXPECT_EQ(Error(), kDeskKitInjectedFault);
}

// The demo stylesheet turns a softphone document into the softphone's HTML.
TEST(DeskKitStylesheet, RendersTheSoftphone) {
  // This CRM is not installed and no COM session is used; it only supplies the demo stylesheet.
  auto crm = EmbeddedCrm::CreateInMemory();
  crm->LoadDemoData();
  const std::string stylesheet = WideToUtf8(crm->Stylesheet());
  const std::string softphone =
      "<CTIUserInterface LOGGED_IN=\"true\"><CTIStaticText ERROR=\"false\" ID=\"LOGGED_IN\"/>"
      "<CTIForm><CTIEditBox ID=\"AGENT_ID\" LABEL=\"Agent\" VALUE=\"alex\"/>"
      "<CTIEditBox ID=\"PASSWORD\" LABEL=\"Password\" PASSWORD=\"true\" VALUE=\"secret\"/>"
      "<CTIButton ID=\"LOGIN\" LABEL=\"Log in\" LONG_STYLE=\"true\"/></CTIForm>"
      "<CTIAgent><CTIAgentState ID=\"NOT_READY\" LABEL=\"Not Ready\" ORDER=\"2\"/>"
      "<CTIAgentState ID=\"READY\" LABEL=\"Ready\" ORDER=\"1\" SELECTED=\"true\"/></CTIAgent>"
      "<CTILine ALLOW_ALTERNATE=\"false\" ALLOW_DIALPAD=\"false\" LINE_NUMBER=\"1\" STATE=\"RINGING\">"
      "<CTIParty ANI=\"4155550100\" TYPE=\"2\"><CTIInfoField ID=\"ANI\" VALUE=\"4155550100\"/>"
      "<CTIRelatedObjectSet ID=\"CONTACT\" LABEL=\"Contact\"><CTIRelatedObject ID=\"0035g00000Gh002AAA\" "
      "LABEL=\"Grace Hopper\"><CTIField ID=\"Title\" LABEL=\"Title\" VALUE=\"Head of Purchasing\"/>"
      "</CTIRelatedObject></CTIRelatedObjectSet></CTIParty>"
      "<CTIButton COLOR=\"green\" ID=\"ANSWER\" LONG_STYLE=\"true\"/><CTIStaticText ID=\"\"/></CTILine>"
      "<CTILogo/></CTIUserInterface>";

  xmlDoc* style_doc = xmlReadMemory(stylesheet.data(), static_cast<int>(stylesheet.size()), "softphone.xsl", nullptr,
                                    XML_PARSE_NONET);
  ASSERT_NE(style_doc, nullptr);
  // On success the stylesheet takes over style_doc, which is why the document is not freed
  // separately at the end.
  xsltStylesheet* style = xsltParseStylesheetDoc(style_doc);
  ASSERT_NE(style, nullptr);
  xmlDoc* input = xmlReadMemory(softphone.data(), static_cast<int>(softphone.size()), "softphone.xml", nullptr,
                                XML_PARSE_NONET);
  ASSERT_NE(input, nullptr);
  xsltSecurityPrefs* prefs = xsltNewSecurityPrefs();
  // Forbids the transform to touch files or the network, so the stylesheet has to work from the
  // input document alone.
  for (xsltSecurityOption option : {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
                                    XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK}) {
    xsltSetSecurityPrefs(prefs, option, xsltSecurityForbid);
  }
  xsltTransformContext* context = xsltNewTransformContext(style, input);
  xsltSetCtxtSecurityPrefs(prefs, context);
  // The context must be passed here, since the restrictions are attached to it and would not apply
  // to a run with a context of its own.
  xmlDoc* output = xsltApplyStylesheetUser(style, input, nullptr, nullptr, nullptr, context);
  ASSERT_NE(output, nullptr);
  xmlChar* html = nullptr;
  int size = 0;
  // Saving through the stylesheet follows its own output settings, so the text checked is what a
  // user of the stylesheet would get. The buffer is copied into a string by size and then freed.
  ASSERT_EQ(xsltSaveResultToString(&html, &size, output, style), 0);
  const std::string text(reinterpret_cast<const char*>(html), static_cast<size_t>(size));
  xmlFree(html);
  xmlFreeDoc(output);
  // The context refers to both the stylesheet and the input, so it is released before them.
  xsltFreeTransformContext(context);
  xsltFreeSecurityPrefs(prefs);
  xmlFreeDoc(input);
  xsltFreeStylesheet(style);

  // Searching backwards from position 0 can match only at the start, so nothing, not even an XML
  // declaration, may come before the div.
  EXPECT_EQ(text.rfind("<div class=\"ctiSoftphone\"", 0), 0u) << text;
  EXPECT_NE(text.find("Logged in."), std::string::npos);
  // The button element has no line number of its own; the stylesheet must take the 1 from the line
  // around it.
  EXPECT_NE(text.find("'ANSWER?LINE_NUMBER=1'"), std::string::npos) << text;
  // The login command reads the edit boxes when the button is clicked, so it sends what the user
  // typed. The ampersand appears as an entity because the script sits inside an HTML attribute.
  EXPECT_NE(text.find("'LOGIN?'+'AGENT_ID='+encodeURIComponent(document.getElementById('ctiField_AGENT_ID').value)"
                      "+'&amp;PASSWORD='"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("secret"), std::string::npos);  // a password box is never filled
  // The input lists NOT_READY first with ORDER 2 and READY second with ORDER 1, so keeping the
  // document order would fail this check.
  EXPECT_LT(text.find("value=\"READY\""), text.find("value=\"NOT_READY\""));  // by ORDER
  EXPECT_NE(text.find("Grace Hopper"), std::string::npos);
  EXPECT_NE(text.find("Head of Purchasing"), std::string::npos);
}

}  // namespace
}  // namespace platform::deskkit
