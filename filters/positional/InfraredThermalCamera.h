// Infrared Thermal Camera: false colours of a thermal camera from a blend of the image with a
// blurred copy, raised by a noisy radial term around a centre point.
#ifndef TAV_INFRARED_THERMAL_CAMERA_H
#define TAV_INFRARED_THERMAL_CAMERA_H

#include "PositionalFrame.h"
#include "ipmLUFilter.h"

class InfraredThermalCamera : public ipmLUFilter {
 public:
  explicit InfraredThermalCamera(_tavHost* host);
  ~InfraredThermalCamera() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int GetDefaultParameters() override;
  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;
  void GetFilterMargin(int margin[2], double scale) override;

  // The pixel loop of one implementation level and sample size; Filter picks one.
  template <int32_t Level, typename Sample>
  int32_t Loop(IPM_CALL_FILTER* call);

 private:
  int32_t slider1val = 50;  // "Color", 0..100: the pace of the palette
  int32_t slider2val = 40;  // "Smear", 0..100: percent of the blurred copy
  int32_t slider3val = 15;  // "Center Size", 0..100: weight of the radial term and its noise
  int32_t popup = 0;        // 1 green palette, any other value the false-colour palette
  tav::position::PickedCentre placed;
  const _tavBitmapHandle* m_thumbnails[2];
};

#endif  // TAV_INFRARED_THERMAL_CAMERA_H
