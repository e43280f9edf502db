// Bi-Color User Defined: tints the image with an upper and a lower picked colour along a rotated
// gradient, with a band of a colour mixed from both between them, through a soft-clipping curve.
#ifndef TAV_BICOLOR_USER_DEFINED_H
#define TAV_BICOLOR_USER_DEFINED_H

#include "PositionalFrame.h"
#include "UserDefinedTint.h"

class BiColorUserDefined : public UserDefinedTint {
 public:
  explicit BiColorUserDefined(_tavHost* host);
  ~BiColorUserDefined() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int Filter(IPM_CALL_FILTER* call) override;

  // The pixel loop of one implementation level and sample size; Filter picks one.
  template <int32_t Level, typename Sample>
  int32_t Loop(IPM_CALL_FILTER* call);

 private:
  void BuildCurves() override;
  ToneCurve outputCurve;     // soft clip of every result
};

#endif  // TAV_BICOLOR_USER_DEFINED_H
