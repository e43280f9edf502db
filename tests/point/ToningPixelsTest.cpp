// The looks' per-pixel arithmetic and curves against hand-derived pixels, 8 and 16 bit.
#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "InkPixels.h"
#include "PaperTonerPixels.h"
#include "PlainToneCurve.h"
#include "PhotoStylizerPixels.h"
#include "PointFilter.h"
#include "PointTestImages.h"
#include "ProContrastPixels.h"
#include "SaturationStylizerPixels.h"
#include "StepLanes.h"

namespace {

using Rgb = std::array<int32_t, 3>;

int32_t Out8(int32_t v) { return v < 0 ? 0 : v >= 2048 ? 255 : v >> 3; }
int32_t Out16(int32_t v) { return (v < 0 ? 0 : v > 2047 ? 2047 : v) << 5; }

// One pixel through a look as the frame runs it: samples in, samples out.
template <class Look>
Rgb Run8(const Look& look, Rgb in) {
  int32_t r = in[0] << 3, g = in[1] << 3, b = in[2] << 3;
  look(r, g, b);
  return {Out8(r), Out8(g), Out8(b)};
}

template <class Look>
Rgb Run16(const Look& look, Rgb in) {
  int32_t r = in[0] >> 5, g = in[1] >> 5, b = in[2] >> 5;
  look(r, g, b);
  return {Out16(r), Out16(g), Out16(b)};
}

// ---------------------------------------------------------------------------------------------
// Radezedazi Radadava

struct SaturationCase {
  int32_t tab;
  int32_t a, b, c;  // RB: brightness, saturation, style; SB: nudge, saturation, brightness
  bool wide;
  Rgb in, out;
};

TEST(SaturationStylizerLooks, KnownPixels) {
  using namespace tav::saturation;
  const SaturationCase cases[] = {
      // Remove Brightness at the defaults: grey gives 1000 everywhere
      {kRemoveBrightness, 50, 100, 0, false, {128, 128, 128}, {125, 125, 125}},
      {kRemoveBrightness, 50, 100, 0, false, {7, 7, 7}, {125, 125, 125}},
      {kRemoveBrightness, 50, 100, 0, false, {200, 100, 50}, {212, 112, 62}},
      // saturation 0: the flat brightness x 20 (2000 is 250, not 255), or black
      {kRemoveBrightness, 100, 0, 0, false, {200, 100, 50}, {250, 250, 250}},
      {kRemoveBrightness, 0, 0, 0, false, {200, 100, 50}, {0, 0, 0}},
      // grey 128 through every style; an unknown style renders as "6"
      {kRemoveBrightness, 50, 100, 0, false, {128, 128, 128}, {125, 125, 125}},
      {kRemoveBrightness, 50, 100, 1, false, {128, 128, 128}, {125, 125, 122}},
      {kRemoveBrightness, 50, 100, 2, false, {128, 128, 128}, {125, 125, 125}},
      {kRemoveBrightness, 50, 100, 3, false, {128, 128, 128}, {125, 122, 125}},
      {kRemoveBrightness, 50, 100, 4, false, {128, 128, 128}, {125, 128, 125}},
      {kRemoveBrightness, 50, 100, 5, false, {128, 128, 128}, {125, 125, 122}},
      {kRemoveBrightness, 50, 100, 17, false, {128, 128, 128}, {125, 125, 122}},
      {kRemoveBrightness, 50, 100, -1, false, {128, 128, 128}, {125, 125, 122}},
      // Saturation to Brightness at the defaults: grey goes black, pure red bright
      {kSaturationToBrightness, 50, 50, 20, false, {128, 128, 128}, {0, 0, 0}},
      {kSaturationToBrightness, 50, 50, 20, false, {255, 0, 0}, {255, 127, 127}},
      // nudge 0 on black: L' = -42 (the shift rounds -41.5 down)
      {kSaturationToBrightness, 0, 50, 20, false, {0, 0, 0}, {36, 46, 150}},
      // 16-bit grey at the defaults
      {kRemoveBrightness, 50, 100, 0, true, {32768, 32768, 32768}, {32000, 32000, 32000}},
      {kSaturationToBrightness, 50, 50, 20, true, {32768, 32768, 32768}, {0, 0, 0}},
  };
  for (const SaturationCase& c : cases) {
    Rgb out;
    if (c.tab == kRemoveBrightness) {
      const RemoveBrightness look(c.a, c.b, c.c);
      out = c.wide ? Run16(look, c.in) : Run8(look, c.in);
    } else {
      const SaturationToBrightness look(c.a, c.b, c.c);
      out = c.wide ? Run16(look, c.in) : Run8(look, c.in);
    }
    EXPECT_EQ(out, c.out) << "tab " << c.tab << " (" << c.a << ", " << c.b << ", " << c.c << ") in " << c.in[0] << ","
                          << c.in[1] << "," << c.in[2];
  }
}

TEST(SaturationStylizerLooks, NudgeOffsets) {
  const tav::saturation::SaturationToBrightness none(50, 50, 20), low(0, 50, 20), high(100, 50, 20);
  EXPECT_EQ((Rgb{none.oR, none.oG, none.oB}), (Rgb{0, 0, 0}));
  EXPECT_EQ((Rgb{low.oR, low.oG, low.oB}), (Rgb{-166, -125, 291}));
  EXPECT_EQ((Rgb{high.oR, high.oG, high.oB}), (Rgb{166, 125, -291}));
}

// ---------------------------------------------------------------------------------------------
// Vivav Edadizor

// The curves of one style and its look, built as PreFilter builds them.
class PhotoStyle {
 public:
  // value: strength or brightness; variant: list index (Copper: warmth)
  PhotoStyle(int32_t style, int32_t value, int32_t variant, int32_t sh = 0, int32_t hl = 0) : style_(style) {
    using namespace tav::photostyle;
    ToneCurve* c[kStyleCurves];
    for (int i = 0; i < kStyleCurves; ++i) c[i] = &curves_[i];
    switch (style) {
      case kVaritone:
        BuildVaritone(c, sh, hl);
        break;
      case kCoolIce:
        BuildCoolIce(c, value, variant, sh, hl);
        break;
      case kCoolSilver:
        BuildCoolSilver(c, variant, sh, hl, &spread_);
        break;
      case kCopper:
        BuildCopper(c, sh, hl);
        spread_ = CopperSpread(variant);
        break;
      case kRusset:
        BuildRusset(c, variant, sh, hl, &spread_);
        break;
    }
    for (int i = 0; i < kStyleCurves; ++i) zeros_[i] = curves_[i].zero;
    value_ = value;
    variant_ = variant;
  }

