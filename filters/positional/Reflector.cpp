// Reflector: Gold and Soft Gold raise the channels with a gain that grows where a blurred copy's
// blue is dark and mix the result in along the light direction; Silver adds a midtone-weighted
// light that steps up in bands towards the light side.
#include "Reflector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "PositionalPanel.h"

using namespace tav::point;
using namespace tav::position;

namespace {

using tav::params::IntParam;

// In the order the defaults are written. The kind is read as it is: any kind but Silver takes the
// gain fade, and only Gold and Soft Gold their curves.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.ReflectorGold.slider1", 0, 360, 90, "\u00b0", 20, 330},  // direction
    {"slider2val", "@tavLU.ReflectorGold.slider2", 0, 100, 50, "%", 30, 70},         // place
    tav::params::Choice("popup", 3),                                                // kind
    {"slider3val", "@tavLU.ReflectorGold.slider3", 0, 100, 50, "%", 25, 75},         // falloff
    {"slider4val", "@tavLU.ReflectorGold.slider4", 0, 100, 50, "%"},                 // intensity
};
// These references bind by position, so a row moved or inserted in kParams needs the indexes here
// changed with it.
const IntParam& kDirection = kParams[0];
const IntParam& kPlace = kParams[1];
const IntParam& kKind = kParams[2];
const IntParam& kFalloff = kParams[3];
const IntParam& kIntensity = kParams[4];
enum : int32_t { kGold = 0, kSilver = 1, kSoftGold = 2 };

// Built once on the first call and kept for the program's life, so the pointer GetUIDescriptionXML
// hands out stays valid.
const std::string& Description() {
  static const std::string xml = DescriptionXml(
      "Reflector: Gold",
      RowXml("<combobox title=\"Select Colorset\" alignment=\"center\">"
             "<textitem name=\"popup\" text=\"@tavLU.Reflector.Option1\"/>"
             "<textitem name=\"popup\" text=\"@tavLU.Reflector.Option2\"/>"
             "<textitem name=\"popup\" text=\"@tavLU.Reflector.Option3\"/></combobox>") +
          RowXml(GreySliderXml(kIntensity)) + RowXml(SliderXml(kFalloff)) + RowXml(SliderXml(kPlace)) +
          RowXml(SliderXml(kDirection)) +
          RowXml(LabelXml("leer", "")));
  return xml;
}

// What every kind shares per pixel: the position along the light direction, one dither step.
struct Along {
  int64_t cx, cy;
  // Both are in thousandths: with cosine 1000 and a zero row term, a pixel 50 columns right of cx
  // gets 50000 from At.
  int32_t sine, cosine;
  Dither dither;
  int64_t rowTerm = 0;
  // Has to run before the first At of a row, which reuses this row's share of the projection.
  void Row(int32_t y) { rowTerm = (int64_t(y) - cy) * sine; }
  int64_t At(int32_t x) const { return (int64_t(x) - cx) * cosine + rowTerm; }
};

// Gold and Soft Gold: the shadow gain from the blurred copy's blue, faded back to 100 by
// brightness; the weight of the lit side from the position along the light.
struct Warm {
  const ToneCurve& gainFade;
  const ToneCurve* curves[3];  // Gold: red, green, blue; Soft Gold: the one curve thrice
  Along along;
  bool soft;
  // k is the gain's ceiling in percent; kr, kg and kb are added to the channels after the gain.
  int32_t k, kr, kg, kb, intensity;
  int64_t divisor, offset;

  void Row(int32_t y) { along.Row(y); }
  void Skip(int64_t pixels) { along.dither.Skip(uint64_t(pixels)); }  // one draw a pixel
  void operator()(int32_t x, int32_t v[3], const int32_t* blurred) {
    const int32_t r = v[0], g = v[1], b = v[2];
    const int32_t level = (r + 2 * g + b) >> 2;
    // The brightness nearly cancels over these two steps, leaving about 140000 / blue percent. In
    // Gold, level 1000 over a blurred blue of 499 gives 2800, then 278. The small addends keep
    // both divisors above zero at black, where q becomes 0 and the gain falls back to 100.
    int32_t q = (level * 1400) / (blurred[2] + (soft ? 4 : 1));
    q = (q * 100) / (level + 4);
    const int32_t gain = std::min(std::max(q, 100), k);
    const int32_t c = gainFade[level];
    // The curve value weighs 100 against the gain in parts of 2048: gain 300 with c at 1024 gives
    // 200.
    const int32_t m = (gain * (2048 - c) + 100 * c) / 2048;
    int32_t in[3];
    if (soft) {
      // The rising divisors lift red most and blue least. The limits keep each index inside the
      // curve's -1000..3047 entries.
      in[0] = std::clamp((m * r) / 100 + kr, -1000, 3000);
      in[1] = std::clamp((m * g) / 110 + kg, -1000, 3000);
      in[2] = std::clamp((m * b) / 120 + kb, -1000, 3000);
    } else {
      // Gold uses half of the extra gain for red and a third for green: m = 200 gives h = 150 and
      // hg = 133. Blue goes to its curve unchanged.
      const int32_t h = m / 2 + 50;
      const int32_t hg = (2 * h - 200) / 3 + 100;
      in[0] = std::min((h * r) / 100 + kr, 2047);
      in[1] = std::min((hg * g) / 100 + kg, 2047);
      in[2] = b;
    }
    const uint32_t s = along.dither.Step();
    // The dither is added before the limit, so w stays within 0..2048, the range the mix below
    // relies on.
    const int64_t w = Clamp64(along.At(x) / divisor + offset + Dither::Bits2(s), 0, 2048);
    // At w = 1024 and intensity 50, a is 512, so a quarter of the result comes from the curve.
    const int32_t a = int32_t(w) * intensity / 100;
    for (int ch = 0; ch < 3; ++ch) v[ch] = (a * (*curves[ch])[in[ch]] + (2048 - a) * v[ch]) / 2048;
  }
};

