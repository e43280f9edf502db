// The output writer at the edges a person or a script meets: a write the file size limit cuts
// short, a FIFO whose reader comes late, the longest chain of links, two spellings of one file,
// and a file another process holds open, reached through its descriptor link.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "standin/error.h"
#include "standin/output_files.h"
#include "standin/state_file.h"
#include "TestProcess.h"
#include "test_dir.h"

namespace standin {
namespace {

using tavtest::ReadText;

std::vector<uint8_t> Filler(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 + i / 251);
  return bytes;
}

std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Runs body in a forked child and answers its exit code (-1 when it did not exit).
int InChild(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A process whose file size limit is below the output, with SIGXFSZ ignored (as a shell's ulimit
// -f under a supervisor that ignores it): the kernel writes what fits and answers the rest with
// EFBIG. The part that fit is no output: the write fails naming the file and the target keeps
// what it had.
TEST(OutputPlaces, AWriteCutShortByTheFileSizeLimitFailsAndLeavesTheTarget) {
  TestDir dir;
  const std::string target = dir / "state.bin";
  std::ofstream(target) << "old";
  std::string said;
  const int code = InChild([&] {
    const struct rlimit limit {64 * 1024, 64 * 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || signal(SIGXFSZ, SIG_IGN) == SIG_ERR) return 10;
    try {
      WriteFileAtomically(target, Filler(256 * 1024));
      return 0;
    } catch (const DataError& e) {
      std::ofstream(dir / "said.txt") << e.what();
      return 4;
    }
  });
  EXPECT_EQ(4, code) << "0: the cut write replaced the target";
  EXPECT_EQ("cannot write " + target + ": " + std::strerror(EFBIG), ReadText(dir / "said.txt"));
  const std::string now = ReadText(target);
  EXPECT_TRUE(now == "old") << "the target holds " << now.size() << " bytes";
  EXPECT_EQ(2u, dir.EntryCount()) << "a temporary was left";
}

// A FIFO whose reader opens it only a while after the writer came (a script that starts the
// reader second): the writer waits for it and the reader gets every byte, more than a pipe holds.
TEST(OutputPlaces, AFifoWhoseReaderComesLateGetsEveryByte) {
  TestDir dir;
  const std::string fifo = dir / "out.fifo";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
  const std::vector<uint8_t> bytes = Filler(1 << 20);
  std::string got;
  std::atomic<bool> writerDone{false};
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Non-blocking, so that a writer that never came cannot hang the suite; the bound is for that.
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) {
        if (writerDone) break;
        continue;
      }
      char buffer[65536];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n > 0) got.append(buffer, size_t(n));
      else if (n == 0 || (p.revents & POLLHUP)) break;
    }
    close(fd);
  });
  std::string failed;
  try {
    WriteFileAtomically(fifo, bytes);
  } catch (const DataError& e) {
    failed = e.what();
  }
  writerDone = true;
  reader.join();
  EXPECT_EQ("", failed);
  EXPECT_TRUE(got == AsText(bytes)) << got.size() << " of " << bytes.size() << " bytes arrived";
}

// A FIFO whose reader was there when it was staged and has left before it is written (`cat F`
// stopped): the write fails naming it with the system's reason, and the process, whose SIGPIPE is
// at its default, lives on to say so.
TEST(OutputPlaces, AFifoWhoseReaderLeftFailsTheWriteNamingIt) {
  TestDir dir;
  const std::string fifo = dir / "out.fifo";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
  const int code = InChild([&] {
    if (signal(SIGPIPE, SIG_DFL) == SIG_ERR) return 10;
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0) return 11;
    try {
      OutputSet out;
      const size_t index = out.Stage(fifo);
      close(reader);
      out.WriteBytes(index, {'g', 'o', 'n', 'e'});
      out.Commit();
      return 0;
    } catch (const DataError& e) {
      std::ofstream(dir / "said.txt") << e.what();
      return 4;
    }
  });
  EXPECT_EQ(4, code) << "-1: the process was ended by the signal";
  EXPECT_EQ("cannot write " + fifo + ": " + std::strerror(EPIPE), ReadText(dir / "said.txt"));
}

