// The filter plug-in interface: the record the host hands to a filter's entry, its sub-records
// and procs, and the codes both sides agree on (selectors, image modes, layouts, descriptor
// types, colour spaces, properties). Plain C layouts with natural x86-64 alignment.
#ifndef PL_FILTER_ABI_H
#define PL_FILTER_ABI_H

#include "pl/basic_suite.h"
#include "pl/types.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------------------------------------
// Entry: int main(int16_t selector, FilterRecord*, intptr_t* data, int16_t* result), always 0.

typedef struct FilterRecord FilterRecord;
typedef int (*PlFilterEntryProc)(int16_t selector, FilterRecord* record, intptr_t* data,
                                 int16_t* result);

enum {
  kFilterSelectorAbout = 0,  // the record pointer is then the about record
  kFilterSelectorParameters = 1,
  kFilterSelectorPrepare = 2,
  kFilterSelectorStart = 3,
  kFilterSelectorContinue = 4,
  kFilterSelectorFinish = 5
};

// ---------------------------------------------------------------------------------------------
// Image modes, with colour, bits and planes.

enum {
  kPlModeGrey8 = 1,
  kPlModeRGB8 = 3,
  kPlModeCMYK8 = 4,
  kPlModeLab8 = 9,
  kPlModeGrey16 = 10,
  kPlModeRGB16 = 11,
  kPlModeLab16 = 12,
  kPlModeCMYK16 = 13
};

// Colour family of an image mode.
typedef enum PlColourKind { kPlColourGrey = 0, kPlColourRGB = 1, kPlColourCMYK = 2, kPlColourLab = 3 } PlColourKind;

typedef struct PlImageModeInfo {
  int16_t mode;
  PlColourKind colour;
  int16_t bits;    // 8 or 16; 16-bit samples run 0..32768
  int16_t planes;  // colour planes, without transparency
} PlImageModeInfo;

// 16-bit samples run 0..32768.
#define PL_MAX_SAMPLE16 32768

// Layouts a plug-in may ask for through wantLayout (honoured only with supportsAlternateLayouts).
enum {
  kPlLayoutInterleaved = 0,
  kPlLayoutInterleavedAlt = 1,      // delivered like 0
  kPlLayoutRowsPlanesColumns = 2,
  kPlLayoutPlanar = 5
};

// ---------------------------------------------------------------------------------------------
// Handles.

typedef Handle (*PlNewHandleProc)(int32_t size);              // null when out of memory
typedef void (*PlDisposeHandleProc)(Handle h);
typedef int32_t (*PlGetHandleSizeProc)(Handle h);
typedef int16_t (*PlSetHandleSizeProc)(Handle h, int32_t newSize);  // 0 or kPlErrOutOfMemory
typedef void* (*PlLockHandleProc)(Handle h, bool moveHigh);   // null means no memory
typedef void (*PlUnlockHandleProc)(Handle h);
typedef void (*PlHandleStubProc)(void);                       // slots nobody calls

#define PL_HANDLE_PROCS_VERSION 1
#define PL_HANDLE_PROCS_COUNT 8

typedef struct HandleProcs {
  int16_t handleProcsVersion;  // PL_HANDLE_PROCS_VERSION
  int16_t numHandleProcs;      // PL_HANDLE_PROCS_COUNT
  PlNewHandleProc newProc;
  PlDisposeHandleProc disposeProc;
  PlGetHandleSizeProc getSizeProc;
  PlSetHandleSizeProc setSizeProc;
  PlLockHandleProc lockProc;
  PlUnlockHandleProc unlockProc;
  PlHandleStubProc reservedProc1;
  PlHandleStubProc reservedProc2;
} HandleProcs;

// ---------------------------------------------------------------------------------------------
// Descriptors: a flat handle read and written through the procs below.

// Type codes of descriptor items.
#define PL_TYPE_TEXT PL_FOURCC('T', 'E', 'X', 'T')
#define PL_TYPE_OBJECT PL_FOURCC('O', 'b', 'j', 'c')
#define PL_TYPE_INTEGER PL_FOURCC('i', 'n', 't', 'g')
#define PL_TYPE_FLOAT PL_FOURCC('d', 'o', 'u', 'b')
#define PL_TYPE_UNIT_FLOAT PL_FOURCC('u', 'n', 't', 'F')
#define PL_TYPE_BOOLEAN PL_FOURCC('b', 'o', 'o', 'l')
#define PL_TYPE_ENUMERATED PL_FOURCC('e', 'n', 'u', 'm')
#define PL_TYPE_REFERENCE PL_FOURCC('r', 'e', 'f', 'r')
#define PL_TYPE_CLASS PL_FOURCC('c', 'l', 's', 's')