  template <class F>
  Rgb Apply(F run, Rgb in) const {
    using namespace tav::photostyle;
    switch (style_) {
      case kVaritone:
        return run(Varitone(zeros_[0], zeros_[1], value_, variant_), in);
      case kCoolIce:
        return run(CoolIce(zeros_), in);
      default:
        return run(Toning(zeros_, value_, spread_, style_ == kCopper), in);
    }
  }
  Rgb Run8(Rgb in) const {
    return Apply([](const auto& look, Rgb v) { return ::Run8(look, v); }, in);
  }
  Rgb Run16(Rgb in) const {
    return Apply([](const auto& look, Rgb v) { return ::Run16(look, v); }, in);
  }
  const ToneCurve& Curve(int i) const { return curves_[i]; }
  int32_t Spread() const { return spread_; }

 private:
  int32_t style_;
  int32_t value_ = 0, variant_ = 0, spread_ = 0;
  ToneCurve curves_[tav::photostyle::kStyleCurves];
  const int32_t* zeros_[tav::photostyle::kStyleCurves];
};

struct PhotoCase {
  const char* what;
  int32_t style, value, variant;
  bool wide;
  Rgb in, out;
};

TEST(PhotoStylizerLooks, KnownPixels) {
  using namespace tav::photostyle;
  const PhotoCase cases[] = {
      {"Varitone 1", kVaritone, 90, 0, false, {0, 0, 0}, {1, 1, 4}},
      {"Varitone 1", kVaritone, 90, 0, false, {128, 128, 128}, {141, 145, 179}},
      {"Varitone 1", kVaritone, 90, 0, false, {255, 255, 255}, {246, 247, 251}},
      {"Varitone 1", kVaritone, 90, 0, false, {200, 100, 50}, {255, 102, 38}},
      {"Varitone 1 16-bit", kVaritone, 90, 0, true, {65535, 65535, 65535}, {63168, 63360, 64480}},
      {"Varitone 1 16-bit", kVaritone, 90, 0, true, {0, 0, 0}, {352, 448, 1024}},
      {"Varitone no variant", kVaritone, 90, 7, false, {128, 128, 128}, {131, 131, 131}},
      {"Cool Ice 1", kCoolIce, 50, 0, false, {128, 128, 128}, {185, 212, 224}},
      {"Cool Ice 1", kCoolIce, 50, 0, false, {255, 255, 255}, {255, 255, 255}},
      {"Cool Ice 1", kCoolIce, 50, 0, false, {0, 0, 0}, {5, 5, 2}},
      {"Cool Ice unlisted 4", kCoolIce, 50, 3, false, {128, 128, 128}, {217, 222, 225}},
      {"Cool Silver 1", kCoolSilver, 50, 0, false, {128, 128, 128}, {120, 126, 156}},
      {"Cool Silver 1", kCoolSilver, 50, 0, false, {0, 0, 0}, {0, 1, 15}},
      {"Cool Silver unlisted 5", kCoolSilver, 50, 4, false, {128, 128, 128}, {118, 127, 181}},
      {"Copper", kCopper, 80, 80, false, {128, 128, 128}, {163, 99, 37}},
      {"Copper", kCopper, 80, 80, false, {0, 0, 0}, {0, 0, 0}},
      {"Copper", kCopper, 80, 80, false, {255, 255, 255}, {255, 255, 222}},
      {"Copper strength 0", kCopper, 0, 80, false, {128, 128, 128}, {128, 128, 90}},
      {"Russet 1", kRusset, 80, 0, false, {128, 128, 128}, {134, 109, 105}},
      {"Russet 1", kRusset, 80, 0, false, {200, 100, 50}, {156, 80, 55}},
  };
  for (const PhotoCase& c : cases) {
    const PhotoStyle look(c.style, c.value, c.variant);
    EXPECT_EQ(c.wide ? look.Run16(c.in) : look.Run8(c.in), c.out)
        << c.what << " in " << c.in[0] << "," << c.in[1] << "," << c.in[2];
  }
}

TEST(PhotoStylizerLooks, ToningAtStrengthZeroReturnsTheInput) {
  using namespace tav::photostyle;
  for (int32_t style : {kCoolSilver, kRusset}) {
    for (int32_t variant = 0; variant < 3; ++variant) {
      const PhotoStyle look(style, 0, variant);
      for (Rgb in : {Rgb{0, 0, 0}, Rgb{255, 255, 255}, Rgb{200, 100, 50}, Rgb{3, 128, 254}}) {
        EXPECT_EQ(look.Run8(in), in) << style << "/" << variant;
      }
    }
  }
}

TEST(PhotoStylizerLooks, BaseCurves) {
  using namespace tav::photostyle;
  ToneCurve c;
  BuildBaseCurve(c, kVaritone, 0, 0);  // slope 114, delta -90
  EXPECT_EQ((Rgb{c.zero[0], c.zero[1024], c.zero[2047]}), (Rgb{0, 1051, 1958}));
  // identities over 0..2047 where the protection sliders cancel the shift
  const struct {
    int32_t style, sh, hl;
  } identities[] = {{kVaritone, 30, 30}, {kCoolSilver, 20, 20}, {kCoolIce, 0, 0}, {kCopper, 0, 0}, {kRusset, 0, 0}};
  for (const auto& id : identities) {
    BuildBaseCurve(c, id.style, id.sh, id.hl);
    for (int32_t x = 0; x < 2048; ++x) ASSERT_EQ(c.zero[x], x) << id.style << " at " << x;
  }
}

TEST(PhotoStylizerLooks, CoolIceShadeCurves) {
  using namespace tav::photostyle;
  const PhotoStyle look(kCoolIce, 50, 0);
  ToneCurve minus114, plus90, combined;
  minus114.AddParabola(-114);
  plus90.AddParabola(90);
  combined.AddParabola(-24);
  int differences = 0;
  for (int32_t x = -2048; x <= 4094; ++x) {
    // Green: two parabolas, each rounded on its own, unclamped; blue: the identity.
    ASSERT_EQ(look.Curve(2).zero[x], minus114.zero[x] + plus90.zero[x] - x) << x;
    ASSERT_EQ(look.Curve(3).zero[x], x) << x;
    differences += look.Curve(2).zero[x] != combined.zero[x];
  }
  EXPECT_GT(differences, 0);  // one parabola of -24 would not give the same curve
  EXPECT_LT(look.Curve(1).zero[-2048], 0);  // red's shade curve is not clamped either
}

TEST(PhotoStylizerLooks, UnknownVariantsKeepTheSpreadAndBuildAmountsZero) {
  using namespace tav::photostyle;
  ToneCurve curves[kStyleCurves];
  ToneCurve* c[kStyleCurves];
  for (int i = 0; i < kStyleCurves; ++i) c[i] = &curves[i];
  int32_t spread = 33;
  BuildRusset(c, 9, 0, 0, &spread);
  EXPECT_EQ(spread, 33);
  BuildCoolSilver(c, -1, 0, 0, &spread);
  EXPECT_EQ(spread, 33);
  BuildCoolSilver(c, 1, 0, 0, &spread);
  EXPECT_EQ(spread, 50);
  BuildRusset(c, 3, 0, 0, &spread);
  EXPECT_EQ(spread, 40);
  // Cool Ice without a variant: gains 0, a constant 300 before the split on blue
  BuildCoolIce(c, 50, 4, 0, 0);
  EXPECT_EQ(curves[4].zero[0], 300);
  EXPECT_EQ(curves[4].zero[2047], 300);
}

// ---------------------------------------------------------------------------------------------
// Duz Ivuzavor

// A one-tile picture over a buffer of its own, every pixel the same.
class FlatPicture {
 public:
  FlatPicture(int32_t w, int32_t h, int32_t bytes, Rgb v) {
    const int64_t stride = (int64_t(w) * bytes + 15) / 16 * 16 + 16;
    const int64_t plane = stride * (h > 0 ? h : 1);
    buffer_.assign(size_t(plane * 3 + 32), 0);
    image_ = tavImageCreate4Buffer(tavSize{w, h}, tavRect{0, 0, w, h}, tavColorModeRGB, bytes, stride, plane,
                                   buffer_.data(), 1);
    uint8_t* base = image_->data[0];
    for (int p = 0; p < 3; ++p)
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          uint8_t* at = base + p * plane + y * stride + int64_t(x) * bytes;
          if (bytes == 1) {
            *at = uint8_t(v[p]);
          } else {
            const uint16_t s = uint16_t(v[p]);
            std::memcpy(at, &s, 2);
          }
        }
  }
  ~FlatPicture() { tavImageFree(image_); }
  _tavImage* get() const { return image_; }

