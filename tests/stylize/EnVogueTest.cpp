// Du Vovad ("Bleach Bypass") through its class: dither table, curves, margins, the slicing and
// pixel arithmetic, whole renders of flat and grey pictures at 8 and 16 bits, preview scales and
// the protocol.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "EnVogue.h"
#include "GlowHost.h"
#include "LoopMembers.h"
#include "PanelXml.h"
#include "PointTestImages.h"
#include "ScaleSweep.h"
#include "ipmModule.h"

// Checks EnVogue from its tables up to whole renders. The accessor exposes the two curves and the
// dither table that the filter keeps to itself. Made prepares a host, the defaults, the overrides
// and PreFilter in that order, after which tests read the tables or run a loop member at a chosen
// level. The expected pixels of the flat pictures come from following one value through index,
// tone curve and cosine blend, so a change to any of these stages shows up there too.
struct EnVogueAccess {
  static const ToneCurve& Protection(const EnVogue& f) { return f.protectionCurve; }
  static const ToneCurve& Tone(const EnVogue& f) { return f.toneCurve; }
  static const int32_t* Dither(const EnVogue& f) { return f.ditherTable.get(); }
};

namespace {

using glowtest::Blur;
using glowtest::GlowHost;
using pointtest::TestImage;
using Params = std::map<std::string, int>;

struct Made {
  // The blur mode is set before anything else, and the overrides follow the defaults so that they
  // are not overwritten. PreFilter comes last because the curves depend on all of these values.
  explicit Made(const Params& params = {}, Blur blur = Blur::Real) {
    host.blur = blur;
    filter.GetDefaultParameters();
    for (const auto& [name, value] : params) host.ints[name] = value;
    prefilter = Prefilter();
  }
  // Gives PreFilter's status; a non-zero skip is the host's request to keep the existing state.
  int Prefilter(int32_t skip = 0) {
    IPM_CALL_PREFILTER call{nullptr, 1.0, 1, skip, 1, 0, 0};
    return filter.PreFilter(&call);
  }
  // Selects the loop member by level instead of leaving the choice to the filter, so results can
  // be compared between levels.
  int Run(int32_t level, _tavImage* in, _tavImage* out, const tavRect& rect, double scale = 1.0) {
    IPM_CALL_FILTER call{in, out, rect, scale, 4, 0};
    return LoopMemberAccess::Run(&filter, level, &call);
  }
  // Declared before filter, which is built from its pointer and is destroyed first.
  GlowHost host;
  EnVogue filter{host.get()};
  int prefilter = -1;
};

TEST(EnVogue, DitherTableIsTheSameInEveryInstance) {
  // Two filters alive at once: a table drawn from a random state that runs on between instances
  // would differ in the second one.
  Made a, b;
  // The table belongs to its filter; the pointer is good only while that Made exists.
  const int32_t* ta = EnVogueAccess::Dither(a.filter);
  const int32_t* tb = EnVogueAccess::Dither(b.filter);
  for (int i = 0; i < EnVogue::kDitherEntries; ++i) {
    ASSERT_EQ(ta[i], tb[i]) << i;
    // Together with the line below this fixes the range of every entry, 0..219, so a change to the
    // generator cannot widen the dither unnoticed.
    ASSERT_GE(ta[i], 0) << i;
    ASSERT_LE(ta[i], 219) << i;
  }
}

TEST(EnVogue, CurvesAtTheirInputs) {
  // Both ends, the middle and points between them; each array in the cases lists its curve at
  // these seven inputs in the same order.
  const int inputs[] = {0, 256, 512, 1024, 1536, 1792, 2047};
  const struct {
    Params params;
    // An empty list means that the curve is not checked in that row. In the last tone row
    // slider3val at -100 gives an almost straight line, rising by about 250 for 256 inputs,
    // whereas the default curve is flat at 49 from 0 to 256 and full at 1792.
    std::array<int, 7> protection, tone;
  } cases[] = {
      {{}, {0, 256, 512, 1024, 1536, 1792, 2047}, {49, 49, 265, 1048, 1833, 2047, 2047}},
      {{{"slider1adv", 40}, {"slider2adv", 20}}, {81, 271, 522, 1024, 1525, 1776, 2005}, {}},
      {{{"slider1adv", 100}, {"slider2adv", 0}}, {205, 349, 552, 1041, 1544, 1799, 2047}, {}},
      {{{"slider1adv", 0}, {"slider2adv", 100}}, {0, 254, 505, 995, 1475, 1681, 1840}, {}},
      {{{"slider1adv", 100}, {"slider2adv", 100}}, {193, 342, 542, 1012, 1485, 1692, 1853}, {}},
      {{{"slider1val", 100}}, {}, {124, 124, 441, 1239, 1885, 2047, 2047}},
      {{{"slider1val", -100}}, {}, {19, 19, 159, 887, 1783, 2047, 2047}},
      {{{"slider3val", -100}}, {}, {50, 300, 550, 1048, 1548, 1798, 2047}},
  };
  for (const auto& c : cases) {
    Made f(c.params);
    ASSERT_EQ(0, f.prefilter);
    for (int i = 0; i < 7; ++i) {
      // An unset array is all zeros, and every listed curve ends well above 0 at input 2047, so
      // the last entry tells whether the row has values.
      if (c.protection[6] != 0) {
        EXPECT_EQ(EnVogueAccess::Protection(f.filter)[inputs[i]], c.protection[i]) << inputs[i];
      }
      if (c.tone[6] != 0) {
        EXPECT_EQ(EnVogueAccess::Tone(f.filter)[inputs[i]], c.tone[i]) << inputs[i];
      }
    }
  }
  // Without protection: 0 below the inputs, 2047 above; the default tone curve 49 below, 2047 above.
  Made f;
  // The curves accept indices outside 0..2047, because the index computed for a pixel can leave
  // that range. The tails hold the end values, so the pixel loop can look up without clamping
  // first.
  for (int x = -2048; x < 0; ++x) {
    ASSERT_EQ(EnVogueAccess::Protection(f.filter)[x], 0) << x;
    ASSERT_EQ(EnVogueAccess::Tone(f.filter)[x], 49) << x;
  }
  // 4094 is the highest index covered here, twice the top input 2047.
  for (int x = 2048; x <= 4094; ++x) {
    ASSERT_EQ(EnVogueAccess::Protection(f.filter)[x], 2047) << x;
    ASSERT_EQ(EnVogueAccess::Tone(f.filter)[x], 2047) << x;
  }
}

// The values fit two parts of the input and one part of a half-cosine rise, cut to a whole number:
// at 512 the cosine part is 300, and (2 * 512 + 300) / 3 = 441. The ends and the middle stay where
// they are; the blend darkens below 1024 and brightens above.
TEST(EnVogue, CosineBlend) {
  const int32_t c[] = {0, 256, 512, 1024, 1536, 1792, 2047};
  const int32_t z[] = {0, 196, 441, 1024, 1606, 1851, 2047};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(EnVogue::CosineBlend(c[i]), z[i]) << c[i];
}

TEST(EnVogue, MarginsAndCellsAtScales) {
  Made f;
  // The cell edge is 64 * scale cut to a whole number but at least 1: 1/65 gives 0.98 and is held
  // at 1. The margin is the larger of 150 * scale and 2 * edge + 1: at 1/31 the first gives 4 and
  // the second 2 * 2 + 1 = 5, so 5 is needed.
  const struct {
    double scale;
    int margin, edge;
  } cases[] = {
      {1.0, 150, 64}, {0.5, 75, 32}, {0.333, 49, 21}, {1.0 / 30, 5, 2},
      // Below 1/30 the grid reaches 2 L + 1 beyond the tile, more than 150 x scale.
      {1.0 / 31, 5, 2}, {1.0 / 51, 3, 1}, {1.0 / 64, 3, 1}, {1.0 / 65, 3, 1}, {1.0 / 400, 3, 1},
  };
  for (const auto& c : cases) {
    // Preset to -1 so that an unwritten entry cannot pass.
    int m[2] = {-1, -1};
    f.filter.GetFilterMargin(m, c.scale);
    EXPECT_EQ(m[0], c.margin) << c.scale;
    EXPECT_EQ(m[1], c.margin) << c.scale;
    // Checked beside the margin because the margin is derived from it at small scales; changing
    // one without the other would let the grid read past the input.
    EXPECT_EQ(EnVogue::CellEdge(c.scale), c.edge) << c.scale;
  }
}

// A flat picture: every cell holds one bin, the local brightness lies within 22 of the pixel's
// luminance, and at Local Contrast -15 (factor -1) the local term is 0 whatever the dither. Then
// each channel is the cosine blend of the tone curve at ((19 - A + 100) Y + A p) / 100.
TEST(EnVogue, FlatPicturesAt8And16Bits) {
  // For grey, A is the default 40: (79 * 1024 + 40 * 1024) / 100 = 1218. For the colour, A is 100
  // and Y is 1200, so 19 * 1200 / 100 = 228 is added to each channel: 800 becomes 1028. A blended
  // 1400 is stored as 1400 / 8 = 175 or 1400 * 32 = 44800.
  const struct {
    const char* what;
    Params params;
    std::array<uint32_t, 3> in8, want8, in16, want16;
  } cases[] = {
      // Grey 1024: index 1218, tone 1346, blend 1400.
      {"grey", {{"slider4val", -15}}, {128, 128, 128}, {175, 175, 175},
       {32768 + 17, 32768, 32768 + 31}, {44800, 44800, 44800}},
      // (800, 1200, 1600) at Saturation 100: indices 1028, 1428, 1828; tones 1054, 1667, 2047.
      {"colour", {{"slider4val", -15}, {"slider2val", 100}}, {100, 150, 200}, {132, 217, 255},
       {25600, 38400, 51200}, {1059 << 5, 1737 << 5, 65504}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int32_t bytes : {1, 2}) {
      Made f(c.params);
      // Larger than the rendered rectangle on all sides, so the tile starts at an offset and a
      // mix-up of tile and image coordinates would matter.
      TestImage in(90, 70, bytes), out(90, 70, bytes);
      const auto& v = bytes == 1 ? c.in8 : c.in16;
      const auto& want = bytes == 1 ? c.want8 : c.want16;
      in.Fill(v[0], v[1], v[2]);
      for (int32_t level : {kTavLevelPortable, kTavLevelSSE, kTavLevelSSE2}) {
        ASSERT_EQ(0, f.Run(level, in.get(), out.get(), {10, 5, 70, 60}));
        for (int p = 0; p < 3; ++p) {
          // The first pixel of the rectangle; the next check takes its last one, 10 + 70 - 1 = 79
          // and 5 + 60 - 1 = 64. In a flat picture both must agree, wherever the cell grid falls.
          EXPECT_EQ(out.Get(p, 10, 5), want[size_t(p)]) << 8 * bytes << "-bit, plane " << p;
          EXPECT_EQ(out.Get(p, 79, 64), want[size_t(p)]) << 8 * bytes << "-bit, plane " << p;
        }
      }
    }
  }
}

TEST(EnVogue, GreyStaysGreyAndSaturationZeroGivesGrey) {
  for (int32_t bytes : {1, 2}) {
    // A grey picture under any setting, and any picture at Saturation 0.
    for (const Params& params : {Params{{"slider4val", 100}, {"slider1adv", 70}}, Params{{"slider2val", 0}}}) {
      // At Saturation 0 the weight A of the channel's own value is 0, so all three channels look
      // up the same index. In a grey picture the channels are equal to begin with, whatever A is.
      Made f(params);
      TestImage in(60, 50, bytes), out(60, 50, bytes);
      in.FillRandom(21);
      // slider1adv is present only in the first set, so it marks the case that needs a grey
      // picture; the second keeps its random colours.
      if (params.count("slider1adv")) {
        for (int32_t y = 0; y < 50; ++y)
          for (int32_t x = 0; x < 60; ++x) {
            // The first plane is copied into all three, which keeps the picture random in
            // brightness.
            const uint32_t g = in.Get(0, x, y);
            in.SetPixel(x, y, g, g, g);
          }
      }
      ASSERT_EQ(0, f.Run(kTavLevelSSE2, in.get(), out.get(), {0, 0, 60, 50}));
      for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 60; ++x) {
          ASSERT_EQ(out.Get(0, x, y), out.Get(1, x, y)) << x << ", " << y;
          ASSERT_EQ(out.Get(0, x, y), out.Get(2, x, y)) << x << ", " << y;
        }
    }
  }
}