// The state of this process's thread tid as /proc shows it ('R', 'S', ...); ' ' once it has ended.
char ThreadState(pid_t tid) {
  const std::optional<tavtest::ProcessStat> stat = tavtest::ReadProcessStat("/proc/self/task/" + std::to_string(tid));
  return stat ? stat->state : ' ';
}

// More than a pipe holds, to a FIFO whose reader is slow: it reads a little, waits until the
// writer has filled the pipe and sleeps in its write (or has given up), and only then reads on.
// The writer waits for room as any output's writes do, however its reader came: open before the
// staging (the FIFO is opened then), after it, or after it in a run that has failed (whose FIFOs
// wait a while only for their reader); the reader gets every byte.
TEST(OutputPlaces, AFifoReadSlowlyGetsEveryByteWheneverItsReaderCame) {
  enum class Came { kBeforeTheStaging, kAfterTheStaging, kAfterTheStagingOfAFailedRun };
  const struct {
    const char* what;
    Came came;
  } kCases[] = {
      {"a reader waiting before the staging", Came::kBeforeTheStaging},
      {"a reader that comes after the staging", Came::kAfterTheStaging},
      {"a reader that comes after the staging, in a failed run", Came::kAfterTheStagingOfAFailedRun},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TestDir dir;
    const std::string fifo = dir / "out.fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
    const std::vector<uint8_t> bytes = Filler(1 << 20);
    // Non-blocking, so that a writer that never came cannot hang the suite.
    auto openReader = [&] { return open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); };
    int reader = c.came == Came::kBeforeTheStaging ? openReader() : -1;
    OutputSet out;
    const size_t index = out.Stage(fifo);
    if (c.came == Came::kAfterTheStagingOfAFailedRun) out.BoundReaderWaits();
    if (reader < 0) reader = openReader();
    ASSERT_GE(reader, 0);
    const int capacity = fcntl(reader, F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    std::atomic<pid_t> writerThread{0};
    std::atomic<bool> writerDone{false};
    std::string failed;
    std::thread writer([&] {
      writerThread = pid_t(syscall(SYS_gettid));
      try {
        out.WriteBytes(index, bytes);
        out.Commit();
      } catch (const DataError& e) {
        failed = e.what();
      }
      writerDone = true;
    });
    // The bounds only keep a writer that never comes or never ends from hanging the suite.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto inTime = [&] { return std::chrono::steady_clock::now() < until; };
    std::string got;
    // Reads at most `most` bytes of what has come; false at the end of the file.
    auto readSome = [&](size_t most) {
      pollfd p{reader, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) return true;
      char buffer[65536];
      const ssize_t n = read(reader, buffer, std::min(most, sizeof buffer));
      if (n > 0) got.append(buffer, size_t(n));
      return n != 0;
    };
    const size_t little = 1024;
    while (got.size() < little && inTime() && readSome(little - got.size())) {
    }
    // The pipe is full (bar the page the reader began) and the writer sleeps, blocked in its write.
    for (int queued = 0; inTime() && !writerDone; usleep(1000)) {
      if (ioctl(reader, FIONREAD, &queued) == 0 && size_t(queued) + little + 4096 >= size_t(capacity) &&
          ThreadState(writerThread) == 'S')
        break;
    }
    while (inTime() && readSome(65536)) {
    }
    writer.join();
    close(reader);
    EXPECT_EQ("", failed);
    EXPECT_TRUE(got == AsText(bytes)) << got.size() << " of " << bytes.size() << " bytes arrived";
  }
}

