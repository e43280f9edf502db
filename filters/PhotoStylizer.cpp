// PhotoStylizer (Vivav Edadizor): five toned looks chosen on a style tab, each with its own
// page of controls, curves and per-pixel arithmetic.
#include "PhotoStylizer.h"

#include <algorithm>
#include <iterator>

#include "PhotoStylizerPixels.h"
#include "Point2Shared.h"
#include "PointFrame.h"

namespace tav::photostyle {

// ---------------------------------------------------------------------------------------------
// Curves

int32_t ClampPercent(int32_t v) { return std::clamp(v, 0, 100); }

void BuildBaseCurve(ToneCurve& curve, int32_t style, int32_t sh, int32_t hl) {
  int32_t slope, delta;
  switch (style) {
    case kVaritone:  // the identity over 0..2047 at sh = hl = 30
      slope = 100 - (sh - 30) / 4 - (hl - 30) / 4;
      delta = 3 * sh - 90;
      break;
    case kCoolSilver:  // the identity at sh = hl = 20
      slope = 100 - (sh - 20) / 8 - (hl - 20) / 8;
      delta = (3 * sh - 60) / 2;
      break;
    default:  // Cool Ice, Copper, Russet: the identity at sh = hl = 0
      slope = 100 - sh / 3 - hl / 3;
      delta = 8 * sh;
      break;
  }
  curve.Reset();
  curve.SetLinear(0, slope);
  curve.Offset(delta);
  curve.AddParabola((1024 - curve.zero[1024]) / 2);
  curve.Clamp();
}

void BuildVaritone(ToneCurve* c[kVaritoneCurves], int32_t sh, int32_t hl) {
  BuildBaseCurve(*c[0], kVaritone, sh, hl);
  ToneCurve& t = *c[1];  // a lift of the midtones
  t.Reset();
  t.AddParabola(150);
  t.Clamp();
  t.Smooth(30);
}

namespace {

// A gain line through (300, 300), limited and smoothed.
void GainCurve(ToneCurve& c, int32_t gain, bool split) {
  c.Reset();
  c.SetLinear(300, gain);
  if (split) c.AddMidtoneSplit(300, 1024);
  c.Clamp();
  c.Smooth(200);
  c.Smooth(100);
}

// Lift (1), deepen (2) and flatten (3) curves of the toning styles; f is the flatten slope.
void ToningChannelCurves(ToneCurve* c[kStyleCurves], int32_t f) {
  c[1]->Reset();
  c[1]->AddParabola(150);
  c[1]->Clamp();
  c[2]->Reset();
  c[2]->AddParabola(-150);
  c[2]->Clamp();
  c[3]->Reset();
  c[3]->SetLinear(1024, f);
  c[1]->AddParabola(80);  // after the lift's clamp
  c[3]->Clamp();
}

}  // namespace

void BuildCoolIce(ToneCurve* c[kStyleCurves], int32_t brightness, int32_t variant, int32_t sh, int32_t hl) {
  const int32_t s = brightness + 50;
  CoolIceGains gains{0, 0, 0};
  if (variant >= 0 && variant < int32_t(std::size(kCoolIceGains))) gains = kCoolIceGains[variant];
  const int32_t a = s * gains.red / 100, b = s * gains.green / 100, cc = s * gains.blue / 100;

  BuildBaseCurve(*c[0], kCoolIce, sh, hl);
  c[1]->Reset();
  c[1]->AddParabola(-72);
  c[2]->Reset();
  c[2]->AddParabola(-114);
  c[3]->Reset();
  c[2]->AddParabola(90);  // each parabola rounded on its own, not clamped
  GainCurve(*c[4], a, false);
  GainCurve(*c[5], b, false);
  GainCurve(*c[6], cc, true);
}

void BuildCoolSilver(ToneCurve* c[kStyleCurves], int32_t variant, int32_t sh, int32_t hl, int32_t* spread) {
  BuildBaseCurve(*c[0], kCoolSilver, sh, hl);
  ToningChannelCurves(c, 80);
  CoolSilverVariant v{*spread, 0, 0, 0, 0};  // no such variant: amounts 0, the spread kept
  if (variant >= 0 && variant < int32_t(std::size(kCoolSilverVariants))) v = kCoolSilverVariants[variant];
  const int32_t amounts[3] = {v.red, v.green, v.blue};
  for (int i = 0; i < 3; ++i) {
    ToneCurve& f = *c[4 + i];
    f.Reset();
    f.AddParabola(amounts[i] + v.k);
    f.Offset(amounts[i] / 2);
    f.AddMidtoneSplit(150, 1024);
    f.Clamp();
    f.Smooth(80);
  }
  *spread = v.spread;
}

void BuildCopper(ToneCurve* c[kStyleCurves], int32_t sh, int32_t hl) {
  BuildBaseCurve(*c[0], kCopper, sh, hl);
  ToningChannelCurves(c, 50);
  for (int i = 0; i < 2; ++i) {
    ToneCurve& f = *c[4 + i];
    f.Reset();
    f.AddMidtoneSplit(250, 1024);
    f.Clamp();
    f.Smooth(80);
  }
  ToneCurve& blue = *c[6];
  blue.Reset();
  blue.AddParabola(-200);
  blue.Offset(-100);
  blue.AddMidtoneSplit(250, 1024);
  blue.Clamp();
  blue.Smooth(80);
}

void BuildRusset(ToneCurve* c[kStyleCurves], int32_t variant, int32_t sh, int32_t hl, int32_t* spread) {
  BuildBaseCurve(*c[0], kRusset, sh, hl);
  ToningChannelCurves(c, 80);
  RussetVariant v{*spread, 0, 0, 0};  // no such variant: amounts 0, the spread kept
  if (variant >= 0 && variant < int32_t(std::size(kRussetVariants))) v = kRussetVariants[variant];
  const int32_t amounts[3] = {v.red, v.green, v.blue};
  for (int i = 0; i < 3; ++i) {
    ToneCurve& f = *c[4 + i];
    f.Reset();
    f.AddParabola(amounts[i]);
    f.AddMidtoneSplit(250, 1024);
    f.Clamp();
    f.Smooth(80);
  }
  *spread = v.spread;
}

}  // namespace tav::photostyle

