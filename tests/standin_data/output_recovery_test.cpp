// A set a killed writer left is finished by the next command over it by what each target and its
// temporary hold, as the set's journals describe them: forward, or back where the writer had begun
// to put the set back. Only the set's own files are renamed or removed; what holds something else
// is kept, in one line of warning.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "StandardErrorOf.h"
#include "standin/error.h"
#include "standin/output_files.h"
#include "test_dir.h"

namespace standin {
namespace output_recovery {  // its own names in the suite's one unity build
namespace {

constexpr long kWriter = 4242;  // a writer that no longer runs: nobody holds its journals' locks

std::string Text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : "(none)";
}

// "DEV INO", and with more "DEV INO SIZE MTIME MTIME_NS CTIME CTIME_NS", of the file at path.
std::string Id(const std::string& path, bool more) {
  struct stat st {};
  lstat(path.c_str(), &st);
  std::string id = std::to_string(st.st_dev) + " " + std::to_string(st.st_ino);
  if (more)
    for (const long long n : {(long long)st.st_size, (long long)st.st_mtim.tv_sec, (long long)st.st_mtim.tv_nsec,
                              (long long)st.st_ctim.tv_sec, (long long)st.st_ctim.tv_nsec})
      id += " " + std::to_string(n);
  return id;
}

// Waits until the clock that stamps files has passed the time path was last written.
void AfterTheClockPasses(const std::string& path) {
  struct stat written {};
  stat(path.c_str(), &written);
  for (timespec now{}; clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 &&
                       (now.tv_sec < written.st_mtim.tv_sec ||
                        (now.tv_sec == written.st_mtim.tv_sec && now.tv_nsec <= written.st_mtim.tv_nsec));)
    usleep(1000);
}

// One target of the set, as its writer left it: its old file and its new one, each at the target
// or under the temporary's name.
struct Target {
  std::string path, temp;
  bool replaced;  // the new file at the target, the old one under the temporary's name
};

Target Make(const TestDir& dir, const std::string& name, bool replaced) {
  Target t{dir / name, dir / (name + ".tavhost-tmp-" + std::to_string(kWriter) + "-abcdef"), replaced};
  std::ofstream(replaced ? t.temp : t.path) << "old " << name;
  std::ofstream(replaced ? t.path : t.temp) << "new " << name;
  return t;
}

// The journals, as the writer wrote them before its first rename (the old files described before
// they moved: a move changes a file's status time, so the test takes it from a copy of the state).
void WriteJournals(const std::vector<Target>& set, const std::vector<std::string>& oldIds, bool back) {
  std::string text = std::string("tavhost output journal 3") + '\0' + std::to_string(kWriter) + '\0' +
                     (back ? "back" : "forward") + '\0';
  for (size_t i = 0; i < set.size(); ++i) {
    const Target& t = set[i];
    text += t.temp + '\0' + t.path + '\0' + "" + '\0' + Id(t.replaced ? t.path : t.temp, false) + '\0' + oldIds[i] + '\0';
  }
  for (const Target& t : set)
    std::ofstream(t.path + ".tavhost-journal-" + std::to_string(kWriter), std::ios::binary) << text;
}

TEST(OutputRecovery, EachTargetIsFinishedByWhatItHoldsAndNothingElseIsTouched) {
  // The first target of a set of two is the case; the second is a plain one (not yet replaced
  // when the set goes forward, replaced when it goes back).
  // (a person's change comes later than the journal, by the clock that stamps files)
  const auto appendToNew = [](const Target& t) {
    AfterTheClockPasses(t.path + ".tavhost-journal-" + std::to_string(kWriter));
    std::ofstream(t.path, std::ios::app) << " note";
  };
  const struct {
    const char* what;
    bool back;
    bool replaced;
    std::function<void(const Target&)> meanwhile;  // what else touched the first target after the kill
    std::string holds;                              // what the first target holds then
    bool warned;
    bool otherDevice = false;  // the journal puts the first target's old file on another device
  } kCases[] = {
      {"forward, not yet replaced", false, false, nullptr, "new a", false},
      {"forward, replaced", false, true, nullptr, "new a", false},
      {"forward, a note appended since", false, false,
       [](const Target& t) { std::ofstream(t.path, std::ios::app) << " note"; }, "old a note", true},
      {"forward, saved over since", false, false,
       [](const Target& t) {
         std::ofstream(t.path + "~") << "saved";
         rename((t.path + "~").c_str(), t.path.c_str());
       },
       "saved", true},
      {"forward, a folder its exchange took out and had not given back", false, true,
       [](const Target& t) {
         // A folder under the temporary's name, where the exchange put it (made before the old
         // file goes, so that it cannot take the old file's inode).
         mkdir((t.temp + "d").c_str(), 0755);
         std::ofstream(t.temp + "d/inside") << "kept";
         unlink(t.temp.c_str());
         rename((t.temp + "d").c_str(), t.temp.c_str());
       },
       "(none)", true},
      {"back, replaced", true, true, nullptr, "old a", false},
      {"back, not yet replaced", true, false, nullptr, "old a", false},
      {"back, another program's file put there since", true, true,
       [](const Target& t) {
         std::ofstream(t.path + "~") << "theirs";
         rename((t.path + "~").c_str(), t.path.c_str());
       },
       "theirs", true},
      // A file of another file system (mounted over the folder since) with the old file's inode.
      {"forward, the old file's inode on another device", false, false, nullptr, "old a", true, true},
      {"forward, replaced, a note appended to its new file since", false, true, appendToNew, "new a note", true},
      {"back, replaced, a note appended to its new file since", true, true, appendToNew, "new a note", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TestDir dir;
    const std::vector<Target> set = {Make(dir, "a", c.replaced), Make(dir, "b", c.back)};
    std::vector<std::string> oldIds;
    for (const Target& t : set) oldIds.push_back(Id(t.replaced ? t.temp : t.path, true));
    if (c.replaced) {
      // The old file was described at the target, before its exchange changed its status time.
      struct stat st {};
      lstat(set[0].temp.c_str(), &st);
      oldIds[0] = std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " + std::to_string(st.st_size) +
                  " " + std::to_string(st.st_mtim.tv_sec) + " " + std::to_string(st.st_mtim.tv_nsec) + " 1 0";
    }
    if (set[1].replaced) {
      struct stat st {};
      lstat(set[1].temp.c_str(), &st);
      oldIds[1] = std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " + std::to_string(st.st_size) +
                  " " + std::to_string(st.st_mtim.tv_sec) + " " + std::to_string(st.st_mtim.tv_nsec) + " 1 0";
    }
    if (c.otherDevice) {
      struct stat st {};
      lstat(set[0].path.c_str(), &st);
      oldIds[0] = std::to_string(st.st_dev + 1) + oldIds[0].substr(oldIds[0].find(' '));
    }
    WriteJournals(set, oldIds, c.back);
    if (c.meanwhile) c.meanwhile(set[0]);
    const std::string said = tavtest::StandardErrorOf([&] { EXPECT_NO_THROW(RecoverOutputs({set[1].path})); });
    EXPECT_EQ(c.warned, said.find("warning: " + set[0].path + " was changed after process 4242") != std::string::npos)
        << said;
    if (c.holds == "(none)") {
      EXPECT_EQ("kept", Text(set[0].path + "/inside")) << "the folder is given back to its place";
    } else {
      EXPECT_EQ(c.holds, Text(set[0].path));
    }
    EXPECT_EQ(c.back ? "old b" : "new b", Text(set[1].path));
    EXPECT_EQ(2u, dir.EntryCount()) << "no journal or temporary left";
  }
}

TEST(OutputRecovery, SeveralTargetsChangedSinceAKillAreSaidInOneLineAsSeveral) {
  // A set of three, killed before its first exchange; then a note was appended to two of them.
  // Those two are kept as they are and said in one line, as two files; the third is finished.
  TestDir dir;
  const std::vector<Target> set = {Make(dir, "a", false), Make(dir, "b", false), Make(dir, "c", false)};
  std::vector<std::string> oldIds;
  for (const Target& t : set) oldIds.push_back(Id(t.path, true));
  WriteJournals(set, oldIds, false);
  for (const Target& t : {set[0], set[1]}) std::ofstream(t.path, std::ios::app) << " note";
  const std::string said = tavtest::StandardErrorOf([&] { EXPECT_NO_THROW(RecoverOutputs({set[2].path})); });
  EXPECT_EQ(1, std::count(said.begin(), said.end(), '\n')) << said;
  EXPECT_NE(std::string::npos,
            said.find(": warning: " + set[0].path + " and " + set[1].path +
                      " were changed after process 4242 was cut short while replacing them with its other outputs, "
                      "and are kept as they are (not replaced)\n"))
      << said;
  EXPECT_EQ("old a note", Text(set[0].path));
  EXPECT_EQ("old b note", Text(set[1].path));
  EXPECT_EQ("new c", Text(set[2].path));
  EXPECT_EQ(3u, dir.EntryCount()) << "no journal or temporary left";
}

TEST(OutputRecovery, AJournalNamingAFileThatIsNoTemporaryOfItsTargetMovesNothing) {
  // A journal someone else could put beside a target in a shared folder, naming another file of
  // the folder as the target's temporary (its set going forward) or as the old file's second
  // name (its set going back): it is no journal of a set, and goes; neither file moves.
  for (const bool back : {false, true}) {
    SCOPED_TRACE(back ? "the old file's second name, going back" : "the temporary, going forward");
    TestDir dir;
    const std::string target = dir / "a", other = dir / "mine", temp = dir / "a.tavhost-tmp-4242-abcdef";
    std::ofstream(target) << "target";
    std::ofstream(other) << "mine";
    // Forward: the other file as the new one, the target as the untouched old one. Back: the
    // target as the new one, the other file as the old one under its second name.
    const std::string text = std::string("tavhost output journal 3") + '\0' + std::to_string(kWriter) + '\0' +
                             (back ? "back" : "forward") + '\0' + (back ? temp : other) + '\0' + target + '\0' +
                             (back ? other : "") + '\0' + Id(back ? target : other, false) + '\0' +
                             Id(back ? other : target, true) + '\0';
    std::ofstream(target + ".tavhost-journal-" + std::to_string(kWriter), std::ios::binary) << text;
    EXPECT_NO_THROW(RecoverOutputs({target}));
    EXPECT_EQ("target", Text(target));
    EXPECT_EQ("mine", Text(other));
    EXPECT_EQ(2u, dir.EntryCount()) << "the journal goes, and nothing else";
  }
}

TEST(OutputRecovery, AnOlderJournalMetInAFolderItsPathDoesNotLeadToIsKeptAndSaid) {
  // An older journal names its target by a path: one met beside a target of that name in a folder
  // the path does not lead to (the folder renamed, or copied with what a killed run left in it)
  // may be that target's, so neither it nor anything beside it goes, and nothing is renamed: the
  // command says so in one line, and finishes the set where the path leads once it is met there.
  // A version 4 writer named a target of the journal's own folder by its name alone: that leads
  // to the folder renamed, where the set is finished, and to a copy, whose files are none of the
  // set's (a copy on the same file system: its device tells nothing).
  const std::string w = std::to_string(kWriter);
  const struct {
    int version;
    const char* named;  // version 4: how it names the target ("" whole, as earlier ones do)
  } forms[] = {{1, ""}, {2, ""}, {3, ""}, {4, "../x/a"}, {4, ""}, {4, "a"}};
  for (const auto& form : forms) {
    for (const bool copied : {false, true}) {
      SCOPED_TRACE("version " + std::to_string(form.version) + ", named " + (*form.named ? form.named : "whole") +
                   (copied ? ", the folder copied" : ", the folder renamed"));
      TestDir dir;
      ASSERT_EQ(0, mkdir((dir / "x").c_str(), 0755));
      const std::string there = dir / "x/a", temp = there + ".tavhost-tmp-" + w + "-abcdef";
      std::ofstream(there) << "old a";
      std::ofstream(temp) << "new a";
      std::string text = "tavhost output journal " + std::to_string(form.version) + '\0' + w + '\0';
      if (form.version >= 3) text += std::string("forward") + '\0';
      if (form.version < 4) text += temp + '\0' + there + '\0';
      else text += temp.substr(temp.rfind('/') + 1) + '\0' + (*form.named ? form.named : there) + '\0';
      struct stat made {};
      stat(temp.c_str(), &made);
      if (form.version == 2) text += std::to_string(made.st_ino) + '\0';
      if (form.version >= 3) text += std::string("") + '\0' + Id(temp, false) + '\0' + Id(there, true) + '\0';
      std::ofstream(there + ".tavhost-journal-" + w, std::ios::binary) << text;
      // Met in y: x renamed to it, or copied to it (x kept as the killed run left it).
      const std::string here = dir / "y/a", journal = here + ".tavhost-journal-" + w;
      if (copied) std::filesystem::copy(dir / "x", dir / "y", std::filesystem::copy_options::recursive);
      else ASSERT_EQ(0, rename((dir / "x").c_str(), (dir / "y").c_str()));
      std::string refused;
      const std::string said = tavtest::StandardErrorOf([&] {
        try {
          RecoverBeforeReading(here);
        } catch (const DataError& e) {
          refused = e.what();
        }
      });
      EXPECT_EQ("", said);
      if (std::string(form.named) == "a" && !copied) {
        EXPECT_EQ("", refused);
        EXPECT_EQ("new a", Text(here));
        EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir / "y"), {})) << "nothing beside";
      } else {
        EXPECT_EQ(0u, refused.rfind("cannot finish the outputs ", 0)) << refused;
        EXPECT_NE(std::string::npos,
                  refused.find(" that process " + w + " was replacing when it was cut short: this folder is not "))
            << refused;
        const std::string remedy = "; where that folder still stands, run a command over them from there, or remove " +
                                   journal + " to keep the files as they stand";
        EXPECT_EQ(refused.size() - remedy.size(), refused.rfind(remedy)) << refused;
        EXPECT_EQ("old a", Text(here));
        EXPECT_EQ("new a", Text(dir / ("y/a.tavhost-tmp-" + w + "-abcdef")));
        EXPECT_EQ(text, Text(journal));
        EXPECT_EQ(3, std::distance(std::filesystem::directory_iterator(dir / "y"), {})) << "all kept";
      }
      // Reached by its own path, the set is finished and nothing is left beside it.
      if (!copied) {
        ASSERT_EQ(0, rename((dir / "y").c_str(), (dir / "x").c_str()));
      }
      EXPECT_EQ("", tavtest::StandardErrorOf([&] { RecoverBeforeReading(there); }));
      EXPECT_EQ("new a", Text(there));
      EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir / "x"), {})) << "nothing beside";
    }
  }
}

