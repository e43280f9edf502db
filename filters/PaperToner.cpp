// PaperToner (Dediz Idaru): a toned black-and-white print; the grey level of every pixel is
// looked up in one curve per output channel, built for the chosen paper tone.
#include "PaperToner.h"

#include <initializer_list>

#include "PaperTonerPixels.h"
#include "Point2Shared.h"
#include "PointFrame.h"

namespace tav::papertoner {

// ---------------------------------------------------------------------------------------------
// Curves

int32_t ToneStrength(int32_t s) {
  // The segments meet without a jump: at 66 the second gives 2 * 66 - 66 = 66, and at 83 the third
  // gives 4 * 83 - 232 = 100. The slider's end, 100, becomes 168, so the result is not a
  // percentage.
  if (s <= 66) return s;
  if (s <= 83) return 2 * s - 66;
  return 4 * s - 232;
}

// The curves must come in the order red, green, blue. All three get the same protection first, so
// any difference between the channels, and with it the tint, comes from the tone's steps alone.
void BuildCurves(int32_t strength, int32_t tone, int32_t sh, int32_t hl, ToneCurve* curves[3]) {
  ToneCurve& red = *curves[0];
  ToneCurve& green = *curves[1];
  ToneCurve& blue = *curves[2];
  // The curves outlive a call and the steps below change them in place, so without this reset a
  // second build would pile onto the first.
  for (ToneCurve* c : {&red, &green, &blue}) {
    c->Reset();
    c->Clamp();
  }
  for (ToneCurve* c : {&red, &green, &blue}) c->SmoothMax(3 * sh);
  for (ToneCurve* c : {&red, &green, &blue}) c->SmoothMin(3 * hl);

  // The divisions by t below are integer ones that truncate toward zero, so at low strengths some
  // steps vanish: with t = 9, t / 10 is 0.
  const int32_t t = ToneStrength(strength);
  switch (tone) {
    // Red stays at 100 while the others rise: strength 100 gives t = 168, so green gets 100 + 16 =
    // 116 and blue 100 + 33 = 133. Only this tone clamps and smooths again after its steps.
    case 0:
      red.ApplyLinear(2500, 100);
      green.ApplyLinear(2500, 100 + t / 10);
      blue.ApplyLinear(2500, 100 + t / 5);
      for (ToneCurve* c : {&red, &green, &blue}) c->Clamp();
      for (ToneCurve* c : {&red, &green, &blue}) c->Smooth(40);
      break;
    case 1:  // the three bulges come before the three lines
      red.AddParabola(15 * t / 10);
      green.AddParabola(t / 2);
      blue.AddParabola(-14 * t / 10);
      red.ApplyLinear(0, 100);
      green.ApplyLinear(0, 100 - 12 * t / 150);
      blue.ApplyLinear(0, 100 - t / 5);
      break;
    case 2:
      red.AddParabola(-9 * t / 10);
      green.AddParabola(-(t / 2));
      blue.AddParabola(t);
      break;
    // Blue's amounts, 0 and 100, do not depend on t, so strength acts on red and green only: t =
    // 50 gives bulges of -115 and -75 and lines of 93 and 95.
    case 3:
      red.AddParabola(-23 * t / 10);
      green.AddParabola(-15 * t / 10);
      blue.AddParabola(0);
      red.ApplyLinear(0, 100 - 23 * t / 150);
      green.ApplyLinear(0, 100 - t / 10);
      blue.ApplyLinear(0, 100);
      break;
    case 4:
      red.AddParabola(8 * t / 10);
      green.AddParabola(t / 5);
      blue.AddParabola(-6 * t / 10);
      break;
    case 5:
      red.AddParabola(11 * t / 10);
      green.AddParabola(-(t / 10));
      blue.AddParabola(-14 * t / 10);
      break;
    // The same bulges as tone 5, followed by lines that depend on t for green and blue: t = 50
    // gives 98 and 90.
    case 6:
      red.AddParabola(11 * t / 10);
      green.AddParabola(-(t / 10));
      blue.AddParabola(-14 * t / 10);
      red.ApplyLinear(0, 100);
      green.ApplyLinear(0, 100 - 7 * t / 150);
      blue.ApplyLinear(0, 100 - t / 5);
      break;
    case 7:
      red.AddParabola(t / 5);
      green.AddParabola(-6 * t / 10);
      blue.AddParabola(6 * t / 10);
      break;
    default:  // no such tone: the protected grey level
      break;
  }
}

}  // namespace tav::papertoner

// ---------------------------------------------------------------------------------------------
// The filter

