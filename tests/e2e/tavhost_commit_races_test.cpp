// A run's outputs (image, --state, --record) are replaced as one set, and whatever else touches
// them meanwhile is never lost, mixed in or hidden: another program's file put at a target, a
// user's change after a run was killed, a folder put at a target as it is exchanged, another
// command over the same outputs, a roll-forward that cannot rename yet, a file system that cannot
// exchange files, names as long as a folder takes. The commit stops where the test chooses (at a
// step of its own, or, through a preloaded shim, inside a chosen rename) so that the test acts at
// that very moment.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "NonRegularFiles.h"
#include "TestProcess.h"
#include "standin/image.h"
#include "standin/image_io.h"

namespace {

using tavtest::Env;
using tavtest::ReadText;

// The file at a path, as the test saw it: its inode and bytes ("" and 0 when there is none).
struct Seen {
  ino_t inode = 0;
  std::string bytes;
  bool operator==(const Seen& o) const { return inode == o.inode && bytes == o.bytes; }
};

// What the child does before tavhost starts (a user to run as, the shim's variables).
struct Child {
  std::vector<std::pair<std::string, std::string>> env;
  bool preload = false;  // the rename shim
  bool asNobody = false;
  int pauseSocket = -1;  // tavhost's commit steps stop here (TAVHOST_TEST_COMMIT_PAUSE)
  int shimSocket = -1;   // the shim's stop (TAV_SHIM_SOCKET)
  std::string cwd;       // the folder it runs in ("": the test's), of any depth
  int umask = -1;        // its umask (-1: the test's)
  // In a mount namespace of its own, where the first folder is also seen at the second.
  std::pair<std::string, std::string> bind;
  std::string readOnly;  // in that namespace, a folder seen read-only at its own path
  std::function<bool()> before;  // last before tavhost starts (a sandbox): false ends the child
};

// Makes the folder at path read-only at that path, in this process's own mount namespace.
bool ReadOnlyThere(const std::string& path) {
  return mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

// Whether a mount namespace of its own, where from is also seen at to, can be had here.
bool OwnNamespaceWith(const std::string& from, const std::string& to) {
  return unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

// Goes down into path a part at a time (it may be longer than the system takes at once).
bool GoDown(const std::string& path) {
  if (path[0] == '/' && chdir("/") != 0) return false;
  std::istringstream parts(path);
  for (std::string part; std::getline(parts, part, '/');)
    if (!part.empty() && chdir(part.c_str()) != 0) return false;
  return true;
}

// Waits until a file written beside path is stamped later than path was last written (the clock
// that stamps files there has passed it, at the granularity of that file system).
void AfterTheClockPasses(const std::string& path) {
  struct stat written {}, now {};
  stat(path.c_str(), &written);
  const std::string probe = path.substr(0, path.rfind('/') + 1) + "clock-probe";
  for (;;) {
    std::ofstream(probe, std::ios::trunc) << "x";
    if (stat(probe.c_str(), &now) != 0 || now.st_mtim.tv_sec > written.st_mtim.tv_sec ||
        (now.st_mtim.tv_sec == written.st_mtim.tv_sec && now.st_mtim.tv_nsec > written.st_mtim.tv_nsec))
      break;
    usleep(1000);
  }
  unlink(probe.c_str());
}

// A pair of connected sockets: the test's end and the host's.
struct Channel {
  int test = -1, host = -1;
  Channel() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
      test = fds[0];
      host = fds[1];
    }
  }
  // Once the host has started: only the host holds its end.
  void Started() {
    close(host);
    host = -1;
  }
};

class CommitRaces : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tavhost-racesXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dir = tmpl;
    chmod(dir.c_str(), 0777);  // nobody's runs write here too
    mkdir(P("config").c_str(), 0777);
  }
  void TearDown() override {
    for (const std::string& d : {dir, otherFolder})
      if (!d.empty()) std::system(("chmod -R u+w '" + d + "'; rm -rf '" + d + "'").c_str());
  }
  std::string P(const std::string& name) const { return dir + "/" + name; }
  // A new folder on another file system than the test's (a tmpfs), gone with the test: "" where
  // there is none.
  std::string OtherFileSystemFolder() {
    struct stat here {}, there {};
    if (stat(dir.c_str(), &here) != 0 || stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev) return "";
    if (!otherFolder.empty()) std::system(("rm -rf '" + otherFolder + "'").c_str());
    char tmpl[] = "/dev/shm/tavhost-racesXXXXXX";
    otherFolder = mkdtemp(tmpl) ? tmpl : "";
    return otherFolder;
  }

  // A run over the set: the image, its state and its record (the new set's filter differs from
  // the old one's, so that each file of one differs from the other's).
  std::vector<std::string> Run(const char* filter) const {
    return {"run",       tavtest::Coffee(), image,   "--filter", filter, "--plugin",
            testPlugin,  "--state",         state,   "--record", record};
  }
  std::vector<std::string> OldRun() const { return Run("test::Copy"); }
  std::vector<std::string> NewRun() const { return Run("test::Invert"); }

  pid_t Start(const std::vector<std::string>& args, const Child& c, const std::string& out = "out.txt",
              const std::string& err = "err.txt") {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int o = open(P(out).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int e = open(P(err).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (o < 0 || e < 0) _exit(126);
    dup2(o, STDOUT_FILENO);
    dup2(e, STDERR_FILENO);
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", P("config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", P("system").c_str(), 1);
    setenv("XDG_DATA_HOME", P("data").c_str(), 1);
    unsetenv("DISPLAY");
    for (const auto& v : c.env) setenv(v.first.c_str(), v.second.c_str(), 1);
    if (c.preload) {
      setenv("LD_PRELOAD", Env("TAV_RENAME_SHIM").c_str(), 1);
      // A sanitized build's runtime must otherwise come first among the libraries loaded.
      setenv("ASAN_OPTIONS", (Env("ASAN_OPTIONS") + ":verify_asan_link_order=0").c_str(), 1);
    }
    for (const auto& s : {std::make_pair("TAVHOST_TEST_COMMIT_PAUSE", c.pauseSocket),
                          std::make_pair("TAV_SHIM_SOCKET", c.shimSocket)}) {
      if (s.second < 0) continue;
      fcntl(s.second, F_SETFD, 0);
      setenv(s.first, std::to_string(s.second).c_str(), 1);
    }
    if (!c.bind.first.empty() && !OwnNamespaceWith(c.bind.first, c.bind.second)) _exit(123);
    if (!c.readOnly.empty() && !ReadOnlyThere(c.readOnly)) _exit(123);
    if (!c.cwd.empty() && !GoDown(c.cwd)) _exit(124);
    if (c.umask >= 0) umask(mode_t(c.umask));
    if (c.before && !c.before()) _exit(122);
    if (c.asNobody) {
      const passwd* nobody = getpwnam("nobody");
      if (!nobody || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
        _exit(125);
    }
    const std::string program = Env("TAVHOST");
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // The exit code (-1: ended otherwise, or still running after a bound far past any run's).
  static int Finish(pid_t pid) {
    int status = 0;
    for (int tick = 0; tick < 12000; ++tick) {
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  int Host(const std::vector<std::string>& args, const Child& c = Child()) { return Finish(Start(args, c)); }
  // The host's own lines on standard error.
  std::string HostLines(const std::string& err = "err.txt") const {
    std::istringstream in(ReadText(P(err)));
    std::string lines;
    for (std::string line; std::getline(in, line);)
      if (line.compare(0, 9, "tavhost: ") == 0) lines += line + "\n";
    return lines;
  }
  // What a run left beside its outputs (in the test's folder and the ones below it); its lock
  // files only with locks.
  std::string LeftBeside(bool locks = true) const {
    std::string left;
    for (const std::string& d : {dir, P("img"), P("rec")})
      if (DIR* f = opendir(d.c_str())) {
        while (const dirent* e = readdir(f))
          if (std::string(e->d_name).find(".tavhost-") != std::string::npos &&
              (locks || std::string(e->d_name).find(".tavhost-lock") == std::string::npos))
            left += std::string(e->d_name) + "\n";
        closedir(f);
      }
    return left;
  }
  static Seen See(const std::string& path) {
    struct stat st;
    Seen s;
    if (lstat(path.c_str(), &st) == 0) s.inode = st.st_ino;
    s.bytes = ReadText(path);
    return s;
  }
  std::vector<Seen> SeeSet() const { return {See(image), See(state), See(record)}; }
  std::vector<std::string> SetPaths() const { return {image, state, record}; }
  // A command where the shim makes every exchange answer EINVAL, as a file system that cannot
  // exchange files does.
  static Child NoExchange() {
    Child c;
    c.preload = true;
    c.env = {{"TAV_SHIM_NO_EXCHANGE", "1"}};
    return c;
  }
  // The old set, anew (a state holds what the runs before it kept: each set starts from none).
  void Reset(const Child& c = Child()) {
    for (const std::string& f : {image, state, record}) unlink(f.c_str());
    ASSERT_EQ(0, Host(OldRun(), c)) << ReadText(P("err.txt"));
  }
  // The set a new run makes over the old one.
  std::vector<Seen> Fresh(const Child& c = Child()) {
    Reset(c);
    EXPECT_EQ(0, Host(NewRun(), c)) << ReadText(P("err.txt"));
    return SeeSet();
  }
  // Whether the set now is the new one: fresh's bytes in files other than old's.
  static bool IsNew(const std::vector<Seen>& now, const std::vector<Seen>& fresh, const std::vector<Seen>& old) {
    for (size_t i = 0; i < now.size(); ++i)
      if (now[i].bytes != fresh[i].bytes || now[i].inode == old[i].inode) return false;
    return true;
  }

  // Each step a started host stops at: steps(n, b) is called at the n-th stop (from 1), b being
  // 's' for a step of the commit, 'x' for the shim's stop; then the host goes on. The socket ends
  // once the host has gone.
  static void Drive(int socket, const std::function<void(int, char)>& steps) {
    char b = 0;
    pollfd waiting{socket, POLLIN, 0};
    for (int n = 1; poll(&waiting, 1, 120000) == 1 && recv(socket, &b, 1, 0) == 1; ++n) {
      steps(n, b);
      send(socket, "g", 1, MSG_NOSIGNAL);
    }
    close(socket);
  }
  // A new run over the set, as `as` says (its lines in run.out and run.err), that stops at each
  // step of its commit: at(its process id, n) is called at the n-th, then it goes on. Its id.
  pid_t RunStopping(const std::function<void(pid_t, int)>& at, const Child& as = Child(),
                    const std::vector<std::string>& args = {}) {
    Channel pause;
    Child c = as;
    c.pauseSocket = pause.host;
    const pid_t pid = Start(args.empty() ? NewRun() : args, c, "run.out", "run.err");
    pause.Started();
    Drive(pause.test, [&](int n, char) { at(pid, n); });
    return pid;
  }
  // A command that stops where the shim's choice says (TAV_SHIM_STOP): at(its process id) is
  // called there (once), then it goes on. Its process id.
  pid_t StartStopping(const std::vector<std::string>& args, const std::string& choice,
                      const std::function<void(pid_t)>& at, const std::string& out = "out.txt",
                      const std::string& err = "err.txt", const Child& as = Child()) {
    Channel stop;
    Child c = as;
    c.preload = true;
    c.shimSocket = stop.host;
    c.env.push_back({"TAV_SHIM_STOP", choice});
    const pid_t pid = Start(args, c, out, err);
    stop.Started();
    Drive(stop.test, [&](int, char) { at(pid); });
    return pid;
  }
  // A command that stops where the shim's choice says and stays there until the test sends a
  // byte on stop's end: its process id once it has stopped (-1 where it never did).
  pid_t StartHeld(const std::vector<std::string>& args, const std::string& choice, Channel* stop,
                  const std::string& out = "out.txt", const std::string& err = "err.txt") {
    Child c;
    c.preload = true;
    c.shimSocket = stop->host;
    c.env = {{"TAV_SHIM_STOP", choice}};
    const pid_t pid = Start(args, c, out, err);
    stop->Started();
    char b = 0;
    pollfd waiting{stop->test, POLLIN, 0};
    return poll(&waiting, 1, 120000) == 1 && recv(stop->test, &b, 1, 0) == 1 ? pid : -1;
  }
  // A run (args, else a new run over the set) killed (SIGKILL) at a step of its commit: its process
  // id.
  pid_t KilledAt(int step, const Child& as = Child(), const std::vector<std::string>& args = {}) {
    const pid_t pid = RunStopping(
        [&](pid_t run, int n) {
          if (n == step) kill(run, SIGKILL);
        },
        as, args);
    EXPECT_EQ(-1, Finish(pid));
    return pid;
  }

  std::string dir, otherFolder;
  std::string image, state, record;
  const std::string testPlugin = Env("TAV_TEST_PLUGINS_DIR") + "/tavtestfilter.plugin";

  void Names(const std::string& i, const std::string& s, const std::string& r) {
    image = P(i);
    state = P(s);
    record = P(r);
  }
};

// Commit steps of a run with three outputs: 3 journals written (1-3), the image, the state and the
// record replaced (4, 5, 6), 3 journals removed (7-9).
constexpr int kImageStep = 4, kStateStep = 5, kRecordStep = 6;

TEST_F(CommitRaces, AnotherProgramsFileAtAReplacedTargetSurvivesALateFailure) {
  // The image is replaced (or made), then another program renames its own file over it: before
  // the record's step, or inside the image's put-back (after the put-back has looked at it); the
  // record cannot be replaced. The state is put back; the other program's image stays (also where
  // files cannot be exchanged, and the old image has a second name to go back from).
  const struct {
    const char* what;
    bool imageExisted;
    const char* stop;  // the shim's stop in the image's put-back, where the other file comes
    bool noExchange = false;
  } kCases[] = {
      {"the image replaced a file, before the record's step", true, nullptr},
      {"the image was made, before the record's step", false, nullptr},
      {"the image replaced a file, inside its put-back", true, "exchange o.png 2"},
      {"the image was made, inside its put-back", false, "rename o.png.tavhost-tmp-* 1"},
      {"no exchange: the image replaced a file, before the record's step", true, nullptr, true},
  };
  Names("o.png", "s.state", "r.txt");
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.what);
    Reset();
    if (!k.imageExisted) unlink(image.c_str());
    const std::vector<Seen> old = SeeSet();
    Channel pause;  // the commit's steps and the shim's stop, on one socket
    Child c;
    c.preload = true;
    c.pauseSocket = pause.host;
    c.shimSocket = pause.host;
    c.env = {{"TAV_SHIM_FAIL", k.noExchange ? "rename r.txt 1 1" : "exchange r.txt 1 1"}};  // EPERM
    if (k.stop) c.env.push_back({"TAV_SHIM_STOP", k.stop});
    if (k.noExchange) c.env.push_back({"TAV_SHIM_NO_EXCHANGE", "1"});
    const pid_t pid = Start(NewRun(), c);
    pause.Started();
    bool put = false;
    Drive(pause.test, [&](int step, char b) {
      if (k.stop ? b != 'x' : b != 's' || step != kRecordStep) return;
      put = true;
      std::ofstream(P("mine.tmp")) << "mine";
      ASSERT_EQ(0, rename(P("mine.tmp").c_str(), image.c_str()));
    });
    EXPECT_TRUE(put);
    EXPECT_EQ(4, Finish(pid));
    EXPECT_EQ("tavhost: cannot write " + record + ": Operation not permitted; " + image +
                  " is left as another program put it there meanwhile, not put back\n",
              HostLines());
    EXPECT_EQ("mine", ReadText(image));
    EXPECT_TRUE(old[1] == See(state)) << "the old state itself is put back";
    EXPECT_TRUE(old[2] == See(record));
    EXPECT_EQ("", LeftBeside());
  }
}

TEST_F(CommitRaces, AUsersChangeAfterAKillIsKeptByTheNextCommand) {
  // A run is killed once its image is replaced (or once all three are); the user then changes a
  // file of the set: the record, still the old one (in place, as an editor saves it, or only its
  // mode; before the next command, or inside the next command's exchange of the record, after it
  // has looked at it), or a file the run had already replaced (the image written over in place, as
  // `cat other.png > o.png` does, or saved by an editor; a note appended to the state or to the
  // record). The next command finishes the set but for that file, which it keeps, saying so (a
  // state with a note appended is then no state the dump can read: its own error follows).
  const auto appendNote = [](const std::string& f) { std::ofstream(f, std::ios::app) << "note"; };
  const auto saveAsAnEditor = [](const std::string& f) {
    const std::string was = ReadText(f);
    std::ofstream(f + "~") << was << "note";
    rename((f + "~").c_str(), f.c_str());
  };
  const auto writeOver = [](const std::string& f) { std::ofstream(f, std::ios::trunc) << "other"; };
  const struct {
    const char* what;
    size_t file;  // the image, the state or the record
    int killedAt;
    bool inside;  // inside the next command's exchange
    std::function<void(const std::string&)> change;
  } kChanges[] = {{"a note appended", 2, kStateStep, false, appendNote},
                  {"saved by an editor", 2, kStateStep, false, saveAsAnEditor},
                  {"its mode changed", 2, kStateStep, false, [](const std::string& f) { chmod(f.c_str(), 0600); }},
                  {"a note appended inside the exchange", 2, kStateStep, true, appendNote},
                  {"saved by an editor inside the exchange", 2, kStateStep, true, saveAsAnEditor},
                  {"the replaced image written over in place", 0, kStateStep, false, writeOver},
                  {"the replaced image saved by an editor", 0, kStateStep, false, saveAsAnEditor},
                  {"a note appended to the replaced state", 1, kRecordStep, false, appendNote},
                  {"a note appended to the replaced record", 2, kRecordStep + 1, false, appendNote}};
  Names("o.png", "s.state", "r.txt");
  const std::vector<Seen> fresh = Fresh();
  for (const auto& change : kChanges) {
    SCOPED_TRACE(change.what);
    Reset();
    const std::vector<Seen> old = SeeSet();
    const pid_t pid = KilledAt(change.killedAt);
    const std::string file = SetPaths()[change.file];
    Seen changed;
    if (!change.inside) {
      // (a person's change comes later than the run's journals, by the clock that stamps files)
      for (const std::string& f : SetPaths()) AfterTheClockPasses(f + ".tavhost-journal-" + std::to_string(pid));
      change.change(file);
      changed = See(file);
      EXPECT_EQ(file == state ? 4 : 0, Host({"dump-state", state}));
    } else {
      const pid_t dump = StartStopping({"dump-state", state}, "exchange r.txt 1", [&](pid_t) {
        change.change(file);
        changed = See(file);
      });
      EXPECT_EQ(0, Finish(dump));
    }
    // (the dump's own error about a state it cannot read, after the warning, ends in why)
    const std::string said = "tavhost: warning: " + file + " was changed after process " + std::to_string(pid) +
                             " was cut short while replacing it with its other outputs, and is kept as it is (not "
                             "replaced)\n" +
                             (file == state ? "tavhost: " + state + ": state data is corrupt: " : "");
    const std::string lines = HostLines();
    EXPECT_EQ(said, lines.substr(0, said.size()));
    EXPECT_EQ(file == state ? 2 : 1, std::count(lines.begin(), lines.end(), '\n')) << lines;
    EXPECT_TRUE(changed == See(file));
    for (size_t k = 0; k < 3; ++k)
      if (k != change.file) {
        EXPECT_TRUE(fresh[k].bytes == ReadText(SetPaths()[k]) && old[k].inode != See(SetPaths()[k]).inode) << k;
      }
    EXPECT_EQ("", LeftBeside());
  }
}

TEST_F(CommitRaces, AFileRemovedAfterAKillKeepsTheSetAsItStandsInOneTrueLine) {
  // A run is killed once its image is replaced (or made, where there was none); the user then
  // removes the old record, or the new image. The next command renames and removes nothing of the
  // set, and says so in one line naming the file removed and the journals to remove to keep the
  // files as they stand (exit 4).
  Names("o.png", "s.state", "r.txt");
  const struct {
    size_t removed;  // the image or the record
    bool imageExisted;
  } kCases[] = {{2, true}, {0, true}, {0, false}};
  for (const auto& k : kCases) {
    const std::string file = SetPaths()[k.removed];
    SCOPED_TRACE(file + (k.imageExisted ? "" : ", made where there was none"));
    Reset();
    if (!k.imageExisted) unlink(image.c_str());
    const pid_t pid = KilledAt(kStateStep);
    ASSERT_EQ(0, unlink(file.c_str()));
    const std::vector<Seen> killed = SeeSet();
    const std::string before = LeftBeside(false);
    EXPECT_EQ(4, Host({"dump-state", state}));
    const std::string journal = ".tavhost-journal-" + std::to_string(pid);
    EXPECT_EQ("tavhost: cannot finish the outputs " + image + ", " + state + " and " + record + " that process " +
                  std::to_string(pid) + " was replacing when it was cut short: " + file +
                  " was removed since, so nothing of them is renamed or removed; remove " + image + journal + ", " +
                  state + journal + " and " + record + journal +
                  " to keep the files as they stand, and what the run left beside each output goes only with the next "
                  "command over that output\n",
              HostLines());
    EXPECT_TRUE(killed == SeeSet()) << "nothing renamed";
    EXPECT_EQ(before, LeftBeside(false)) << "every journal and temporary kept";
    for (const std::string& f : SetPaths()) unlink((f + journal).c_str());
  }
}

TEST_F(CommitRaces, ASetPutBackWholeAndKilledBeforeItsJournalsGoIsFinishedInSilence) {
  // The image is made where there was none; the record cannot be replaced, so the run puts the
  // state back and takes its new image out again, and is killed before its first journal goes.
  // The image gone is the run's own doing, no person's removal: the next command removes the
  // journals and says nothing; the old set stands.
  Names("o.png", "s.state", "r.txt");
  Reset();
  unlink(image.c_str());
  const std::vector<Seen> old = SeeSet();
  Child c;
  c.preload = true;
  c.env = {{"TAV_SHIM_FAIL", "exchange r.txt 1 1"}};  // EPERM
  // (steps after the record's: the journals marked, the state and the image put back, the
  // journals removed)
  const pid_t pid = KilledAt(kRecordStep + 4, c);
  const std::string killed = LeftBeside(false);
  ASSERT_NE(std::string::npos, killed.find("o.png.tavhost-journal-")) << killed;
  ASSERT_EQ(std::string::npos, killed.find("o.png.tavhost-tmp-")) << "the new image is gone: " << killed;
  ASSERT_FALSE(See(image).inode);
  EXPECT_EQ(0, Host({"dump-state", state})) << ReadText(P("err.txt"));
  EXPECT_EQ("", HostLines()) << pid;
  EXPECT_TRUE(old == SeeSet()) << "the old set stands, with no image";
  EXPECT_EQ("", LeftBeside());
}

TEST_F(CommitRaces, AFileMadeWhereThereWasNoneThatAPersonWroteToBeforeItsPutBackIsKept) {
  // The image is made where there was none; the record cannot be replaced, and the run is killed
  // as it puts the image back (its state put back already). A person then appends a note to the
  // image. The next command keeps it as it is, saying so, and finishes the rest back.
  Names("o.png", "s.state", "r.txt");
  Reset();
  unlink(image.c_str());
  const std::vector<Seen> old = SeeSet();
  Child c;
  c.preload = true;
  c.env = {{"TAV_SHIM_FAIL", "exchange r.txt 1 1"}};  // EPERM
  // (after the record's step: the journals marked, the state put back, then the image's put-back)
  const pid_t pid = KilledAt(kRecordStep + 3, c);
  ASSERT_NE(0u, See(image).inode) << "the new image still stands";
  // (a person's change comes later than the run's journals, by the clock that stamps files)
  for (const std::string& f : SetPaths()) AfterTheClockPasses(f + ".tavhost-journal-" + std::to_string(pid));
  std::ofstream(image, std::ios::app) << "note";
  const Seen changed = See(image);
  EXPECT_EQ(0, Host({"dump-state", state})) << ReadText(P("err.txt"));
  EXPECT_EQ("tavhost: warning: " + image + " was changed after process " + std::to_string(pid) +
                " was cut short while replacing it with its other outputs, and is kept as it is (not put back)\n",
            HostLines());
  EXPECT_TRUE(changed == See(image));
  EXPECT_TRUE(old[1] == See(state) && old[2] == See(record)) << "the old state and record stand";
  EXPECT_EQ("", LeftBeside());
}

TEST_F(CommitRaces, SomethingPutAtATargetAsItIsExchangedIsNeverHidden) {
  // Inside the record's exchange (after every check before it), a folder or another file takes
  // the record's place, or the user appends a note to it: it is exchanged back, the run fails
  // saying so, and the set stays old.
  const struct {
    const char* what;
    bool folder;
    bool appended;  // a note added to the old record itself
    const char* said;
  } kCases[] = {{"a folder", true, false, ": Is a directory"},
                {"another file", false, false,
                 ": another file was put in its place while it was being replaced, and is left as it is"},
                {"a note appended", false, true,
                 ": another file was put in its place while it was being replaced, and is left as it is"}};
  Names("o.png", "s.state", "r.txt");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::system(("rm -rf '" + record + "'").c_str());
    Reset();
    const std::vector<Seen> old = SeeSet();
    const pid_t pid = StartStopping(NewRun(), "exchange r.txt 1", [&](pid_t) {
      if (c.appended) {
        std::ofstream(record, std::ios::app) << "note";
        return;
      }
      ASSERT_EQ(0, unlink(record.c_str()));
      if (c.folder) {
        ASSERT_EQ(0, mkdir(record.c_str(), 0755));
        std::ofstream(record + "/inside") << "kept";
      } else {
        std::ofstream(record) << "theirs";
      }
    });
    EXPECT_EQ(4, Finish(pid));
    EXPECT_EQ("tavhost: cannot write " + record + c.said + "\n", HostLines());
    EXPECT_EQ(c.folder ? "kept" : c.appended ? old[2].bytes + "note" : "theirs",
              ReadText(c.folder ? record + "/inside" : record));
    EXPECT_TRUE(old[0] == See(image));
    EXPECT_TRUE(old[1] == See(state));
    EXPECT_EQ("", LeftBeside());
  }
}

TEST_F(CommitRaces, ACommandDuringACommitRemovesNothingAndALateFailureLeavesTheSetOld) {
  // While a run stands before its last rename, a dump of its state waits for it, then refuses
  // (the run does not go on here), taking nothing away; the run's last rename then fails and it
  // puts the old set back, whole; the next dump reads the old state. Short names, and names of
  // 250 bytes (whose temporaries and journals have shortened names).
  for (const size_t length : {size_t(0), size_t(250)}) {
    SCOPED_TRACE(length ? std::to_string(length) + " bytes" : "short names");
    if (length)
      Names(std::string(length - 4, 'i') + ".png", std::string(length - 6, 's') + ".state",
            std::string(length - 4, 'r') + ".txt");
    else
      Names("o.png", "s.state", "r.txt");
    Reset();
    ASSERT_EQ(0, Host({"dump-state", state}));
    const std::string oldDump = ReadText(P("out.txt"));
    const std::vector<Seen> old = SeeSet();
    Channel pause;
    Child c;
    c.preload = true;
    c.pauseSocket = pause.host;
    c.env = {{"TAV_SHIM_FAIL", "exchange " + record.substr(dir.size() + 1) + " 1 5"}};  // EIO
    const pid_t pid = Start(NewRun(), c, "run.out", "run.err");
    pause.Started();
    std::string during, leftBefore, leftAfter;
    int dumped = -2;
    Drive(pause.test, [&](int step, char) {
      if (step != kRecordStep) return;
      leftBefore = LeftBeside();
      dumped = Host({"dump-state", state});
      during = HostLines();
      leftAfter = LeftBeside();
    });
    EXPECT_EQ(4, dumped);
    EXPECT_EQ("tavhost: " + state + ": process " + std::to_string(pid) +
                  " is still renaming the outputs it belongs to; read it once that run has ended\n",
              during);
    EXPECT_EQ(leftBefore, leftAfter) << "a refused command removed a file of the live run";
    EXPECT_EQ(4, Finish(pid));
    EXPECT_EQ("tavhost: cannot write " + record + ": Input/output error\n", HostLines("run.err"));
    EXPECT_TRUE(old == SeeSet()) << "the old set itself stands";
    EXPECT_EQ("", LeftBeside());
    EXPECT_EQ(0, Host({"dump-state", state}));
    EXPECT_EQ(oldDump, ReadText(P("out.txt")));
    for (const std::string& f : {image, state, record}) unlink(f.c_str());
  }
}

TEST_F(CommitRaces, ACommandThatMeetsALiveCommitWaitsForItAndSeesTheNewSet) {
  // A command starts while a run stands in its commit (its journals written, its image
  // replaced), and the run then goes on. A dump of the state waits, and reads the new state; a
  // second run over the image and the record (reading nothing of the first) meets the first's lock
  // on the image (it is let go on once it tries it a second time), waits, then replaces them. Both
  // succeed; nothing is left beside. The old files are held open until the end, so that no new
  // file can get an old one's inode number once the first run has let it go (the second run's image
  // has the old one's bytes: only its inode tells it from the old file put back).
  Names("o.png", "s.state", "r.txt");
  const std::vector<Seen> fresh = Fresh();
  ASSERT_EQ(0, Host({"dump-state", state}));
  const std::string newDump = ReadText(P("out.txt"));
  for (const bool dump : {true, false}) {
    SCOPED_TRACE(dump ? "a dump of the state" : "a run over the image and the record");
    Reset();
    const std::vector<Seen> old = SeeSet();
    std::vector<int> held;
    for (const std::string& f : {image, state, record}) held.push_back(open(f.c_str(), O_RDONLY | O_CLOEXEC));
    pid_t other = -1;
    bool met = false;
    Channel stop;
    const pid_t pid = RunStopping([&](pid_t, int step) {
      if (step != kStateStep) return;
      if (dump) {
        other = Start({"dump-state", state}, Child());
        usleep(1000000);  // (most often it meets the journals; it passes whenever it comes)
        return;
      }
      Child c;
      c.preload = true;
      c.shimSocket = stop.host;
      c.env = {{"TAV_SHIM_STOP", "lock o.png.tavhost-lock 2"}};
      other = Start({"run", tavtest::Coffee(), image, "--filter", "test::Copy", "--plugin", testPlugin, "--record", record},
                    c);
      stop.Started();
      char b = 0;
      pollfd waiting{stop.test, POLLIN, 0};
      met = poll(&waiting, 1, 120000) == 1 && recv(stop.test, &b, 1, 0) == 1;
      send(stop.test, "g", 1, MSG_NOSIGNAL);
    });
    EXPECT_EQ(0, Finish(pid)) << ReadText(P("run.err"));
    EXPECT_EQ(0, Finish(other)) << ReadText(P("err.txt"));
    if (stop.test >= 0) close(stop.test);
    if (dump) {
      EXPECT_EQ(newDump, ReadText(P("out.txt")));
    } else {
      EXPECT_TRUE(met) << "the second run never met the first one's lock";
      EXPECT_TRUE(fresh[1].bytes == ReadText(state) && old[1].inode != See(state).inode) << "the first run's state";
      EXPECT_TRUE(old[0].bytes == ReadText(image) && old[0].inode != See(image).inode) << "the second run's image";
    }
    EXPECT_EQ("", LeftBeside());
    for (const int fd : held) close(fd);
  }
}

TEST_F(CommitRaces, ACommandThatWaitedForACommitWhoseRunIsThenKilledFinishesTheSetAndReadsIt) {
  // A run stands in its commit (its image replaced); a dump of the state meets its journals and
  // waits (it has read the state's journal again and again); the run is then killed. The dump
  // looks afresh: it finishes the set the run left and reads the new state, saying nothing.
  Names("o.png", "s.state", "r.txt");
  const std::vector<Seen> fresh = Fresh();
  ASSERT_EQ(0, Host({"dump-state", state}));
  const std::string newDump = ReadText(P("out.txt"));
  Reset();
  const std::vector<Seen> old = SeeSet();
  pid_t dump = -1;
  int reads = 0;
  const pid_t pid = RunStopping([&](pid_t run, int step) {
    if (step != kStateStep) return;
    const std::string journal = "s.state.tavhost-journal-" + std::to_string(run);
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(inotify_add_watch(watch, dir.c_str(), IN_OPEN), 0);
    dump = Start({"dump-state", state}, Child());
    // Each look at the journals opens the state's: a few of them are past the dump's first
    // recovery, in its wait (the bound only keeps a dump that never comes from hanging the suite).
    alignas(inotify_event) char events[4096];
    pollfd waiting{watch, POLLIN, 0};
    while (reads < 8 && poll(&waiting, 1, 120000) == 1) {
      const ssize_t n = read(watch, events, sizeof events);
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(events + at);
        if (e->len && journal == e->name) ++reads;
        at += ssize_t(sizeof(inotify_event) + e->len);
      }
    }
    close(watch);
    kill(run, SIGKILL);
  });
  EXPECT_EQ(-1, Finish(pid));
  EXPECT_GE(reads, 8);
  EXPECT_EQ(0, Finish(dump)) << ReadText(P("err.txt"));
  EXPECT_EQ("", HostLines());
  EXPECT_EQ(newDump, ReadText(P("out.txt")));
  EXPECT_TRUE(IsNew(SeeSet(), fresh, old));
  EXPECT_EQ("", LeftBeside());
}

TEST_F(CommitRaces, ACommandThatMeetsACommitHeldPastTheBoundIsRefusedNamingTheOutputAndLeavesNothingOfItsOwn) {
  // A run stands in its commit for longer than a command waits: its outputs locked, before its
  // first journal, or its set whole, as it removes the record's lock file (held until it is gone).
  // A second run over another image and the same record takes its image's lock, waits for the
  // record's, then refuses (exit 4) in one line naming the record, leaving nothing of its own
  // beside the outputs (no lock, no temporary). The first then goes on and ends with its set
  // written. Also where the second is another user's command and the folder is sticky (the
  // first's lock file is root's, which the other user may only read).
  const passwd* nobody = getpwnam("nobody");
  const bool root = geteuid() == 0;
  const struct {
    const char* what;
    bool otherUser;
    const char* stop;  // the shim's stop of the first run (nullptr: its first step)
    int umask = -1;    // the first run's
  } kCases[] = {{"one user's commands", false, nullptr},
                {"another user's command in a sticky folder", true, nullptr},
                {"the first run removing the record's lock", false, "unlink r.txt.tavhost-lock 1"},
                // Its lock files are still readable by all, so that the other user's command waits.
                {"another user's command, the first run's umask 077", true, nullptr, 077}};
  ASSERT_EQ(0, mkdir(P("img").c_str(), 0777));
  ASSERT_EQ(0, chmod(P("img").c_str(), 01777));
  Names("img/o.png", "img/s.state", "img/r.txt");
  const std::string image2 = P("img/o2.png");
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.what);
    if (k.otherUser && !(root && nobody)) {
      std::cerr << "not tried here (needs root, to run as nobody): " << k.what << "\n";
      continue;
    }
    Child second;
    second.asNobody = k.otherUser;
    Reset(second);  // the second's own files, which the first (root) may replace
    const std::vector<Seen> old = SeeSet();
    int refused = -2;
    std::string left;
    const auto meanwhile = [&] {
      refused = Host({"run", tavtest::Coffee(), image2, "--filter", "test::Copy", "--plugin", testPlugin, "--record",
                      record},
                     second);
      left = LeftBeside();
    };
    Child first;
    first.umask = k.umask;
    const pid_t pid = k.stop ? StartStopping(NewRun(), k.stop, [&](pid_t) { meanwhile(); }, "run.out", "run.err", first)
                             : RunStopping(
                                   [&](pid_t, int step) {
                                     if (step == 1) meanwhile();
                                   },
                                   first);
    EXPECT_NE(-2, refused) << "the first run did not stop";
    EXPECT_EQ(0, Finish(pid)) << ReadText(P("run.err"));
    EXPECT_EQ(4, refused);
    EXPECT_EQ("tavhost: cannot write " + record + ": another command is still replacing it\n", HostLines());
    EXPECT_EQ(std::string::npos, left.find("o2.png")) << left;
    EXPECT_EQ("none", tavtest::KindAt(image2));
    EXPECT_FALSE(old[2] == See(record)) << "the first run's record";
    EXPECT_EQ("", LeftBeside());
  }
}

