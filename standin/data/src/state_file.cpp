#include "standin/state_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "standin/error.h"

namespace standin {

namespace {

constexpr char kStateMagic[4] = {'P', 'L', 's', 't'};
constexpr uint32_t kStateVersion = 1;
constexpr uint32_t kHasRunBlock = 1;
constexpr uint32_t kHasParameters = 2;

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

[[noreturn]] void Corrupt(const std::string& why) { throw DataError("state data is corrupt: " + why); }

}  // namespace

std::vector<uint8_t> SerializeState(const HostState& state) {
  std::vector<uint8_t> out(kStateMagic, kStateMagic + 4);
  PutU32(out, kStateVersion);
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
  auto need = [&](size_t n, const char* what) {
    if (size - pos < n) Corrupt(std::string("truncated ") + what);
  };
  auto u32 = [&](const char* what) {
    need(4, what);
    const uint8_t* p = data + pos;
    pos += 4;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
  };
  need(4, "header");
  if (std::memcmp(data, kStateMagic, 4) != 0) Corrupt("not a state file (bad magic)");
  pos = 4;
  const uint32_t version = u32("header");
  if (version != kStateVersion) Corrupt("unknown version " + std::to_string(version));
  const uint32_t flags = u32("header");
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

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw DataError("cannot open " + path + ": " + std::strerror(errno));
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) throw DataError("cannot read " + path);
  return bytes;
}

void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string tmp = path + ".XXXXXX";
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) throw DataError("cannot write " + path + ": " + std::strerror(errno));
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    ok = w > 0;
    if (ok) done += size_t(w);
  }
  const int err = ok ? 0 : errno;
  // mkstemp creates 0600; give the file the usual permissions of a user's document.
  ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok || std::rename(name.data(), path.c_str()) != 0) {
    const int e = err ? err : errno;
    ::unlink(name.data());
    throw DataError("cannot write " + path + ": " + std::strerror(e));
  }
}

HostState ReadStateFile(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadWholeFile(path);
  try {
    return ParseState(bytes.data(), bytes.size());
  } catch (const DataError& e) {
    throw DataError(path + ": " + e.what());
  }
}

void WriteStateFile(const std::string& path, const HostState& state) {
  WriteFileAtomically(path, SerializeState(state));
}

}  // namespace standin
