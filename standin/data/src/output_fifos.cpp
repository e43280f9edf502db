// FIFOs among a run's outputs: opened at once when their reader is there, else when they are
// written (within a while, for a failed run); which ones this process has opened; and the end given
// to those a failing run never reached, so that a reader waiting on one (`cat FIFO`) ends instead
// of waiting for ever.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "output_files_internal.h"
#include "standin/error.h"

namespace standin {
namespace output_internal {
namespace {

// The FIFOs this process has opened as outputs (device, inode), each with the count of openings
// at its last: UnopenedFifosEnded leaves those opened since it was made (an inode of a FIFO
// removed before may be another's now).
struct OpenedFifos {
  std::mutex mutex;
  uint64_t count = 0;
  std::map<std::pair<dev_t, ino_t>, uint64_t> last;
};

OpenedFifos& Opened() {
  static OpenedFifos* opened = new OpenedFifos;  // never destroyed: an exit may still end one
  return *opened;
}

// How long a FIFO waits for its reader where a run may not wait for ever (a failed one's).
constexpr auto kFifoReaderWait = std::chrono::seconds(2);

// Whether the FIFO st was noted as opened after the count of openings was since.
bool OpenedSince(const struct stat& st, uint64_t since) {
  std::lock_guard<std::mutex> lock(Opened().mutex);
  const auto it = Opened().last.find({st.st_dev, st.st_ino});
  return it != Opened().last.end() && it->second > since;
}

uint64_t FifoOpenings() {
  std::lock_guard<std::mutex> lock(Opened().mutex);
  return Opened().count;
}

}  // namespace

void NoteOpenedFifo(const struct stat& st) {
  std::lock_guard<std::mutex> lock(Opened().mutex);
  Opened().last[{st.st_dev, st.st_ino}] = ++Opened().count;
}

int OpenFifoNow(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  // Its writes wait for room, as any output's do.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  struct stat st;
  if (::fstat(fd, &st) == 0) NoteOpenedFifo(st);
  return fd;
}

// A FIFO this set never opened: a reader already waiting in its open gets its end of file.
void EndUnopenedFifo(const std::string& path) {
  const int fd = OpenFifoNow(path);
  if (fd >= 0) ::close(fd);
}

}  // namespace output_internal

using namespace output_internal;

void OutputSet::OpenFifo(File& f) {
  const auto until = std::chrono::steady_clock::now() + kFifoReaderWait;
  for (;;) {
    const int fd = m_boundReaderWaits ? OpenFifoNow(f.target)
                                      : ::open(f.target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
      struct stat st;
      if (!m_boundReaderWaits && ::fstat(fd, &st) == 0) NoteOpenedFifo(st);
      f.fd = fd;
      f.fifoUnopened = false;
      return;
    }
    if (errno == EINTR) continue;
    if (errno != ENXIO) {
      const int err = errno;
      f.fifoUnopened = false;
      throw DataError("cannot write " + f.name + ": " + std::strerror(err));
    }
    if (std::chrono::steady_clock::now() >= until) {
      // Given up: nothing on the way out waits for its reader again.
      struct stat st;
      if (::stat(f.target.c_str(), &st) == 0) NoteOpenedFifo(st);
      f.fifoUnopened = false;
      throw DataError("cannot write " + f.name + ": nobody opened it for reading within " +
                      std::to_string(std::chrono::seconds(kFifoReaderWait).count()) + " seconds");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

namespace {

// The enders alive, for a run that ends at once; the lock is held while one ends its FIFOs.
struct LiveEnders {
  std::recursive_mutex mutex;
  std::set<UnopenedFifosEnded*> enders;
};

LiveEnders& Live() {
  static LiveEnders* live = new LiveEnders;  // never destroyed: an exit may still end them
  return *live;
}

}  // namespace

UnopenedFifosEnded::UnopenedFifosEnded(std::vector<std::string> names)
    : m_names(std::move(names)), m_since(FifoOpenings()) {
  std::lock_guard<std::recursive_mutex> lock(Live().mutex);
  Live().enders.insert(this);
}

UnopenedFifosEnded::~UnopenedFifosEnded() {
  std::lock_guard<std::recursive_mutex> lock(Live().mutex);
  End();
  Live().enders.erase(this);
}

void EndUnopenedFifos() {
  std::lock_guard<std::recursive_mutex> lock(Live().mutex);
  for (UnopenedFifosEnded* ender : Live().enders) ender->End();
}

void EndOutputsAtOnce() {
  RemoveStagedTemporaries();
  EndUnopenedFifos();
}

void UnopenedFifosEnded::End() {
  std::lock_guard<std::recursive_mutex> lock(Live().mutex);
  std::vector<std::string> names;
  names.swap(m_names);  // once
  struct Pending {
    std::string file;
    struct stat st;
  };
  std::vector<Pending> pending;
  for (const std::string& name : names) {
    OutputPlace place;
    std::string error;
    struct stat st;
    if (name.empty() || !Resolve(name, &place, &error) || !place.direct || place.fd >= 0 ||
        ::stat(place.file.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode) || OpenedSince(st, m_since))
      continue;
    pending.push_back({place.file, st});
  }
  // Without waiting when its reader is there (one blocked in its open counts); else a while, for a
  // reader that is starting. All are tried in each round, under one bound: a reader that comes late
  // holds up none of the others, and the wait is the same for one FIFO or many. The open and the
  // close give the reader its end of file.
  const auto until = std::chrono::steady_clock::now() + kFifoReaderWait;
  while (!pending.empty()) {
    for (auto it = pending.begin(); it != pending.end();) {
      const int fd = ::open(it->file.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      const bool again = fd < 0 && (errno == ENXIO || errno == EINTR);
      if (fd >= 0) {
        ::close(fd);
        NoteOpenedFifo(it->st);  // one name of it is enough
      }
      // A second name of one ended FIFO is left alone, as the first was ended.
      it = again && !OpenedSince(it->st, m_since) ? it + 1 : pending.erase(it);
    }
    if (pending.empty() || std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace standin
