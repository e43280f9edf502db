// Infrared Thermal Camera: per pixel one level from the image blended with its blurred copy, a
// radial term with a little noise, and three sine curves (or a green monochrome from the red one).
#include "InfraredThermalCamera.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "PositionalPanel.h"

using namespace tav::point;
using namespace tav::position;

namespace {

using tav::params::Find;
using tav::params::IntParam;

// In the order the defaults are written. The palette is read as it is: any value but 1 is the
// first palette.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.InfraredThermalCamera.slider1", 0, 100, 50, "%", 20, 80},  // colour
    {"slider2val", "@tavLU.InfraredThermalCamera.slider2", 0, 100, 40, "%", 5, 50},   // smear
    {"slider3val", "@tavLU.InfraredThermalCamera.slider3", 0, 100, 15, "%", 5, 45},   // size
    tav::params::Choice("popup", 2),                                                 // palette
};
const IntParam& kColour = kParams[0];
const IntParam& kSmear = kParams[1];
const IntParam& kSize = kParams[2];
const IntParam& kPalette = kParams[3];
constexpr int kThumbnailIds[2] = {3900, 3901};

const std::string& Description() {
  static const std::string xml = DescriptionXml(
      "Infrared: Thermal Camera",
      ImageComboRowXml("popupLabel", "@tavLU.InfraredThermalCamera.slider4", kPalette.name, {"popupa1", "popupa2"},
                       {" ", " "}) +
          RowXml(SliderXml(kSize)) + RowXml(SliderXml(kSmear)) + RowXml(SliderXml(kColour)) +
          PlaceCentreRowsXml("@tavLU.InfraredThermalCamera.Position.Label"));
  return xml;
}

// Rounds half to even (the default rounding mode) into int32, saturating.
int32_t RoundEven(double z) { return TruncSat(std::nearbyint(z)); }

// A sine channel: 1..254 at 8-bit precision, times 8.
int32_t SineChannel(int32_t blend, double angle) {
  const int32_t r = RoundEven(double(255 - (blend >> 1)) * std::sin(angle));
  return 8 * (r <= 0 ? 1 : std::min(r, 254));
}

struct Pixel {
  int64_t cx, cy;
  int32_t smear, rest, size, palette;
  double colourPace, bluePace, widthD, offset;
  Dither dither;
  double rowTerm = 0;

  void Row(int32_t y) {
    // Distances held within 2^31: their squares stay exact in 64 bits, and the term is saturated
    // long before (every such pixel lies beyond the clamp of the radial term).
    const int64_t dy = Clamp64(int64_t(y) - cy, -(int64_t(1) << 31), int64_t(1) << 31);
    rowTerm = 15.0 * double(dy * dy);
  }
  void Skip(int64_t pixels) { dither.Skip(2 * uint64_t(pixels)); }  // two draws a pixel
  void operator()(int32_t x, int32_t v[3], const int32_t* blurred) {
    int32_t m[3];
    for (int c = 0; c < 3; ++c) m[c] = ((blurred[c] * smear + v[c] * rest) / 100) >> 3;
    const int32_t level = (2 * m[0] + m[1] + m[2]) >> 2;
    const int64_t dx = Clamp64(int64_t(x) - cx, -(int64_t(1) << 31), int64_t(1) << 31);
    const int32_t d = RoundEven((((std::sqrt(double(dx * dx) * 15.0 + rowTerm)) * 24.0) / widthD) * 100.0 + offset);
    const int32_t e = std::clamp(d, 0, 2550);
    const uint32_t g1 = dither.Step();
    const uint32_t g2 = dither.Step();
    const int32_t z1 = Dither::Bits2(g1), z2 = Dither::Bits2(g2);
    const double raised = double(level) + double((e + z1 - 16 + z2) * size) / 1500.0;
    const double t = raised < 0.0 ? 0.0 : raised > 255.0 ? 255.0 : raised;
    const double u = t / colourPace;
    const int32_t red = SineChannel(m[0], 1.0 + u);
    v[0] = red;
    if (palette == 1) {
      v[1] = std::min(2 * red, 2047);
      v[2] = red >> 1;
    } else {
      v[1] = SineChannel(m[1], 2.0 + u);
      v[2] = SineChannel(m[2], t / bluePace);
    }
  }
};

}  // namespace

InfraredThermalCamera::InfraredThermalCamera(_tavHost* host) : ipmLUFilter(host, 0) {
  for (int i = 0; i < 2; ++i) m_thumbnails[i] = GetBitmapHandle(kThumbnailIds[i]);
}

InfraredThermalCamera::~InfraredThermalCamera() {
  for (const _tavBitmapHandle* h : m_thumbnails) ReleaseBitmapHandle(h);
}

ipmFilter* InfraredThermalCamera::Create(_tavHost* host) { return new InfraredThermalCamera(host); }

int InfraredThermalCamera::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int InfraredThermalCamera::GetDefaultParameters() {
  PickedCentre::WriteDefault(m_host);
  tav::params::WriteDefaults(m_host, kParams);
  m_host.setBitmapHandleParameter("popupa1", m_thumbnails[0]);
  return m_host.setBitmapHandleParameter("popupa2", m_thumbnails[1]);
}

int InfraredThermalCamera::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  placed.Read(m_host);
  tav::params::Read(m_host, kColour, slider1val);
  tav::params::Read(m_host, kSmear, slider2val);
  tav::params::Read(m_host, kSize, slider3val);
  return tav::params::ReadAsIs(m_host, kPalette, popup);
}

void InfraredThermalCamera::GetFilterMargin(int margin[2], double scale) {
  margin[0] = margin[1] = TruncSat(50.0 * scale);
}

int InfraredThermalCamera::Filter(IPM_CALL_FILTER* call) { return DispatchLoops(*this, call); }

template <int32_t Level, typename Sample>
int32_t InfraredThermalCamera::Loop(IPM_CALL_FILTER* call) {
  _tavImage* in = call->src;
  const int32_t width = in->width;
  const Centre centre = placed.In(width, in->height, call->scale);
  if (call->rect.w <= 0 || call->rect.h <= 0) return kTavStatusDone;
  // The blurred copy of the input over the call's rectangle.
  Scratch blurred(m_host, in, call->rect);
  if (!blurred) return kStatusNoScratch;
  tavRect rect = call->rect;
  const int32_t blurStatus = m_host.imageLinearBlur(in, blurred.get(), 10.0 * call->scale, &rect);
  if (blurStatus != 0) return blurStatus;
  const int32_t w1 = int32_t(NonZero(int64_t(width) - 1));  // a one-pixel-wide image divides by 1
  Pixel pixel{centre.x,
              centre.y,
              slider2val,
              100 - slider2val,
              slider3val,
              popup,
              double(slider1val + 30),
              double(3 * slider1val + 90),
              double(w1),
              double(100000 / w1),
              Dither(call->rect)};
  _tavImage* extra[1] = {blurred.get()};
  return RunPlacedRows<Level, Sample, 1>(in, extra, call->dst, call->rect, HostCancel{m_host.host}, pixel);
}

TAV_POSITIONAL_LOOPS(InfraredThermalCamera);
