// Output files written as one transaction: each target gets a temporary file beside it when the
// set is staged (so an unwritable folder is found before any work), every temporary is filled and
// synced, and only then are they renamed over their targets, all of them or none (with the signals
// that end a process held back while they run).
//
// Temporaries are named "<target>.tavhost-tmp-<pid>-XXXXXX" (a name too long for that has its
// end cut and a hash of it added, so that every name the folder takes can be an output). A run
// killed mid-write leaves one behind; the next staging of the same target removes those whose
// writer is gone.
//
// Before the first rename of a set of several outputs, a journal naming every rename is written
// beside each target ("<target>.tavhost-journal-<pid>"): the new file and the old one it replaces
// (device, inode, birth, size, times), each target's folder (the way to it from the journal's
// folder, its whole path, device, inode and birth), and whether the writer was putting the set
// back. It is removed after the last rename.
// What would make a rename fail (a file the real user may not write, one
// that is append-only, immutable or a mount point, another user's file in a sticky folder, a
// folder that is missing, not a folder, one the real user may not write, append-only or
// immutable) is refused when the output is staged or checked, before any work, in a line that
// names the output (and the folder where the folder is the cause). Each target is then exchanged with its temporary (where the file system cannot
// exchange files, its old file first gets a second name, a hard link; where it can do neither, a
// set of several outputs is refused when staged), so that the old file stays until the set is
// whole; the file an exchange took out must be the one the journal describes, or it goes back and
// the commit fails. A rename that fails puts back the targets already replaced, and nothing is
// left beside them.
//
// The invariant: every target holds its old file, or the set's new one, or a file someone else
// put there (which nothing of the set ever renames away or removes); while any journal of a set
// stands, both files of each target are kept (under the target's name, the temporary's or the
// second name), and only a file proven by its identity to be the set's own is renamed or removed.
// A run killed between (even by SIGKILL) leaves the journals; the next command over any of these
// outputs (RecoverOutputs, a reader, or staging one) finishes the set (back where its writer had
// begun to put it back) where each folder of it is proven the one written in by what it holds (its
// inode and those of the set's files there, on whatever device the file system is now), else keeps
// it all and says so, as where a folder of it cannot be looked into. A target changed since (the user's edit, another program's file) is
// kept as it is, in one line of warning; a rename that fails keeps the journals and says so
// (DataError), and the next command finishes the set once it can. Commits over the same outputs
// are one at a time: a commit locks every target ("<target>.tavhost-lock", in one order) before it
// looks at any of them and holds them until its set is whole or put back; a command that meets a
// live writer's commit waits for it (5 seconds at most), and nothing removes a temporary of a
// writer whose lock or journal still stands. A set of several outputs where no lock can be taken
// is refused when staged. Every step is taken in its target's folder, held open by a descriptor
// from the staging on, so that a folder of any depth takes outputs.
//
// What stands at an output's path decides how it is written (ResolveOutput): a link, or a chain of
// them, is written through (the file it leads to is staged and replaced, also one that does not
// exist yet, and the link stays); an existing file that is not a regular one (a device, a FIFO, a
// terminal, /dev/stdout) is written straight into, never staged and never replaced; a regular file
// or a new name is staged as above.
//
// A shell's redirection is the model for what an output keeps: the file that replaces an existing
// one has its owner, group, permission bits and access ACL (so a private file stays private, and a
// user the ACL names keeps their access), a new file gets 0666 less the umask (or its folder's
// default ACL, as the kernel applies it), and an existing file the real user may not write is
// refused before any work. A replaced file is a new file: another hard link to the old one keeps
// the old content.
//
// A FIFO is opened when it is staged if its reader is there, else when it is written (as `>`, it
// then waits for one); a set that belongs to a failed run waits at most 2 seconds for a reader
// (BoundReaderWaits), so that no failure waits for ever.
//
// A temporary is made once and then written only by its descriptor, so that one removed by an
// ending signal is never made again.
//
// A writer holds an open-file-description lock on each temporary and journal while it may still
// use it; a file whose lock is free is a dead writer's, whatever process now has the id in its
// name (a writer in another process-id namespace, a reused id).
//
// The parts are src/output_*.cpp, one for each (src/output_files_internal.h says which is which).
#ifndef STANDIN_OUTPUT_FILES_H
#define STANDIN_OUTPUT_FILES_H

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace standin {

// Where a write of path goes.
struct OutputPlace {
  std::string file;     // the file written: path itself, or the end of its chain of links
  bool direct = false;  // an existing file that is not a regular one: written into where it stands
  int fd = -1;          // for direct: a standard stream or descriptor reached through /proc (not owned)
};

// Follows path's links (at most 40, each relative to its own folder). Throws DataError naming path
// when it leads to a folder or the chain does not end.
OutputPlace ResolveOutput(const std::string& path);

class OutputSet {
 public:
  OutputSet() = default;
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;
  ~OutputSet();  // removes every temporary not renamed

  // Creates the temporary for target (beside the file its links lead to) and returns its index;
  // a target that is not a regular file is opened instead (a FIFO without a reader yet is opened
  // when it is written). The temporary of a file that exists gets its owner, group, permission
  // bits and access ACL (the owner and group where this process may give them); a new one gets
  // 0666 less the umask. Throws DataError when the target is a folder, its folder is missing or
  // not writable, it cannot be replaced (see above), it is a closed standard stream's (/dev/stdout
  // while standard output was closed when the program started), it cannot be opened, or it is
  // staged twice (a FIFO or a device reached by two names too, two nodes of one device), or its
  // name or path is longer than the system takes; or when a killed run's set it belongs to cannot
  // be finished now, or it would be replaced together with other outputs on a file system that
  // keeps no locks, or (a file) that can neither exchange files nor link them.
  size_t Stage(const std::string& target);
  // As Stage, for an output that may be written back with the bytes it holds (a state file a
  // repeat does not change): those leave it untouched (it is not replaced, and need not be
  // writable), and what would refuse replacing it is refused only when WriteBytes brings other
  // bytes (or WritingDescriptor is asked for), as is its folder's want of room for a temporary.
  size_t StageKeptIfUnchanged(const std::string& target);
  // The name the output was given (for messages and its format).
  const std::string& Target(size_t index) const { return m_files[index].name; }
  // The staged temporary ("" for a file written straight into, and once renamed or removed).
  const std::string& TempPath(size_t index) const { return m_files[index].temp; }
  // Whether the output is written straight into the file at its path.
  bool Direct(size_t index) const { return m_files[index].direct; }

  // A new descriptor to fill the output through, the temporary emptied first; the caller closes
  // it, then calls MarkWritten. Throws DataError.
  int WritingDescriptor(size_t index);
  // Fills the output with bytes (and marks it written). Throws DataError.
  void WriteBytes(size_t index, const std::vector<uint8_t>& bytes);
  // Marks an output filled through WritingDescriptor as written; a file written straight into is
  // closed here, and a failure of that close throws DataError.
  void MarkWritten(size_t index);

  // For a set that belongs to a run that has failed: from here on, a FIFO among its outputs that
  // no reader has opened yet waits at most 2 seconds for one when it is written, then is refused
  // ("nobody opened it for reading"), so that the failure does not wait for ever.
  void BoundReaderWaits() { m_boundReaderWaits = true; }

  // Syncs every written temporary, then renames them over their targets. Unwritten ones are
  // removed; their targets stay as they were. Throws DataError when a sync or a rename fails (or
  // another live writer's commit over a target does not end in time), every target left as it
  // was or as another program put it meanwhile (named in the message); where a rename could not
  // be put back, the set is left to its journals, which the next run over it finishes.
  void Commit();

 private:
  friend void CheckOutputs(const std::vector<std::string>& names, const std::vector<std::string>& keptIfUnchanged);
  // What an output's name leads to.
  struct Planned {
    std::string name;
    OutputPlace place;
    bool exists = false;
    struct stat st {};  // of the file it leads to, when that exists
  };
  // What Stage refuses of name before it makes or opens anything, given the outputs planned
  // before it (keptIfUnchanged: not what only refuses replacing it): false, with the message.
  static bool Plan(const std::string& name, const std::vector<Planned>& earlier, bool keptIfUnchanged, Planned* out,
                   std::string* error);
  struct File {
    std::string name;    // as given
    std::string target;  // the file replaced: name, or where its links lead
    std::string temp;
    bool written = false;
    int fd = -1;  // the temporary, open and locked while it is staged; or the file written into
    bool direct = false;
    bool fifoUnopened = false;     // a FIFO to open when it is written
    bool keptIfUnchanged = false;  // its temporary is made only for other bytes than it holds
    int dir = -1;  // the folder of target (and of temp), held open from its staging on
  };
  // Removes f's temporary (and forgets it).
  static void RemoveTemporaryOf(File& f);
  size_t Add(const std::string& name, bool keptIfUnchanged);
  // Makes the temporary of f in its folder (open), or throws DataError.
  void MakeTemporaryOf(File& f);
  // What refuses the set, with added, to be replaced whole (an existing target where the file
  // system can neither exchange files nor link them): the line, or "".
  std::string WhyNotWhole(const File& added) const;
  // Opens the FIFO f for writing, waiting for its reader (at most a while, with
  // BoundReaderWaits), or throws DataError.
  void OpenFifo(File& f);
  // Journals and renames the synced temporaries; the failure's message, or "".
  std::string RenameStaged();
  std::vector<File> m_files;
  std::vector<Planned> m_plans;  // one for each of m_files
  bool m_boundReaderWaits = false;
};

// For a command whose outputs are written at different moments, before any work: refuses what
// Stage would refuse of any of them (an empty name is skipped) before it makes or opens anything
// (a full disk is found only when the output is written). Throws DataError.
void CheckOutputs(const std::vector<std::string>& names);
// As above, with those of names that StageKeptIfUnchanged will stage refused only for what would
// refuse them there.
void CheckOutputs(const std::vector<std::string>& names, const std::vector<std::string>& keptIfUnchanged);

// For a run that may fail before it writes all its outputs: when it goes out of scope (or at End),
// each of its outputs that is a FIFO this process has not opened as an output since it was made is
// opened (waiting at most 2 seconds for a reader) and closed at once, so that a reader waiting on
// it gets its end instead of waiting for ever.
class UnopenedFifosEnded {
 public:
  explicit UnopenedFifosEnded(std::vector<std::string> names);
  UnopenedFifosEnded(const UnopenedFifosEnded&) = delete;
  UnopenedFifosEnded& operator=(const UnopenedFifosEnded&) = delete;
  ~UnopenedFifosEnded();
  // Ends them now (once), for a run about to end without unwinding.
  void End();

 private:
  std::vector<std::string> m_names;
  uint64_t m_since = 0;  // the count of FIFO openings when it was made
};

// Ends the FIFOs of every UnopenedFifosEnded still alive, as their destructors would: for a run that
// ends at once without unwinding (a toolkit assertion nobody can answer, a display gone).
void EndUnopenedFifos();

// What a run that ends at once without unwinding leaves its outputs: RemoveStagedTemporaries, then
// EndUnopenedFifos. For a program's forced exit.
void EndOutputsAtOnce();

// For a program's main, before it starts any thread: blocks the signals that end a process (those
// at their default action) in this thread and every thread started later, and starts the one
// thread that takes them. Outside a commit that thread removes every staged temporary, ends the
// FIFOs of every UnopenedFifosEnded alive (EndUnopenedFifos) and ends the process by the signal,
// as its default action would; from then on nothing more can be staged
// (Stage waits for the end). During a commit it notes the signal, and the commit ends the process
// by it once its set is whole. Without this, commits hold the signals back with a
// handler, and a signal outside a commit ends the process leaving its temporaries. A child the
// process forks (and whatever program it runs) gets the mask the process had before, and the
// signals as usual. False when the thread could not start (nothing changed).
bool OwnEndingSignals();

// For a program's main, before anything is opened: standard input, output and error that are
// closed are opened on /dev/null, so that nothing the program opens later takes their numbers and
// gets what is meant for them. Returns which were closed (bit n for descriptor n).
unsigned OpenClosedStandardStreams();

// Removes the temporaries of every set still alive, as their destructors would: for a run that
// ends at once without unwinding (a toolkit assertion nobody can answer).
void RemoveStagedTemporaries();

// Finishes, or discards, what a killed run's journals beside these targets left, and removes its
// temporaries. Call it before reading any of them. Throws DataError when a set cannot be finished
// now (a rename fails, or its journal cannot be read): its journals stay for the next command.
void RecoverOutputs(const std::vector<std::string>& targets);

// For a reader of one of a set's files (a saved descriptor, a state file): recovers as above
// (waiting at most 5 seconds for a live writer's commit to end), then throws DataError when a
// journal still stands beside file (its writer still runs, or what it left cannot be finished
// here), so that nothing reads a set that is not whole.
void RecoverBeforeReading(const std::string& file);

// Tests: hook called before each journal write, each rename and each journal removal of a commit
// (and, for one that fails late, before its journal is marked and each target is put back).
void SetCommitStepHookForTesting(std::function<void()> hook);
// Tests: how long a reader or a commit waits for another live writer's commit over the same
// outputs before refusing (5000 ms).
void SetLiveWriterWaitForTesting(int milliseconds);

// The marker in the names of temporaries (for tests and the clean-up).
extern const char kTempMarker[];

}  // namespace standin

#endif  // STANDIN_OUTPUT_FILES_H
