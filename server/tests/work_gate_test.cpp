// The gate that bounds how many request handlers work at once.

#include "work_gate.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace velmora::server {
namespace {

TEST(WorkGateTest, AdmitsNoMoreThanItsWidthAndTheNextOneAsSoonAsAPlaceIsLeft) {
  WorkGate gate(2);
  WorkGate::Pass first(gate);
  auto second = std::make_unique<WorkGate::Pass>(gate);
  std::atomic<bool> third_inside{false};
  std::thread third([&] {
    const WorkGate::Pass pass(gate);
    third_inside = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(third_inside);
  second.reset();
  third.join();
  EXPECT_TRUE(third_inside);
}

TEST(WorkGateTest, LeavingEarlyFreesThePlaceOnce) {
  WorkGate gate(1);
  {
    WorkGate::Pass pass(gate);
    pass.leave();
    const WorkGate::Pass next(gate);  // would wait forever if the place were still taken
    pass.leave();                     // a second leave must not free a place it does not hold
  }
  std::vector<std::thread> waiting;
  std::atomic<int> inside{0};
  std::atomic<int> crowded{0};  // times a handler found another one inside
  for (int i = 0; i < 8; ++i) {
    waiting.emplace_back([&] {
      const WorkGate::Pass pass(gate);
      if (++inside > 1) ++crowded;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      --inside;
    });
  }
  for (auto& thread : waiting) thread.join();
  EXPECT_EQ(crowded, 0);
}

}  // namespace
}  // namespace velmora::server