 private:
  std::vector<uint8_t> buffer_;
  _tavImage* image_ = nullptr;
};

tav::procontrast::Statistics StatisticsOf(_tavImage* image) {
  auto h = std::make_unique<tav::procontrast::Histograms>();
  tav::procontrast::GatherHistograms(image, kTavLevelSSE2, h.get());
  return tav::procontrast::StatisticsOf(*h);
}

// The curves PreFilter builds, and the pixel look over them.
struct ProContrastLook {
  ToneCurve curves[3];
  tav::procontrast::Settings settings;
  ProContrastLook(const tav::procontrast::Settings& s, const tav::procontrast::Statistics& st) : settings(s) {
    ToneCurve* c[3] = {&curves[0], &curves[1], &curves[2]};
    tav::procontrast::BuildCurves(s, st, c);
  }
  tav::procontrast::Pixel Pixel() const {
    return tav::procontrast::Pixel(settings.correctContrast, curves[0].zero, curves[1].zero, curves[2].zero);
  }
};

TEST(ProContrastStatistics, OneGreyPictureMapsToMidGrey) {
  using namespace tav::procontrast;
  // 100 pixels: both thresholds at least 1. Black points one above, white points one below.
  for (int32_t bytes : {1, 2}) {
    for (int32_t v : {30, 200}) {
      const int32_t sample = bytes == 1 ? v : v * 257;
      const int32_t working = bytes == 1 ? v * 8 : sample >> 5;
      FlatPicture picture(10, 10, bytes, {sample, sample, sample});
      const Statistics st = StatisticsOf(picture.get());
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(st.channelMean[c], working);
        EXPECT_EQ(st.blackPoint15[c], working + 1);
        EXPECT_EQ(st.blackPoint10[c], working + 1);
        EXPECT_EQ(st.whitePoint15[c], working - 1);
        EXPECT_EQ(st.whitePoint10[c], working - 1);
      }
      for (int32_t s1 : {50, 75, 100}) {
        for (int32_t s2 : {0, 50, 100}) {
          const ProContrastLook look({s1, s2, 0, 0}, st);
          const Rgb in{sample, sample, sample};
          EXPECT_EQ(bytes == 1 ? Run8(look.Pixel(), in) : Run16(look.Pixel(), in),
                    (bytes == 1 ? Rgb{128, 128, 128} : Rgb{32768, 32768, 32768}))
              << "v " << v << " s1 " << s1 << " s2 " << s2;
        }
      }
    }
  }
}

TEST(ProContrastStatistics, SmallPicturesKeepTheOuterPoints) {
  using namespace tav::procontrast;
  const struct {
    int32_t w, h;
    bool points15, points10;  // whether the thresholds reach 1
  } cases[] = {{11, 6, false, true}, {67, 1, true, true}, {3, 3, false, false}, {10, 1, false, true}};
  for (const auto& c : cases) {
    FlatPicture picture(c.w, c.h, 1, {100, 50, 10});
    const Statistics st = StatisticsOf(picture.get());
    EXPECT_EQ(st.blackPoint15[0], c.points15 ? 801 : 0) << c.w << "x" << c.h;
    EXPECT_EQ(st.whitePoint15[0], c.points15 ? 799 : 2047) << c.w << "x" << c.h;
    EXPECT_EQ(st.blackPoint10[2], c.points10 ? 81 : 0) << c.w << "x" << c.h;
    EXPECT_EQ(st.whitePoint10[2], c.points10 ? 79 : 2047) << c.w << "x" << c.h;
    EXPECT_EQ((Rgb{st.channelMean[0], st.channelMean[1], st.channelMean[2]}), (Rgb{800, 400, 80}));
  }
}

