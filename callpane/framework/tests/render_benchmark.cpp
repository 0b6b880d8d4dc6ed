// Renders a busy softphone (three lines with parties, related objects and
// call logs, five previous calls) through the framework, and builds and
// serialises the same document with bare libxml2; prints the ratio of the two.
#include <benchmark/benchmark.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "callpane/framework/agent.h"
#include "callpane/framework/call_log.h"
#include "callpane/framework/dom.h"
#include "callpane/framework/party.h"
#include "callpane/framework/related_objects.h"
#include "callpane/framework/user_interface.h"
#include "testing/sandbox.h"
#include "text/wtext.h"

namespace {

struct KeepLast : ICTIAdapterCallback {
  // Keeps only the newest document; each refresh replaces the one before.
  void SendUIXML(std::wstring xml) override { last = std::move(xml); }
  std::wstring last;
};

// The softphone with its parties, which the benchmark owns.
struct BusySoftphone {
  // Must precede ui, whose constructor receives its address.
  KeepLast callback;
  CCTIUserInterface ui{&callback, 3};
  // Lines are given bare pointers to these parties, so a party must stay here for as long as its
  // line may render it.
  std::vector<std::unique_ptr<CCTIParty>> parties;
};

std::unique_ptr<CCTIRelatedObjectSet> Contacts(int line) {
  auto set = std::make_unique<CCTIRelatedObjectSet>(L"CONTACT", L"Contact", L"Contacts");
  for (int i = 1; i <= 2; ++i) {
    const std::wstring id = platform::FormatWide(L"0030000000%02d%03dAAA", line, i);
    auto contact = std::make_unique<CCTIRelatedObject>(id, platform::FormatWide(L"Contact %d-%d", line, i));
    contact->AddField(std::make_unique<CCTIField>(L"Phone", L"Phone", L"+1 (555) 010-0199"));
    contact->AddField(std::make_unique<CCTIField>(L"Email", L"Email", L"someone@example.com"));
    // The ampersand and quotes make both renderers do escaping work; the account name adds angle
    // brackets and a non-ASCII letter.
    contact->AddField(std::make_unique<CCTIField>(L"Title", L"Title", L"Purchasing & \"Supply\""));
    set->AddRelatedObject(std::move(contact));
  }
  return set;
}

std::unique_ptr<CCTIRelatedObjectSet> Accounts(int line) {
  auto set = std::make_unique<CCTIRelatedObjectSet>(L"ACCOUNT", L"Account", L"Accounts");
  auto account = std::make_unique<CCTIRelatedObject>(platform::FormatWide(L"0010000000%02d001", line),
                                                     L"M\u00fcller <Holdings>");
  account->AddField(std::make_unique<CCTIField>(L"Industry", L"Industry", L"Manufacturing"));
  set->AddRelatedObject(std::move(account));
  return set;
}

// Fills the log before passing it to the interface. The pointer is also returned so that Build can
// save the log as a previous call. The record ids repeat those from Contacts and Accounts for the
// same line.
CCTICallLog* NewCallLog(CCTIUserInterface& ui, int line, const std::wstring& call_id) {
  auto* log = new CCTICallLog(&ui, L"Call 3/7/2026 2:05 PM", line, true);
  log->SetCallObjectId(call_id);
  log->SetEstablished(true);
  log->SetAttachedToCall(false);
  for (int i = 1; i <= 2; ++i) {
    std::wstring who = platform::FormatWide(L"0030000000%02d%03dAAA", line, i);
    log->AddLogObject(who, L"Contact", platform::FormatWide(L"Contact %d-%d", line, i), L"CONTACT", false, i == 1);
  }
  std::wstring what = platform::FormatWide(L"0010000000%02d001", line);
  log->AddLogObject(what, L"Account", L"M\u00fcller Holdings", L"ACCOUNT", false, true);
  log->SetComments(L"Asked for a call back on Monday; prefers e-mail.");
  ui.AddCallLog(log);
  return log;
}

void Build(BusySoftphone& phone) {
  CCTIUserInterface& ui = phone.ui;
  ui.CreateControls();
  ui.SetLogoImageUrl(L"/img/logo.gif");
  // Has to come before SetInfoFields below. IVR_ACCOUNT is not in the layout given there, and
  // without a label it would be dropped from the document.
  ui.SetInfoFieldLabel(L"IVR_ACCOUNT", L"Account number");
  ui.SetWrapupReasonCodes({{L"SALE", L"Sale"}, {L"CALLBACK", L"Call back"}, {L"NO_SALE", L"No sale"}});
  ui.SetAvailableAgentStates(kAgentBusy, {kAgentReady, kAgentNotReady, kAgentBusy, kAgentLogout});
  for (int n = 1; n <= 3; ++n) {
    CCTILine* line = ui.GetLine(n);
    const std::wstring call_id = platform::FormatWide(L"call-%d", n);
    line->SetCallObjectId(call_id);
    line->SetState(n == 2 ? kLineOnHold : kLineOnCall);
    line->StartCallTimer();
    if (n == 2) line->StartHoldTimer();
    line->ShowButtons({kButtonRelease, kButtonHold, kButtonTransfer, kButtonConference, kButtonNewLine});
    for (int p = 0; p < 2; ++p) {
      const std::wstring number = platform::FormatWide(L"555010%d%d", n, p);
      auto party = std::make_unique<CCTIParty>(&ui, number, p == 0 ? kPartyNone : kPartyConferencedParty);
      party->SetInfoFields({{L"ANI", number}, {L"DNIS", L"8005550100"}, {L"IVR_ACCOUNT", L"42-17"}},
                           {L"ANI", L"DNIS"});
      CTIRelatedObjectSetList sets;
      sets.push_back(Contacts(n));
      sets.push_back(Accounts(n));
      party->AddRelatedObjectSets(std::move(sets));
      line->AddParty(party.get(), 0);
      // Moving the unique_ptr leaves the party at its address, so the pointer the line received
      // just before stays valid.
      phone.parties.push_back(std::move(party));
    }
    NewCallLog(ui, n, call_id);
  }
  for (int i = 1; i <= 5; ++i) ui.SaveCallLog(NewCallLog(ui, 1, platform::FormatWide(L"old-%d", i)), true);
  ui.ShowWrapupReasonCodes();
  ui.SetSectionsVisible(true, true, true, true);
  ui.SetLoggedIn(true);
}

// The rendered document as a plain tree, from which bare libxml2 builds it.
struct Element {
  std::wstring name;
  // A vector of pairs keeps document order, so the bare side writes attributes in the same
  // sequence as the framework.
  std::vector<std::pair<std::wstring, std::wstring>> attributes;
  std::vector<Element> children;
};

// Copies a node and, by recursion, everything below it into plain values. Names, attributes and
// children are kept; text content is not.
Element ReadTree(IXMLDOMNode* node) {
  using platform::com::BStr;
  using platform::com::ComPtr;
  Element element;
  BStr name;
  node->get_nodeName(&name);
  element.name = name.Text();
  ComPtr<IXMLDOMNamedNodeMap> attributes;
  node->get_attributes(&attributes);
  // Stays zero for a node that has no attribute map, so the loop is skipped.
  LONG count = 0;
  if (attributes) attributes->get_length(&count);
  for (LONG i = 0; i < count; ++i) {
    ComPtr<IXMLDOMNode> attribute;
    attributes->get_item(i, &attribute);
    BStr attribute_name;
    attribute->get_nodeName(&attribute_name);
    BStr value;
    attribute->get_text(&value);
    element.attributes.emplace_back(attribute_name.Text(), value.Text());
  }
  ComPtr<IXMLDOMNode> child;
  node->get_firstChild(&child);
  while (child) {
    element.children.push_back(ReadTree(child.Get()));
    // The sibling goes into its own pointer because child must stay alive during the call that
    // asks it for the next node.
    ComPtr<IXMLDOMNode> next;
    child->get_nextSibling(&next);
    child = next;
  }
  return element;
}

Element ParseDocument(const std::wstring& xml) {
  platform::com::ComPtr<IXMLDOMDocument> document = cti::dom::CreateDocument();
  VARIANT_BOOL ok = VARIANT_FALSE;
  document->loadXML(platform::com::BStr(xml).Get(), &ok);
  platform::com::ComPtr<IXMLDOMElement> root;
  document->get_documentElement(&root);
  // The tree holds copies only, so the document can be released on return.
  return ReadTree(root.Get());
}

// The result points into the argument. Callers pass temporaries, which live until the end of the
// full expression, and the libxml2 calls there copy the text. The pointer must not be stored.
const xmlChar* X(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }

// Converts to UTF-8 while building, so that cost is part of the measured time. Attribute values
// are passed raw, as libxml2 escapes them on saving. xmlAddChild makes each child part of its
// parent, to be freed with it.
xmlNodePtr BuildBare(xmlDocPtr document, const Element& element) {
  xmlNodePtr node = xmlNewDocNode(document, nullptr, X(platform::WideToUtf8(element.name)), nullptr);
  for (const auto& [name, value] : element.attributes) {
    xmlNewProp(node, X(platform::WideToUtf8(name)), X(platform::WideToUtf8(value)));
  }
  for (const Element& child : element.children) xmlAddChild(node, BuildBare(document, child));
  return node;
}

std::wstring SerialiseBare(const Element& root) {
  xmlDocPtr document = xmlNewDoc(X("1.0"));
  // Without a document encoding libxml2 writes non-ASCII as character references.
  document->encoding = xmlStrdup(X("UTF-8"));
  xmlNodePtr node = BuildBare(document, root);
  // Once attached, the whole tree is freed with the document.
  xmlDocSetRootElement(document, node);
  xmlBufferPtr buffer = xmlBufferCreate();
  // The XML declaration is left out, since it would make the text longer than the framework's and
  // fail the length check.
  xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL);
  xmlSaveTree(save, node);
  // Closing flushes pending output, so the buffer must not be read before this.
  xmlSaveClose(save);
  std::wstring text = platform::Utf8ToWide(reinterpret_cast<const char*>(xmlBufferContent(buffer)));
  xmlBufferFree(buffer);
  xmlFreeDoc(document);
  return text;
}

