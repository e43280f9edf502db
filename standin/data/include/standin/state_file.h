// The state file of `--state FILE`: the plug-in's run block and parameter handle, kept across
// processes as a host that kept the plug-in loaded would keep them.
#ifndef STANDIN_STATE_FILE_H
#define STANDIN_STATE_FILE_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace standin {

// File layout: "PLst"; version (u32, 1); flags (u32: 1 run block present, 2 parameters
// present); the 8 run-block bytes if present; the parameter handle's size (u32) and bytes if
// present. Numbers big-endian.
struct HostState {
  std::optional<std::array<uint8_t, 8>> runBlock;
  std::optional<std::vector<uint8_t>> parameters;
  bool operator==(const HostState& o) const {
    return runBlock == o.runBlock && parameters == o.parameters;
  }
};

std::vector<uint8_t> SerializeState(const HostState& state);
HostState ParseState(const uint8_t* data, size_t size);  // throws DataError

// Reading a missing, unreadable or corrupt file throws DataError. Writing goes to a temporary
// file beside the target and renames it over, so the old file survives a failed write.
HostState ReadStateFile(const std::string& path);
void WriteStateFile(const std::string& path, const HostState& state);

// Shared by the writers of this library: replaces path with bytes atomically; throws DataError.
void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

// Input files the host reads whole are regular files of bounded size: far above any real one; a
// FIFO or a device such as /dev/zero is refused instead of blocking the run or filling memory.
constexpr uint64_t kMaxStateFileBytes = uint64_t(16) << 20;
constexpr uint64_t kMaxDescriptorFileBytes = uint64_t(64) << 20;
constexpr uint64_t kMaxExifFileBytes = uint64_t(16) << 20;
// Throws DataError when the file cannot be read, is no regular file or holds more than maxBytes.
std::vector<uint8_t> ReadWholeFile(const std::string& path, uint64_t maxBytes);

}  // namespace standin

#endif  // STANDIN_STATE_FILE_H
