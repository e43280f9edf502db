// What an output keeps of the file it replaces, as a shell's redirection does: its owner, group,
// permission bits and access ACL (a new file gets 0666 less the umask, or its folder's default
// ACL); a file the real user may not write is refused untouched, as is another user's file in a
// sticky folder that the kernel would not let be replaced, and a FIFO or device they may not write
// when it is staged; one FIFO or device under two names (or two nodes of one device) is one output
// named twice; and a FIFO a failing run never reached is opened and closed for its waiting reader.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "standin/error.h"
#include "standin/output_files.h"
#include "standin/state_file.h"
#include "NonRegularFiles.h"
#include "TestProcess.h"
#include "test_dir.h"

namespace standin {
namespace output_modes {  // its own names in the suite's one unity build
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text) {
  WriteFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// The message of what throws, "" when nothing does.
template <typename F>
std::string Refusal(F f) {
  try {
    f();
  } catch (const DataError& e) {
    return e.what();
  }
  return "";
}

const passwd* Nobody() { return ::getpwnam("nobody"); }

TEST(OutputModes, AReplacedFileKeepsItsOwnerGroupAndModeAndANewOneTakesTheUmask) {
  const bool root = ::geteuid() == 0;
  const passwd* nobody = Nobody();
  const struct {
    const char* what;
    mode_t mode;  // of the file there before; 0: none
    bool link;    // written through a link to it
    bool nobodys;  // the file is nobody's
    mode_t umask, want;
  } kCases[] = {
      {"a private file", 0600, false, false, 022, 0600},
      {"a file for its group, through a link", 0640, true, false, 022, 0640},
      {"another user's private file, through a link", 0600, true, true, 022, 0600},
      {"another user's file with the set-group bit", 02664, false, true, 022, 02664},
      {"a read-only file, which root writes", 0444, false, false, 022, 0444},
      {"nobody's set-user program", 04755, false, true, 022, 04755},
      {"nobody's set-group program", 02775, false, true, 022, 02775},
      {"a new file under umask 027", 0, false, false, 027, 0640},
      {"a new file under umask 002", 0, false, false, 002, 0664},
      {"a new file under umask 022", 0, false, false, 022, 0644},
      {"a new file through a link to nothing, under umask 077", 0, true, false, 077, 0600},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    if ((c.nobodys || c.mode == 0444) && (!root || !nobody)) continue;  // only root writes these
    TestDir dir;
    const std::string file = dir / "t.txt", link = dir / "l.txt", hard = dir / "h.txt";
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    if (c.mode) {
      std::ofstream(file) << "old";
      ASSERT_EQ(0, ::link(file.c_str(), hard.c_str()));
      if (c.nobodys) {
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
        ASSERT_EQ(0, ::chown(file.c_str(), uid, gid));
      }
      ASSERT_EQ(0, ::chmod(file.c_str(), c.mode));
    }
    if (c.link) {
      ASSERT_EQ(0, ::symlink("t.txt", link.c_str()));
    }
    const mode_t was = ::umask(c.umask);
    const std::string refused = Refusal([&] { WriteText(c.link ? link : file, "new"); });
    ::umask(was);
    EXPECT_EQ("", refused);
    struct stat st;
    ASSERT_EQ(0, ::stat(file.c_str(), &st));
    EXPECT_EQ("new", ReadAll(file));
    EXPECT_EQ(c.want, st.st_mode & 07777) << std::oct << (st.st_mode & 07777);
    EXPECT_EQ(uid, st.st_uid);
    EXPECT_EQ(gid, st.st_gid);
    if (c.link) {
      EXPECT_EQ("link", tavtest::KindAt(link));
    }
    // A replaced file is a new file: another hard link keeps the old content.
    if (c.mode) {
      EXPECT_EQ("old", ReadAll(hard));
    }
    EXPECT_EQ(size_t(1 + (c.mode ? 1 : 0) + (c.link ? 1 : 0)), dir.EntryCount());
  }
}

// An ACL as its extended attribute holds it: version 2, then each entry's tag, permissions and id
// (none for the owner, the owning group, the mask and the others), little-endian.
std::string AclBytes(const std::vector<std::array<uint32_t, 3>>& entries) {
  std::string bytes;
  auto put = [&](uint32_t v, int size) {
    for (int i = 0; i < size; ++i) bytes += char((v >> (8 * i)) & 0xff);
  };
  put(2, 4);
  for (const auto& e : entries) {
    put(e[0], 2);
    put(e[1], 2);
    put(e[2], 4);
  }
  return bytes;
}

// The ACL of the kind name ("access", "default") at path; "none" when it has none.
std::string AclAt(const std::string& path, const char* kind) {
  const std::string name = std::string("system.posix_acl_") + kind;
  char buffer[4096];
  const ssize_t n = ::getxattr(path.c_str(), name.c_str(), buffer, sizeof buffer);
  return n < 0 ? std::string("none") : std::string(buffer, size_t(n));
}

constexpr uint32_t kNoId = 0xffffffffu, kNobodyId = 65534;
constexpr uint32_t kOwner = 0x01, kUser = 0x02, kGroup = 0x04, kMask = 0x10, kOthers = 0x20;

// A replaced file keeps its access ACL as `>` keeps it: a user the ACL names keeps their access, and
// the owning group gains none (without the ACL the group bits, its mask, would be the group's). A
// file without one gets none from its folder's default ACL; a new file gets what the kernel gives
// a new file there (as a probe made beside it shows).
TEST(OutputModes, AReplacedFileKeepsItsAccessAclAndANewOneGetsItsFoldersDefault) {
  TestDir dir;
  const std::string access = AclBytes({{kOwner, 6, kNoId}, {kUser, 6, kNobodyId}, {kGroup, 4, kNoId},
                                       {kMask, 6, kNoId}, {kOthers, 0, kNoId}});
  const std::string folderDefault = AclBytes({{kOwner, 7, kNoId}, {kUser, 6, kNobodyId}, {kGroup, 5, kNoId},
                                              {kMask, 7, kNoId}, {kOthers, 0, kNoId}});
  const std::string withAcl = dir / "acl.txt", folder = dir / "shared", plain = dir / "shared/plain.txt",
                    made = dir / "shared/made.txt", probe = dir / "shared/probe.txt";
  std::ofstream(withAcl) << "old";
  ASSERT_EQ(0, ::chmod(withAcl.c_str(), 0640));
  if (::setxattr(withAcl.c_str(), "system.posix_acl_access", access.data(), access.size(), 0) != 0)
    GTEST_SKIP() << "the file system keeps no ACL here: " << std::strerror(errno);
  ASSERT_EQ(0, ::mkdir(folder.c_str(), 0755));
  std::ofstream(plain) << "old";
  ASSERT_EQ(0, ::chmod(plain.c_str(), 0600));
  ASSERT_EQ(0, ::setxattr(folder.c_str(), "system.posix_acl_default", folderDefault.data(), folderDefault.size(), 0));
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);  // what the kernel gives a new file
  ASSERT_GE(fd, 0);
  ::close(fd);
  struct stat st;
  auto modeOf = [&](const std::string& path) { return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0; };
  const struct {
    const char* what;
    std::string file, acl;  // the ACL it must hold after
    mode_t mode;
  } kCases[] = {
      {"a file with an ACL", withAcl, AclAt(withAcl, "access"), modeOf(withAcl)},
      {"a file without one, in a folder with a default ACL", plain, "none", 0600},
      {"a new file in a folder with a default ACL", made, AclAt(probe, "access"), modeOf(probe)},
  };
  ASSERT_EQ(access, kCases[0].acl) << "the kernel keeps an ACL as it was given";
  ASSERT_NE("none", kCases[2].acl);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ("", Refusal([&] { WriteText(c.file, "new"); }));
    EXPECT_EQ("new", ReadAll(c.file));
    EXPECT_TRUE(c.acl == AclAt(c.file, "access")) << "the ACL is not the one it had";
    EXPECT_EQ(c.mode, modeOf(c.file)) << std::oct << modeOf(c.file);
  }
  EXPECT_EQ(2u, dir.EntryCount()) << "a temporary was left";
}