// What a command over target "a" meets beside it: each thing it may find there is told apart from
// a dead writer's files, or finished as its kind of set is.
TEST(OutputRecovery, WhatStandsBesideATargetIsRemovedOrFinishedOnlyAsWhatItIs) {
  const passwd* nobody = getpwnam("nobody");
  const bool root = geteuid() == 0 && nobody;
  const std::string me = std::to_string(getpid());
  const auto journal = [](long pid, const std::string& body) {
    return std::string("tavhost output journal 3") + '\0' + std::to_string(pid) + '\0' + "forward" + '\0' + body;
  };
  // A set an older version's writer (1 or 2) left, its new files beside a and b, with change made
  // to a once the clock that stamps files has moved past the journals' time.
  const auto olderSetChangedSince = [](int version, std::function<void(const std::string&)> change) {
    return [version, change](const TestDir& d) {
      std::string text = "tavhost output journal " + std::to_string(version) + '\0' + "4242" + '\0';
      for (const char* t : {"a", "b"}) {
        const std::string temp = d / (std::string(t) + ".tavhost-tmp-4242-abcdef");
        std::ofstream(temp) << "new " << t;
        struct stat st {};
        stat(temp.c_str(), &st);
        text += temp + '\0' + d / t + '\0';
        if (version == 2) text += std::to_string(st.st_ino) + '\0';
      }
      for (const char* t : {"a", "b"})
        std::ofstream(d / (std::string(t) + ".tavhost-journal-4242"), std::ios::binary) << text;
      struct stat written {};
      stat((d / "a.tavhost-journal-4242").c_str(), &written);
      for (timespec now{}; clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 &&
                           (now.tv_sec < written.st_mtim.tv_sec ||
                            (now.tv_sec == written.st_mtim.tv_sec && now.tv_nsec <= written.st_mtim.tv_nsec));)
        usleep(1000);
      change(d / "a");
    };
  };
  const struct {
    const char* what;
    std::function<void(const TestDir&)> plant;  // beside a (which holds "old a") and b ("old b")
    bool asNobody;          // the command runs as another user than the one who planted
    std::string refused;    // what the command says it cannot finish ("" for nothing)
    std::string warned;     // the name a warning line is about ("" for none)
    std::string a, b;       // what a and b hold after
    size_t entries;         // what the folder holds after
    const char* over = "a";  // the output the command is over
  } kCases[] = {
      {"a link planted as a journal: dropped, what it leads to kept",
       [](const TestDir& d) { symlink((d / "mine").c_str(), (d / "a.tavhost-journal-4242").c_str()); }, false, "", "",
       "old a", "old b", 2},
      {"a user's file named as a dead writer's temporary, but not as one is",
       [](const TestDir& d) { std::ofstream(d / "a.tavhost-tmp-4242-notes.txt") << "notes"; }, false, "", "", "old a",
       "old b", 3},
      {"another user's live temporary, which the command cannot open",
       [&](const TestDir& d) {
         const std::string temp = d / ("a.tavhost-tmp-" + me + "-abcdef");
         std::ofstream(temp) << "theirs";
         chmod(temp.c_str(), 0600);
         // A day old, so that only its writer, not its age, keeps it.
         const timespec dayOld[2] = {{time(nullptr) - 86400, 0}, {time(nullptr) - 86400, 0}};
         utimensat(AT_FDCWD, temp.c_str(), dayOld, 0);
       },
       true, "", "", "old a", "old b", 3},
      // (A temporary is looked at by the clean-up alone; a journal, by whether its writer runs.)
      {"another user's live journal, which the command cannot open: its set left to its writer",
       [&](const TestDir& d) {
         const std::string temp = d / ("a.tavhost-tmp-" + me + "-abcdef"), name = d / ("a.tavhost-journal-" + me);
         std::ofstream(temp) << "theirs";
         std::ofstream(name, std::ios::binary) << journal(getpid(), temp + '\0' + d / "a" + '\0' + "" + '\0' +
                                                                         Id(temp, false) + '\0' + Id(d / "a", true) + '\0');
         for (const std::string& f : {temp, name}) chmod(f.c_str(), 0600);
       },
       true, "", "", "old a", "old b", 4},
      {"a user's non-empty file named like a lock file: kept",
       [](const TestDir& d) { std::ofstream(d / "a.tavhost-lock") << "notes"; }, false, "", "", "old a", "old b", 3},
      {"two dead sets, the first of which cannot be finished",
       [&](const TestDir& d) {
         // 4242's: the second name its old file is to get is taken by another file.
         std::ofstream(d / "a.tavhost-tmp-4242-abcdef") << "new a";
         std::ofstream(d / "a.tavhost-tmp-4242-kkkkkk") << "stray";
         std::ofstream(d / "a.tavhost-journal-4242", std::ios::binary)
             << journal(4242, d / "a.tavhost-tmp-4242-abcdef" + '\0' + d / "a" + '\0' + d / "a.tavhost-tmp-4242-kkkkkk" +
                                  '\0' + Id(d / "a.tavhost-tmp-4242-abcdef", false) + '\0' + Id(d / "a", true) + '\0');
         // 4243's, beside a and b: a done, b not yet replaced.
         std::ofstream(d / "b.tavhost-tmp-4243-abcdef") << "new b";
         const std::string text =
             journal(4243, d / "a.tavhost-tmp-4243-abcdef" + '\0' + d / "a" + '\0' + "" + '\0' + Id(d / "a", false) +
                               '\0' + "-" + '\0' + d / "b.tavhost-tmp-4243-abcdef" + '\0' + d / "b" + '\0' + "" + '\0' +
                               Id(d / "b.tavhost-tmp-4243-abcdef", false) + '\0' + Id(d / "b", true) + '\0');
         for (const char* t : {"a", "b"}) std::ofstream(d / (std::string(t) + ".tavhost-journal-4243"), std::ios::binary) << text;
       },
       false, "process 4242", "", "old a", "new b", 5},
      {"a version 1 set whose target is now a folder: kept, the set finished",
       [](const TestDir& d) {
         unlink((d / "a").c_str());
         mkdir((d / "a").c_str(), 0755);
         std::ofstream(d / "a/inside") << "kept";
         std::string text = std::string("tavhost output journal 1") + '\0' + "4242" + '\0';
         for (const char* t : {"a", "b"}) {
           std::ofstream(d / (std::string(t) + ".tavhost-tmp-4242-abcdef")) << "new " << t;
           text += d / (std::string(t) + ".tavhost-tmp-4242-abcdef") + '\0' + d / t + '\0';
         }
         for (const char* t : {"a", "b"}) std::ofstream(d / (std::string(t) + ".tavhost-journal-4242"), std::ios::binary) << text;
       },
       false, "", "a", "(folder)", "new b", 2, "b"},
      {"a version 2 set whose target was changed after its journal was written: kept",
       olderSetChangedSince(2, [](const std::string& a) { std::ofstream(a, std::ios::app) << " note"; }), false, "", "a",
       "old a note", "new b", 2},
      {"a version 1 set whose target was changed after its journal was written: kept",
       olderSetChangedSince(1, [](const std::string& a) { std::ofstream(a, std::ios::app) << " note"; }), false, "", "a",
       "old a note", "new b", 2},
      {"a version 2 set whose target's mode was changed after its journal was written: kept",
       olderSetChangedSince(2, [](const std::string& a) { chmod(a.c_str(), 0600); }), false, "", "a", "old a", "new b", 2},
      {"a link planted as a dead writer's temporary: dropped, what it leads to kept",
       [](const TestDir& d) { symlink((d / "mine").c_str(), (d / "a.tavhost-tmp-4242-abcdef").c_str()); }, false, "", "",
       "old a", "old b", 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.asNobody && !root) {
      std::cerr << "not tried here (needs root, to run as nobody): " << c.what << "\n";
      continue;
    }
    TestDir dir;
    chmod((dir / ".").c_str(), 0777);
    std::ofstream(dir / "a") << "old a";
    std::ofstream(dir / "b") << "old b";
    std::ofstream(dir / "mine") << "mine";
    c.plant(dir);
    const std::string me = std::to_string(getpid());
    // A temporary of this process's, held as a live writer holds it.
    const int held = open((dir / ("a.tavhost-tmp-" + me + "-abcdef")).c_str(), O_RDWR | O_CLOEXEC);
    if (held >= 0) {
      struct flock l {};
      l.l_type = F_WRLCK;
      l.l_whence = SEEK_SET;
      ASSERT_EQ(0, fcntl(held, F_OFD_SETLK, &l));
    }
    std::string refused;
    const std::string said = tavtest::StandardErrorOf([&] {
      if (!c.asNobody) {
        try {
          RecoverOutputs({dir / c.over});
        } catch (const DataError& e) {
          refused = e.what();
        }
        return;
      }
      const pid_t child = fork();
      if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(125);
        try {
          RecoverOutputs({dir / c.over});
        } catch (const DataError&) {
          _exit(4);
        }
        _exit(0);
      }
      int status = 0;
      waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    });
    if (held >= 0) close(held);
    EXPECT_EQ(c.refused.empty(), refused.empty()) << refused;
    EXPECT_NE(std::string::npos, refused.find(c.refused)) << refused;
    EXPECT_EQ(c.warned.empty(), said.find("warning: ") == std::string::npos) << said;
    if (!c.warned.empty()) {
      EXPECT_NE(std::string::npos, said.find("warning: " + dir / c.warned + " was changed")) << said;
    }
    if (c.a == "(folder)") {
      EXPECT_EQ("kept", Text(dir / "a/inside"));
    } else {
      EXPECT_EQ(c.a, Text(dir / "a"));
    }
    EXPECT_EQ(c.b, Text(dir / "b"));
    EXPECT_EQ("mine", Text(dir / "mine"));
    EXPECT_EQ(c.entries + 1, dir.EntryCount()) << "and mine";
  }
}

