// PhotoStylizer (Vivav Edadizor): five toned looks chosen on a style tab, each with its own
// page of controls, curves and per-pixel arithmetic.
#include "PhotoStylizer.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "PhotoStylizerPixels.h"
#include "PanelRows.h"

namespace {

using namespace tav::photostyle;

struct IntParam {
  const char* name;
  int32_t def;
};
// In the order of writing the defaults; PreFilter reads the first thirteen in this order.
constexpr IntParam kDefaults[] = {{"LUPTab", 0},       {"slider1valV", 90},  {"popupV", 0},      {"slider1valCI", 50},
                                  {"popupCI", 0},      {"slider1valCS", 50}, {"popupCS", 0},     {"slider1valC", 80},
                                  {"slider2valC", 80}, {"slider1valR", 80},  {"popupR", 0},      {"slider1adv", 0},
                                  {"slider2adv", 0},   {"slider1adv_2", 0},  {"slider2adv_2", 0}};
// Leaves out the last two entries of kDefaults, the "_2" twins of the protection sliders, which
// are written as defaults but not read back in PreFilter.
constexpr int kReadCount = 13;

// Built on the first call and kept in a function-local static, so the c_str() pointer that
// GetUIDescriptionXML hands out stays valid afterwards.
const std::string& Description() {
  static const std::string xml = [] {
    using namespace tav::point;
    // One page per tab label, in the same order as the labels below. Copper has no thumbnail list
    // but two sliders, with "slider2valC" placed above "slider1valC". The last number of each
    // slider row repeats that parameter's value in kDefaults, so the two have to be changed
    // together.
    const std::vector<std::string> pages = {
        ThumbnailListRow("@tavLU.PhotoStylerVaritone.slider2", "popupV", "popupaV", 7) +
            PercentSliderRow("slider1valV", "@tavLU.PhotoStylerVaritone.slider1", 0, 100, 20, 90, 90),
        ThumbnailListRow("@tavLU.PhotoStylerCoolIce.slider2", "popupCI", "popupaCI", 3) +
            PercentSliderRow("slider1valCI", "@tavLU.PhotoStylerCoolIce.slider1", 0, 100, 30, 70, 50),
        ThumbnailListRow("@tavLU.PhotoStylerCoolSilver.slider2", "popupCS", "popupaCS", 3) +
            PercentSliderRow("slider1valCS", "@tavLU.PhotoStylerCoolSilver.slider1", 0, 100, 30, 70, 50),
        PercentSliderRow("slider2valC", "@tavLU.PhotoStylerCopper.slider2", 0, 100, 20, 90, 80) +
            PercentSliderRow("slider1valC", "@tavLU.PhotoStylerCopper.slider1", 0, 100, 20, 90, 80),
        ThumbnailListRow("@tavLU.PhotoStylerRusset.slider2", "popupR", "popupaR", 4) +
            PercentSliderRow("slider1valR", "@tavLU.PhotoStylerRusset.slider1", 0, 100, 20, 90, 80)};
    return DescriptionXml(
        "Dizor Ovirev: Varitone",
        StyleTabRow({"@tavLU.PhotoStyler.popup1", "@tavLU.PhotoStyler.popup2", "@tavLU.PhotoStyler.popup3",
                     "@tavLU.PhotoStyler.popup4", "@tavLU.PhotoStyler.popup5"},
                    pages) +
            SpacerRow() + ProtectionPanelXml(0, 0));
  }();
  return xml;
}

// The thumbnails of one style's list: image names are the base name and the item number.
struct Thumbnails {
  // Sized for the longest list, Varitone's seven. Shorter lists leave the remaining entries null,
  // so loops have to stop at count.
  const char* names[7];
  // Ids run on from this one without gaps: Cool Ice with 2200 and count 3 covers 2200 to 2202.
  int32_t firstId;
  int32_t count;
};
constexpr Thumbnails kVaritoneThumbs{
    {"popupaV1", "popupaV2", "popupaV3", "popupaV4", "popupaV5", "popupaV6", "popupaV7"}, 2500, 7};
constexpr Thumbnails kCoolIceThumbs{{"popupaCI1", "popupaCI2", "popupaCI3"}, 2200, 3};
constexpr Thumbnails kCoolSilverThumbs{{"popupaCS1", "popupaCS2", "popupaCS3"}, 2300, 3};
constexpr Thumbnails kRussetThumbs{{"popupaR1", "popupaR2", "popupaR3", "popupaR4"}, 2400, 4};

// Fills the first t.count handles. Nothing checks count against N, so the array must be at least
// as long as the list.
template <size_t N>
void LookUp(const Thumbnails& t, const _tavBitmapHandle* (&handles)[N]) {
  for (int32_t i = 0; i < t.count; ++i) handles[i] = ipmLUFilter::GetBitmapHandle(t.firstId + i);
}

// Goes by the array's length, not by a Thumbnails count: an array longer than its list would pass
// on entries that LookUp never filled.
template <size_t N>
void Release(const _tavBitmapHandle* const (&handles)[N]) {
  for (const _tavBitmapHandle* h : handles) ipmLUFilter::ReleaseBitmapHandle(h);
}

// Both arrays share N, so a curve array whose length differs from that of the pointer array a
// builder expects does not compile.
template <size_t N>
void Pointers(ToneCurve (&curves)[N], ToneCurve* (&out)[N]) {
  for (size_t i = 0; i < N; ++i) out[i] = &curves[i];
}

// Collects borrowed pointers into the curves' tables; nothing is copied, so the curves must stay
// alive and unchanged while the pointers are in use.
template <size_t N>
void Zeros(const ToneCurve (&curves)[N], const int32_t* (&out)[N]) {
  for (size_t i = 0; i < N; ++i) out[i] = curves[i].zero;
}

}  // namespace

