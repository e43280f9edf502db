// Darken/Lighten Center: one gain at the centre, another towards the border, blended by the
// pixel's distance from the centre through a smooth transition curve, applied to the midtones.
#include "DarkenLightenCenter.h"

#include <algorithm>
#include <string>

#include "PositionalPanel.h"

using namespace tav::point;
using namespace tav::position;

namespace {

using tav::params::Find;
using tav::params::IntParam;

// In the order the defaults are written. The shape is read as it is: a shape without a distance
// keeps the previous pixel's.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.DarkenLightenCenter.slider1", 0, 100, 50, "%", 25, 75},   // size
    {"slider2val", "@tavLU.DarkenLightenCenter.slider2", -100, 100, -25, "%"},       // border
    {"slider3val", "@tavLU.DarkenLightenCenter.slider3", -100, 100, 0, "%"},         // centre
    tav::params::Choice("popup", 2),                                                // shape
};
const IntParam& kSize = kParams[0];
const IntParam& kBorder = kParams[1];
const IntParam& kCentre = kParams[2];
const IntParam& kShape = kParams[3];
constexpr int kThumbnailIds[2] = {2900, 2901};

const std::string& Description() {
  static const std::string xml = DescriptionXml(
      "Darken / Lighten Center",
      ImageComboRowXml("popupLabel", "@tavLU.DarkenLightenCenter.slider4", kShape.name, {"popupa1", "popupa2"},
                       {" ", " "}) +
          RowXml(GreySliderXml(kCentre)) + RowXml(GreySliderXml(kBorder)) + RowXml(SliderXml(kSize)) +
          PlaceCentreRowsXml("@tavLU.DarkenLightenCenter.Position.Label"));
  return xml;
}

// One pixel: the distance from the centre on a scale of 3000 per half image, a little noise, the
// border weight from the transition curve, and the gain that weight gives, on the midtone bump.
struct Pixel {
  const ToneCurve& distance;
  const ToneCurve& midtone;
  int64_t cx, cy;
  int64_t circleDivisor, widthDivisor, heightDivisor;
  int32_t shape, borderGain, centreGain;
  Dither dither;
  int64_t rowTerm = 0;  // |cy - y| x 3000
  int64_t m = 0;        // kept from pixel to pixel: a shape without a distance leaves it at 0

  void Row(int32_t y) { rowTerm = Abs64(cy - y) * 3000; }
  // One draw a pixel; m needs no carrying: the shapes that read it set it at every pixel.
  void Skip(int64_t pixels) { dither.Skip(uint64_t(pixels)); }
  void operator()(int32_t x, int32_t v[3], const int32_t*) {
    const int64_t columnTerm = Abs64(cx - x) * 3000;
    if (shape == 0) {
      m = RoundedHypot(columnTerm / circleDivisor, rowTerm / circleDivisor);
    } else if (shape == 1) {
      m = RoundedHypot(columnTerm / widthDivisor, rowTerm / heightDivisor);
    }
    if (m > 2547) m = 2547;
    const int32_t n = Dither::Bits15(dither.Step()) % 10;
    const int32_t r = distance[int32_t(m) + n];
    const int32_t gain = ((2048 - r) * centreGain + r * borderGain) / 2048;
    for (int c = 0; c < 3; ++c) v[c] = v[c] + (((midtone[v[c]] - v[c]) * gain) >> 8);
  }
};

}  // namespace

DarkenLightenCenter::DarkenLightenCenter(_tavHost* host) : ipmLUFilter(host, 0) {
  for (int i = 0; i < 2; ++i) m_thumbnails[i] = GetBitmapHandle(kThumbnailIds[i]);
}

DarkenLightenCenter::~DarkenLightenCenter() = default;

ipmFilter* DarkenLightenCenter::Create(_tavHost* host) { return new DarkenLightenCenter(host); }

int DarkenLightenCenter::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int DarkenLightenCenter::GetDefaultParameters() {
  PickedCentre::WriteDefault(m_host);
  tav::params::WriteDefaults(m_host, kParams);
  m_host.setBitmapHandleParameter("popupa1", m_thumbnails[0]);
  return m_host.setBitmapHandleParameter("popupa2", m_thumbnails[1]);
}

int DarkenLightenCenter::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  placed.Read(m_host);
  tav::params::Read(m_host, kSize, slider1val);
  tav::params::Read(m_host, kBorder, slider2val);
  tav::params::Read(m_host, kCentre, slider3val);
  const int status = tav::params::ReadAsIs(m_host, kShape, popup);
  if (status != 0) return status;
  distanceCurve.Reset();
  distanceCurve.SetLinear(26 * slider1val - 276, 160);
  distanceCurve.Clamp();
  distanceCurve.Smooth(60);
  distanceCurve.Smooth(160);
  distanceCurve.Smooth(300);
  midtoneCurve.Reset();
  midtoneCurve.AddParabola(100);
  midtoneCurve.Clamp();
  return 0;
}

int DarkenLightenCenter::Filter(IPM_CALL_FILTER* call) { return DispatchLoops(*this, call); }

template <int32_t Level, typename Sample>
int32_t DarkenLightenCenter::Loop(IPM_CALL_FILTER* call) {
  _tavImage* in = call->src;
  const int32_t w1 = in->width - 1, h1 = in->height - 1;
  const Centre centre = placed.In(in->width, in->height, call->scale);
  Pixel pixel{distanceCurve,
              midtoneCurve,
              centre.x,
              centre.y,
              NonZero((int64_t(w1) + h1) / 2),
              NonZero(w1),
              NonZero(h1),
              popup,
              26 * ((slider2val + 100) / 2) - 1300,
              26 * ((slider3val + 100) / 2) - 1300,
              Dither(call->rect)};
  return RunPlacedRows<Level, Sample, 0>(in, nullptr, call->dst, call->rect, HostCancel{m_host.host}, pixel);
}

TAV_POSITIONAL_LOOPS(DarkenLightenCenter);