TEST(OutputRecovery, AVersion1SetCutShortAfterSomeExchangesIsWarnedOfOnlyWhereAFileChanged) {
  // A version 1 journal names the renames only. Its set's first targets were exchanged with their
  // temporaries after the journals were written (the new file at the target, the old one under the
  // temporary's name), and the writer was killed; a user may have appended to the first target
  // since. A reader finishes the set new, and warns of the first target only where it was
  // written since (which it then keeps as it is).
  for (int exchanged = 0; exchanged <= 3; ++exchanged) {
    for (const bool noted : {false, true}) {
      SCOPED_TRACE(std::to_string(exchanged) + " exchanged" + (noted ? ", a note appended since" : ""));
      TestDir dir;
      const std::vector<std::string> names = {"a", "b", "c"};
      std::string text = std::string("tavhost output journal 1") + '\0' + std::to_string(kWriter) + '\0';
      for (const std::string& t : names) {
        const Target made = Make(dir, t, false);
        text += made.temp + '\0' + made.path + '\0';
      }
      for (const std::string& t : names)
        std::ofstream(dir / (t + ".tavhost-journal-" + std::to_string(kWriter)), std::ios::binary) << text;
      // Past every journal's time: the reader of b judges by b's, written after a's (maybe a tick later).
      for (const std::string& t : names) AfterTheClockPasses(dir / (t + ".tavhost-journal-" + std::to_string(kWriter)));
      for (int i = 0; i < exchanged; ++i) {
        const std::string target = dir / names[i], temp = target + ".tavhost-tmp-" + std::to_string(kWriter) + "-abcdef";
        ASSERT_EQ(0, renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE));
      }
      if (noted) std::ofstream(dir / "a", std::ios::app) << " note";
      const std::string said = tavtest::StandardErrorOf([&] { RecoverBeforeReading(dir / "b"); });
      const std::string a = std::string(exchanged > 0 ? "new a" : "old a") + (noted ? " note" : "");
      EXPECT_EQ(noted ? a : "new a", Text(dir / "a"));
      EXPECT_EQ("new b", Text(dir / "b"));
      EXPECT_EQ("new c", Text(dir / "c"));
      EXPECT_EQ(noted, said.find("warning: " + dir / "a" + " was changed") != std::string::npos) << said;
      EXPECT_EQ(noted ? 1 : 0, std::count(said.begin(), said.end(), '\n')) << said;
      EXPECT_EQ(3u, dir.EntryCount()) << "nothing beside";
    }
  }
}

