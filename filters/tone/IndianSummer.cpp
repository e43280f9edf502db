// Dezoro Rivari: in every pixel whose green stands above its mean and above its blue, raises red
// and lowers green and blue by a shift that grows with both excesses and the strength.
#include "IndianSummer.h"

#include "IndianSummerPanel.h"

using namespace tav::point;

namespace {

const tav::params::IntParam& kEnhance = kIndianSummerParams[0];
const tav::params::IntParam& kMethod = kIndianSummerParams[1];
constexpr int kFirstThumbnail = 3200;

}  // namespace

IndianSummer::IndianSummer(_tavHost* host) : ipmLUFilter(host, 0) {
  for (int i = 0; i < 4; ++i) methodThumbnails[i] = GetBitmapHandle(kFirstThumbnail + i);
}

IndianSummer::~IndianSummer() = default;

ipmFilter* IndianSummer::Create(_tavHost* host) { return new IndianSummer(host); }

int IndianSummer::GetUIDescriptionXML(const char** text) {
  *text = IndianSummerPanelXml();
  return 0;
}

int IndianSummer::GetDefaultParameters() {
  tav::params::WriteDefaults(m_host, kIndianSummerParams);
  int status = 0;
  for (int i = 0; i < 4; ++i)
    status = m_host.setBitmapHandleParameter(ThumbnailParameterName(i + 1, 4).c_str(), methodThumbnails[i]);
  return status;
}

int IndianSummer::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

int IndianSummer::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  tav::params::Read(m_host, kEnhance, enhanceFoliage);  // only the last read's status counts
  return tav::params::ReadAsIs(m_host, kMethod, method);
}

int IndianSummer::Filter(IPM_CALL_FILTER* call) {
  return DispatchLoopMembers(call);
}

TAV_POINT_PIXEL_ROWS(IndianSummer)