BusySoftphone* Phone() {
  // Built once, on first use, and shared by both benchmarks. It is never deleted, so nothing is
  // torn down at exit after the sandbox in main has gone.
  static BusySoftphone* phone = [] {
    auto* built = new BusySoftphone;
    Build(*built);
    return built;
  }();
  return phone;
}

void BM_FrameworkRender(benchmark::State& state) {
  BusySoftphone* phone = Phone();
  for (auto _ : state) {
    // Rendering ends in SendUIXML, which leaves the text in callback.last.
    phone->ui.UIRefresh();
    benchmark::DoNotOptimize(phone->callback.last.data());
  }
  state.counters["chars"] = static_cast<double>(phone->callback.last.size());
}
BENCHMARK(BM_FrameworkRender);

void BM_BareLibxml2(benchmark::State& state) {
  BusySoftphone* phone = Phone();
  // Produces a document even when a filter has left out the framework benchmark. Refreshing and
  // parsing happen before the loop and are not timed.
  phone->ui.UIRefresh();
  const Element tree = ParseDocument(phone->callback.last);
  std::wstring text;
  for (auto _ : state) {
    text = SerialiseBare(tree);
    benchmark::DoNotOptimize(text.data());
  }
  // Both sides write the same document, up to the timers' readings.
  if (text.size() != phone->callback.last.size()) state.SkipWithError("the bare document differs");
  state.counters["chars"] = static_cast<double>(text.size());
}
BENCHMARK(BM_BareLibxml2);

// Prints the ratio of the two after the usual report.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Aggregates such as mean and median are passed over. With repetitions the last run of a
      // name replaces the earlier ones.
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Prints the ratio last, when both times are known. A filtered-out or failed benchmark has no
  // entry, and then the line is omitted; the zero test guards the division. For example, 300
  // against 100 prints 3.00, meaning the framework takes three times as long.
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto framework = times_.find("BM_FrameworkRender");
    const auto bare = times_.find("BM_BareLibxml2");
    if (framework == times_.end() || bare == times_.end() || bare->second <= 0) return;
    std::printf("framework rendering / bare libxml2: %.2f\n", framework->second / bare->second);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Created before any benchmark runs, and so before Phone builds the softphone.
  platform::testing::Sandbox sandbox;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
