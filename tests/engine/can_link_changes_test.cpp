// The changes of CAN interfaces against the put-back of a program ended at
// once (a second Ctrl+C): the put-back never falls between the note of a
// change and the change itself, no change is made after it, and a change
// the kernel never answers does not keep the program from ending.  The
// changes and put-backs here are the tests' own: this machine's kernel has
// no CAN (the real ones run in a guest, tests/guest).

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "can_link_restore.h"

namespace {

using namespace std::chrono_literals;

// What a put-back found: the change, and whether it had been made by then.
struct TPutBackSeen {
  std::string Name;
  bool BroughtUp = false;
  bool Made = false;
  bool operator==(const TPutBackSeen&) const = default;
};

class CanLinkChanges : public ::testing::Test {
 protected:
  // A change of can0 that is under way until Finish().
  int SlowChange() {
    return changes.Make({.Name = "can0", .Found = {}, .BroughtUp = true}, [this] {
      underWay = true;
      while (!finish) std::this_thread::sleep_for(1ms);
      made = true;
      return 0;
    });
  }
  static bool WaitFor(const std::atomic<bool>& flag) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!flag)
      if (std::chrono::steady_clock::now() > end) return false;
      else std::this_thread::sleep_for(1ms);
    return true;
  }
  std::vector<TPutBackSeen> Seen() {
    std::lock_guard lock(seenMutex);
    return seen;
  }

  std::atomic<bool> underWay{false}, finish{false}, made{false};
  std::mutex seenMutex;
  std::vector<TPutBackSeen> seen;
  TCanLinkChanges changes{[this](const TCanLinkChange& c) {
    std::lock_guard lock(seenMutex);
    seen.push_back({c.Name, c.BroughtUp, made.load()});
    return 0;
  }};
};

// The second Ctrl+C between the note of a bring-up and the bring-up: the
// put-back waits for the interface to be up, and then takes it down.
TEST_F(CanLinkChanges, APutBackThatComesDuringAChangeWaitsForItAndFindsItMade) {
  std::thread worker([this] { EXPECT_EQ(SlowChange(), 0); });
  ASSERT_TRUE(WaitFor(underWay));
  std::atomic<bool> ended{false};
  std::thread ending([&] {
    EXPECT_EQ(changes.PutBackAll(), std::vector<std::string>{});
    ended = true;
  });
  // Time for the put-back to go wrong, were it to go ahead now.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(ended) << "the put-back went ahead while the change was under way";
  finish = true;
  worker.join();
  ending.join();
  EXPECT_EQ(Seen(), (std::vector<TPutBackSeen>{{"can0", true, true}}));
}

// After the put-back, nothing is brought up: the worker that goes on until
// the program ends changes nothing more.
TEST_F(CanLinkChanges, AfterThePutBackAtTheEndNoChangeIsMade) {
  EXPECT_EQ(changes.PutBackAll(), std::vector<std::string>{});
  bool tried = false;
  EXPECT_EQ(changes.Make({.Name = "can0", .Found = {}, .BroughtUp = true}, [&] {
    tried = true;
    return 0;
  }),
            ECANCELED);
  EXPECT_FALSE(tried);
  EXPECT_EQ(changes.PutBackAll(), std::vector<std::string>{});
  EXPECT_TRUE(Seen().empty()) << "a change refused was noted";
}

// What is put back and when: each change once, by the worker's shut-down
// or at the program's end, a change the kernel refused too (it may have
// been made in part); a put-back that fails names the commands.
TEST_F(CanLinkChanges, EachChangeIsPutBackOnceByWhicheverComesFirst) {
  EXPECT_EQ(changes.Make({.Name = "can0", .Found = {}, .BroughtUp = true}, [] { return 0; }), 0);
  EXPECT_EQ(changes.Make({.Name = "can1", .Found = {}, .TimingChanged = true}, [] { return EINVAL; }), EINVAL);
  EXPECT_EQ(changes.Make({.Name = "can2", .Found = {}, .BroughtUp = true}, [] { return 0; }), 0);
  EXPECT_EQ(changes.PutBack({.Name = "can0", .Found = {}, .BroughtUp = true}), 0);
  // A later change of the same interface takes the place of the earlier.
  EXPECT_EQ(changes.Make({.Name = "can2", .Found = {}, .BroughtUp = false, .TimingChanged = true}, [] { return 0; }), 0);
  EXPECT_EQ(changes.PutBackAll(), std::vector<std::string>{});
  EXPECT_EQ(Seen(), (std::vector<TPutBackSeen>{{"can0", true, false}, {"can1", false, false}, {"can2", false, false}}));

  TCanLinkChanges failing([](const TCanLinkChange&) { return EPERM; });
  EXPECT_EQ(failing.Make({.Name = "can0", .Found = {}, .BroughtUp = true}, [] { return 0; }), 0);
  EXPECT_EQ(failing.PutBackAll(), std::vector<std::string>{"can0 is not as the run found it (Operation not "
                                                             "permitted); as root: ip link set can0 down"});
}

// A change the kernel does not answer: the program still ends, after a
// wait, and puts back what it can.
TEST_F(CanLinkChanges, AChangeThatHangsDoesNotKeepTheProgramFromEnding) {
  std::thread worker([this] { EXPECT_EQ(SlowChange(), 0); });
  ASSERT_TRUE(WaitFor(underWay));
  EXPECT_EQ(changes.PutBackAll(), std::vector<std::string>{});
  EXPECT_EQ(Seen(), (std::vector<TPutBackSeen>{{"can0", true, false}}));
  finish = true;
  worker.join();
}

}  // namespace
