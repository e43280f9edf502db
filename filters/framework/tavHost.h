// The host record a filter receives and the suites it reaches through it.
//
// The record and the suites are plain data: a filter reads its parameters, blurs and copies
// images and reports progress only through these tables, so it never sees the parameter store,
// the toolkit or the host application. Suites are constant tables shared by every record.
//
// Rules for every slot:
//  - Parameter, file and profile slots take the host record first; image slots do not.
//  - Parameter slots answer 0 done, 16 the parameter is missing, holds another type or the slot's
//    type is not served, 2 the record has no host behind it or the host has no parameter store.
//  - Image slots answer the kernels' codes: 0 done, 80 a rectangle outside an image, 83 an
//    unsupported depth.
//  - No exception leaves a slot: an allocation failure answers -108, any other failure -30100
//    (a slot that gives a pointer gives null).
#ifndef TAV_HOST_H
#define TAV_HOST_H

#include <cstdint>

#include "ParamValueTypes.h"  // tavLUT, _tavBitmapHandle
#include "tavImage.h"         // _tavImage, tavRect, tavPoint, tavSize, tavColor, _tavHistogram

// What a host tells a filter about the image it filters (getImageInfoData). A host that tells
// nothing leaves the record as the filter set it.
struct tavImageInfo {
  int32_t version;     // 1 once a host has filled it
  tavRect filterRect;  // the filter rectangle in whole-image pixels; the filter's images start at its corner
  tavSize imageSize;   // the whole image
};

// Types of slots that no host of this system serves; filters only pass pointers to them.
struct _tavCurve;
struct tavBeaconHandle;
struct tavStringArray;
struct _tavIccProfile;
enum tavAccessMode : int32_t {};

struct _tavHost;

struct tavParameterSuite {
  int64_t version;  // 1
  int (*getIntParameter)(_tavHost* host, const char* name, int* value);
  int (*setIntParameter)(_tavHost* host, const char* name, int value);
  int (*getDoubleParameter)(_tavHost* host, const char* name, double* value);
  int (*setDoubleParameter)(_tavHost* host, const char* name, double value);
  int (*getBoolParameter)(_tavHost* host, const char* name, int* value);
  int (*setBoolParameter)(_tavHost* host, const char* name, int value);
  int (*getColorParameter)(_tavHost* host, const char* name, tavColor* value);
  int (*setColorParameter)(_tavHost* host, const char* name, const tavColor* value);
  int (*getPointParameter)(_tavHost* host, const char* name, tavPoint* value);
  int (*setPointParameter)(_tavHost* host, const char* name, const tavPoint* value);
  int (*getCurveParameter)(_tavHost* host, const char* name, _tavCurve* value);
  int (*setCurveParameter)(_tavHost* host, const char* name, _tavCurve* value);
  int (*getHistogramParameter)(_tavHost* host, const char* name, _tavHistogram* value);
  int (*setHistogramParameter)(_tavHost* host, const char* name, _tavHistogram* value);
  int (*getLUTParameter)(_tavHost* host, const char* name, tavLUT* value);
  int (*setLUTParameter)(_tavHost* host, const char* name, tavLUT* value);
  int (*getBitmapHandleParameter)(_tavHost* host, const char* name, const _tavBitmapHandle** value);
  int (*setBitmapHandleParameter)(_tavHost* host, const char* name, const _tavBitmapHandle* value);
  int (*getStringParameter)(_tavHost* host, const char* name, const char** value);
  int (*setStringParameter)(_tavHost* host, const char* name, const char* value);
  int (*getBeaconHandleParameter)(_tavHost* host, const char* name, tavBeaconHandle* value);
  int (*setBeaconHandleParameter)(_tavHost* host, const char* name, tavBeaconHandle* value);
  int (*getBinaryParameter)(_tavHost* host, const char* name, const uint8_t** data, unsigned long* size);
  int (*setBinaryParameter)(_tavHost* host, const char* name, const uint8_t* data, unsigned long size);
  int (*getImageInfoData)(_tavHost* host, tavImageInfo* info);
  int (*getStringArrayParameter)(_tavHost* host, const char* name, tavStringArray* value);
  int (*setStringArrayParameter)(_tavHost* host, const char* name, tavStringArray* value);
  int (*removeParameter)(_tavHost* host, const char* name);
};

