// Vignette: a first pass writes a mask from each pixel's place and green channel, the mask is
// blurred, and a second pass pulls each pixel toward the colour by mask x opacity.
#include "Vignette.h"

#include <algorithm>
#include <string>

#include "PositionalPanel.h"
#include "VignetteShape.h"

using namespace tav::point;
using namespace tav::position;

namespace {

using tav::params::IntParam;

// In the order the defaults are written. The shape is read as it is: a shape outside the list
// has no mask.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.Vignette.slider1", 0, 200, 100, "%", 15, 180},  // opacity
    {"slider2val", "@tavLU.Vignette.slider2", 0, 100, 60, "%", 30, 90},    // size
    {"slider3val", "@tavLU.Vignette.slider3", 0, 100, 10, "%", 5, 50},     // transition
    {"slider4val", "@tavLU.Vignette.slider4", 0, 100, 20, "%", 5, 55},     // adapt to the edges
    tav::params::Choice("popup", 4),                                      // shape
};
const IntParam& kOpacity = kParams[0];
const IntParam& kSize = kParams[1];
const IntParam& kTransition = kParams[2];
const IntParam& kAdapt = kParams[3];
const IntParam& kShape = kParams[4];
constexpr const char kColour[] = "advancedColor1";
constexpr int kThumbnailIds[4] = {4700, 4701, 4702, 4703};
const char* const kThumbnailNames[4] = {"popupa1", "popupa2", "popupa3", "popupa4"};

const std::string& Description() {
  static const std::string xml = DescriptionXml(
      "Vignette",
      "<row><col><control>" + LabelXml("Color", "@tavLU.Vignette.slider6") +
          "</control></col><col><control><colorpicker name=\"advancedColor1\" eyedropper=\"true\"/>"
          "</control></col></row>" +
          ImageComboRowXml("popupLabel", "@tavLU.Vignette.slider5", kShape.name,
                           {"popupa1", "popupa2", "popupa3", "popupa4"}, {"1", "2", "3", "4"}) +
          RowXml(SliderXml(kAdapt)) + RowXml(SliderXml(kTransition)) + RowXml(SliderXml(kSize)) +
          RowXml(SliderXml(kOpacity)) +
          PlaceCentreRowsXml("@tavLU.Vignette.Position.Label"));
  return xml;
}

// The mask of a pixel from its place and its green channel, limited to -500..2547, through the curve.
struct MaskOf {
  const ToneCurve& curve;
  VignetteShape place;
  int32_t shape, adapt;

  int32_t operator()(int32_t x, int32_t y, const int32_t* v) const {
    const int32_t e = v[1] - 224;
    int64_t n;
    switch (shape) {
      case 0:
      case 1: n = place.Round(shape, x, y) + ((e * adapt) >> 8); break;
      case 2:
      case 3: n = place.Rectangle(x, y) + ((e * adapt) >> (shape == 2 ? 8 : 4)); break;
      default: n = 0;
    }
    return curve[int32_t(Clamp64(n, -500, 2547))];
  }
};

struct Blend {
  int32_t opacity;
  int32_t colour[3];

  void Row(int32_t) {}
  void Skip(int64_t) {}  // draws nothing: rows may be computed apart
  void operator()(int32_t, int32_t v[3], const int32_t* mask) const {
    const int32_t a = mask[0] * opacity / 100;
    for (int c = 0; c < 3; ++c) v[c] = (v[c] * (2048 - a) + a * colour[c]) >> 11;
  }
};

int32_t Channel11(double c) { return TruncSat(c * 255) << 3; }

}  // namespace

Vignette::Vignette(_tavHost* host) : ipmLUFilter(host, 0) {
  for (int i = 0; i < 4; ++i) m_thumbnails[i] = GetBitmapHandle(kThumbnailIds[i]);
}

Vignette::~Vignette() {
  for (const _tavBitmapHandle* h : m_thumbnails) ReleaseBitmapHandle(h);
}

ipmFilter* Vignette::Create(_tavHost* host) { return new Vignette(host); }

int Vignette::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int Vignette::GetDefaultParameters() {
  PickedCentre::WriteDefault(m_host);
  tav::params::WriteDefaults(m_host, kParams);
  colour = tavColor{1.0, 1.0, 1.0};
  m_host.setColorParameter(kColour, &colour);
  int status = 0;
  for (int i = 0; i < 4; ++i) status = m_host.setBitmapHandleParameter(kThumbnailNames[i], m_thumbnails[i]);
  return status;
}

int Vignette::PreFilter(IPM_CALL_PREFILTER* call) {
  // The centre is taken even for a call that skips the rest.
  placed.Read(m_host);
  if (call->skip != 0) return 0;
  tav::params::Read(m_host, kOpacity, opacity);
  tav::params::Read(m_host, kSize, size);
  tav::params::Read(m_host, kTransition, transition);
  tav::params::Read(m_host, kAdapt, adaptEdges);
  tav::params::ReadAsIs(m_host, kShape, shape);
  const int status = m_host.getColorParameter(kColour, &colour);
  if (status != 0) return status;
  // A colour channel outside 0..1 (not one the host stores) is held at its nearest end.
  for (double* c : {&colour.red, &colour.green, &colour.blue}) *c = !(*c >= 0.0) ? 0.0 : *c > 1.0 ? 1.0 : *c;
  const int slope = transition <= 4 ? 2000 : 20000 / (transition + 5);
  vignetteCurve.Reset();
  vignetteCurve.SetLinear(2048 - 20 * size, slope);
  vignetteCurve.Clamp();
  vignetteCurve.Smooth(30);
  return 0;
}

void Vignette::GetFilterMargin(int margin[2], double scale) { margin[0] = margin[1] = TruncSat(150.0 * scale); }

int Vignette::Filter(IPM_CALL_FILTER* call) { return DispatchLoops(*this, call); }

template <int32_t Level, typename Sample>
int32_t Vignette::Loop(IPM_CALL_FILTER* call) {
  _tavImage* in = call->src;
  const tavRect r = call->rect;
  if (r.w <= 0 || r.h <= 0) return kTavStatusDone;
  const double s = call->scale;
  int32_t f = 1, m = 3;
  if (transition > 4) {
    const int32_t q = transition >> 2;
    f = q > 29 ? 30 : q;
    m = q > 29 ? 90 : 3 * q;
  }
  const MaskOf mask{vignetteCurve,
                    VignetteShape(placed.In(in->width, in->height, s), in->width, in->height),
                    shape, adaptEdges};
  const tavRect area = GrowClipped(r, TruncSat(m * s), in->width, in->height);
  // Left uncleared: the mask pass writes every row of the area, or clears the rows a cancel kept it from.
  Scratch maskImage(m_host, in, area, false);
  if (!maskImage) return kStatusNoScratch;
  const HostCancel cancel{m_host.host};
  const int32_t built = BuildMask<Sample>(in, maskImage.get(), area, Level, cancel, mask);
  // A cancel ends the first pass only: the mask is still blurred, and the second pass asks the
  // query again before its first row.
  if (built != 0 && built != 1) return built;
  tavRect blurRect = r;
  const int32_t status = m_host.imageLinearBlur(maskImage.get(), maskImage.get(), f * s, &blurRect);
  if (status != 0) return status;
  Blend blend{opacity, {Channel11(colour.red), Channel11(colour.green), Channel11(colour.blue)}};
  _tavImage* extra[1] = {maskImage.get()};
  return RunPlacedRows<Level, Sample, 1>(in, extra, call->dst, r, cancel, blend);
}

TAV_POSITIONAL_LOOPS(Vignette);
