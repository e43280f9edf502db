/*
 * Converts a HostState to bytes and back, and moves those bytes to and from files. The layout is
 * four magic bytes, a version, a flags word, then the optional run block of eight bytes and the
 * optional parameter handle preceded by its length. SerializeState and ParseState mirror each
 * other field by field, so a change to one needs the same change in the other. Reading is bounded
 * in size and limited to regular files; writing goes through an OutputSet.
 */
#include "standin/state_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "standin/error.h"
#include "standin/output_files.h"

namespace standin {

namespace {

constexpr char kStateMagic[4] = {'P', 'L', 's', 't'};
constexpr uint32_t kStateVersion = 1;
// Each bit says that an optional part follows; the parts come in the order of these bits.
constexpr uint32_t kHasRunBlock = 1;
constexpr uint32_t kHasParameters = 2;

// Most significant byte first, as ParseState reads it: 258 becomes 00 00 01 02.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

[[noreturn]] void Corrupt(const std::string& why) { throw DataError("state data is corrupt: " + why); }

}  // namespace

std::vector<uint8_t> SerializeState(const HostState& state) {
  std::vector<uint8_t> out(kStateMagic, kStateMagic + 4);
  PutU32(out, kStateVersion);
  // An empty handle still sets its bit and is written with length 0, so it reads back as present
  // and not as absent.
  PutU32(out, (state.runBlock ? kHasRunBlock : 0) | (state.parameters ? kHasParameters : 0));
  if (state.runBlock) out.insert(out.end(), state.runBlock->begin(), state.runBlock->end());
  if (state.parameters) {
    if (state.parameters->size() > UINT32_MAX) throw DataError("parameter handle too large to save");
    PutU32(out, uint32_t(state.parameters->size()));
    out.insert(out.end(), state.parameters->begin(), state.parameters->end());
  }
  return out;
}

HostState ParseState(const uint8_t* data, size_t size) {
  size_t pos = 0;
  // pos never passes size, so the subtraction cannot wrap. Each read must call this before
  // touching data.
  auto need = [&](size_t n, const char* what) {
    if (size - pos < n) Corrupt(std::string("truncated ") + what);
  };
  auto u32 = [&](const char* what) {
    need(4, what);
    const uint8_t* p = data + pos;
    pos += 4;
    // The casts matter: a byte of 128 or more shifted by 24 would not fit a signed int.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
  };
  // Also stops empty input before memcmp, when data may be null.
  need(4, "header");
  if (std::memcmp(data, kStateMagic, 4) != 0) Corrupt("not a state file (bad magic)");
  pos = 4;
  const uint32_t version = u32("header");
  if (version != kStateVersion) Corrupt("unknown version " + std::to_string(version));
  const uint32_t flags = u32("header");
  // An unknown bit could announce a part whose length is not known here, so reading on would
  // misplace what follows.
  if (flags & ~(kHasRunBlock | kHasParameters)) Corrupt("unknown flags");
  HostState state;
  if (flags & kHasRunBlock) {
    need(8, "run block");
    std::array<uint8_t, 8> block;
    std::memcpy(block.data(), data + pos, 8);
    pos += 8;
    state.runBlock = block;
  }
  if (flags & kHasParameters) {
    const uint32_t n = u32("parameter size");
    // Checked against the bytes at hand before anything is allocated.
    need(n, "parameter handle");
    if (n > uint32_t(INT32_MAX)) Corrupt("parameter handle too large");
    state.parameters = std::vector<uint8_t>(data + pos, data + pos + n);
    pos += n;
  }
  if (pos != size) Corrupt("bytes after the parameter handle");
  return state;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path, uint64_t maxBytes) {
  // Opened without waiting: a FIFO under the name would otherwise hold the open until some writer
  // came. Only a regular file is read; a FIFO or a device is refused before any byte is.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  // A socket cannot be opened at all: refused as the other files that are not regular ones are.
  if (fd < 0 && errno == ENXIO && ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
    throw DataError("cannot read " + path + ": not a regular file");
  if (fd < 0) throw DataError("cannot open " + path + ": " + std::strerror(errno));
  // Asks about the open descriptor, not the path, so the file checked is the file read even if the
  // name is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw DataError("cannot read " + path + ": not a regular file");
  }
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  // Starts at zero so that skipping the loop for a file too large does not count as a read
  // failure.
  ssize_t n = 0;
  // The size is checked before reading and again while reading, since the file may grow meanwhile.
  bool tooLarge = uint64_t(st.st_size) > maxBytes;
  while (!tooLarge && (n = ::read(fd, buf, sizeof buf)) > 0) {
    // Tested before appending, so bytes never holds more than maxBytes; a file of exactly that
    // size is accepted.
    if (bytes.size() + size_t(n) > maxBytes) tooLarge = true;
    else bytes.insert(bytes.end(), buf, buf + n);
  }
  const bool failed = n < 0;
  ::close(fd);
  if (tooLarge)
    throw DataError("cannot read " + path + ": larger than " + std::to_string(maxBytes >> 20) + " MiB");
  if (failed) throw DataError("cannot read " + path);
  return bytes;
}

void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  OutputSet out;
  // An exception while staging or writing leaves the function before Commit is reached.
  out.WriteBytes(out.Stage(path), bytes);
  out.Commit();
}

HostState ReadStateFile(const std::string& path) {
  // Kept outside the try block because these messages already name the path; those of ParseState
  // do not and get it added below.
  const std::vector<uint8_t> bytes = ReadWholeFile(path, kMaxStateFileBytes);
  try {
    return ParseState(bytes.data(), bytes.size());
  } catch (const DataError& e) {
    throw DataError(path + ": " + e.what());
  }
}

void WriteStateFile(const std::string& path, const HostState& state) {
  // The state is serialized in full before the write begins, so one that is refused leaves the
  // file untouched.
  WriteFileAtomically(path, SerializeState(state));
}

}  // namespace standin
