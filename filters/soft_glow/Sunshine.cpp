// Sunshine: every pixel of the input, over the output rectangle grown by five blur radii, is
// pushed towards one of eight colour treatments and mapped through the protection curve into a
// scratch image (the base); the host's linear blur of the base makes the glow; base and glow are
// combined by the light style, red and green are raised against blue, and the colour of light
// pixels is spread from their grey.
#include "Sunshine.h"

#include <atomic>
#include <string>

#include "PanelRows.h"
#include "PositionalFrame.h"

using namespace tav::point;

namespace {

using tav::params::Find;
using tav::params::IntParam;

// Written after the table below.
constexpr ProtectionTable kProtection(0, 20);
// In the order of reading and of writing the defaults. The styles are taken as they are: an
// unknown light style leaves the base unchanged, an unknown prefilter style has the targets 0.
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.Sunshine.slider1", 0, 100, 50, "%", 20, 110},  // prefilter strength
    {"slider3val", "@tavLU.Sunshine.slider3", 0, 100, 40, "%", 30, 70},   // radius
    {"slider4val", "@tavLU.Sunshine.slider4", 0, 100, 25, "%", 10, 60},   // light intensity
    {"slider6val", "@tavLU.Sunshine.slider6", 0, 100, 30, "%", 10, 50},   // cool colour reduction
    {"slider7val", "@tavLU.Sunshine.slider7", 0, 100, 40, "%", 20, 110},  // saturation correction
    tav::params::Choice("popupA", 4),                                     // light style
    tav::params::Choice("popupB", 8, 6),                                  // prefilter style
};
const IntParam& kLightStyle = Find(kParams, "popupA");
const IntParam& kPrefilterStyle = Find(kParams, "popupB");
constexpr int kFirstThumbnail = 2100;  // four Light items, then eight Prefilter items

// A label beside a list of numbered thumbnails showing the images imageBase1, imageBase2, ...
std::string ListRow(const char* labelName, const char* label, const char* name, const char* imageBase, int count) {
  std::string items;
  for (int i = 1; i <= count; ++i) {
    items += "<imageitem name=\"" + std::string(name) + "\" image=\"" + imageBase + std::to_string(i) + "\" text=\"" +
             std::to_string(i) + "\"/>";
  }
  return "<row><col factor=\"50\"><control>" + LabelXml(labelName, label) +
         "</control></col><col factor=\"50\"><control><combobox title=\"Select Value\">" + items +
         "</combobox></control></col></row>";
}

// The controls stand in the reverse order of the processing: the last step at the top.
const std::string& Description() {
  static const std::string xml = DescriptionXml(
      "Sunshine",
      SliderRows(kParams, {"slider7val", "slider6val"}) +
          ListRow("popupLabelA", "@tavLU.Sunshine.slider5", kLightStyle.name, "popupa", kLightStyle.maxValue + 1) +
          SliderRows(kParams, {"slider4val", "slider3val"}) +
          ListRow("popupLabelB", "@tavLU.Sunshine.slider2", kPrefilterStyle.name, "popupb",
                  kPrefilterStyle.maxValue + 1) +
          RowXml(SliderXml(Find(kParams, "slider1val"))) + SpacerRow() +
          ProtectionPanelXml(kProtection));
  return xml;
}

// The Sunshine steps are never cancelled: a step always finishes its rectangle.
struct NeverCancel {
  bool operator()() const { return false; }
};

// The placed-row loop over rect, its rows split into bands over the thread pool; each band has
// its own copy of the pixel object. The first failing band's status, or 0.
template <int32_t Level, typename Sample, int N, typename Pixel>
int32_t BandedRows(_tavImage* in, _tavImage* const* extra, _tavImage* out, const tavRect& rect, const Pixel& pixel) {
  if (rect.w <= 0 || rect.h <= 0) return kTavStatusDone;
  std::atomic<int32_t> status{kTavStatusDone};
  const int32_t grain = rect.w >= 2048 ? 8 : 16384 / rect.w;
  tav::ForEachBand(rect.h, grain, [&](int32_t begin, int32_t end, bool) {
    Pixel own = pixel;
    const tavRect band{rect.x, rect.y + begin, rect.w, end - begin};
    const int32_t s =
        tav::position::RunPlacedRows<Level, Sample, N>(in, extra, out, band, NeverCancel{}, own);
    int32_t expected = kTavStatusDone;
    if (s != kTavStatusDone) status.compare_exchange_strong(expected, s);
  });
  return status.load();
}

}  // namespace

Sunshine::Sunshine(_tavHost* host) : ipmLUFilter(host, 1) {
  for (int i = 0; i < 4; ++i) lightThumbnails[i] = GetBitmapHandle(kFirstThumbnail + i);
  for (int i = 0; i < 8; ++i) prefilterThumbnails[i] = GetBitmapHandle(kFirstThumbnail + 4 + i);
}

