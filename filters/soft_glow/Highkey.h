// Highkey: a bright, airy high-key look with a soft glow. In inverted tones, each protected value
// is multiplied with its protected blur (a screen blend, which brightens) through a gamma curve;
// the luminance of the result goes through a midtone split while each channel's distance from it
// is widened; the effect is mixed with the inverted input by its strength and inverted back.
#ifndef TAV_HIGHKEY_H
#define TAV_HIGHKEY_H

#include "KeyFilter.h"

using Highkey = tav::glow::KeyFilter<tav::glow::HighkeyLook>;

#endif  // TAV_HIGHKEY_H
