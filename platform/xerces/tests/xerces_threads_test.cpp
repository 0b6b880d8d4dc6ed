#include "xerces/xerces.h"

#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace x = platform::xerces;

// Message objects are created and destroyed on several threads: the counted
// set-up must stay consistent and parsing and writing must work throughout.
TEST(XercesThreads, ConcurrentHoldsParsesAndWrites) {
  const long baseline = x::HoldCount();
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 200; ++i) {
        x::LibraryHold hold;
        const std::string value = std::to_string(t) + "-" + std::to_string(i);
        x::OutputDocument doc("r");
        doc.AddTextElement(doc.Root(), "v", value);
        auto parsed = x::ParseDocument(doc.Serialize());
        if (parsed == nullptr || x::FromXmlText(parsed->Root()->getTextContent()) != value) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(x::HoldCount(), baseline);
}

}  // namespace
