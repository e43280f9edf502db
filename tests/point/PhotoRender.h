// The sample photo as three planes for the filters, a tiled render through a filter's entry
// block, and the result written as an 8-bit PNG.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ipmFilter.h"
#include "standin/image.h"
#include "standin/image_io.h"
#include "tavImage.h"

namespace pointtest {

// Three planes of one sample size over a test-owned buffer, one tile covering the image.
struct Planes {
  Planes(int32_t w, int32_t h, int32_t bytes) : width(w), height(h), bytes(bytes) {
    stride = (int64_t(w) * bytes + 15) / 16 * 16;
    distance = stride * h;
    buffer.assign(size_t(distance * 3 + 16), 0);
    image = tavImageCreate4Buffer(tavSize{w, h}, tavRect{0, 0, w, h}, tavColorModeRGB, bytes, stride, distance,
                                  buffer.data(), 1);
  }
  ~Planes() { tavImageFree(image); }
  uint8_t* At(int p, int32_t x, int32_t y) {
    return image->data[0] + p * distance + int64_t(y) * stride + int64_t(x) * bytes;
  }
  uint32_t Get(int p, int32_t x, int32_t y) {
    uint8_t* a = At(p, x, y);
    if (bytes == 1) return *a;
    uint16_t v;
    std::memcpy(&v, a, 2);
    return v;
  }
  void Set(int p, int32_t x, int32_t y, uint32_t v) {
    uint8_t* a = At(p, x, y);
    if (bytes == 1) {
      *a = uint8_t(v);
    } else {
      const uint16_t s = uint16_t(v);
      std::memcpy(a, &s, 2);
    }
  }
  int32_t width, height, bytes;
  int64_t stride, distance;
  std::vector<uint8_t> buffer;
  _tavImage* image;
};

// The photo at 8 bits, or widened to 16 bits (0..65535, as filters receive 16-bit data).
inline std::unique_ptr<Planes> Photo(const standin::Image& photo, int32_t bytes) {
  auto p = std::make_unique<Planes>(photo.width, photo.height, bytes);
  for (int k = 0; k < 3; ++k)
    for (int32_t y = 0; y < photo.height; ++y)
      for (int32_t x = 0; x < photo.width; ++x) {
        const uint32_t s = photo.planes[size_t(k)].At(x, y);
        p->Set(k, x, y, bytes == 1 ? s : s * 257);
      }
  return p;
}

inline void Save(Planes& p, const std::string& path) {
  standin::Image out = standin::Image::Make(p.width, p.height, 8, kPlColourRGB, false);
  for (int k = 0; k < 3; ++k)
    for (int32_t y = 0; y < p.height; ++y)
      for (int32_t x = 0; x < p.width; ++x)
        out.planes[size_t(k)].Set(x, y, uint16_t(p.bytes == 1 ? p.Get(k, x, y) : p.Get(k, x, y) >> 8));
  standin::WriteImageFile(path, out);
}

// Largest difference between two renders of one size, in 8-bit levels (16-bit samples by their high
// bytes): a 16-bit render always clears the low bits of a widened photo, so only a difference of
// more than the rounding shows that a look changed the picture.
inline int MaxLevelDifference(const Planes& a, const Planes& b) {
  auto level = [&](const std::vector<uint8_t>& buffer, size_t i) {
    if (a.bytes == 1) return int(buffer[i]);
    uint16_t v;
    std::memcpy(&v, &buffer[i], 2);
    return int(v >> 8);
  };
  int worst = 0;
  for (size_t i = 0; i + size_t(a.bytes) <= std::min(a.buffer.size(), b.buffer.size()); i += size_t(a.bytes))
    worst = std::max(worst, std::abs(level(a.buffer, i) - level(b.buffer, i)));
  return worst;
}

// Renders src into dst in tiles of tile x tile, rows outer, columns inner.
inline void Render(_ipmEntryInstance* entry, Planes& src, Planes& dst, int32_t tile) {
  IPM_CALL_PREFILTER pre{};
  pre.image = src.image;
  pre.scale = 1.0;
  pre.reserved1 = 1;
  pre.reserved3 = 1;
  ASSERT_EQ(0, entry->prefilter(entry, &pre));
  for (int32_t y = 0; y < src.height; y += tile) {
    for (int32_t x = 0; x < src.width; x += tile) {
      IPM_CALL_FILTER call{src.image, dst.image,
                           tavRect{x, y, std::min(tile, src.width - x), std::min(tile, src.height - y)}, 1.0, 4, 0};
      ASSERT_EQ(0, entry->filter(entry, &call));
    }
  }
}

// One parameter of each filter that a script changes, and the value it sets.
struct Play {
  const char* id;
  const char* name;
  int value;
  bool grain = false;  // grain seeded per call: other tiles give other grain
  // Largest 16-bit difference (high bytes) from the host's rounding of its 0..32768 samples, as
  // the filter's steepest curves magnify it.
  int hostRounding16 = 2;
  bool defaultsChange8 = true;  // false: the defaults leave an 8-bit photo as it is
};

inline const std::vector<Play>& Plays() {
  static const std::vector<Play> plays = {
      {"lup3::Foliage", "slider1val", 100},        {"lup3::WhiteNeutralizer", "slider2val", 80},
      {"lup3::Solarization", "popup", 9},          {"lup3::SkylightFilter", "slider1val", 100},
      {"lup3::RemoveColorCast", "slider1val", 36}, {"lup3::Polarization", "slider2val", 45},
      {"lup3::SaturationStylizer", "LUPTab", 1},   {"lup3::PhotoStylizer", "LUPTab", 3},
      {"lup3::PaperToner", "popup", 1},            {"lup3::Ink", "popup", 9},
      {"lup3::Pastel", "slider3val", 90},          {"lup3::OldPhoto", "popup", 10, true, 4},
      {"lup3::MondayMorning", "popup", 2, true, 4},
      {"lup3::DarkenLightenCenter", "slider3val", 60, true},
      {"lup3::InfraredThermalCamera", "slider3val", 40, true, 6},
      {"lup3::ReflectorEffects", "popup", 1, true},
      {"lup3::Vignette", "popup", 2},
      {"lup3::VignetteBlur", "blurpopup", 1, true},
      {"lup3::GraduatedNeutralDensity", "slider3val", 60, true},
      {"lup3::GraduatedFog", "popup", 2, true},
      {"lup3::GraduatedFilters", "popup", 8, true},
      {"lup3::BiColorFilters", "popup", 12, true, 4},
      {"lup3::GraduatedUserDefined", "slider2val", 70, true},
      {"lup3::BiColorUserDefined", "slider4val", 90, true, 4},
      {"lup3::IndianSummer", "slider1val", 100},   {"lup3::ContrastOnly", "slider1val", -60},
      {"lup3::ContrastColorRange", "slider1val", 200}, {"lup3::ColorStylizer", "slider1val", 90},
      {"lup3::BrillianceWarmth", "slider1val", 100, false, 2, false},
      {"lup3::Colorize", "popup", 4},              {"lup3::BWConversion", "LUPTab", 1},
      {"lup3::BurntSienna", "slider1val", 80},     {"lup3::Sunshine", "popupA", 1},
      {"lup3::GlamourGlow", "slider1val", 100},
      {"lup3::Fog", "popup", 1, true},
      {"lup3::DynamicSkinSoftener", "slider1val", 95},
      {"lup3::Duplex", "slider2val", 70},
      {"lup3::ClassicalSoftFocus", "popup", 6, true},
      {"lup3::Midnight", "colorstylecombobox", 1}, {"lup3::LowKey", "slider1val", 100},
      {"lup3::InfraredFilm", "popup", 8},          {"lup3::HighKey", "slider1val", 100},
      // Pop Art and Stairs step at fixed levels: a sample the host rounds across a step jumps it.
      {"lup3::DetailStylizer", "LUPTab", 1, false, 48},
      // A map value the host rounds across a shift step moves the sample a pixel.
      {"lup3::Flux", "popup", 2, false, 48},
      {"lup3::BleachBypass", "slider4val", 100, true},
  };
  return plays;
}

inline std::string Stem(const char* id) {
  const std::string s = id;
  return s.substr(s.find(':') + 2);
}

}  // namespace pointtest