// A version 4 set over the folders a, s and r, killed once a/o (the first of its three targets)
// was exchanged; each folder's journal names a target in another folder by the way up and down to
// it where one led there (a and s to each other), else by its whole path (r, and a and s from r).
std::vector<Target> Version4SetOverThreeFolders(const TestDir& dir) {
  const std::string w = std::to_string(kWriter);
  for (const char* f : {"a", "s", "r"}) mkdir((dir / f).c_str(), 0755);
  const std::vector<Target> set = {Make(dir, "a/o", true), Make(dir, "s/s", false), Make(dir, "r/r", false)};
  const std::vector<std::vector<std::string>> named = {
      {"o", "../s/s", dir / "r/r"}, {"../a/o", "s", dir / "r/r"}, {dir / "a/o", dir / "s/s", "r"}};
  for (size_t j = 0; j < set.size(); ++j) {
    std::string text = std::string("tavhost output journal 4") + '\0' + w + '\0' + "forward" + '\0';
    for (size_t i = 0; i < set.size(); ++i) {
      const Target& t = set[i];
      const std::string temp = t.temp.substr(t.temp.rfind('/') + 1);
      text += temp + '\0' + named[j][i] + '\0' + "" + '\0' + Id(t.replaced ? t.path : t.temp, false) + '\0' +
              Id(t.replaced ? t.temp : t.path, true) + '\0';
    }
    std::ofstream(set[j].path + ".tavhost-journal-" + w, std::ios::binary) << text;
  }
  return set;
}

TEST(OutputRecovery, AVersion4SetNamedThroughParentsAndByWholePathsIsFinishedFromEachOfItsFolders) {
  // A version 4 writer named a target in another folder by the way up and down to it where one
  // led there, else by its whole path. Killed once the first of three targets (in three folders)
  // was exchanged: the set is finished new from each folder, each target named by its whole path.
  const std::string w = std::to_string(kWriter);
  for (const char* side : {"a/o", "s/s", "r/r"}) {
    SCOPED_TRACE(side);
    TestDir dir;
    const std::vector<Target> set = Version4SetOverThreeFolders(dir);
    const std::string said = tavtest::StandardErrorOf([&] { RecoverBeforeReading(dir / side); });
    EXPECT_EQ("", said);
    for (const char* t : {"a/o", "s/s", "r/r"}) EXPECT_EQ(std::string("new ") + t, Text(dir / t));
    for (const char* f : {"a", "s", "r"}) {
      const auto entries = std::distance(std::filesystem::directory_iterator(dir / f), {});
      EXPECT_EQ(1, entries) << f << ": nothing beside";
    }
  }
}