TEST(ProContrastStatistics, PointsFromHistograms) {
  using namespace tav::procontrast;
  int32_t bins[kBins] = {};
  bins[10] = 5;
  bins[20] = 5;
  bins[2000] = 5;
  EXPECT_EQ(BlackPoint(bins, 5), 11);  // reached in bin 10
  EXPECT_EQ(BlackPoint(bins, 6), 21);  // bin 20 brings it there
  EXPECT_EQ(BlackPoint(bins, 0), 0);
  EXPECT_EQ(WhitePoint(bins, 5), 1999);
  EXPECT_EQ(WhitePoint(bins, 11), 9);
  EXPECT_EQ(WhitePoint(bins, 0), 2047);
}

TEST(ProContrastStatistics, SumsBeyondThirtyTwoBits) {
  // 1.1 million white pixels: each channel sums to 2.2e9, past the int32 range.
  FlatPicture picture(1100, 1000, 1, {255, 255, 254});
  const tav::procontrast::Statistics st = StatisticsOf(picture.get());
  EXPECT_EQ((Rgb{st.channelMean[0], st.channelMean[1], st.channelMean[2]}), (Rgb{2040, 2040, 2032}));
}

TEST(ProContrastStatistics, PictureWithoutPixelsDividesByNothing) {
  using namespace tav::procontrast;
  FlatPicture empty(0, 4, 1, {0, 0, 0});
  FlatPicture flat(5, 0, 2, {0, 0, 0});
  for (_tavImage* image : {empty.get(), flat.get(), static_cast<_tavImage*>(nullptr)}) {
    const Statistics st = StatisticsOf(image);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(st.channelMean[c], 0);
      EXPECT_EQ(st.blackPoint15[c], 0);
      EXPECT_EQ(st.blackPoint10[c], 0);
      EXPECT_EQ(st.whitePoint15[c], 2047);
      EXPECT_EQ(st.whitePoint10[c], 2047);
    }
    // Levels of 0..2047: with both corrections at 0 and no protection the pixels pass unchanged.
    const ProContrastLook look({0, 0, 0, 0}, st);
    for (Rgb in : {Rgb{0, 0, 0}, Rgb{255, 255, 255}, Rgb{200, 100, 50}, Rgb{1, 128, 254}}) {
      EXPECT_EQ(Run8(look.Pixel(), in), in);
    }
  }
}

TEST(ProContrastStatistics, TiledPictureGivesTheSameStatistics) {
  pointtest::TestImage single(61, 17, 2), grid(61, 17, 2, 3, 2);
  single.FillRandom(7);
  grid.FillRandom(7);
  const tav::procontrast::Statistics a = StatisticsOf(single.get()), b = StatisticsOf(grid.get());
  EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
}

TEST(ProContrastCurves, BlackPointOnWhitePointGivesAStepThroughMidGrey) {
  using namespace tav::procontrast;
  ToneCurve c;
  BuildLevelsCurve(c, Levels{700, 700}, Settings{50, 50, 0, 0});
  EXPECT_EQ(c.zero[0], 0);
  EXPECT_EQ(c.zero[699], 0);
  EXPECT_EQ(c.zero[700], 1024);
  EXPECT_EQ(c.zero[701], 2047);
  EXPECT_EQ(c.zero[2047], 2047);
}

TEST(ProContrastCurves, CorrectionsAtZeroAndTheColourCastBulge) {
  using namespace tav::procontrast;
  // A picture of three channels with different means: red 800, green 400, blue 80 (grey 426).
  FlatPicture picture(20, 20, 1, {100, 50, 10});
  const Statistics st = StatisticsOf(picture.get());
  {
    // Correct Color Cast 0: one black and one white point for all, no bulge: identical curves.
    const ProContrastLook look({80, 0, 10, 10}, st);
    for (int32_t x = -2048; x <= 4094; ++x) {
      ASSERT_EQ(look.curves[0].zero[x], look.curves[1].zero[x]) << x;
      ASSERT_EQ(look.curves[0].zero[x], look.curves[2].zero[x]) << x;
    }
  }
  {
    // Correct Contrast 0: the levels are the identity; the bulge moves 1024 by (grey - mean) x s2 / 100.
    const ProContrastLook look({0, 60, 0, 0}, st);
    EXPECT_EQ(look.curves[0].zero[1024], 1024 + (426 - 800) * 60 / 100);
    EXPECT_EQ(look.curves[1].zero[1024], 1024 + (426 - 400) * 60 / 100);
    EXPECT_EQ(look.curves[2].zero[1024], 1024 + (426 - 80) * 60 / 100);
    EXPECT_EQ(look.curves[0].zero[0], 0);
  }
  // How far each channel moves toward the pixel's luminance: 12 %, 6 %, none.
  const int32_t zero[1] = {0};
  EXPECT_EQ(Pixel(100, zero, zero, zero).k, 88);
  EXPECT_EQ(Pixel(50, zero, zero, zero).k, 94);
  EXPECT_EQ(Pixel(7, zero, zero, zero).k, 100);
}

// ---------------------------------------------------------------------------------------------
// Dediz Idaru

struct PaperLook {
  ToneCurve curves[3];
  PaperLook(int32_t strength, int32_t tone, int32_t sh, int32_t hl) {
    ToneCurve* c[3] = {&curves[0], &curves[1], &curves[2]};
    tav::papertoner::BuildCurves(strength, tone, sh, hl, c);
  }
  tav::papertoner::Pixel Pixel() const { return {curves[0].zero, curves[1].zero, curves[2].zero}; }
};

TEST(PaperTonerLooks, ToneStrength) {
  const int32_t cases[][2] = {{0, 0}, {66, 66}, {67, 68}, {83, 100}, {84, 104}, {100, 168}};
  for (const auto& c : cases) EXPECT_EQ(tav::papertoner::ToneStrength(c[0]), c[1]) << c[0];
}

TEST(PaperTonerLooks, ProtectionOfTheGreyScale) {
  {
    const PaperLook look(50, 99, 100, 0);  // no such tone: the protected identity only
    const int32_t cases[][2] = {{0, 117}, {100, 172}, {300, 317}, {446, 446}, {1024, 1024}, {2047, 2047}};
    for (int ch = 0; ch < 3; ++ch)
      for (const auto& c : cases) EXPECT_EQ(look.curves[ch].zero[c[0]], c[1]) << ch << " at " << c[0];
  }
  {
    const PaperLook look(50, 8, 0, 100);
    const int32_t cases[][2] = {{0, 0}, {1024, 1024}, {1601, 1601}, {2047, 1930}};
    for (int ch = 0; ch < 3; ++ch)
      for (const auto& c : cases) EXPECT_EQ(look.curves[ch].zero[c[0]], c[1]) << ch << " at " << c[0];
  }
}