// The kernel follows at most 40 links in a name: a chain of 40 leads to its file, which is
// written; one of 41 is refused as the kernel refuses it, and nothing is written.
TEST(OutputPlaces, AChainOfFortyLinksIsWrittenThroughAndOneOfFortyOneIsRefused) {
  for (const int links : {40, 41}) {
    SCOPED_TRACE(std::to_string(links) + " links");
    TestDir dir;
    const std::string file = dir / "t.txt";
    std::ofstream(file) << "old";
    for (int i = 1; i <= links; ++i) {
      const std::string to = i == links ? "t.txt" : "l" + std::to_string(i + 1);
      ASSERT_EQ(0, symlink(to.c_str(), (dir / ("l" + std::to_string(i))).c_str()));
    }
    const std::string first = dir / "l1";
    std::string failed;
    try {
      WriteFileAtomically(first, {'n', 'e', 'w'});
    } catch (const DataError& e) {
      failed = e.what();
    }
    if (links == 40) {
      EXPECT_EQ("", failed);
      EXPECT_EQ("new", ReadText(file));
    } else {
      EXPECT_EQ("cannot write " + first + ": " + std::strerror(ELOOP), failed);
      EXPECT_EQ("old", ReadText(file));
    }
    EXPECT_EQ(size_t(links) + 1, dir.EntryCount()) << "a temporary was left";
  }
}

// What can take no output is refused naming it, and nothing is made: by the check before any work
// where it can be told without opening or making anything (a name that names no file, a folder
// however it is reached, a chain of links without end), else when it is staged (a folder that is
// not there, a socket, which cannot be opened). An empty name is no output to the check.
std::string Repeated(const std::string& part, size_t times) {
  std::string all;
  for (size_t i = 0; i < times; ++i) all += part;
  return all;
}

TEST(OutputPlaces, WhatCanTakeNoOutputIsRefusedNamingIt) {
  TestDir dir;
  ASSERT_EQ(0, mkdir((dir / "folder").c_str(), 0755));
  ASSERT_EQ(0, symlink("folder", (dir / "to-folder").c_str()));
  ASSERT_EQ(0, symlink("loop2", (dir / "loop1").c_str()));
  ASSERT_EQ(0, symlink("loop1", (dir / "loop2").c_str()));
  const std::string socketPath = dir / "socket";
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(0, bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address));
  const struct {
    const char* what;
    std::string name;
    std::string checked, staged;  // the refusals' reasons; "" where the check lets it through
  } kCases[] = {
      {"an empty name", "", "", "an output file name is empty"},
      {"a name ending in a slash", dir / "none/", "no file name", "no file name"},
      {"a folder", dir / "folder", "it is a folder", "it is a folder"},
      {"a link to a folder", dir / "to-folder", "it is a folder", "it is a folder"},
      {"a descriptor's link to a folder", "/proc/self/cwd", "it is a folder", "it is a folder"},
      {"a chain of links without end", dir / "loop1", std::strerror(ELOOP), std::strerror(ELOOP)},
      {"a file in a folder that is not there", dir / "none/t.txt", "its folder " + dir / "none" + " does not exist",
       "its folder " + dir / "none" + " does not exist"},
      {"a socket", socketPath, "", std::strerror(ENXIO)},
      // What the system takes of a name (its folder's file system's) and of a path decides.
      {"a name longer than its folder takes", dir / (std::string(252, 'n') + ".png"), std::strerror(ENAMETOOLONG),
       std::strerror(ENAMETOOLONG)},
      {"a path longer than the system takes", dir / (Repeated("./", 2100) + "t.png"), std::strerror(ENAMETOOLONG),
       std::strerror(ENAMETOOLONG)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    auto said = [&](const std::function<void()>& f) {
      try {
        f();
      } catch (const DataError& e) {
        return std::string(e.what());
      }
      return std::string();
    };
    const std::string refused = "cannot write " + c.name + ": ";
    EXPECT_EQ(c.checked.empty() ? "" : refused + c.checked, said([&] { CheckOutputs({c.name}); }));
    const std::string staged = said([&] { OutputSet().Stage(c.name); });
    EXPECT_EQ(c.name.empty() ? c.staged : refused + c.staged, staged);
    EXPECT_EQ(5u, dir.EntryCount()) << "something was made";
  }
  close(listener);
}

