// The installer runner's record and picture are written as the stand-in editor writes its outputs:
// on a full folder and on a read-only one each is said in one line naming it, the run ends with
// exit 4, and the files from an earlier run stay byte for byte, with nothing left beside them; what
// a killed run left beside them goes with the next run.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "NearlyFullFolder.h"
#include "TestProcess.h"

namespace {

using tavtest::Env;
using tavtest::ReadText;

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

// The runner's own lines on standard error (the toolkit may warn besides).
std::string RunnerLines(const std::string& err) {
  std::istringstream in(err);
  std::string lines;
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, 14, "tavinstaller: ") == 0) lines += line + "\n";
  return lines;
}

TEST(InstallerOutputs, ARecordAndAPictureThatCannotBeWrittenLeaveTheOldOnesWhole) {
  // The page shows on an X server of the test's own (nothing is sent to it).
  const tavtest::PrivateXServer screen;
  ASSERT_FALSE(screen.Name().empty()) << "no X server could be started (is Xvfb installed?)";
  char tmpl[] = "/tmp/tavinstaller-outputXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(tmpl));
  struct Removed {
    std::string dir;
    ~Removed() { std::system(("rm -rf '" + dir + "'").c_str()); }
  } const removed{tmpl};  // after the file system below is unmounted
  const std::string dir = tmpl, hosts = dir + "/hosts", out = dir + "/out";
  ASSERT_EQ(0, mkdir(hosts.c_str(), 0755));
  ASSERT_EQ(0, mkdir(out.c_str(), 0755));
  std::ofstream(hosts + "/TAV_LUP3_Hosts.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
         "<key>found</key><string>1</string>\n<key>Count</key><integer>0</integer>\n</dict>\n</plist>\n";
  tavtest::NearlyFullFolder disk(out, 64 * 1024);
  if (!disk.Ready()) GTEST_SKIP() << "no file system can be mounted here (CI runs as root)";
  const std::string record = out + "/run.txt", picture = out + "/page.png";
  auto run = [&](const std::vector<std::string>& outputs) {
    std::vector<std::string> args = {"--pane", Env("TAV_PLUGINS_DIR") + "/HostPickerPane.plugin", "--hosts-dir",
                                     hosts, "--instant-ticks", "--exit", "forward"};
    args.insert(args.end(), outputs.begin(), outputs.end());
    return tavtest::RunProgram(Env("TAVINSTALLER"), args, dir + "/stdout.txt", dir + "/stderr.txt",
                               {{"DISPLAY", screen.Name().c_str()}, {"PL_APPLICATION_DIRS", ""}, {"NO_AT_BRIDGE", "1"}},
                               120);
  };
  // What a run killed while it wrote them left beside them goes with the next run over them.
  for (const std::string& file : {record, picture}) std::ofstream(file + ".tavhost-tmp-999999-abcdef") << "cut";
  const tavtest::ProcessResult first = run({"--record", record, "--screenshot", picture});
  ASSERT_EQ(0, first.code) << first.err;
  ASSERT_EQ((std::set<std::string>{"filler", "page.png", "run.txt"}), Names(out));
  const std::string oldRecord = ReadText(record), oldPicture = ReadText(picture);
  ASSERT_NE("", oldRecord);
  ASSERT_EQ(0u, oldPicture.find("\x89PNG"));
  {
    // The rest of the room taken.
    const int fd = open((out + "/rest").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string block(4096, 'x');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    close(fd);
  }
  for (const char* why : {"No space left on device", "Read-only file system"}) {
    if (std::string(why) == "Read-only file system") {
      ASSERT_TRUE(disk.MakeReadOnly());
    }
    // Each output on its own, so that each one's failure is seen to end the run.
    for (const std::string& file : {record, picture}) {
      SCOPED_TRACE(std::string(why) + ", " + file);
      const tavtest::ProcessResult r = run({file == record ? "--record" : "--screenshot", file});
      EXPECT_EQ(4, r.code) << r.err;
      EXPECT_EQ("tavinstaller: cannot write " + file + ": " + why + "\n", RunnerLines(r.err)) << r.err;
      EXPECT_EQ(oldRecord, ReadText(record));
      EXPECT_TRUE(oldPicture == ReadText(picture)) << "the old picture changed";
      EXPECT_EQ((std::set<std::string>{"filler", "page.png", "rest", "run.txt"}), Names(out));
    }
  }
}

}  // namespace