TEST(PaperTonerLooks, GreyLevelWithoutToning) {
  // An unknown tone at any strength, or any tone but 0 at strength 0: each channel is the grey
  // level, floor((R + G + B) / 3) for 8-bit samples.
  const struct {
    int32_t strength, tone;
  } cases[] = {{50, 8}, {100, -1}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}};
  for (const auto& c : cases) {
    const PaperLook look(c.strength, c.tone, 0, 0);
    for (Rgb in : {Rgb{200, 100, 50}, Rgb{0, 0, 0}, Rgb{255, 255, 254}, Rgb{1, 2, 2}}) {
      const int32_t m = (in[0] + in[1] + in[2]) / 3;
      EXPECT_EQ(Run8(look.Pixel(), in), (Rgb{m, m, m})) << c.strength << "/" << c.tone;
    }
    EXPECT_EQ(Run16(look.Pixel(), {65535, 0, 32768}), (Rgb{(2047 + 0 + 1024) / 3 << 5, 1023 << 5, 1023 << 5}));
  }
  // Tone 0 at strength 0 still lifts each level by one before its clamp and smooths.
  const PaperLook tone0(0, 0, 0, 0);
  EXPECT_EQ(tone0.curves[0].zero[1000], 1001);
}

TEST(PaperTonerLooks, TonesColourTheGreyLevel) {
  // Strength 60 (t = 60): two pixels with the same channel sum give the same colour (grey level
  // 933), and grey 128 uses the entry 1024.
  const struct {
    int32_t tone;
    Rgb grey128, sum350;
  } kTones[] = {
      {0, {128, 117, 106}, {116, 105, 93}}, {1, {139, 126, 103}, {127, 115, 93}},
      {2, {121, 124, 135}, {109, 112, 124}}, {3, {100, 109, 128}, {90, 99, 116}},
      {4, {134, 129, 123}, {122, 118, 112}}, {5, {136, 127, 117}, {124, 115, 106}},
      {6, {136, 124, 103}, {124, 113, 93}},  {7, {129, 123, 132}, {118, 112, 121}},
  };
  for (const auto& c : kTones) {
    const PaperLook look(60, c.tone, 0, 0);
    EXPECT_EQ(Run8(look.Pixel(), {128, 128, 128}), c.grey128) << "tone " << c.tone;
    EXPECT_EQ(Run8(look.Pixel(), {200, 100, 50}), c.sum350) << "tone " << c.tone;
    EXPECT_EQ(Run8(look.Pixel(), {50, 200, 100}), c.sum350) << "tone " << c.tone;
  }
}

// Full strength (t = 168), where the tones' truncating divisions and tone 0's smoothing near its
// knee and near white show in 8-bit greys 0, 64, 128, 250 and 255.
TEST(PaperTonerLooks, EveryToneAtFullStrength) {
  const struct {
    int32_t tone;
    Rgb out[5];
  } kTones[] = {
      {0, {{2, 0, 0}, {64, 24, 0}, {128, 98, 67}, {249, 239, 229}, {253, 244, 234}}},
      {1, {{0, 0, 0}, {87, 62, 28}, {159, 120, 66}, {252, 218, 165}, {255, 222, 170}}},
      {2, {{0, 0, 0}, {49, 56, 79}, {109, 117, 149}, {248, 249, 251}, {254, 254, 255}}},
      {3, {{0, 0, 0}, {20, 33, 64}, {59, 81, 128}, {184, 207, 250}, {190, 213, 255}}},
      {4, {{0, 0, 0}, {76, 67, 54}, {144, 132, 115}, {251, 250, 248}, {255, 255, 254}}},
      {5, {{0, 0, 0}, {81, 62, 42}, {151, 126, 98}, {252, 249, 247}, {255, 255, 254}}},
      {6, {{0, 0, 0}, {81, 58, 28}, {151, 117, 66}, {252, 232, 165}, {255, 237, 170}}},
      {7, {{0, 0, 0}, {67, 54, 73}, {132, 115, 140}, {250, 248, 251}, {255, 254, 255}}},
  };
  const int32_t greys[5] = {0, 64, 128, 250, 255};
  for (const auto& c : kTones) {
    const PaperLook look(100, c.tone, 0, 0);
    for (int i = 0; i < 5; ++i) {
      const int32_t v = greys[i];
      EXPECT_EQ(Run8(look.Pixel(), {v, v, v}), c.out[i]) << "tone " << c.tone << " grey " << v;
    }
  }
}

// Every grey level of the 16-bit loops, every tone, at strengths 84 and 100 and with and without
// protection, against the curves built plainly from the tone table.
TEST(PaperTonerLooks, EveryGreyLevelFollowsTheToneTable) {
  using plaincurve::Curve;
  for (int32_t strength : {84, 100})
    for (int32_t tone = 0; tone < 8; ++tone)
      for (const auto& [sh, hl] : {std::pair<int32_t, int32_t>{0, 0}, {40, 30}}) {
        const int32_t t = 4 * strength - 232;  // both strengths on the slider's top segment
        Curve r, g, b;
        for (Curve* c : {&r, &g, &b}) c->Clamp();
        for (Curve* c : {&r, &g, &b}) c->SmoothMax(3 * sh);
        for (Curve* c : {&r, &g, &b}) c->SmoothMin(3 * hl);
        const auto bulges = [&](int32_t ar, int32_t ag, int32_t ab) {
          r.AddParabola(ar);
          g.AddParabola(ag);
          b.AddParabola(ab);
        };
        const auto lines = [&](int32_t p, int32_t kr, int32_t kg, int32_t kb) {
          r.ApplyLinear(p, kr);
          g.ApplyLinear(p, kg);
          b.ApplyLinear(p, kb);
        };
        switch (tone) {
          case 0:
            lines(2500, 100, 100 + t / 10, 100 + t / 5);
            for (Curve* c : {&r, &g, &b}) c->Clamp();
            for (Curve* c : {&r, &g, &b}) c->Smooth(40);
            break;
          case 1: bulges(15 * t / 10, t / 2, -14 * t / 10), lines(0, 100, 100 - 12 * t / 150, 100 - t / 5); break;
          case 2: bulges(-9 * t / 10, -(t / 2), t); break;
          case 3: bulges(-23 * t / 10, -15 * t / 10, 0), lines(0, 100 - 23 * t / 150, 100 - t / 10, 100); break;
          case 4: bulges(8 * t / 10, t / 5, -6 * t / 10); break;
          case 5: bulges(11 * t / 10, -(t / 10), -14 * t / 10); break;
          case 6: bulges(11 * t / 10, -(t / 10), -14 * t / 10), lines(0, 100, 100 - 7 * t / 150, 100 - t / 5); break;
          case 7: bulges(t / 5, -6 * t / 10, 6 * t / 10); break;
        }
        const PaperLook look(strength, tone, sh, hl);
        int wrong = 0;
        for (int32_t m = 0; m < 2048; ++m) {
          const Rgb want{Out16(r[m]), Out16(g[m]), Out16(b[m])};
          if (Run16(look.Pixel(), {m << 5, m << 5, m << 5}) != want && ++wrong <= 3)
            ADD_FAILURE() << "strength " << strength << " tone " << tone << " protection " << sh << "/" << hl
                          << " grey level " << m;
        }
        EXPECT_EQ(wrong, 0);
      }
}

