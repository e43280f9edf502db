// What the parts of the output files share (standin/output_files.h is their one public header):
//   output_places.cpp   where a name leads, and what is refused of a set before any work
//   output_staging.cpp  the temporaries beside the targets, and what a replaced file keeps
//   output_journal.cpp  the commit's renames, its journals, and finishing a killed run's
//   output_signals.cpp  the signals that end a process, held back while a set is renamed
//   output_fifos.cpp    FIFOs: opened without waiting for ever, and ended for their readers
#ifndef STANDIN_OUTPUT_FILES_INTERNAL_H
#define STANDIN_OUTPUT_FILES_INTERNAL_H

#include <signal.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "standin/output_files.h"

namespace standin {
namespace output_internal {

// ---- places (output_places.cpp) ----

void SplitPath(const std::string& path, std::string* dir, std::string* base);
// The last part of path: the file's name in its folder.
std::string BaseOf(const std::string& path);
// Opens the folder at path, of any length (one past the system's limit on a path is opened a few
// of its parts at a time), for reading, or only to name files in where it may not be read: its
// descriptor, or -1 with errno.
int OpenFolder(const std::string& path);
// As OpenFolder, a relative path taken from the folder base (AT_FDCWD: the working folder).
int OpenFolderAt(int base, const std::string& path);
// How the folder to is reached from the folder from, found by where ".." leads from each: "" for
// the same folder, a relative path ending in '/', or "-" for none.
std::string WayBetween(int from, int to);
// The whole path of the folder dir as the system names it, ending in '/': "" where it has none.
std::string WholePathOf(int dir);
// A folder held open while it lives (fd() < 0, with errno, when it could not be opened).
class Folder {
 public:
  explicit Folder(const std::string& path) : m_fd(OpenFolder(path)) {}
  explicit Folder(int fd) : m_fd(fd) {}  // taken over
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  int fd() const { return m_fd; }

 private:
  int m_fd;
};
// The status of the entry name in the folder dir ("": dir itself), not followed if it is a link, as
// the file system has it now (never a copy it keeps), and its birth time in nanoseconds where born
// is given (0 where the file system keeps none).
bool StatAt(int dir, const std::string& name, struct stat* st, unsigned long long* born = nullptr);
// ResolveOutput without throwing: false, with the message, when path leads nowhere it can be written.
bool Resolve(const std::string& path, OutputPlace* place, std::string* error);
// The file to recover before path is written or read: "" when path leads to none that is staged.
std::string StagedFileOf(const std::string& path);
// Whether two open folders are one.
bool SameFolder(int a, int b);
// What refuses the output name, whose links lead to file (exists, with st), to be replaced by a
// file renamed over it: the line to say ("cannot write NAME: why"), or "" when nothing does.
std::string WhyNotReplaceable(const std::string& name, const std::string& file, bool exists, const struct stat& st);
// Whether the file st in the folder folder is another user's in a sticky folder, which this
// process may not replace; kOnlyItsOwner says so.
bool OnlyItsOwnerMayReplace(const struct stat& folder, const struct stat& st);
extern const char kOnlyItsOwner[];

// ---- staging (output_staging.cpp) ----

// Writes size bytes of data to fd: 0, or the error that stopped it (EIO for a write of none).
int WriteAll(int fd, const void* data, size_t size);
// Reads at most size bytes of fd into bytes (fewer where it ends first): false, with errno.
bool ReadAll(int fd, size_t size, std::string* bytes);

// The temporaries staged and not yet renamed or removed, for RemoveStagedTemporaries and the
// ending signals.
struct Staged {
  std::mutex mutex;
  // By their paths as the set names them: the folder (a descriptor its set holds open) and name.
  std::map<std::string, std::pair<int, std::string>> paths;
};
Staged& StagedFiles();
void Untrack(const std::string& temp);
// With the list's mutex held.
void UnlinkStagedLocked();

// ---- journal (output_journal.cpp) ----

// Where the names beside base in the folder dir begin (base + a marker + ...): base itself, or,
// where it leaves no room in its folder for what follows, base cut and ended by a hash of it.
std::string SideBase(int dir, const std::string& base);
// Its name in target's folder dir (base: target's name there).
std::string JournalName(int dir, const std::string& base, long pid);
// Finishes what killed runs left beside the target base in the folder dir (target: as the command
// names it): journals, temporaries; throws DataError when a set it belongs to cannot be finished
// now (its journals stay, for the next command).
void RecoverAt(int dir, const std::string& base, const std::string& target);

// The locks that make commits over the same outputs one at a time: a lock file beside each target
// ("<target>.tavhost-lock", removed by the one that releases it), taken in one order (by folder,
// then name) so that two sets that share a target never wait on each other, and held until the
// set is whole or put back. A command that finishes a killed run's set takes them too.
class TargetLocks {
 public:
  TargetLocks() = default;
  ~TargetLocks();
  TargetLocks(const TargetLocks&) = delete;
  TargetLocks& operator=(const TargetLocks&) = delete;
  // Takes the lock of each target (a folder's descriptor and the target's name in it), waiting
  // for another command's at most the bound (SetLiveWriterWaitForTesting); those this thread holds
  // already, and those that cannot be had where the file system keeps no locks or the folder
  // cannot be written (a command that cannot rename there either), are passed over. False, with
  // the index of the target not taken in *late, when another command held one past the bound.
  // Something at a lock's name that cannot be taken as one (a file that cannot be opened, a folder,
  // a link) is never passed over: false, with the index in *late and why in *why ("" for a lock
  // held past the bound).
  bool Take(const std::vector<std::pair<int, std::string>>& targets, size_t* late, std::string* why);

