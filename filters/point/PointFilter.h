// What the point-filter classes share on top of the frame: the host's cancel query in the form the
// frame asks it, the protection sliders (their twins, their curve, their panel) and the names
// of the thumbnail parameters.
//
// A point filter derives from ipmLUFilter and keeps the six loop members its class names, each a
// one-line call of tav::point::Rows with the class's per-pixel object; its Filter is
// tav::point::DispatchRows over those six (see PointFrame.h).
// PointLoopMembers.h declares and defines the six and the dispatch from one member template.
#ifndef TAV_POINT_FILTER_H
#define TAV_POINT_FILTER_H

#include <string>

#include "ParamTable.h"
#include "PointFrame.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"

namespace tav::point {

// The host record's cancel function, asked once before each output row.
struct HostCancel {
  _tavHost* host;
  bool operator()() const { return host != nullptr && host->cancel != nullptr && host->cancel(host); }
};

// ---- protection sliders ---------------------------------------------------------------------------
// "slider1adv" protects the shadows and "slider2adv" the highlights, 0..100 %; their twins
// "slider1adv_2" and "slider2adv_2" show the same values larger on the advanced page.

inline constexpr const char kProtectShadows[] = "slider1adv";
inline constexpr const char kProtectHighlights[] = "slider2adv";
inline constexpr const char kProtectShadowsTwin[] = "slider1adv_2";
inline constexpr const char kProtectHighlightsTwin[] = "slider2adv_2";

// The protection sliders as parameter-table entries, 0..100 %, with the class's default; the
// twins are tav::params::Twin of these under the twin names.
constexpr tav::params::IntParam ProtectShadowsParam(int32_t def) { return {kProtectShadows, "", 0, 100, def}; }
constexpr tav::params::IntParam ProtectHighlightsParam(int32_t def) { return {kProtectHighlights, "", 0, 100, def}; }

// The four protection entries of a table with the class's defaults: the sliders, then their twins.
struct ProtectionParams {
  tav::params::IntParam shadows, highlights, shadowsTwin, highlightsTwin;
};
constexpr ProtectionParams ProtectionParamsOf(int32_t shadowsDefault, int32_t highlightsDefault) {
  return {ProtectShadowsParam(shadowsDefault), ProtectHighlightsParam(highlightsDefault),
          tav::params::Twin(ProtectShadowsParam(shadowsDefault), kProtectShadowsTwin),
          tav::params::Twin(ProtectHighlightsParam(highlightsDefault), kProtectHighlightsTwin)};
}

// A change of either name of a pair is written to the other; then the base's handling ("Reset").
int UpdateProtectedParameter(ipmLUFilter& filter, IPM_CALL_UPDATEPARAMETER* call);

// The protection curve: identity, a line through 0 of slope 100 - sh / k1 - hl / k2 percent,
// lifted by sh x k3 + k4, a parabola that brings input 1024 back toward 1024 by the distance
// divided by parabolaDivisor (2: halfway, 1: all the way), limited to 0..2047.
// Inline, so that the thumbnails drawn at build time use it without the filter framework.
inline void BuildProtectionCurve(ToneCurve& curve, int shadows, int highlights, int k1, int k2, int k3,
                                 int parabolaDivisor = 2, int k4 = 0) {
  curve.Reset();
  curve.SetLinear(0, 100 - shadows / k1 - highlights / k2);
  curve.Offset(shadows * k3 + k4);
  curve.AddParabola((1024 - curve[1024]) / parabolaDivisor);  // read after the offset
  curve.Clamp();
}

// The protection panel, the last row of a panel: a "LUPTab" tab folded by a twirler, with the
// histogram and the two large sliders on the advanced page and the two small ones on the folded
// page; the defaults are the class's (twins alike). Without twinImages the large sliders carry no
// icon.
std::string ProtectionPanelXml(int shadowsDefault, int highlightsDefault, bool twinImages = true);
inline std::string ProtectionPanelXml(const ProtectionParams& p, bool twinImages = true) {
  return ProtectionPanelXml(p.shadows.defaultValue, p.highlights.defaultValue, twinImages);
}

// ---- panel pieces --------------------------------------------------------------------------------

// A slider element bound to an int parameter: a table entry (see ParamTable.h) or one written
// in place; proposed range only when max > min.
using SliderItem = tav::params::IntParam;
std::string SliderXml(const SliderItem& item);
// A row holding one control element.
std::string RowXml(const std::string& control);

// The four protection entries as a table of their own, in the order most filters write them (the
// sliders, then their twins), for filters that write other values between their own and these.
struct ProtectionTable {
  tav::params::IntParam entries[4];
  constexpr ProtectionTable(int32_t shadowsDefault, int32_t highlightsDefault)
      : entries{ProtectShadowsParam(shadowsDefault), ProtectHighlightsParam(highlightsDefault),
                tav::params::Twin(ProtectShadowsParam(shadowsDefault), kProtectShadowsTwin),
                tav::params::Twin(ProtectHighlightsParam(highlightsDefault), kProtectHighlightsTwin)} {}
  constexpr const tav::params::IntParam& Shadows() const { return entries[0]; }
  constexpr const tav::params::IntParam& Highlights() const { return entries[1]; }
};
inline std::string ProtectionPanelXml(const ProtectionTable& t, bool twinImages = true) {
  return ProtectionPanelXml(t.Shadows().defaultValue, t.Highlights().defaultValue, twinImages);
}
// A label element; the spacing row of the panels is LabelXml("leer", "").
std::string LabelXml(const char* name, const char* text);
// The document around a panel's rows: root "ipm", one "uidescription" with name and help page.
std::string DescriptionXml(const char* name, const std::string& rows);

// ---- thumbnails --------------------------------------------------------------------------------------

// The image parameter of thumbnail `number` (from 1) of a class with `count` thumbnails:
// "popupa" and one digit when count is at most 9, two digits otherwise.
std::string ThumbnailParameterName(int number, int count);

}  // namespace tav::point

#endif  // TAV_POINT_FILTER_H
