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

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "standin/output_files.h"

namespace standin {
namespace output_internal {

// ---- places (output_places.cpp) ----

void SplitPath(const std::string& path, std::string* dir, std::string* base);
std::string Absolute(const std::string& path);
// ResolveOutput without throwing: false, with the message, when path leads nowhere it can be written.
bool Resolve(const std::string& path, OutputPlace* place, std::string* error);
// The file to recover before path is written or read: "" when path leads to none that is staged.
std::string StagedFileOf(const std::string& path);
// Whether two paths name the same entry of the same folder, however each was spelt.
bool NamesSameFile(const std::string& a, const std::string& b);
// Whether two files written into where they stand (st of each) are one.
bool SameDirectFile(const struct stat& a, const struct stat& b);
// What refuses the output name, whose links lead to file (exists, with st), to be replaced by a
// file renamed over it: the line to say ("cannot write NAME: why"), or "" when nothing does.
std::string WhyNotReplaceable(const std::string& name, const std::string& file, bool exists, const struct stat& st);

// ---- staging (output_staging.cpp) ----

// The temporaries staged and not yet renamed or removed, for RemoveStagedTemporaries and the
// ending signals.
struct Staged {
  std::mutex mutex;
  std::set<std::string> paths;
};
Staged& StagedFiles();
void Untrack(const std::string& temp);
// With the list's mutex held.
void UnlinkStagedLocked();

// ---- journal (output_journal.cpp) ----

extern const char kJournalMarker[];
// Marks fd's file as its writer's while this process holds it open.
void LockAsWriter(int fd);
// Whether the writer of path (process pid, as the file's name says) may still run.
bool WriterMayRun(const std::string& path, long pid);
bool SyncFolder(const std::string& dir);
// Finishes what killed runs left beside target (journals, temporaries).
void Recover(const std::string& target);
// The test hook, before each journal write, rename and journal removal.
void Step();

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

// How long a FIFO waits for its reader where a run may not wait for ever (a failed one's).
constexpr auto kFifoReaderWait = std::chrono::seconds(2);
// Notes that this process has opened the FIFO st as an output (or given up on its reader).
void NoteOpenedFifo(const struct stat& st);
// Whether it was noted after the count was since.
bool OpenedSince(const struct stat& st, uint64_t since);
// The count of notes so far.
uint64_t FifoOpenings();
// Opens the FIFO at path for writing without waiting (noted as opened): -1 with errno ENXIO when
// nobody reads it.
int OpenFifoNow(const std::string& path);
// A FIFO a set never opened: a reader already waiting in its open gets its end of file.
void EndUnopenedFifo(const std::string& path);

}  // namespace output_internal
}  // namespace standin

#endif  // STANDIN_OUTPUT_FILES_INTERNAL_H
