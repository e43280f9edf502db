// A picture rendered in many tiles equals, byte for byte, the same picture rendered in one; a
// preview at any zoom equals the same view computed as one piece. Checked for every filter the
// module registers, at its defaults and at a setting that widens what it reads, at 8 and 16 bits.
//
// The tiles go the final render's way: the render's own tile plan (at a small test tile side),
// each tile's source rectangle from the filter object, the source cut to exactly that rectangle
// into a block of its own, the filter object's FilterBlock into a block of the tile's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ConformanceHost.h"
#include "DynamicParametersCommon.h"
#include "FinalRender.h"
#include "IPMFilterObject.h"
#include "ipmModule.h"

namespace {

using conformance::ConformanceHost;
using Settings = std::map<std::string, int>;

// ---- pictures -----------------------------------------------------------------------------------

// Three planes of w x h samples in host range (8-bit 0..255, 16-bit 0..32768).
struct Picture {
  int32_t w = 0, h = 0, bytes = 1;
  std::vector<uint32_t> v;  // plane-major
  uint32_t& At(int p, int32_t x, int32_t y) { return v[(size_t(p) * size_t(h) + size_t(y)) * size_t(w) + size_t(x)]; }
  uint32_t At(int p, int32_t x, int32_t y) const {
    return v[(size_t(p) * size_t(h) + size_t(y)) * size_t(w) + size_t(x)];
  }
};

// Something photo-like: smooth ramps, a few hard-edged shapes, bright and dark patches and a
// little noise, so that blurs, edges and tone statistics all have something to find.
Picture MakePicture(int32_t w, int32_t h, int32_t bytes) {
  Picture p{w, h, bytes, std::vector<uint32_t>(size_t(w) * size_t(h) * 3)};
  uint32_t s = 12345;
  const uint32_t top = bytes == 1 ? 255 : 32768;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      s = s * 1664525u + 1013904223u;
      const int noise = int(s >> 27) - 16;
      const bool disc = (x - w / 3) * (x - w / 3) + (y - h / 2) * (y - h / 2) < (w / 5) * (w / 5);
      const bool bar = (x / 23 + y / 31) % 5 == 0;
      double base[3] = {0.15 + 0.7 * x / w, 0.2 + 0.6 * y / h, 0.5 + 0.4 * double((x * 7 + y * 3) % 97) / 97 - 0.2};
      if (disc) base[0] = 0.95, base[1] = 0.85, base[2] = 0.7;
      if (bar) base[0] *= 0.2, base[1] *= 0.3, base[2] *= 0.25;
      for (int k = 0; k < 3; ++k) {
        const double n = base[k] * 255.0 + noise * (k + 1) * 0.25;
        const double c = std::clamp(n, 0.0, 255.0);
        p.At(k, x, y) = bytes == 1 ? uint32_t(c) : uint32_t(c / 255.0 * top);
      }
    }
  return p;
}

// The picture at 1/f, each sample the truncated mean of the f x f pixels it covers (as many as lie
// in the picture).
Picture Reduced(const Picture& p, int32_t f) {
  Picture r{(p.w + f - 1) / f, (p.h + f - 1) / f, p.bytes, {}};
  r.v.resize(size_t(r.w) * size_t(r.h) * 3);
  for (int k = 0; k < 3; ++k)
    for (int32_t y = 0; y < r.h; ++y)
      for (int32_t x = 0; x < r.w; ++x) {
        uint64_t sum = 0, n = 0;
        for (int32_t j = y * f; j < std::min(p.h, y * f + f); ++j)
          for (int32_t i = x * f; i < std::min(p.w, x * f + f); ++i, ++n) sum += p.At(k, i, j);
        r.At(k, x, y) = uint32_t(sum / n);
      }
  return r;
}

// A planar block of the working layout: rows on 16 bytes, three planes, 16-byte aligned.
struct Block {
  Block(int32_t w, int32_t h, int32_t bytes)
      : row((w * bytes + 15) / 16 * 16), plane(row * h), raw(size_t(plane) * 3 + 16, 0x5A) {
    data = raw.data() + ((16 - reinterpret_cast<uintptr_t>(raw.data()) % 16) % 16);
  }
  int32_t row, plane;
  std::vector<uint8_t> raw;
  uint8_t* data;
};

void Put(uint8_t* at, int32_t bytes, uint32_t v) {
  if (bytes == 1) *at = uint8_t(v);
  else { const uint16_t w = uint16_t(v); std::memcpy(at, &w, 2); }
}
uint32_t Get(const uint8_t* at, int32_t bytes) {
  if (bytes == 1) return *at;
  uint16_t w;
  std::memcpy(&w, at, 2);
  return w;
}