TEST_F(CommitRaces, TheBoundOnAWaitForLocksIsOneForAllOfThem) {
  // A run over the image and the record waits for the image's lock (another run over the image
  // holds it), then for the record's (a third run's, held until the waiting run has ended). The
  // waiting run is held in its wait for the image's lock (at its second try) until its 5-s bound
  // has passed; meanwhile the image's holder ends. Let go, the waiting run takes the image's lock
  // and is refused at the record's at once (exit 4, naming the record): its bound ran out while
  // it waited for the first, and a second lock gets no bound of its own, which would keep it
  // waiting 5 s more. (The holder's end, not a clock, orders the steps; the only time measured is
  // that the refusal comes well within those 5 s.)
  ASSERT_EQ(0, mkdir(P("img").c_str(), 0777));
  Names("img/o.png", "img/s.state", "img/r.txt");
  const auto over = [&](const std::string& out, bool withRecord) {
    std::vector<std::string> args{"run", tavtest::Coffee(), out, "--filter", "test::Copy", "--plugin", testPlugin};
    if (withRecord) args.insert(args.end(), {"--record", record});
    return args;
  };
  ASSERT_EQ(0, Host(over(image, true))) << ReadText(P("err.txt"));
  Channel imageHolder, recordHolder, waiter;
  const pid_t one = StartHeld(over(image, false), "rename o.png 1", &imageHolder, "one.out", "one.err");
  ASSERT_GT(one, 0);
  const pid_t two = StartHeld(over(P("img/x.png"), true), "move r.txt 1", &recordHolder, "two.out", "two.err");
  ASSERT_GT(two, 0);
  // (Its first two locks of the image's lock file are the clean-ups' before the work, its third
  // the wait's first try, refused while the first run holds it.)
  const pid_t waiting = StartHeld(over(image, true), "lock o.png.tavhost-lock 4", &waiter);
  ASSERT_GT(waiting, 0);
  // Its bound began before this, the first try having been made.
  const auto held = std::chrono::steady_clock::now();
  send(imageHolder.test, "g", 1, MSG_NOSIGNAL);
  EXPECT_EQ(0, Finish(one)) << ReadText(P("one.err"));
  std::this_thread::sleep_until(held + std::chrono::milliseconds(5000));
  const auto letGo = std::chrono::steady_clock::now();
  send(waiter.test, "g", 1, MSG_NOSIGNAL);
  EXPECT_EQ(4, Finish(waiting));
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - letGo);
  EXPECT_LT(waited.count(), 4000) << "ms: a second bound for the record's lock";
  EXPECT_EQ("tavhost: cannot write " + record + ": another command is still replacing it\n", HostLines());
  send(recordHolder.test, "g", 1, MSG_NOSIGNAL);
  EXPECT_EQ(0, Finish(two)) << ReadText(P("two.err"));
  EXPECT_EQ("", LeftBeside());
  for (const Channel* c : {&imageHolder, &recordHolder, &waiter}) close(c->test);
}

