// A set a killed writer left is finished by the next command over it by what each target and its
// temporary hold, as the set's journals describe them: forward, or back where the writer had begun
// to put the set back. Only the set's own files are renamed or removed; what holds something else
// is kept, in one line of warning.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "StandardErrorOf.h"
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

}  // namespace
}  // namespace output_recovery
}  // namespace standin
