// Graduated User Defined: tints one side of a rotated, soft-edged transition with a picked colour,
// a weak level near the transition and a strong one beyond it, weighted by brightness.
#ifndef TAV_GRADUATED_USER_DEFINED_H
#define TAV_GRADUATED_USER_DEFINED_H

#include "PositionalFrame.h"
#include "UserDefinedTint.h"

class GraduatedUserDefined : public UserDefinedTint {
 public:
  explicit GraduatedUserDefined(_tavHost* host);
  ~GraduatedUserDefined() override;
  static ipmFilter* Create(_tavHost* host);

  int GetUIDescriptionXML(const char** text) override;
  int Filter(IPM_CALL_FILTER* call) override;

  // The pixel loop of one implementation level and sample size; Filter picks one.
  template <int32_t Level, typename Sample>
  int32_t Loop(IPM_CALL_FILTER* call);

 private:
  void BuildCurves() override;
};

#endif  // TAV_GRADUATED_USER_DEFINED_H