// The run-code key of the filter's descriptor.
#define PL_KEY_DRES PL_FOURCC('d', 'R', 'e', 's')

typedef struct PlReadDescriptorOpaque* PlReadDescriptorRef;
typedef struct PlWriteDescriptorOpaque* PlWriteDescriptorRef;

// keyList may be null (read every key). Answers null when the descriptor cannot be read.
typedef PlReadDescriptorRef (*PlOpenReadDescriptorProc)(Handle descriptor, const uint32_t* keyList);
typedef int16_t (*PlCloseReadDescriptorProc)(PlReadDescriptorRef token);
// Moves to the next item; false at the end. flags receives 0.
typedef bool (*PlGetKeyProc)(PlReadDescriptorRef token, uint32_t* key, uint32_t* type, int32_t* flags);
typedef int16_t (*PlGetIntegerProc)(PlReadDescriptorRef token, int32_t* value);
typedef int16_t (*PlGetStringProc)(PlReadDescriptorRef token, unsigned char* value /* Str255 */);

#define PL_READ_DESCRIPTOR_PROCS_VERSION 0
#define PL_READ_DESCRIPTOR_PROCS_COUNT 5

typedef struct ReadDescriptorProcs {
  int16_t readDescriptorProcsVersion;
  int16_t numReadDescriptorProcs;
  PlOpenReadDescriptorProc openReadDescriptorProc;
  PlCloseReadDescriptorProc closeReadDescriptorProc;
  PlGetKeyProc getKeyProc;
  PlGetIntegerProc getIntegerProc;
  PlGetStringProc getStringProc;
} ReadDescriptorProcs;

typedef PlWriteDescriptorRef (*PlOpenWriteDescriptorProc)(void);
// Stores the new descriptor's handle in *out (a handle of the record's handle system).
typedef int16_t (*PlCloseWriteDescriptorProc)(PlWriteDescriptorRef token, Handle* out);
typedef int16_t (*PlPutIntegerProc)(PlWriteDescriptorRef token, uint32_t key, int32_t value);
typedef int16_t (*PlPutStringProc)(PlWriteDescriptorRef token, uint32_t key,
                                   const unsigned char* value /* Str255 */);

#define PL_WRITE_DESCRIPTOR_PROCS_VERSION 0
#define PL_WRITE_DESCRIPTOR_PROCS_COUNT 4

typedef struct WriteDescriptorProcs {
  int16_t writeDescriptorProcsVersion;
  int16_t numWriteDescriptorProcs;
  PlOpenWriteDescriptorProc openWriteDescriptorProc;
  PlCloseWriteDescriptorProc closeWriteDescriptorProc;
  PlPutIntegerProc putIntegerProc;
  PlPutStringProc putStringProc;
} WriteDescriptorProcs;

// playInfo values (the dialog option of the play).
enum { kPlPlayDontDisplay = 0, kPlPlayDisplay = 1, kPlPlaySilent = 2 };

typedef struct PIDescriptorParameters {
  int16_t descriptorParametersVersion;
  int16_t playInfo;
  Handle descriptor;  // disposed of by whoever replaces it, with the record's disposeProc
  WriteDescriptorProcs* writeDescriptorProcs;
  ReadDescriptorProcs* readDescriptorProcs;
} PIDescriptorParameters;

// ---------------------------------------------------------------------------------------------
// Properties.

#define PL_HOST_SIGNATURE PL_FOURCC('8', 'B', 'I', 'M')
#define PL_PROP_WATCH_SUSPENSION PL_FOURCC('w', 't', 'c', 'h')  // simple get and set
#define PL_PROP_VERSION PL_FOURCC('v', 'e', 'r', 's')           // simple get, major << 16
#define PL_PROP_TITLE PL_FOURCC('t', 'i', 't', 'l')             // complex get, new handle
#define PL_PROP_EXIF PL_FOURCC('E', 'X', 'I', 'F')              // complex get, new handle

