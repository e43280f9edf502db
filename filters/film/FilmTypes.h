// The three film filters on the film type designer: Film Effects (33 film stocks), Cross Balance
// (film under the wrong light) and Cross Processing (film in the other chemistry). One class
// writes the designer's parameters from a filter's preset table and renders through the designer;
// what differs between the three is their row of kinds.
#ifndef TAV_FILM_TYPES_H
#define TAV_FILM_TYPES_H

#include <string>
#include <vector>

#include "FilmTypeDesigner.h"
#include "ParamTable.h"

// How a film filter answers a change of its preset list.
enum class FilmPresetChange {
  kWriteAndResetCurveChannel,  // a listed row is written, the curve editor returns to RGB
  kWriteOnly,                  // the row is written; the designer does not see the change
  kWriteAndPass,               // the row is written, then the designer sees the change
};

// What sets one film filter apart: its panel, its preset table and its list's defaults.
struct FilmKind {
  const std::string& (*description)();
  // Writes row `index` of the filter's table; false where the index names no row to write.
  bool (*writePreset)(tavHostInterface& host, int index);
  const tav::params::IntParam& strength;
  int defaultPreset;
  bool presetAtStart;  // the constructor selects and writes the default row
  FilmPresetChange presetChange;
  int thumbnailCount;  // the preset list's pictures ("popupaNN"), from bitmap firstThumbnail
  int firstThumbnail;
};

extern const FilmKind kFilmEffectsKind;
extern const FilmKind kCrossBalanceKind;
extern const FilmKind kCrossProcessingKind;

class FilmTypeFilter : public FilmType_Designer {
 public:
  FilmTypeFilter(_tavHost* host, const FilmKind& kind);
  ~FilmTypeFilter() override;

  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  int GetDefaultParameters() override;
  int GetUIDescriptionXML(const char** text) override;

  // Writes one row of the table; an index that names no row writes every default.
  void ApplyPreset(int index);

 private:
  const FilmKind& kind;
  std::vector<const _tavBitmapHandle*> thumbnails;
};

// The registered filters: the film filter of one kind, made by its own factory.
template <const FilmKind& Kind>
class FilmTypeOf : public FilmTypeFilter {
 public:
  explicit FilmTypeOf(_tavHost* host) : FilmTypeFilter(host, Kind) {}
  static ipmFilter* Create(_tavHost* host) { return new FilmTypeOf(host); }
};

using FilmType = FilmTypeOf<kFilmEffectsKind>;
using FilmType_CrossBal = FilmTypeOf<kCrossBalanceKind>;
using FilmType_CrossProc = FilmTypeOf<kCrossProcessingKind>;

#endif  // TAV_FILM_TYPES_H
