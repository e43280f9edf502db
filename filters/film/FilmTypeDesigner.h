// The film type designer: the film model the three film filters share. Six hue sensitivities and
// saturations, four spline tone curves (luminance and one per channel), brightness and contrast,
// the shadow and highlight protection, two layers of grain weighted by tone range, and a
// strength that blends the result with the input. Film Effects, Cross Balance and Cross
// Processing write its parameters from preset tables and render through it; the designer itself
// is never registered.
#ifndef TAV_FILM_TYPE_DESIGNER_H
#define TAV_FILM_TYPE_DESIGNER_H

#include <cstdint>
#include <vector>

#include "FilmModel.h"
#include "ToneCurve.h"
#include "ipmLUFilter.h"
#include "PointLoopMembers.h"

namespace tav::film {

// The grain table every film filter builds: srand(0), then per entry three draws
// a % 200 + b % 200 + c % 200 - 300.
std::vector<int32_t> BuildGrainTable();

}  // namespace tav::film


class FilmType_Designer : public ipmLUFilter {
 public:
  explicit FilmType_Designer(_tavHost* host);
  ~FilmType_Designer() override;
  FilmType_Designer(const FilmType_Designer&) = delete;
  FilmType_Designer& operator=(const FilmType_Designer&) = delete;
  // The factory exists, but no registry entry refers to it.
  static ipmFilter* Create(_tavHost* host);

  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  int GetDefaultParameters() override;
  void GetFilterMargin(int margin[2], double scale) override;
  int GetUIDescriptionXML(const char** text) override;

  // Samples one channel's stored control points into out (n values); a count that cannot be
  // read, or is 0 or less, leaves out as it was.
  void ReadCurvePoints(const char* channel, int32_t n, double* out);
  // Each channel table: the channel's own curve, then the luminance curve.
  void BuildChannelTables(bool readBack);
  void UpdateCurveTables();
  void ResetCurveLUTs();

  // The six passes; all compute the same bytes (Loop below).
  TAV_LOOP_MEMBERS_NAMED(PixelPass)
  template <int32_t Level, typename Sample>
  int Loop(IPM_CALL_FILTER* call);

  // Read-only views for the tests.
  const std::vector<int32_t>& GrainTable() const { return grainTable; }
  const double* CurveLUT(int channel) const { return lut[channel].data(); }  // 0 lum, 1 r, 2 g, 3 b
  const double* ChannelTable(int channel) const { return table[channel].data(); }  // 0 r, 1 g, 2 b
  const ToneCurve& ProtectCurve() const { return protectCurve; }
  const ToneCurve& ToneCurveOf() const { return toneCurve; }
  tav::film::FilmModel Model() const;

 protected:
  // Defaults of the parameter table until the first PreFilter reads the store; strength 100.
  int32_t prefilterSetting = 0;
  int32_t sensitivityRed = 0, sensitivityGreen = 0, sensitivityBlue = 0;
  int32_t sensitivityCyan = 0, sensitivityYellow = 0, sensitivityMagenta = 0;
  int32_t saturationRed = 0, saturationGreen = 0, saturationBlue = 0;
  int32_t saturationCyan = 0, saturationYellow = 0, saturationMagenta = 0;
  int32_t grainType = 0;
  int32_t opacityHighlights = 0, opacityMidtones = 0, opacityShadows = 0;
  int32_t grainSaturation = 80;
  int32_t asymmetricGrain = 0;
  int32_t gamma = 0;
  int32_t overallSaturation = 100;
  int32_t contrast = 0;
  int32_t protectShadows = 0, protectHighlights = 0;
  int32_t strength = 100;

  std::vector<int32_t> grainTable;
  ToneCurve protectCurve;
  ToneCurve toneCurve;
  std::vector<double> lut[4];    // luminance, red, green, blue curves as sampled
  std::vector<double> table[3];  // red, green, blue: own curve, then luminance
};

#endif  // TAV_FILM_TYPE_DESIGNER_H