// ---------------------------------------------------------------------------------------------
// The filter

namespace {

using namespace tav::photostyle;

struct IntParam {
  const char* name;
  int32_t def;
};
// In the order of writing the defaults; PreFilter reads the first thirteen in this order.
constexpr IntParam kDefaults[] = {
    {"LUPTab", 0},       {"slider1valV", 90}, {"popupV", 0},     {"slider1valCI", 50}, {"popupCI", 0},
    {"slider1valCS", 50}, {"popupCS", 0},     {"slider1valC", 80}, {"slider2valC", 80}, {"slider1valR", 80},
    {"popupR", 0},       {"slider1adv", 0},   {"slider2adv", 0}, {"slider1adv_2", 0},  {"slider2adv_2", 0}};
constexpr int kReadCount = 13;

#define TAV_STYLE_ITEM(NAME, N) TAV_IMAGE_ITEM("popup" NAME, "popupa" NAME N, N)

const char kPanel[] =
    TAV_PANEL_BEGIN("Dizor Ovirev: Varitone")
    "<row><tab name=\"LUPTab\"><control><combobox title=\"Select Style\" alignment=\"center\">"
    "<textitem name=\"stylepopup\" text=\"@tavLU.PhotoStyler.popup1\"/>"
    "<textitem name=\"stylepopup\" text=\"@tavLU.PhotoStyler.popup2\"/>"
    "<textitem name=\"stylepopup\" text=\"@tavLU.PhotoStyler.popup3\"/>"
    "<textitem name=\"stylepopup\" text=\"@tavLU.PhotoStyler.popup4\"/>"
    "<textitem name=\"stylepopup\" text=\"@tavLU.PhotoStyler.popup5\"/>"
    "</combobox></control>"
    "<tabpage>"
    TAV_LIST_ROW("@tavLU.PhotoStylerVaritone.slider2",
                 TAV_STYLE_ITEM("V", "1") TAV_STYLE_ITEM("V", "2") TAV_STYLE_ITEM("V", "3") TAV_STYLE_ITEM("V", "4")
                 TAV_STYLE_ITEM("V", "5") TAV_STYLE_ITEM("V", "6") TAV_STYLE_ITEM("V", "7"))
    TAV_SLIDER_ROW("slider1valV", "@tavLU.PhotoStylerVaritone.slider1", "0", "100", "20", "90", "90")
    "</tabpage><tabpage>"
    TAV_LIST_ROW("@tavLU.PhotoStylerCoolIce.slider2",
                 TAV_STYLE_ITEM("CI", "1") TAV_STYLE_ITEM("CI", "2") TAV_STYLE_ITEM("CI", "3"))
    TAV_SLIDER_ROW("slider1valCI", "@tavLU.PhotoStylerCoolIce.slider1", "0", "100", "30", "70", "50")
    "</tabpage><tabpage>"
    TAV_LIST_ROW("@tavLU.PhotoStylerCoolSilver.slider2",
                 TAV_STYLE_ITEM("CS", "1") TAV_STYLE_ITEM("CS", "2") TAV_STYLE_ITEM("CS", "3"))
    TAV_SLIDER_ROW("slider1valCS", "@tavLU.PhotoStylerCoolSilver.slider1", "0", "100", "30", "70", "50")
    "</tabpage><tabpage>"
    TAV_SLIDER_ROW("slider2valC", "@tavLU.PhotoStylerCopper.slider2", "0", "100", "20", "90", "80")
    TAV_SLIDER_ROW("slider1valC", "@tavLU.PhotoStylerCopper.slider1", "0", "100", "20", "90", "80")
    "</tabpage><tabpage>"
    TAV_LIST_ROW("@tavLU.PhotoStylerRusset.slider2",
                 TAV_STYLE_ITEM("R", "1") TAV_STYLE_ITEM("R", "2") TAV_STYLE_ITEM("R", "3") TAV_STYLE_ITEM("R", "4"))
    TAV_SLIDER_ROW("slider1valR", "@tavLU.PhotoStylerRusset.slider1", "0", "100", "20", "90", "80")
    "</tabpage></tab></row>"
    TAV_SPACER_ROW
    TAV_PROTECTION_ROW("0")
    TAV_PANEL_END;

#undef TAV_STYLE_ITEM

// The thumbnails of one style's list: image names are the base name and the item number.
struct Thumbnails {
  const char* names[7];
  int32_t firstId;
  int32_t count;
};
constexpr Thumbnails kVaritoneThumbs{
    {"popupaV1", "popupaV2", "popupaV3", "popupaV4", "popupaV5", "popupaV6", "popupaV7"}, 2500, 7};
constexpr Thumbnails kCoolIceThumbs{{"popupaCI1", "popupaCI2", "popupaCI3"}, 2200, 3};
constexpr Thumbnails kCoolSilverThumbs{{"popupaCS1", "popupaCS2", "popupaCS3"}, 2300, 3};
constexpr Thumbnails kRussetThumbs{{"popupaR1", "popupaR2", "popupaR3", "popupaR4"}, 2400, 4};

template <size_t N>
void LookUp(const Thumbnails& t, const _tavBitmapHandle* (&handles)[N]) {
  for (int32_t i = 0; i < t.count; ++i) handles[i] = ipmLUFilter::GetBitmapHandle(t.firstId + i);
}

template <size_t N>
void Release(const _tavBitmapHandle* const (&handles)[N]) {
  for (const _tavBitmapHandle* h : handles) ipmLUFilter::ReleaseBitmapHandle(h);
}

template <size_t N>
void Pointers(ToneCurve (&curves)[N], ToneCurve* (&out)[N]) {
  for (size_t i = 0; i < N; ++i) out[i] = &curves[i];
}

template <size_t N>
void Zeros(const ToneCurve (&curves)[N], const int32_t* (&out)[N]) {
  for (size_t i = 0; i < N; ++i) out[i] = curves[i].zero;
}

}  // namespace

