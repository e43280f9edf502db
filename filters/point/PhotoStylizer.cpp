// PhotoStylizer (Vivav Edadizor): five toned looks chosen on a style tab, each with its own
// page of controls, curves and per-pixel arithmetic.
#include "PhotoStylizer.h"

#include <iterator>
#include <string>
#include <vector>

#include "PhotoStylizerPixels.h"
#include "PanelRows.h"

namespace {

using namespace tav::photostyle;

using tav::params::Choice;
using tav::params::IntParam;

constexpr tav::point::ProtectionParams kProtect = tav::point::ProtectionParamsOf(0, 0);
// In the order the defaults are written; PreFilter reads the first thirteen in this order. Every
// slider is held to 0..100: beyond it the curves' amounts overflow and Copper's look-ups leave the
// curves. The style and the variants are read as they are: each keeps its own fallback.
constexpr IntParam kParams[] = {
    tav::params::Value("LUPTab", 0, 4, 0),
    {"slider1valV", "@tavLU.PhotoStylerVaritone.slider1", 0, 100, 90, "%", 20, 90},
    Choice("popupV", 7),
    {"slider1valCI", "@tavLU.PhotoStylerCoolIce.slider1", 0, 100, 50, "%", 30, 70},
    Choice("popupCI", 3),
    {"slider1valCS", "@tavLU.PhotoStylerCoolSilver.slider1", 0, 100, 50, "%", 30, 70},
    Choice("popupCS", 3),
    {"slider1valC", "@tavLU.PhotoStylerCopper.slider1", 0, 100, 80, "%", 20, 90},
    {"slider2valC", "@tavLU.PhotoStylerCopper.slider2", 0, 100, 80, "%", 20, 90},
    {"slider1valR", "@tavLU.PhotoStylerRusset.slider1", 0, 100, 80, "%", 20, 90},
    Choice("popupR", 4),
    kProtect.shadows, kProtect.highlights, kProtect.shadowsTwin, kProtect.highlightsTwin,
};
// Stops after the protection highlights, the thirteenth entry. The two twin entries behind it get
// their defaults written but are not read back by PreFilter, so a new parameter to be read has to
// go before them and raise this count.
constexpr int kReadCount = 13;

// Built on the first call and never changed afterwards, so the pointer GetUIDescriptionXML hands
// out stays valid for every instance of the filter.
const std::string& Description() {
  static const std::string xml = [] {
    using namespace tav::point;
    // StyleTabRow pairs labels and pages by position alone, so the pages follow the order of the
    // labels below. The bases here differ from "popupa", so ThumbnailListRow just appends the item
    // number ("popupaV" gives "popupaV1".."popupaV7"); these must equal the names in the
    // Thumbnails tables, under which the bitmaps are set.
    const std::vector<std::string> pages = {
        ThumbnailListRow("@tavLU.PhotoStylerVaritone.slider2", "popupV", "popupaV", 7) +
            SliderRow(kParams, "slider1valV"),
        ThumbnailListRow("@tavLU.PhotoStylerCoolIce.slider2", "popupCI", "popupaCI", 3) +
            SliderRow(kParams, "slider1valCI"),
        ThumbnailListRow("@tavLU.PhotoStylerCoolSilver.slider2", "popupCS", "popupaCS", 3) +
            SliderRow(kParams, "slider1valCS"),
        SliderRow(kParams, "slider2valC") + SliderRow(kParams, "slider1valC"),
        ThumbnailListRow("@tavLU.PhotoStylerRusset.slider2", "popupR", "popupaR", 4) +
            SliderRow(kParams, "slider1valR")};
    return DescriptionXml(
        "Dizor Ovirev: Varitone",
        StyleTabRow({"@tavLU.PhotoStyler.popup1", "@tavLU.PhotoStyler.popup2", "@tavLU.PhotoStyler.popup3",
                     "@tavLU.PhotoStyler.popup4", "@tavLU.PhotoStyler.popup5"},
                    pages) +
            SpacerRow() + ProtectionPanelXml(kProtect));
  }();
  return xml;
}

// The thumbnails of one style's list: image names are the base name and the item number.
struct Thumbnails {
  // Sized for the longest list; shorter lists leave null names at the end, which loops bounded by
  // count do not reach.
  const char* names[7];
  // Ids run on from here in item order: with 2500, "popupaV1" is bitmap 2500 and "popupaV7" is
  // 2506.
  int32_t firstId;
  int32_t count;
};
constexpr Thumbnails kVaritoneThumbs{
    {"popupaV1", "popupaV2", "popupaV3", "popupaV4", "popupaV5", "popupaV6", "popupaV7"}, 2500, 7};
constexpr Thumbnails kCoolIceThumbs{{"popupaCI1", "popupaCI2", "popupaCI3"}, 2200, 3};
constexpr Thumbnails kCoolSilverThumbs{{"popupaCS1", "popupaCS2", "popupaCS3"}, 2300, 3};
constexpr Thumbnails kRussetThumbs{{"popupaR1", "popupaR2", "popupaR3", "popupaR4"}, 2400, 4};

// The loop runs to t.count, not N, so the two have to agree: a larger count would write past the
// array, a smaller one would leave entries unfilled that Release still passes on.
template <size_t N>
void LookUp(const Thumbnails& t, const _tavBitmapHandle* (&handles)[N]) {
  for (int32_t i = 0; i < t.count; ++i) handles[i] = ipmLUFilter::GetBitmapHandle(t.firstId + i);
}

template <size_t N>
void Release(const _tavBitmapHandle* const (&handles)[N]) {
  for (const _tavBitmapHandle* h : handles) ipmLUFilter::ReleaseBitmapHandle(h);
}

// The builders take arrays of curve pointers; these point into the object's own curves, so
// building changes the members in place.
template <size_t N>
void Pointers(ToneCurve (&curves)[N], ToneCurve* (&out)[N]) {
  for (size_t i = 0; i < N; ++i) out[i] = &curves[i];
}

// Hands out pointers to the tables, not copies: the curves must stay alive and unchanged while
// rows are being processed.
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

// Gives back each handle the constructor fetched. They are held until now so that
// GetDefaultParameters can set them any number of times.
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

int PhotoStylizer::GetDefaultParameters() {
  int status = tav::params::WriteDefaults(m_host, kParams);
  // The handle arrays differ in length, so each is held as a plain pointer and its length comes
  // from the matching thumbs.count.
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

// Reads all parameters but builds curves for the chosen style only; the other styles keep whatever
// curves they had. RowsOf picks its curves by the same style field, so the two switches must stay
// in step.
int PhotoStylizer::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  // clang-format off
  int32_t* const fields[kReadCount] = {
      &style,          &varitoneStrength,   &varitoneStyle,   &coolIceBrightness, &coolIceStyle,
      &coolSilverStrength, &coolSilverStyle, &copperStrength, &copperWarmth,      &russetStrength,
      &russetStyle,    &protectShadows,     &protectHighlights};
  // clang-format on
  int status = 0;
  // Entry i of kParams goes to fields[i], so both orders must match. Entries 7 and 8, for example,
  // are Copper's strength and warmth, although its page shows the warmth slider first.
  for (int i = 0; i < kReadCount; ++i) {
    const IntParam& p = kParams[i];
    // An unclamped style of 7, say, stays 7 and takes the default branch both here and in RowsOf.
    status = p.kind == tav::params::ParamKind::Slider ? tav::params::Read(m_host, p, *fields[i])
                                                      : tav::params::ReadAsIs(m_host, p, *fields[i]);
  }
  if (status != 0) return status;  // only the last read counts

  const int32_t sh = protectShadows, hl = protectHighlights;
  switch (style) {
    case kVaritone: {
      ToneCurve* c[kVaritoneCurves];
      Pointers(varitoneCurves, c);
      // Strength and variant are not needed here: RowsOf passes them to the pixel arithmetic.
      BuildVaritone(c, sh, hl);
      break;
    }
    case kCoolIce: {
      ToneCurve* c[kStyleCurves];
      Pointers(coolIceCurves, c);
      // Brightness and variant go wholly into the curves, which is why RowsOf gives CoolIce
      // nothing else.
      BuildCoolIce(c, coolIceBrightness, coolIceStyle, sh, hl);
      break;
    }
    case kCoolSilver: {
      ToneCurve* c[kStyleCurves];
      Pointers(coolSilverCurves, c);
      // The variant also yields a saturation, kept in a member because RowsOf needs it later;
      // Russet works the same way.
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

// Chooses the style once per call, outside the pixel loop, and reads no parameters from the host:
// it works from the fields and curves PreFilter left.
template <int32_t Level, typename Sample>
int PhotoStylizer::RowsOf(IPM_CALL_FILTER* call) {
  const tav::point::HostCancel cancel{m_host.host};
  // Filled only by the styles that have kStyleCurves curves; Varitone passes its two tables
  // directly.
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
      // Copper shares Toning with Cool Silver and Russet, but its spread comes from the warmth
      // slider instead of a stored saturation, and it alone sets the last flag.
      return tav::point::Rows<Level, Sample>(call, cancel, Toning(z, copperStrength, CopperSpread(copperWarmth), true));
    case kRusset:
      Zeros(russetCurves, z);
      return tav::point::Rows<Level, Sample>(call, cancel, Toning(z, russetStrength, russetSaturation, false));
    default:  // no such style: the samples are copied as they are, not through the working values
      return tav::point::WriteThrough(call->src, call->dst, call->rect);
  }
}

int PhotoStylizer::Filter(IPM_CALL_FILTER* call) {
  return DispatchLoopMembers(call);
}

TAV_POINT_LOOP_DEFINITIONS(PhotoStylizer)