TEST_F(CommitRaces, ACommandThatGetsALockFileItsHolderRemovedTakesTheOneStandingThere) {
  // A second run waits for the record's lock file, opened as the first run holds it, and stops
  // just before it locks it. The first ends (its lock file gone with it); a third run over
  // the record takes a new lock file and stands in its commit. The second, going on, locks the
  // file it opened, which is no longer the record's: it looks again, finds the third's held, and
  // refuses; the third then writes its set.
  ASSERT_EQ(0, mkdir(P("img").c_str(), 0777));
  Names("img/o.png", "img/s.state", "img/r.txt");
  Reset();
  const auto over = [&](const std::string& image) {
    return std::vector<std::string>{"run", tavtest::Coffee(), image, "--filter", "test::Copy", "--plugin", testPlugin,
                                    "--record", record};
  };
  Channel second;
  pid_t two = -1;
  const pid_t one = RunStopping([&](pid_t, int step) {
    // (Its first two locks of the record's lock file are the clean-ups' before the work.)
    if (step == 1) two = StartHeld(over(P("img/o2.png")), "lock r.txt.tavhost-lock 3", &second, "two.out", "two.err");
  });
  EXPECT_EQ(0, Finish(one)) << ReadText(P("run.err"));
  ASSERT_GT(two, 0);
  int ended = -2;
  const pid_t three = RunStopping(
      [&](pid_t, int step) {
        if (step != 1) return;
        send(second.test, "g", 1, MSG_NOSIGNAL);
        ended = Finish(two);
      },
      Child(), over(P("img/o3.png")));
  EXPECT_EQ(4, ended);
  EXPECT_EQ("tavhost: cannot write " + record + ": another command is still replacing it\n", HostLines("two.err"));
  EXPECT_EQ(0, Finish(three)) << ReadText(P("run.err"));
  EXPECT_EQ("none", tavtest::KindAt(P("img/o2.png")));
  EXPECT_EQ("file", tavtest::KindAt(P("img/o3.png")));
  EXPECT_EQ("", LeftBeside());
  close(second.test);
}

TEST_F(CommitRaces, ALockFileGoneBetweenItsTwoOpensIsMadeAnewAndTaken) {
  // The run's making of the image's lock file answers that one stands there (the shim's EEXIST),
  // and the open that follows finds none, as when its holder removed it between the two: the run
  // makes it anew and holds it through its commit.
  Names("o.png", "s.state", "r.txt");
  Reset();
  Child c;
  c.preload = true;
  c.env = {{"TAV_SHIM_FAIL", "open o.png.tavhost-lock 1 17"}};
  std::string held = "not looked at";
  const pid_t pid = RunStopping(
      [&](pid_t, int step) {
        if (step != 1) return;
        const int fd = open(P("o.png.tavhost-lock").c_str(), O_RDONLY | O_CLOEXEC);
        held = fd < 0 ? "none" : flock(fd, LOCK_EX | LOCK_NB) != 0 ? "held" : "free";
        if (fd >= 0) close(fd);
      },
      c);
  EXPECT_EQ(0, Finish(pid)) << ReadText(P("run.err"));
  EXPECT_EQ("held", held);
  EXPECT_EQ("", LeftBeside());
}

TEST_F(CommitRaces, AKilledRunsSetMetOnceItsLocksAreHadIsFinishedBeforeTheCommit) {
  // A run stands in its commit (its image replaced); a second over the image and the record waits
  // for the image's lock, and stops just before it tries it; the first is then killed. The second,
  // going on, takes the locks the killed one left, finishes its set (forward), then writes its
  // own: nothing is said and nothing is left beside.
  Names("o.png", "s.state", "r.txt");
  const std::vector<Seen> fresh = Fresh();
  Reset();
  const std::vector<Seen> old = SeeSet();
  const std::vector<std::string> second = {"run",      tavtest::Coffee(), image, "--filter", "test::Copy",
                                           "--plugin", testPlugin,        "--record", record};
  Channel stop;
  pid_t two = -1;
  const pid_t one = RunStopping([&](pid_t run, int step) {
    if (step != kStateStep) return;
    // (Its first two locks of the image's lock file are the clean-ups' before the work.)
    two = StartHeld(second, "lock o.png.tavhost-lock 3", &stop, "two.out", "two.err");
    kill(run, SIGKILL);
  });
  EXPECT_EQ(-1, Finish(one));
  ASSERT_GT(two, 0);
  send(stop.test, "g", 1, MSG_NOSIGNAL);
  EXPECT_EQ(0, Finish(two)) << ReadText(P("two.err"));
  EXPECT_EQ("", HostLines("two.err"));
  EXPECT_EQ(old[0].bytes, ReadText(image)) << "the second run's image";
  EXPECT_EQ(fresh[1].bytes, ReadText(state)) << "the killed run's state, finished";
  EXPECT_EQ("", LeftBeside());
  close(stop.test);
}

TEST_F(CommitRaces, RunsThatNameTwoOutputsInOtherRolesTakeTheirLocksInOneOrder) {
  // Two runs over the same two files, each one's image the other's record: each locks them in one
  // order (not its own), so that neither holds one while it waits for the other's. The first stops
  // as it is about to lock the second file (its first held), the second as it is about to lock the
  // first file; the first then goes on and ends, then the second: both write their set.
  const std::string a = P("a.png"), b = P("b.png");
  const auto run = [&](const std::string& out, const std::string& rec) {
    return std::vector<std::string>{"run", tavtest::Coffee(), out, "--filter", "test::Copy", "--plugin", testPlugin,
                                    "--record", rec};
  };
  ASSERT_EQ(0, Host(run(a, b))) << ReadText(P("err.txt"));
  Channel first, second;
  const pid_t p1 = StartHeld(run(a, b), "open b.png.tavhost-lock 1", &first, "one.out", "one.err");
  ASSERT_GT(p1, 0);
  const pid_t p2 = StartHeld(run(b, a), "open a.png.tavhost-lock 1", &second);
  ASSERT_GT(p2, 0);
  send(first.test, "g", 1, MSG_NOSIGNAL);
  EXPECT_EQ(0, Finish(p1)) << ReadText(P("one.err"));
  send(second.test, "g", 1, MSG_NOSIGNAL);
  EXPECT_EQ(0, Finish(p2)) << ReadText(P("err.txt"));
  EXPECT_EQ("", HostLines("one.err") + HostLines());
  EXPECT_EQ("", LeftBeside());
  close(first.test);
  close(second.test);
}

TEST_F(CommitRaces, TwoCommandsThatMeetAKilledRunsSetFinishItOnceBetweenThem) {
  // A run is killed once its image is replaced. A dump of the state begins to finish the set and
  // stops inside the state's exchange; a second dump starts meanwhile: it waits for the first
  // (it does not finish the set too), then both read the new state, saying nothing.
  Names("o.png", "s.state", "r.txt");
  const std::vector<Seen> fresh = Fresh();
  Reset();
  const std::vector<Seen> old = SeeSet();
  KilledAt(kStateStep);
  pid_t two = -1;
  pid_t one = StartStopping(
      {"dump-state", state}, "exchange s.state 1",
      [&](pid_t) {
        two = Start({"dump-state", state}, Child());
        usleep(1000000);  // (most often it meets the first; it passes whenever it comes)
      },
      "one.out", "one.err");
  EXPECT_EQ(0, Finish(one)) << ReadText(P("one.err"));
  EXPECT_EQ(0, Finish(two)) << ReadText(P("err.txt"));
  EXPECT_EQ("", HostLines("one.err"));
  EXPECT_EQ("", HostLines());
  EXPECT_EQ(ReadText(P("one.out")), ReadText(P("out.txt")));
  EXPECT_TRUE(IsNew(SeeSet(), fresh, old));
  EXPECT_EQ("", LeftBeside());

  // Both dumps found the set's journals free; the first stops as it is about to lock the set (its
  // first target's lock), the second takes it and stops inside the state's exchange. The first, going on, finishes
  // nothing: it waits for the second and, as that one stays stopped, refuses; the second then
  // finishes the set whole.
  Reset();
  const std::vector<Seen> before = SeeSet();
  const pid_t killed = KilledAt(kStateStep);
  Channel first, second;
  one = StartHeld({"dump-state", state}, "open o.png.tavhost-lock 1", &first, "one.out", "one.err");
  ASSERT_GT(one, 0);
  two = StartHeld({"dump-state", state}, "exchange s.state 1", &second);
  ASSERT_GT(two, 0);
  send(first.test, "g", 1, MSG_NOSIGNAL);
  EXPECT_EQ(4, Finish(one));
  EXPECT_EQ("tavhost: " + state + ": process " + std::to_string(killed) +
                " is still renaming the outputs it belongs to; read it once that run has ended\n",
            HostLines("one.err"));
  send(second.test, "g", 1, MSG_NOSIGNAL);
  EXPECT_EQ(0, Finish(two)) << ReadText(P("err.txt"));
  EXPECT_EQ("", HostLines());
  EXPECT_TRUE(IsNew(SeeSet(), fresh, before));
  EXPECT_EQ("", LeftBeside());
  close(first.test);
  close(second.test);
}

TEST_F(CommitRaces, ARollForwardThatCannotRenameSaysSoAndFinishesOnceItCan) {
  // As an ordinary user: a run is killed once its image is replaced; the record's folder is then
  // made read-only. The next command cannot finish the set: it says so in one line (exit 4) and
  // keeps its journals; once the folder is writable again, the next command makes the set whole.
  const passwd* nobody = getpwnam("nobody");
  const bool root = geteuid() == 0;
  if (root && !nobody) GTEST_SKIP() << "no user nobody to run as";
  ASSERT_EQ(0, mkdir(P("rec").c_str(), 0777));
  ASSERT_EQ(0, chmod(P("rec").c_str(), 0777));
  Names("o.png", "s.state", "rec/r.txt");
  Child asUser;
  asUser.asNobody = root;
  const std::vector<Seen> fresh = Fresh(asUser);
  Reset(asUser);
  const std::vector<Seen> old = SeeSet();
  const pid_t pid = KilledAt(kStateStep, asUser);
  ASSERT_EQ(0, chmod(P("rec").c_str(), 0555));
  EXPECT_EQ(4, Host({"dump-state", state}, asUser));
  EXPECT_EQ("tavhost: cannot finish the outputs " + image + ", " + state + " and " + record + " that process " +
                std::to_string(pid) + " was replacing when it was cut short: " + record +
                ": Permission denied (they are finished by the next command that can)\n",
            HostLines());
  const std::string left = LeftBeside();
  EXPECT_NE(std::string::npos, left.find("r.txt.tavhost-journal-" + std::to_string(pid))) << left;
  struct stat journal {};
  EXPECT_EQ(0, lstat((record + ".tavhost-journal-" + std::to_string(pid)).c_str(), &journal));
  EXPECT_EQ(0644u, journal.st_mode & 07777) << "read by any user's command, written by its writer alone";
  EXPECT_TRUE(old[2] == See(record));
  ASSERT_EQ(0, chmod(P("rec").c_str(), 0777));
  EXPECT_EQ(0, Host({"dump-state", state}, asUser)) << ReadText(P("err.txt"));
  EXPECT_EQ("", HostLines());
  EXPECT_TRUE(IsNew(SeeSet(), fresh, old));
  EXPECT_EQ("", LeftBeside());
}

TEST_F(CommitRaces, APutBackCutShortIsFinishedBackWhileItsCauseLasts) {
  // As an ordinary user: the record's folder is made read-only just before the record is
  // replaced, so the run fails and puts back the state and the image; it is killed inside the
  // state's put-back, or inside the image's once the state's is done. The folder stays read-only:
  // the next command still puts the set back whole; also where statx is refused, with no birth
  // times known (a file put back, its status time new, shows no copy).
  const passwd* nobody = getpwnam("nobody");
  const bool root = geteuid() == 0;
  if (root && !nobody) GTEST_SKIP() << "no user nobody to run as";
  ASSERT_EQ(0, mkdir(P("rec").c_str(), 0777));
  Names("o.png", "s.state", "rec/r.txt");
  const struct {
    bool statxRefused;
    const char* stop;
  } kCases[] = {{false, "exchange s.state 2"}, {true, "exchange s.state 2"}, {true, "exchange o.png 2"}};
  for (const auto& k : kCases) {
    const bool statxRefused = k.statxRefused;
    SCOPED_TRACE(std::string(statxRefused ? "statx refused" : "statx answering") + ", killed before " + k.stop);
    ASSERT_EQ(0, chmod(P("rec").c_str(), 0777));
    Child asUser;
    asUser.asNobody = root;
    if (statxRefused) {
      asUser.preload = true;
      asUser.env = {{"TAV_SHIM_NO_STATX", "1"}};
    }
    Reset(asUser);
    ASSERT_EQ(0, Host({"dump-state", state}, asUser));
    const std::string oldDump = ReadText(P("out.txt"));
    const std::vector<Seen> old = SeeSet();
    Channel pause;  // the commit's steps and the shim's stop, on one socket
    Child c = asUser;
    c.pauseSocket = pause.host;
    c.shimSocket = pause.host;
    c.preload = true;
    c.env.push_back({"TAV_SHIM_STOP", k.stop});  // a put-back
    const pid_t pid = Start(NewRun(), c, "run.out", "run.err");
    pause.Started();
    bool stopped = false;
    Drive(pause.test, [&](int step, char b) {
      if (b == 's' && step == kRecordStep) {
        ASSERT_EQ(0, chmod(P("rec").c_str(), 0555));
      }
      if (b != 'x') return;
      stopped = true;
      kill(pid, SIGKILL);
    });
    EXPECT_TRUE(stopped) << ReadText(P("run.err"));
    EXPECT_EQ(-1, Finish(pid));
    EXPECT_EQ(0, Host({"dump-state", state}, asUser)) << ReadText(P("err.txt"));
    EXPECT_EQ("", HostLines());
    EXPECT_EQ(oldDump, ReadText(P("out.txt")));
    EXPECT_TRUE(old == SeeSet()) << "the old set itself stands";
    ASSERT_EQ(0, chmod(P("rec").c_str(), 0777));
    Reset(asUser);
    EXPECT_EQ("", LeftBeside()) << "the next run over the outputs";
  }
}

TEST_F(CommitRaces, APutBackThatCannotFinishIsFinishedBackByTheNextCommandThatCan) {
  // As an ordinary user: just before the record is replaced, the image's folder and the record's
  // are made read-only. The record cannot be replaced; the state is put back, the image cannot be
  // (nor can its journal say that the set goes back). Once the folders are writable again, the
  // next command puts the image back too: the old set stands whole, nothing of it said changed.
  const passwd* nobody = getpwnam("nobody");
  const bool root = geteuid() == 0;
  if (root && !nobody) GTEST_SKIP() << "no user nobody to run as";
  for (const char* sub : {"img", "rec"}) {
    ASSERT_EQ(0, mkdir(P(sub).c_str(), 0777));
    ASSERT_EQ(0, chmod(P(sub).c_str(), 0777));
  }
  Names("img/o.png", "s.state", "rec/r.txt");
  Child asUser;
  asUser.asNobody = root;
  Reset(asUser);
  const std::vector<Seen> old = SeeSet();
  const pid_t pid = RunStopping(
      [&](pid_t, int step) {
        if (step != kRecordStep) return;
        ASSERT_EQ(0, chmod(P("img").c_str(), 0555));
        ASSERT_EQ(0, chmod(P("rec").c_str(), 0555));
      },
      asUser);
  EXPECT_EQ(4, Finish(pid));
  EXPECT_EQ("tavhost: cannot write " + record + ": Permission denied\n", HostLines("run.err"));
  ASSERT_EQ(0, chmod(P("img").c_str(), 0777));
  ASSERT_EQ(0, chmod(P("rec").c_str(), 0777));
  EXPECT_EQ(0, Host({"dump-state", state}, asUser)) << ReadText(P("err.txt"));
  EXPECT_EQ("", HostLines());
  EXPECT_TRUE(old == SeeSet()) << "the old set itself stands";
  EXPECT_EQ("", LeftBeside());
}