PhotoStylizer::PhotoStylizer(_tavHost* host) : ipmLUFilter(host, 1) {
  LookUp(kVaritoneThumbs, varitoneBitmaps);
  LookUp(kCoolIceThumbs, coolIceBitmaps);
  LookUp(kCoolSilverThumbs, coolSilverBitmaps);
  LookUp(kRussetThumbs, russetBitmaps);
}

PhotoStylizer::~PhotoStylizer() {
  Release(varitoneBitmaps);
  Release(coolIceBitmaps);
  Release(coolSilverBitmaps);
  Release(russetBitmaps);
}

ipmFilter* PhotoStylizer::Create(_tavHost* host) { return new PhotoStylizer(host); }

int PhotoStylizer::GetUIDescriptionXML(const char** text) {
  *text = kPanel;
  return 0;
}

int PhotoStylizer::GetDefaultParameters() {
  int status = 0;
  for (const IntParam& p : kDefaults) status = m_host.setIntParameter(p.name, p.def);
  const struct {
    const Thumbnails& thumbs;
    const _tavBitmapHandle* const* handles;
  } lists[] = {{kVaritoneThumbs, varitoneBitmaps},
               {kCoolIceThumbs, coolIceBitmaps},
               {kCoolSilverThumbs, coolSilverBitmaps},
               {kRussetThumbs, russetBitmaps}};
  for (const auto& l : lists) {
    for (int32_t i = 0; i < l.thumbs.count; ++i) status = m_host.setBitmapHandleParameter(l.thumbs.names[i], l.handles[i]);
  }
  return status;
}

int PhotoStylizer::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) {
  MirrorParameter(call, "slider1adv", "slider1adv_2");
  MirrorParameter(call, "slider2adv", "slider2adv_2");
  ipmLUFilter::UpdateParameter(call);
  return 0;
}

