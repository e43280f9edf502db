// Radezedazi Radadava: "Remove Brightness" puts one constant brightness under the scaled colour
// differences; "Saturation to Brightness" makes brightness follow the pixel's saturation.
#include "SaturationStylizer.h"

#include <algorithm>
#include <string>

#include "PanelRows.h"
#include "SaturationStylizerPixels.h"

namespace {

// Publishes a two-page panel with its defaults, then runs one of two per-pixel operations over the
// image, chosen by the stored tab. PreFilter copies the host's parameters into members and clamps
// the sliders; Filter hands a table of six row functions to the dispatcher, and each forwards to
// the Rows template, which builds its operation from those members. PreFilter therefore has to run
// before Filter. The thumbnail handles are held from construction to destruction and given to the
// host along with the defaults.
struct IntParam {
  const char* name;
  int32_t def;
};
// In the order of writing the defaults.
constexpr IntParam kTab{"LUPTab", 0};
// The names and defaults from here on are repeated as literals in the panel description below, so
// a change must be made in both places.
constexpr IntParam kRbBrightness{"slider1valRB", 50};
constexpr IntParam kRbSaturation{"slider2valRB", 100};
constexpr IntParam kSbNudge{"slider1valSB", 50};
constexpr IntParam kSbSaturation{"slider2valSB", 50};
constexpr IntParam kSbBrightness{"slider3valSB", 20};
constexpr IntParam kStyle{"popup", 0};
constexpr IntParam kDefaults[] = {kTab, kRbBrightness, kRbSaturation, kSbNudge, kSbSaturation, kSbBrightness, kStyle};

// The constructor adds 0 to 5 to this, so ids 2700 to 2705 have to stay consecutive.
constexpr int32_t kFirstThumbnail = 2700;

const std::string& Description() {
  // Built on the first call and kept for the life of the program, which keeps the pointer handed
  // out by GetUIDescriptionXML valid after that call returns.
  static const std::string xml = [] {
    using namespace tav::point;
    const std::string removeBrightness =
        ThumbnailListRow("@tavLU.RemoveBrightness.slider3", "popup", "popupa", 6) +
        PercentSliderRow("slider2valRB", "@tavLU.RemoveBrightness.slider2", 0, 200, 40, 160, 100) +
        PercentSliderRow("slider1valRB", "@tavLU.RemoveBrightness.slider1", 0, 100, 20, 80, 50);
    const std::string saturationToBrightness =
        PercentSliderRow("slider3valSB", "@tavLU.SaturationToBrightness.slider3", 0, 100, 5, 50, 20) +
        PercentSliderRow("slider2valSB", "@tavLU.SaturationToBrightness.slider2", 0, 100, 20, 80, 50) +
        PercentSliderRow("slider1valSB", "@tavLU.SaturationToBrightness.slider1", 0, 100, 20, 80, 50);
    // Titles and pages are paired by position, so both lists must keep the same order.
    return DescriptionXml("Radezedazi Radadava",
                          StyleTabRow({"@tavLU.SaturationStylizer.Option1", "@tavLU.SaturationStylizer.Option2"},
                                      {removeBrightness, saturationToBrightness}) +
                              SpacerRow());
  }();
  return xml;
}

}  // namespace

SaturationStylizer::SaturationStylizer(_tavHost* host) : ipmLUFilter(host, 0) {
  for (int i = 0; i < 6; ++i) styleBitmaps[i] = GetBitmapHandle(kFirstThumbnail + i);
}

SaturationStylizer::~SaturationStylizer() {
  for (const _tavBitmapHandle* h : styleBitmaps) ReleaseBitmapHandle(h);
}

ipmFilter* SaturationStylizer::Create(_tavHost* host) { return new SaturationStylizer(host); }