// Runs f in a child with these real and effective users and groups (and these supplementary
// groups, no others); what f returned. With keepCapabilities, the child keeps root's permitted
// capabilities past the change of user (f may then take some of them up again).
std::string AsUser(uid_t ruid, uid_t euid, gid_t rgid, gid_t egid, const std::function<std::string()>& f,
                   const std::vector<gid_t>& groups = {}, bool keepCapabilities = false) {
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if ((keepCapabilities && ::prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) != 0) ||
        ::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(rgid, egid, egid) != 0 ||
        ::setresuid(ruid, euid, euid) != 0)
      ::_exit(2);
    const std::string said = f();
    ::_exit(::write(fds[1], said.data(), said.size()) == ssize_t(said.size()) ? 0 : 1);
  }
  ::close(fds[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(n));
  ::close(fds[0]);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return said;
}

// As an ordinary user (a child that drops to nobody), a file a shell's redirection refuses is
// refused before anything is made, by Stage and by the check before any work, and left as it was;
// a file of theirs is replaced.
TEST(OutputModes, AFileTheRealUserMayNotWriteIsRefusedAndLeftAsItIs) {
  const passwd* nobody = Nobody();
  if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root, to run a child as nobody";
  TestDir dir;
  ASSERT_EQ(0, ::chmod((dir / ".").c_str(), 0777));
  const std::string readOnly = dir / "ro.txt", own = dir / "own.txt";
  for (const std::string& f : {readOnly, own}) {
    std::ofstream(f) << "old";
    ASSERT_EQ(0, ::chown(f.c_str(), nobody->pw_uid, nobody->pw_gid));
  }
  ASSERT_EQ(0, ::chmod(readOnly.c_str(), 0444));
  struct stat before;
  ASSERT_EQ(0, ::stat(readOnly.c_str(), &before));

  const std::string said = AsUser(nobody->pw_uid, nobody->pw_uid, nobody->pw_gid, nobody->pw_gid, [&] {
    std::string said;
    said += Refusal([&] { OutputSet().Stage(readOnly); }) + "\n";
    said += Refusal([&] { CheckOutputs({own, readOnly}); }) + "\n";
    said += Refusal([&] { WriteText(own, "new"); }) + "\n";
    return said;
  });
  EXPECT_EQ("cannot write " + readOnly + ": Permission denied\n" +  //
                "cannot write " + readOnly + ": Permission denied\n" +  //
                "\n",
            said);
  struct stat after;
  ASSERT_EQ(0, ::stat(readOnly.c_str(), &after));
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(0444u, after.st_mode & 07777);
  EXPECT_EQ("old", ReadAll(readOnly));
  EXPECT_EQ("new", ReadAll(own));
  EXPECT_EQ(2u, dir.EntryCount()) << "a temporary was left";
}

