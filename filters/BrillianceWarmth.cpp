// Brilliance/Warmth: three linear gain curves raise red and lower blue (or the reverse); each
// channel is then moved from or towards a weighted luminance and passes its curve again.
#include "BrillianceWarmth.h"

#include "PanelRows.h"

using namespace tav::point;

namespace {

constexpr const char kWarmth[] = "slider1val";      // 0..100 %, default 50
constexpr const char kBrilliance[] = "slider2val";  // 0..100 %, default 50
// Shared by the sliders and GetDefaultParameters, so the panel and the stored defaults agree.
constexpr int kWarmthDefault = 50, kBrillianceDefault = 50;

const std::string& Description() {
  static const std::string xml = [] {
    std::string warmth = SliderXml({kWarmth, "@tavLU.BrillianceWarmth.slider1", 0, 100, kWarmthDefault, "%"});
    // Puts the gradient inside the slider element, just before its closing tag. The tag has 9
    // characters, so in a text of 100 the insertion is at 91. This relies on SliderXml ending
    // exactly with that tag; anything after it would misplace the gradient.
    warmth.insert(warmth.size() - std::string("</slider>").size(),
                  "<gradient><start>70b9ff</start><end>d5aa15</end></gradient>");
    // Brilliance is shown first although its parameter is slider2val; the names do not follow the
    // order on the panel.
    return DescriptionXml("Brilliance/Warmth",
                          PercentSliderRow(kBrilliance, "@tavLU.BrillianceWarmth.slider2", 0, 100, 30, 70,
                                           kBrillianceDefault) +
                              RowXml(warmth) + SpacerRow());
  }();
  return xml;
}

}  // namespace

BrillianceWarmth::BrillianceWarmth(_tavHost* host) : ipmLUFilter(host, 0) {}

BrillianceWarmth::~BrillianceWarmth() = default;

ipmFilter* BrillianceWarmth::Create(_tavHost* host) { return new BrillianceWarmth(host); }

int BrillianceWarmth::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int BrillianceWarmth::GetDefaultParameters() {
  m_host.setIntParameter(kWarmth, kWarmthDefault);
  // Only the status of this second write reaches the caller.
  return m_host.setIntParameter(kBrilliance, kBrillianceDefault);
}

int BrillianceWarmth::PreFilter(IPM_CALL_PREFILTER* call) {
  // A skipped pass keeps the settings and curves of the previous one.
  if (call->skip != 0) return 0;
  tav::tone::ReadClamped(m_host, kWarmth, &warmth, 0, 100);  // only the last read's status counts
  const int status = tav::tone::ReadClamped(m_host, kBrilliance, &brilliance, 0, 100);
  if (status != 0) return status;
  // Only warmth shapes the curves. Brilliance goes to the loops as a plain number through Pixel,
  // so it needs no rebuild of its own.
  tav::tone::BuildWarmthCurves(redCurve, greenCurve, blueCurve, warmth);
  return 0;
}

// Relies on the curves from PreFilter, which must have run first.
tav::tone::BrillianceWarmthPixel BrillianceWarmth::Pixel() const {
  return {redCurve.zero, greenCurve.zero, blueCurve.zero, brilliance};
}

int BrillianceWarmth::Filter(IPM_CALL_FILTER* call) {
  // Keep the order of 8 before 16 bits within each level, from portable up to SSE2; the members
  // share one type, so a swap would still compile.
  return DispatchRows<BrillianceWarmth, IPM_CALL_FILTER>(
      this, call,
      {&BrillianceWarmth::FilterRows8, &BrillianceWarmth::FilterRows16, &BrillianceWarmth::FilterRows8SSE, &BrillianceWarmth::FilterRows16SSE, &BrillianceWarmth::FilterRows8SSE2,
       &BrillianceWarmth::FilterRows16SSE2});
}

// The six loops run the same pixel code and differ only in level and sample type. Pixel is called
// once per call, so one set of curves and one brilliance apply to all its rows.
int BrillianceWarmth::FilterRows8(IPM_CALL_FILTER* c) { return Rows<kTavLevelPortable, uint8_t>(c, Cancel(), Pixel()); }
int BrillianceWarmth::FilterRows16(IPM_CALL_FILTER* c) { return Rows<kTavLevelPortable, uint16_t>(c, Cancel(), Pixel()); }
int BrillianceWarmth::FilterRows8SSE(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE, uint8_t>(c, Cancel(), Pixel()); }
int BrillianceWarmth::FilterRows16SSE(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE, uint16_t>(c, Cancel(), Pixel()); }
int BrillianceWarmth::FilterRows8SSE2(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE2, uint8_t>(c, Cancel(), Pixel()); }
int BrillianceWarmth::FilterRows16SSE2(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE2, uint16_t>(c, Cancel(), Pixel()); }
