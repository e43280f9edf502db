// An integer lookup table over the inputs -2048..4094 for the filters' tone mappings.
//
// Pixel values inside the filters are 11-bit fixed point (0..2047, 2048 standing for 1.0); the
// wider input range lets intermediate values slightly outside it be looked up unchecked.
// Integer arithmetic is 32-bit and "/" truncates toward zero; the operations given in double
// round with floor(x + 0.5).
#ifndef TAV_TONE_CURVE_H
#define TAV_TONE_CURVE_H

#include <cstdint>

class ToneCurve {
 public:
  static constexpr int kMin = -2048;
  static constexpr int kMax = 4094;
  static constexpr int kEntries = kMax - kMin + 1;  // 6143

  ToneCurve();  // the identity
  ~ToneCurve();
  ToneCurve(const ToneCurve& other);
  ToneCurve& operator=(const ToneCurve& other);

  void Reset();                           // v(x) = x
  void Clamp();                           // into 0..2047
  void Scale(int a);                      // v = (a v + 50) / 100
  void Offset(int d);                     // v = v + d
  void Subtract(int d);                   // v = v - d
  void SetLinear(int pivot, int slope);   // from the input x, limited to 0..2048
  void ApplyLinear(int pivot, int slope); // from the value v, limited to 0..2048
  void Smooth(int width);
  void SmoothMin(int width);
  void SmoothMax(int width);
  void AddMidtoneSplit(int amount, int split);
  void AddParabola(int amount);
  void Gamma(int percent);

  // The value for input x, -2048 <= x <= 4094; not checked.
  int32_t operator[](int x) const { return zero[x]; }

  int32_t* table;  // 6143 entries, owned; entry k is the value for input k - 2048
  int32_t* zero;   // table + 2048: lookups index it with the input itself

 private:
  enum class SmoothMode { Replace, Min, Max };
  void SmoothWith(int width, SmoothMode mode);
};

#endif  // TAV_TONE_CURVE_H