Sunshine::~Sunshine() {
  for (const _tavBitmapHandle* t : lightThumbnails) ReleaseBitmapHandle(t);
  for (const _tavBitmapHandle* t : prefilterThumbnails) ReleaseBitmapHandle(t);
}

ipmFilter* Sunshine::Create(_tavHost* host) { return new Sunshine(host); }

int Sunshine::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int Sunshine::GetDefaultParameters() {
  tav::params::WriteDefaults(m_host, kParams);
  tav::params::WriteDefaults(m_host, kProtection.entries);
  int status = 0;
  for (int i = 0; i < 4; ++i)
    status = m_host.setBitmapHandleParameter(("popupa" + std::to_string(i + 1)).c_str(), lightThumbnails[i]);
  for (int i = 0; i < 8; ++i)
    status = m_host.setBitmapHandleParameter(("popupb" + std::to_string(i + 1)).c_str(), prefilterThumbnails[i]);
  return status;
}

int Sunshine::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

void Sunshine::GetFilterMargin(int margin[2], double scale) {
  margin[0] = margin[1] = tav::sunshine::Margin(scale);
}

int Sunshine::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  // Only the last read's status counts. Radius stays within 0..100, so the grown rectangle
  // never exceeds the margin the host adds around the output.
  tav::params::Read(m_host, Find(kParams, "slider1val"), prefilterStrength);
  tav::params::Read(m_host, Find(kParams, "slider3val"), radius);
  tav::params::Read(m_host, Find(kParams, "slider4val"), lightIntensity);
  tav::params::Read(m_host, Find(kParams, "slider6val"), coolColorReduction);
  tav::params::Read(m_host, Find(kParams, "slider7val"), saturationCorrection);
  tav::params::ReadAsIs(m_host, kLightStyle, lightStyle);
  tav::params::ReadAsIs(m_host, kPrefilterStyle, prefilterStyle);
  tav::params::Read(m_host, kProtection.Shadows(), protectShadows);
  const int status = tav::params::Read(m_host, kProtection.Highlights(), protectHighlights);
  if (status != 0) return status;
  BuildProtectionCurve(protectCurve, protectShadows, protectHighlights, 4, 3, 3, 2, -150);
  return 0;
}

int Sunshine::Filter(IPM_CALL_FILTER* call) { return tav::position::DispatchLoops(*this, call); }

// The steps of one call. The light, cool-colour and saturation steps are one sweep over the
// output: each step's result passes the storage conversion of the input's sample size before the
// next step reads it, so the bytes are those of one sweep per step through scratch images, and
// the output is never read back. Status: 0 done; -108 a scratch image could not be made; the
// blur's own status when it fails; 80 a rectangle the frame cannot read or write. Whenever the
// status is not 0 the output was not written. The scratch images are released on every way out.
template <int32_t Level, typename Sample>
int32_t Sunshine::Loop(IPM_CALL_FILTER* call) {
  const tavRect rect = call->rect;
  if (rect.w <= 0 || rect.h <= 0) return kTavStatusDone;
  _tavImage* const src = call->src;
  const int32_t r = tav::sunshine::BlurRadius(radius, call->scale);
  // The readers clamp every position into the input, so the scratch images hold the part of
  // the rectangle inside it, grown by five radii and clipped to the input.
  const tavRect area = tavClampSourceRect(rect, src->width, src->height);
  const tavRect grown = tav::position::GrowClipped(area, 5 * r, src->width, src->height);
  // Not cleared: the prefilter writes all of the base, the blur all of the glow that is read.
  tav::position::Scratch base(m_host, src, grown, false);
  if (!base) return tav::position::kStatusNoScratch;
  tav::position::Scratch glow(m_host, src, grown, false);
  if (!glow) return tav::position::kStatusNoScratch;

  const tav::sunshine::PrefilterPixel prefilter{protectCurve.zero, prefilterStyle, prefilterStrength, src->height};
  int32_t status = BandedRows<Level, Sample, 0>(src, nullptr, base.get(), grown, prefilter);
  if (status != kTavStatusDone) return status;

  tavRect blurRect = area;
  status = m_host.imageLinearBlur(base.get(), glow.get(), double(r), &blurRect);
  if (status != 0) return status;

  _tavImage* const extra[1] = {glow.get()};
  const tav::sunshine::LightPixel<Sample> light{lightStyle, 3 * lightIntensity, coolColorReduction,
                                                saturationCorrection};
  return BandedRows<Level, Sample, 1>(base.get(), extra, call->dst, rect, light);
}

TAV_POSITIONAL_LOOPS(Sunshine);