// Each list looked up here has its matching Release in the destructor; a new style with thumbnails
// needs both, plus an entry in GetDefaultParameters.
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
  *text = Description().c_str();
  return 0;
}

// The status is overwritten by each write, so the caller sees only that of the last Russet
// thumbnail.
int PhotoStylizer::GetDefaultParameters() {
  int status = 0;
  for (const IntParam& p : kDefaults) status = m_host.setIntParameter(p.name, p.def);
  // The handle arrays may differ in length, so each is viewed through a plain pointer and bounded
  // by its list's count, which lets one loop serve all four.
  const struct {
    const Thumbnails& thumbs;
    const _tavBitmapHandle* const* handles;
  } lists[] = {{kVaritoneThumbs, varitoneBitmaps},
               {kCoolIceThumbs, coolIceBitmaps},
               {kCoolSilverThumbs, coolSilverBitmaps},
               {kRussetThumbs, russetBitmaps}};
  for (const auto& l : lists) {
    for (int32_t i = 0; i < l.thumbs.count; ++i)
      status = m_host.setBitmapHandleParameter(l.thumbs.names[i], l.handles[i]);
  }
  return status;
}

int PhotoStylizer::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) {
  return tav::point::UpdateProtectedParameter(*this, call);
}

// Reads the parameters of all five styles but builds curves only for the chosen one. Rows switches
// on the same style field, so a change of style needs another call here before filtering.
int PhotoStylizer::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  // clang-format off
  int32_t* const fields[kReadCount] = {
      &style,          &varitoneStrength,   &varitoneStyle,   &coolIceBrightness, &coolIceStyle,
      &coolSilverStrength, &coolSilverStyle, &copperStrength, &copperWarmth,      &russetStrength,
      &russetStyle,    &protectShadows,     &protectHighlights};
  // clang-format on
  int status = 0;
  // Pairs the two arrays by index: entry 7, "slider1valC", goes to copperStrength and entry 8,
  // "slider2valC", to copperWarmth. An entry inserted in one array but not the other would shift
  // every later value into the wrong field.
  for (int i = 0; i < kReadCount; ++i) status = m_host.getIntParameter(kDefaults[i].name, fields[i]);
  // Every slider is 0..100 on the panel: beyond it the curves' amounts overflow and Copper's
  // look-ups leave the curves. (Style and variant indexes keep their own fallbacks.)
  for (int32_t* v : {&varitoneStrength, &coolIceBrightness, &coolSilverStrength, &copperStrength, &copperWarmth,
                     &russetStrength, &protectShadows, &protectHighlights}) {
    *v = ClampPercent(*v);
  }
  // Comes after the clamping, so the percentages are in range even on this early return; the
  // curves then stay as they were.
  if (status != 0) return status;  // only the last read counts

  const int32_t sh = protectShadows, hl = protectHighlights;
  switch (style) {
    // Only the protection shapes these curves. Strength and variant are applied per pixel, when
    // Rows passes them to Varitone.
    case kVaritone: {
      ToneCurve* c[kVaritoneCurves];
      Pointers(varitoneCurves, c);
      BuildVaritone(c, sh, hl);
      break;
    }
    // Here brightness and variant go into the curves themselves, which is why Rows gives CoolIce
    // nothing but the tables.
    case kCoolIce: {
      ToneCurve* c[kStyleCurves];
      Pointers(coolIceCurves, c);
      BuildCoolIce(c, coolIceBrightness, coolIceStyle, sh, hl);
      break;
    }
    // Besides the curves, the builder fills coolSilverSaturation, which Rows later passes to
    // Toning. It is a result kept between the two calls, not a host parameter. Russet works the
    // same way with russetSaturation.
    case kCoolSilver: {
      ToneCurve* c[kStyleCurves];
      Pointers(coolSilverCurves, c);
      BuildCoolSilver(c, coolSilverStyle, sh, hl, &coolSilverSaturation);
      break;
    }
    // The curves depend on the protection alone; strength and warmth enter in Rows.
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

// Picks the pixel arithmetic once per call, outside the pixel loop, so each style gets its own
// instance of the shared row loop. The arithmetic objects are given pointers into the curve
// members, which PreFilter must have built for this style.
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
      return tav::point::Rows<Level, Sample>(call, cancel, Toning(z, coolSilverStrength, coolSilverSaturation, false));
    case kCopper:
      Zeros(copperCurves, z);
      // Copper shares Toning with Cool Silver and Russet, but its third argument is derived from
      // the warmth slider instead of coming from the curve builder, and it alone sets the last
      // flag.
      return tav::point::Rows<Level, Sample>(call, cancel, Toning(z, copperStrength, CopperSpread(copperWarmth), true));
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

// The order is 8-bit then 16-bit for each level, from portable through SSE to SSE2, and the list
// is taken by position.
int PhotoStylizer::Filter(IPM_CALL_FILTER* call) {
  return tav::point::DispatchRows<PhotoStylizer, IPM_CALL_FILTER>(
      this, call,
      {&PhotoStylizer::FilterRows8, &PhotoStylizer::FilterRows16, &PhotoStylizer::FilterRows8SSE,
       &PhotoStylizer::FilterRows16SSE, &PhotoStylizer::FilterRows8SSE2, &PhotoStylizer::FilterRows16SSE2});
}