namespace {

struct IntParam {
  const char* name;
  int32_t def;
};
// In the order of writing the defaults.
constexpr IntParam kDefaults[] = {{"slider1val", 50}, {"popup", 0},        {"slider1adv", 0},
                                  {"slider2adv", 0},  {"slider1adv_2", 0}, {"slider2adv_2", 0}};
constexpr int32_t kFirstThumbnail = 4200;
// Entry i names the parameter that receives toneBitmaps[i]. Raising kToneCount without adding
// names here would leave null entries at the end.
constexpr const char* kThumbnailNames[tav::papertoner::kToneCount] = {
    "popupa1", "popupa2", "popupa3", "popupa4", "popupa5", "popupa6", "popupa7", "popupa8"};

// The macros join into one string literal, so the pointer handed out stays valid for the whole
// program. The closing "50" of the slider row and the "0" of the protection row repeat kDefaults
// and have to be changed together with it.
const char kPanel[] =
    TAV_PANEL_BEGIN("Dediz Idaru")
    TAV_LIST_ROW("@tavLU.PaperToner.slider2",
                 TAV_IMAGE_ITEM("popup", "popupa1", "1") TAV_IMAGE_ITEM("popup", "popupa2", "2")
                 TAV_IMAGE_ITEM("popup", "popupa3", "3") TAV_IMAGE_ITEM("popup", "popupa4", "4")
                 TAV_IMAGE_ITEM("popup", "popupa5", "5") TAV_IMAGE_ITEM("popup", "popupa6", "6")
                 TAV_IMAGE_ITEM("popup", "popupa7", "7") TAV_IMAGE_ITEM("popup", "popupa8", "8"))
    TAV_SLIDER_ROW("slider1val", "@tavLU.PaperToner.slider1", "0", "100", "20", "70", "50")
    TAV_SPACER_ROW
    TAV_PROTECTION_ROW("0")
    TAV_PANEL_END;

}  // namespace

// The handles fetched here, ids 4200 to 4207, are held for the life of the object and given back
// in the destructor.
PaperToner::PaperToner(_tavHost* host) : ipmLUFilter(host, 1) {
  for (int i = 0; i < tav::papertoner::kToneCount; ++i) toneBitmaps[i] = GetBitmapHandle(kFirstThumbnail + i);
}

PaperToner::~PaperToner() {
  for (const _tavBitmapHandle* h : toneBitmaps) ReleaseBitmapHandle(h);
}

ipmFilter* PaperToner::Create(_tavHost* host) { return new PaperToner(host); }

int PaperToner::GetUIDescriptionXML(const char** text) {
  *text = kPanel;
  return 0;
}

// Only the eighth thumbnail's status is returned; results of the integer defaults are not looked
// at.
int PaperToner::GetDefaultParameters() {
  for (const IntParam& p : kDefaults) m_host.setIntParameter(p.name, p.def);
  int status = 0;
  for (int i = 0; i < tav::papertoner::kToneCount; ++i) {
    status = m_host.setBitmapHandleParameter(kThumbnailNames[i], toneBitmaps[i]);
  }
  return status;
}

// Both protection pairs are mirrored before the base class handles the change. The base's result
// is dropped, so the caller gets 0 in every case.
int PaperToner::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) {
  MirrorParameter(call, "slider1adv", "slider1adv_2");
  MirrorParameter(call, "slider2adv", "slider2adv_2");
  ipmLUFilter::UpdateParameter(call);
  return 0;
}

// Must run before Filter, whose loops read the curves built here. On either early return the
// curves stay as an earlier call left them.
int PaperToner::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  m_host.getIntParameter("slider1val", &strength);
  m_host.getIntParameter("popup", &tone);
  m_host.getIntParameter("slider1adv", &protectShadows);
  const int status = m_host.getIntParameter("slider2adv", &protectHighlights);
  if (status != 0) return status;  // only the last read counts
  ToneCurve* curves[3] = {&redCurve, &greenCurve, &blueCurve};
  tav::papertoner::BuildCurves(strength, tone, protectShadows, protectHighlights, curves);
  return 0;
}

template <int32_t Level, typename Sample>
int PaperToner::Rows(IPM_CALL_FILTER* call) {
  // The pixel object borrows the tables inside the three curve members, so the curves must not be
  // rebuilt while rows are being processed.
  const tav::papertoner::Pixel pixel{redCurve.zero, greenCurve.zero, blueCurve.zero};
  return tav::point::Rows<Level, Sample>(call, tav::point::HostCancel{m_host.host}, pixel);
}

int PaperToner::FilterRows8(IPM_CALL_FILTER* c) { return Rows<kTavLevelPortable, uint8_t>(c); }
int PaperToner::FilterRows16(IPM_CALL_FILTER* c) { return Rows<kTavLevelPortable, uint16_t>(c); }
int PaperToner::FilterRows8SSE(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE, uint8_t>(c); }
int PaperToner::FilterRows16SSE(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE, uint16_t>(c); }
int PaperToner::FilterRows8SSE2(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE2, uint8_t>(c); }
int PaperToner::FilterRows16SSE2(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE2, uint16_t>(c); }

int PaperToner::Filter(IPM_CALL_FILTER* call) {
  return tav::point::DispatchRows<PaperToner, IPM_CALL_FILTER>(
      this, call,
      {&PaperToner::FilterRows8, &PaperToner::FilterRows16, &PaperToner::FilterRows8SSE,
       &PaperToner::FilterRows16SSE, &PaperToner::FilterRows8SSE2, &PaperToner::FilterRows16SSE2});
}
