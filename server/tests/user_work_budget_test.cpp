// The per-user budget that keeps one account's heavy work from taking everyone's places.

#include "user_work_budget.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace velmora::server {
namespace {

using std::chrono::milliseconds;

constexpr std::int64_t kAlice = 1;
constexpr std::int64_t kBob = 2;

// Work of one user on a thread of its own: takes a ticket, notes that it got in, gives it back.
class WorkOnAnotherThread {
 public:
  WorkOnAnotherThread(UserWorkBudget& budget, std::int64_t user)
      : thread_([this, &budget, user] {
          const UserWorkBudget::Ticket ticket(budget, user);
          got_in_ = true;
        }) {}
  ~WorkOnAnotherThread() { thread_.join(); }
  WorkOnAnotherThread(const WorkOnAnotherThread&) = delete;
  WorkOnAnotherThread& operator=(const WorkOnAnotherThread&) = delete;

  // Whether it got in within `wait`; a test that says no must free a place before it ends.
  bool got_in_within(milliseconds wait) const {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (!got_in_ && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(milliseconds(1));
    }
    return got_in_;
  }

 private:
  std::atomic<bool> got_in_{false};
  std::thread thread_;
};

// The user's next work waits while that user's places are held, and goes in once `free_place`
// gives one back.
void expect_next_waits_until(UserWorkBudget& budget, std::int64_t user,
                             const std::function<void()>& free_place) {
  const WorkOnAnotherThread next(budget, user);
  EXPECT_FALSE(next.got_in_within(milliseconds(50)));
  free_place();
  EXPECT_TRUE(next.got_in_within(milliseconds(2000)));
}

TEST(UserWorkBudgetTest, AUsersWorkPastTheBudgetWaitsForThatUsersOwnAndNoOneElses) {
  struct Case {
    std::size_t per_user;
  };
  for (const Case c : {Case{1}, Case{2}, Case{3}}) {
    SCOPED_TRACE(c.per_user);
    UserWorkBudget budget(c.per_user);
    std::vector<std::unique_ptr<UserWorkBudget::Ticket>> alice;
    for (std::size_t i = 0; i < c.per_user; ++i) {
      alice.push_back(std::make_unique<UserWorkBudget::Ticket>(budget, kAlice));
    }
    // Bob goes straight in while Alice's budget is full.
    EXPECT_TRUE(WorkOnAnotherThread(budget, kBob).got_in_within(milliseconds(2000)));
    expect_next_waits_until(budget, kAlice, [&] { alice.pop_back(); });
  }
}

TEST(UserWorkBudgetTest, LeavingEarlyGivesThePlaceBackOnce) {
  UserWorkBudget budget(1);
  UserWorkBudget::Ticket first(budget, kAlice);
  first.leave();
  auto second = std::make_unique<UserWorkBudget::Ticket>(budget, kAlice);  // waits if still held
  first.leave();  // must not give back the place `second` holds
  expect_next_waits_until(budget, kAlice, [&] { second.reset(); });
}

TEST(UserWorkBudgetTest, NeverRunsMoreThanTheBudgetOfOneUserAndForgetsUsersWithNothingGoing) {
  UserWorkBudget budget(2);
  std::atomic<int> going{0};
  std::atomic<int> most{0};
  std::vector<std::thread> work;
  for (int i = 0; i < 12; ++i) {
    work.emplace_back([&, i] {
      const UserWorkBudget::Ticket ticket(budget, i % 2 == 0 ? kAlice : kBob + i);
      if (i % 2 != 0) return;
      const int now = ++going;
      for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
      }
      std::this_thread::sleep_for(milliseconds(20));
      --going;
    });
  }
  for (auto& thread : work) thread.join();
  EXPECT_EQ(most, 2);
  EXPECT_EQ(budget.busy_users(), 0u);
}

}  // namespace
}  // namespace velmora::server
