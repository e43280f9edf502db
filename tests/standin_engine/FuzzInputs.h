// What the stand-in's fuzz targets do with one input, shared by the targets and by the unit
// test that replays their kept inputs. Each function must end, stay inside its input and throw
// nothing but DataError (which it swallows).
#ifndef STANDIN_FUZZ_INPUTS_H
#define STANDIN_FUZZ_INPUTS_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "standin/descriptor.h"
#include "standin/engine/param_handle.h"
#include "standin/error.h"
#include "standin/image_io.h"
#include "standin/panel_ranges.h"
#include "standin/state_file.h"

namespace standin_fuzz {

// The readers take a path: the bytes go into an anonymous memory file reached through /proc.
inline void ReadImageBytes(const std::string& head, const uint8_t* data, size_t size) {
  const int fd = ::memfd_create("standin-fuzz", MFD_CLOEXEC);
  if (fd < 0) return;
  std::vector<uint8_t> bytes(head.begin(), head.end());
  bytes.insert(bytes.end(), data, data + size);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w <= 0) break;
    done += size_t(w);
  }
  standin::ReadOptions options;
  options.maxPixels = 1 << 22;  // keeps each input's memory small; the limit itself is a checked path
  try {
    const standin::Document doc = standin::ReadImageFile("/proc/self/fd/" + std::to_string(fd), options);
    // Every plane the reader made has the size it declares.
    for (const standin::Plane& p : doc.layer.planes)
      if (p.bytes().size() != p.rowBytes() * size_t(p.height())) __builtin_trap();
  } catch (const standin::DataError&) {
  }
  ::close(fd);
}

// The input follows a PNG signature.
inline void PngInput(const uint8_t* data, size_t size) {
  ReadImageBytes(std::string("\x89PNG\r\n\x1a\n", 8), data, size);
}

// The input follows a little-endian TIFF header's first four bytes (the IFD offset comes from it).
inline void TiffInput(const uint8_t* data, size_t size) { ReadImageBytes(std::string("II*\0", 4), data, size); }

// A state file, and the parameter handle inside it as dump-state decodes it.
inline void StateInput(const uint8_t* data, size_t size) {
  try {
    const standin::HostState state = standin::ParseState(data, size);
    const std::vector<uint8_t> again = standin::SerializeState(state);
    if (!(standin::ParseState(again.data(), again.size()) == state)) __builtin_trap();
    if (state.parameters) {
      standin::ReadParameterRecords(*state.parameters);
      standin::DumpParameterHandle(*state.parameters);
    }
  } catch (const standin::DataError&) {
  }
}

// The flat form and the text dump; whatever parses must write and read back to the same bytes
// (compared as bytes: a NaN item never equals itself).
inline void DescriptorInput(const uint8_t* data, size_t size) {
  try {
    const standin::Descriptor d = standin::ParseDescriptor(data, size);
    const std::vector<uint8_t> flat = standin::SerializeDescriptor(d);
    if (standin::SerializeDescriptor(standin::ParseDescriptor(flat)) != flat) __builtin_trap();
    const std::string text = standin::DumpDescriptor(d);
    if (standin::DumpDescriptor(standin::ParseDescriptorDump(text)) != text) __builtin_trap();
  } catch (const standin::DataError&) {
  }
  try {
    const standin::Descriptor d = standin::ParseDescriptorDump(std::string(data, data + size));
    const std::string text = standin::DumpDescriptor(d);
    if (standin::DumpDescriptor(standin::ParseDescriptorDump(text)) != text) __builtin_trap();
  } catch (const standin::DataError&) {
  }
}

// A panel description as a bundle keeps it: whatever reads gives ordered ranges.
inline void PanelInput(const uint8_t* data, size_t size) {
  try {
    for (const auto& [name, range] : standin::ReadPanelRanges(std::string(reinterpret_cast<const char*>(data), size)))
      if (range.min > range.max) __builtin_trap();
  } catch (const standin::DataError&) {
  }
}

}  // namespace standin_fuzz

#endif  // STANDIN_FUZZ_INPUTS_H
