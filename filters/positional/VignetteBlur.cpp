// Vignette Blur: a mask from the pixel's place relative to the centre (circle, ellipse or
// rectangle), then a blend of the image with its blurred copy, or with near-white, by that mask.
#include "VignetteBlur.h"

#include <algorithm>
#include <string>

#include "PositionalPanel.h"
#include "VignetteShape.h"

using namespace tav::point;
using namespace tav::position;

namespace {

using tav::params::IntParam;

// In the order the defaults are written. The shape and the blur type are read as they are: a
// shape outside 0..3 selects no effect, a type outside the list blurs at the small radius.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.VignetteBlur.slider1", 0, 100, 90, "%", 40, 90},  // opacity
    {"slider2val", "@tavLU.VignetteBlur.slider2", 0, 100, 60, "%", 0, 90},   // size
    {"slider3val", "@tavLU.VignetteBlur.slider3", 0, 100, 80, "%", 0, 90},   // transition
    tav::params::Choice("popup", 3),                                        // shape
    tav::params::Choice("blurpopup", 4),                                    // blur type
};
const IntParam& kOpacity = kParams[0];
const IntParam& kSize = kParams[1];
const IntParam& kTransition = kParams[2];
const IntParam& kShape = kParams[3];
const IntParam& kType = kParams[4];
constexpr int kThumbnailIds[7] = {4800, 4801, 4802, 4900, 4901, 4902, 4903};
const char* const kThumbnailNames[7] = {"popupa1", "popupa2", "popupa3", "popupb1", "popupb2", "popupb3", "popupb4"};

const std::string& Description() {
  static const std::string xml = DescriptionXml(
      "Vignette Blur",
      ImageComboRowXml("popupLabelA", "@tavLU.VignetteBlur.slider5", kShape.name, {"popupa1", "popupa2", "popupa3"},
                       {}) +
          ImageComboRowXml("popupLabelB", "@tavLU.VignetteBlur.slider4", kType.name,
                           {"popupb1", "popupb2", "popupb3", "popupb4"}, {"1", "2", "3", "4"}) +
          RowXml(SliderXml(kTransition)) + RowXml(SliderXml(kSize)) + RowXml(SliderXml(kOpacity)) +
          PlaceCentreRowsXml("@tavLU.VignetteBlur.Position.Label"));
  return xml;
}

// The mask of a pixel from its place: the shape value limited to -500..2547, through the curve.
struct MaskOf {
  const ToneCurve& curve;
  VignetteShape place;
  int32_t shape;

  int32_t operator()(int32_t x, int32_t y, const int32_t*) const {
    const int64_t n = shape == 0 || shape == 1 ? place.Round(shape, x, y) : place.Rectangle(x, y);
    return curve[int32_t(Clamp64(n, -500, 2547))];
  }
};

struct Mix {
  int32_t opacity;
  int32_t type;  // 0..3
  Dither dither;

  void Row(int32_t) {}
  void Skip(int64_t pixels) {  // one dither step a pixel, unless the target is flat
    if (type != 3) dither.Skip(uint64_t(pixels));
  }
  void operator()(int32_t, int32_t v[3], const int32_t* extra) {
    const int32_t w = extra[0] * opacity / 100;  // the mask's first plane
    int32_t target[3];
    if (type == 3) {
      target[0] = target[1] = target[2] = 2000;
    } else {
      const int32_t n = Dither::Bits15(dither.Step()) % 50 - 25;
      const int32_t lift = type == 1 ? 600 : 0;
      for (int c = 0; c < 3; ++c) target[c] = extra[3 + c] + lift + n;
    }
    for (int c = 0; c < 3; ++c) v[c] = (target[c] * w + v[c] * (2048 - w)) >> 11;
  }
};

}  // namespace

VignetteBlur::VignetteBlur(_tavHost* host) : ipmLUFilter(host, 0) {
  for (int i = 0; i < 7; ++i) m_thumbnails[i] = GetBitmapHandle(kThumbnailIds[i]);
}

VignetteBlur::~VignetteBlur() {
  for (const _tavBitmapHandle* h : m_thumbnails) ReleaseBitmapHandle(h);
}

ipmFilter* VignetteBlur::Create(_tavHost* host) { return new VignetteBlur(host); }

int VignetteBlur::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int VignetteBlur::GetDefaultParameters() {
  PickedCentre::WriteDefault(m_host);
  tav::params::WriteDefaults(m_host, kParams);
  int status = 0;
  for (int i = 0; i < 7; ++i) status = m_host.setBitmapHandleParameter(kThumbnailNames[i], m_thumbnails[i]);
  return status;
}

int VignetteBlur::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  placed.Read(m_host);
  tav::params::Read(m_host, kOpacity, slider1val);
  tav::params::Read(m_host, kSize, slider2val);
  tav::params::Read(m_host, kTransition, slider3val);
  tav::params::ReadAsIs(m_host, kShape, popup);
  const int status = tav::params::ReadAsIs(m_host, kType, blurpopup);
  if (status != 0) return status;
  maskCurve.Reset();
  maskCurve.SetLinear(2048 - 20 * slider2val, 20000 / (slider3val + 15));
  maskCurve.Clamp();
  maskCurve.Smooth(60);
  return 0;
}

void VignetteBlur::GetFilterMargin(int margin[2], double scale) { margin[0] = margin[1] = TruncSat(150.0 * scale); }

int VignetteBlur::Filter(IPM_CALL_FILTER* call) { return DispatchLoops(*this, call); }

template <int32_t Level, typename Sample>
int32_t VignetteBlur::Loop(IPM_CALL_FILTER* call) {
  _tavImage* in = call->src;
  const tavRect r = call->rect;
  // A shape outside the list selects no effect.
  if (popup < 0 || popup > 3) return WriteThrough(in, call->dst, r);
  if (r.w <= 0 || r.h <= 0) return kTavStatusDone;
  const double s = call->scale;
  const int32_t t = std::min((slider3val + 10) / 2, 30);
  const int32_t growth = TruncSat(3 * t * s);
  const MaskOf mask{maskCurve,
                    VignetteShape(placed.In(in->width, in->height, s), in->width, in->height),
                    popup};
  const tavRect area = GrowClipped(r, growth, in->width, in->height);
  // Left uncleared: the mask pass writes every row of the area, or clears the rows a cancel kept it from.
  Scratch maskImage(m_host, in, area, false);
  Scratch blurImage(m_host, in, area);
  if (!maskImage || !blurImage) return kStatusNoScratch;

  const HostCancel cancel{m_host.host};
  const int32_t built = BuildMask<Sample>(in, maskImage.get(), area, Level, cancel, mask);
  // A cancel ends the first pass only: the mask is still blurred, and the second pass asks the
  // query again before its first row.
  if (built != 0 && built != 1) return built;
  tavRect blurRect = r;
  if (popup == 2) {
    const int32_t status = m_host.imageLinearBlur(maskImage.get(), maskImage.get(), t * s, &blurRect);
    if (status != 0) return status;
  }
  const int32_t type = blurpopup == 0 || blurpopup == 1 || blurpopup == 3 ? blurpopup : 2;
  if (type != 3) {
    const int32_t status = m_host.imageLinearBlur(in, blurImage.get(), (type == 2 ? 15 : 30) * s, &blurRect);
    if (status != 0) return status;
  }
  Mix mix{slider1val, type, Dither(r)};
  _tavImage* extra[2] = {maskImage.get(), blurImage.get()};
  return RunPlacedRows<Level, Sample, 2>(in, extra, call->dst, r, cancel, mix);
}

TAV_POSITIONAL_LOOPS(VignetteBlur);