// ---- filters ------------------------------------------------------------------------------------

// A registered filter over its own host, defaults written and settings over them, behind a filter
// object for a picture of size, its prefilter run over the picture at 1/8 as the render runs it.
struct Instance {
  Instance(const ipmFilterNode* node, const Settings& settings, const Picture& picture)
      : filter(node->factory(host.get())) {
    filter->GetDefaultParameters();
    for (const auto& [name, value] : settings) host.ints[name] = value;
    const tavSize size{picture.w, picture.h};
    const tavRect whole{0, 0, picture.w, picture.h};
    object = std::make_unique<IPMFilterObject>(filter->GetEntryInstance(), &store, &size, &whole,
                                               picture.bytes == 1 ? 3 : 11, node->classId);
    // The prefilter's copy, in the filters' own range as the filter object hands it over.
    const Picture small = Reduced(picture, 8);
    Block b(small.w, small.h, picture.bytes);
    for (int k = 0; k < 3; ++k)
      for (int32_t y = 0; y < small.h; ++y)
        for (int32_t x = 0; x < small.w; ++x) {
          uint32_t v = small.At(k, x, y);
          if (picture.bytes == 2) v = std::min<uint32_t>(65535, (v * 65535 + 16384) / 32768);
          Put(b.data + k * b.plane + y * b.row + x * picture.bytes, picture.bytes, v);
        }
    _tavImage* image = tavImageCreate4Buffer(tavSize{small.w, small.h}, tavRect{0, 0, small.w, small.h},
                                             tavColorModeRGB, picture.bytes, b.row, b.plane, b.data, 1);
    IPM_CALL_PREFILTER call{image, 1.0 / 8, 1, 0, 1, 0, 0};
    prefilter = filter->PreFilter(&call);
    tavImageFree(image);
  }
  ConformanceHost host;
  std::unique_ptr<ipmFilter> filter;
  DynamicParametersCommon store;
  std::unique_ptr<IPMFilterObject> object;
  int prefilter = -1;
};

// The output of one block: source is src cut from `from`, output is dst (both in from's
// coordinates; FilterBlock gets them moved by origin). Written into `to` at dst.
int32_t FilterOneBlock(IPMFilterObject& object, int32_t factor, const Picture& from, const tavRect& src,
                       const tavRect& dst, Picture& to) {
  const int32_t bytes = from.bytes;
  Block in(src.w, src.h, bytes), out(dst.w, dst.h, bytes);
  for (int k = 0; k < 3; ++k)
    for (int32_t y = 0; y < src.h; ++y)
      for (int32_t x = 0; x < src.w; ++x)
        Put(in.data + k * in.plane + y * in.row + x * bytes, bytes, from.At(k, src.x + x, src.y + y));
  const int32_t status = object.FilterBlock(factor, &src, bytes, in.row, in.plane, in.data, &dst, bytes, out.row,
                                            out.plane, out.data, nullptr);
  for (int k = 0; k < 3; ++k)
    for (int32_t y = 0; y < dst.h; ++y)
      for (int32_t x = 0; x < dst.w; ++x)
        to.At(k, dst.x + x, dst.y + y) = Get(out.data + k * out.plane + y * out.row + x * bytes, bytes);
  return status;
}

// The final render of the picture with the render's tile plan at tile side `side`. With
// wholeSource, every tile reads the whole picture instead of its own source rectangle: each call
// still gets the tile's rectangle (so noise seeded from it is drawn alike), only the margins differ.
Picture Render(IPMFilterObject& object, const Picture& picture, int32_t side, int32_t* tiles,
               bool wholeSource = false) {
  SetRenderTileSideForTests(side);
  const TilePlan plan = PlanTiles(tavRect{0, 0, picture.w, picture.h});
  SetRenderTileSideForTests(0);
  Picture out{picture.w, picture.h, picture.bytes, std::vector<uint32_t>(picture.v.size(), 0xDEAD)};
  *tiles = plan.Total();
  for (int r = 0; r < plan.ny; ++r)
    for (int c = 0; c < plan.nx; ++c) {
      const tavRect tile = plan.Tile(r, c);
      const tavRect src = wholeSource ? tavRect{0, 0, picture.w, picture.h} : object.GetSourceRect(&tile, 1);
      EXPECT_EQ(0, FilterOneBlock(object, 1, picture, src, tile, out)) << "tile " << c << ", " << r;
    }
  return out;
}