TEST(OutputRecovery, AVersion4SetWhoseFolderANameNowLeadsToLacksItsJournalIsKeptAndSaid) {
  // The same set of three folders, killed once a/o was exchanged; then r was moved away and a new
  // empty folder made at its name, which the other journals name r by (its whole path). A version
  // 4 journal proves no folder but its own: the journal missing there proves nothing, so the set
  // is not cleaned as if none or all of it were done. From either other folder, nothing moves,
  // every journal and temporary stays, and the command is refused.
  const std::string w = std::to_string(kWriter);
  for (const char* side : {"a/o", "s/s"}) {
    SCOPED_TRACE(side);
    TestDir dir;
    const std::vector<Target> set = Version4SetOverThreeFolders(dir);
    ASSERT_EQ(0, rename((dir / "r").c_str(), (dir / "r2").c_str()));
    ASSERT_EQ(0, mkdir((dir / "r").c_str(), 0755));
    const std::string said = tavtest::StandardErrorOf([&] { EXPECT_THROW(RecoverBeforeReading(dir / side), DataError); });
    EXPECT_EQ("", said);
    EXPECT_EQ("new a/o", Text(dir / "a/o"));
    EXPECT_EQ("old a/o", Text(set[0].temp));
    EXPECT_EQ("old s/s", Text(dir / "s/s"));
    EXPECT_EQ("new s/s", Text(set[1].temp));
    EXPECT_EQ("old r/r", Text(dir / "r2/r"));
    for (const char* t : {"a/o", "s/s", "r2/r"})
      EXPECT_NE("(none)", Text(dir / (t + (".tavhost-journal-" + w)))) << t << ": its journal kept";
  }
}

// The birth time of the file at path in nanoseconds (0 where its file system keeps none).
unsigned long long Born(const std::string& path) {
  struct statx sx {};
  if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) != 0 || !(sx.stx_mask & STATX_BTIME)) return 0;
  return (unsigned long long)sx.stx_btime.tv_sec * 1000000000ull + sx.stx_btime.tv_nsec;
}

// A set of version 5 or 6 over x/a and y/b as a killed writer left it: x/a exchanged (its new
// file at the target), y/b not yet. Each journal names the folders by the way from its own, their
// whole paths and the numbers ids holds for each target: its folder's, its new file's, its old
// file's ("DEV INO", the old file's then "SIZE MTIME MTIME_NS CTIME CTIME_NS", and from version 6
// each one's birth time), which edit may change first.
std::vector<Target> SetOverTwoFolders(const TestDir& dir, int version,
                                      const std::function<void(std::vector<std::string>*)>& edit) {
  const std::string w = std::to_string(kWriter);
  for (const char* f : {"x", "y"}) mkdir((dir / f).c_str(), 0755);
  const std::vector<Target> set = {Make(dir, "x/a", true), Make(dir, "y/b", false)};
  const char* folders[] = {"x", "y"};
  std::vector<std::string> ids;
  for (size_t i = 0; i < set.size(); ++i) {
    const Target& t = set[i];
    for (const auto& [path, more] : {std::make_pair(dir / folders[i], false),
                                     std::make_pair(t.replaced ? t.path : t.temp, false),
                                     std::make_pair(t.replaced ? t.temp : t.path, true)})
      ids.push_back(Id(path, more) + (version >= 6 ? " " + std::to_string(Born(path)) : ""));
  }
  edit(&ids);
  const std::vector<std::vector<std::string>> ways = {{"", "../y/"}, {"../x/", ""}};
  for (size_t j = 0; j < set.size(); ++j) {
    std::string text = "tavhost output journal " + std::to_string(version) + '\0' + w + '\0' + "forward" + '\0';
    for (size_t i = 0; i < set.size(); ++i) {
      const Target& t = set[i];
      text += t.temp.substr(t.temp.rfind('/') + 1) + '\0' + t.path.substr(t.path.rfind('/') + 1) + '\0' + "" + '\0' +
              ids[3 * i + 1] + '\0' + ids[3 * i + 2] + '\0' + ways[j][i] + '\0' + dir / folders[i] + "/" + '\0' +
              ids[3 * i] + '\0';
    }
    std::ofstream(set[j].path + ".tavhost-journal-" + w, std::ios::binary) << text;
  }
  return set;
}

TEST(OutputRecovery, ASetsFoldersAreProvenByWhatTheyHoldNotByTheirNumbersAlone) {
  // The set over x and y, killed once x/a was exchanged. Where every device number its journals
  // give is another one (the disk mounted again from another device, the same folders and files),
  // it is finished new from either folder, nothing said and nothing left beside. Where y was made
  // anew as a copy of it (cp -a) and its journals give the new folder's numbers: by version 5, its
  // files' numbers are still the old ones; by version 6, they are the new ones too (all handed out
  // again), but the birth times are the old files'. Then y proves nothing: from either folder
  // nothing moves, every journal and temporary stays, and the command is refused in one line.
  const std::string w = std::to_string(kWriter);
  const auto otherDevice = [](std::vector<std::string>* ids) {
    for (std::string& id : *ids) id = std::to_string(std::stoull(id.substr(0, id.find(' '))) + 1) + id.substr(id.find(' '));
  };
  const struct {
    const char* what;
    int version;
    bool made;  // y made anew as a copy of it (else the numbers of another device)
  } kCases[] = {
      {"every device number another", 5, false},
      {"every device number another", 6, false},
      {"y made anew as a copy of it, the folder's number handed out again", 5, true},
      {"y made anew as a copy of it, every number handed out again", 6, true},
  };
  for (const auto& c : kCases) {
    for (const char* side : {"x/a", "y/b"}) {
      SCOPED_TRACE(std::string(c.what) + ", version " + std::to_string(c.version) + ", from " + side);
      TestDir dir;
      if (c.version >= 6 && Born(dir / ".") == 0) {
        std::cerr << "not tried here (a file system that keeps no birth times): " << c.what << "\n";
        break;
      }
      const std::vector<Target> set = SetOverTwoFolders(dir, c.version, [&](std::vector<std::string>* ids) {
        if (!c.made) return otherDevice(ids);
        // The old y stays (as y0), so that what is made anew has numbers of its own.
        ASSERT_EQ(0, rename((dir / "y").c_str(), (dir / "y0").c_str()));
        std::filesystem::copy(dir / "y0", dir / "y", std::filesystem::copy_options::recursive);
        (*ids)[3] = Id(dir / "y", false) + (*ids)[3].substr(Id(dir / "y0", false).size());
        if (c.version < 6) return;
        const std::string b = "y/b", temp = "y/b.tavhost-tmp-" + w + "-abcdef";
        (*ids)[4] = Id(dir / temp, false) + (*ids)[4].substr((*ids)[4].rfind(' '));
        (*ids)[5] = Id(dir / b, true) + (*ids)[5].substr((*ids)[5].rfind(' '));
      });
      std::string refused;
      const std::string said = tavtest::StandardErrorOf([&] {
        try {
          RecoverBeforeReading(dir / side);
        } catch (const DataError& e) {
          refused = e.what();
        }
      });
      EXPECT_EQ("", said);
      if (!c.made) {
        EXPECT_EQ("", refused);
        EXPECT_EQ("new x/a", Text(dir / "x/a"));
        EXPECT_EQ("new y/b", Text(dir / "y/b"));
        for (const char* f : {"x", "y"})
          EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir / f), {})) << f << ": nothing beside";
        continue;
      }
      EXPECT_EQ(0u, refused.rfind("cannot finish the outputs ", 0)) << refused;
      EXPECT_EQ(std::string::npos, refused.find('\n')) << refused;
      EXPECT_EQ("new x/a", Text(dir / "x/a"));
      EXPECT_EQ("old x/a", Text(set[0].temp));
      EXPECT_NE("(none)", Text(dir / ("x/a.tavhost-journal-" + w))) << "its journal kept";
      for (const char* y : {"y0", "y"}) {
        EXPECT_EQ("old y/b", Text(dir / (std::string(y) + "/b")));
        EXPECT_EQ("new y/b", Text(dir / (std::string(y) + "/b.tavhost-tmp-" + w + "-abcdef")));
      }
      EXPECT_NE("(none)", Text(dir / ("y/b.tavhost-journal-" + w))) << "its journal kept";
    }
  }
}