int PhotoStylizer::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  int32_t* const fields[kReadCount] = {&style,           &varitoneStrength, &varitoneStyle,      &coolIceBrightness,
                                       &coolIceStyle,    &coolSilverStrength, &coolSilverStyle,  &copperStrength,
                                       &copperWarmth,    &russetStrength,   &russetStyle,        &protectShadows,
                                       &protectHighlights};
  int status = 0;
  for (int i = 0; i < kReadCount; ++i) status = m_host.getIntParameter(kDefaults[i].name, fields[i]);
  // Copper blends and looks up again: beyond 0..100 its look-ups leave the curves.
  copperStrength = ClampPercent(copperStrength);
  copperWarmth = ClampPercent(copperWarmth);
  if (status != 0) return status;  // only the last read counts

  const int32_t sh = protectShadows, hl = protectHighlights;
  switch (style) {
    case kVaritone: {
      ToneCurve* c[kVaritoneCurves];
      Pointers(varitoneCurves, c);
      BuildVaritone(c, sh, hl);
      break;
    }
    case kCoolIce: {
      ToneCurve* c[kStyleCurves];
      Pointers(coolIceCurves, c);
      BuildCoolIce(c, coolIceBrightness, coolIceStyle, sh, hl);
      break;
    }
    case kCoolSilver: {
      ToneCurve* c[kStyleCurves];
      Pointers(coolSilverCurves, c);
      BuildCoolSilver(c, coolSilverStyle, sh, hl, &coolSilverSaturation);
      break;
    }
    case kCopper: {
      ToneCurve* c[kStyleCurves];
      Pointers(copperCurves, c);
      BuildCopper(c, sh, hl);
      break;
    }
    case kRusset: {
      ToneCurve* c[kStyleCurves];
      Pointers(russetCurves, c);
      BuildRusset(c, russetStyle, sh, hl, &russetSaturation);
      break;
    }
    default:  // no such style: nothing to build
      break;
  }
  return 0;
}

template <int32_t Level, typename Sample>
int PhotoStylizer::Rows(IPM_CALL_FILTER* call) {
  const tav::point::HostCancel cancel{m_host.host};
  const int32_t* z[kStyleCurves];
  switch (style) {
    case kVaritone:
      return tav::point::Rows<Level, Sample>(
          call, cancel, Varitone(varitoneCurves[0].zero, varitoneCurves[1].zero, varitoneStrength, varitoneStyle));
    case kCoolIce:
      Zeros(coolIceCurves, z);
      return tav::point::Rows<Level, Sample>(call, cancel, CoolIce(z));
    case kCoolSilver:
      Zeros(coolSilverCurves, z);
      return tav::point::Rows<Level, Sample>(call, cancel,
                                             Toning(z, coolSilverStrength, coolSilverSaturation, false));
    case kCopper:
      Zeros(copperCurves, z);
      return tav::point::Rows<Level, Sample>(call, cancel,
                                             Toning(z, copperStrength, CopperSpread(copperWarmth), true));
    case kRusset:
      Zeros(russetCurves, z);
      return tav::point::Rows<Level, Sample>(call, cancel, Toning(z, russetStrength, russetSaturation, false));
    default:  // no such style: the input goes through unchanged rather than leaving stale output
      return tav::point::Rows<Level, Sample>(call, cancel, [](int32_t&, int32_t&, int32_t&) {});
  }
}

int PhotoStylizer::FilterRows8(IPM_CALL_FILTER* c) { return Rows<kTavLevelPortable, uint8_t>(c); }
int PhotoStylizer::FilterRows16(IPM_CALL_FILTER* c) { return Rows<kTavLevelPortable, uint16_t>(c); }
int PhotoStylizer::FilterRows8SSE(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE, uint8_t>(c); }
int PhotoStylizer::FilterRows16SSE(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE, uint16_t>(c); }
int PhotoStylizer::FilterRows8SSE2(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE2, uint8_t>(c); }
int PhotoStylizer::FilterRows16SSE2(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE2, uint16_t>(c); }

int PhotoStylizer::Filter(IPM_CALL_FILTER* call) {
  return tav::point::DispatchRows<PhotoStylizer, IPM_CALL_FILTER>(
      this, call,
      {&PhotoStylizer::FilterRows8, &PhotoStylizer::FilterRows16, &PhotoStylizer::FilterRows8SSE,
       &PhotoStylizer::FilterRows16SSE, &PhotoStylizer::FilterRows8SSE2, &PhotoStylizer::FilterRows16SSE2});
}
