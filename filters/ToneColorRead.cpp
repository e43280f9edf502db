// Reading the sliders of the second tone and colour filters.
#include "ToneColorPixels.h"
#include "tavHostInterface.h"

namespace tav::tone {

int ReadClamped(tavHostInterface& host, const char* name, int32_t* member, int32_t lo, int32_t hi) {
  int v = 0;
  const int status = host.getIntParameter(name, &v);
  if (status == 0) *member = v < lo ? lo : v > hi ? hi : v;
  return status;
}

}  // namespace tav::tone