// An output whose folder takes no file from the user who runs the command (it is missing, not a
// folder, or they may not write it: a new name, or a file of their own they could write in place
// as a shell would, which a replacement cannot) is refused by the check before any work and by
// Stage, in one line naming the output and the folder; nothing is made, and the file stays. Root
// writes in any folder, as in the shell. Whether the user may write it is the kernel's answer for
// the real user, as a shell's finds it: their group's bits, a group of theirs beside their own and
// an access ACL naming them let them write; a default ACL is for the files made in a folder, not
// for the folder; a folder they may write but not search takes no file; a program running with
// root's effective rights for them writes only where they may. Through a link, the folder is the
// one of the file the link leads to.
TEST(OutputModes, AnOutputWhoseFolderTakesNoFileIsRefusedNamingTheFolder) {
  const passwd* nobody = Nobody();
  if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root, to run a child as nobody";
  TestDir dir;
  const std::string top = (dir / "x").substr(0, (dir / "x").size() - 2);
  ASSERT_EQ(0, ::chmod(top.c_str(), 0755));
  ASSERT_EQ(0, ::mkdir((dir / "ro").c_str(), 0755));
  std::ofstream(dir / "ro/own.txt") << "old";
  std::ofstream(dir / "file") << "old";
  ASSERT_EQ(0, ::symlink("none/t.txt", (dir / "link.txt").c_str()));
  ASSERT_EQ(0, ::chown((dir / "ro").c_str(), nobody->pw_uid, nobody->pw_gid));
  ASSERT_EQ(0, ::chown((dir / "ro/own.txt").c_str(), nobody->pw_uid, nobody->pw_gid));
  ASSERT_EQ(0, ::chmod((dir / "ro").c_str(), 0555));
  // Root's folders that nobody may write other than by the bits for others, or may not reach.
  constexpr gid_t kOtherGroup = 4242;  // a group nobody is in only where the case gives it them
  const auto folder = [&](const char* name, mode_t mode, uid_t owner, gid_t group) {
    return ::mkdir((dir / name).c_str(), 0700) == 0 && ::chown((dir / name).c_str(), owner, group) == 0 &&
           ::chmod((dir / name).c_str(), mode) == 0;
  };
  ASSERT_TRUE(folder("group", 0775, 0, nobody->pw_gid));
  ASSERT_TRUE(folder("other-group", 0770, 0, kOtherGroup));
  ASSERT_TRUE(folder("shut", 0700, 0, 0));
  ASSERT_TRUE(folder("unsearchable", 0600, nobody->pw_uid, nobody->pw_gid));
  ASSERT_TRUE(folder("unreadable", 0733, 0, 0));
  ASSERT_TRUE(folder("open", 0777, 0, 0));
  ASSERT_EQ(0, ::symlink((dir / "ro/own.txt").c_str(), (dir / "open/to-own.txt").c_str()));
  ASSERT_TRUE(folder("links", 0755, 0, 0));
  ASSERT_EQ(0, ::symlink((dir / "open/t.txt").c_str(), (dir / "links/to-open.txt").c_str()));
  const std::string grants = AclBytes({{kOwner, 7, kNoId}, {kUser, 7, kNobodyId}, {kGroup, 5, kNoId},
                                       {kMask, 7, kNoId}, {kOthers, 5, kNoId}});
  ASSERT_TRUE(folder("acl", 0755, 0, 0) && folder("default-acl", 0755, 0, 0));
  const bool acls =
      ::setxattr((dir / "acl").c_str(), "system.posix_acl_access", grants.data(), grants.size(), 0) == 0 &&
      ::setxattr((dir / "default-acl").c_str(), "system.posix_acl_default", grants.data(), grants.size(), 0) == 0;
  if (!acls) std::cerr << "not tried here (ACLs): the file system keeps no ACL: " << std::strerror(errno) << "\n";
  enum class Runs { kAsRoot, kAsNobody, kAsNobodyInTheOtherGroup, kAsNobodyWithRootsEffectiveRights };
  const struct {
    const char* what;
    std::string output;
    Runs runs;
    std::string folder;  // what the line names, after the output
    std::string why;     // "": written
    bool acl = false;    // needs ACLs
  } kCases[] = {
      {"a new file in a missing folder", dir / "none/t.txt", Runs::kAsRoot, "its folder " + (dir / "none"),
       "does not exist"},
      {"a new file below a file", dir / "file/t.txt", Runs::kAsRoot, "its folder " + (dir / "file"), "is not a folder"},
      {"a new file below a missing folder's child", dir / "none/sub/t.txt", Runs::kAsRoot,
       "its folder " + (dir / "none/sub"), "does not exist"},
      {"a new file below a file's child", dir / "file/sub/t.txt", Runs::kAsRoot, "its folder " + (dir / "file/sub"),
       "does not exist"},
      {"a link to a new file in a missing folder", dir / "link.txt", Runs::kAsRoot, "its folder " + (dir / "none"),
       "does not exist"},
      {"nobody: a new file in root's folder", dir / "t.txt", Runs::kAsNobody, "its folder " + top,
       "may not be written (Permission denied)"},
      {"nobody: their own file in their own read-only folder", dir / "ro/own.txt", Runs::kAsNobody,
       "its folder " + (dir / "ro"), "may not be written (Permission denied)"},
      {"nobody: a new name in a read-only working folder", "t.txt", Runs::kAsNobody, "the working folder",
       "may not be written (Permission denied)"},
      {"nobody: a new file in a folder their group may write", dir / "group/t.txt", Runs::kAsNobody, "", ""},
      {"nobody: a new file in a folder another group of theirs may write", dir / "other-group/t.txt",
       Runs::kAsNobodyInTheOtherGroup, "", ""},
      {"nobody: a new file in a folder of that group, not theirs", dir / "other-group/t.txt", Runs::kAsNobody,
       "its folder " + (dir / "other-group"), "may not be written (Permission denied)"},
      {"nobody: a new file in a folder whose ACL lets them write", dir / "acl/t.txt", Runs::kAsNobody, "", "", true},
      {"nobody: a new file in a folder whose default ACL only would let them", dir / "default-acl/t.txt",
       Runs::kAsNobody, "its folder " + (dir / "default-acl"), "may not be written (Permission denied)", true},
      {"nobody: a new file below a folder they may not search", dir / "shut/sub/t.txt", Runs::kAsNobody,
       "its folder " + (dir / "shut/sub"), "cannot be reached (Permission denied)"},
      {"nobody: a new file in their own folder they may write but not search", dir / "unsearchable/t.txt",
       Runs::kAsNobody, "its folder " + (dir / "unsearchable"), "may not be written (Permission denied)"},
      {"nobody: a new file in a folder they may write and search but not read", dir / "unreadable/t.txt",
       Runs::kAsNobody, "", ""},
      {"nobody: a link in a folder they may write to their own file in their read-only folder",
       dir / "open/to-own.txt", Runs::kAsNobody, "its folder " + (dir / "ro"), "may not be written (Permission denied)"},
      {"nobody: a link in root's folder to a new file in a folder they may write", dir / "links/to-open.txt",
       Runs::kAsNobody, "", ""},
      {"nobody with root's effective rights: a new file in root's folder", dir / "t.txt",
       Runs::kAsNobodyWithRootsEffectiveRights, "its folder " + top, "may not be written (Permission denied)"},
      {"root: a file in a read-only folder", dir / "ro/own.txt", Runs::kAsRoot, "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.acl && !acls) continue;
    const bool asRoot = c.runs == Runs::kAsRoot;
    const uid_t uid = asRoot ? ::geteuid() : nobody->pw_uid;
    const gid_t gid = asRoot ? ::getegid() : nobody->pw_gid;
    const bool effectiveRoot = c.runs == Runs::kAsNobodyWithRootsEffectiveRights;
    const size_t entries = dir.EntryCount();
    const std::string said = AsUser(
        uid, effectiveRoot ? 0 : uid, gid, effectiveRoot ? 0 : gid,
        [&] {
          if (::chdir((dir / "ro").c_str()) != 0) return std::string("no working folder");
          return Refusal([&] { CheckOutputs({c.output}); }) + "\n" + Refusal([&] { OutputSet().Stage(c.output); }) +
                 "\n" + Refusal([&] { WriteText(c.output, "new"); });
        },
        c.runs == Runs::kAsNobodyInTheOtherGroup ? std::vector<gid_t>{kOtherGroup} : std::vector<gid_t>{});
    if (c.why.empty()) {
      EXPECT_EQ("\n\n", said);
      EXPECT_EQ("new", ReadAll(c.output));
      continue;
    }
    const std::string line = "cannot write " + c.output + ": " + c.folder + " " + c.why;
    EXPECT_EQ(line + "\n" + line + "\n" + line, said);
    EXPECT_EQ(entries, dir.EntryCount()) << "something was made";
    EXPECT_EQ("old", ReadAll(dir / "ro/own.txt"));
    EXPECT_EQ("own.txt\n", tavtest::FolderNames(dir / "ro"));
  }
}

// A link (or a chain of them) is written through, so whether the file it leads to may be written
// is asked of that file, not of the link (whose own mode lets anybody through): as nobody, a link
// to another user's read-only file, or to their own, is refused everywhere, and the file and the
// link are left as they were.
TEST(OutputModes, ALinkToAFileTheRealUserMayNotWriteIsRefusedAsTheFileIs) {
  const passwd* nobody = Nobody();
  if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root, to run a child as nobody";
  const struct {
    const char* what;
    uid_t owner;
    bool chain;  // through a link to a link
  } kCases[] = {
      {"another user's read-only file", 0, false},
      {"another user's read-only file, through a chain", 0, true},
      {"their own read-only file", nobody->pw_uid, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TestDir dir;
    ASSERT_EQ(0, ::chmod((dir / ".").c_str(), 0777));
    const std::string file = dir / "ro.txt", link = dir / "l.txt";
    std::ofstream(file) << "old";
    ASSERT_EQ(0, ::chown(file.c_str(), c.owner, c.owner));
    ASSERT_EQ(0, ::chmod(file.c_str(), 0444));
    if (c.chain) {
      ASSERT_EQ(0, ::symlink("ro.txt", (dir / "m.txt").c_str()));
      ASSERT_EQ(0, ::symlink("m.txt", link.c_str()));
    } else {
      ASSERT_EQ(0, ::symlink("ro.txt", link.c_str()));
    }
    struct stat before;
    ASSERT_EQ(0, ::stat(file.c_str(), &before));
    const std::string said = AsUser(nobody->pw_uid, nobody->pw_uid, nobody->pw_gid, nobody->pw_gid, [&] {
      return Refusal([&] { OutputSet().Stage(link); }) + "\n" + Refusal([&] { CheckOutputs({link}); }) + "\n" +
             Refusal([&] { WriteText(link, "new"); });
    });
    const std::string line = "cannot write " + link + ": Permission denied";
    EXPECT_EQ(line + "\n" + line + "\n" + line, said);
    struct stat after;
    ASSERT_EQ(0, ::stat(file.c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino) << "the file was replaced";
    EXPECT_EQ(0444u, after.st_mode & 07777);
    EXPECT_EQ(c.owner, after.st_uid);
    EXPECT_EQ("old", ReadAll(file));
    EXPECT_EQ("link", tavtest::KindAt(link));
    EXPECT_EQ(c.chain ? 3u : 2u, dir.EntryCount()) << "a temporary was left";
  }
}

// Whether a file may be written is the real user's question (as for a program that runs as
// another), and only writing is asked (a write-only file is written): with the real user nobody and
// the effective root, root's 0644 file is refused; with them the other way round, it is written.
// Where the replacement cannot keep the owner, it does not keep the set-group bit either, though it
// keeps the group where the user may give it (as a write by another user clears it); where it
// cannot keep the group, it loses the set-group bit.
TEST(OutputModes, TheRealUserMayWriteAndAFileWhoseOwnerCannotBeKeptLosesItsSetIdBits) {
  const passwd* nobody = Nobody();
  if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root, to run a child as nobody";
  const uid_t n = nobody->pw_uid;
  const gid_t ng = nobody->pw_gid;
  const group* users = ::getgrnam("users");
  const gid_t ug = users ? users->gr_gid : 100;  // a group nobody is in only where given it
  const struct {
    const char* what;
    uid_t ruid, euid;
    gid_t rgid, egid;
    std::vector<gid_t> groups;  // the user's supplementary groups
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool refused;
    mode_t want;  // when written
    uid_t wantOwner;
    gid_t wantGroup;
  } kCases[] = {
      {"real nobody, effective root: root's file", n, 0, ng, 0, {}, 0, 0, 0644, true, 0, 0, 0},
      {"real root, effective nobody: root's file", 0, n, 0, ng, {}, 0, 0, 0666, false, 0666, n, ng},
      {"nobody: root's set-group file", n, n, ng, ng, {}, 0, 0, 02666, false, 0666, n, ng},
      {"nobody: root's set-group file of nobody's group", n, n, ng, ng, {}, 0, ng, 02666, false, 0666, n, ng},
      {"nobody: their own set-group file", n, n, ng, ng, {}, n, ng, 02666, false, 02666, n, ng},
      {"nobody: their own set-group file of root's group", n, n, ng, ng, {}, n, 0, 02666, false, 0666, n, ng},
      {"nobody, also in another group: root's file of that group", n, n, ng, ng, {ug}, 0, ug, 0664, false, 0664, n,
       ug},
      {"nobody: their own write-only file", n, n, ng, ng, {}, n, ng, 0222, false, 0222, n, ng},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TestDir dir;
    ASSERT_EQ(0, ::chmod((dir / ".").c_str(), 0777));
    const std::string file = dir / "t.txt";
    std::ofstream(file) << "old";
    ASSERT_EQ(0, ::chown(file.c_str(), c.owner, c.group));
    ASSERT_EQ(0, ::chmod(file.c_str(), c.mode));
    const std::string said = AsUser(
        c.ruid, c.euid, c.rgid, c.egid,
        [&] { return Refusal([&] { CheckOutputs({file}); }) + "\n" + Refusal([&] { WriteText(file, "new"); }); },
        c.groups);
    struct stat st;
    ASSERT_EQ(0, ::stat(file.c_str(), &st));
    if (c.refused) {
      const std::string line = "cannot write " + file + ": Permission denied";
      EXPECT_EQ(line + "\n" + line, said);
      EXPECT_EQ("old", ReadAll(file));
      EXPECT_EQ(c.mode, st.st_mode & 07777);
    } else {
      EXPECT_EQ("\n", said);
      EXPECT_EQ("new", ReadAll(file));
      EXPECT_EQ(c.want, st.st_mode & 07777) << std::oct << (st.st_mode & 07777);
      EXPECT_EQ(c.wantOwner, st.st_uid);
      EXPECT_EQ(c.wantGroup, st.st_gid);
    }
    EXPECT_EQ(1u, dir.EntryCount()) << "a temporary was left";
  }
}

// Sets this process's effective capabilities to those of its permitted ones that keep(cap) takes.
bool SetEffectiveCapabilities(const std::function<bool(unsigned)>& keep) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  for (unsigned cap = 0; cap < 32 * _LINUX_CAPABILITY_U32S_3; ++cap) {
    const uint32_t bit = 1u << (cap % 32);
    data[cap / 32].effective &= ~bit;
    if ((data[cap / 32].permitted & bit) && keep(cap)) data[cap / 32].effective |= bit;
  }
  return ::syscall(SYS_capset, &header, data) == 0;
}

// Whether this process may act as any file's owner.
bool MayActAsAnyOwner() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  return ::syscall(SYS_capget, &header, data) == 0 && (data[CAP_FOWNER / 32].effective >> (CAP_FOWNER % 32)) & 1u;
}

// In a sticky folder (as /tmp) the kernel lets a file be removed or replaced only by its owner,
// the folder's owner or a process that may act as any owner (CAP_FOWNER, which root has), where
// `>` writes into any file the user may write. A file everybody may write is replaced where the
// rename over it is let through, and refused before any work (by the check and by the staging)
// where it is not, left as it was. A new name there is anybody's to make.
TEST(OutputModes, AFileInAStickyFolderIsReplacedOnlyByItsOwnerTheFoldersOrOneWhoMayActAsAnyOwner) {
  const passwd* nobody = Nobody();
  if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root, to run a child as nobody";
  const uid_t n = nobody->pw_uid;
  const uid_t none = uid_t(-1);  // as a file owner: no file there yet
  enum class Capabilities { kAsTheyAre, kWithoutFowner, kOnlyFowner };
  const struct {
    const char* what;
    uid_t folderOwner, fileOwner, runner;
    Capabilities capabilities;
    bool refused;
  } kCases[] = {
      {"their own file in root's folder, as nobody", 0, n, n, Capabilities::kAsTheyAre, false},
      {"root's file in root's folder, as nobody", 0, 0, n, Capabilities::kAsTheyAre, true},
      {"root's file in their own folder, as nobody", n, 0, n, Capabilities::kAsTheyAre, false},
      {"nobody's file in nobody's folder, as root", n, n, 0, Capabilities::kAsTheyAre, false},
      {"nobody's file in nobody's folder, as root without CAP_FOWNER", n, n, 0, Capabilities::kWithoutFowner, true},
      {"root's file in root's folder, as nobody with CAP_FOWNER", 0, 0, n, Capabilities::kOnlyFowner, false},
      {"a new file in root's folder, as nobody", 0, none, n, Capabilities::kAsTheyAre, false},
  };
  const bool fowner = MayActAsAnyOwner();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const bool needsFowner = c.capabilities == Capabilities::kOnlyFowner ||
                             (c.runner == 0 && c.capabilities == Capabilities::kAsTheyAre);
    if (needsFowner && !fowner) continue;  // a container without it
    TestDir dir;
    ASSERT_EQ(0, ::chmod((dir / ".").c_str(), 0777));
    const std::string folder = dir / "sticky", file = dir / "sticky/t.txt";
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
    ASSERT_EQ(0, ::chown(folder.c_str(), c.folderOwner, c.folderOwner == n ? nobody->pw_gid : 0));
    ASSERT_EQ(0, ::chmod(folder.c_str(), 01777));
    struct stat before {};
    if (c.fileOwner != none) {
      std::ofstream(file) << "old";
      ASSERT_EQ(0, ::chown(file.c_str(), c.fileOwner, c.fileOwner == n ? nobody->pw_gid : 0));
      ASSERT_EQ(0, ::chmod(file.c_str(), 0666));
      ASSERT_EQ(0, ::stat(file.c_str(), &before));
    }
    const gid_t group = c.runner == n ? nobody->pw_gid : 0;
    const std::string said = AsUser(
        c.runner, c.runner, group, group,
        [&] {
          if (c.capabilities != Capabilities::kAsTheyAre &&
              !SetEffectiveCapabilities([&](unsigned cap) {
                return (cap == CAP_FOWNER) == (c.capabilities == Capabilities::kOnlyFowner);
              }))
            return std::string("the capabilities could not be set");
          return Refusal([&] { CheckOutputs({file}); }) + "\n" + Refusal([&] { WriteText(file, "new"); });
        },
        {}, c.capabilities == Capabilities::kOnlyFowner);
    struct stat after;
    ASSERT_EQ(0, ::stat(file.c_str(), &after));
    if (c.refused) {
      const std::string line =
          "cannot write " + file + ": it is another user's file in a sticky folder, where only its owner may replace it";
      EXPECT_EQ(line + "\n" + line, said);
      EXPECT_EQ("old", ReadAll(file));
      EXPECT_EQ(before.st_ino, after.st_ino);
    } else {
      EXPECT_EQ("\n", said);
      EXPECT_EQ("new", ReadAll(file));
      EXPECT_NE(before.st_ino, after.st_ino) << "written into, not replaced";
    }
    EXPECT_EQ("file", tavtest::KindAt(file));
    size_t inFolder = 0;
    for (auto it = std::filesystem::directory_iterator(folder); it != std::filesystem::directory_iterator(); ++it)
      ++inFolder;
    EXPECT_EQ(1u, inFolder) << "a temporary was left";
  }
}

