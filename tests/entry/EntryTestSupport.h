// Shared helpers of the entry's tests: documents with a pattern, seeding the parameter handle.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "DynamicParametersHostIPM.h"
#include "standin/handles.h"
#include "standin/image.h"

namespace entry_test {

// Every sample differs from its neighbours: plane p, row y, column x.
inline uint16_t Pattern(int p, int32_t y, int32_t x, int bits) {
  const uint32_t v = uint32_t(p * 61 + y * 17 + x * 5 + 3);
  return bits == 8 ? uint16_t(v % 256) : uint16_t((v * 97) % 32769);
}

inline standin::Document MakeDocument(int32_t w, int32_t h, int bits, PlColourKind colour) {
  standin::Document doc;
  doc.layer = standin::Image::Make(w, h, bits, colour, false);
  doc.path = "/pictures/test.png";
  for (int p = 0; p < doc.layer.ColourPlanes(); ++p)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) doc.layer.planes[size_t(p)].Set(x, y, Pattern(p, y, x, bits));
  return doc;
}

// Writes text parameters into the host's parameter handle the way the plug-in's store does.
inline void SeedStrings(standin::HandleSystem& handles, Handle* parameters,
                        const std::map<std::string, std::string>& values) {
  DynamicParametersHostIPM store(parameters, handles.Procs(), 2048);
  for (const auto& kv : values) store.SetString(kv.first, kv.second, false);
}

}  // namespace entry_test