TEST_F(CommitRaces, WhereFilesCannotBeExchangedASetIsStillPutBackOrRefusedBeforeTheWork) {
  // The shim makes every exchange answer EINVAL, as a file system that cannot exchange files does:
  // each old file gets a second name before its target is replaced, so that a late failure puts
  // it back, and a kill at any step is finished by the next command. Where files cannot be linked
  // either, the run refuses before the work.
  Names("o.png", "s.state", "r.txt");
  const Child noExchange = NoExchange();
  const std::vector<Seen> fresh = Fresh(noExchange);
  {
    SCOPED_TRACE("the record's rename fails");
    Reset();
    const std::vector<Seen> old = SeeSet();
    Child c = noExchange;
    c.env.push_back({"TAV_SHIM_FAIL", "rename r.txt 1 5"});
    EXPECT_EQ(4, Host(NewRun(), c));
    EXPECT_EQ("tavhost: cannot write " + record + ": Input/output error\n", HostLines());
    EXPECT_TRUE(old == SeeSet());
    EXPECT_EQ("", LeftBeside());
  }
  {
    SCOPED_TRACE("the record's mode changed just before it is replaced");
    Reset();
    const std::vector<Seen> old = SeeSet();
    Channel pause;
    Child c = noExchange;
    c.pauseSocket = pause.host;
    const pid_t pid = Start(NewRun(), c);
    pause.Started();
    Drive(pause.test, [&](int step, char) {
      if (step == kRecordStep) chmod(record.c_str(), 0600);
    });
    EXPECT_EQ(4, Finish(pid));
    EXPECT_EQ("tavhost: cannot write " + record +
                  ": another file was put in its place while it was being replaced, and is left as it is\n",
              HostLines());
    EXPECT_TRUE(old == SeeSet());
    struct stat st {};
    EXPECT_EQ(0, lstat(record.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 07777) << "the user's change stands";
    EXPECT_EQ("", LeftBeside());
  }
  {
    // Such a file system may be a FUSE mount, which answers a file's status from a copy it keeps
    // for a while (a second), left stale by a name the file gained or lost behind it (as the last
    // run made the image, by a link where it could not rename without replacing). The old image
    // loses a second name before the run looks at it, and the copy the run saw at its start
    // expires while it writes its journals: the image is still the file it looked at.
    SCOPED_TRACE("the old image's status answered from a copy that expires during the commit");
    Reset();
    const std::vector<Seen> old = SeeSet();
    ASSERT_EQ(0, link(image.c_str(), P("second").c_str()));
    Child c = noExchange;
    c.env.push_back({"TAV_SHIM_CACHED_STATUS", "o.png"});
    c.env.push_back({"TAV_SHIM_CACHE_EXPIRES", "rename o.png.tavhost-journal-* 1"});
    const pid_t pid = StartStopping(
        NewRun(), "open o.png.tavhost-lock 1", [&](pid_t) { unlink(P("second").c_str()); }, "run.out", "run.err", c);
    EXPECT_EQ(0, Finish(pid)) << ReadText(P("run.err"));
    EXPECT_EQ("", HostLines("run.err"));
    EXPECT_TRUE(IsNew(SeeSet(), fresh, old));
    EXPECT_EQ("", LeftBeside());
  }
  for (int step = 1; step <= 9; ++step) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    Reset();
    const std::vector<Seen> old = SeeSet();
    KilledAt(step, noExchange);
    EXPECT_EQ(0, Host({"dump-state", state}, noExchange)) << ReadText(P("err.txt"));
    const bool isNew = IsNew(SeeSet(), fresh, old);
    EXPECT_TRUE(isNew || old == SeeSet()) << "a mixed set";
    EXPECT_EQ(step >= kImageStep, isNew);
    // Once the state's journal was written, what the run left beside every output went with it
    // (but the record's journal, when it was the last one standing: the next command over the
    // record removes it).
    if (step > 2 && step < 9) {
      EXPECT_EQ("", LeftBeside());
    }
  }
  // Killed inside a target's replacement, once its old file has its second name: the next command
  // finishes the set over that name.
  for (const char* name : {"o.png", "s.state", "r.txt"}) {
    SCOPED_TRACE(std::string("killed once ") + name + "'s old file has its second name");
    Reset();
    const std::vector<Seen> old = SeeSet();
    std::string beside;
    const pid_t pid = StartStopping(
        NewRun(), std::string("rename ") + name + " 1",
        [&](pid_t run) {
          beside = LeftBeside();
          kill(run, SIGKILL);
        },
        "run.out", "run.err", noExchange);
    EXPECT_EQ(-1, Finish(pid));
    const std::string mine = std::string(name) + ".tavhost-tmp-" + std::to_string(pid) + "-";
    EXPECT_NE(beside.find(mine), beside.rfind(mine)) << "its temporary and its second name: " << beside;
    EXPECT_EQ(0, Host({"dump-state", state}, noExchange)) << ReadText(P("err.txt"));
    EXPECT_EQ("", HostLines());
    EXPECT_TRUE(IsNew(SeeSet(), fresh, old));
    EXPECT_EQ("", LeftBeside());
  }
  {
    // So also where no birth times are known (a network file system): the old image's second name,
    // which changed its status time, is the run's own, no change of a person's.
    SCOPED_TRACE("killed once the image's old file has its second name, no birth times known");
    Child c = noExchange;
    c.env.push_back({"TAV_SHIM_NO_STATX", "1"});
    Reset(c);
    const std::vector<Seen> old = SeeSet();
    const pid_t pid =
        StartStopping(NewRun(), "rename o.png 1", [](pid_t run) { kill(run, SIGKILL); }, "run.out", "run.err", c);
    EXPECT_EQ(-1, Finish(pid));
    EXPECT_EQ(0, Host({"dump-state", state}, c)) << ReadText(P("err.txt"));
    EXPECT_EQ("", HostLines());
    EXPECT_TRUE(IsNew(SeeSet(), fresh, old));
    EXPECT_EQ("", LeftBeside());
  }
  {
    // The record's rename fails, and the run is killed as it puts the state back from its second
    // name: the next command puts the set back whole.
    SCOPED_TRACE("killed inside the state's put-back");
    Reset();
    const std::vector<Seen> old = SeeSet();
    Child c = noExchange;
    c.env.push_back({"TAV_SHIM_FAIL", "rename r.txt 1 5"});
    const pid_t pid = StartStopping(NewRun(), "rename s.state 2", [](pid_t run) { kill(run, SIGKILL); }, "run.out",
                                    "run.err", c);
    EXPECT_EQ(-1, Finish(pid));
    EXPECT_EQ(0, Host({"dump-state", state}, noExchange)) << ReadText(P("err.txt"));
    EXPECT_EQ("", HostLines());
    EXPECT_TRUE(old == SeeSet()) << "the old set itself stands";
    EXPECT_EQ("", LeftBeside());
  }
  Reset();
  EXPECT_EQ("", LeftBeside()) << "the next run over the outputs";
  {
    SCOPED_TRACE("no links either");
    Reset();
    const std::vector<Seen> old = SeeSet();
    Child c = noExchange;
    c.env.push_back({"TAV_SHIM_NO_LINK", "1"});
    EXPECT_EQ(4, Host(NewRun(), c));
    EXPECT_EQ("tavhost: cannot write " + image +
                  ": its file system can neither exchange files nor link them, so it cannot be replaced together with "
                  "other outputs and put back if one of them fails; write it on its own\n",
              HostLines());
    EXPECT_TRUE(old == SeeSet());
    EXPECT_EQ("", LeftBeside());
    // One output on its own is whole by itself, and a set of new files has nothing to put back:
    // each is written.
    const std::string before = ReadText(image);
    EXPECT_EQ(0, Host({"run", tavtest::Coffee(), image, "--filter", "test::Invert", "--plugin", testPlugin}, c))
        << ReadText(P("err.txt"));
    EXPECT_TRUE(before != ReadText(image)) << "the image alone was not written";
    for (const std::string& f : {image, state, record}) unlink(f.c_str());
    EXPECT_EQ(0, Host(NewRun(), c)) << ReadText(P("err.txt"));
    for (const std::string& f : {image, state, record}) EXPECT_EQ("file", tavtest::KindAt(f)) << f;
    EXPECT_EQ("", LeftBeside());
  }
  {
    SCOPED_TRACE("no locks");
    // Where another command could not be kept from replacing the outputs meanwhile, a set of
    // several is refused before the work; one output on its own is written.
    Reset();
    const std::vector<Seen> old = SeeSet();
    Child c;
    c.preload = true;
    c.env = {{"TAV_SHIM_NO_LOCK", "1"}};
    EXPECT_EQ(4, Host(NewRun(), c));
    EXPECT_EQ("tavhost: cannot write " + image +
                  ": its file system keeps no locks, so another command could replace it while it is replaced "
                  "together with other outputs; write it on its own\n",
              HostLines());
    EXPECT_TRUE(old == SeeSet());
    EXPECT_EQ("", LeftBeside());
    EXPECT_EQ(0, Host({"run", tavtest::Coffee(), image, "--filter", "test::Invert", "--plugin", testPlugin}, c))
        << ReadText(P("err.txt"));
    EXPECT_TRUE(old[0].bytes != ReadText(image)) << "the image alone was not written";
    EXPECT_EQ("", LeftBeside());
    // Two outputs are a set too, and so are outputs that do not exist yet.
    const std::string imageBefore = ReadText(image);
    EXPECT_EQ(4, Host({"run", tavtest::Coffee(), image, "--filter", "test::Copy", "--plugin", testPlugin, "--record",
                       record},
                      c));
    EXPECT_EQ("tavhost: cannot write " + image +
                  ": its file system keeps no locks, so another command could replace it while it is replaced "
                  "together with other outputs; write it on its own\n",
              HostLines());
    EXPECT_EQ(imageBefore, ReadText(image));
    EXPECT_TRUE(old[2] == See(record));
    for (const std::string& f : {image, state, record}) unlink(f.c_str());
    EXPECT_EQ(4, Host(NewRun(), c));
    EXPECT_EQ("tavhost: cannot write " + image +
                  ": its file system keeps no locks, so another command could replace it while it is replaced "
                  "together with other outputs; write it on its own\n",
              HostLines());
    for (const std::string& f : {image, state, record}) EXPECT_EQ("none", tavtest::KindAt(f)) << f;
    EXPECT_EQ("", LeftBeside());
  }
}

TEST_F(CommitRaces, WhereStatxIsRefusedASetIsStillWrittenWholeOrPutBack) {
  // A sandbox that refuses statx (EPERM), or a C library with no stand-in for it on a kernel
  // without it (ENOSYS): a file's status is asked as before it came. The set is written; a failure
  // of its last rename puts it back whole.
  Names("o.png", "s.state", "r.txt");
  for (const char* const err : {"1", "38"}) {
    SCOPED_TRACE(std::string("statx answering errno ") + err);
    Child c;
    c.preload = true;
    c.env = {{"TAV_SHIM_NO_STATX", err}};
    const std::vector<Seen> fresh = Fresh(c);
    EXPECT_EQ("", HostLines());
    for (const bool fails : {false, true}) {
      SCOPED_TRACE(fails ? "the record's exchange fails" : "written");
      Reset(c);
      const std::vector<Seen> old = SeeSet();
      Child run = c;
      if (fails) run.env.push_back({"TAV_SHIM_FAIL", "exchange r.txt 1 5"});
      EXPECT_EQ(fails ? 4 : 0, Host(NewRun(), run));
      EXPECT_EQ(fails ? "tavhost: cannot write " + record + ": Input/output error\n" : "", HostLines());
      EXPECT_TRUE(fails ? old == SeeSet() : IsNew(SeeSet(), fresh, old));
      EXPECT_EQ("", LeftBeside());
    }
  }
}

TEST_F(CommitRaces, ASetOverTwoFileSystemsIsReplacedEachAsItsOwnAllows) {
  // The image's folder, or the record's, is on another file system (a tmpfs), which the shim
  // makes unable to exchange files: that output's old file gets a second name there, the others
  // are exchanged here. The set is written whole; a failure of that output's rename puts it back
  // whole.
  if (OtherFileSystemFolder().empty()) GTEST_SKIP() << "no /dev/shm on a file system of its own";
  for (const bool imageThere : {true, false}) {
    SCOPED_TRACE(imageThere ? "the image there" : "the record there");
    const std::string other = OtherFileSystemFolder();
    Names("o.png", "s.state", "r.txt");
    std::string& moved = imageThere ? image : record;
    const std::string name = imageThere ? "o.png" : "r.txt";
    moved = other + "/" + name;
    Child noExchange;
    noExchange.preload = true;
    noExchange.env = {{"TAV_SHIM_NO_EXCHANGE", other + "/"}};
    const std::vector<Seen> fresh = Fresh(noExchange);
    for (const bool fails : {false, true}) {
      SCOPED_TRACE(fails ? "its rename fails" : "written");
      Reset(noExchange);
      const std::vector<Seen> old = SeeSet();
      Child c = noExchange;
      if (fails) c.env.push_back({"TAV_SHIM_FAIL", "rename " + name + " 1 5"});
      EXPECT_EQ(fails ? 4 : 0, Host(NewRun(), c));
      EXPECT_EQ(fails ? "tavhost: cannot write " + moved + ": Input/output error\n" : "", HostLines());
      EXPECT_TRUE(fails ? old == SeeSet() : IsNew(SeeSet(), fresh, old));
      EXPECT_EQ("", LeftBeside());
      EXPECT_EQ(name + "\n", tavtest::FolderNames(other));
    }
  }
}

TEST_F(CommitRaces, AStateARepeatKeepsIfUnchangedIsRefusedBeforeTheWorkWhereItCouldNotBePutBack) {
  // The state alone on another file system (a tmpfs), which the shim makes unable to exchange
  // files, and where nothing can be linked: a repeat, which may write its state back, refuses
  // before the work, as a run does; the set stays as it was.
  const std::string other = OtherFileSystemFolder();
  if (other.empty()) GTEST_SKIP() << "no /dev/shm on a file system of its own";
  Names("o.png", "s.state", "r.txt");
  state = other + "/s.state";
  Child c;
  c.preload = true;
  c.env = {{"TAV_SHIM_NO_EXCHANGE", other + "/"}, {"TAV_SHIM_NO_LINK", "1"}};
  ASSERT_EQ(0, Host(OldRun(), c)) << ReadText(P("err.txt"));  // new files: nothing to put back
  const std::vector<Seen> old = SeeSet();
  EXPECT_EQ(4, Host({"repeat", tavtest::Coffee(), image, "--plugin", testPlugin, "--state", state, "--record", record}, c));
  EXPECT_EQ("tavhost: cannot write " + state +
                ": its file system can neither exchange files nor link them, so it cannot be replaced together with "
                "other outputs and put back if one of them fails; write it on its own\n",
            HostLines());
  EXPECT_TRUE(old == SeeSet());
  EXPECT_EQ("", LeftBeside());
  EXPECT_EQ("s.state\n", tavtest::FolderNames(other));
}

TEST_F(CommitRaces, OutputsNamedAsLongAsTheFolderTakesAreWrittenAndFinished) {
  // Names of 250 and 255 bytes (the most a name may have here): the temporaries and journals
  // beside them have shortened names that still tell whose they are (they begin as their
  // target's name does); a run killed in its commit is finished by the next command over it, also
  // after a run over another name as long that differs from the image's only in its last letter.
  for (const size_t length : {size_t(250), size_t(255)}) {
    SCOPED_TRACE(std::to_string(length) + " bytes");
    const std::vector<std::string> bases = {"image-" + std::string(length - 10, 'i') + ".png",
                                            "state-" + std::string(length - 12, 's') + ".state",
                                            "record-" + std::string(length - 11, 'r') + ".txt"};
    Names(bases[0], bases[1], bases[2]);
    const std::vector<Seen> fresh = Fresh();
    EXPECT_EQ("", HostLines());
    Reset();
    const std::vector<Seen> old = SeeSet();
    Channel pause;
    Child c;
    c.pauseSocket = pause.host;
    const pid_t pid = Start(NewRun(), c);
    pause.Started();
    std::string beside;
    Drive(pause.test, [&](int step, char) {
      if (step != kStateStep) return;
      beside = LeftBeside();
      kill(pid, SIGKILL);
    });
    EXPECT_EQ(-1, Finish(pid));
    EXPECT_NE(std::string::npos, beside.find(".tavhost-journal-" + std::to_string(pid))) << beside;
    std::istringstream names(beside);
    for (std::string name; std::getline(names, name);) {
      bool whose = false;
      for (const std::string& base : bases) whose = whose || name.compare(0, 100, base, 0, 100) == 0;
      EXPECT_TRUE(whose) << name;
    }
    const std::string other = P("image-" + std::string(length - 11, 'i') + "j.png");
    EXPECT_EQ(0, Host({"run", tavtest::Coffee(), other, "--filter", "test::Copy", "--plugin", testPlugin}))
        << ReadText(P("err.txt"));
    EXPECT_EQ(0, Host({"dump-state", state})) << ReadText(P("err.txt"));
    EXPECT_TRUE(IsNew(SeeSet(), fresh, old));
    EXPECT_EQ("", LeftBeside());
    for (const std::string& f : {image, state, record, other}) unlink(f.c_str());
  }
}

TEST_F(CommitRaces, ASetAnOlderVersionLeftIsFinishedWholeAlsoAfterACommandFinishingItIsKilled) {
  // Journals of the versions before (1 names the renames only, 2 the new file's inode too) beside
  // a set whose writer was killed before its first rename. A dump of the state begins to finish
  // it and is killed inside the state's rename, the image's done: the next dump makes the set
  // whole, new.
  Names("o.png", "s.state", "r.txt");
  const std::vector<Seen> fresh = Fresh();
  for (const int version : {1, 2}) {
    SCOPED_TRACE("version " + std::to_string(version));
    Reset();
    const std::vector<Seen> old = SeeSet();
    const std::string writer = "4242";  // a writer gone: nobody holds its journals' locks
    std::string text = "tavhost output journal " + std::to_string(version) + '\0' + writer + '\0';
    const std::vector<std::string> targets = {image, state, record};
    for (size_t i = 0; i < targets.size(); ++i) {
      const std::string& target = targets[i];
      const std::string temp = target + ".tavhost-tmp-" + writer + "-abcdef";
      std::ofstream(temp, std::ios::binary) << fresh[i].bytes;
      text += temp + '\0' + target + '\0';
      if (version == 2) text += std::to_string(See(temp).inode) + '\0';
    }
    for (const std::string& target : targets)
      std::ofstream(target + ".tavhost-journal-" + writer, std::ios::binary) << text;
    bool stopped = false;
    const pid_t dump = StartStopping({"dump-state", state}, "move s.state 1", [&](pid_t self) {
      stopped = true;
      kill(self, SIGKILL);
    });
    EXPECT_TRUE(stopped);
    EXPECT_EQ(-1, Finish(dump));
    EXPECT_EQ(0, Host({"dump-state", state})) << ReadText(P("err.txt"));
    EXPECT_EQ("", HostLines());
    EXPECT_TRUE(IsNew(SeeSet(), fresh, old)) << "a mixed set";
    EXPECT_EQ("", LeftBeside());
  }
}

TEST_F(CommitRaces, ACommandStartedAtAnyStepOfACommitThatIsThenKilledReadsAWholeSet) {
  // At each step of a commit a dump of the state starts, and the run is then killed: the dump
  // (waiting for the live run, then finishing what it left) reads a whole set, old or new. The
  // record replaces one, or is made (it did not exist before the run).
  Names("o.png", "s.state", "r.txt");
  const std::vector<Seen> fresh = Fresh();
  for (const bool made : {false, true}) {
    for (int step = 1; step <= 9; ++step) {
      SCOPED_TRACE(std::string(made ? "the record made" : "the record replaced") + ", step " + std::to_string(step));
      Reset();
      if (made) unlink(record.c_str());
      const std::vector<Seen> old = SeeSet();
      pid_t dump = -1;
      const pid_t pid = RunStopping([&](pid_t run, int n) {
        if (n != step) return;
        dump = Start({"dump-state", state}, Child());
        usleep(100000);
        kill(run, SIGKILL);
      });
      EXPECT_EQ(-1, Finish(pid));
      EXPECT_EQ(0, Finish(dump)) << ReadText(P("err.txt"));
      EXPECT_TRUE(IsNew(SeeSet(), fresh, old) || old == SeeSet()) << "a mixed set";
      if (step > 2 && step < 9) {
        EXPECT_EQ("", LeftBeside());  // as above
      }
    }
  }
  Reset();
  EXPECT_EQ("", LeftBeside()) << "the next run over the outputs";
}

TEST_F(CommitRaces, RunsStartedAtOnceOverOneSetCommitOneAfterAnotherAndLeaveOneRunsSetWhole) {
  // 8 runs start at once over one set of four outputs (each from an input of its own size, with a
  // parameter of its own, so that each output tells which run wrote it), 10 rounds; on the test's
  // folder and where files cannot be exchanged. Each waits for the commit before its own: none is
  // refused, the set is whole from one of them, and nothing is left beside.
  constexpr int kRuns = 8, kRounds = 10;
  Names("o.png", "s.state", "r.txt");
  const std::string descriptor = P("d.txt");
  const auto set = [&] { return std::vector<std::string>{ReadText(image), ReadText(state), ReadText(record), ReadText(descriptor)}; };
  const auto args = [&](int i) {
    return std::vector<std::string>{"run",   P("in" + std::to_string(i) + ".png"), image, "--filter", "test::Copy",
                                    "--plugin", testPlugin, "--param", "int:run=" + std::to_string(i), "--state", state,
                                    "--record", record, "--save-descriptor", descriptor};
  };
  for (int i = 0; i < kRuns; ++i)
    standin::WriteImageFile(P("in" + std::to_string(i) + ".png"), standin::Image::Make(8 + i, 8, 8, kPlColourRGB, false));
  for (const bool noExchange : {false, true}) {
    SCOPED_TRACE(noExchange ? "files cannot be exchanged" : "the test's folder");
    const Child c = noExchange ? NoExchange() : Child();
    // Each run's set, as it writes it alone over the last one's (a state keeps what the runs before
    // it kept: after one run, each run's is its own).
    ASSERT_EQ(0, Host(args(0), c)) << ReadText(P("err.txt"));
    std::vector<std::vector<std::string>> alone;
    for (int i = 0; i < kRuns; ++i) {
      ASSERT_EQ(0, Host(args(i), c)) << ReadText(P("err.txt"));
      alone.push_back(set());
      for (int j = 0; j < i; ++j)
        for (size_t k = 0; k < alone[i].size(); ++k) ASSERT_NE(alone[j][k], alone[i][k]) << "output " << k << " tells no run";
    }
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      std::vector<pid_t> runs;
      for (int i = 0; i < kRuns; ++i)
        runs.push_back(Start(args(i), c, "out" + std::to_string(i) + ".txt", "err" + std::to_string(i) + ".txt"));
      for (int i = 0; i < kRuns; ++i)
        EXPECT_EQ(0, Finish(runs[i])) << ReadText(P("err" + std::to_string(i) + ".txt"));
      const std::vector<std::string> now = set();
      EXPECT_NE(alone.end(), std::find(alone.begin(), alone.end(), now)) << "a mixed set";
      EXPECT_EQ("", LeftBeside());
    }
  }
}

TEST_F(CommitRaces, AProbeOfTheFolderIsLeftToItsRunWhileAnotherCommandRuns) {
  // Where files cannot be exchanged, a run stops inside its probe of the folder (the exchange of its
  // two probe files); another run over the same outputs runs whole meanwhile, and leaves the probe's
  // files alone: the first then finds what the folder allows, and writes its set.
  Names("o.png", "s.state", "r.txt");
  const Child noExchange = NoExchange();
  const std::vector<Seen> fresh = Fresh(noExchange);
  Reset(noExchange);
  int other = -2;
  std::string during;
  Channel stop;
  Child c = noExchange;
  c.shimSocket = stop.host;
  c.env.push_back({"TAV_SHIM_STOP", "exchange o.png.tavhost-tmp-* 1"});
  const pid_t pid = Start(NewRun(), c, "run.out", "run.err");
  stop.Started();
  std::string after;
  Drive(stop.test, [&](int, char) {
    during = LeftBeside();
    other = Host(OldRun(), noExchange);
    after = LeftBeside();
  });
  EXPECT_EQ(0, other) << ReadText(P("err.txt"));
  EXPECT_NE(std::string::npos, during.find(".tavhost-tmp-" + std::to_string(pid) + "-")) << "stopped elsewhere";
  EXPECT_EQ(during, after) << "the other run took the probe's files";
  EXPECT_EQ(0, Finish(pid)) << ReadText(P("run.err"));
  for (size_t k = 0; k < fresh.size(); ++k) EXPECT_EQ(fresh[k].bytes, SeeSet()[k].bytes) << k;
  EXPECT_EQ("", LeftBeside());
}

