// Dezoro Rivari: in every pixel whose green stands above its mean and above its blue, raises red
// and lowers green and blue by a shift that grows with both excesses and the strength.
#include "IndianSummer.h"

#include "IndianSummerPanel.h"

using namespace tav::point;

namespace {

// Both references are bound by position in kIndianSummerParams, so reordering that table would
// make PreFilter load a value into the wrong field.
const tav::params::IntParam& kEnhance = kIndianSummerParams[0];
const tav::params::IntParam& kMethod = kIndianSummerParams[1];
// The four method thumbnails take consecutive ids from here, 3200 to 3203.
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

// Returns only the status of the fourth thumbnail: the result of WriteDefaults is dropped and each
// pass of the loop overwrites the one before. Parameter names count from 1 while the handle array
// counts from 0, hence i + 1.
int IndianSummer::GetDefaultParameters() {
  tav::params::WriteDefaults(m_host, kIndianSummerParams);
  int status = 0;
  for (int i = 0; i < 4; ++i)
    status = m_host.setBitmapHandleParameter(ThumbnailParameterName(i + 1, 4).c_str(), methodThumbnails[i]);
  return status;
}

int IndianSummer::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) { return UpdateProtectedParameter(*this, call); }

// With skip set, both fields keep the values of the previous call.
int IndianSummer::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  tav::params::Read(m_host, kEnhance, enhanceFoliage);  // only the last read's status counts
  return tav::params::ReadAsIs(m_host, kMethod, method);
}

// The members are handed over by position: 8-bit then 16-bit samples, for the portable, SSE and
// SSE2 levels in turn. A new member has to keep that order.
int IndianSummer::Filter(IPM_CALL_FILTER* call) {
  return DispatchRows<IndianSummer, IPM_CALL_FILTER>(
      this, call,
      {&IndianSummer::FilterRows8, &IndianSummer::FilterRows16, &IndianSummer::FilterRows8SSE,
       &IndianSummer::FilterRows16SSE, &IndianSummer::FilterRows8SSE2, &IndianSummer::FilterRows16SSE2});
}

// These six differ only in the level and sample type they fix for the Rows template, so a change
// to the arithmetic belongs in Pixel, not here.
int IndianSummer::FilterRows8(IPM_CALL_FILTER* c) { return Rows<kTavLevelPortable, uint8_t>(c, Cancel(), Pixel()); }
int IndianSummer::FilterRows16(IPM_CALL_FILTER* c) { return Rows<kTavLevelPortable, uint16_t>(c, Cancel(), Pixel()); }
int IndianSummer::FilterRows8SSE(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE, uint8_t>(c, Cancel(), Pixel()); }
int IndianSummer::FilterRows16SSE(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE, uint16_t>(c, Cancel(), Pixel()); }
int IndianSummer::FilterRows8SSE2(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE2, uint8_t>(c, Cancel(), Pixel()); }
int IndianSummer::FilterRows16SSE2(IPM_CALL_FILTER* c) { return Rows<kTavLevelSSE2, uint16_t>(c, Cancel(), Pixel()); }