TEST(EnVogue, ExtremeSettingsStayInsideTheCurves) {
  // Saturation 0, Global and Local Contrast 100, both protections 100: indices beyond the curve.
  Made f({{"slider2val", 0}, {"slider3val", 100}, {"slider4val", 100}, {"slider1adv", 100}, {"slider2adv", 100}});
  // With A at 0 the brightness counts 119 / 100, so white alone gives 2047 * 119 / 100 = 2435,
  // past the curve's last input before any local term is added.
  for (int32_t bytes : {1, 2}) {
    TestImage in(80, 60, bytes), out(80, 60, bytes);
    // Fills the whole picture first; the blocks below overwrite two in three and leave the rest
    // random.
    in.FillRandom(5);
    // Hard black and white blocks make the local term as large as it gets.
    for (int32_t y = 0; y < 60; ++y)
      for (int32_t x = 0; x < 80; ++x)
        if ((x / 8 + y / 8) % 3 == 0) in.SetPixel(x, y, 0, 0, 0);
        else if ((x / 8 + y / 8) % 3 == 1) in.SetPixel(x, y, bytes == 1 ? 255 : 65535, bytes == 1 ? 255 : 65535, bytes == 1 ? 255 : 65535);
    // No pixel is compared. The test asks that the render completes and returns 0 with indices
    // this far out of range.
    EXPECT_EQ(0, f.Run(kTavLevelPortable, in.get(), out.get(), {0, 0, 80, 60}));
  }
}