// The preview at zoom 1/f in blocks of `block` image pixels (a multiple of f), each block's source
// from the filter object and cut from the picture reduced to 1/f (with wholeSource, the whole
// reduced picture: the margins alone differ).
Picture Preview(IPMFilterObject& object, const Picture& picture, int32_t f, int32_t block, bool wholeSource = false) {
  const Picture small = Reduced(picture, f);
  Picture out{small.w, small.h, small.bytes, std::vector<uint32_t>(small.v.size(), 0xDEAD)};
  for (int32_t y = 0; y < picture.h; y += block)
    for (int32_t x = 0; x < picture.w; x += block) {
      const tavRect k{x, y, std::min(block, picture.w - x), std::min(block, picture.h - y)};
      const tavRect st = wholeSource ? tavRect{0, 0, picture.w, picture.h} : object.GetSourceRect(&k, f);
      const auto scaled = [f](const tavRect& r) {
        return tavRect{r.x / f, r.y / f, (r.w + f - 1) / f, (r.h + f - 1) / f};
      };
      EXPECT_EQ(0, FilterOneBlock(object, f, small, scaled(st), scaled(k), out)) << "block " << x << ", " << y;
    }
  return out;
}

// Where two results differ: the count and the first place, for the failure message.
std::string Difference(const Picture& a, const Picture& b) {
  size_t n = 0;
  std::string first;
  for (int k = 0; k < 3; ++k)
    for (int32_t y = 0; y < a.h; ++y)
      for (int32_t x = 0; x < a.w; ++x)
        if (a.At(k, x, y) != b.At(k, x, y)) {
          if (n++ == 0)
            first = "first at (" + std::to_string(x) + ", " + std::to_string(y) + ") plane " + std::to_string(k) +
                    ": " + std::to_string(a.At(k, x, y)) + " against " + std::to_string(b.At(k, x, y));
        }
  return n == 0 ? std::string() : std::to_string(n) + " samples differ, " + first;
}

// ---- cases --------------------------------------------------------------------------------------

// Per filter, a setting that widens what it reads (larger radii, more blur) and, for a filter that
// draws noise, grain or dither seeded from each call's rectangle, perCallNoise: its tiles then
// differ from one tile by that noise alone, and each tile is checked against the same tile read
// from the whole picture instead.
struct Case {
  Settings wide;
  bool perCallNoise = false;
};

const std::map<std::string, Case>& Cases() {
  static const std::map<std::string, Case> cases = {
      {"lup3::DetailStylizer", {{{"slider1valPA", 100}}}},
      {"lup3::Pastel", {{{"slider1val", 100}}}},
      {"lup3::Flux", {{{"popup", 4}, {"slider1val", 100}}}},
      {"lup3::Sunshine", {{{"slider3val", 7}, {"slider7val", 100}}}},
      {"lup3::GlamourGlow", {{{"slider1val", 100}}}},
      {"lup3::DynamicSkinSoftener", {{{"slider1val", 100}, {"slider2val", 100}}}},
      {"lup3::Duplex", {{{"slider1val", 100}}}},
      {"lup3::Midnight", {{{"slider4val", 100}}}},
      {"lup3::LowKey", {{{"slider1val", 100}}}},
      {"lup3::HighKey", {{{"slider1val", 100}}}},
      {"lup3::InfraredFilm", {{{"popup", 2}, {"slider3val", 100}}}},
      {"lup3::Vignette", {{{"slider1val", 150}, {"popup", 2}}}},
      {"lup3::ClassicalSoftFocus", {{{"popup", 6}, {"slider1val", 100}}, true}},
      {"lup3::OldPhoto", {{{"slider2val", 100}}, true}},
      {"lup3::MondayMorning", {{{"slider1val", 100}}, true}},
      {"lup3::Fog", {{{"slider1val", 100}}, true}},
      {"lup3::FilmGrain", {{{"slider4val", 100}, {"popup", 3}}}},
      {"lup3::FilmEffectsFT", {{{"graintype", 3}}, true}},
      {"lup3::TonalContrast", {{{"slider3val", 100}}, true}},
      {"lup3::PolaroidTransfer", {{{"slider1val", 100}}, true}},
      {"lup3::BleachBypass", {{{"slider4val", 100}}, true}},
      {"lup3::InfraredThermalCamera", {{{"slider1val", 100}}, true}},
      {"lup3::ReflectorEffects", {{{"slider1val", 100}}, true}},
      {"lup3::GraduatedFog", {{{"slider1val", 100}}, true}},
      {"lup3::VignetteBlur", {{{"slider1val", 100}}, true}},
      {"lup3::GraduatedFilters", {{{"slider1val", 140}}, true}},
      {"lup3::GraduatedNeutralDensity", {{{"slider1val", 100}}, true}},
      {"lup3::GraduatedUserDefined", {{{"slider1val", 120}}, true}},
      {"lup3::BiColorFilters", {{{"slider2val", 100}}, true}},
      {"lup3::BiColorUserDefined", {{{"slider1val", 250}}, true}},
      {"lup3::DarkenLightenCenter", {{{"slider3val", 100}}, true}},
  };
  return cases;
}