// As an ordinary user, a FIFO or a device they may not write is refused when it is staged, before
// the run's work: a FIFO whose reader waits, and one nobody reads yet too (only a FIFO that cannot
// be opened for want of a reader is left to be opened when it is written).
TEST(OutputModes, AFifoOrDeviceTheRealUserMayNotWriteIsRefusedWhenStaged) {
  const passwd* nobody = Nobody();
  if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root, to run a child as nobody";
  enum class Kind { kFifoWithItsReader, kFifo, kDevice };
  const struct {
    const char* what;
    Kind kind;
  } kCases[] = {
      {"a FIFO whose reader waits", Kind::kFifoWithItsReader},
      {"a FIFO nobody reads yet", Kind::kFifo},
      {"a device", Kind::kDevice},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TestDir dir;
    ASSERT_EQ(0, ::chmod((dir / ".").c_str(), 0777));
    const std::string path = dir / "out";
    std::unique_ptr<tavtest::WaitingFifoReader> reader;
    if (c.kind == Kind::kFifoWithItsReader) {
      reader = std::make_unique<tavtest::WaitingFifoReader>(path, dir / "copy");
      ASSERT_TRUE(reader->Waiting());
    } else if (c.kind == Kind::kFifo) {
      ASSERT_EQ(0, ::mkfifo(path.c_str(), 0644));
    } else {
      ASSERT_TRUE(tavtest::MakeDevice(path, false));
    }
    ASSERT_EQ(0, ::chmod(path.c_str(), 0644));
    const std::string said = AsUser(nobody->pw_uid, nobody->pw_uid, nobody->pw_gid, nobody->pw_gid,
                                    [&] { return Refusal([&] { OutputSet().Stage(path); }); });
    EXPECT_EQ("cannot write " + path + ": Permission denied", said);
    EXPECT_EQ(c.kind == Kind::kDevice ? "character device" : "fifo", tavtest::KindAt(path));
  }
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A state a run writes back (StageKeptIfUnchanged): the bytes it holds leave it as it is (not
// replaced, so it need not be writable); any other bytes replace it, of the same size too, and are
// refused as any output's are where it may not be replaced (a read-only file, for the real user).
// What a killed run's journals beside it left is finished before the bytes are compared: the run
// compares with what the file holds once that set is whole, and leaves no journal.
TEST(OutputModes, AStateKeptIfUnchangedIsLeftAsItIsOnlyForTheBytesItHolds) {
  const passwd* nobody = Nobody();
  const struct {
    const char* what;
    const char* old;  // nullptr: no file
    bool readOnly;    // nobody's 0444 file, written as nobody
    bool killedSet;   // a set killed before its renames, whose state is "state-2", stands beside it
    bool link;        // written through a link to it
    const char* written;
    const char* refusal;  // "" where it is written
    bool stands;          // the file there before is still the one there
  } kCases[] = {
      {"the bytes it holds", "state-1", false, false, false, "state-1", "", true},
      {"other bytes of the same size", "state-1", false, false, false, "state-2", "", false},
      {"other bytes of another size", "state-1", false, false, false, "state-10", "", false},
      {"no file yet", nullptr, false, false, false, "state-1", "", false},
      {"the bytes it holds, through a link", "state-1", false, false, true, "state-1", "", true},
      {"other bytes, through a link", "state-1", false, false, true, "state-2", "", false},
      {"the bytes a read-only file holds", "state-1", true, false, false, "state-1", "", true},
      {"other bytes for a read-only file", "state-1", true, false, false, "state-2", "Permission denied", true},
      {"the bytes it held before a killed run's set", "state-1", false, true, false, "state-1", "", false},
      {"the bytes of a killed run's set", "state-1", false, true, false, "state-2", "", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.readOnly && (::geteuid() != 0 || !nobody)) continue;  // needs root, to run a child as nobody
    TestDir dir;
    ASSERT_EQ(0, ::chmod((dir / ".").c_str(), 0777));
    const std::string state = dir / "s.state", other = dir / "d.txt", link = dir / "l.state";
    if (c.old) WriteText(state, c.old);
    if (c.link) {
      ASSERT_EQ(0, ::symlink("s.state", link.c_str()));
    }
    if (c.readOnly) {
      ASSERT_EQ(0, ::chown(state.c_str(), nobody->pw_uid, nobody->pw_gid));
      ASSERT_EQ(0, ::chmod(state.c_str(), 0444));
    }
    if (c.killedSet) {
      WriteText(other, "other-1");
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        int steps = 0;
        SetCommitStepHookForTesting([&] {
          if (steps++ == 2) ::raise(SIGKILL);  // its two journals written, before its first rename
        });
        OutputSet out;
        out.WriteBytes(out.Stage(state), Bytes("state-2"));
        out.WriteBytes(out.Stage(other), Bytes("other-2"));
        out.Commit();
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(child, ::waitpid(child, &status, 0));
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
      ASSERT_EQ("state-1", ReadAll(state)) << "cut before its renames";
    }
    // Held open, so that no file made meanwhile can take its inode's number.
    const int held = ::open(state.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat before {};
    if (held >= 0) ::fstat(held, &before);
    auto run = [&] {
      return Refusal([&] {
        OutputSet out;
        out.WriteBytes(out.StageKeptIfUnchanged(c.link ? link : state), Bytes(c.written));
        out.Commit();
      });
    };
    const std::string said = c.readOnly ? AsUser(nobody->pw_uid, nobody->pw_uid, nobody->pw_gid, nobody->pw_gid, run)
                                        : run();
    EXPECT_EQ(*c.refusal ? "cannot write " + state + ": " + c.refusal : "", said);
    if (c.link) {
      EXPECT_EQ("link", tavtest::KindAt(link));
    }
    EXPECT_EQ(*c.refusal ? c.old : c.written, ReadAll(state));
    struct stat after {};
    ASSERT_EQ(0, ::stat(state.c_str(), &after));
    EXPECT_EQ(c.stands, before.st_ino == after.st_ino);
    if (held >= 0) ::close(held);
    if (c.killedSet) {
      EXPECT_EQ("other-2", ReadAll(other)) << "the killed run's set was not finished";
    }
    EXPECT_EQ(size_t(1 + c.killedSet + c.link), dir.EntryCount()) << "a journal or a temporary was left";
    EXPECT_EQ("", Refusal([&] { RecoverBeforeReading(state); }));
    EXPECT_EQ(*c.refusal ? c.old : c.written, ReadAll(state)) << "as a reader finds it";
  }
}

TEST(OutputModes, TwoNamesOfOneFifoOrDeviceAreOneOutputNamedTwice) {
  TestDir dir;
  const std::string fifo = dir / "f", fifoLink = dir / "f2", nullLink = dir / "null";
  tavtest::FifoReader reader(fifo);
  ASSERT_TRUE(reader.Ready());
  ASSERT_EQ(0, ::symlink("f", fifoLink.c_str()));
  ASSERT_EQ(0, ::symlink("/dev/null", nullLink.c_str()));
  struct Pair {
    std::string first, second;
  };
  std::vector<Pair> pairs = {{fifo, fifoLink}, {"/dev/null", nullLink}, {nullLink, "/proc/self/root/dev/null"}};
  // Two nodes of one device (mknod needs root), as /dev/null and another node of it.
  const bool nodes = tavtest::MakeDevice(dir / "n1", false) && tavtest::MakeDevice(dir / "n2", false);
  if (nodes) {
    pairs.push_back({dir / "n1", dir / "n2"});
    pairs.push_back({"/dev/null", dir / "n1"});
  }
  // Two nodes of one block device (never opened here), of the numbers /dev/null has as a character
  // device.
  const bool blocks = nodes && ::mknod((dir / "b1").c_str(), S_IFBLK | 0600, makedev(1, 3)) == 0 &&
                      ::mknod((dir / "b2").c_str(), S_IFBLK | 0600, makedev(1, 3)) == 0;
  if (blocks) pairs.push_back({dir / "b1", dir / "b2"});
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.first + " " + p.second);
    EXPECT_EQ(p.second + " and " + p.first + " lead to one file, named for two outputs",
              Refusal([&] { CheckOutputs({p.first, p.second}); }));
  }
  // Staged: the second name is refused before it is opened; the FIFO keeps its one writer.
  {
    OutputSet out;
    const size_t index = out.Stage(fifo);
    EXPECT_EQ(fifoLink + " and " + fifo + " lead to one file, named for two outputs",
              Refusal([&] { out.Stage(fifoLink); }));
    out.WriteBytes(index, {'o', 'n', 'e'});
    out.Commit();
  }
  EXPECT_EQ("one", reader.Text());
  // Two devices are two outputs, even with one inode number on two file systems (the terminals'
  // own, and /dev's, where the machine has such a pair).
  EXPECT_EQ("", Refusal([&] { CheckOutputs({"/dev/null", "/dev/zero"}); }));
  // A block device and a character device are two, whatever their numbers.
  if (blocks) {
    EXPECT_EQ("", Refusal([&] { CheckOutputs({dir / "n1", dir / "b1"}); }));
  }
  struct stat ptmx;
  if (::stat("/dev/pts/ptmx", &ptmx) == 0) {
    if (DIR* d = ::opendir("/dev")) {
      while (const dirent* e = ::readdir(d)) {
        const std::string path = std::string("/dev/") + e->d_name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode) || st.st_ino != ptmx.st_ino ||
            st.st_dev == ptmx.st_dev)
          continue;
        EXPECT_EQ("", Refusal([&] { CheckOutputs({path, "/dev/pts/ptmx"}); })) << path;
      }
      ::closedir(d);
    }
  }
}