typedef int16_t (*PlGetPropertyProc)(uint32_t signature, uint32_t key, int32_t index,
                                     intptr_t* simpleProperty, Handle* complexProperty);
typedef int16_t (*PlSetPropertyProc)(uint32_t signature, uint32_t key, int32_t index,
                                     intptr_t simpleProperty, Handle complexProperty);

#define PL_PROPERTY_PROCS_VERSION 1
#define PL_PROPERTY_PROCS_COUNT 2

typedef struct PropertyProcs {
  int16_t propertyProcsVersion;
  int16_t numPropertyProcs;
  PlGetPropertyProc getPropertyProc;
  PlSetPropertyProc setPropertyProc;
} PropertyProcs;

// ---------------------------------------------------------------------------------------------
// Colour services.

enum { kPlColourServicesChoose = 0, kPlColourServicesConvert = 1, kPlColourServicesSample = 2 };
enum { kPlSpaceRGB = 0, kPlSpaceCMYK = 2, kPlSpaceLab = 3, kPlSpaceGrey = 4 };

#define PL_COLOUR_SERVICES_INFO_SIZE 56

typedef struct ColorServicesInfo {
  int32_t infoSize;  // PL_COLOUR_SERVICES_INFO_SIZE
  int16_t selector;
  int16_t sourceSpace;
  int16_t resultSpace;
  uint8_t resultGamutValid;  // left for the host
  uint8_t resultInGamut;
  void* reservedSourceInfo;  // null
  void* reservedResultInfo;  // null
  int16_t colorComponents[4];
  void* reservedInfo;        // null
  union {
    const unsigned char* prompt;  // choose: a Str255 cut to 254 bytes
    Point16* samplePoint;         // sample: host point (v, h)
    void* pointer;
  } selectorParameter;
} ColorServicesInfo;

typedef int16_t (*PlColorServicesProc)(ColorServicesInfo* info);

// ---------------------------------------------------------------------------------------------
// Host drawing.

typedef struct PixelMap {
  int32_t version;  // 1
  VRect bounds;
  int32_t imageMode;  // 3: RGB 8-bit
  int32_t rowBytes;
  int32_t colBytes;
  int32_t planeBytes;
  void* baseAddr;
  void* matteData;  // null
  void* maskData;   // null
  int32_t maskPhaseRow;
  int32_t maskPhaseCol;
} PixelMap;

// What a plug-in passes as the platform context when it draws into its own memory bitmap.
typedef struct PlDisplayContext {
  void* graphicsContext;  // the toolkit's native context of the target
  VRect rect;             // (top, left, bottom, right)
} PlDisplayContext;

typedef int16_t (*PlDisplayPixelsProc)(const PixelMap* source, const VRect* srcRect, int32_t dstRow,
                                       int32_t dstCol, void* platformContext);

// ---------------------------------------------------------------------------------------------
// 32-bit geometry for large documents.

typedef struct BigDocumentStruct {
  int32_t PluginUsing32BitCoordinates;
  VPoint imageSize32;
  VRect filterRect32;
  VRect inRect32;
  VRect outRect32;
  VRect maskRect32;
  VPoint floatCoord32;
  VPoint wholeSize32;
} BigDocumentStruct;

// ---------------------------------------------------------------------------------------------
// The record.

typedef int16_t (*PlAdvanceStateProc)(void);
typedef bool (*PlAbortProc)(void);
typedef void (*PlProgressProc)(int32_t done, int32_t total);

// filterCase values.
enum {
  kPlFilterCaseFlatNoSelection = 1,
  kPlFilterCaseWithSelection = 2,
  kPlFilterCaseEditableTransparencyNoSelection = 4,
  kPlFilterCaseEditableTransparencyWithSelection = 5
};

struct FilterRecord {
  // Parameters and host services.
  Handle parameters;
  HandleProcs* handleProcs;
  PIDescriptorParameters* descriptorParameters;  // may be null
  PropertyProcs* propertyProcs;
  BasicSuite* sSPBasic;                          // may be null
  uint32_t hostSig;
  int32_t bufferSpace;
  int32_t maxSpace;