// ---------------------------------------------------------------------------------------------
// Ink

TEST(InkLooks, Curves) {
  using namespace tav::ink;
  ToneCurve protect, contrast;
  tav::point::BuildProtectionCurve(protect, 60, 0, 6, 6, 3);
  EXPECT_EQ((Rgb{protect.zero[0], protect.zero[1024], protect.zero[2047]}), (Rgb{180, 1063, 2022}));
  tav::point::BuildProtectionCurve(protect, 0, 0, 6, 6, 3);
  for (int32_t x = 0; x < 2048; ++x) ASSERT_EQ(protect.zero[x], x);
  BuildContrastCurve(contrast);
  const int32_t cases[][2] = {{0, 14}, {532, 532}, {1024, 1122}, {1991, 2047}, {4094, 2047}, {-110, 0}, {-2048, 0}};
  for (const auto& c : cases) EXPECT_EQ(contrast.zero[c[0]], c[1]) << c[0];
}

TEST(InkLooks, RecolouringAndMixing) {
  using namespace tav::ink;
  ToneCurve protect, contrast;
  tav::point::BuildProtectionCurve(protect, 0, 0, 6, 6, 3);
  BuildContrastCurve(contrast);
  // Strength 40 gives exactly the recolouring: black becomes 8 x dark, 16-bit white
  // 8 (l - d) 2047 / 2048 + 8 d.
  for (int32_t set = 0; set < kInkSetCount; ++set) {
    const Pixel p(protect.zero, contrast.zero, 40, set);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(p.Recolour(0, c), 8 * kInkSets[set].dark[c]);
      const int32_t d = kInkSets[set].dark[c], l = kInkSets[set].light[c];
      EXPECT_EQ(p.Recolour(2047, c), 8 * (l - d) * 2047 / 2048 + 8 * d);
    }
  }
  // Set "8" exchanges red and green: red follows only the green input, green only the red.
  const Pixel swap(protect.zero, contrast.zero, 80, 7);
  const Rgb a = Run8(swap, {10, 150, 40}), b = Run8(swap, {230, 150, 200});
  EXPECT_EQ(a[0], b[0]);
  const Rgb c = Run8(swap, {90, 10, 40}), d = Run8(swap, {90, 240, 200});
  EXPECT_EQ(c[1], d[1]);
  // Set "9": negative weights change nothing; red comes from the fourth step.
  const Pixel nine(protect.zero, contrast.zero, 40, 8);
  int32_t r = 800, g = 1200, bl = 400;
  nine(r, g, bl);
  const int32_t R = nine.Recolour(800, 0), G = nine.Recolour(1200, 1), B = nine.Recolour(400, 2);
  EXPECT_EQ(r, contrast.zero[60 * G / 100 + 40 * R / 100]);
  EXPECT_EQ(g, contrast.zero[60 * R / 100 + 40 * G / 100]);
  EXPECT_EQ(bl, contrast.zero[30 * R / 100 + 70 * B / 100]);
  // Strength 0 still passes the contrast curve: not the input.
  const Pixel none(protect.zero, contrast.zero, 0, 0);
  EXPECT_NE(Run8(none, {100, 100, 100}), (Rgb{100, 100, 100}));
}


// ---------------------------------------------------------------------------------------------
// Hand-derived values: each colour set, tone and variant checked against numbers worked out on
// paper from its own table row, so a changed entry fails here.

TEST(InkLooks, EachColourSetStretchesBlackAndWhiteOntoItsDarkAndLight) {
  using namespace tav::ink;
  ToneCurve identity;
  identity.Reset();
  // Strength 40 is the recolouring itself: black (0) gives 8 x dark, white (2048) 8 x light.
  const struct {
    int32_t black[3], white[3];
  } kSets[] = {
      {{0, 0, 400}, {2040, 2040, 1640}},      {{640, 320, 160}, {2040, 1880, 1800}},
      {{400, 0, 0}, {2280, 2040, 1640}},      {{160, 160, -160}, {2000, 1760, 2080}},
      {{-240, 280, 400}, {2280, 1840, 1640}}, {{160, 400, -320}, {2280, 1840, 1640}},
      {{400, -320, 160}, {1840, 1720, 2280}}, {{0, 0, 0}, {2040, 2040, 1480}},
      {{0, 0, 0}, {2040, 2040, 1480}},        {{0, 0, 0}, {2040, 1840, 440}},
      {{0, 0, 0}, {1840, 1720, 2280}},
  };
  ASSERT_EQ(int32_t(std::size(kSets)), kInkSetCount);
  for (int32_t set = 0; set < kInkSetCount; ++set) {
    const Pixel p(identity.zero, identity.zero, 40, set);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(p.Recolour(0, c), kSets[set].black[c]) << "set " << set + 1 << " channel " << c;
      EXPECT_EQ(p.Recolour(2048, c), kSets[set].white[c]) << "set " << set + 1 << " channel " << c;
    }
  }
  // The mixing sets on (2048, 1024, 0), between identity curves: recoloured (R, G, B) first, then
  // each weighted step in turn.
  const struct {
    int32_t set;
    Rgb out;
  } kMixes[] = {{7, {1020, 2040, 612}}, {8, {1428, 1632, 612}}, {10, {552, 860, 1288}}};
  for (const auto& m : kMixes) {
    const Pixel p(identity.zero, identity.zero, 40, m.set);
    int32_t r = 2048, g = 1024, b = 0;
    p(r, g, b);
    EXPECT_EQ((Rgb{r, g, b}), m.out) << "set " << m.set + 1;
  }
}

