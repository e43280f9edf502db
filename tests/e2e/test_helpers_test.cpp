// The shared test helpers that other suites' verdicts rest on: the process table's reader, which a
// busy machine changes while it reads, and the check of a run's standard error for the toolkit's
// complaints.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TestProcess.h"
#include "ToolkitComplaints.h"

namespace {

// Starts a shell that waits, in a process group of its own, with the word as an argument of its
// own (its $0); nested, the shell starts another such shell and waits for it. Its process id.
pid_t Waiter(const std::string& word, bool nested = false) {
  const std::string inner = "sleep 600; :";
  const std::string script = nested ? "sh -c '" + inner + "' " + word + " & wait" : inner;
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    execl("/bin/sh", "sh", "-c", script.c_str(), nested ? "outer" : word.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid > 0) setpgid(pid, pid);
  return pid;
}

// Ends a Waiter's group and reaps it.
void End(pid_t pid) {
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Only this process's children with the word are listed, each with its state; a grandchild with
// the word is not, nor a child whose argument merely begins with the word. A child that ends and
// is reaped is gone.
TEST(ProcessTable, ChildrenWithListsThisProcesssChildrenThatHoldTheWord) {
  const std::string word = "tav-helpers-" + std::to_string(getpid());
  const pid_t child = Waiter(word);
  const pid_t longer = Waiter(word + "x");
  const pid_t shell = Waiter(word, true);
  ASSERT_GT(child, 0);
  ASSERT_GT(longer, 0);
  ASSERT_GT(shell, 0);
  // Once the child and the grandchild have run their exec (their command lines name the word);
  // the bound only ends a machine that never starts them.
  auto grandchild = [&] {
    for (const pid_t pid : tavtest::NumberedEntries("/proc")) {
      const auto stat = tavtest::ReadProcessStat(pid);
      const auto command = tavtest::CommandLineOf(pid);
      if (stat && stat->parent == shell && command && command->find(word + '\0') != std::string::npos) return true;
    }
    return false;
  };
  std::map<pid_t, char> found;
  bool deeper = false;
  for (int tick = 0; tick < 1000 && (found.empty() || !deeper); ++tick) {
    found = tavtest::ChildrenWith(word);
    deeper = deeper || grandchild();
    if (found.empty() || !deeper) usleep(10000);
  }
  ASSERT_TRUE(deeper) << "the shell's child never started";
  ASSERT_EQ(1u, found.size());
  EXPECT_EQ(child, found.begin()->first);
  EXPECT_NE(0, found.begin()->second);

  ASSERT_EQ(0, kill(child, SIGSTOP));
  char state = 0;
  for (int tick = 0; tick < 600 && state != 'T'; ++tick) {
    const auto now = tavtest::ChildrenWith(word);
    state = now.count(child) ? now.at(child) : 0;
    if (state != 'T') usleep(10000);
  }
  EXPECT_EQ('T', state) << "a stopped child's state";

  for (const pid_t pid : {child, longer, shell}) End(pid);
  EXPECT_TRUE(tavtest::ChildrenWith(word).empty());
}

// Children that start and end all the while the list is read: each one is listed or left out as
// gone, and the reading never fails (the standard library's stream buffers threw when a process
// ended between the open of its entry and the read).
TEST(ProcessTable, ChildrenThatEndWhileTheListIsReadAreTakenAsGone) {
  const std::string word = "tav-churn-" + std::to_string(getpid());
  std::atomic<bool> stop{false};
  std::thread churn([&] {
    while (!stop) {
      const pid_t pid = fork();
      if (pid == 0) {
        execlp("true", "true", word.c_str(), static_cast<char*>(nullptr));
        _exit(127);
      }
      if (pid > 0) waitpid(pid, nullptr, 0);
    }
  });
  size_t reads = 0;
  for (; reads < 2000; ++reads) {
    try {
      for (const auto& [pid, state] : tavtest::ChildrenWith(word)) EXPECT_GT(pid, 0) << state;
    } catch (const std::exception& e) {
      ADD_FAILURE() << "read " << reads << " threw: " << e.what();
      break;
    }
  }
  stop = true;
  churn.join();
  EXPECT_EQ(2000u, reads);
}

TEST(ProcessTable, AFileThatCannotBeReadIsNothingAndAReadableOneIsWhole) {
  EXPECT_FALSE(tavtest::ReadWhole("/nonexistent/file").has_value());
  EXPECT_FALSE(tavtest::ReadWhole("/").has_value()) << "a folder's read fails";
  const std::optional<std::string> own = tavtest::CommandLineOf(getpid());
  ASSERT_TRUE(own.has_value());
  EXPECT_NE(std::string::npos, own->find("test_helpers_test")) << *own;
  const std::optional<tavtest::ProcessStat> stat = tavtest::ReadProcessStat(getpid());
  ASSERT_TRUE(stat.has_value());
  EXPECT_EQ(getppid(), stat->parent);
  EXPECT_EQ('R', stat->state);
}

// The lines of a run's standard error that are the toolkit's complaints, and those that are not.
TEST(ToolkitComplaints, TheToolkitsCriticalsAndWarningsAreFoundAndNothingElse) {
  struct Case {
    const char* line;
    bool complaint;
  } cases[] = {
      {"(tavhost:4242): Gtk-CRITICAL **: 12:00:01.234: gtk_widget_get_scale_factor: assertion 'GTK_IS_WIDGET "
       "(widget)' failed",
       true},
      {"(tavhost:4242): Gtk-WARNING **: 12:00:01.234: Negative content width -2", true},
      {"(tavhost:4242): GLib-CRITICAL **: 12:00:01.234: g_source_remove: assertion 'tag > 0' failed", true},
      {"(tavhost:4242): GLib-GObject-CRITICAL **: 12:00:01.234: g_object_unref: assertion 'G_IS_OBJECT (object)' "
       "failed",
       true},
      {"(tavhost:4242): Gdk-CRITICAL **: 12:00:01.234: gdk_window_get_scale_factor: assertion failed", true},
      {"(tavinstaller:77): Pango-WARNING **: 12:00:01.234: Invalid UTF-8 string passed to pango_layout_set_text()",
       true},
      {"Gtk-CRITICAL **: no process prefix", true},
      {"(tavhost:4242): Gtk-Message: 12:00:01.234: Failed to load module \"canberra-gtk-module\"", false},
      {"tavhost: the answer \"button:Nope\" names no window of the dialog \"Color Picker\"", false},
      {"the word CRITICAL alone, or -WARNING ** without a domain", false},
      {"", false},
  };
  std::string all;
  size_t complaints = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.complaint, tavtest::IsToolkitComplaint(c.line));
    EXPECT_EQ(!c.complaint, bool(tavtest::NoToolkitComplaint(c.line)));
    all += std::string(c.line) + "\n";
    complaints += c.complaint;
  }
  EXPECT_EQ(complaints, tavtest::ToolkitComplaintLines(all).size());
  // The failure quotes each line found.
  const std::string said = tavtest::NoToolkitComplaint(all).message();
  EXPECT_NE(std::string::npos, said.find("g_object_unref")) << said;
  EXPECT_NE(std::string::npos, said.find("pango_layout_set_text")) << said;
  EXPECT_EQ(std::string::npos, said.find("canberra")) << said;
}

// The command lines whose rows check for complaints in a suite that mixes them with runs that
// show nothing.
TEST(ToolkitComplaints, TheRunsThatMayShowAWindowAreTold) {
  struct Case {
    std::vector<std::string> args;
    bool shows;
  } cases[] = {
      {{"run", "in.png", "out.png", "--filter", "lup3::Fog", "--show-dialog"}, true},
      {{"run", "in.png", "out.png", "--filter", "lup3::Fog", "--answer", "key:Escape"}, true},
      {{"run", "in.png", "out.png", "--filter", "lup3::Fog", "--screenshot", "s.png"}, true},
      {{"about", "--plugin", "p"}, true},
      {{"palette", "in.png", "--show"}, true},
      {{"run", "in.png", "out.png", "--filter", "lup3::Fog", "--no-scripting"}, true},
      {{"run", "in.png", "out.png", "--filter", "lup3::Fog"}, false},
      {{"dump-state", "s"}, false},
      {{"play", "in.png", "out.png", "--descriptor", "--show-dialog.desc"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(c.shows, tavtest::MayShowAWindow(c.args));
  }
}

}  // namespace