TEST(OutputRecovery, AnOlderSetWithAFileChangedSinceIsFinishedButForThatFile) {
  // A version 5 set (its journals give no birth times) over x and y, killed once x/a was
  // exchanged; y/b's mode was changed since. It is finished as that version's sets always were:
  // x/a new, y/b kept as it is in one line of warning, nothing left beside.
  TestDir dir;
  SetOverTwoFolders(dir, 5, [](std::vector<std::string>*) {});
  ASSERT_EQ(0, chmod((dir / "y/b").c_str(), 0600));
  const std::string said = tavtest::StandardErrorOf([&] { EXPECT_NO_THROW(RecoverBeforeReading(dir / "x/a")); });
  EXPECT_EQ(1, std::count(said.begin(), said.end(), '\n')) << said;
  EXPECT_NE(std::string::npos, said.find("y/b was changed after process 4242 was cut short")) << said;
  EXPECT_EQ("new x/a", Text(dir / "x/a"));
  EXPECT_EQ("old y/b", Text(dir / "y/b"));
  for (const char* f : {"x", "y"})
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir / f), {})) << f << ": nothing beside";
}

TEST(OutputRecovery, ASetIsFinishedByACommandInASandboxThatRefusesStatx) {
  // The set over x and y, killed once x/a was exchanged, its journals giving the birth times.
  // A command over x/a in a sandbox that refuses statx (so that no birth time is known to it)
  // finishes it new from the numbers alone, nothing left beside.
  TestDir dir;
  if (Born(dir / ".") == 0) GTEST_SKIP() << "a file system that keeps no birth times";
  SetOverTwoFolders(dir, 6, [](std::vector<std::string>*) {});
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct sock_filter rules[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_statx, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {static_cast<unsigned short>(sizeof rules / sizeof rules[0]), rules};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
      _exit(3);
    try {
      RecoverBeforeReading(dir / "x/a");
    } catch (const DataError&) {
      _exit(4);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) GTEST_SKIP() << "no seccomp filter can be set here";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ("new x/a", Text(dir / "x/a"));
  EXPECT_EQ("new y/b", Text(dir / "y/b"));
  for (const char* f : {"x", "y"})
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir / f), {})) << f << ": nothing beside";
}

TEST(OutputRecovery, AFolderIsProvenByAnyOfTheSetsFilesInIt) {
  // A set of a and b killed before its first exchange; since, a's temporary was removed and a
  // saved over (a file of its own, made before the temporary went, so that it cannot take its
  // inode). b's files still show the folder is the set's: b is finished new, and a kept as it is.
  TestDir dir;
  const std::vector<Target> set = {Make(dir, "a", false), Make(dir, "b", false)};
  std::vector<std::string> oldIds;
  for (const Target& t : set) oldIds.push_back(Id(t.path, true));
  WriteJournals(set, oldIds, false);
  std::ofstream(set[0].path + "~") << "saved";
  ASSERT_EQ(0, unlink(set[0].temp.c_str()));
  ASSERT_EQ(0, rename((set[0].path + "~").c_str(), set[0].path.c_str()));
  tavtest::StandardErrorOf([&] { EXPECT_NO_THROW(RecoverOutputs({set[1].path})); });
  EXPECT_EQ("saved", Text(set[0].path));
  EXPECT_EQ("new b", Text(set[1].path));
  EXPECT_EQ(2u, dir.EntryCount()) << "no journal or temporary left";
}

TEST(OutputRecovery, AnOlderSetOnADiskMountedAgainUnderAnotherDeviceNumberIsFinished) {
  // A version 3 set of a and b, killed before its first exchange, on a disk since mounted again
  // under another device number: every device number its journals give is another one. Its files
  // are the same ones, so the set is finished new, nothing said and nothing left beside.
  TestDir dir;
  const std::vector<Target> set = {Make(dir, "a", false), Make(dir, "b", false)};
  const auto elsewhere = [](const std::string& id) {
    return std::to_string(std::stoull(id.substr(0, id.find(' '))) + 1) + id.substr(id.find(' '));
  };
  std::string text = std::string("tavhost output journal 3") + '\0' + std::to_string(kWriter) + '\0' + "forward" + '\0';
  for (const Target& t : set)
    text += t.temp + '\0' + t.path + '\0' + "" + '\0' + elsewhere(Id(t.temp, false)) + '\0' + elsewhere(Id(t.path, true)) +
            '\0';
  for (const Target& t : set) std::ofstream(t.path + ".tavhost-journal-" + std::to_string(kWriter), std::ios::binary) << text;
  const std::string said = tavtest::StandardErrorOf([&] { EXPECT_NO_THROW(RecoverOutputs({set[0].path})); });
  EXPECT_EQ("", said);
  EXPECT_EQ("new a", Text(set[0].path));
  EXPECT_EQ("new b", Text(set[1].path));
  EXPECT_EQ(2u, dir.EntryCount()) << "no journal or temporary left";
}

TEST(OutputRecovery, AFolderMadeAnewWithTheNumberOfTheSetsFolderButNoneOfItsFilesProvesNothing) {
  // The set over x and y, killed once x/a was exchanged; then y was removed and an empty folder
  // made in its place got its inode number again (here: its journal gives the new folder's
  // numbers, with the birth time of the one it wrote in). Nothing in y tells it is the set's, so
  // nothing moves: x keeps its journal and the old file under the temporary's name.
  const std::string w = std::to_string(kWriter);
  TestDir dir;
  if (Born(dir / ".") == 0) GTEST_SKIP() << "a file system that keeps no birth times";
  const std::vector<Target> set = SetOverTwoFolders(dir, 6, [&](std::vector<std::string>* ids) {
    ASSERT_EQ(0, rename((dir / "y").c_str(), (dir / "y0").c_str()));
    ASSERT_EQ(0, mkdir((dir / "y").c_str(), 0755));
    (*ids)[3] = Id(dir / "y", false) + (*ids)[3].substr((*ids)[3].rfind(' '));
  });
  std::string refused;
  const std::string said = tavtest::StandardErrorOf([&] {
    try {
      RecoverBeforeReading(dir / "x/a");
    } catch (const DataError& e) {
      refused = e.what();
    }
  });
  EXPECT_EQ("", said);
  EXPECT_EQ(0u, refused.rfind("cannot finish the outputs ", 0)) << refused;
  EXPECT_EQ("new x/a", Text(dir / "x/a"));
  EXPECT_EQ("old x/a", Text(set[0].temp));
  EXPECT_NE("(none)", Text(dir / ("x/a.tavhost-journal-" + w))) << "its journal kept";
}