// Two FIFOs are two outputs, whatever else they share (neither is a device, and a link to one is
// that one): each is staged and its reader gets what was written to it.
TEST(OutputModes, TwoFifosAreTwoOutputsAndEachReaderGetsItsOwn) {
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "the second through a link" : "two FIFOs");
    TestDir dir;
    tavtest::FifoReader first(dir / "f"), second(dir / "g");
    ASSERT_TRUE(first.Ready() && second.Ready());
    ASSERT_EQ(0, ::symlink("g", (dir / "l").c_str()));
    const std::string other = dir / (link ? "l" : "g");
    EXPECT_EQ("", Refusal([&] { CheckOutputs({dir / "f", other}); }));
    const std::string refused = Refusal([&] {
      OutputSet out;
      const size_t a = out.Stage(dir / "f");
      const size_t b = out.Stage(other);
      out.WriteBytes(a, {'o', 'n', 'e'});
      out.WriteBytes(b, {'t', 'w', 'o'});
      out.Commit();
    });
    EXPECT_EQ("", refused);
    EXPECT_EQ("one", first.Text());
    EXPECT_EQ("two", second.Text());
  }
}

// `cat FIFO` waits in its open: a run that fails before it writes its FIFOs still opens and closes
// each of them, and every reader ends.
TEST(OutputModes, AFifoARunNeverReachedIsEndedForItsWaitingReader) {
  TestDir dir;
  tavtest::WaitingFifoReader reader(dir / "f", dir / "copy"), second(dir / "g", dir / "copy2");
  ASSERT_TRUE(reader.Waiting());
  ASSERT_TRUE(second.Waiting());
  { const UnopenedFifosEnded ended({"", dir / "plain.txt", dir / "f", dir / "g"}); }
  EXPECT_TRUE(reader.EndedWithin(std::chrono::seconds(60))) << "the reader still waits";
  EXPECT_TRUE(second.EndedWithin(std::chrono::seconds(60))) << "the second FIFO's reader still waits";
  EXPECT_EQ("", ReadAll(dir / "copy"));
  EXPECT_EQ("", ReadAll(dir / "copy2"));
  EXPECT_EQ("fifo", tavtest::KindAt(dir / "f"));
  EXPECT_EQ("fifo", tavtest::KindAt(dir / "g"));
  EXPECT_EQ("none", tavtest::KindAt(dir / "plain.txt"));
}