struct Silver {
  const ToneCurve& position;
  const ToneCurve& tone;
  const ToneCurve* bands[3];
  Along along;
  int64_t divisor;
  int32_t intensity;

  void Row(int32_t y) { along.Row(y); }
  void Skip(int64_t pixels) { along.dither.Skip(uint64_t(pixels)); }  // one draw a pixel
  void operator()(int32_t x, int32_t v[3], const int32_t*) {
    const uint32_t s = along.dither.Step();
    // The dither moves the index by 0 to 5 around the middle. As divisor is the sum of both half
    // extents, the projection adds about -1000..1000 and spans nearly the whole curve.
    const int64_t p = Clamp64(along.At(x) / divisor + Dither::Bits15(s) % 6 + 1021, 0, 2047);
    const int32_t k = position[int32_t(p)];
    // Taken before the loop below changes v, so all three channels share the weight of the
    // original pixel.
    const int32_t t = tone[(v[0] + v[1] + v[2]) / 3];
    // A band value of 420 with t = 200 and intensity 50 adds 420 * 50 / 80 = 262.
    for (int c = 0; c < 3; ++c) v[c] = v[c] + (((*bands[c])[k] * t) / 200 * intensity) / 80;
  }
};

}  // namespace

Reflector::Reflector(_tavHost* host) : ipmLUFilter(host, 0) {}

Reflector::~Reflector() = default;

ipmFilter* Reflector::Create(_tavHost* host) { return new Reflector(host); }

int Reflector::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int Reflector::GetDefaultParameters() {
  return tav::params::WriteDefaults(m_host, kParams);
}

// Steps the kind with wrap-around, from 0 back to the last and from the last to 0, and stores it
// before the base class handles the call.
int Reflector::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) {
  const bool previous = call->name != nullptr && std::strcmp(call->name, "prevbutton") == 0;
  const bool next = call->name != nullptr && std::strcmp(call->name, "nextbutton") == 0;
  int kind = 0;
  // Without a stored kind there is nothing to step from.
  if ((previous || next) && m_host.getIntParameter(kKind.name, &kind) == 0) {
    if (previous) kind = kind - 1 < 0 ? kKind.maxValue : kind - 1;
    if (next) kind = kind >= kKind.maxValue ? 0 : kind + 1;
    m_host.setIntParameter(kKind.name, kind);
  }
  return ipmLUFilter::UpdateParameter(call);
}

// Rebuilds the curves of the chosen kind alone; the others keep older contents, so Loop must pick
// its curves by the same popup value.
int Reflector::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  tav::params::Read(m_host, kDirection, slider1val);
  tav::params::Read(m_host, kPlace, slider2val);
  tav::params::ReadAsIs(m_host, kKind, popup);
  tav::params::Read(m_host, kFalloff, slider3val);
  const int status = tav::params::Read(m_host, kIntensity, slider4val);
  if (status != 0) return status;
  if (popup != kSilver) {  // Gold, Soft Gold and any other kind
    gainFadeCurve.Reset();
    gainFadeCurve.SetLinear(256, 100);
    gainFadeCurve.Clamp();
    gainFadeCurve.Smooth(120);
  }
  if (popup == kGold) {
    goldRedCurve.Reset();
    goldRedCurve.AddParabola(400);
    goldGreenCurve.Reset();
    goldGreenCurve.AddParabola(200);
    goldBlueCurve.Reset();
    goldBlueCurve.AddParabola(0);
  } else if (popup == kSilver) {
    silverPositionCurve.Reset();
    // Place 50 puts the centre at 1047, and falloff 50 gives a slope of 181. The 5 keeps the
    // divisor above zero at falloff 0.
    silverPositionCurve.SetLinear(2047 - 20 * slider2val, 10000 / (slider3val + 5));
    silverPositionCurve.Clamp();
    silverPositionCurve.Smooth(30);
    silverToneCurve.Reset();
    silverToneCurve.SetLinear(100, 100);
    silverToneCurve.AddParabola(133);
    silverToneCurve.Offset(66);
    // Subtracting the index leaves how far the curve lies above a straight line, which is the
    // light to add and not a new tone.
    for (int x = 1; x <= 2047; ++x) silverToneCurve.zero[x] -= x;
    silverToneCurve.Clamp();
    ToneCurve* bands[3] = {&silverRedCurve, &silverGreenCurve, &silverBlueCurve};
    const int32_t middle[3] = {210, 210, 240}, high[3] = {420, 450, 480};
    for (int c = 0; c < 3; ++c) {
      bands[c]->Reset();
      // Two steps, after 1019 and after 1529, with blue highest. The smoothing below turns them
      // into ramps.
      for (int x = -1000; x <= 3047; ++x) bands[c]->zero[x] = x <= 1019 ? 0 : x <= 1529 ? middle[c] : high[c];
    }
    for (int width : {30, 85, 200})
      for (ToneCurve* band : bands) band->Smooth(width);
  } else {
    // Kinds outside the list also come here, but Loop passes the image through for them without
    // using this curve.
    softGoldCurve.Reset();
    softGoldCurve.AddMidtoneSplit(300, 1024);
    softGoldCurve.Clamp();
  }
  return 0;
}