TEST(PaperTonerLooks, EachToneAtMidGrey) {
  // Strength 50 (t = 50), no protection: at the grey level 1024 every bulge adds its full amount,
  // then the tone's lines scale by their slopes, (v x slope + 50) / 100.
  const struct {
    int32_t tone;
    Rgb at1024;
  } kTones[] = {
      {1, {1099, 1007, 859}}, {2, {979, 999, 1074}}, {3, {845, 902, 1024}},  {4, {1064, 1034, 994}},
      {5, {1079, 1019, 954}}, {6, {1079, 999, 859}}, {7, {1034, 994, 1054}},
  };
  for (const auto& c : kTones) {
    const PaperLook look(50, c.tone, 0, 0);
    EXPECT_EQ((Rgb{look.curves[0].zero[1024], look.curves[1].zero[1024], look.curves[2].zero[1024]}), c.at1024)
        << "tone " << c.tone;
  }
}

TEST(PhotoStylizerLooks, EachVaritoneVariantMixesAsWritten) {
  // Identity base and tone curves, strength 30 (spread K = 100, twice the departure from Y2), on
  // (1600, 800, 400): Y = 900 and the desaturated values are (1320, 840, 600).
  ToneCurve identity;
  identity.Reset();
  const struct {
    int32_t variant;
    Rgb out;
  } kVariants[] = {
      {0, {1793, 773, 293}}, {1, {2354, 890, 134}}, {2, {1670, 676, 356}}, {3, {1720, 760, 440}},
      {4, {1731, 999, -87}}, {5, {1838, 538, 378}}, {6, {1895, 837, 55}},  {7, {1740, 780, 300}},
  };
  for (const auto& v : kVariants) {
    const tav::photostyle::Varitone pixel(identity.zero, identity.zero, 30, v.variant);
    int32_t r = 1600, g = 800, b = 400;
    pixel(r, g, b);
    EXPECT_EQ((Rgb{r, g, b}), v.out) << "variant " << v.variant;
  }
}

// The toning looks' variant rows, pinned one term at a time. At the grey input 1024 each finishing
// curve collapses to 1024 + offset + the mean of its rounded parabola: the smoothing's nine taps
// sit symmetrically at 1024, 1024 +- 40 (twice each), +- 80 and +- 120, so the linear part keeps
// 1024 and the midtone split, subtracted below 1024 and added above by equal amounts, cancels. The
// parabola of amount A adds round(A (1 - (d / 1024)^2)) at distance d; Cool Silver's amount is its
// channel amount plus k and its offset half the channel amount, Russet's amount is the channel
// amount and it has no offset. One tap reaches the clamp: the unlisted fifth Cool Silver's blue at
// 1144 comes to 2059 (split included) and is held at 2047, 12 less, so its 1881 becomes 1880.
TEST(PhotoStylizerLooks, EachToningVariantFinishesTheGreyLevelByItsAmounts) {
  using namespace tav::photostyle;
  const struct {
    int32_t style, variant;
    Rgb at1024;
  } kVariants[] = {
      {kCoolSilver, 0, {780, 1094, 1482}}, {kCoolSilver, 1, {800, 1084, 1293}}, {kCoolSilver, 2, {581, 895, 1134}},
      {kCoolSilver, 3, {581, 1194, 1433}}, {kCoolSilver, 4, {581, 1194, 1880}}, {kRusset, 0, {1004, 934, 825}},
      {kRusset, 1, {1064, 905, 696}},      {kRusset, 2, {1143, 1024, 1044}},    {kRusset, 3, {1173, 725, 725}},
  };
  for (const auto& v : kVariants) {
    const PhotoStyle look(v.style, 100, v.variant);
    EXPECT_EQ((Rgb{look.Curve(4)[1024], look.Curve(5)[1024], look.Curve(6)[1024]}), v.at1024)
        << (v.style == kCoolSilver ? "Cool Silver " : "Russet ") << v.variant + 1;
  }
}

// Each variant's colour spread W, through the toning pixel over identity curves at strength 100 on
// (1600, 800, 400): L = (1600 + 2 x 800 + 400) >> 2 = 900, and each channel leaves L by W percent
// of its own departure (700, -100, -500), giving (900 + 7 W, 900 - W, 900 - 5 W).
TEST(PhotoStylizerLooks, EachToningVariantSpreadsTheColoursByItsPercentage) {
  using namespace tav::photostyle;
  const struct {
    int32_t style, variant;
    Rgb out;
  } kSpreads[] = {
      {kCoolSilver, 0, {1180, 860, 700}},  // W 40
      {kCoolSilver, 1, {1250, 850, 650}},  // W 50
      {kCoolSilver, 2, {1075, 875, 775}},  // W 25
      {kCoolSilver, 3, {1810, 770, 250}},  // W 130
      {kCoolSilver, 4, {1460, 820, 500}},  // W 80
      {kRusset, 0, {1075, 875, 775}},      // W 25
      {kRusset, 1, {1250, 850, 650}},      // W 50
      {kRusset, 2, {1180, 860, 700}},      // W 40
      {kRusset, 3, {1180, 860, 700}},      // W 40
  };
  ToneCurve identity;
  const int32_t* curves[kStyleCurves];
  for (const int32_t*& c : curves) c = identity.zero;
  for (const auto& s : kSpreads) {
    const PhotoStyle look(s.style, 100, s.variant);
    const Toning pixel(curves, 100, look.Spread(), false);
    int32_t r = 1600, g = 800, b = 400;
    pixel(r, g, b);
    EXPECT_EQ((Rgb{r, g, b}), s.out) << (s.style == kCoolSilver ? "Cool Silver " : "Russet ") << s.variant + 1;
  }
}

