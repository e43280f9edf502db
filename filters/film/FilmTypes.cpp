// Film Effects, Cross Balance and Cross Processing: preset tables written into the film type
// designer's parameters; all image work is the designer's.
#include "FilmTypes.h"

#include <cstring>
#include <string>

#include "FilmTypePanels.h"
#include "FilmTypeParams.h"
#include "FilmTypePresets.h"

using namespace tav::film;

namespace {

constexpr const char kPreset[] = "filmtypecombobox";
const char* const kChannels[4] = {"luminance", "red", "green", "blue"};
// Hue order of the preset tables and of the writes.
const char* const kSensitivities[6] = {"sensitivityred",  "sensitivityyellow", "sensitivitygreen",
                                       "sensitivitycyan", "sensitivityblue",   "sensitivitymagenta"};
const char* const kSaturations[6] = {"saturationred",  "saturationyellow", "saturationgreen",
                                     "saturationcyan", "saturationblue",   "saturationmagenta"};

void WriteCurves(tavHostInterface& host, const CurvePoints* curves[4]) {
  for (int c = 0; c < 4; ++c) {
    const std::string base = "curves." + std::string(kChannels[c]);
    host.setIntParameter((base + ".curvePointCount").c_str(), int(curves[c]->size()));
    int n = 1;
    for (const CurvePoint& p : *curves[c]) {
      tavPoint point{p.x, p.y};
      host.setPointParameter((base + ".curvePoint[" + std::to_string(n++) + "]").c_str(), &point);
    }
  }
}

bool Named(const IPM_CALL_UPDATEPARAMETER* call, const char* name) {
  return call->name != nullptr && std::strcmp(call->name, name) == 0;
}

int32_t NewInt(const IPM_CALL_UPDATEPARAMETER* call) {
  int32_t v = 0;
  if (call->newValue) std::memcpy(&v, call->newValue, sizeof v);
  return v;
}

}  // namespace

// ---- Film Effects ------------------------------------------------------------------------------

FilmType::FilmType(_tavHost* host) : FilmType_Designer(host) {
  m_host.setIntParameter(kPreset, 0);
  ApplyPreset(0);
  UpdateCurveTables();
}

FilmType::~FilmType() = default;

ipmFilter* FilmType::Create(_tavHost* host) { return new FilmType(host); }

int FilmType::GetUIDescriptionXML(const char** text) {
  *text = FilmEffectsDescription().c_str();
  return 0;
}

void FilmType::ApplyPreset(int index) {
  if (unsigned(index) > 32u) {
    GetDefaultParameters();  // ends with preset 0
    return;
  }
  const FilmPreset& p = kFilmPresets[index];
  for (int i = 0; i < 6; ++i) m_host.setIntParameter(kSensitivities[i], p.sensitivity[i]);
  for (int i = 0; i < 6; ++i) m_host.setIntParameter(kSaturations[i], p.saturation[i]);
  const char* const grain[5] = {"graintype", "opacityhilights", "opacitymidtones", "opacityshadows",
                                "grainsaturation"};
  for (int i = 0; i < 5; ++i) m_host.setIntParameter(grain[i], p.grain[i]);
  m_host.setIntParameter("asymmetricgrain", 0);
  const CurvePoints* curves[4] = {&p.luminance, &p.red, &p.green, &p.blue};
  WriteCurves(m_host, curves);
}

int FilmType::GetDefaultParameters() {
  FilmType_Designer::GetDefaultParameters();
  m_host.setIntParameter(kPreset, 0);
  ApplyPreset(0);
  m_host.setIntParameter(kEffectsStrength.name, kEffectsStrength.defaultValue);
  return 0;
}

int FilmType::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) {
  if (Named(call, kPreset)) {
    const int32_t v = NewInt(call);
    if (v >= 0) {
      ApplyPreset(v);
      m_host.setIntParameter("curvesRGB", 0);  // the curve editor returns to its RGB channel
    }
  }
  int channel = 0;
  if (m_host.getIntParameter("curvesRGB", &channel) == 0) m_host.setIntParameter("curves.channel", channel);
  return FilmType_Designer::UpdateParameter(call);
}

int FilmType::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  UpdateCurveTables();
  return FilmType_Designer::PreFilter(call);
}

int FilmType::Filter(IPM_CALL_FILTER* call) { return FilmType_Designer::Filter(call); }

// ---- Cross Balance -----------------------------------------------------------------------------

FilmType_CrossBal::FilmType_CrossBal(_tavHost* host) : FilmType_Designer(host) {
  m_host.setIntParameter(kPreset, 0);
  ApplyPreset(0);
  UpdateCurveTables();
}

FilmType_CrossBal::~FilmType_CrossBal() = default;