// Whether a writer has opened the FIFO since fd, a reader's, was opened (its POLLHUP once that
// writer has closed again; none before any writer came).
bool AWriterCameAndWent(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0;
}

// `tavhost ... --record F & sleep 0.3; cat F`: a reader that comes a moment after the run failed
// still gets its end, as the run waits a while for it.
TEST(OutputModes, AReaderThatComesLateAfterAFailingRunStillGetsItsEnd) {
  TestDir dir;
  const std::string fifo = dir / "f";
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
  int reader = -1;
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Not blocking: a run that gave up already cannot hang the suite.
    reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  });
  { const UnopenedFifosEnded ended({fifo}); }
  late.join();
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(AWriterCameAndWent(reader)) << "the run gave up before the reader came";
  ::close(reader);
}

// A FIFO the run wrote (its reader has had everything and ended) is not opened again when the run
// fails afterwards: a second reader of it gets nothing from this run. The first reader waits
// before the FIFO is staged (opened then), or comes after (opened by the write).
TEST(OutputModes, AFifoTheRunWroteIsNotOpenedAgainWhenTheRunFails) {
  for (const bool readerFirst : {true, false}) {
    SCOPED_TRACE(readerFirst ? "a reader waiting before the staging" : "a reader that comes after the staging");
    TestDir dir;
    const std::string fifo = dir / "f";
    std::unique_ptr<tavtest::WaitingFifoReader> first;
    if (readerFirst) {
      first = std::make_unique<tavtest::WaitingFifoReader>(fifo, dir / "copy");
      ASSERT_TRUE(first->Waiting());
    } else {
      ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
    }
    UnopenedFifosEnded ended({fifo});
    EXPECT_EQ("", Refusal([&] {
      OutputSet out;
      const size_t i = out.Stage(fifo);
      if (!first) {
        first = std::make_unique<tavtest::WaitingFifoReader>(fifo, dir / "copy");
        if (!first->Waiting()) throw DataError("the reader does not wait");
      }
      out.WriteBytes(i, {'o', 'n', 'e'});
      out.Commit();
    }));
    ASSERT_TRUE(first->EndedWithin(std::chrono::seconds(60)));
    EXPECT_EQ("one", ReadAll(dir / "copy"));
    const int second = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(second, 0);
    ended.End();
    EXPECT_FALSE(AWriterCameAndWent(second)) << "the run opened the FIFO again";
    ::close(second);
  }
}

// `tavhost ... --record FIFO` with nobody ever reading the FIFO: a failing run gives up on it after
// a short while and ends, leaving the FIFO as it was.
TEST(OutputModes, AFifoNobodyReadsDoesNotKeepAFailingRunFromEnding) {
  TestDir dir;
  const std::string fifo = dir / "f";
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
  const pid_t pid = ::fork();
  if (pid == 0) {
    { const UnopenedFifosEnded ended({fifo}); }
    ::_exit(0);
  }
  ASSERT_GT(pid, 0);
  // The bound only keeps a run that waits for ever from hanging the suite.
  int status = 0;
  pid_t done = 0;
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       (done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until;)
    ::usleep(50000);
  if (done == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  EXPECT_EQ(pid, done) << "the run still waits for a reader";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ("fifo", tavtest::KindAt(fifo));
}

}  // namespace
}  // namespace output_modes
}  // namespace standin
