// The curves the graduated and bi-colour filters build from their sliders: the weight along the
// gradient, the brightness weight, the banded colour offsets and the soft-clipping output curve;
// and their preset tables. Free of the host framework, so the thumbnails drawn at build time use
// the same curves.
#ifndef TAV_GRADIENT_CURVES_H
#define TAV_GRADIENT_CURVES_H

#include <cstdint>

#include "ToneCurve.h"

namespace tav::position {

// The weight along the gradient: a line through pivot of slope percent, limited to 0..2047 and
// smoothed over 30 entries.
void BuildGradientCurve(ToneCurve& curve, int pivot, int slope);

// The soft-clipping output curve: the identity in the middle, rolled off into 0..2047 at both ends.
void BuildOutputCurve(ToneCurve& curve);

// The brightness weight: a parabola of height 133 over the tonal range (plus offset), strongest at
// the midtones.
void BuildWeightCurve(ToneCurve& curve, int offset);

// The colour offsets along the gradient index: per channel four plateaus, for the indices up to
// 509, 510..1019, 1020..1529 and from 1530 on (over -1000..3047), joined by three smoothings.
void BuildBandCurves(ToneCurve* const curves[3], const int32_t plateaus[4][3]);

// The preset that a popup value selects, 0..4 x groups - 1, when each of the groups' four presets
// is selected by its group's start plus its place; -1 for any other value (a heading, or past the
// last).
inline int SelectedPreset(int32_t popup, const int32_t* groupStart, int groups) {
  for (int g = 0; g < groups; ++g) {
    const int64_t k = int64_t(popup) - groupStart[g];
    if (k >= 0 && k < 4) return g * 4 + int(k);
  }
  return -1;
}

// ---- Graduated ------------------------------------------------------------------------------------

// Six numbers per preset: the slopes of the first and second curves (tone presets) or the middle
// and upper levels (offset presets, the last set).
inline constexpr int kGraduatedPresets = 16;
inline constexpr int32_t kGraduatedNumbers[kGraduatedPresets][6] = {
    {60, 80, 100, 40, 60, 80},     {80, 80, 90, 50, 60, 100},     {80, 94, 100, 88, 97, 100},
    {80, 100, 100, 70, 70, 90},    {145, 108, 70, 40, 45, 35},    {80, 95, 70, 60, 55, 60},
    {100, 100, 60, 80, 65, 50},    {70, 75, 45, 90, 75, 70},      {100, 100, 80, 80, 65, 50},
    {90, 85, 80, 100, 75, 50},     {95, 90, 80, 97, 93, 88},      {100, 80, 60, 80, 60, 40},
    {5, 0, -25, 10, -5, -35},      {20, 0, -30, 15, -10, -40},    {10, -10, -30, 5, -12, -30},
    {10, -20, -30, 0, -30, -45}};

// The darkening curve of a tone preset: a line through (400, 400) of the given slope, never above
// the identity on 0..2048, darkened by the power 1.5.
void BuildDarkeningCurve(ToneCurve& curve, int slope);

// ---- Bi-Color ---------------------------------------------------------------------------------------

inline constexpr int kBiColorPresets = 20;
// Upper, middle and lower levels (red, green, blue) of each preset.
inline constexpr int32_t kBiColorLevels[kBiColorPresets][3][3] = {
    {{-20, -23, -25}, {0, -10, -20}, {15, 12, -5}},     {{-11, -15, -30}, {-4, -7, -14}, {12, 10, -5}},
    {{-8, -15, -30}, {-2, -7, -14}, {15, 10, -5}},      {{-10, -25, -40}, {15, 5, -15}, {25, 15, -15}},
    {{-40, -25, -10}, {-15, 5, 15}, {25, 15, -25}},     {{-35, -30, -10}, {-15, 5, 15}, {25, 5, -25}},
    {{-30, -20, -10}, {-10, -5, 0}, {20, 20, -20}},     {{-30, -25, -20}, {-15, -10, -5}, {20, 0, -25}},
    {{-20, -17, -25}, {-5, -5, -20}, {15, 12, -5}},     {{-30, -19, -25}, {-19, -10, -19}, {17, 11, -9}},
    {{-40, -22, -35}, {-29, -12, -29}, {17, 12, -5}},   {{-20, -25, -30}, {8, 12, -15}, {25, 15, -15}},
    {{-20, -17, -25}, {-10, -5, -20}, {8, 12, -5}},     {{-30, -19, -25}, {-19, -10, -19}, {10, 11, -9}},
    {{-20, -10, -12}, {-10, -6, -6}, {10, 12, 2}},      {{-10, -15, -20}, {7, 8, -15}, {15, 10, -10}},
    {{-7, -16, -3}, {-2, -10, -5}, {8, -1, -3}},        {{-3, -16, -9}, {-2, -10, -8}, {8, -1, -3}},
    {{-3, -16, -4}, {-2, -10, -3}, {8, -1, 2}},         {{10, -10, -5}, {6, -6, -5}, {10, -3, -12}}};

// The protection of level triples (upper, middle, lower) by the two sliders: a triple that darkens
// on balance (sum below 0) is raised by shadows / 8, any other lowered by highlights / 8.
void ProtectTriples(int32_t levels[3][3], int shadows, int highlights);

// The "Cool / Warm" set's protection: negative levels weakened by up to a half by the shadows
// slider, then positive ones by the highlights slider.
void ProtectTriplesScaled(int32_t levels[3][3], int shadows, int highlights);

// The four plateaus of a bi-colour filter from its upper, middle and lower levels: k1 x lower,
// k2 x lower, k1 x middle, k1 x upper.
void BiColorPlateaus(const int32_t levels[3][3], int k1, int k2, int32_t plateaus[4][3]);

}  // namespace tav::position

#endif  // TAV_GRADIENT_CURVES_H