// Two entries that nothing calls.
struct tavReservedSuite {
  int64_t version;  // 1
  int (*reserved1)(_tavHost* host);
  int (*reserved2)(_tavHost* host);
};

struct tavFileSuite {
  int64_t version;  // 1
  int (*open)(_tavHost* host, const char* path, tavAccessMode mode);
  int (*close)(_tavHost* host, int file);
  int (*read)(_tavHost* host, void* buffer, int a, int b, int c);
  int (*write)(_tavHost* host, const void* buffer, int a, int b, int c);
  int (*seek)(_tavHost* host, int file, long offset, int origin);
  int (*tell)(_tavHost* host, int file);
  int (*getFreeSpace)(_tavHost* host, const char* path, double* bytes);  // read as a bool by its low byte
  int (*getTempDirectory)(_tavHost* host, char* buffer, int size);      // likewise
};

// Slots take their double arguments last.
struct tavImageSuite {
  int64_t version;  // 1
  _tavImage* (*imageCreate4Params)(int width, int height, tavColorMode mode, int a, tavRect* rect);
  int (*imageRealBlur)(_tavImage* src, _tavImage* dst, tavRect* rect, double sigma);
  int (*imageLinearBlur)(_tavImage* src, _tavImage* dst, tavRect* rect, double radius);
  int (*imageHighPass)(_tavImage* src, _tavImage* dst, tavRect* rect, double radius);
  int (*imageMedian)(_tavImage* src, _tavImage* dst, int a, tavRect* rect, int b);
  _tavImage* (*imageCreate4Image)(_tavImage* like, tavRect* rect);
  int (*imageGetPixelColor)(_tavImage* image, tavPoint* point, tavColor* color, double radius);
  int (*imageMixer)(_tavImage* a, _tavImage* b, _tavImage* dst, tavRect* rect, int c, int d, double e,
                    double f, double g);
  _tavHistogram* (*imageGetHistogram)(_tavImage* image);
  int (*imageRotate)(_tavImage* src, _tavImage* dst, tavInterpolationMode mode, tavRect* rect, double angle);
  int (*imageScale)(_tavImage* src, _tavImage* dst, tavInterpolationMode mode, tavRect* rect, double sx,
                    double sy);
  int (*imageFlip)(_tavImage* src, _tavImage* dst, tavFlipMode mode, tavRect* rect);
  int (*imageRotationFilterBounds)(tavSize* a, tavSize* b, tavRect* c, tavRect* d, tavInterpolationMode mode,
                                   double angle);
  int (*imageScalingFilterBounds)(tavSize* a, tavRect* b, tavRect* c, tavInterpolationMode mode, double sx,
                                  double sy);
  int (*imageFlippingFilterBounds)(tavSize* a, tavRect* b, tavRect* c, tavFlipMode mode);
  int (*imageCopy)(_tavImage* src, _tavImage* dst, tavRect* rect, tavPoint* dstPoint, int channelMask);
  void (*imageRelease)(_tavImage* image);
  _tavHistogram* (*imageGetLchHistogram)(_tavImage* image, _tavIccProfile* profile);
};

// No version word.
struct tavProfileSuite {
  _tavIccProfile* (*getOriginalProfile)(_tavHost* host);
  _tavIccProfile* (*getWorkingProfile)(_tavHost* host);
};

struct _tavHost {
  int32_t version;     // 1
  void* context;       // the host object behind the record; null: no host behind it
  const char* hostId;  // static text naming the host
  void (*progress)(_tavHost* host, int done, int total);
  bool (*cancel)(_tavHost* host);  // filters poll it once per output row and stop on true
  const tavParameterSuite* parameterSuite;
  const tavReservedSuite* reservedSuite;
  const tavFileSuite* fileSuite;
  const tavImageSuite* imageSuite;
  const tavProfileSuite* profileSuite;
};

// The host id of the built-in host.
inline constexpr const char kTavBuiltInHostId[] = "TAV.IPM.IN.PS";

#endif  // TAV_HOST_H
