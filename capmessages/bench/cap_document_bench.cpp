// What the hardened parse, the walk into pairs and the recognition of a
// received callUpdate cost against a bare Xerces DOM parse of the same
// bytes, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>

#include "capmessages/session_messages.h"
#include "xerces/xerces.h"

namespace {

using namespace XERCES_CPP_NAMESPACE;

const std::string kCallUpdate =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<KestrovaDocument protocol=\"CAP\" version=\"13.0\"><command commandType=\"callUpdate\"><commandData>"
    "<user userUid=\"5550100@example.net\" userType=\"CallClient\"><call>"
    "<callId>callhalf-4114572:0</callId><extTrackingId>82:1</extTrackingId><appearance>1</appearance>"
    "<personality>2</personality><state>1</state><releaseCause>0</releaseCause>"
    "<remoteCountryCode>1</remoteCountryCode><remoteNumber>+15551234567</remoteNumber>"
    "<remoteName>Bo &amp; Co Ltd</remoteName><localAltType>0</localAltType></call>"
    "<monitoredUserUid>5550100@example.net</monitoredUserUid><department>Support</department>"
    "</user></commandData></command></KestrovaDocument>\n";

// A DOM parse with Xerces' defaults and nothing else: no hardening, no walk.
bool BareParse(const std::string& text) {
  auto* ls = DOMImplementationRegistry::getDOMImplementation(u"LS");
  DOMLSParser* parser = ls->createLSParser(DOMImplementationLS::MODE_SYNCHRONOUS, nullptr);
  MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), u"KestrovaDocument", false);
  Wrapper4InputSource input(&source, false);
  const bool parsed = parser->parse(&input) != nullptr;
  parser->release();
  return parsed;
}

// What EventHub's factory does with a received document, less the COM
// object: parse, walk, recognise, apply the pairs.
bool CapParseAndRecognise(const std::string& text) {
  capmessages::CProxyMessage reader;
  reader.LoadXML(text);
  if (reader.ParseCommandType() != cmd_exec_callUpdate) return false;
  capmessages::CCallUpdate update;
  update.SetValues(reader.pairs);
  return update.callId == "callhalf-4114572:0";
}

void BM_BareXercesParse(benchmark::State& state) {
  platform::xerces::LibraryHold hold;
  for (auto _ : state) {
    if (!BareParse(kCallUpdate)) state.SkipWithError("bare parse failed");
  }
  state.counters["docs_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareXercesParse);

void BM_CapParseAndRecognise(benchmark::State& state) {
  platform::xerces::LibraryHold hold;
  for (auto _ : state) {
    if (!CapParseAndRecognise(kCallUpdate)) state.SkipWithError("callUpdate not recognised");
  }
  state.counters["docs_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CapParseAndRecognise);

// Both, interleaved in every iteration so that they see the same machine
// state; the iteration time is the CapMessages path.
void BM_CapVersusBareXerces(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  platform::xerces::LibraryHold hold;
  std::chrono::duration<double> bare{0};
  std::chrono::duration<double> cap{0};
  for (auto _ : state) {
    const auto start = Clock::now();
    const bool bare_ok = BareParse(kCallUpdate);
    const auto middle = Clock::now();
    const bool cap_ok = CapParseAndRecognise(kCallUpdate);
    const auto end = Clock::now();
    if (!bare_ok || !cap_ok) state.SkipWithError("parse failed");
    bare += middle - start;
    cap += end - middle;
    state.SetIterationTime(std::chrono::duration<double>(end - middle).count());
  }
  const double documents = static_cast<double>(state.iterations());
  state.counters["bare_docs_per_s"] = benchmark::Counter(documents / bare.count());
  state.counters["cap_docs_per_s"] = benchmark::Counter(documents / cap.count());
  state.counters["cap_time_over_bare"] = benchmark::Counter(cap.count() / bare.count());
}
BENCHMARK(BM_CapVersusBareXerces)->UseManualTime();

}  // namespace