TEST(OutputRecovery, AnOlderSetWhoseFolderWasMovedAwayAndAnEmptyOneMadeAtItsNameIsKept) {
  // A version 5 set over x and y, killed once x/a was exchanged; then y was moved away (to y0) and
  // an empty folder made at its name. Its journals give each folder's numbers: the new y is not
  // the set's, so nothing is finished there (which would delete the old x/a kept under its
  // temporary's name, and the journal).
  TestDir dir;
  const std::vector<Target> set = SetOverTwoFolders(dir, 5, [](std::vector<std::string>*) {});
  ASSERT_EQ(0, rename((dir / "y").c_str(), (dir / "y0").c_str()));
  ASSERT_EQ(0, mkdir((dir / "y").c_str(), 0755));
  std::string refused;
  const std::string said = tavtest::StandardErrorOf([&] {
    try {
      RecoverBeforeReading(dir / "x/a");
    } catch (const DataError& e) {
      refused = e.what();
    }
  });
  EXPECT_EQ("", said);
  EXPECT_EQ(0u, refused.rfind("cannot finish the outputs ", 0)) << refused;
  EXPECT_EQ("new x/a", Text(dir / "x/a"));
  EXPECT_EQ("old x/a", Text(set[0].temp)) << "the old file under its temporary's name";
  EXPECT_NE("(none)", Text(dir / ("x/a.tavhost-journal-" + std::to_string(kWriter)))) << "its journal kept";
  EXPECT_EQ("old y/b", Text(dir / "y0/b"));
  EXPECT_NE("(none)", Text(dir / ("y0/b.tavhost-journal-" + std::to_string(kWriter))));
  EXPECT_EQ(0, std::distance(std::filesystem::directory_iterator(dir / "y"), {})) << "nothing put in the new y";
}

TEST(OutputRecovery, FilesMadeAnewInTheSetsFolderWithItsFilesNumbersAreNotItsOwn) {
  // The set over x and y, killed once x/a was exchanged; then y's target and temporary were
  // removed and made anew, and got their numbers again (here: the journals give the new files'
  // numbers, with the birth times of the set's). The folder is the set's, but nothing in it is:
  // from either folder nothing is renamed over or removed.
  TestDir dir;
  if (Born(dir / ".") == 0) GTEST_SKIP() << "a file system that keeps no birth times";
  const std::string w = std::to_string(kWriter);
  const std::vector<Target> set = SetOverTwoFolders(dir, 6, [&](std::vector<std::string>* ids) {
    const std::string b = dir / "y/b", temp = dir / ("y/b.tavhost-tmp-" + w + "-abcdef");
    // Born later than the set's files (a birth time is the clock's at the time).
    AfterTheClockPasses(b);
    AfterTheClockPasses(temp);
    for (const std::string& f : {b, temp}) {
      std::ofstream(f + "~") << "made anew " << f.substr(f.rfind('/') + 1);
      ASSERT_EQ(0, rename((f + "~").c_str(), f.c_str()));
    }
    ASSERT_NE(Born(b), std::stoull((*ids)[5].substr((*ids)[5].rfind(' ') + 1)));
    (*ids)[4] = Id(temp, false) + (*ids)[4].substr((*ids)[4].rfind(' '));
    (*ids)[5] = Id(b, true) + (*ids)[5].substr((*ids)[5].rfind(' '));
  });
  for (const char* side : {"x/a", "y/b"}) {
    SCOPED_TRACE(std::string("from ") + side);
    std::string refused;
    const std::string said = tavtest::StandardErrorOf([&] {
      try {
        RecoverBeforeReading(dir / side);
      } catch (const DataError& e) {
        refused = e.what();
      }
    });
    EXPECT_EQ("", said);
    EXPECT_EQ(0u, refused.rfind("cannot finish the outputs ", 0)) << refused;
    EXPECT_EQ("new x/a", Text(dir / "x/a"));
    EXPECT_EQ("old x/a", Text(set[0].temp)) << "the old file under its temporary's name";
    EXPECT_EQ("made anew b", Text(dir / "y/b"));
    EXPECT_EQ("made anew " + set[1].temp.substr(set[1].temp.rfind('/') + 1), Text(set[1].temp));
    for (const char* j : {"x/a", "y/b"}) EXPECT_NE("(none)", Text(dir / (j + (".tavhost-journal-" + w)))) << j;
  }
}

TEST(OutputRecovery, AFolderTheCommandMayNotEnterKeepsTheSetAsItIsInALineNamingIt) {
  // The set over x and y, killed once x/a was exchanged; y is then reached only through p, a
  // folder nobody may enter (y a link to p/y). Nobody's command over x/a cannot open y: nothing
  // moves, every journal and temporary stays, and one line names the folder it cannot look into.
  // Root's next command finishes the set new and leaves nothing beside.
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root, to run as nobody";
  const std::string w = std::to_string(kWriter);
  TestDir dir;
  ASSERT_EQ(0, chmod((dir / ".").c_str(), 0755));
  const std::vector<Target> set = SetOverTwoFolders(dir, 6, [](std::vector<std::string>*) {});
  ASSERT_EQ(0, chmod((dir / "x").c_str(), 0777));
  ASSERT_EQ(0, mkdir((dir / "p").c_str(), 0700));
  ASSERT_EQ(0, rename((dir / "y").c_str(), (dir / "p/y").c_str()));
  ASSERT_EQ(0, symlink("p/y", (dir / "y").c_str()));
  int pipe_[2];
  ASSERT_EQ(0, pipe(pipe_));
  std::string refused;
  const std::string said = tavtest::StandardErrorOf([&] {
    const pid_t child = fork();
    if (child == 0) {
      close(pipe_[0]);
      if (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(125);
      std::string why = "(nothing refused)";
      try {
        RecoverBeforeReading(dir / "x/a");
      } catch (const DataError& e) {
        why = e.what();
      }
      _exit(write(pipe_[1], why.data(), why.size()) == ssize_t(why.size()) ? 0 : 126);
    }
    close(pipe_[1]);
    char buf[4096];
    for (ssize_t n; (n = read(pipe_[0], buf, sizeof buf)) > 0;) refused.append(buf, size_t(n));
    close(pipe_[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  });
  EXPECT_EQ("", said);
  EXPECT_EQ(0u, refused.rfind("cannot finish the outputs ", 0)) << refused;
  EXPECT_EQ(std::string::npos, refused.find('\n')) << refused;
  const std::string tail = ": the folder " + dir / "x/../y/" +
                           " cannot be looked into (Permission denied); a command over them by a user who may look "
                           "into it finishes them";
  EXPECT_EQ(refused.size() - tail.size(), refused.rfind(tail)) << refused;
  EXPECT_EQ("new x/a", Text(dir / "x/a"));
  EXPECT_EQ("old x/a", Text(set[0].temp));
  EXPECT_EQ("old y/b", Text(dir / "p/y/b"));
  EXPECT_EQ("new y/b", Text(dir / ("p/y/b.tavhost-tmp-" + w + "-abcdef")));
  for (const char* j : {"x/a", "p/y/b"}) EXPECT_NE("(none)", Text(dir / (std::string(j) + ".tavhost-journal-" + w))) << j;
  EXPECT_NO_THROW(RecoverBeforeReading(dir / "x/a"));
  EXPECT_EQ("new x/a", Text(dir / "x/a"));
  EXPECT_EQ("new y/b", Text(dir / "p/y/b"));
  for (const char* f : {"x", "p/y"})
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir / f), {})) << f << ": nothing beside";
}