  // Image and geometry.
  int16_t imageMode;
  Rect16 filterRect;
  Point16 imageSize;
  Point16 wholeSize;
  Point16 floatCoord;
  BigDocumentStruct* bigDocumentData;  // may be null
  int16_t filterCase;
  bool haveMask;
  uint8_t inTransparencyMask;
  int16_t inLayerPlanes;
  int16_t inTileWidth;
  int16_t inTileHeight;

  // Request for the next advanceState.
  Rect16 inRect;
  int16_t inLoPlane;
  int16_t inHiPlane;
  Rect16 outRect;
  int16_t outLoPlane;
  int16_t outHiPlane;
  Rect16 maskRect;
  Fixed inputRate;
  Fixed maskRate;
  int16_t inputPadding;
  int16_t maskPadding;
  bool supportsAlternateLayouts;
  int16_t wantLayout;

  // Blocks delivered by advanceState.
  void* inData;
  int32_t inRowBytes;
  int32_t inColumnBytes;
  int32_t inPlaneBytes;
  void* outData;
  int32_t outRowBytes;
  int32_t outColumnBytes;
  int32_t outPlaneBytes;
  void* maskData;
  int32_t maskRowBytes;

  // Callbacks.
  PlAdvanceStateProc advanceState;
  PlAbortProc abortProc;
  PlProgressProc progressProc;
  PlColorServicesProc colorServices;
  PlDisplayPixelsProc displayPixels;
  void* platformData;
};

// What About receives in place of the filter record.
typedef struct PlAboutRecord {
  void* platformData;
  BasicSuite* sSPBasic;
} PlAboutRecord;

#ifdef __cplusplus
}  // extern "C"

namespace pl {

// Mode table; null for a mode the plug-ins do not support.
inline const PlImageModeInfo* ImageModeInfoFor(int16_t mode) {
  static const PlImageModeInfo kModes[] = {
      {kPlModeGrey8, kPlColourGrey, 8, 1},   {kPlModeRGB8, kPlColourRGB, 8, 3},
      {kPlModeCMYK8, kPlColourCMYK, 8, 4},   {kPlModeLab8, kPlColourLab, 8, 3},
      {kPlModeGrey16, kPlColourGrey, 16, 1}, {kPlModeRGB16, kPlColourRGB, 16, 3},
      {kPlModeLab16, kPlColourLab, 16, 3},   {kPlModeCMYK16, kPlColourCMYK, 16, 4},
  };
  for (const PlImageModeInfo& m : kModes)
    if (m.mode == mode) return &m;
  return nullptr;
}

// The mode for a colour kind and depth (8 or 16); -1 for any other depth.
constexpr int16_t ImageModeFor(PlColourKind colour, int bits) {
  return bits == 8    ? (colour == kPlColourGrey   ? int16_t(kPlModeGrey8)
                         : colour == kPlColourRGB  ? int16_t(kPlModeRGB8)
                         : colour == kPlColourCMYK ? int16_t(kPlModeCMYK8)
                                                   : int16_t(kPlModeLab8))
         : bits == 16 ? (colour == kPlColourGrey   ? int16_t(kPlModeGrey16)
                         : colour == kPlColourRGB  ? int16_t(kPlModeRGB16)
                         : colour == kPlColourCMYK ? int16_t(kPlModeCMYK16)
                                                   : int16_t(kPlModeLab16))
                      : int16_t(-1);
}

}  // namespace pl

static_assert(sizeof(ColorServicesInfo) == PL_COLOUR_SERVICES_INFO_SIZE,
              "the colour-services record is 56 bytes");
static_assert(offsetof(ColorServicesInfo, colorComponents) == 32, "components follow two pointers");
static_assert(offsetof(ColorServicesInfo, selectorParameter) == 48, "parameter is the last pointer");
static_assert(sizeof(BigDocumentStruct) == 23 * 4, "int32 fields only");
static_assert(sizeof(HandleProcs) == 8 + PL_HANDLE_PROCS_COUNT * sizeof(void*),
              "version, count and eight procs");
static_assert(sizeof(PropertyProcs) == 8 + PL_PROPERTY_PROCS_COUNT * sizeof(void*),
              "version, count and two procs");
#endif

#endif  // PL_FILTER_ABI_H
