// Foliage: in every pixel whose green stands above the pixel's mean, shifts red, green and blue
// by an amount that grows with how far green exceeds blue, in one of three proportions.
#include "Foliage.h"

#include <string>

using namespace tav::point;

namespace {

using tav::params::IntParam;

// In the order the defaults are written. A method outside the list is read as it is (see RowsOf).
constexpr IntParam kParams[] = {
    {"slider1val", "@tavLU.Foliage.slider1", 0, 100, 50, "%"},
    tav::params::Choice("popup", 3),  // thumbnail items 1, 2, 3
};
const IntParam& kEnhance = kParams[0];
const IntParam& kMethod = kParams[1];
constexpr int kThumbnailIds[3] = {3300, 3301, 3302};

const std::string& Description() {
  static const std::string xml = [] {
    std::string items;
    for (int i = 1; i <= 3; ++i) {
      items += "<imageitem name=\"popup\" image=\"" + ThumbnailParameterName(i, 3) + "\" text=\"" +
               std::to_string(i) + "\"/>";
    }
    return DescriptionXml(
        "Foliage", "<row><col><control>" + LabelXml("popupLabel", "@tavLU.Foliage.slider2") +
                       "</control></col><col><control><combobox title=\"Select Value\">" + items +
                       "</combobox></control></col></row>" +
                       RowXml(SliderXml(kEnhance)) +
                       RowXml(LabelXml("leer", "")));
  }();
  return xml;
}

}  // namespace

Foliage::Foliage(_tavHost* host) : ipmLUFilter(host, 0) {
  for (int i = 0; i < 3; ++i) m_thumbnails[i] = GetBitmapHandle(kThumbnailIds[i]);
}

Foliage::~Foliage() = default;

ipmFilter* Foliage::Create(_tavHost* host) { return new Foliage(host); }

int Foliage::GetUIDescriptionXML(const char** text) {
  *text = Description().c_str();
  return 0;
}

int Foliage::GetDefaultParameters() {
  tav::params::WriteDefaults(m_host, kParams);
  for (int i = 0; i < 3; ++i) m_host.setBitmapHandleParameter(ThumbnailParameterName(i + 1, 3).c_str(), m_thumbnails[i]);
  return 0;
}

int Foliage::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  tav::params::Read(m_host, kEnhance, enhance);  // only the last read's status counts
  return tav::params::ReadAsIs(m_host, kMethod, method);
}

int Foliage::Filter(IPM_CALL_FILTER* call) { return DispatchLoopMembers(call); }

// Each method with its own loop; a method outside the list runs the general step, which leaves
// the pixels unchanged.
template <int32_t Level, typename Sample>
int Foliage::RowsOf(IPM_CALL_FILTER* c) {
  switch (method) {
    case 0: return Rows<Level, Sample>(c, Cancel(), FoliageMethodPixel<0>{enhance});
    case 1: return Rows<Level, Sample>(c, Cancel(), FoliageMethodPixel<1>{enhance});
    case 2: return Rows<Level, Sample>(c, Cancel(), FoliageMethodPixel<2>{enhance});
    default: return Rows<Level, Sample>(c, Cancel(), Pixel());
  }
}

TAV_POINT_LOOP_DEFINITIONS(Foliage)