constexpr int32_t kSide = 64;                 // the test's render tile
constexpr int32_t kWidth = 3 * kSide + 11;    // 4 x 4 tiles, the last ones narrower
constexpr int32_t kHeight = 3 * kSide - 5;    // 3 tile rows

struct Param {
  const ipmFilterNode* node;
};

std::vector<Param> Registered() {
  std::vector<Param> all;
  for (const ipmFilterNode* node = ipmGetModuleInfo()->filters; node; node = node->next) all.push_back({node});
  return all;
}

class SeamlessRender : public testing::TestWithParam<Param> {
 protected:
  const Case& Of() const {
    static const Case none;
    const auto it = Cases().find(GetParam().node->classId);
    return it == Cases().end() ? none : it->second;
  }
  std::vector<std::pair<std::string, Settings>> SettingsToCheck() const {
    return {{"defaults", {}}, {"wide reach", Of().wide}};
  }
};

TEST_P(SeamlessRender, ManyTilesGiveWhatOneTileGives) {
  for (int32_t bytes : {1, 2}) {
    const Picture picture = MakePicture(kWidth, kHeight, bytes);
    for (const auto& [label, settings] : SettingsToCheck()) {
      SCOPED_TRACE(label + (bytes == 1 ? ", 8-bit" : ", 16-bit"));
      Instance f(GetParam().node, settings, picture);
      ASSERT_EQ(0, f.prefilter);
      int32_t many = 0, one = 0;
      const Picture tiled = Render(*f.object, picture, kSide, &many);
      ASSERT_GE(many, 9);
      // Noise seeded per call: the same tiles, each read from the whole picture.
      const Picture whole = Of().perCallNoise ? Render(*f.object, picture, kSide, &one, true)
                                              : Render(*f.object, picture, 1024, &one);
      ASSERT_EQ(Of().perCallNoise ? many : 1, one);
      EXPECT_EQ("", Difference(tiled, whole));
    }
  }
}

// Noise seeded per call is drawn per call: its tiles differ from one tile (so the check above
// does not pass by drawing none), and a tile drawn twice gives the same noise.
TEST_P(SeamlessRender, PerCallNoiseFollowsTheCallsRectangle) {
  if (!Of().perCallNoise) GTEST_SKIP() << "draws no noise per call";
  const Picture picture = MakePicture(kWidth, kHeight, 1);
  Instance f(GetParam().node, {}, picture);
  ASSERT_EQ(0, f.prefilter);
  int32_t many = 0, one = 0;
  const Picture tiled = Render(*f.object, picture, kSide, &many);
  const Picture again = Render(*f.object, picture, kSide, &many);
  const Picture whole = Render(*f.object, picture, 1024, &one);
  EXPECT_EQ("", Difference(tiled, again));
  EXPECT_NE("", Difference(tiled, whole));
}

TEST_P(SeamlessRender, PreviewBlocksGiveWhatOnePieceGives) {
  for (int32_t bytes : {1, 2}) {
    const Picture picture = MakePicture(kWidth, kHeight, bytes);
    for (const auto& [label, settings] : SettingsToCheck()) {
      for (int32_t f : {1, 2, 4}) {
        SCOPED_TRACE(label + (bytes == 1 ? ", 8-bit" : ", 16-bit") + ", zoom 1/" + std::to_string(f));
        Instance inst(GetParam().node, settings, picture);
        ASSERT_EQ(0, inst.prefilter);
        const Picture blocks = Preview(*inst.object, picture, f, 16 * f);
        const Picture piece = Of().perCallNoise ? Preview(*inst.object, picture, f, 16 * f, true)
                                                : Preview(*inst.object, picture, f, 1 << 20);
        EXPECT_EQ("", Difference(blocks, piece));
      }
    }
  }
}

std::string CaseName(const testing::TestParamInfo<Param>& info) {
  std::string id = info.param.node->classId;
  id = id.substr(id.find(':') + 2);
  for (char& c : id)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return id;
}

INSTANTIATE_TEST_SUITE_P(Registered, SeamlessRender, testing::ValuesIn(Registered()), CaseName);

}  // namespace