// A folder opened a part at a time (its path may be longer than the system takes at once).
int OpenDeep(const std::string& path) {
  int at = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  std::istringstream parts(path);
  for (std::string part; at >= 0 && std::getline(parts, part, '/');) {
    if (part.empty()) continue;
    const int in = openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(at);
    at = in;
  }
  return at;
}

TEST_F(CommitRaces, OutputsInAFolderDeeperThanAPathTakesAreWrittenAndFinishedAsTheShellWritesThem) {
  // Run in a folder whose path is 4,000 bytes, outputs named by 101 bytes each (`echo x > NAME`
  // writes such a name there, though the whole path is longer than the system takes at once): the
  // set is written; a rename that fails puts it back; a run killed in its commit is finished by the
  // next command; also where files cannot be exchanged. Nothing is ever left beside.
  std::string deep = dir;
  while (deep.size() < 4000) {
    deep += "/" + std::string(std::min<size_t>(200, 4000 - deep.size() - 1), 'd');
    ASSERT_EQ(0, mkdir(deep.c_str(), 0755)) << deep.size();
  }
  ASSERT_EQ(4000u, deep.size());
  // The record in a folder below, named by 100 bytes: the whole path of that folder is longer than
  // the system takes, so that a command that finishes the set reaches it a few parts at a time.
  const std::string i(97, 'i'), s(95, 's'), r(97, 'r'), sub(100, 'f');
  const int top = OpenDeep(deep);
  ASSERT_EQ(0, mkdirat(top, sub.c_str(), 0755));
  close(top);
  const std::vector<std::string> names = {i + ".png", s + ".state", sub + "/" + r + ".txt"};
  const auto run = [&](const char* filter) {
    return std::vector<std::string>{"run",    tavtest::Coffee(), names[0], "--filter", filter, "--plugin", testPlugin,
                                    "--state", names[1],         "--record", names[2]};
  };
  const auto seen = [&] {
    std::vector<std::string> files;
    const int at = OpenDeep(deep);
    for (const std::string& name : names) {
      std::string bytes;
      const int fd = openat(at, name.c_str(), O_RDONLY | O_CLOEXEC);
      char buffer[4096];
      for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, size_t(n));
      if (fd >= 0) close(fd);
      files.push_back(fd >= 0 ? bytes : "(none)");
    }
    close(at);
    return files;
  };
  const auto beside = [&] {
    std::string left;
    for (const std::string& folder : {deep, deep + "/" + sub}) {
      DIR* d = fdopendir(OpenDeep(folder));
      while (const dirent* e = d ? readdir(d) : nullptr)
        if (std::string(e->d_name).find(".tavhost-") != std::string::npos) left += std::string(e->d_name) + "\n";
      if (d) closedir(d);
    }
    return left;
  };
  // Also where files cannot be exchanged: each old file then gets a second name there first.
  for (const bool noExchange : {false, true}) {
    SCOPED_TRACE(noExchange ? "files cannot be exchanged" : "files are exchanged");
    Child here = noExchange ? NoExchange() : Child();
    here.cwd = deep;
    // The old set anew (a state keeps what the runs before it kept: each set starts from none).
    const auto reset = [&] {
      const int at = OpenDeep(deep);
      for (const std::string& name : names) unlinkat(at, name.c_str(), 0);
      close(at);
      ASSERT_EQ(0, Host(run("test::Copy"), here)) << ReadText(P("err.txt"));
    };
    reset();
    const std::vector<std::string> old = seen();
    EXPECT_EQ("", beside());
    ASSERT_EQ(0, Host(run("test::Invert"), here)) << ReadText(P("err.txt"));
    const std::vector<std::string> fresh = seen();
    EXPECT_EQ("", beside());
    for (size_t k = 0; k < names.size(); ++k) ASSERT_NE(old[k], fresh[k]);

    reset();
    Child failing = here;
    failing.preload = true;
    failing.env.push_back({"TAV_SHIM_FAIL", (noExchange ? "rename " : "exchange ") + r + ".txt 1 5"});  // EIO
    EXPECT_EQ(4, Host(run("test::Invert"), failing));
    EXPECT_EQ("tavhost: cannot write " + names[2] + ": Input/output error\n", HostLines());
    EXPECT_TRUE(old == seen()) << "put back";
    EXPECT_EQ("", beside());

    reset();
    std::string journals;
    const pid_t pid = RunStopping(
        [&](pid_t killed, int step) {
          if (step != kStateStep) return;
          journals = beside();
          kill(killed, SIGKILL);
        },
        here, run("test::Invert"));
    EXPECT_EQ(-1, Finish(pid));
    EXPECT_NE(std::string::npos, journals.find(".tavhost-journal-" + std::to_string(pid))) << journals;
    EXPECT_EQ(0, Host({"dump-state", names[1]}, here)) << ReadText(P("err.txt"));
    EXPECT_EQ("", HostLines());
    EXPECT_TRUE(fresh == seen()) << "finished";
    EXPECT_EQ("", beside());
  }
}

TEST_F(CommitRaces, ASetKilledInItsRenamesIsFinishedFromWhereverItsFolderIsNextReached) {
  // A run in the folder of its image, state and record, naming them there, is killed between its
  // renames (once the image is replaced; the image and the state; all three, its journals still
  // standing). The folder is then reached another way: it was renamed; it is deeper than a path
  // takes and is reached by a relative path from halfway down (the record in a folder below it,
  // whose path from there is longer than the system takes at once); the run was in a mount
  // namespace of its own that saw it at another place; the folder was renamed, the state in a
  // folder below it (whose journal names the others up from there), the record named from the
  // run's folder or by its whole path. A dump of the state there finishes the set: all three are
  // the run's, nothing is said and nothing is left beside.
  std::string deep = P("deep"), halfway;
  ASSERT_EQ(0, mkdir(deep.c_str(), 0755));
  while (deep.size() < 4600) {
    const std::string part(std::min<size_t>(200, 4600 - deep.size() - 1), 'd');
    const int at = OpenDeep(deep);
    ASSERT_EQ(0, mkdirat(at, part.c_str(), 0755)) << deep.size();
    close(at);
    deep += "/" + part;
    if (halfway.empty() && deep.size() > 2300) halfway = deep;
  }
  std::string below;  // 10 folders of 200 bytes below deep
  for (int i = 0; i < 10; ++i) {
    below += (below.empty() ? "" : "/") + std::string(200, 'b');
    const int at = OpenDeep(deep);
    ASSERT_EQ(0, mkdirat(at, below.c_str(), 0755));
    close(at);
  }
  ASSERT_EQ(0, mkdir(P("a").c_str(), 0755));
  ASSERT_EQ(0, mkdir(P("a/sub").c_str(), 0755));
  ASSERT_EQ(0, mkdir(P("ns").c_str(), 0755));
  std::vector<std::string> names;  // the row's, from the set's folder
  std::string recordArg;           // the record as the run names it
  const auto args = [&](const char* filter) {
    return std::vector<std::string>{"run",      tavtest::Coffee(), names[0], "--filter", filter,  "--plugin",
                                    testPlugin, "--state",         names[1], "--record", recordArg};
  };
  const auto seenIn = [&](const std::string& folder) {
    std::vector<std::string> files;
    const int at = OpenDeep(folder);
    for (const std::string& name : names) {
      std::string bytes = "(none)";
      const int fd = openat(at, name.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) bytes.clear();
      char buffer[4096];
      for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, size_t(n));
      if (fd >= 0) close(fd);
      files.push_back(bytes);
    }
    close(at);
    return files;
  };
  const auto besideIn = [&](const std::string& folder) {
    std::string left;
    std::set<std::string> folders{folder};
    for (const std::string& name : {names[1], names[2]})
      if (name.rfind('/') != std::string::npos) folders.insert(folder + "/" + name.substr(0, name.rfind('/')));
    for (const std::string& f : folders) {
      DIR* d = fdopendir(OpenDeep(f));
      while (const dirent* e = d ? readdir(d) : nullptr)
        if (std::string(e->d_name).find(".tavhost-") != std::string::npos) left += std::string(e->d_name) + "\n";
      if (d) closedir(d);
    }
    return left;
  };
  struct Row {
    const char* what;
    Child run;               // where the run is, and so how its journals name the set
    std::string here;        // the set's folder, as the test reaches it while the run is killed
    std::string there;       // and once it is reached another way
    Child dump;              // the dump of the state, from there
    std::string dumpState;   // as it names the state
    std::string record = "r.txt";
    std::string state = "s.state";
    bool wholeRecord = false;  // the run names the record by its whole path
  };
  std::vector<Row> rows;
  {
    Row r{"the folder renamed", {}, P("a"), P("b"), {}, "s.state"};
    r.run.cwd = P("a");
    r.dump.cwd = P("b");
    rows.push_back(r);
  }
  for (const bool whole : {false, true}) {
    Row r{whole ? "the folder renamed, the state in a folder below it, the record named by its whole path"
                : "the folder renamed, the state in a folder below it",
          {}, P("a"), P("b"), {}, "sub/s.state"};
    r.run.cwd = P("a");
    r.dump.cwd = P("b");
    r.state = "sub/s.state";
    r.wholeRecord = whole;
    rows.push_back(r);
  }
  {
    Row r{"a folder deeper than a path takes, reached by a relative path from halfway down", {}, deep, deep, {}, ""};
    r.run.cwd = deep;
    r.dump.cwd = halfway;
    r.dumpState = deep.substr(halfway.size() + 1) + "/s.state";
    r.record = below + "/r.txt";
    rows.push_back(r);
  }
  {
    Row r{"the run in a mount namespace of its own, where the folder was seen elsewhere", {}, P("a"), P("a"), {}, "s.state"};
    r.run.cwd = P("ns");
    r.run.bind = {P("a"), P("ns")};
    r.dump.cwd = P("a");
    rows.push_back(r);
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    names = {"o.png", row.state, row.record};
    recordArg = row.wholeRecord ? row.here + "/" + row.record : row.record;
    if (!row.run.bind.first.empty()) {
      const pid_t probe = fork();
      if (probe == 0) _exit(OwnNamespaceWith(row.run.bind.first, row.run.bind.second) ? 0 : 1);
      int status = 0;
      waitpid(probe, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        GTEST_SKIP() << "not tried here (the system gives no mount namespace of its own): " << row.what;
    }
    const auto reset = [&] {
      const int at = OpenDeep(row.here);
      for (const std::string& name : names) unlinkat(at, name.c_str(), 0);
      close(at);
      ASSERT_EQ(0, Host(args("test::Copy"), row.run)) << ReadText(P("err.txt"));
    };
    reset();
    const std::vector<std::string> old = seenIn(row.here);
    ASSERT_EQ(0, Host(args("test::Invert"), row.run)) << ReadText(P("err.txt"));
    const std::vector<std::string> fresh = seenIn(row.here);
    for (size_t k = 0; k < names.size(); ++k) ASSERT_NE(old[k], fresh[k]) << names[k];
    for (const int step : {kStateStep, kRecordStep, kRecordStep + 1}) {
      SCOPED_TRACE("killed at step " + std::to_string(step));
      reset();
      KilledAt(step, row.run, args("test::Invert"));
      const std::vector<std::string> mixed = seenIn(row.here);
      EXPECT_EQ(fresh[0], mixed[0]) << "the image not replaced before the kill";
      if (row.here != row.there) {
        ASSERT_EQ(0, rename(row.here.c_str(), row.there.c_str()));
      }
      EXPECT_EQ(0, Host({"dump-state", row.dumpState}, row.dump)) << ReadText(P("err.txt"));
      EXPECT_EQ("", HostLines());
      EXPECT_TRUE(fresh == seenIn(row.there)) << "a mixed set";
      EXPECT_EQ("", besideIn(row.there));
      if (row.here != row.there) {
        ASSERT_EQ(0, rename(row.there.c_str(), row.here.c_str()));
      }
    }
  }
}

TEST_F(CommitRaces, ALockThatCannotBeTakenIsSaidBeforeTheWorkAndNeverPassedOver) {
  // What stands at the image's lock name cannot be taken as a lock: root's file of mode 0000 (the
  // run another user's), a folder, a link. The run is refused before the work (exit 4), in one
  // line naming the lock file and why; the set is as it was, and what stands there is kept.
  const passwd* nobody = getpwnam("nobody");
  const bool root = geteuid() == 0 && nobody;
  Names("o.png", "s.state", "r.txt");
  const std::string lock = P("o.png.tavhost-lock");
  const struct {
    const char* what;
    std::function<void()> plant;
    bool asNobody;
    std::string why;
    const char* kind;  // what stands at the lock's name after (KindAt: a folder is "other")
  } kCases[] = {
      {"root's lock file of mode 0000, the run another user's",
       [&] {
         close(open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644));
         chmod(lock.c_str(), 0);
       },
       true, "cannot be opened (Permission denied), so another command could replace it meanwhile", "file"},
      {"a folder", [&] { mkdir(lock.c_str(), 0755); }, false, "is a folder, which no command takes as a lock", "other"},
      {"a link to a file", [&] { symlink(P("mine").c_str(), lock.c_str()); }, false,
       "is a link, which no command takes as a lock", "link"},
  };
  std::ofstream(P("mine")) << "mine";
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.asNobody && !root) {
      std::cerr << "not tried here (needs root, to run as nobody): " << c.what << "\n";
      continue;
    }
    Child as;
    as.asNobody = c.asNobody;
    Reset(as);
    const std::vector<Seen> old = SeeSet();
    c.plant();
    // Before the work: the image's first temporary is never made.
    bool staged = false;
    EXPECT_EQ(4, Finish(StartStopping(NewRun(), "open o.png.tavhost-tmp-* 1", [&](pid_t) { staged = true; }, "out.txt",
                                      "err.txt", as)));
    EXPECT_FALSE(staged);
    EXPECT_EQ("tavhost: cannot write " + image + ": its lock file o.png.tavhost-lock " + c.why + "\n", HostLines());
    EXPECT_TRUE(old == SeeSet());
    EXPECT_EQ("o.png.tavhost-lock\n", LeftBeside());
    EXPECT_EQ(c.kind, tavtest::KindAt(lock));
    EXPECT_EQ("mine", ReadText(P("mine")));
    std::system(("rm -rf '" + lock + "'").c_str());
  }
  {
    // A user's file that only is named like a lock file is a lock the run takes, and keeps.
    SCOPED_TRACE("a user's non-empty file at the lock's name");
    Reset();
    std::ofstream(lock) << "notes";
    EXPECT_EQ(0, Host(NewRun())) << ReadText(P("err.txt"));
    EXPECT_EQ("notes", ReadText(lock));
    unlink(lock.c_str());
  }
  if (!root) return;
  // Root's lock files of mode 0000 beside the four outputs of a shared folder; 8 runs at once by
  // another user, three rounds: each is refused before the work, none after it.
  constexpr int kRuns = 8;
  const std::string descriptor = P("d.txt");
  std::vector<std::string> args = NewRun();
  args.insert(args.end(), {"--save-descriptor", descriptor});
  Child other;
  other.asNobody = true;
  for (const std::string& f : {image, state, record, descriptor}) unlink(f.c_str());
  ASSERT_EQ(0, Host(args, other)) << ReadText(P("err.txt"));
  for (const std::string& f : {image, state, record, descriptor}) {
    const std::string name = f + ".tavhost-lock";
    close(open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644));
    chmod(name.c_str(), 0);
  }
  const std::string before = ReadText(image) + ReadText(state) + ReadText(record) + ReadText(descriptor);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<pid_t> runs;
    for (int i = 0; i < kRuns; ++i)
      runs.push_back(Start(args, other, "out" + std::to_string(i) + ".txt", "err" + std::to_string(i) + ".txt"));
    for (int i = 0; i < kRuns; ++i) {
      const std::string err = "err" + std::to_string(i) + ".txt";
      EXPECT_EQ(4, Finish(runs[i])) << ReadText(P(err));
      EXPECT_EQ("tavhost: cannot write " + image +
                    ": its lock file o.png.tavhost-lock cannot be opened (Permission denied), so another command could "
                    "replace it meanwhile\n",
                HostLines(err));
    }
    EXPECT_EQ(before, ReadText(image) + ReadText(state) + ReadText(record) + ReadText(descriptor));
  }
}

TEST_F(CommitRaces, ATemporaryACleanUpRemovesAsItsWriterMarksItIsMadeAnew) {
  // A clean-up removes the image's first temporary once its writer has marked it, before the
  // writer looks whether it still stands: the run makes another and writes the set, exit 0,
  // nothing said or left beside.
  Names("o.png", "s.state", "r.txt");
  const std::vector<Seen> fresh = Fresh();
  Reset();
  const std::vector<Seen> old = SeeSet();
  int removed = 0;
  // (The first two temporaries beside it are the probe of what its folder's file system can do.)
  const pid_t pid = StartStopping(NewRun(), "stat o.png.tavhost-tmp-* 3", [&](pid_t) {
    if (DIR* d = opendir(dir.c_str())) {
      while (const dirent* e = readdir(d))
        if (std::string(e->d_name).rfind("o.png.tavhost-tmp-", 0) == 0) removed += unlink(P(e->d_name).c_str()) == 0;
      closedir(d);
    }
  });
  EXPECT_EQ(0, Finish(pid)) << ReadText(P("err.txt"));
  EXPECT_EQ(1, removed);
  EXPECT_EQ("", HostLines());
  EXPECT_TRUE(IsNew(SeeSet(), fresh, old)) << "the new set";
  EXPECT_EQ("", LeftBeside());
}

