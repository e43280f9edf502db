// The copy members: colour and grey sources, same depth and depth conversion, at every level.
#include "CopyFrame.h"

namespace {

using tavcopy::CopyMember;

// Turns run-time sample sizes into one of four compiled instantiations. A size other than 1 is
// taken as 2, so tavCopyMember has to refuse all other sizes before it calls this.
template <int Level, int Planes>
tavCopyKernel MemberOf(int32_t srcBytes, int32_t dstBytes) {
  if (srcBytes == 1) {
    return dstBytes == 1 ? &CopyMember<Level, Planes, uint8_t, uint8_t>::Run
                         : &CopyMember<Level, Planes, uint8_t, uint16_t>::Run;
  }
  return dstBytes == 1 ? &CopyMember<Level, Planes, uint16_t, uint8_t>::Run
                       : &CopyMember<Level, Planes, uint16_t, uint16_t>::Run;
}

}  // namespace

// A grey source gets the one-plane members, which read plane 0 alone.
tavCopyKernel tavCopyMember(bool greySource, int32_t srcBytes, int32_t dstBytes, int32_t level) {
  if ((srcBytes != 1 && srcBytes != 2) || (dstBytes != 1 && dstBytes != 2)) return nullptr;
  switch (level) {
    case kTavLevelSSE2:
      return greySource ? MemberOf<kTavLevelSSE2, 1>(srcBytes, dstBytes)
                        : MemberOf<kTavLevelSSE2, 3>(srcBytes, dstBytes);
    case kTavLevelSSE:
      return greySource ? MemberOf<kTavLevelSSE, 1>(srcBytes, dstBytes) : MemberOf<kTavLevelSSE, 3>(srcBytes, dstBytes);
    // A level that is neither SSE2 nor SSE falls back to the portable members, so the level alone
    // never yields null.
    default:
      return greySource ? MemberOf<kTavLevelPortable, 1>(srcBytes, dstBytes)
                        : MemberOf<kTavLevelPortable, 3>(srcBytes, dstBytes);
  }
}
