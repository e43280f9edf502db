// Film Effects, Cross Balance and Cross Processing: preset tables written into the film type
// designer's parameters; all image work is the designer's.
#include "FilmTypes.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "FilmTypePanels.h"
#include "FilmTypeParams.h"
#include "FilmTypePresets.h"

using namespace tav::film;

namespace {

// Turns a choice in a film filter's preset list into host parameter writes, which the designer
// base class then renders from. A FilmKind supplies the table writer, defaults and change policy,
// and FilmTypeFilter calls through it from its constructor, UpdateParameter and
// GetDefaultParameters. An index the writer refuses leads back to the full defaults, which apply
// the kind's default row. The host's parameters are the shared state: the filter itself keeps just
// its kind and the thumbnail handles.
constexpr const char kPreset[] = "filmtypecombobox";
// Same order as the curves[4] arrays built by the three writers, since WriteCurves pairs them by
// index.
const char* const kChannels[4] = {"luminance", "red", "green", "blue"};
// Hue order of the preset tables and of the writes.
const char* const kSensitivities[6] = {"sensitivityred",  "sensitivityyellow", "sensitivitygreen",
                                       "sensitivitycyan", "sensitivityblue",   "sensitivitymagenta"};
const char* const kSaturations[6] = {"saturationred",  "saturationyellow", "saturationgreen",
                                     "saturationcyan", "saturationblue",   "saturationmagenta"};

// Point names count from 1: a red curve of two points writes "curves.red.curvePointCount" = 2,
// then "curves.red.curvePoint[1]" and "curves.red.curvePoint[2]". Points stored beyond the new
// count are not touched.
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

// A call without a new value reads as 0. The bytes are copied, so newValue needs no int alignment.
int32_t NewInt(const IPM_CALL_UPDATEPARAMETER* call) {
  int32_t v = 0;
  if (call->newValue) std::memcpy(&v, call->newValue, sizeof v);
  return v;
}

// ---- The preset tables -------------------------------------------------------------------------

bool WriteFilmEffects(tavHostInterface& host, int index) {
  // The unsigned cast lets one test refuse both ends: -1 becomes 4294967295, which is above 32.
  // Nothing has been written when false is returned.
  if (unsigned(index) > 32u) return false;
  const FilmPreset& p = kFilmPresets[index];
  for (int i = 0; i < 6; ++i) host.setIntParameter(kSensitivities[i], p.sensitivity[i]);
  for (int i = 0; i < 6; ++i) host.setIntParameter(kSaturations[i], p.saturation[i]);
  const char* const grain[5] = {"graintype", "opacityhilights", "opacitymidtones", "opacityshadows",
                                "grainsaturation"};
  for (int i = 0; i < 5; ++i) host.setIntParameter(grain[i], p.grain[i]);
  // "gammaslider", "saturation" and "contrastslider" are not written here, so they keep their
  // values when the film stock changes; the other two writers do set them.
  host.setIntParameter("asymmetricgrain", 0);
  const CurvePoints* curves[4] = {&p.luminance, &p.red, &p.green, &p.blue};
  WriteCurves(host, curves);
  return true;
}

bool WriteCrossBalance(tavHostInterface& host, int index) {
  if (unsigned(index) > 5u) return false;
  const CrossBalancePreset& p = kCrossBalancePresets[index];
  for (int i = 0; i < 6; ++i) host.setIntParameter(kSensitivities[i], 0);
  for (int i = 0; i < 6; ++i) host.setIntParameter(kSaturations[i], p.saturation[i]);
  host.setIntParameter("graintype", 2);
  for (const char* n : {"opacityhilights", "opacitymidtones", "opacityshadows", "grainsaturation", "asymmetricgrain",
                        "gammaslider"})
    host.setIntParameter(n, 0);
  // Kept out of the zero loop because this parameter's range is 70..135, with 100 as its default.
  host.setIntParameter("saturation", 100);
  host.setIntParameter("contrastslider", 0);
  const CurvePoints* curves[4] = {&p.luminance, &p.red, &p.green, &p.blue};
  WriteCurves(host, curves);
  return true;
}

// A group header's position names no row.
bool WriteCrossProcessing(tavHostInterface& host, int index) {
  // The range test must come first, as it guards the table access that reads the header flag.
  if (unsigned(index) > 20u || kCrossProcessingRows[index].header) return false;
  const CrossProcessingRow& r = kCrossProcessingRows[index];
  for (int i = 0; i < 6; ++i) host.setIntParameter(kSensitivities[i], r.sensitivity[i]);
  for (int i = 0; i < 6; ++i) host.setIntParameter(kSaturations[i], r.saturation[i]);
  host.setIntParameter("graintype", 0);
  for (const char* n : {"opacityhilights", "opacitymidtones", "opacityshadows"}) host.setIntParameter(n, 0);
  host.setIntParameter("grainsaturation", 80);
  host.setIntParameter("asymmetricgrain", 0);
  host.setIntParameter("gammaslider", r.gamma);
  host.setIntParameter("saturation", r.saturationOverall);
  host.setIntParameter("contrastslider", 0);
  const CurvePoints* curves[4] = {&r.luminance, &r.red, &r.green, &r.blue};
  WriteCurves(host, curves);
  return true;
}

}  // namespace

