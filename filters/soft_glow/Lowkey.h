// Lowkey: a dark, moody low-key look with a soft glow. Each protected value is multiplied with its
// protected blur (a multiply blend, which darkens) through a gamma curve; the luminance of the
// result goes through a midtone split while each channel's distance from it is widened; the effect
// is mixed with the input by its strength.
#ifndef TAV_LOWKEY_H
#define TAV_LOWKEY_H

#include "KeyFilter.h"

using Lowkey = tav::glow::KeyFilter<tav::glow::LowkeyLook>;

#endif  // TAV_LOWKEY_H
