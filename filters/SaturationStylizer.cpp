// Radezedazi Radadava: "Remove Brightness" puts one constant brightness under the scaled colour
// differences; "Saturation to Brightness" makes brightness follow the pixel's saturation.
#include "SaturationStylizer.h"

#include <iterator>

#include "Point2Shared.h"
#include "PointFrame.h"
#include "SaturationStylizerPixels.h"

namespace {

struct IntParam {
  const char* name;
  int32_t def;
};
// In the order of writing the defaults.
constexpr IntParam kTab{"LUPTab", 0};
constexpr IntParam kRbBrightness{"slider1valRB", 50};
constexpr IntParam kRbSaturation{"slider2valRB", 100};
constexpr IntParam kSbNudge{"slider1valSB", 50};
constexpr IntParam kSbSaturation{"slider2valSB", 50};
constexpr IntParam kSbBrightness{"slider3valSB", 20};
constexpr IntParam kStyle{"popup", 0};
constexpr IntParam kDefaults[] = {kTab, kRbBrightness, kRbSaturation, kSbNudge, kSbSaturation, kSbBrightness, kStyle};

constexpr int32_t kFirstThumbnail = 2700;
constexpr const char* kThumbnailNames[6] = {"popupa1", "popupa2", "popupa3", "popupa4", "popupa5", "popupa6"};

const char kPanel[] =
    TAV_PANEL_BEGIN("Radezedazi Radadava")
    "<row><tab name=\"LUPTab\"><control><combobox title=\"Select Style\" alignment=\"center\">"
    "<textitem name=\"stylepopup\" text=\"@tavLU.SaturationStylizer.Option1\"/>"
    "<textitem name=\"stylepopup\" text=\"@tavLU.SaturationStylizer.Option2\"/>"
    "</combobox></control>"
    "<tabpage>"
    TAV_LIST_ROW("@tavLU.RemoveBrightness.slider3",
                 TAV_IMAGE_ITEM("popup", "popupa1", "1") TAV_IMAGE_ITEM("popup", "popupa2", "2")
                 TAV_IMAGE_ITEM("popup", "popupa3", "3") TAV_IMAGE_ITEM("popup", "popupa4", "4")
                 TAV_IMAGE_ITEM("popup", "popupa5", "5") TAV_IMAGE_ITEM("popup", "popupa6", "6"))
    TAV_SLIDER_ROW("slider2valRB", "@tavLU.RemoveBrightness.slider2", "0", "200", "40", "160", "100")
    TAV_SLIDER_ROW("slider1valRB", "@tavLU.RemoveBrightness.slider1", "0", "100", "20", "80", "50")
    "</tabpage><tabpage>"
    TAV_SLIDER_ROW("slider3valSB", "@tavLU.SaturationToBrightness.slider3", "0", "100", "5", "50", "20")
    TAV_SLIDER_ROW("slider2valSB", "@tavLU.SaturationToBrightness.slider2", "0", "100", "20", "80", "50")
    TAV_SLIDER_ROW("slider1valSB", "@tavLU.SaturationToBrightness.slider1", "0", "100", "20", "80", "50")
    "</tabpage></tab></row>"
    TAV_SPACER_ROW
    TAV_PANEL_END;

}  // namespace

SaturationStylizer::SaturationStylizer(_tavHost* host) : ipmLUFilter(host, 0) {
  for (int i = 0; i < 6; ++i) styleBitmaps[i] = GetBitmapHandle(kFirstThumbnail + i);
}

SaturationStylizer::~SaturationStylizer() {
  for (const _tavBitmapHandle* h : styleBitmaps) ReleaseBitmapHandle(h);
}

ipmFilter* SaturationStylizer::Create(_tavHost* host) { return new SaturationStylizer(host); }

int SaturationStylizer::GetUIDescriptionXML(const char** text) {
  *text = kPanel;
  return 0;
}

int SaturationStylizer::GetDefaultParameters() {
  for (const IntParam& p : kDefaults) m_host.setIntParameter(p.name, p.def);
  int status = 0;
  for (int i = 0; i < 6; ++i) status = m_host.setBitmapHandleParameter(kThumbnailNames[i], styleBitmaps[i]);
  return status;
}

int SaturationStylizer::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  // Only the last read's status counts.
  m_host.getIntParameter(kTab.name, &tab);
  m_host.getIntParameter(kRbBrightness.name, &rbBrightness);
  m_host.getIntParameter(kRbSaturation.name, &rbSaturation);
  m_host.getIntParameter(kSbNudge.name, &sbNudge);
  m_host.getIntParameter(kSbSaturation.name, &sbSaturation);
  m_host.getIntParameter(kSbBrightness.name, &sbBrightness);
  return m_host.getIntParameter(kStyle.name, &rbStyle);
}

template <int32_t Level, typename Sample>
int SaturationStylizer::Rows(IPM_CALL_FILTER* call) {
  using namespace tav::saturation;
  const tav::point::HostCancel cancel{m_host.host};
  switch (tab) {
    case kRemoveBrightness:
      return tav::point::Rows<Level, Sample>(call, cancel, RemoveBrightness(rbBrightness, rbSaturation, rbStyle));
    case kSaturationToBrightness:
      return tav::point::Rows<Level, Sample>(call, cancel,
                                             SaturationToBrightness(sbNudge, sbSaturation, sbBrightness));
    default:  // no such page: the input goes through unchanged rather than leaving stale output
      return tav::point::Rows<Level, Sample>(call, cancel, [](int32_t&, int32_t&, int32_t&) {});
  }
}

int SaturationStylizer::FilterRows8(IPM_CALL_FILTER* c) { return Rows<kTavLevelPortable, uint8_t>(c); }
int SaturationStylizer::FilterRows16(IPM_CALL_FILTER* c) { return Rows<kTavLevelPortable, uint16_t>(c); }
int SaturationStylizer::FilterRows8SSE(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE, uint8_t>(c); }
int SaturationStylizer::FilterRows16SSE(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE, uint16_t>(c); }
int SaturationStylizer::FilterRows8SSE2(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE2, uint8_t>(c); }
int SaturationStylizer::FilterRows16SSE2(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE2, uint16_t>(c); }

int SaturationStylizer::Filter(IPM_CALL_FILTER* call) {
  return tav::point::DispatchRows<SaturationStylizer, IPM_CALL_FILTER>(
      this, call,
      {&SaturationStylizer::FilterRows8, &SaturationStylizer::FilterRows16, &SaturationStylizer::FilterRows8SSE,
       &SaturationStylizer::FilterRows16SSE, &SaturationStylizer::FilterRows8SSE2,
       &SaturationStylizer::FilterRows16SSE2});
}