TEST_F(CommitRaces, SomethingPutAtALocksNameAfterTheCheckBeforeTheWorkIsRefusedAtTheCommit) {
  // A run passes the check before the work; as it makes its image's first temporary, a folder or
  // a link is put at the image's lock name, or the lock file its commit makes cannot be looked at
  // (its status fails). Its commit cannot take that as a lock: it is refused (exit 4), in one line
  // naming the lock file and why, the set as it was and what stands there kept.
  Names("o.png", "s.state", "r.txt");
  const std::string lock = P("o.png.tavhost-lock");
  std::ofstream(P("mine")) << "mine";
  const struct {
    const char* what;
    std::function<void()> plant;
    const char* why;
    const char* kind;
    const char* fail = nullptr;  // a call of the run that fails (the shim's TAV_SHIM_FAIL)
  } kCases[] = {
      {"a folder", [&] { mkdir(lock.c_str(), 0755); }, "is a folder, which no command takes as a lock", "other"},
      {"a link to a file", [&] { symlink(P("mine").c_str(), lock.c_str()); },
       "is a link, which no command takes as a lock", "link"},
      // (never taken anew for ever: its first status is asked by the check before the work)
      {"the lock file's status failing at the commit", [] {},
       "cannot be opened (Input/output error), so another command could replace it meanwhile", "file",
       "stat o.png.tavhost-lock 2 5"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Reset();
    const std::vector<Seen> old = SeeSet();
    bool planted = false;
    Child as;
    if (c.fail) as.env.push_back({"TAV_SHIM_FAIL", c.fail});
    const pid_t pid = StartStopping(
        NewRun(), "open o.png.tavhost-tmp-* 1",
        [&](pid_t) {
          c.plant();
          planted = true;
        },
        "out.txt", "err.txt", as);
    EXPECT_EQ(4, Finish(pid)) << ReadText(P("err.txt"));
    EXPECT_TRUE(planted);
    EXPECT_EQ("tavhost: cannot write " + image + ": its lock file o.png.tavhost-lock " + c.why + "\n", HostLines());
    EXPECT_TRUE(old == SeeSet());
    EXPECT_EQ("o.png.tavhost-lock\n", LeftBeside());
    EXPECT_EQ(c.kind, tavtest::KindAt(lock));
    EXPECT_EQ("mine", ReadText(P("mine")));
    std::system(("rm -rf '" + lock + "'").c_str());
  }
}

TEST_F(CommitRaces, AnUnopenableLockFilePutAtALocksNameAfterTheCheckIsRefusedAtTheCommitWithNoSecondCommit) {
  // Another user's run passes the check before the work and stops as it makes its image's first
  // temporary; then a lock file of mode 0000 stands at the image's lock name, which that user cannot
  // open: root's own, or the one a run of root's holds as it stands in its commit (another user's
  // run naming the image alone, so that no other lock holds it back). Its commit never goes on
  // without that lock: it is refused (exit 4) in one line naming the lock file and why. Alone, the
  // set is as it was; during root's commit, the image is left as root's run put it, and root's run
  // then ends its set whole.
  const passwd* nobody = getpwnam("nobody");
  if (!(geteuid() == 0 && nobody)) GTEST_SKIP() << "not tried here (needs root, to run as nobody)";
  Names("o.png", "s.state", "r.txt");
  const std::string lock = P("o.png.tavhost-lock");
  const std::string refused = "tavhost: cannot write " + image +
                              ": its lock file o.png.tavhost-lock cannot be opened (Permission denied), so another "
                              "command could replace it meanwhile\n";
  Child other;
  other.asNobody = true;
  const std::vector<Seen> fresh = Fresh();
  for (const bool live : {false, true}) {
    SCOPED_TRACE(live ? "while root's run stands in its commit" : "no other command");
    Reset(other);
    const std::vector<Seen> old = SeeSet();
    Channel stop;
    Child c = other;
    c.preload = true;
    c.shimSocket = stop.host;
    c.env = {{"TAV_SHIM_STOP", "open o.png.tavhost-tmp-* 1"}};
    const pid_t pid =
        Start(live ? std::vector<std::string>{"run", tavtest::Coffee(), image, "--filter", "test::Copy", "--plugin", testPlugin}
                   : NewRun(),
              c);
    stop.Started();
    char b = 0;
    pollfd waiting{stop.test, POLLIN, 0};
    if (poll(&waiting, 1, 120000) != 1 || recv(stop.test, &b, 1, 0) != 1) {
      kill(pid, SIGKILL);
      Finish(pid);
      close(stop.test);
      FAIL() << "the run never made its temporary: " << ReadText(P("err.txt"));
    }
    int code = -2;
    if (live) {
      // Root's run clears away a lock file nobody holds before its commit, and makes its own: that
      // one, held, is made one root alone can open.
      Seen during;
      const pid_t rootRun = RunStopping([&](pid_t, int step) {
        if (step != kStateStep) return;
        EXPECT_EQ(0, chmod(lock.c_str(), 0));
        during = See(image);
        send(stop.test, "g", 1, MSG_NOSIGNAL);
        code = Finish(pid);
        EXPECT_TRUE(during == See(image)) << "another user's run replaced the image during root's commit";
      });
      EXPECT_EQ(0, Finish(rootRun)) << ReadText(P("run.err"));
      EXPECT_EQ(fresh[0].bytes, during.bytes);
      EXPECT_TRUE(IsNew(SeeSet(), fresh, old)) << "root's set is not whole";
      // Root's commit removed its lock file as it let it go.
      EXPECT_EQ("", LeftBeside());
    } else {
      ASSERT_EQ(0, close(open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644)));
      ASSERT_EQ(0, chmod(lock.c_str(), 0));
      send(stop.test, "g", 1, MSG_NOSIGNAL);
      code = Finish(pid);
      EXPECT_TRUE(old == SeeSet());
      EXPECT_EQ("o.png.tavhost-lock\n", LeftBeside());
      EXPECT_EQ("file", tavtest::KindAt(lock));
    }
    close(stop.test);
    EXPECT_EQ(4, code) << ReadText(P("err.txt"));
    EXPECT_EQ(refused, HostLines());
    unlink(lock.c_str());
  }
}

TEST_F(CommitRaces, AKilledRunsSetWhoseLockCannotBeTakenIsSaidAndFinishedOnceItCan) {
  // A run is killed between its renames; a folder then stands at the image's lock name. A dump of
  // the state cannot finish the set without that lock: it says so, naming the lock file and why,
  // and leaves the set to be finished; once the folder is gone, the next dump finishes it.
  Names("o.png", "s.state", "r.txt");
  const std::vector<Seen> fresh = Fresh();
  Reset();
  const pid_t pid = KilledAt(kStateStep);
  const std::string lock = P("o.png.tavhost-lock");
  unlink(lock.c_str());
  ASSERT_EQ(0, mkdir(lock.c_str(), 0755));
  EXPECT_EQ(4, Host({"dump-state", state})) << ReadText(P("err.txt"));
  EXPECT_EQ("tavhost: cannot finish the outputs " + image + ", " + state + " and " + record + " that process " +
                std::to_string(pid) + " was replacing when it was cut short: " + image +
                ": its lock file o.png.tavhost-lock is a folder, which no command takes as a lock\n",
            HostLines());
  EXPECT_EQ(fresh[0].bytes, ReadText(image));
  EXPECT_NE(fresh[2].bytes, ReadText(record)) << "the set finished without its lock";
  ASSERT_EQ(0, rmdir(lock.c_str()));
  EXPECT_EQ(0, Host({"dump-state", state})) << ReadText(P("err.txt"));
  EXPECT_EQ("", HostLines());
  for (size_t k = 0; k < fresh.size(); ++k) EXPECT_EQ(fresh[k].bytes, SeeSet()[k].bytes) << k;
  EXPECT_EQ("", LeftBeside());
}

TEST_F(CommitRaces, AnotherUsersFileMetAtTheCommitInAStickyFolderIsSaidAsTheCheckBeforeTheWorkSaysIt) {
  // Another user's run in a sticky folder passes the check before the work; root then puts a new
  // file of its own at the image (or at the image alone, a run of one output) before the commit.
  // The run is refused in the line the check before the work would have said, and root's file and
  // the rest of the set are left as they are.
  const passwd* nobody = getpwnam("nobody");
  if (!(geteuid() == 0 && nobody)) GTEST_SKIP() << "not tried here (needs root, to run as nobody)";
  ASSERT_EQ(0, mkdir(P("img").c_str(), 0777));
  ASSERT_EQ(0, chmod(P("img").c_str(), 01777));
  Names("img/o.png", "img/s.state", "img/r.txt");
  Child other;
  other.asNobody = true;
  for (const bool alone : {false, true}) {
    SCOPED_TRACE(alone ? "the image alone" : "a set of three");
    Reset(other);
    const std::vector<Seen> old = SeeSet();
    const std::vector<std::string> args =
        alone ? std::vector<std::string>{"run", tavtest::Coffee(), image, "--filter", "test::Invert", "--plugin", testPlugin}
              : NewRun();
    const pid_t pid = RunStopping(
        [&](pid_t, int step) {
          if (step != 1) return;
          std::ofstream(P("img/root")) << "root's";
          rename(P("img/root").c_str(), image.c_str());
        },
        other, args);
    EXPECT_EQ(4, Finish(pid));
    EXPECT_EQ("tavhost: cannot write " + image +
                  ": it is another user's file in a sticky folder, where only its owner may replace it\n",
              HostLines("run.err"));
    EXPECT_EQ("root's", ReadText(image));
    EXPECT_TRUE(old[1] == See(state) && old[2] == See(record));
    EXPECT_EQ("", LeftBeside());
  }
}

}  // namespace

// What a run left beside its outputs in the given folders under base, each "folder/name" a line
// (lock files apart, with locks false).
static std::string BesideIn(const std::string& base, std::initializer_list<const char*> folders, bool locks) {
  std::string left;
  for (const char* f : folders)
    if (DIR* d = opendir((base + "/" + f).c_str())) {
      while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.find(".tavhost-") != std::string::npos && (locks || name.find(".tavhost-lock") == std::string::npos))
          left += std::string(f) + "/" + name + "\n";
      }
      closedir(d);
    }
  return left;
}

TEST_F(CommitRaces, ASetOverSiblingFoldersKilledInItsCommitIsFinishedWholeOrKeptAndSaidWhereverItIsReached) {
  // A run in top/a writes outputs in folders beside it (named through "..", or every one by its
  // whole path) and is killed at a step of its commit. The state's folder is then reached: by the
  // same path; with top renamed; through a bind mount of that one folder (a mount namespace of the
  // dump's own); as a `cp -a` copy of top on another file system. A dump of the state there finds
  // the set whole (old or new), says nothing and leaves nothing beside; or, where it cannot prove
  // the set whole from there, keeps every journal and temporary and says one line (exit 4). By its
  // own path afterwards the set is whole, with nothing beside.
  struct Layout {
    const char* what;
    std::string state, record, descriptor;  // as the run in top/a names them ("": none)
    bool whole = false;                     // every output named by its whole path instead
  };
  const Layout layouts[] = {
      {"the state beside", "../s/s.state", "", "d.txt"},
      {"the record beside", "s.state", "../r/rec.txt", ""},
      {"the state and the record beside, the descriptor below", "../s/s.state", "../r/rec.txt", "sub/d.txt"},
      {"every output by its whole path", "../s/s.state", "../r/rec.txt", "", true},
  };
  enum Way { kSame, kParentRenamed, kBindMount, kCopy };
  const char* const wayNames[] = {"the same path", "the parent renamed", "a bind mount of the state's folder",
                                  "a copy on another file system"};
  const std::string top = P("top"), moved = P("top2"), bound = P("ns");
  std::string copies = OtherFileSystemFolder();
  if (copies.empty()) {
    std::cerr << "the copy is made on the test's own file system (no other one here)\n";
    copies = P("copies");
    mkdir(copies.c_str(), 0755);
  }
  for (const char* f : {"top", "top/a", "top/a/sub", "top/s", "top/r", "ns"}) ASSERT_EQ(0, mkdir(P(f).c_str(), 0755));
  bool namespaces = true;
  {
    const pid_t probe = fork();
    if (probe == 0) _exit(OwnNamespaceWith(P("top/s"), bound) ? 0 : 1);
    int status = 0;
    waitpid(probe, &status, 0);
    namespaces = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!namespaces) std::cerr << "not tried here (the system gives no mount namespace of its own): bind mounts\n";
  }
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.what);
    // Each output's name as the run gives it, and its path from top.
    std::vector<std::pair<std::string, std::string>> outputs = {{"o.png", "a/o.png"}};
    for (const std::string& name : {layout.state, layout.record, layout.descriptor})
      if (!name.empty()) outputs.push_back({name, name.compare(0, 3, "../") == 0 ? name.substr(3) : "a/" + name});
    const std::string stateFolder = outputs[1].second.substr(0, outputs[1].second.rfind('/'));
    const auto named = [&](size_t k) { return layout.whole ? top + "/" + outputs[k].second : outputs[k].first; };
    const auto args = [&](const char* filter) {
      std::vector<std::string> a{"run", tavtest::Coffee(), named(0), "--filter", filter, "--plugin", testPlugin,
                                 "--state", named(1)};
      if (!layout.record.empty()) a.insert(a.end(), {"--record", named(2)});
      if (!layout.descriptor.empty()) a.insert(a.end(), {"--save-descriptor", named(outputs.size() - 1)});
      return a;
    };
    Child inA;
    inA.cwd = top + "/a";
    const auto setIn = [&](const std::string& base) {
      std::vector<std::string> files;
      for (const auto& o : outputs) files.push_back(ReadText(base + "/" + o.second));
      return files;
    };
    // What stands beside the outputs under base (lock files apart, with locks false).
    const auto besideIn = [&](const std::string& base, bool locks) {
      return BesideIn(base, {"a", "a/sub", "s", "r"}, locks);
    };
    const auto reset = [&] {
      for (const auto& o : outputs) unlink((top + "/" + o.second).c_str());
      ASSERT_EQ(0, Host(args("test::Copy"), inA)) << ReadText(P("err.txt"));
    };
    reset();
    const std::vector<std::string> old = setIn(top);
    ASSERT_EQ(0, Host(args("test::Invert"), inA)) << ReadText(P("err.txt"));
    const std::vector<std::string> fresh = setIn(top);
    for (size_t k = 0; k < outputs.size(); ++k) ASSERT_NE(old[k], fresh[k]) << outputs[k].second;
    const int n = int(outputs.size());
    // Killed as its journals are written (the image's and the state's written), after each
    // exchange (the last with every journal standing), and as its journals go.
    std::vector<int> steps{3};
    for (int k = n + 2; k <= 2 * n + 2; ++k) steps.push_back(k);
    for (const Way way : {kSame, kParentRenamed, kBindMount, kCopy}) {
      SCOPED_TRACE(wayNames[way]);
      if (way == kBindMount && !namespaces) continue;
      for (const int step : steps) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        reset();
        const pid_t pid = KilledAt(step, inA, args("test::Invert"));
        Child there;
        std::string base = top;
        if (way == kSame) {
          there.cwd = top + "/" + stateFolder;
        } else if (way == kParentRenamed) {
          ASSERT_EQ(0, rename(top.c_str(), moved.c_str()));
          base = moved;
          there.cwd = moved + "/" + stateFolder;
        } else if (way == kBindMount) {
          there.bind = {top + "/" + stateFolder, bound};
          there.cwd = bound;
        } else {
          base = copies + "/top";
          ASSERT_EQ(0, std::system(("rm -rf '" + base + "' && cp -a '" + top + "' '" + base + "'").c_str()));
          there.cwd = base + "/" + stateFolder;
        }
        const std::string before = besideIn(base, false);
        const std::string stateName = outputs[1].second.substr(stateFolder.size() + 1);
        const int code = Host({"dump-state", stateName}, there);
        const std::string lines = HostLines();
        const std::vector<std::string> now = setIn(base);
        if (code == 0 && lines.empty()) {
          EXPECT_TRUE(now == old || now == fresh) << "a mixed set";
          EXPECT_EQ("", besideIn(base, true));
        } else {
          // Kept as it stands, said in one line naming the journal to remove.
          EXPECT_NE(way, kSame) << lines;
          EXPECT_NE(way, kParentRenamed) << lines;
          EXPECT_EQ(4, code);
          EXPECT_EQ(1, std::count(lines.begin(), lines.end(), '\n')) << lines;
          EXPECT_NE(std::string::npos, lines.find("or remove ")) << lines;
          EXPECT_NE(std::string::npos, lines.find(".tavhost-journal-" + std::to_string(pid))) << lines;
          EXPECT_EQ(before, besideIn(base, false)) << "every journal and temporary kept";
        }
        if (way == kParentRenamed) {
          ASSERT_EQ(0, rename(moved.c_str(), top.c_str()));
        }
        // By its own path.
        Child own;
        own.cwd = top + "/" + stateFolder;
        EXPECT_EQ(0, Host({"dump-state", stateName}, own)) << ReadText(P("err.txt"));
        EXPECT_EQ("", HostLines());
        const std::vector<std::string> after = setIn(top);
        EXPECT_TRUE(after == old || after == fresh) << "a mixed set";
        EXPECT_EQ("", besideIn(top, true));
      }
    }
  }
}

TEST_F(CommitRaces, ACommandThatMayNotLookIntoAFolderOfAKilledSetKeepsItAsItIsAndSaysSo) {
  // Root's run writes its image, record and descriptor in a shared folder a (0777) and its state
  // in its own folder s (0700), and is killed after 2 of its 4 exchanges. Nobody's dump of the
  // descriptor in a cannot look into s: exit 4, one line naming s, and nothing is renamed or
  // removed. Root's next dump there finishes the set new, says nothing and leaves nothing beside.
  if (geteuid() != 0 || !getpwnam("nobody")) GTEST_SKIP() << "needs root, to run as nobody";
  for (const char* f : {"a", "s"}) ASSERT_EQ(0, mkdir(P(f).c_str(), 0700));
  ASSERT_EQ(0, chmod(P("a").c_str(), 0777));
  const auto args = [&](const char* filter) {
    return std::vector<std::string>{"run",      tavtest::Coffee(), "o.png",  "--filter", filter,  "--plugin",
                                    testPlugin, "--state", "../s/s.state", "--record", "r.txt", "--save-descriptor",
                                    "d.txt"};
  };
  Child inA;
  inA.cwd = P("a");
  const auto set = [&] {
    return std::vector<std::string>{ReadText(P("a/o.png")), ReadText(P("s/s.state")), ReadText(P("a/r.txt")),
                                    ReadText(P("a/d.txt"))};
  };
  const auto reset = [&] {
    for (const char* f : {"a/o.png", "s/s.state", "a/r.txt", "a/d.txt"}) unlink(P(f).c_str());
    ASSERT_EQ(0, Host(args("test::Copy"), inA)) << ReadText(P("err.txt"));
  };
  reset();
  const std::vector<std::string> old = set();
  ASSERT_EQ(0, Host(args("test::Invert"), inA)) << ReadText(P("err.txt"));
  const std::vector<std::string> fresh = set();
  reset();
  // Four journals (steps 1-4), then the exchanges (5-8): killed before the third.
  const pid_t pid = KilledAt(7, inA, args("test::Invert"));
  const std::vector<std::string> mixed = set();
  ASSERT_TRUE(mixed != old && mixed != fresh) << "killed between its exchanges";
  const std::string before = BesideIn(dir, {"a", "s"}, false);
  Child nobody = inA;
  nobody.asNobody = true;
  EXPECT_EQ(4, Host({"dump-descriptor", "d.txt"}, nobody));
  const std::string lines = HostLines();
  EXPECT_EQ(1, std::count(lines.begin(), lines.end(), '\n')) << lines;
  EXPECT_NE(std::string::npos, lines.find("that process " + std::to_string(pid) +
                                          " was replacing when it was cut short: the folder ../s/ cannot be looked "
                                          "into (Permission denied); a command over them by a user who may look "
                                          "into it finishes them\n"))
      << lines;
  EXPECT_TRUE(mixed == set()) << "nothing renamed";
  EXPECT_EQ(before, BesideIn(dir, {"a", "s"}, false)) << "every journal and temporary kept";
  EXPECT_EQ(0, Host({"dump-descriptor", "d.txt"}, inA)) << ReadText(P("err.txt"));
  EXPECT_EQ("", HostLines());
  EXPECT_TRUE(fresh == set()) << "a mixed set";
  EXPECT_EQ("", BesideIn(dir, {"a", "s"}, true));
}

TEST_F(CommitRaces, AJournalThatCannotBeLookedUpForAnotherReasonThanItsAbsenceKeepsTheSetAsItIs) {
  // A run writes its image, record and descriptor in a and its state in s, and is killed after 2
  // of its 4 exchanges. A dump of the descriptor whose lookup of the state's journal fails (the
  // shim's error: a disk's, a network file system's) cannot tell whether the set is done: exit 4,
  // one line naming s, nothing renamed or removed. The next dump finishes it new.
  for (const int err : {EIO, ESTALE}) {
    SCOPED_TRACE(strerror(err));
    const std::string base = P("e" + std::to_string(err));
    for (const std::string& f : {base, base + "/a", base + "/s"}) ASSERT_EQ(0, mkdir(f.c_str(), 0755));
    const auto args = [&](const char* filter) {
      return std::vector<std::string>{"run",      tavtest::Coffee(), "o.png",  "--filter", filter,  "--plugin",
                                      testPlugin, "--state", "../s/s.state", "--record", "r.txt", "--save-descriptor",
                                      "d.txt"};
    };
    Child inA;
    inA.cwd = base + "/a";
    const auto set = [&] {
      std::vector<std::string> files;
      for (const char* f : {"/a/o.png", "/s/s.state", "/a/r.txt", "/a/d.txt"}) files.push_back(ReadText(base + f));
      return files;
    };
    const auto reset = [&] {
      for (const char* f : {"/a/o.png", "/s/s.state", "/a/r.txt", "/a/d.txt"}) unlink((base + f).c_str());
      ASSERT_EQ(0, Host(args("test::Copy"), inA)) << ReadText(P("err.txt"));
    };
    reset();
    ASSERT_EQ(0, Host(args("test::Invert"), inA)) << ReadText(P("err.txt"));
    const std::vector<std::string> fresh = set();
    reset();
    // Four journals (steps 1-4), then the exchanges (5-8): killed before the third.
    const pid_t pid = KilledAt(7, inA, args("test::Invert"));
    const std::vector<std::string> mixed = set();
    ASSERT_TRUE(mixed != fresh) << "killed between its exchanges";
    const std::string before = BesideIn(base, {"a", "s"}, false);
    Child failing = inA;
    failing.preload = true;
    failing.env = {{"TAV_SHIM_FAIL", "stat s.state.tavhost-journal-* 1 " + std::to_string(err)}};
    EXPECT_EQ(4, Host({"dump-descriptor", "d.txt"}, failing));
    const std::string lines = HostLines();
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(), '\n')) << lines;
    EXPECT_NE(std::string::npos, lines.find("that process " + std::to_string(pid) +
                                            " was replacing when it was cut short: the folder ../s/ cannot be looked "
                                            "into (" + strerror(err) + ")"))
        << lines;
    EXPECT_TRUE(mixed == set()) << "nothing renamed";
    EXPECT_EQ(before, BesideIn(base, {"a", "s"}, false)) << "every journal and temporary kept";
    EXPECT_EQ(0, Host({"dump-descriptor", "d.txt"}, inA)) << ReadText(P("err.txt"));
    EXPECT_EQ("", HostLines());
    EXPECT_TRUE(fresh == set()) << "a mixed set";
    EXPECT_EQ("", BesideIn(base, {"a", "s"}, true));
  }
}