ipmFilter* FilmType_CrossBal::Create(_tavHost* host) { return new FilmType_CrossBal(host); }

int FilmType_CrossBal::GetUIDescriptionXML(const char** text) {
  *text = CrossBalanceDescription().c_str();
  return 0;
}

void FilmType_CrossBal::ApplyPreset(int index) {
  if (unsigned(index) > 5u) {
    GetDefaultParameters();
    return;
  }
  const CrossBalancePreset& p = kCrossBalancePresets[index];
  for (int i = 0; i < 6; ++i) m_host.setIntParameter(kSensitivities[i], 0);
  for (int i = 0; i < 6; ++i) m_host.setIntParameter(kSaturations[i], p.saturation[i]);
  m_host.setIntParameter("graintype", 2);
  for (const char* n : {"opacityhilights", "opacitymidtones", "opacityshadows", "grainsaturation", "asymmetricgrain",
                        "gammaslider"})
    m_host.setIntParameter(n, 0);
  m_host.setIntParameter("saturation", 100);
  m_host.setIntParameter("contrastslider", 0);
  const CurvePoints* curves[4] = {&p.luminance, &p.red, &p.green, &p.blue};
  WriteCurves(m_host, curves);
}

int FilmType_CrossBal::GetDefaultParameters() {
  FilmType_Designer::GetDefaultParameters();
  m_host.setIntParameter(kPreset, 0);
  ApplyPreset(0);
  m_host.setIntParameter(kCrossBalanceStrength.name, kCrossBalanceStrength.defaultValue);
  return 0;
}

int FilmType_CrossBal::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) {
  if (Named(call, kPreset)) {
    ApplyPreset(NewInt(call));
    return 0;
  }
  return FilmType_Designer::UpdateParameter(call);
}

int FilmType_CrossBal::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  UpdateCurveTables();
  return FilmType_Designer::PreFilter(call);
}

int FilmType_CrossBal::Filter(IPM_CALL_FILTER* call) { return FilmType_Designer::Filter(call); }

// ---- Cross Processing --------------------------------------------------------------------------

FilmType_CrossProc::FilmType_CrossProc(_tavHost* host) : FilmType_Designer(host) {
  for (int i = 0; i < 19; ++i) popupBitmaps[i] = GetBitmapHandle(1599 + i);
  UpdateCurveTables();
}

FilmType_CrossProc::~FilmType_CrossProc() {
  for (const _tavBitmapHandle* h : popupBitmaps) ReleaseBitmapHandle(h);
}

ipmFilter* FilmType_CrossProc::Create(_tavHost* host) { return new FilmType_CrossProc(host); }

int FilmType_CrossProc::GetUIDescriptionXML(const char** text) {
  *text = CrossProcessingDescription().c_str();
  return 0;
}

void FilmType_CrossProc::ApplyPreset(int index) {
  if (unsigned(index) > 20u || kCrossProcessingRows[index].header) {
    GetDefaultParameters();  // selects row 1
    return;
  }
  const CrossProcessingRow& r = kCrossProcessingRows[index];
  for (int i = 0; i < 6; ++i) m_host.setIntParameter(kSensitivities[i], r.sensitivity[i]);
  for (int i = 0; i < 6; ++i) m_host.setIntParameter(kSaturations[i], r.saturation[i]);
  m_host.setIntParameter("graintype", 0);
  for (const char* n : {"opacityhilights", "opacitymidtones", "opacityshadows"}) m_host.setIntParameter(n, 0);
  m_host.setIntParameter("grainsaturation", 80);
  m_host.setIntParameter("asymmetricgrain", 0);
  m_host.setIntParameter("gammaslider", r.gamma);
  m_host.setIntParameter("saturation", r.saturationOverall);
  m_host.setIntParameter("contrastslider", 0);
  const CurvePoints* curves[4] = {&r.luminance, &r.red, &r.green, &r.blue};
  WriteCurves(m_host, curves);
}

int FilmType_CrossProc::GetDefaultParameters() {
  FilmType_Designer::GetDefaultParameters();
  m_host.setIntParameter(kPreset, 1);
  ApplyPreset(1);
  m_host.setIntParameter(kCrossProcessingStrength.name, kCrossProcessingStrength.defaultValue);
  for (int i = 0; i < 19; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "popupa%02d", i);
    m_host.setBitmapHandleParameter(name, popupBitmaps[i]);
  }
  return 0;
}

int FilmType_CrossProc::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) {
  if (Named(call, kPreset)) ApplyPreset(NewInt(call));
  return FilmType_Designer::UpdateParameter(call);
}

int FilmType_CrossProc::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  UpdateCurveTables();
  return FilmType_Designer::PreFilter(call);
}

int FilmType_CrossProc::Filter(IPM_CALL_FILTER* call) { return FilmType_Designer::Filter(call); }