TEST(EnVogue, EveryPreviewScaleReadsOnlyTheInputItAskedFor) {
  // Made uses the real blur unless told otherwise, so the sweep also sees the pixels that the
  // blurs read around the tile.
  Made f;
  for (int32_t bytes : {1, 2}) {
    SCOPED_TRACE(8 * bytes);
    // The public Filter entry is called for each step of the sweep, so margin and render are
    // tested together as the host would use them.
    EXPECT_EQ(0, stylizetest::SweepPreviewScales(f.filter, bytes, [&](IPM_CALL_FILTER* call) {
                return f.filter.Filter(call);
              }, true));
  }
}

TEST(EnVogue, CancelEndsEachStepYetReleasesBothScratchImages) {
  // The number of the cancel query from which the host says yes: the first one, an early one and a
  // later one, so that the run stops at different stages.
  for (int from : {0, 3, 40}) {
    Made f;
    f.host.cancelFrom = from;
    TestImage in(30, 20, 1), out(30, 20, 1);
    in.FillRandom(9);
    const std::vector<uint8_t> before = out.Bytes();
    // A cancelled run still returns 0, wherever it stopped.
    EXPECT_EQ(0, f.Run(kTavLevelSSE, in.get(), out.get(), {0, 0, 30, 20}));
    // Only a cancel from the very first query promises an untouched output. A later one may come
    // after some rows have been written.
    if (from == 0) {
      EXPECT_EQ(out.Bytes(), before);
    }
    // Both scratch images are made even when the first query already cancels, so every way out has
    // to release two.
    EXPECT_EQ(f.host.created, 2);
    EXPECT_EQ(f.host.released, 2);
  }
}

