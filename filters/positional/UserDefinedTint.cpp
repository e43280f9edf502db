// The shared parameter handling of the user-defined tint filters.
#include "UserDefinedTint.h"

namespace {

// Same order as the colours arrays below and as setup.defaults; one index serves all three.
constexpr const char* kColourNames[2] = {"advancedColor1", "advancedColor2"};

}  // namespace

// Keeps a reference to the Setup and not a copy, so the caller's object must outlive the filter.
// The fields start at its defaults, usable before anything is read from the host.
UserDefinedTint::UserDefinedTint(_tavHost* host, const Setup& s)
    : ipmLUFilter(host, 1),
      setup(s),
      slider1val(s.sliders[0].defaultValue),
      slider2val(s.sliders[1].defaultValue),
      slider3val(s.sliders[2].defaultValue),
      slider4val(s.sliders[3].defaultValue),
      slider1adv(s.protection.Shadows().defaultValue),
      slider2adv(s.protection.Highlights().defaultValue),
      advancedColor1(s.defaults[0]),
      advancedColor2(s.defaults[1]) {}

UserDefinedTint::~UserDefinedTint() = default;

// The protection twins are left alone: only the sliders the filter reads get their defaults.
int UserDefinedTint::GetDefaultParameters() {
  tav::params::WriteDefaults(m_host, setup.sliders);
  tavColor* const colours[2] = {&advancedColor1, &advancedColor2};
  // With one colour, the second is neither reset nor stored.
  for (int i = 0; i < setup.colours; ++i) {
    *colours[i] = setup.defaults[i];
    m_host.setColorParameter(kColourNames[i], colours[i]);
  }
  return tav::params::WriteDefaults(m_host, setup.protection.entries, 0, 2);
}

int UserDefinedTint::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) {
  return tav::point::UpdateProtectedParameter(*this, call);
}

int UserDefinedTint::PreFilter(IPM_CALL_PREFILTER* call) {
  if (call->skip != 0) return 0;
  int32_t* const sliders[4] = {&slider1val, &slider2val, &slider3val, &slider4val};
  for (int i = 0; i < 4; ++i) tav::params::Read(m_host, setup.sliders[i], *sliders[i]);
  tavColor* const colours[2] = {&advancedColor1, &advancedColor2};
  for (int i = 0; i < setup.colours; ++i) {
    // Read into a copy, so a failed read leaves the previous colour in place whatever the call
    // wrote.
    tavColor colour = *colours[i];
    if (m_host.getColorParameter(kColourNames[i], &colour) == 0) *colours[i] = colour;
  }
  tav::params::Read(m_host, setup.protection.Shadows(), slider1adv);
  const int status = tav::params::Read(m_host, setup.protection.Highlights(), slider2adv);
  if (status != 0) return status;
  // Takes no arguments: a derived filter finds its values in the fields, so this has to follow all
  // the reads.
  BuildCurves();
  return 0;
}