 private:
  struct Held {
    int dir;  // a copy of the folder's descriptor
    std::string name;
    int fd;
    dev_t dev;
    ino_t ino;
  };
  std::vector<Held> m_held;
};
// Why the lock beside base in the folder dir could not be taken ("its lock file NAME is a
// folder..."), found before the work: "" when it can be (or is made when it is taken).
std::string WhyNoLock(int dir, const std::string& base);
// The test hook, before each journal write, rename and journal removal.
void Step();

// A file told by its device and inode (a version 2 journal knows only the inode: dev 0), and from
// version 6 its birth time (0: unknown), which a file made anew with a freed inode number lacks.
struct FileId {
  unsigned long long dev = 0, ino = 0, born = 0;
};
// What a journal says of one target's replacement.
struct Rename {
  std::string temp, target;  // their names in the target's folder
  std::string kept;  // a second name the old file gets before it is replaced where the file
                     // system cannot exchange files, or ""
  FileId made;       // the new file (none in a version 1 journal)
  bool oldKnown = false;   // the old file is described (version 3)
  bool oldExists = false;  // the target held one (else it is made)
  FileId old;
  long long oldSize = 0, oldMtimeSec = 0, oldMtimeNsec = 0, oldCtimeSec = 0, oldCtimeNsec = 0;
  // Read: the target's folder, the way to it from the journal's folder ("" the same, "-" none),
  // its whole path ("" none) and, from version 5, its device and inode.
  std::string way = "-", whole;
  FileId folder;
};
struct Journal {
  int version = 5;
  long pid = 0;
  bool back = false;        // its writer was putting the old set back (a late failure)
  struct timespec written {};  // when the journal read was written
  std::vector<Rename> renames;
};
// The journal beside one target, whose folder reaches the other targets' as ways says.
std::string JournalText(const Journal& j, const std::vector<std::string>& ways);
// Writes bytes to a new file name in the folder dir through a synced temporary beside target (its
// name there), returning it open and locked as its writer's (-1 with errno on a failure).
int WriteSmallFile(int dir, const std::string& name, const std::string& target, const std::string& bytes);
// Puts 6 letters drawn at random in place of the last 6 characters of name.
void EndWithLetters(std::string* name);
// Makes the file "<name without its last 6 characters>XXXXXX" in the folder dir anew, as mkostemp
// does, but with these permissions less the umask, and marks it as this process's (LockAsWriter):
// its descriptor, -1 with errno.
int MakeTemporaryAt(int dir, std::string* name, mode_t mode);
// Whether st (born then, in nanoseconds, where known) is the file id.
bool Holds(const struct stat& st, const FileId& id, unsigned long long born = 0);
// Whether st is the old file r describes, untouched since (its writer's own link aside).
bool IsUnchangedOld(const struct stat& st, const Rename& r, bool linkedByWriter);
// Whether st is the old file r describes, untouched, taken out of its target by an exchange (which
// changed its status time).
bool IsOldTakenOut(const struct stat& st, const Rename& r);
// A live writer (not except) whose whole journal beside base in the folder dir names it, waited
// for at most the bound (SetLiveWriterWaitForTesting): its process id, or 0.
long AwaitLiveWriter(int dir, const std::string& base, long except);
// A rename's names in its target's folder (held open by whoever made it).
struct Beside {
  int dir = -1;
  std::string temp, target, kept;  // kept: "" for none
};
// Removes what a finished set leaves beside r's target (names b): the old file's other names, the
// new file where it does not stand; only files told to be the set's own.
void RemoveLeftOf(const Rename& r, const Beside& b);
// Renames from to to in the folder dir where nothing stands at to; false with errno (EEXIST when
// something does).
bool RenameNoReplace(int dir, const std::string& from, const std::string& to);
// Exchanges a and b in the folder dir.
bool ExchangeAt(int dir, const std::string& a, const std::string& b);

// How a file system lets a target be replaced so that it can be put back (output_staging.cpp).
struct ReplaceWays {
  bool exchange = false;  // RENAME_EXCHANGE
  bool link = false;      // a hard link
  bool lock = false;      // a lock on a file (a TargetLocks')
};
// What the file system of the folder with device dev allows, as probed when a temporary was made
// there (all, where it was never probed).
ReplaceWays WaysOn(dev_t dev);
// Probes, once for each file system, what the folder dir allows (with two files of its own beside
// base, its target's name there, locked as its temporaries are and removed at once).
void ProbeFolder(int dir, const std::string& base);

// ---- ending signals (output_signals.cpp) ----

// Holds the ending signals back while a set is renamed, so that the run still ends by one that
// comes meanwhile, but only once the set is whole. Commits of several threads nest: the last one
// to end delivers the signal.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t m_mask;
};

// ---- FIFOs (output_fifos.cpp) ----

// Notes that this process has opened the FIFO st as an output (or given up on its reader).
void NoteOpenedFifo(const struct stat& st);
// Opens the FIFO at path for writing without waiting (noted as opened): -1 with errno ENXIO when
// nobody reads it.
int OpenFifoNow(const std::string& path);
// A FIFO a set never opened: a reader already waiting in its open gets its end of file.
void EndUnopenedFifo(const std::string& path);

}  // namespace output_internal
}  // namespace standin

#endif  // STANDIN_OUTPUT_FILES_INTERNAL_H