// One file spelt two ways is one output named twice, however the second spelling reaches it (and
// one name given twice is said as such); another file in the same folder is another output.
TEST(OutputPlaces, TwoSpellingsOfOneFileAreRefusedAsOneFileNamedTwice) {
  TestDir dir;
  ASSERT_EQ(0, mkdir((dir / "d").c_str(), 0755));
  ASSERT_EQ(0, symlink("d", (dir / "via").c_str()));
  const std::string first = dir / "d/t.txt";
  // Relative to the working folder too.
  const std::string relative = std::filesystem::relative(first).string();
  ASSERT_NE('/', relative[0]);
  for (const std::string& second :
       {first, dir / "d/./t.txt", dir / "d//t.txt", dir / "d/../d/t.txt", dir / "via/t.txt", relative}) {
    SCOPED_TRACE(second);
    OutputSet out;
    out.Stage(first);
    try {
      out.Stage(second);
      ADD_FAILURE() << "both names were staged";
    } catch (const DataError& e) {
      EXPECT_EQ(second == first ? first + " is named for two outputs"
                                : second + " and " + first + " lead to one file, named for two outputs",
                std::string(e.what()));
    }
  }
  OutputSet out;
  out.Stage(first);
  EXPECT_NO_THROW(out.Stage(dir / "d/./u.txt"));
}

// `exec 3>log` in another process, and this one told to write /proc/<that pid>/fd/3: the file is
// that process's, open at its own place, and is added to, never cut or replaced. The number is
// that process's too: here it names another file (the decoy), which is left alone.
TEST(OutputPlaces, AFileAnotherProcessHoldsOpenIsAddedToThroughItsDescriptorLink) {
  TestDir dir;
  const std::string log = dir / "log.txt", decoy = dir / "decoy.txt";
  const int mine = open(decoy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(mine, 0);
  ASSERT_EQ(6, write(mine, "decoy ", 6));
  int ready[2], go[2];
  ASSERT_EQ(0, pipe(ready));
  ASSERT_EQ(0, pipe(go));
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    close(ready[0]);
    close(go[1]);
    // The log under the number this test's decoy has.
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, mine) != mine || write(mine, "start ", 6) != 6) _exit(1);
    close(fd);
    char c = 1;
    if (write(ready[1], &c, 1) != 1) _exit(1);
    if (read(go[0], &c, 1) < 0) _exit(1);
    _exit(0);
  }
  close(ready[1]);
  close(go[0]);
  char c = 0;
  ASSERT_EQ(1, read(ready[0], &c, 1));
  struct stat before {}, after {};
  ASSERT_EQ(0, stat(log.c_str(), &before));
  std::string failed;
  try {
    WriteFileAtomically("/proc/" + std::to_string(holder) + "/fd/" + std::to_string(mine), {'m', 'o', 'r', 'e'});
  } catch (const DataError& e) {
    failed = e.what();
  }
  close(go[1]);
  close(ready[0]);
  int status = 0;
  waitpid(holder, &status, 0);
  close(mine);
  EXPECT_EQ("", failed);
  ASSERT_EQ(0, stat(log.c_str(), &after));
  EXPECT_EQ(before.st_ino, after.st_ino) << "the file was replaced";
  EXPECT_EQ("start more", ReadText(log));
  EXPECT_EQ("decoy ", ReadText(decoy)) << "this process's own descriptor of that number was written";
  EXPECT_EQ(2u, dir.EntryCount());
}

// `tavhost ... --record /dev/stdin 0<>log`: a standard stream the caller opened (here for reading
// and writing) is written into through its descriptor; only one closed at the start is refused.
TEST(OutputPlaces, AnOpenStandardStreamNamedAsAnOutputIsWrittenThroughIt) {
  TestDir dir;
  const std::string log = dir / "log.txt";
  const int code = InChild([&] {
    const int fd = open(log.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, STDIN_FILENO) != STDIN_FILENO) return 10;
    close(fd);
    try {
      WriteFileAtomically("/dev/stdin", {'i', 'n'});
      return 0;
    } catch (const DataError& e) {
      std::ofstream(dir / "said.txt") << e.what();
      return 4;
    }
  });
  EXPECT_EQ(0, code) << ReadText(dir / "said.txt");
  EXPECT_EQ("in", ReadText(log));
}

}  // namespace
}  // namespace standin