TEST(OutputRecovery, AKilledCommitsJournalGivesEachFolderAndFileItsBirthTime) {
  // A commit of x/a (over an old file) and y/b (none before), killed once its journals are
  // written, before its first rename. The journal gives each target's folder, its new file (under
  // the temporary's name) and its old file the birth time the file system keeps for each, so that
  // one made anew with its numbers handed out again proves nothing.
  TestDir dir;
  if (Born(dir / ".") == 0) GTEST_SKIP() << "a file system that keeps no birth times";
  for (const char* f : {"x", "y"}) ASSERT_EQ(0, mkdir((dir / f).c_str(), 0755));
  std::ofstream(dir / "x/a") << "old x/a";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int steps = 0;
    SetCommitStepHookForTesting([&] {
      if (steps++ == 2) raise(SIGKILL);  // both journals written
    });
    OutputSet out;
    for (const char* t : {"x/a", "y/b"}) out.WriteBytes(out.Stage(dir / t), {'n'});
    out.Commit();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  const std::string journal = Text(dir / ("x/a.tavhost-journal-" + std::to_string(child)));
  std::vector<std::string> f;  // its fields, each ended by a NUL
  for (size_t at = 0, end; (end = journal.find('\0', at)) != std::string::npos; at = end + 1)
    f.push_back(journal.substr(at, end - at));
  ASSERT_EQ(3u + 2 * 8, f.size()) << journal;
  EXPECT_EQ("tavhost output journal 6", f[0]);
  const auto last = [](const std::string& numbers) { return numbers.substr(numbers.rfind(' ') + 1); };
  for (size_t i = 0; i < 2; ++i) {
    const std::string* r = &f[3 + 8 * i];  // temporary, target, second name, new, old, way, whole path, folder
    SCOPED_TRACE(r[6] + r[1]);
    EXPECT_EQ(std::to_string(Born(r[6] + r[0])), last(r[3])) << "the new file: " << r[3];
    if (r[1] == "a") {
      EXPECT_EQ(std::to_string(Born(r[6] + r[1])), last(r[4])) << "the old file: " << r[4];
    } else {
      EXPECT_EQ("-", r[4]);
    }
    EXPECT_EQ(std::to_string(Born(r[6])), last(r[7])) << "the folder: " << r[7];
  }
}

TEST(OutputRecovery, AJournalNamingATargetThroughAFolderMovesNothing) {
  // A journal someone else could put beside "a" in a shared folder, naming a second target
  // "<long folder>/v": a path, not a name in the folder. Its temporary's name is formed as one
  // beside so long a target is (the name cut, ended by "~" and its 64-bit FNV-1a hash), so that it
  // holds no "/" itself. It is no journal of a set: the planted file moves into no other folder.
  TestDir dir;
  const std::string w = std::to_string(kWriter), folder(240, 'l'), target = folder + "/v";
  ASSERT_EQ(0, mkdir((dir / folder).c_str(), 0755));
  uint64_t hash = 0xcbf29ce484222325ull;
  for (const unsigned char c : target) hash = (hash ^ c) * 0x100000001b3ull;
  char ended[18];
  snprintf(ended, sizeof ended, "~%016llx", static_cast<unsigned long long>(hash));
  const std::string side = target.substr(0, 255 - 30 - 17) + ended;
  const std::string planted = dir / (side + ".tavhost-tmp-" + w + "-abcdef");
  std::ofstream(dir / "a") << "new a";
  std::ofstream(planted) << "planted";
  const std::string here = Id(dir / ".", false), whole = dir / "";
  std::string text = std::string("tavhost output journal 5") + '\0' + w + '\0' + "forward" + '\0';
  text += "a.tavhost-tmp-" + w + "-abcdef" + '\0' + "a" + '\0' + "" + '\0' + Id(dir / "a", false) + '\0' + "-" +
          '\0' + "" + '\0' + whole + '\0' + here + '\0';
  text += side + ".tavhost-tmp-" + w + "-abcdef" + '\0' + target + '\0' + "" + '\0' + Id(planted, false) + '\0' +
          "-" + '\0' + "" + '\0' + whole + '\0' + here + '\0';
  for (const std::string& name : {std::string("a"), side})
    std::ofstream(dir / (name + ".tavhost-journal-" + w), std::ios::binary) << text;
  EXPECT_EQ("", tavtest::StandardErrorOf([&] { EXPECT_NO_THROW(RecoverOutputs({dir / "a"})); }));
  EXPECT_EQ("(none)", Text(dir / target));
  EXPECT_EQ("planted", Text(planted));
  EXPECT_EQ("new a", Text(dir / "a"));
}

TEST(OutputRecovery, AJournalBesideATargetNamingOnlyAFileOfItsNameInAnotherFolderIsNotItsOwn) {
  // Beside y/a stands a journal (put there by someone else, or copied) that names "a" only in the
  // folder x, reached by "../x/" and proven there by its identity. It proves nothing of y: it is
  // kept and said, as a journal whose path to its target leads elsewhere is, and nothing beside
  // x/a is touched.
  TestDir dir;
  const std::string w = std::to_string(kWriter);
  for (const char* f : {"x", "y"}) ASSERT_EQ(0, mkdir((dir / f).c_str(), 0755));
  std::ofstream(dir / "x/a") << "x";
  std::ofstream(dir / ("x/a.tavhost-tmp-" + w + "-abcdef")) << "new x";
  std::ofstream(dir / "y/a") << "y";
  const std::string journal = dir / ("y/a.tavhost-journal-" + w);
  std::ofstream(journal, std::ios::binary)
      << std::string("tavhost output journal 5") + '\0' + w + '\0' + "forward" + '\0' + "a.tavhost-tmp-" + w +
             "-abcdef" + '\0' + "a" + '\0' + "" + '\0' + Id(dir / ("x/a.tavhost-tmp-" + w + "-abcdef"), false) + '\0' +
             "-" + '\0' + "../x/" + '\0' + dir / "x/" + '\0' + Id(dir / "x", false) + '\0';
  std::string refused;
  EXPECT_EQ("", tavtest::StandardErrorOf([&] {
              try {
                RecoverBeforeReading(dir / "y/a");
              } catch (const DataError& e) {
                refused = e.what();
              }
            }));
  EXPECT_NE(std::string::npos, refused.find("this folder is not proven to be the one it wrote")) << refused;
  EXPECT_NE(std::string::npos, refused.find("or remove " + journal + " to keep the files as they stand")) << refused;
  EXPECT_NE("(none)", Text(journal));
  EXPECT_EQ("y", Text(dir / "y/a"));
  EXPECT_EQ("x", Text(dir / "x/a"));
  EXPECT_EQ("new x", Text(dir / ("x/a.tavhost-tmp-" + w + "-abcdef")));
}

}  // namespace
}  // namespace output_recovery
}  // namespace standin
