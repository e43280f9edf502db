// Basic types shared by the host and the plug-ins: four-character codes, 16- and 32-bit
// rectangles and points, 16.16 fixed point, length-prefixed strings, opaque handles and the
// result codes that cross the plug-in boundary. Plain C layouts, so either side may be C.
#ifndef PL_TYPES_H
#define PL_TYPES_H

#include <stdint.h>
#include <stddef.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

// A four-character code: first character in the most significant byte, trailing blanks count.
#define PL_FOURCC(a, b, c, d)                                                         \
  ((uint32_t)(((uint32_t)(uint8_t)(a) << 24) | ((uint32_t)(uint8_t)(b) << 16) |     \
              ((uint32_t)(uint8_t)(c) << 8) | (uint32_t)(uint8_t)(d)))

// 16-bit rectangle of the filter record: (top, left, bottom, right), bottom and right exclusive.
typedef struct Rect16 {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
} Rect16;

// 32-bit rectangle, same order.
typedef struct VRect {
  int32_t top;
  int32_t left;
  int32_t bottom;
  int32_t right;
} VRect;

// Points are (vertical, horizontal).
typedef struct Point16 {
  int16_t v;
  int16_t h;
} Point16;

typedef struct VPoint {
  int32_t v;
  int32_t h;
} VPoint;

// 16.16 fixed point; 0x10000 is 1.0.
typedef int32_t Fixed;
#define PL_FIXED_ONE ((Fixed)0x10000)

// One length byte L, then L bytes.
typedef unsigned char Str255[256];

// A relocatable block owned by the host's handle system; only its procs look inside.
typedef struct PlHandleOpaque* Handle;

// Result codes that cross the plug-in boundary (16-bit, widened with their sign).
enum {
  kPlNoErr = 0,
  kPlErrParam = -50,               // bad argument to a host call (no record, no basic suite)
  kPlErrOutOfMemory = -108,        // an allocation or a lock failed
  kPlErrUserCancelled = -128,      // the user cancelled, or the run was aborted
  kPlErrNoColourServices = -1715,  // the record offers no colour-services proc
  kPlErrBadParameters = -30100,    // unknown selector, missing parameters or procs
  kPlErrSuiteMissing = -30900      // a suite could not be acquired
};

#ifdef __cplusplus
}  // extern "C"

namespace pl {

// FourCC("8BIM"): the code of a four-character literal.
constexpr uint32_t FourCC(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
         (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

}  // namespace pl

static_assert(sizeof(Rect16) == 8, "Rect16 is four int16");
static_assert(sizeof(VRect) == 16, "VRect is four int32");
static_assert(sizeof(Point16) == 4, "Point16 is two int16");
static_assert(sizeof(VPoint) == 8, "VPoint is two int32");
static_assert(sizeof(Str255) == 256, "Str255 is a length byte and 255 bytes");
static_assert(pl::FourCC("8BIM") == 0x3842494Du, "first character is most significant");
static_assert(PL_FOURCC('N', 't', 'f', 'y') == 0x4E746679u, "macro and function agree");
#endif

#endif  // PL_TYPES_H
