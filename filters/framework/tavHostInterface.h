// A filter's handle on its host: one method per suite slot of the host record.
//
// Each method calls its slot with the host record first where the suite takes it and returns the
// slot's result unchanged. Names are the filter's own ("slider1val"); the host qualifies them
// with the filter's id. Image methods take their double argument before the rectangle; the
// slots take it last. Nothing is checked: the host guarantees that every suite pointer is set.
#ifndef TAV_HOST_INTERFACE_H
#define TAV_HOST_INTERFACE_H

#include "tavHost.h"

class tavHostInterface {
 public:
  explicit tavHostInterface(_tavHost* host) : host(host) {}

  // Parameters
  int getIntParameter(const char* name, int* value);
  int setIntParameter(const char* name, int value);
  int getDoubleParameter(const char* name, double* value);
  int setDoubleParameter(const char* name, double value);
  // *value is written only when the slot succeeds.
  int getBoolParameter(const char* name, bool* value);
  int setBoolParameter(const char* name, bool value);
  int getColorParameter(const char* name, tavColor* value);
  int setColorParameter(const char* name, tavColor* value);
  int getPointParameter(const char* name, tavPoint* value);
  int setPointParameter(const char* name, tavPoint* value);
  int getCurveParameter(const char* name, _tavCurve* value);
  int setCurveParameter(const char* name, _tavCurve* value);
  int getHistogramParameter(const char* name, _tavHistogram* value);
  int setHistogramParameter(const char* name, _tavHistogram* value);
  int getLUTParameter(const char* name, tavLUT* value);
  int setLUTParameter(const char* name, tavLUT* value);
  int getBitmapHandleParameter(const char* name, const _tavBitmapHandle** value);
  int setBitmapHandleParameter(const char* name, const _tavBitmapHandle* value);
  int getStringParameter(const char* name, const char** value);
  int setStringParameter(const char* name, const char* value);
  int getBeaconHandleParameter(const char* name, tavBeaconHandle* value);
  int setBeaconHandleParameter(const char* name, tavBeaconHandle* value);
  int getBinaryParameter(const char* name, const unsigned char** data, unsigned long* size);
  int setBinaryParameter(const char* name, const unsigned char* data, unsigned long size);
  int getImageInfoData(tavImageInfo* info);
  int getStringArrayParameter(const char* name, tavStringArray* value);
  int setStringArrayParameter(const char* name, tavStringArray* value);
  // 16 when the host leaves the slot empty.
  int removeParameter(const char* name);

  // Files (no host of this system serves them)
  int open(const char* path, tavAccessMode mode);
  int close(int file);  // -1 at once for file -1
  int read(void* buffer, int a, int b, int c);
  int write(const void* buffer, int a, int b, int c);
  int seek(int file, long offset, int origin);
  int tell(int file);
  bool getFreeSpace(const char* path, double* space);  // the low byte of the slot's answer
  bool getTempDirectory(char* buffer, int size);       // likewise

  // Images
  _tavImage* imageCreate4Params(int width, int height, tavColorMode mode, int a, tavRect* rect);
  int imageRealBlur(_tavImage* src, _tavImage* dst, double sigma, tavRect* rect);
  int imageLinearBlur(_tavImage* src, _tavImage* dst, double radius, tavRect* rect);
  int imageHighPass(_tavImage* src, _tavImage* dst, double radius, tavRect* rect);
  int imageMedian(_tavImage* src, _tavImage* dst, int a, tavRect* rect, int b);
  _tavImage* imageCreate4Image(_tavImage* like, tavRect* rect);
  int imageGetPixelColor(_tavImage* image, tavPoint* point, double radius, tavColor* color);
  int imageMixer(_tavImage* a, _tavImage* b, _tavImage* dst, tavRect* rect, int c, int d, double e, double f,
                 double g);
  _tavHistogram* imageGetHistogram(_tavImage* image);
  int imageRotate(_tavImage* src, _tavImage* dst, double angle, tavInterpolationMode mode, tavRect* rect);
  int imageScale(_tavImage* src, _tavImage* dst, double sx, double sy, tavInterpolationMode mode,
                 tavRect* rect);
  int imageFlip(_tavImage* src, _tavImage* dst, tavFlipMode mode, tavRect* rect);
  int imageRotationFilterBounds(tavSize* a, tavSize* b, tavRect* c, tavRect* d, double angle,
                                tavInterpolationMode mode);
  int imageScalingFilterBounds(tavSize* a, tavRect* b, tavRect* c, double sx, double sy,
                               tavInterpolationMode mode);
  int imageFlippingFilterBounds(tavSize* a, tavRect* b, tavRect* c, tavFlipMode mode);
  int imageCopy(_tavImage* src, _tavImage* dst, tavRect* rect, tavPoint* dstPoint, int channelMask);
  // Copies rect to the same position in dst.
  int imageCopy(_tavImage* src, _tavImage* dst, tavRect* rect, int channelMask);
  void imageRelease(_tavImage* image);
  _tavHistogram* imageGetLchHistogram(_tavImage* image, _tavIccProfile* profile);

  // Profiles
  _tavIccProfile* getOriginalProfile();
  _tavIccProfile* getWorkingProfile();

  _tavHost* host;  // not owned
};

#endif  // TAV_HOST_INTERFACE_H
