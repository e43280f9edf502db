/*
 * Checks the tone curve's integer arithmetic value by value. Each case in the table builds a curve
 * from the identity through one or more operations, and a single parameterised test then compares
 * chosen inputs with exact results, so a change in rounding fails as surely as a wrong formula.
 * The inputs reach both ends of the table, where smoothing and clamping behave differently from
 * the middle. A separate test covers the table's layout and the independence of copies.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "ToneCurve.h"

namespace {

struct CurveCase {
  const char* name;
  std::function<void(ToneCurve&)> build;
  std::vector<std::pair<int, int32_t>> expected;  // input, value
};

// Results follow integer division, which truncates toward zero. Halving 3 gives (150 + 50) / 100 =
// 2, while -3 gives (-150 + 50) / 100 = -1. SetLinear at 1500 gives 1024 + (476 * 120 + 50) / 100
// = 1595 and is limited to 0 to 2048, one more than Clamp allows. The parabola is not limited: at
// -2048 it adds 100 * (1 - 9) = -800.
const std::vector<CurveCase> kCurveCases = {
    {"Identity", [](ToneCurve&) {}, {{-2048, -2048}, {0, 0}, {2047, 2047}, {4094, 4094}}},
    {"ResetAfterChange", [](ToneCurve& c) { c.Offset(7); c.Reset(); }, {{-2048, -2048}, {0, 0}, {4094, 4094}}},
    {"Clamp", [](ToneCurve& c) { c.Clamp(); }, {{-2048, 0}, {-1, 0}, {0, 0}, {2046, 2046}, {2047, 2047}, {4094, 2047}}},
    {"ScaleHalf", [](ToneCurve& c) { c.Scale(50); }, {{1, 1}, {2, 1}, {3, 2}, {-1, 0}, {-3, -1}}},
    {"OffsetAndSubtract", [](ToneCurve& c) { c.Offset(30); c.Subtract(40); }, {{0, -10}, {100, 90}}},
    {"SetLinearIdentitySlope", [](ToneCurve& c) { c.SetLinear(0, 100); }, {{4094, 2048}, {-5, 0}, {1000, 1000}}},
    {"SetLinearSteep", [](ToneCurve& c) { c.SetLinear(1024, 120); }, {{2047, 2048}, {1024, 1024}, {1500, 1595}}},
    // v = 1100 at x = 1000: 1024 + (76 * 200 + 50) / 100 = 1176; v = 100 at x = 0 falls below 0.
    {"ApplyLinearOnValues", [](ToneCurve& c) { c.Offset(100); c.ApplyLinear(1024, 200); }, {{1000, 1176}, {0, 0}}},
    {"SmoothWidth25", [](ToneCurve& c) { c.Smooth(25); },
     {{1000, 1000}, {-2048, -2036}, {4080, 4076}, {4094, 4083}, {-100, -99}}},
    // (9x + 7) / 9 truncates toward zero: -100 smooths to -99, so the minimum keeps -100.
    {"SmoothMin", [](ToneCurve& c) { c.SmoothMin(25); }, {{-100, -100}, {1000, 1000}, {4094, 4083}}},
    {"SmoothMax", [](ToneCurve& c) { c.SmoothMax(25); }, {{-100, -99}, {-2048, -2036}, {4094, 4094}}},
    {"SmoothConstantZero", [](ToneCurve& c) { c.Scale(0); c.Offset(5); c.Smooth(40); }, {{-2048, 5}, {0, 5}, {4094, 5}}},
    {"SmoothConstantMinusOne", [](ToneCurve& c) { c.Scale(0); c.Subtract(1); c.Smooth(40); }, {{-2048, 0}, {0, 0}, {4094, 0}}},
    // A negative width must not read outside the table.
    {"SmoothNegativeWidth", [](ToneCurve& c) { c.Scale(0); c.Offset(3); c.Smooth(-5000); }, {{-2048, 3}, {4094, 3}}},
    {"AddParabola", [](ToneCurve& c) { c.AddParabola(100); },
     {{1024, 1124}, {0, 0}, {2048, 2048}, {512, 587}, {-2048, -2848}}},
    // Split 1024: u = 0 in the middle of each half; at 256, u = -0.5 gives floor(75.5) = 75.
    {"AddMidtoneSplit", [](ToneCurve& c) { c.AddMidtoneSplit(100, 1024); },
     {{512, 412}, {1536, 1636}, {1024, 1024}, {256, 181}, {0, 0}, {2048, 2048}, {-5, -5}}},
    {"GammaIdentityPercent", [](ToneCurve& c) { c.Clamp(); c.Gamma(100); }, {{0, 49}, {2047, 2047}, {-100, 49}}},
    // Negative bases with a fractional exponent have no real power: the most negative int32.
    {"GammaNotANumber", [](ToneCurve& c) { c.Gamma(50); }, {{-2048, INT_MIN}, {-50, 0}, {2048, 2048}}},
    {"GammaNotANumberThenClamp", [](ToneCurve& c) { c.Gamma(50); c.Clamp(); }, {{-2048, 0}, {2048, 2047}}},
};

class ToneCurveOps : public ::testing::TestWithParam<CurveCase> {};

TEST_P(ToneCurveOps, GivesTheExactValues) {
  ToneCurve curve;
  GetParam().build(curve);
  for (const auto& [x, v] : GetParam().expected) EXPECT_EQ(v, curve.zero[x]) << "input " << x;
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Curve, ToneCurveOps, ::testing::ValuesIn(kCurveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ToneCurve, ZeroPointsAtInputZeroAndCopiesAreDeep) {
  ToneCurve a;
  // Inputs run from -2048 to 4094, which makes 6143 entries. Because zero points 2048 entries in,
  // a negative input can index it directly.
  EXPECT_EQ(a.table + 2048, a.zero);
  EXPECT_EQ(-2048, a.table[0]);
  EXPECT_EQ(4094, a.table[ToneCurve::kEntries - 1]);
  a.Offset(5);
  ToneCurve b(a);
  // Changing the source after the copy shows whether the two share a table: b must keep its 5.
  a.Reset();
  EXPECT_EQ(5, b[0]);
  EXPECT_EQ(0, a[0]);
  b = a;
  EXPECT_EQ(0, b[0]);
  EXPECT_NE(a.table, b.table);
}

}  // namespace