TEST_F(CommitRaces, AFileOfASetWithoutBirthTimesThatCannotBeLookedUpKeepsTheSetAsItIs) {
  // A run that knew no birth times (statx refused) is killed once its image is replaced. A dump
  // whose lookup of the old image under the temporary's name fails (the shim's error: a disk's, a
  // network file system's) cannot tell the set's files from a copy's: exit 4, one line naming
  // that file and the error, nothing renamed or removed. The next dump finishes it new.
  Names("o.png", "s.state", "r.txt");
  Child noStatx;
  noStatx.preload = true;
  noStatx.env = {{"TAV_SHIM_NO_STATX", "1"}};
  const std::vector<Seen> fresh = Fresh(noStatx);
  for (const int err : {EIO, ESTALE}) {
    SCOPED_TRACE(strerror(err));
    Reset(noStatx);
    const std::vector<Seen> old = SeeSet();
    const pid_t pid = KilledAt(kStateStep, noStatx);
    const std::vector<Seen> killed = SeeSet();
    const std::string before = LeftBeside(false);
    Child failing;
    failing.preload = true;
    failing.env = {{"TAV_SHIM_FAIL", "stat o.png.tavhost-tmp-* 1 " + std::to_string(err)}};
    EXPECT_EQ(4, Host({"dump-state", state}, failing));
    const std::string lines = HostLines();
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(), '\n')) << lines;
    EXPECT_NE(std::string::npos, lines.find("that process " + std::to_string(pid) + " was replacing when it was cut "
                                            "short: " + image + ".tavhost-tmp-" + std::to_string(pid) + "-"))
        << lines;
    EXPECT_NE(std::string::npos, lines.find(std::string(": ") + strerror(err) +
                                            " (they are finished by the next command that can)\n"))
        << lines;
    EXPECT_TRUE(killed == SeeSet()) << "nothing renamed";
    EXPECT_EQ(before, LeftBeside(false)) << "every journal and temporary kept";
    EXPECT_EQ(0, Host({"dump-state", state})) << ReadText(P("err.txt"));
    EXPECT_EQ("", HostLines());
    EXPECT_TRUE(IsNew(SeeSet(), fresh, old)) << "a mixed set";
    EXPECT_EQ("", LeftBeside());
  }
}

TEST_F(CommitRaces, ASetUnderAFolderThatMayNotBeListedIsFinishedOnceThatFolderIsRenamed) {
  // Nobody's run in top/a writes its state in top/s, or in top/s/t a folder deeper; top is root's,
  // 0711: nobody may go through it but not list it. The run is killed once its image is replaced,
  // then top is renamed. A dump of the state from the renamed top finishes the set new (the way
  // between a and the state's folder was recorded all the same), says nothing and leaves nothing
  // beside.
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root, to run as nobody";
  for (const char* stateFolder : {"s", "s/t"}) {
    SCOPED_TRACE(stateFolder);
    const std::string top = P(std::string("top-") + (stateFolder[1] ? "deeper" : "sibling")), moved = top + "2";
    ASSERT_EQ(0, mkdir(top.c_str(), 0711));
    for (const char* f : {"a", "s", "s/t"}) {
      ASSERT_EQ(0, mkdir((top + "/" + f).c_str(), 0755));
      ASSERT_EQ(0, chown((top + "/" + f).c_str(), nobody->pw_uid, nobody->pw_gid));
    }
    const std::string state = std::string(stateFolder) + "/s.state";
    const auto args = [&](const char* filter) {
      return std::vector<std::string>{"run", tavtest::Coffee(), "o.png", "--filter", filter,
                                      "--plugin", testPlugin, "--state", "../" + state};
    };
    Child inA;
    inA.cwd = top + "/a";
    inA.asNobody = true;
    const auto setIn = [&](const std::string& base) {
      return std::vector<std::string>{ReadText(base + "/a/o.png"), ReadText(base + "/" + state)};
    };
    const auto reset = [&] {
      for (const std::string& f : {std::string("a/o.png"), state}) unlink((top + "/" + f).c_str());
      ASSERT_EQ(0, Host(args("test::Copy"), inA)) << ReadText(P("err.txt"));
    };
    reset();
    const std::vector<std::string> old = setIn(top);
    ASSERT_EQ(0, Host(args("test::Invert"), inA)) << ReadText(P("err.txt"));
    const std::vector<std::string> fresh = setIn(top);
    ASSERT_NE(old, fresh);
    reset();
    // Two journals (steps 1, 2), the image replaced (3), the state (4): killed before the state.
    KilledAt(4, inA, args("test::Invert"));
    ASSERT_EQ((std::vector<std::string>{fresh[0], old[1]}), setIn(top)) << "the image replaced, the state not";
    ASSERT_EQ(0, rename(top.c_str(), moved.c_str()));
    Child there = inA;
    there.cwd = moved + "/" + stateFolder;
    EXPECT_EQ(0, Host({"dump-state", "s.state"}, there)) << ReadText(P("err.txt"));
    EXPECT_EQ("", HostLines());
    EXPECT_TRUE(fresh == setIn(moved)) << "a mixed set";
    EXPECT_EQ("", BesideIn(moved, {"a", "s", "s/t"}, true));
  }
}

TEST_F(CommitRaces, AStateFolderReachedThroughABindMountIsFinishedByTheWholePathsElseKeptAndSaidNamingItsJournal) {
  // A run in top/a writes its state in the sibling folder top/s and is killed once its image is
  // replaced. A dump of the state is then run in a mount namespace of its own where top/s is also
  // seen at ns, so that "../a" leads nowhere from there. Where the whole paths the journals hold
  // still lead to the set's folders, the set is finished new, nothing said, nothing left beside.
  // Where they lead nowhere either (top renamed first), every journal and temporary is kept and
  // one line says so, naming the journal to remove as the dump reaches it (exit 4); then by its
  // own path the set is finished new.
  const std::string top = P("top"), moved = P("top2"), bound = P("ns");
  for (const char* f : {"top", "top/a", "top/s", "ns"}) ASSERT_EQ(0, mkdir(P(f).c_str(), 0755));
  {
    const pid_t probe = fork();
    if (probe == 0) _exit(OwnNamespaceWith(P("top/s"), bound) ? 0 : 1);
    int status = 0;
    waitpid(probe, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      GTEST_SKIP() << "not tried here (the system gives no mount namespace of its own)";
  }
  const auto args = [&](const char* filter) {
    return std::vector<std::string>{"run", tavtest::Coffee(), "o.png", "--filter", filter,
                                    "--plugin", testPlugin, "--state", "../s/s.state"};
  };
  Child inA;
  inA.cwd = top + "/a";
  const auto setIn = [&](const std::string& base) {
    return std::vector<std::string>{ReadText(base + "/a/o.png"), ReadText(base + "/s/s.state")};
  };
  // What stands beside the outputs under base (lock files apart, with locks false).
  const auto besideIn = [&](const std::string& base, bool locks) { return BesideIn(base, {"a", "s"}, locks); };
  const auto reset = [&] {
    for (const char* f : {"/a/o.png", "/s/s.state"}) unlink((top + f).c_str());
    ASSERT_EQ(0, Host(args("test::Copy"), inA)) << ReadText(P("err.txt"));
  };
  reset();
  const std::vector<std::string> old = setIn(top);
  ASSERT_EQ(0, Host(args("test::Invert"), inA)) << ReadText(P("err.txt"));
  const std::vector<std::string> fresh = setIn(top);
  ASSERT_NE(old, fresh);
  for (const bool parentRenamed : {false, true}) {
    SCOPED_TRACE(parentRenamed ? "top renamed first: the whole paths lead nowhere" : "the whole paths lead there");
    reset();
    // Two journals (steps 1, 2), the image replaced (3), the state (4): killed before the state.
    const pid_t pid = KilledAt(4, inA, args("test::Invert"));
    ASSERT_EQ((std::vector<std::string>{fresh[0], old[1]}), setIn(top)) << "the image replaced, the state not";
    std::string base = top;
    if (parentRenamed) {
      ASSERT_EQ(0, rename(top.c_str(), moved.c_str()));
      base = moved;
    }
    const std::string before = besideIn(base, false);
    Child there;
    there.bind = {base + "/s", bound};
    there.cwd = dir;
    const int code = Host({"dump-state", "ns/s.state"}, there);
    const std::string lines = HostLines();
    if (!parentRenamed) {
      EXPECT_EQ(0, code) << lines;
      EXPECT_EQ("", lines);
      EXPECT_TRUE(fresh == setIn(top)) << "a mixed set";
      EXPECT_EQ("", besideIn(top, true));
      continue;
    }
    EXPECT_EQ(4, code);
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(), '\n')) << lines;
    EXPECT_NE(std::string::npos, lines.find("or remove ns/s.state.tavhost-journal-" + std::to_string(pid) +
                                            " to keep the files as they stand"))
        << lines;
    EXPECT_EQ(before, besideIn(base, false)) << "every journal and temporary kept";
    EXPECT_TRUE((std::vector<std::string>{fresh[0], old[1]}) == setIn(base)) << "nothing renamed";
    ASSERT_EQ(0, rename(moved.c_str(), top.c_str()));
    Child own;
    own.cwd = top + "/s";
    EXPECT_EQ(0, Host({"dump-state", "s.state"}, own)) << ReadText(P("err.txt"));
    EXPECT_EQ("", HostLines());
    EXPECT_TRUE(fresh == setIn(top)) << "a mixed set";
    EXPECT_EQ("", besideIn(top, true));
  }
}

TEST_F(CommitRaces, AFolderIsReachedByItsWayFromTheJournalsFolderBeforeItsWholePath) {
  // A run in top/a writes its state in the sibling folder top/s and is killed once its image is
  // replaced. The dump of the state runs in a mount namespace of its own where top is also seen
  // at ns, and where top/a (the image folder's whole path) was then made read-only: from ns/s,
  // "../a" reaches the same folder through ns, where it can be written. The set is finished new
  // that way, nothing said and nothing left beside.
  const std::string top = P("top"), bound = P("ns");
  for (const char* f : {"top", "top/a", "top/s", "ns"}) ASSERT_EQ(0, mkdir(P(f).c_str(), 0755));
  {
    const pid_t probe = fork();
    if (probe == 0) _exit(OwnNamespaceWith(top, bound) && ReadOnlyThere(top + "/a") ? 0 : 1);
    int status = 0;
    waitpid(probe, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      GTEST_SKIP() << "not tried here (the system gives no mount namespace of its own, or no read-only bind mount)";
  }
  const auto args = [&](const char* filter) {
    return std::vector<std::string>{"run", tavtest::Coffee(), "o.png", "--filter", filter,
                                    "--plugin", testPlugin, "--state", "../s/s.state"};
  };
  Child inA;
  inA.cwd = top + "/a";
  const auto set = [&] { return std::vector<std::string>{ReadText(top + "/a/o.png"), ReadText(top + "/s/s.state")}; };
  const auto reset = [&] {
    for (const char* f : {"/a/o.png", "/s/s.state"}) unlink((top + f).c_str());
    ASSERT_EQ(0, Host(args("test::Copy"), inA)) << ReadText(P("err.txt"));
  };
  reset();
  const std::vector<std::string> old = set();
  ASSERT_EQ(0, Host(args("test::Invert"), inA)) << ReadText(P("err.txt"));
  const std::vector<std::string> fresh = set();
  ASSERT_NE(old, fresh);
  reset();
  // Two journals (steps 1, 2), the image replaced (3), the state (4): killed before the state.
  KilledAt(4, inA, args("test::Invert"));
  ASSERT_EQ((std::vector<std::string>{fresh[0], old[1]}), set()) << "the image replaced, the state not";
  Child there;
  there.bind = {top, bound};
  there.readOnly = top + "/a";
  there.cwd = bound + "/s";
  EXPECT_EQ(0, Host({"dump-state", "s.state"}, there)) << ReadText(P("err.txt"));
  EXPECT_EQ("", HostLines());
  EXPECT_TRUE(fresh == set()) << "a mixed set";
  std::string left;
  for (const char* f : {"/a", "/s"})
    if (DIR* d = opendir((top + f).c_str())) {
      while (const dirent* e = readdir(d))
        if (std::string(e->d_name).find(".tavhost-") != std::string::npos) left += std::string(e->d_name) + "\n";
      closedir(d);
    }
  EXPECT_EQ("", left) << "nothing beside";
}

TEST_F(CommitRaces, AKilledSetWhoseFoldersParentIsThenRenamedIsFinishedWhateverItsListingsAndWaysAre) {
  // A run in top/a writes its image there and its state in another folder under top, and is killed
  // once its image is replaced; top is then renamed, so that only the ways between the set's
  // folders its journals hold lead to them. A dump of the state from there finishes the set new,
  // nothing said, nothing left beside: on a file system whose listings give no entry types (every
  // command's listings, the run's and the dump's); and with the state 1,400 folders below top/a,
  // named relatively, so that its way up to the image's folder is longer than a path the system
  // takes at once.
  const std::string top = P("top"), moved = P("top2");
  std::string deep;  // 1,400 folders below top/a, 2,800 bytes
  for (int i = 0; i < 1400; ++i) deep += i ? "/x" : "x";
  for (const char* f : {"top", "top/a", "top/s"}) ASSERT_EQ(0, mkdir(P(f).c_str(), 0755));
  {
    std::string made = top + "/a";
    for (int i = 0; i < 1400; ++i) ASSERT_EQ(0, mkdir((made += "/x").c_str(), 0755)) << i;
  }
  Child untyped;
  untyped.preload = true;
  untyped.env = {{"TAV_SHIM_NO_ENTRY_TYPES", "1"}};
  const struct {
    const char* what;
    std::string state;  // as the run in top/a names it
    Child as;           // how both commands run (but for their folder)
  } rows[] = {
      {"listings that give no entry types", "../s/s.state", untyped},
      {"a way between the folders longer than a path takes", deep + "/s.state", Child()},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string stateFolder = row.state.substr(0, row.state.rfind('/'));
    const std::string stateFromTop = row.state.compare(0, 3, "../") == 0 ? row.state.substr(3) : "a/" + row.state;
    const auto args = [&](const char* filter) {
      return std::vector<std::string>{"run",      tavtest::Coffee(), "o.png",   "--filter", filter,
                                      "--plugin", testPlugin,        "--state", row.state};
    };
    Child inA = row.as;
    inA.cwd = top + "/a";
    const auto setIn = [&](const std::string& base) {
      return std::vector<std::string>{ReadText(base + "/a/o.png"), ReadText(base + "/" + stateFromTop)};
    };
    const auto besideIn = [&](const std::string& base) {
      std::string left;
      for (const std::string& f : {std::string("a"), "a/" + stateFolder, std::string("s")})
        if (DIR* d = opendir((base + "/" + f).c_str())) {
          while (const dirent* e = readdir(d))
            if (std::string(e->d_name).find(".tavhost-") != std::string::npos) left += f + "/" + e->d_name + "\n";
          closedir(d);
        }
      return left;
    };
    const auto reset = [&] {
      for (const std::string& f : {std::string("a/o.png"), stateFromTop}) unlink((top + "/" + f).c_str());
      ASSERT_EQ(0, Host(args("test::Copy"), inA)) << ReadText(P("err.txt"));
    };
    reset();
    const std::vector<std::string> old = setIn(top);
    ASSERT_EQ(0, Host(args("test::Invert"), inA)) << ReadText(P("err.txt"));
    const std::vector<std::string> fresh = setIn(top);
    ASSERT_NE(old[0], fresh[0]);
    ASSERT_NE(old[1], fresh[1]);
    reset();
    // Two journals (steps 1, 2), the image replaced (3), the state (4): killed before the state.
    KilledAt(4, inA, args("test::Invert"));
    ASSERT_EQ((std::vector<std::string>{fresh[0], old[1]}), setIn(top)) << "the image replaced, the state not";
    ASSERT_EQ(0, rename(top.c_str(), moved.c_str()));
    Child there = row.as;
    there.cwd = moved + "/" + stateFromTop.substr(0, stateFromTop.rfind('/'));
    EXPECT_EQ(0, Host({"dump-state", "s.state"}, there)) << ReadText(P("err.txt"));
    EXPECT_EQ("", HostLines());
    EXPECT_TRUE(fresh == setIn(moved)) << "a mixed set";
    EXPECT_EQ("", besideIn(moved));
    ASSERT_EQ(0, rename(moved.c_str(), top.c_str()));
  }
}

// A sandbox for the calling process and what it starts: every statx answers err, or (flagOnly)
// only one asking the file system itself (AT_STATX_FORCE_SYNC), as the C library's stand-in for a
// missing statx refuses that flag. False where no filter can be set.
static bool StatxAnswers(int err, bool flagOnly) {
  struct sock_filter rules[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_statx, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[2])),  // its flags (low half)
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, AT_STATX_FORCE_SYNC, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (unsigned(err) & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  if (!flagOnly) rules[3] = BPF_STMT(BPF_JMP | BPF_JA | BPF_K, 0);  // whatever its flags
  struct sock_fprog program = {static_cast<unsigned short>(sizeof rules / sizeof rules[0]), rules};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

TEST_F(CommitRaces, WhereStatxIsMissingOrItsFlagRefusedOutputsAreWrittenAndAKilledSetIsFinished) {
  // statx missing (ENOSYS: the C library then stands in for it), or its flag that asks the file
  // system itself refused (EINVAL, as that stand-in refuses it): a run with one output and one
  // with three write them, exit 0, nothing said or left beside; a run killed between its
  // exchanges leaves a set the next command finishes whole, saying nothing. Where statx fails
  // otherwise (EIO), the run says so and leaves nothing beside.
  struct Row {
    const char* what;
    int err;
    bool flagOnly;
    bool works;
  };
  const Row rows[] = {{"statx missing", ENOSYS, false, true},
                      {"its flag refused", EINVAL, true, true},
                      {"statx failing", EIO, false, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const pid_t probe = fork();
    if (probe == 0) _exit(StatxAnswers(row.err, row.flagOnly) ? 0 : 1);
    int status = 0;
    waitpid(probe, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) GTEST_SKIP() << "no seccomp filter can be set here";
    Child c;
    c.before = [&row] { return StatxAnswers(row.err, row.flagOnly); };
    Names("o.png", "s.state", "r.txt");
    EXPECT_EQ(row.works ? 0 : 4,
              Host({"run", tavtest::Coffee(), image, "--filter", "test::Invert", "--plugin", testPlugin}, c))
        << ReadText(P("err.txt"));
    EXPECT_EQ(row.works ? "" : "tavhost: cannot write " + image + ": " + std::strerror(row.err) + "\n", HostLines());
    EXPECT_EQ("", LeftBeside());
    if (!row.works) continue;
    const std::vector<Seen> fresh = Fresh(c);
    EXPECT_EQ("", HostLines());
    EXPECT_EQ("", LeftBeside());
    Reset(c);
    const std::vector<Seen> old = SeeSet();
    KilledAt(kStateStep, c);
    EXPECT_NE(std::string(), LeftBeside()) << "killed with its journals standing";
    EXPECT_EQ(0, Host({"dump-state", state}, c)) << ReadText(P("err.txt"));
    EXPECT_EQ("", HostLines());
    EXPECT_TRUE(IsNew(SeeSet(), fresh, old)) << "a mixed set";
    EXPECT_EQ("", LeftBeside());
  }
}

// A loop device's ext4 made with 128-byte inodes, which keep no birth times, mounted at a folder
// for as long as it lives (at is "" where none can be had here).
struct UnbornFileSystem {
  std::string image, at;
  explicit UnbornFileSystem(const std::string& base) : image(base + "/unborn.img"), at(base + "/unborn") {
    const std::string make = "truncate -s 64M '" + image + "' && mkfs.ext4 -q -F -I 128 '" + image +
                             "' >/dev/null 2>&1 && mkdir '" + at + "' && mount -o loop '" + image + "' '" + at + "'";
    if (std::system(make.c_str()) != 0) at.clear();
  }
  ~UnbornFileSystem() {
    if (!at.empty()) umount2(at.c_str(), MNT_DETACH);
  }
};

// Writes each journal of process pid in folder anew as a file system that handed the files'
// numbers out again would make it true: each output's new file and old one at the numbers of the
// names that hold them now (told by their bytes), the folder at its own.
static void NumbersHandedOutAgain(const std::string& folder, long pid,
                                  const std::map<std::string, std::string>& fresh) {
  struct stat f {};
  stat(folder.c_str(), &f);
  const std::string marker = ".tavhost-journal-" + std::to_string(pid);
  std::vector<std::string> journals;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::string(e->d_name).find(marker) != std::string::npos) journals.push_back(folder + "/" + e->d_name);
    closedir(d);
  }
  // A field of numbers with its k-th one n.
  const auto numbered = [](const std::string& field, size_t k, unsigned long long n) {
    std::vector<std::string> parts;
    std::istringstream in(field);
    for (std::string p; in >> p;) parts.push_back(p);
    parts[k] = std::to_string(n);
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : " ") + p;
    return out;
  };
  for (const std::string& journal : journals) {
    const std::string text = ReadText(journal);
    std::vector<std::string> fields;
    for (size_t at = 0, nul; (nul = text.find('\0', at)) != std::string::npos; at = nul + 1)
      fields.push_back(text.substr(at, nul - at));
    // The header, the pid and the direction, then 8 fields for each output: its temporary, its
    // name, its second name, the new file, the old one, the way, the whole path, the folder.
    for (size_t i = 3; i + 8 <= fields.size(); i += 8) {
      const std::string target = folder + "/" + fields[i + 1], temp = folder + "/" + fields[i];
      const bool exchanged = ReadText(target) == fresh.at(fields[i + 1]);
      struct stat isNew {}, isOld {};
      stat((exchanged ? target : temp).c_str(), &isNew);
      // (where files are not exchanged, a replaced target's old file is at its second name)
      if (stat((exchanged ? temp : target).c_str(), &isOld) != 0 && !fields[i + 2].empty())
        stat((folder + "/" + fields[i + 2]).c_str(), &isOld);
      fields[i + 3] = numbered(fields[i + 3], 1, isNew.st_ino);
      // (and the old file last changed before the copy was made, as it was but for this file
      // system's whole seconds)
      if (fields[i + 4] != "-")
        fields[i + 4] = numbered(numbered(fields[i + 4], 1, isOld.st_ino), 5, isOld.st_ctim.tv_sec - 1);
      fields[i + 7] = numbered(fields[i + 7], 1, f.st_ino);
    }
    std::string out;
    for (const std::string& field : fields) out += field + '\0';
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << out;
  }
}