const FilmKind kFilmEffectsKind{FilmEffectsDescription, WriteFilmEffects, kEffectsStrength, 0, true,
                                FilmPresetChange::kWriteAndResetCurveChannel, 0, 0};
const FilmKind kCrossBalanceKind{CrossBalanceDescription, WriteCrossBalance, kCrossBalanceStrength, 0, true,
                                 FilmPresetChange::kWriteOnly, 0, 0};
// Default row 1 has to be a row with data, not a header, or ApplyPreset and GetDefaultParameters
// would call each other without end. The 19 pictures are bitmaps 1599 to 1617.
const FilmKind kCrossProcessingKind{CrossProcessingDescription, WriteCrossProcessing, kCrossProcessingStrength, 1,
                                    false, FilmPresetChange::kWriteAndPass, 19, 1599};

// ---- The film filter ---------------------------------------------------------------------------

FilmTypeFilter::FilmTypeFilter(_tavHost* host, const FilmKind& filmKind) : FilmType_Designer(host), kind(filmKind) {
  // Each handle taken here is held until the destructor releases it; GetDefaultParameters hands
  // the same ones to the host.
  for (int i = 0; i < kind.thumbnailCount; ++i) thumbnails.push_back(GetBitmapHandle(kind.firstThumbnail + i));
  if (kind.presetAtStart) {
    m_host.setIntParameter(kPreset, kind.defaultPreset);
    ApplyPreset(kind.defaultPreset);
  }
  // Comes after the preset, so that any curve points just written are already in place.
  UpdateCurveTables();
}

FilmTypeFilter::~FilmTypeFilter() {
  for (const _tavBitmapHandle* h : thumbnails) ReleaseBitmapHandle(h);
}

// The description returns a reference, so the pointer handed out belongs to that string and not to
// a temporary.
int FilmTypeFilter::GetUIDescriptionXML(const char** text) {
  *text = kind.description().c_str();
  return 0;
}

void FilmTypeFilter::ApplyPreset(int index) {
  if (!kind.writePreset(m_host, index)) GetDefaultParameters();  // ends with the default row
}

int FilmTypeFilter::GetDefaultParameters() {
  // The designer's defaults go first because they cover the same parameters as the preset row and
  // would overwrite it. What the row leaves alone, such as "gammaslider" in Film Effects, keeps
  // the designer's default.
  FilmType_Designer::GetDefaultParameters();
  m_host.setIntParameter(kPreset, kind.defaultPreset);
  ApplyPreset(kind.defaultPreset);
  m_host.setIntParameter(kind.strength.name, kind.strength.defaultValue);
  for (int i = 0; i < kind.thumbnailCount; ++i) {
    char name[24];  // room for any int, so that no name is cut
    std::snprintf(name, sizeof name, "popupa%02d", i);
    m_host.setBitmapHandleParameter(name, thumbnails[size_t(i)]);
  }
  return 0;
}

int FilmTypeFilter::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) {
  switch (kind.presetChange) {
    case FilmPresetChange::kWriteAndResetCurveChannel: {
      if (Named(call, kPreset)) {
        const int32_t v = NewInt(call);
        // Negative values are ignored here, while 33 and above reach ApplyPreset and bring back
        // the defaults.
        if (v >= 0) {
          ApplyPreset(v);
          m_host.setIntParameter("curvesRGB", 0);  // the curve editor returns to its RGB channel
        }
      }
      int channel = 0;
      // Runs for every parameter change, not just the preset, and after the reset above, so a new
      // preset also puts "curves.channel" at 0.
      if (m_host.getIntParameter("curvesRGB", &channel) == 0) m_host.setIntParameter("curves.channel", channel);
      break;
    }
    case FilmPresetChange::kWriteOnly:
      if (Named(call, kPreset)) {
        ApplyPreset(NewInt(call));
        return 0;
      }
      break;
    case FilmPresetChange::kWriteAndPass:
      // Picking a group header writes all defaults, which moves the stored preset to row 1; the
      // designer still receives the original call.
      if (Named(call, kPreset)) ApplyPreset(NewInt(call));
      break;
  }
  return FilmType_Designer::UpdateParameter(call);
}

int FilmTypeFilter::PreFilter(IPM_CALL_PREFILTER* call) {
  // A skipped call returns before the curve tables are updated.
  if (call->skip != 0) return 0;
  UpdateCurveTables();
  return FilmType_Designer::PreFilter(call);
}