// Five times the blur size Loop asks for, and scaled the same way; change the two together.
void Reflector::GetFilterMargin(int margin[2], double scale) { margin[0] = margin[1] = TruncSat(scale * 100.0); }

int Reflector::Filter(IPM_CALL_FILTER* call) { return DispatchLoops(*this, call); }

template <int32_t Level, typename Sample>
int32_t Reflector::Loop(IPM_CALL_FILTER* call) {
  _tavImage* in = call->src;
  const tavRect r = call->rect;
  // A kind outside the list selects no effect.
  if (popup != kGold && popup != kSilver && popup != kSoftGold) return WriteThrough(in, call->dst, r);
  if (r.w <= 0 || r.h <= 0) return kTavStatusDone;
  const int64_t cx = (int64_t(in->width) - 1) / 2, cy = (int64_t(in->height) - 1) / 2;
  // No pixel's projection onto the light direction goes much beyond this, whatever the angle.
  const int64_t sum = cx + cy;
  const double angle = GradientAngle(slider1val);
  const Along along{cx, cy, TruncSat(std::sin(angle) * 1000.0), TruncSat(1000.0 * std::cos(angle)), Dither(r)};
  const HostCancel cancel{m_host.host};
  if (popup == kSilver) {
    // The sum is 0 for images up to 2 x 2, hence NonZero on the divisor.
    Silver silver{silverPositionCurve, silverToneCurve,
                  {&silverRedCurve, &silverGreenCurve, &silverBlueCurve},
                  along, NonZero(sum), slider4val};
    return RunPlacedRows<Level, Sample, 0>(in, nullptr, call->dst, r, cancel, silver);
  }
  const int32_t k = 7 * slider4val + 100;
  // A smaller falloff gives a smaller divisor and a steeper ramp: with sum 1000, falloff 50 gives
  // 545 and falloff 100 gives 1000.
  const int64_t divisor = NonZero(sum * (slider3val + 10) / 110);
  // Place 50 leaves 1022, about half weight at the centre. Place 60 with scale 1, sum 1200 and
  // falloff 50 adds 200.
  const int64_t offset =
      int64_t(TruncSat(((slider2val - 50) / call->scale) * double(sum) / (slider3val + 10))) + 1022;
  // Has to stay in scope until RunPlacedRows returns, as extra holds just its pointer.
  Scratch blurred(m_host, in, r);
  if (!blurred) return kStatusNoScratch;
  tavRect blurRect = r;
  const int32_t status = m_host.imageLinearBlur(in, blurred.get(), 20.0 * call->scale, &blurRect);
  if (status != 0) return status;
  const bool soft = popup == kSoftGold;
  // Filled by position, so the values must follow the order of Warm's fields. At intensity 50, k
  // is 450 and the channel offsets are 64, 40 and 0 for Gold, 50, 56 and 75 for Soft Gold.
  Warm warm{gainFadeCurve,
            {soft ? &softGoldCurve : &goldRedCurve, soft ? &softGoldCurve : &goldGreenCurve,
             soft ? &softGoldCurve : &goldBlueCurve},
            along,
            soft,
            k,
            soft ? k / 9 : k / 7,
            soft ? k / 8 : k / 11,
            soft ? k / 6 : 0,
            slider4val,
            divisor,
            offset};
  _tavImage* extra[1] = {blurred.get()};
  return RunPlacedRows<Level, Sample, 1>(in, extra, call->dst, r, cancel, warm);
}

TAV_POSITIONAL_LOOPS(Reflector);