TEST_F(CommitRaces, OnAFileSystemWithoutBirthTimesAKilledSetMovedOrRestoredIsFinishedWholeOrKeptAndSaid) {
  // On ext4 with 128-byte inodes (no birth times), a run writes four outputs in one folder and is
  // killed after 2 of its 4 exchanges. The folder is then left as it is; moved to a tmpfs and
  // back; or removed and restored from a `cp -a` copy, as it comes or with every number handed
  // out again as the copy's (its journals made to say so). A dump there finds the set whole (old
  // or new), says nothing and leaves nothing beside; or keeps every file as it stands, journals
  // too, in one line naming every journal to remove (exit 4); never mixed. Left as it is, the
  // set is finished new.
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to mount a file system";
  const UnbornFileSystem fs(dir);
  if (fs.at.empty()) GTEST_SKIP() << "no loop device's ext4 can be made and mounted here";
  struct statx sx {};
  if (statx(AT_FDCWD, fs.at.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
    GTEST_SKIP() << "ext4 with 128-byte inodes keeps birth times here";
  const std::string away = OtherFileSystemFolder();
  if (away.empty()) GTEST_SKIP() << "no tmpfs beside the test's file system";
  const std::string w = fs.at + "/w";
  ASSERT_EQ(0, mkdir(w.c_str(), 0755));
  const std::vector<std::string> names = {"o.png", "s.state", "r.txt", "d.txt"};
  const auto args = [&](const char* filter) {
    return std::vector<std::string>{"run",      tavtest::Coffee(), "o.png",   "--filter", filter,
                                    "--plugin", testPlugin,        "--state", "s.state",  "--record",
                                    "r.txt",    "--save-descriptor", "d.txt"};
  };
  Child inW;
  inW.cwd = w;
  const auto set = [&] {
    std::vector<std::string> files;
    for (const std::string& n : names) files.push_back(ReadText(w + "/" + n));
    return files;
  };
  // The old set, written an hour before the new one (as a set is replaced later than it was
  // written: this file system keeps whole seconds only).
  const auto reset = [&] {
    for (const std::string& n : names) unlink((w + "/" + n).c_str());
    ASSERT_EQ(0, Host(args("test::Copy"), inW)) << ReadText(P("err.txt"));
    const timespec times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    for (const std::string& n : names) ASSERT_EQ(0, utimensat(AT_FDCWD, (w + "/" + n).c_str(), times, 0)) << n;
  };
  reset();
  const std::vector<std::string> old = set();
  ASSERT_EQ(0, Host(args("test::Invert"), inW)) << ReadText(P("err.txt"));
  const std::vector<std::string> fresh = set();
  std::map<std::string, std::string> freshOf;
  for (size_t k = 0; k < names.size(); ++k) freshOf[names[k]] = fresh[k];
  enum Way { kLeft, kMovedAndBack, kRestored, kRestoredNumbersAgain };
  const char* const wayNames[] = {"left as it is", "moved to a tmpfs and back", "restored from a copy",
                                  "restored from a copy, every number handed out again"};
  int mixed = 0;
  for (const Way way : {kLeft, kMovedAndBack, kRestored, kRestoredNumbersAgain})
    for (int attempt = 0; attempt < (way == kMovedAndBack || way == kRestored ? 6 : 2); ++attempt) {
      SCOPED_TRACE(std::string(wayNames[way]) + ", try " + std::to_string(attempt + 1));
      reset();
      // Four journals (steps 1-4), then the exchanges (5-8): killed before the third.
      const pid_t pid = KilledAt(7, inW, args("test::Invert"));
      const std::vector<std::string> killed = set();
      ASSERT_TRUE(killed != old && killed != fresh) << "killed between its exchanges";
      const std::string there = away + "/w";
      const std::string move = way == kMovedAndBack ? "mv '" + w + "' '" + there + "' && mv '" + there + "' '" + w + "'"
                               : way == kLeft       ? "true"
                                                    : "rm -rf '" + there + "' && cp -a '" + w + "' '" + there +
                                                    "' && rm -rf '" + w + "' && cp -a '" + there + "' '" + w +
                                                    "' && rm -rf '" + there + "'";
      ASSERT_EQ(0, std::system(move.c_str()));
      if (way == kRestoredNumbersAgain) NumbersHandedOutAgain(w, pid, freshOf);
      const std::string before = BesideIn(fs.at, {"w"}, false);
      const int code = Host({"dump-state", "s.state"}, inW);
      const std::string lines = HostLines();
      const std::vector<std::string> now = set();
      if (code == 0 && lines.empty()) {
        mixed += now != old && now != fresh;
        EXPECT_TRUE(now == old || now == fresh) << "a mixed set";
        EXPECT_EQ("", BesideIn(fs.at, {"w"}, true));
        EXPECT_TRUE(way != kLeft || now == fresh) << "finished new";
      } else {
        EXPECT_NE(way, kLeft) << lines;
        EXPECT_EQ(4, code) << lines;
        EXPECT_EQ(1, std::count(lines.begin(), lines.end(), '\n')) << lines;
        const std::string journal = ".tavhost-journal-" + std::to_string(pid);
        EXPECT_NE(std::string::npos, lines.find("remove o.png" + journal + ", s.state" + journal + ", d.txt" +
                                                journal + " and r.txt" + journal + " to keep the files as they stand"))
            << lines;
        EXPECT_TRUE(now == killed) << "nothing renamed";
        EXPECT_EQ(before, BesideIn(fs.at, {"w"}, false)) << "every journal and temporary kept";
        // As the line says: the next run then goes on over the files as they stand.
        for (const std::string& n : names) unlink((w + "/" + n + journal).c_str());
      }
    }
  EXPECT_EQ(0, mixed);
}

TEST_F(CommitRaces, OnAFileSystemWithoutBirthTimesAFileChangedAfterAKillKeepsTheSetInALineThatSaysFirstWhatWorksThere) {
  // On ext4 with 128-byte inodes (no birth times), a run writes four outputs in one folder and is
  // killed after the first of its 4 exchanges (its image's); the image is then written over in
  // place, as `cat other.png > o.png` does. A dump there keeps every file as it stands, journals
  // too, in one line (exit 4) whose first way out works from there: removing the journals. Done
  // so, the next dump says nothing and keeps the person's image; what the run left beside the
  // image goes only with a command over the image.
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to mount a file system";
  const UnbornFileSystem fs(dir);
  if (fs.at.empty()) GTEST_SKIP() << "no loop device's ext4 can be made and mounted here";
  struct statx sx {};
  if (statx(AT_FDCWD, fs.at.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
    GTEST_SKIP() << "ext4 with 128-byte inodes keeps birth times here";
  const std::string w = fs.at + "/w";
  ASSERT_EQ(0, mkdir(w.c_str(), 0755));
  const std::vector<std::string> names = {"o.png", "s.state", "r.txt", "d.txt"};
  const auto args = [&](const char* filter) {
    return std::vector<std::string>{"run",      tavtest::Coffee(), "o.png",   "--filter", filter,
                                    "--plugin", testPlugin,        "--state", "s.state",  "--record",
                                    "r.txt",    "--save-descriptor", "d.txt"};
  };
  Child inW;
  inW.cwd = w;
  ASSERT_EQ(0, Host(args("test::Copy"), inW)) << ReadText(P("err.txt"));
  // Four journals (steps 1-4), then the exchanges (5-8): killed before the second.
  const pid_t pid = KilledAt(6, inW, args("test::Invert"));
  const std::string journal = ".tavhost-journal-" + std::to_string(pid);
  // (this file system stamps whole seconds: the person's write comes in a later one)
  for (const std::string& n : names) AfterTheClockPasses(w + "/" + n + journal);
  std::ofstream(w + "/o.png", std::ios::trunc) << "other";
  const auto set = [&] {
    std::vector<std::string> files;
    for (const std::string& n : names) files.push_back(ReadText(w + "/" + n));
    return files;
  };
  const std::vector<std::string> changed = set();
  const std::string before = BesideIn(fs.at, {"w"}, false);
  EXPECT_EQ(4, Host({"dump-state", "s.state"}, inW));
  EXPECT_EQ("tavhost: cannot finish the outputs o.png, s.state, d.txt and r.txt that process " + std::to_string(pid) +
                " was replacing when it was cut short: o.png is not as it was left, and with no birth times known "
                "there a change since cannot be told from a copy of its folder (one moved to another file system "
                "and back, or restored from a copy); remove o.png" + journal + ", s.state" + journal + ", d.txt" +
                journal + " and r.txt" + journal +
                " to keep the files as they stand, and what the run left beside each output goes only with the next "
                "command over that output; or, where its folder is a copy and the one it was written in still "
                "stands, run a command over them from there\n",
            HostLines());
  EXPECT_TRUE(changed == set()) << "nothing renamed";
  EXPECT_EQ(before, BesideIn(fs.at, {"w"}, false)) << "every journal and temporary kept";
  for (const std::string& n : names) ASSERT_EQ(0, unlink((w + "/" + n + journal).c_str())) << n;
  EXPECT_EQ(0, Host({"dump-state", "s.state"}, inW)) << ReadText(P("err.txt"));
  EXPECT_EQ("", HostLines());
  EXPECT_EQ("other", ReadText(w + "/o.png"));
  const std::string left = BesideIn(fs.at, {"w"}, false);
  EXPECT_NE(std::string::npos, left.find("w/o.png.tavhost-tmp-" + std::to_string(pid) + "-")) << left;
  EXPECT_EQ(std::string::npos, left.find("w/s.state.")) << left;
}

TEST_F(CommitRaces, ABirthTimeKnownOnOneSideOnlyProvesNoFolderAndACopyOfItIsKeptAndSaid) {
  // A run killed after its image's exchange, its folder then restored from a `cp -a` copy with
  // every number handed out again (its journals made to say so). Birth times are known to one
  // side only: the run's (statx refused to the dump) or the dump's (statx refused to the run).
  // Or a run whose record is new, killed before the record's rename, the record's new file then at
  // another number than the copy gave (as one moved away and back gets): only its temporary shows
  // the copy. Or, known to neither where files cannot be exchanged, a run whose record's rename
  // fails, killed as it puts the state back from its second name, each old file's second name then
  // at another number than the copy gave: only those show the copy. The dump keeps every file as
  // it stands, journals too, in one line (exit 4); never mixed, nothing lost.
  const pid_t probe = fork();
  if (probe == 0) _exit(StatxAnswers(ENOSYS, false) ? 0 : 1);
  int status = 0;
  waitpid(probe, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) GTEST_SKIP() << "no seccomp filter can be set here";
  struct statx sx {};
  if (statx(AT_FDCWD, dir.c_str(), 0, STATX_BTIME, &sx) != 0 || !(sx.stx_mask & STATX_BTIME))
    GTEST_SKIP() << "the test's file system keeps no birth times";
  Child refused;
  refused.before = [] { return StatxAnswers(ENOSYS, false); };
  const std::string w = P("w");
  ASSERT_EQ(0, mkdir(w.c_str(), 0755));
  Names("w/o.png", "w/s.state", "w/r.txt");
  const auto beside = [&] {
    std::string left;
    if (DIR* d = opendir(w.c_str())) {
      while (const dirent* e = readdir(d))
        // (a lock the killed run left goes with the next command)
        if (std::string(e->d_name).find(".tavhost-") != std::string::npos &&
            std::string(e->d_name).find(".tavhost-lock") == std::string::npos)
          left += std::string(e->d_name) + "\n";
      closedir(d);
    }
    return left;
  };
  Child neither = refused;
  neither.preload = true;
  neither.env = {{"TAV_SHIM_NO_EXCHANGE", "1"}};
  const struct {
    const char* what;
    bool runKnows, newRecord, putBack;
  } kCases[] = {
      {"known to the run only", true, false, false},
      {"known to the dump only", false, false, false},
      {"known to the run only, the record new and its new file at another number", true, true, false},
      {"known to neither, no exchange, killed inside a put-back, the second names at other numbers", false, false,
       true}};
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.what);
    const Child& run = k.putBack ? neither : k.runKnows ? Child() : refused;
    const Child& dump = k.putBack ? neither : k.runKnows ? refused : Child();
    const std::vector<Seen> fresh = Fresh(run);
    const std::map<std::string, std::string> freshOf = {
        {"o.png", fresh[0].bytes}, {"s.state", fresh[1].bytes}, {"r.txt", fresh[2].bytes}};
    Reset(run);
    if (k.newRecord) unlink(record.c_str());
    pid_t pid = -1;
    if (k.putBack) {
      Child failing = run;
      failing.env.push_back({"TAV_SHIM_FAIL", "rename r.txt 1 5"});  // EIO
      pid = StartStopping(NewRun(), "rename s.state 2", [](pid_t r) { kill(r, SIGKILL); }, "run.out", "run.err",
                          failing);
      EXPECT_EQ(-1, Finish(pid));
    } else {
      pid = KilledAt(k.newRecord ? kRecordStep : kStateStep, run);
    }
    const std::string copy = P("copy");
    ASSERT_EQ(0, std::system(("cp -a '" + w + "' '" + copy + "' && rm -rf '" + w + "' && mv '" + copy + "' '" + w +
                              "'").c_str()));
    NumbersHandedOutAgain(w, pid, freshOf);
    if (k.newRecord) {
      ASSERT_EQ(0, std::system(("cd '" + w + "' && for t in r.txt.tavhost-tmp-*; do cp -a \"$t\" x && mv x \"$t\"; done")
                                   .c_str()));
    }
    if (k.putBack) {
      // (the image's and the state's new files are at their targets: their one name beside is the
      // old file's second one)
      ASSERT_EQ(0, std::system(("cd '" + w + "' && for t in o.png.tavhost-tmp-* s.state.tavhost-tmp-*; do cp -a \"$t\" " +
                                "x && mv x \"$t\"; done")
                                   .c_str()));
    }
    const std::vector<Seen> killed = SeeSet();
    const std::string before = beside();
    EXPECT_EQ(4, Host({"dump-state", state}, dump));
    const std::string lines = HostLines();
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(), '\n')) << lines;
    EXPECT_NE(std::string::npos, lines.find("with no birth times known there a change since cannot be told from a "
                                            "copy of its folder"))
        << lines;
    EXPECT_TRUE(killed == SeeSet()) << "nothing renamed";
    EXPECT_EQ(before, beside()) << "every journal and temporary kept";
    std::system(("rm -rf '" + w + "' && mkdir '" + w + "'").c_str());
  }
}

TEST_F(CommitRaces, ASetMetThroughAFuseMountThatCannotExchangeFilesSaysToRunTheCommandWhereTheFilesAre) {
  // A run killed after its image's exchange; its set is then met through a FUSE mount that cannot
  // exchange files (the shim: every exchange EINVAL, every fstatfs a FUSE mount's), as bindfs
  // over the same folder is. The dump there renames nothing and says, in one line, to run the
  // command where the files themselves are; there (without the shim) the set is finished new.
  Names("o.png", "s.state", "r.txt");
  const std::vector<Seen> fresh = Fresh();
  Reset();
  const std::vector<Seen> old = SeeSet();
  const pid_t pid = KilledAt(kStateStep);
  const std::vector<Seen> killed = SeeSet();
  Child fuse = NoExchange();
  fuse.env.push_back({"TAV_SHIM_FUSE", "1"});
  EXPECT_EQ(4, Host({"dump-state", state}, fuse));
  const std::string lines = HostLines();
  EXPECT_EQ(1, std::count(lines.begin(), lines.end(), '\n')) << lines;
  EXPECT_NE(std::string::npos, lines.find("process " + std::to_string(pid) + " was replacing when it was cut short: "))
      << lines;
  EXPECT_NE(std::string::npos, lines.find(": Invalid argument (a FUSE mount that cannot exchange files: run the "
                                          "command where the files themselves are to finish them)\n"))
      << lines;
  EXPECT_TRUE(killed == SeeSet()) << "nothing renamed";
  EXPECT_EQ(0, Host({"dump-state", state}));
  EXPECT_EQ("", HostLines());
  EXPECT_TRUE(IsNew(SeeSet(), fresh, old)) << "a mixed set";
  EXPECT_EQ("", LeftBeside());
}
