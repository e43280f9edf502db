// The film type designer's int parameters, shared by the designer and its three filters: the
// panels take their ranges and labels from here, the designer writes these defaults and reads
// every value held to its range.
#ifndef TAV_FILM_TYPE_PARAMS_H
#define TAV_FILM_TYPE_PARAMS_H

#include <cstdint>

#include "ParamTable.h"
#include "PointFilter.h"

namespace tav::film {

using tav::params::IntParam;

// In the order the designer writes the defaults. "prefilter" is kept as stored; a grain size
// beyond the list is the coarsest. The curve point counts start with the two end points.
inline constexpr IntParam kDesignerParams[] = {
    tav::params::Value("filmtypecombobox", INT32_MIN, INT32_MAX, 0),
    tav::params::Value("prefilter", INT32_MIN, INT32_MAX, 0),
    {"sensitivityred", "@tavLU.FilmSimulation.Section1.slider1", -100, 100, 0, "%"},
    {"sensitivitygreen", "@tavLU.FilmSimulation.Section1.slider3", -100, 100, 0, "%"},
    {"sensitivityblue", "@tavLU.FilmSimulation.Section1.slider5", -100, 100, 0, "%"},
    {"sensitivitycyan", "@tavLU.FilmSimulation.Section1.slider4", -100, 100, 0, "%"},
    {"sensitivityyellow", "@tavLU.FilmSimulation.Section1.slider2", -100, 100, 0, "%"},
    {"sensitivitymagenta", "@tavLU.FilmSimulation.Section1.slider6", -100, 100, 0, "%"},
    {"saturationred", "@tavLU.FilmSimulation.Saturation.Red.Label", -50, 50, 0, "%"},
    {"saturationgreen", "@tavLU.FilmSimulation.Saturation.Green.Label", -50, 50, 0, "%"},
    {"saturationblue", "@tavLU.FilmSimulation.Saturation.Blue.Label", -50, 50, 0, "%"},
    {"saturationcyan", "@tavLU.FilmSimulation.Saturation.Cyan.Label", -50, 50, 0, "%"},
    {"saturationyellow", "@tavLU.FilmSimulation.Saturation.Yellow.Label", -50, 50, 0, "%"},
    {"saturationmagenta", "@tavLU.FilmSimulation.Saturation.Magenta.Label", -50, 50, 0, "%"},
    tav::params::Choice("graintype", 5),
    {"opacityhilights", "@tavLU.FilmSimulation.Section3.slider1", 0, 100, 0, "%"},
    {"opacitymidtones", "@tavLU.FilmSimulation.Section3.slider2", 0, 100, 0, "%"},
    {"opacityshadows", "@tavLU.FilmSimulation.Section3.slider3", 0, 100, 0, "%"},
    {"grainsaturation", "@tavLU.FilmSimulation.Section3.GrainSaturation.Label", 0, 100, 80, "%"},
    {"asymmetricgrain", "@tavLU.FilmSimulation.Section3.AsymmetricGrain.Label", -100, 100, 0, ""},
    tav::params::Value("channelRGB", INT32_MIN, INT32_MAX, 0),
    tav::params::Choice("curvesRGB", 4),
    tav::params::Value("curves.channel", 0, 3, 0),
    tav::params::Value("curves.luminance.curvePointCount", INT32_MIN, INT32_MAX, 2),
    tav::params::Value("curves.red.curvePointCount", INT32_MIN, INT32_MAX, 2),
    tav::params::Value("curves.green.curvePointCount", INT32_MIN, INT32_MAX, 2),
    tav::params::Value("curves.blue.curvePointCount", INT32_MIN, INT32_MAX, 2),
    tav::point::ProtectShadowsParam(0),
    tav::point::ProtectHighlightsParam(0),
    tav::params::Twin(tav::point::ProtectShadowsParam(0), tav::point::kProtectShadowsTwin),
    tav::params::Twin(tav::point::ProtectHighlightsParam(0), tav::point::kProtectHighlightsTwin),
    {"gammaslider", "@tavLU.FilmSimulation.Brightness.Label", -100, 100, 0, ""},
    {"saturation", "@tavLU.FilmSimulation.OverallSaturation.Label", 70, 135, 100, "%"},
    // The designer's own panel shows 0..100; the film filters' slider reaches down to -100.
    {"contrastslider", "@tavLU.FilmSimulation.Contrast.Label", -100, 100, 0, ""},
};

// The film filters' strength, 0..100 %; the designer reads it, each filter has its own default and
// label.
constexpr IntParam StrengthParam(int32_t def, const char* text = "") { return {"strength", text, 0, 100, def, "%"}; }
inline constexpr IntParam kEffectsStrength = StrengthParam(100);
inline constexpr IntParam kCrossBalanceStrength = StrengthParam(80, "@tavLU.crossbalance.slider1");
inline constexpr IntParam kCrossProcessingStrength = StrengthParam(80, "@tavLU.FilmSimulation.Strength.Label");

// The designer parameter named `name`.
inline const IntParam& DesignerParam(const char* name) { return tav::params::Find(kDesignerParams, name); }

}  // namespace tav::film

#endif  // TAV_FILM_TYPE_PARAMS_H