TEST(EnVogue, RegisteredWithDefaultsTwinsAndPanel) {
  GlowHost host;
  _ipmEntryInstance* entry = ipmCreateFilter(host.get(), "lup3::BleachBypass");
  ASSERT_NE(entry, nullptr);
  const std::vector<std::pair<std::string, int>> defaults = {
      {"slider1val", 0}, {"slider2val", 40}, {"slider3val", 15}, {"slider4val", 50},
      {"slider1adv", 0}, {"slider2adv", 0},  {"slider1adv_2", 0}, {"slider2adv_2", 0}};
  // Order and number of writes count, since this is a vector of pairs. The same list serves again
  // as the expected result of the reset below.
  EXPECT_EQ(host.intWrites, defaults);
  int32_t v = 35;
  IPM_CALL_UPDATEPARAMETER twin{"slider1adv_2", &v, &v};
  // The slider with the suffix _2 is a twin of slider1adv: a change to it has to be written to the
  // other name, or the two controls would show different values.
  entry->updateParameter(entry, &twin);
  EXPECT_EQ(host.ints["slider1adv"], 35);
  // The flag starts as false, so the true checked below must have been set by the filter.
  IPM_CALL_ISPARAMETERENABLED enabled{"RedIntegral", false};
  entry->isParameterEnabled(entry, &enabled);
  EXPECT_TRUE(enabled.enabled);
  // Drops the writes from creation and from the twin update, leaving only those of the reset to be
  // compared.
  host.intWrites.clear();
  int32_t zero = 0;
  IPM_CALL_UPDATEPARAMETER reset{"Reset", &zero, &zero};
  // The value passed is 0 both times; the name alone triggers the reset, which writes all eight
  // defaults, twins included.
  entry->updateParameter(entry, &reset);
  EXPECT_EQ(host.intWrites, defaults);

  IPM_CALL_GETUIDESCRIPTION call{nullptr};
  entry->getUIDescription(entry, &call);
  const auto root = point2test::ParseXml(call.text);
  ASSERT_NE(root, nullptr) << "not well-formed";
  const point2test::XmlNode* ui = root->Child("uidescription");
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->Attr("name"), "HistogramBlur");
  std::vector<std::string> sliders;
  // Each slider becomes one string of name, range and default, so the comparison below covers
  // these and the order on the panel at once.
  root->Walk([&](const point2test::XmlNode& n) {
    if (n.name == "slider")
      sliders.push_back(n.Child("textitem")->Attr("name") + ":" + n.Child("minvalue")->text + ".." +
                        n.Child("maxvalue")->text + ":" + n.Child("default")->text);
  });
  EXPECT_EQ(sliders, (std::vector<std::string>{"slider1val:-100..100:0", "slider2val:0..100:40",
                                               "slider3val:-100..100:15", "slider4val:-100..100:50",
                                               "slider1adv_2:0..100:0", "slider2adv_2:0..100:0",
                                               "slider1adv:0..100:0", "slider2adv:0..100:0"}));
  // Comes last because entry is used up to this point.
  EXPECT_EQ(0, entry->releaseInstance(entry));
}

}  // namespace
