// A filter process that is stopped (SIGSTOP) answers nothing, ever: how soon the host lets go of
// it. A play gives it up after a couple of seconds of its staying stopped, and a runner that goes
// ends it at once; a slip to the grace meant for a process that lingers would keep a person
// waiting many seconds. The bounds are a few times the intended ones and well below such a slip.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "TestProcess.h"
#include "standin/automation/filter_server.h"
#include "standin/image_io.h"

// Named, not anonymous: the suite compiles its sources as one unit, beside the bundle test's helpers.
namespace stopped_process {

using Clock = std::chrono::steady_clock;

// A stand-in filter server in a folder of its own that stops itself: once a play's request is in
// (`atStart` false), or at once.
class StoppingServer {
 public:
  explicit StoppingServer(bool atStart) {
    char pattern[] = "/tmp/daub_stopped_XXXXXX";
    dir_ = ::mkdtemp(pattern);
    path_ = dir_ + "/server";
    std::ofstream(path_) << "#!/bin/sh\n"
                         << (atStart ? "" : "eval \"head -c 4 <&$3\" >/dev/null\n") << "kill -STOP $$\nexit 0\n";
    ::chmod(path_.c_str(), 0755);
  }
  ~StoppingServer() {
    for (const auto& [pid, state] : tavtest::ChildrenWith(path_)) ::kill(pid, SIGKILL);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  const std::string& Path() const { return path_; }
  bool Stopped() const {
    for (const auto& [pid, state] : tavtest::ChildrenWith(path_))
      if (state == 'T') return true;
    return false;
  }
  bool Gone() const { return tavtest::ChildrenWith(path_).empty(); }
  // Waits (bounded) until the process is stopped; when it was seen so.
  std::optional<Clock::time_point> SeenStopped() const {
    for (int tick = 0; tick < 1200; ++tick) {
      if (Stopped()) return Clock::now();
      usleep(50000);
    }
    return std::nullopt;
  }

 private:
  std::string dir_, path_;
};

double SecondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

TEST(StoppedFilterProcess, APlayGivesItUpWithinSecondsAndSaysSoOnce) {
  const StoppingServer server(false);
  std::vector<std::string> said;
  standin::FilterRunner runner =
      standin::OutOfProcessFilter(server.Path(), "unused", {}, [&](const std::string& m) { said.push_back(m); });
  standin::Image pixels = standin::Image::Make(8, 8, 8, kPlColourRGB, false);
  std::optional<standin::Descriptor> result;
  std::future<int16_t> play =
      std::async(std::launch::async, [&] { return runner(nullptr, kPlDialogDisplay, &pixels, &result); });
  const std::optional<Clock::time_point> stopped = server.SeenStopped();
  ASSERT_TRUE(stopped) << "the stand-in never stopped";
  // The bound only ends a play that waits for good.
  const bool ended = play.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  const double waited = SecondsSince(*stopped);
  if (!ended)
    for (const auto& [pid, state] : tavtest::ChildrenWith(server.Path())) kill(pid, SIGKILL);
  ASSERT_TRUE(ended) << "the play waited for the stopped process";
  EXPECT_LT(waited, 10.0) << "the play held on to a stopped process for " << waited << " s";
  EXPECT_EQ(standin::kAutoErrFilterFailed, play.get());
  EXPECT_EQ(std::vector<std::string>{"the filter's process was stopped during a filter run and did not answer; it "
                                     "was ended, the run failed, and the next one starts a new process"},
            said);
  EXPECT_TRUE(server.Gone()) << "the stopped process was not ended and reaped";
}

TEST(StoppedFilterProcess, ARunnerThatGoesEndsItsStoppedProcessAtOnce) {
  const StoppingServer server(true);
  std::optional<standin::FilterRunner> runner = standin::OutOfProcessFilter(server.Path(), "unused");
  ASSERT_TRUE(server.SeenStopped()) << "the stand-in never stopped";
  std::future<double> gone = std::async(std::launch::async, [&] {
    const Clock::time_point start = Clock::now();
    runner.reset();
    return SecondsSince(start);
  });
  const bool ended = gone.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  if (!ended)
    for (const auto& [pid, state] : tavtest::ChildrenWith(server.Path())) kill(pid, SIGKILL);
  ASSERT_TRUE(ended) << "the runner waited for its stopped process";
  const double took = gone.get();
  EXPECT_LT(took, 5.0) << "the runner took " << took << " s to end its stopped process";
  EXPECT_TRUE(server.Gone()) << "the stopped process outlived its runner";
}

}  // namespace stopped_process
