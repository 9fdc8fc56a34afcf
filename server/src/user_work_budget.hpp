#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace velmora::server {

// Lets each user have at most `per_user` pieces of work going at once; a user's further work
// waits for that user's own earlier work, never for anyone else's. Without it one account
// sending many heavy requests would take every place of a shared gate and stall all others.
// A user with nothing going takes no memory here.
class UserWorkBudget {
 public:
  explicit UserWorkBudget(std::size_t per_user) : per_user_(per_user < 1 ? 1 : per_user) {}
  UserWorkBudget(const UserWorkBudget&) = delete;
  UserWorkBudget& operator=(const UserWorkBudget&) = delete;

  // One piece of work of one user, counted while held.
  class Ticket {
   public:
    Ticket(UserWorkBudget& budget, std::int64_t user) : budget_(&budget), user_(user) {
      budget_->enter(user_);
    }
    ~Ticket() { leave(); }
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    // Gives the place back early; later calls do nothing.
    void leave() {
      if (budget_) budget_->leave(user_);
      budget_ = nullptr;
    }

   private:
    UserWorkBudget* budget_;
    std::int64_t user_;
  };

  // Users with work going or waiting.
  std::size_t busy_users() {
    std::lock_guard guard(mutex_);
    return users_.size();
  }

 private:
  struct UserWork {
    std::size_t going = 0;
    std::size_t waiting = 0;
    std::condition_variable place_freed;
  };

  void enter(std::int64_t user) {
    std::unique_lock guard(mutex_);
    UserWork& work = users_[user];  // stays put: only erased when nobody holds or waits
    ++work.waiting;
    work.place_freed.wait(guard, [&] { return work.going < per_user_; });
    --work.waiting;
    ++work.going;
  }

  void leave(std::int64_t user) {
    std::lock_guard guard(mutex_);
    const auto found = users_.find(user);
    UserWork& work = found->second;
    --work.going;
    if (work.waiting > 0) {
      work.place_freed.notify_one();
    } else if (work.going == 0) {
      users_.erase(found);
    }
  }

  const std::size_t per_user_;
  std::mutex mutex_;
  std::unordered_map<std::int64_t, UserWork> users_;
};

}  // namespace velmora::server
