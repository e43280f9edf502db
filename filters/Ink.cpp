// Ink: recolours the picture with one of eleven colour sets, weighed against the input by the
// strength, between a protection curve on the input and a fixed contrast curve on the output.
#include "Ink.h"

#include "InkPixels.h"
#include "Point2Shared.h"
#include "PointFrame.h"

namespace tav::ink {

// ---------------------------------------------------------------------------------------------
// Curves

void BuildProtectCurve(ToneCurve& curve, int32_t sh, int32_t hl) {
  curve.Reset();
  curve.SetLinear(0, 100 - sh / 6 - hl / 6);
  curve.Offset(3 * sh);
  curve.AddParabola((1024 - curve.zero[1024]) / 2);
  curve.Clamp();
}

void BuildContrastCurve(ToneCurve& curve) {
  curve.Reset();
  curve.SetLinear(532, 120);
  curve.Clamp();
  curve.Smooth(100);
  curve.Smooth(50);
}

}  // namespace tav::ink

// ---------------------------------------------------------------------------------------------
// The filter

namespace {

struct IntParam {
  const char* name;
  int32_t def;
};
// In the order of writing the defaults.
constexpr IntParam kDefaults[] = {{"slider1val", 80}, {"popup", 0},        {"slider1adv", 0},
                                  {"slider2adv", 0},  {"slider1adv_2", 0}, {"slider2adv_2", 0}};
constexpr int32_t kFirstThumbnail = 3400;
constexpr const char* kThumbnailNames[tav::ink::kInkSetCount] = {
    "popupa01", "popupa02", "popupa03", "popupa04", "popupa05", "popupa06",
    "popupa07", "popupa08", "popupa09", "popupa10", "popupa11"};

const char kPanel[] =
    TAV_PANEL_BEGIN("Ink")
    TAV_LIST_ROW("@tavLU.Ink.slider2",
                 TAV_IMAGE_ITEM("popup", "popupa01", "1") TAV_IMAGE_ITEM("popup", "popupa02", "2")
                 TAV_IMAGE_ITEM("popup", "popupa03", "3") TAV_IMAGE_ITEM("popup", "popupa04", "4")
                 TAV_IMAGE_ITEM("popup", "popupa05", "5") TAV_IMAGE_ITEM("popup", "popupa06", "6")
                 TAV_IMAGE_ITEM("popup", "popupa07", "7") TAV_IMAGE_ITEM("popup", "popupa08", "8")
                 TAV_IMAGE_ITEM("popup", "popupa09", "9") TAV_IMAGE_ITEM("popup", "popupa10", "10")
                 TAV_IMAGE_ITEM("popup", "popupa11", "11"))
    TAV_SLIDER_ROW("slider1val", "@tavLU.Ink.slider1", "0", "100", "35", "95", "80")
    TAV_SPACER_ROW
    TAV_PROTECTION_ROW("0")
    TAV_PANEL_END;

}  // namespace

Ink::Ink(_tavHost* host) : ipmLUFilter(host, 1) {
  for (int i = 0; i < tav::ink::kInkSetCount; ++i) colorSetBitmaps[i] = GetBitmapHandle(kFirstThumbnail + i);
}

Ink::~Ink() = default;

ipmFilter* Ink::Create(_tavHost* host) { return new Ink(host); }

int Ink::GetUIDescriptionXML(const char** text) {
  *text = kPanel;
  return 0;
}

int Ink::GetDefaultParameters() {
  for (const IntParam& p : kDefaults) m_host.setIntParameter(p.name, p.def);
  int status = 0;
  for (int i = 0; i < tav::ink::kInkSetCount; ++i) {
    status = m_host.setBitmapHandleParameter(kThumbnailNames[i], colorSetBitmaps[i]);
  }
  return status;
}

int Ink::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) {
  MirrorParameter(call, "slider1adv", "slider1adv_2");
  MirrorParameter(call, "slider2adv", "slider2adv_2");
  ipmLUFilter::UpdateParameter(call);
  return 0;
}

int Ink::PreFilter(IPM_CALL_PREFILTER* call) {
  using namespace tav::ink;
  if (call->skip != 0) return 0;
  m_host.getIntParameter("slider1val", &strength);
  m_host.getIntParameter("popup", &colorSet);
  // A colour set outside the table or a strength beyond 0..100 would read past the ink table or
  // the contrast curve.
  strength = ClampStrength(strength);
  colorSet = ClampColorSet(colorSet);
  m_host.getIntParameter("slider1adv", &protectShadows);
  const int status = m_host.getIntParameter("slider2adv", &protectHighlights);
  if (status != 0) return status;  // only the last read counts
  BuildProtectCurve(protectCurve, protectShadows, protectHighlights);
  BuildContrastCurve(contrastCurve);
  return 0;
}

template <int32_t Level, typename Sample>
int Ink::Rows(IPM_CALL_FILTER* call) {
  const tav::ink::Pixel pixel(protectCurve.zero, contrastCurve.zero, strength, colorSet);
  return tav::point::Rows<Level, Sample>(call, tav::point::HostCancel{m_host.host}, pixel);
}

int Ink::FilterRows8(IPM_CALL_FILTER* c) { return Rows<kTavLevelPortable, uint8_t>(c); }
int Ink::FilterRows16(IPM_CALL_FILTER* c) { return Rows<kTavLevelPortable, uint16_t>(c); }
int Ink::FilterRows8SSE(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE, uint8_t>(c); }
int Ink::FilterRows16SSE(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE, uint16_t>(c); }
int Ink::FilterRows8SSE2(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE2, uint8_t>(c); }
int Ink::FilterRows16SSE2(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE2, uint16_t>(c); }

int Ink::Filter(IPM_CALL_FILTER* call) {
  return tav::point::DispatchRows<Ink, IPM_CALL_FILTER>(
      this, call,
      {&Ink::FilterRows8, &Ink::FilterRows16, &Ink::FilterRows8SSE, &Ink::FilterRows16SSE, &Ink::FilterRows8SSE2,
       &Ink::FilterRows16SSE2});
}