#if defined(__SSE2__)
// Ink's four-lane step against its scalar step for every colour set, strengths across the range
// and random protection curves of 0..2047; every 8-bit pixel at full strength.
TEST(InkPixels, FourLaneStepMatchesTheScalarStep) {
  std::mt19937 rng(67);
  ToneCurve contrast;
  tav::ink::BuildContrastCurve(contrast);
  for (int32_t set = 0; set < tav::ink::kInkSetCount; ++set) {
    for (const int32_t strength : {0, 1, 40, 77, 100}) {
      const pointtest::RandomCurve protect(rng);
      const tav::ink::Pixel pixel(protect.zero(), contrast.zero, strength, set);
      EXPECT_EQ(0, pointtest::LaneMismatches(
                       pixel, pointtest::LaneInputs{strength == 100 && set % 4 == 0 ? 1 : 7, 10000, uint32_t(set), {}}))
          << "set " << set << " strength " << strength;
    }
  }
}
// Saturation Stylizer's two four-lane steps and Pro Contrast's against their scalar steps.
TEST(SaturationStylizerPixels, FourLaneStepsMatchTheScalarSteps) {
  for (int32_t style = -1; style <= 6; ++style) {
    for (const auto& [brightness, saturation] : {std::pair{0, 0}, {50, 100}, {100, 200}, {13, 171}}) {
      const tav::saturation::RemoveBrightness pixel(brightness, saturation, style);
      EXPECT_EQ(0, pointtest::LaneMismatches(
                       pixel, pointtest::LaneInputs{saturation == 200 && style == 1 ? 1 : 6, 10000, uint32_t(style + 1), {}}))
          << "style " << style << " brightness " << brightness << " saturation " << saturation;
    }
  }
  for (const int32_t nudge : {0, 33, 50, 100}) {
    for (const auto& [saturation, brightness] : {std::pair{0, 0}, {100, 100}, {57, 21}}) {
      const tav::saturation::SaturationToBrightness pixel(nudge, saturation, brightness);
      EXPECT_EQ(0, pointtest::LaneMismatches(
                       pixel, pointtest::LaneInputs{nudge == 0 && saturation == 100 ? 1 : 6, 10000, uint32_t(nudge), {}}))
          << "nudge " << nudge << " saturation " << saturation << " brightness " << brightness;
    }
  }
}

TEST(ProContrastPixels, FourLaneStepMatchesTheScalarStep) {
  std::mt19937 rng(79);
  for (int32_t correct = 0; correct <= 100; correct += 4) {
    const pointtest::RandomCurve red(rng), green(rng), blue(rng);
    const tav::procontrast::Pixel pixel(correct, red.zero(), green.zero(), blue.zero());
    EXPECT_EQ(0, pointtest::LaneMismatches(pixel, pointtest::LaneInputs{correct == 100 ? 1 : 6, 20000, uint32_t(correct), {}}))
        << "correct contrast " << correct;
  }
}
// Photo Stylizer's three four-lane steps against their scalar steps: every style and variant
// (unlisted ones too) with the curves PreFilter builds at two protections, then random curves
// with the ends of the strength and spread ranges.
TEST(PhotoStylizerPixels, FourLaneStepsMatchTheScalarSteps) {
  using namespace tav::photostyle;
  struct Look {
    int32_t style, value, variant;
  };
  std::vector<Look> looks;
  for (int32_t v = -1; v <= 7; ++v) looks.push_back({kVaritone, v == 3 ? 100 : 37, v});
  for (int32_t v = -1; v <= 4; ++v) looks.push_back({kCoolIce, v == 0 ? 100 : 50, v});
  for (int32_t v = -1; v <= 5; ++v) looks.push_back({kCoolSilver, v == 1 ? 0 : 100, v});
  for (const int32_t warmth : {0, 55, 100}) looks.push_back({kCopper, warmth == 0 ? 100 : 61, warmth});
  for (int32_t v = -1; v <= 4; ++v) looks.push_back({kRusset, 80, v});
  for (const Look& l : looks) {
    for (const auto& [sh, hl] : {std::pair{0, 0}, {70, 35}}) {
      const PhotoStyle look(l.style, l.value, l.variant, sh, hl);
      // Every 8-bit pixel once per style, a lattice otherwise.
      const bool every = sh == 0 && (l.variant == 0 || (l.style == kCopper && l.variant == 55));
      int64_t wrong = -1;
      look.Apply(
          [&](const auto& pixel, Rgb) {
            wrong = pointtest::LaneMismatches(pixel, pointtest::LaneInputs{every ? 1 : 5, 10000, uint32_t(l.variant + 2), {}});
            return Rgb{};
          },
          Rgb{});
      EXPECT_EQ(0, wrong) << "style " << l.style << " variant " << l.variant << " protections " << sh << "," << hl;
    }
  }
  std::mt19937 rng(89);
  for (int32_t variant = -1; variant <= 7; ++variant) {
    const pointtest::RandomCurve base(rng), tone(rng);
    for (const int32_t strength : {0, 100}) {
      EXPECT_EQ(0, pointtest::LaneMismatches(Varitone(base.zero(), tone.zero(), strength, variant),
                                             pointtest::LaneInputs{6, 20000, uint32_t(variant + 2), {}}))
          << "Varitone variant " << variant << " strength " << strength;
    }
  }
  for (int round = 0; round < 6; ++round) {
    std::vector<pointtest::RandomCurve> curves;
    for (int i = 0; i < kStyleCurves; ++i) curves.emplace_back(rng);
    const int32_t* z[kStyleCurves];
    for (int i = 0; i < kStyleCurves; ++i) z[i] = curves[size_t(i)].zero();
    EXPECT_EQ(0, pointtest::LaneMismatches(CoolIce(z), pointtest::LaneInputs{6, 20000, uint32_t(round), {}}))
        << "Cool Ice round " << round;
    const int32_t strength = round % 3 == 0 ? 0 : round % 3 == 1 ? 100 : 43;
    const int32_t spread = round < 2 ? 130 : round < 4 ? 0 : 25;
    EXPECT_EQ(0, pointtest::LaneMismatches(Toning(z, strength, spread, round % 2 == 0),
                                           pointtest::LaneInputs{6, 20000, uint32_t(round), {}}))
        << "toning round " << round;
  }
}

TEST(PaperTonerPixels, FourLaneStepMatchesTheScalarStep) {
  std::mt19937 rng(83);
  const pointtest::RandomCurve red(rng), green(rng), blue(rng);
  EXPECT_EQ(0, pointtest::LaneMismatches(tav::papertoner::Pixel{red.zero(), green.zero(), blue.zero()},
                                         pointtest::LaneInputs{1, 20000, 83, {}}));
}
#endif

}  // namespace