int SaturationStylizer::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int SaturationStylizer::GetDefaultParameters() {
  for (const IntParam& p : kDefaults) m_host.setIntParameter(p.name, p.def);
  int status = 0;
  for (int i = 0; i < 6; ++i) {
    // Parameter names count from 1 while the array counts from 0: styleBitmaps[0] goes with number
    // 1 of 6. Each pass overwrites status, so the sixth result is the one returned.
    status = m_host.setBitmapHandleParameter(tav::point::ThumbnailParameterName(i + 1, 6).c_str(), styleBitmaps[i]);
  }
  return status;
}

int SaturationStylizer::PreFilter(IPM_CALL_PREFILTER* call) {
  // A skipped call leaves the members as they were.
  if (call->skip != 0) return 0;
  // Only the last read's status counts.
  m_host.getIntParameter(kTab.name, &tab);
  m_host.getIntParameter(kRbBrightness.name, &rbBrightness);
  m_host.getIntParameter(kRbSaturation.name, &rbSaturation);
  m_host.getIntParameter(kSbNudge.name, &sbNudge);
  m_host.getIntParameter(kSbSaturation.name, &sbSaturation);
  m_host.getIntParameter(kSbBrightness.name, &sbBrightness);
  const int status = m_host.getIntParameter(kStyle.name, &rbStyle);
  // The sliders' ranges: a scripted value cannot overflow the pixel arithmetic. (The style keeps
  // its own rule: any other value is the last arrangement.)
  rbBrightness = std::clamp(rbBrightness, 0, 100);
  // This slider runs to 200 where the others stop at 100: a scripted 250 becomes 200. The tab is
  // not clamped because Rows handles unknown values itself.
  rbSaturation = std::clamp(rbSaturation, 0, 200);
  sbNudge = std::clamp(sbNudge, 0, 100);
  sbSaturation = std::clamp(sbSaturation, 0, 100);
  sbBrightness = std::clamp(sbBrightness, 0, 100);
  return status;
}

// The tab is tested once per call, outside the pixel loop; each case instantiates the frame with
// its own operation type.
template <int32_t Level, typename Sample>
int SaturationStylizer::Rows(IPM_CALL_FILTER* call) {
  using namespace tav::saturation;
  const tav::point::HostCancel cancel{m_host.host};
  switch (tab) {
    case kRemoveBrightness:
      return tav::point::Rows<Level, Sample>(call, cancel, RemoveBrightness(rbBrightness, rbSaturation, rbStyle));
    case kSaturationToBrightness:
      return tav::point::Rows<Level, Sample>(call, cancel, SaturationToBrightness(sbNudge, sbSaturation, sbBrightness));
    default:  // no such page: the input goes through unchanged rather than leaving stale output
      return tav::point::Rows<Level, Sample>(call, cancel, [](int32_t&, int32_t&, int32_t&) {});
  }
}

// These wrappers give each level and sample size a plain member function whose address can go in
// Filter's table.
int SaturationStylizer::FilterRows8(IPM_CALL_FILTER* c) { return Rows<kTavLevelPortable, uint8_t>(c); }
int SaturationStylizer::FilterRows16(IPM_CALL_FILTER* c) { return Rows<kTavLevelPortable, uint16_t>(c); }
int SaturationStylizer::FilterRows8SSE(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE, uint8_t>(c); }
int SaturationStylizer::FilterRows16SSE(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE, uint16_t>(c); }
int SaturationStylizer::FilterRows8SSE2(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE2, uint8_t>(c); }
int SaturationStylizer::FilterRows16SSE2(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE2, uint16_t>(c); }

int SaturationStylizer::Filter(IPM_CALL_FILTER* call) {
  // The table is positional: 8-bit before 16-bit within each level, levels in the order portable,
  // SSE, SSE2. All entries share one signature, so a swapped pair would still compile but process
  // samples at the wrong width.
  return tav::point::DispatchRows<SaturationStylizer, IPM_CALL_FILTER>(
      this, call,
      {&SaturationStylizer::FilterRows8, &SaturationStylizer::FilterRows16, &SaturationStylizer::FilterRows8SSE,
       &SaturationStylizer::FilterRows16SSE, &SaturationStylizer::FilterRows8SSE2,
       &SaturationStylizer::FilterRows16SSE2});
}
