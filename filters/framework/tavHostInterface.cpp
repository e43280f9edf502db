/*
 * Forwards a filter's calls to the function tables its host record points to: parameters, files,
 * images and profiles. The record pointer is the only state, and the table is looked up through it
 * again on each call, so the record must outlive the object and nothing is remembered between
 * calls. Most methods only put their arguments in the slot's order. The exceptions convert bools
 * to and from ints, narrow two file answers to a bool, answer for the host in close and
 * removeParameter, or build a destination point in the shorter imageCopy.
 */
#include "tavHostInterface.h"

// ---- parameters -------------------------------------------------------------------------------

int tavHostInterface::getIntParameter(const char* name, int* value) {
  // No default is supplied here: on a nonzero status the caller must not count on *value having
  // been written.
  return host->parameterSuite->getIntParameter(host, name, value);
}
int tavHostInterface::setIntParameter(const char* name, int value) {
  return host->parameterSuite->setIntParameter(host, name, value);
}
int tavHostInterface::getDoubleParameter(const char* name, double* value) {
  return host->parameterSuite->getDoubleParameter(host, name, value);
}
int tavHostInterface::setDoubleParameter(const char* name, double value) {
  return host->parameterSuite->setDoubleParameter(host, name, value);
}
int tavHostInterface::getBoolParameter(const char* name, bool* value) {
  // The slot writes a whole int, so it gets an int of its own; a bool's address would give it too
  // little room. The 0 also gives the flag a defined value should the slot write nothing.
  int32_t flag = 0;
  const int status = host->parameterSuite->getBoolParameter(host, name, &flag);
  // Any nonzero flag counts as true, so 1, 2 and -1 all give true. On a failed status *value keeps
  // what the caller put there, which lets a filter preset its default. A null value is tolerated
  // here and the status still comes back.
  if (status == 0 && value != nullptr) *value = flag != 0;
  return status;
}
int tavHostInterface::setBoolParameter(const char* name, bool value) {
  // The host only ever receives 1 or 0 from this method.
  return host->parameterSuite->setBoolParameter(host, name, value ? 1 : 0);
}
int tavHostInterface::getColorParameter(const char* name, tavColor* value) {
  return host->parameterSuite->getColorParameter(host, name, value);
}
int tavHostInterface::setColorParameter(const char* name, tavColor* value) {
  // The slot takes a pointer to const, so the caller's colour is not changed through it, although
  // this signature does not promise that.
  return host->parameterSuite->setColorParameter(host, name, value);
}
int tavHostInterface::getPointParameter(const char* name, tavPoint* value) {
  return host->parameterSuite->getPointParameter(host, name, value);
}
int tavHostInterface::setPointParameter(const char* name, tavPoint* value) {
  return host->parameterSuite->setPointParameter(host, name, value);
}
int tavHostInterface::getCurveParameter(const char* name, _tavCurve* value) {
  // The curve type is only declared, so its pointer can be passed on but not looked into here. A
  // host that does not serve the type answers 16.
  return host->parameterSuite->getCurveParameter(host, name, value);
}
int tavHostInterface::setCurveParameter(const char* name, _tavCurve* value) {
  return host->parameterSuite->setCurveParameter(host, name, value);
}
int tavHostInterface::getHistogramParameter(const char* name, _tavHistogram* value) {
  return host->parameterSuite->getHistogramParameter(host, name, value);
}
int tavHostInterface::setHistogramParameter(const char* name, _tavHistogram* value) {
  return host->parameterSuite->setHistogramParameter(host, name, value);
}
int tavHostInterface::getLUTParameter(const char* name, tavLUT* value) {
  return host->parameterSuite->getLUTParameter(host, name, value);
}
int tavHostInterface::setLUTParameter(const char* name, tavLUT* value) {
  return host->parameterSuite->setLUTParameter(host, name, value);
}
int tavHostInterface::getBitmapHandleParameter(const char* name, const _tavBitmapHandle** value) {
  // Hands out a pointer, not a copy of the bitmap. This class neither tracks nor releases it.
  return host->parameterSuite->getBitmapHandleParameter(host, name, value);
}
int tavHostInterface::setBitmapHandleParameter(const char* name, const _tavBitmapHandle* value) {
  return host->parameterSuite->setBitmapHandleParameter(host, name, value);
}
int tavHostInterface::getStringParameter(const char* name, const char** value) {
  // The text is not copied here, so *value stays readable only as long as the host keeps the
  // string behind it.
  return host->parameterSuite->getStringParameter(host, name, value);
}
int tavHostInterface::setStringParameter(const char* name, const char* value) {
  return host->parameterSuite->setStringParameter(host, name, value);
}
int tavHostInterface::getBeaconHandleParameter(const char* name, tavBeaconHandle* value) {
  return host->parameterSuite->getBeaconHandleParameter(host, name, value);
}
int tavHostInterface::setBeaconHandleParameter(const char* name, tavBeaconHandle* value) {
  return host->parameterSuite->setBeaconHandleParameter(host, name, value);
}
int tavHostInterface::getBinaryParameter(const char* name, const unsigned char** data, unsigned long* size) {
  // Data and size come back together and describe one block; as with strings, no copy is made
  // here.
  return host->parameterSuite->getBinaryParameter(host, name, data, size);
}
int tavHostInterface::setBinaryParameter(const char* name, const unsigned char* data, unsigned long size) {
  return host->parameterSuite->setBinaryParameter(host, name, data, size);
}
int tavHostInterface::getImageInfoData(tavImageInfo* info) {
  // Takes no name, since it asks about the image and not a parameter. Set info->version to
  // something other than 1 beforehand; a 1 afterwards then shows that the host filled the record.
  return host->parameterSuite->getImageInfoData(host, info);
}
int tavHostInterface::getStringArrayParameter(const char* name, tavStringArray* value) {
  return host->parameterSuite->getStringArrayParameter(host, name, value);
}
int tavHostInterface::setStringArrayParameter(const char* name, tavStringArray* value) {
  return host->parameterSuite->setStringArrayParameter(host, name, value);
}
// The 16 for an empty slot equals the answer for a missing parameter, so a caller cannot tell the
// two apart. The test itself reads through parameterSuite, which must therefore be set.
int tavHostInterface::removeParameter(const char* name) {
  // A host may leave this slot empty; calling through it would crash the filter.
  if (host->parameterSuite->removeParameter == nullptr) return 16;
  return host->parameterSuite->removeParameter(host, name);
}

// ---- files ------------------------------------------------------------------------------------

int tavHostInterface::open(const char* path, tavAccessMode mode) { return host->fileSuite->open(host, path, mode); }
int tavHostInterface::close(int file) {
  // Answered before the file suite is touched, so the host never sees -1. Other numbers, 0 and
  // other negatives included, are passed on.
  if (file == -1) return -1;
  return host->fileSuite->close(host, file);
}
int tavHostInterface::read(void* buffer, int a, int b, int c) { return host->fileSuite->read(host, buffer, a, b, c); }
int tavHostInterface::write(const void* buffer, int a, int b, int c) {
  return host->fileSuite->write(host, buffer, a, b, c);
}
int tavHostInterface::seek(int file, long offset, int origin) {
  return host->fileSuite->seek(host, file, offset, origin);
}
int tavHostInterface::tell(int file) { return host->fileSuite->tell(host, file); }
bool tavHostInterface::getFreeSpace(const char* path, double* space) {
  // Only the low byte decides: 0x101 gives true, 0x100 gives false. Zero means false here, the
  // reverse of the status slots, where 0 means done.
  return (host->fileSuite->getFreeSpace(host, path, space) & 0xFF) != 0;
}
bool tavHostInterface::getTempDirectory(char* buffer, int size) {
  return (host->fileSuite->getTempDirectory(host, buffer, size) & 0xFF) != 0;
}

// ---- images -----------------------------------------------------------------------------------

_tavImage* tavHostInterface::imageCreate4Params(int width, int height, tavColorMode mode, int a, tavRect* rect) {
  // Failure shows as null, not as a code, so test the pointer before use. This class keeps no
  // record of the image and will not release it.
  return host->imageSuite->imageCreate4Params(width, height, mode, a, rect);
}
int tavHostInterface::imageRealBlur(_tavImage* src, _tavImage* dst, double sigma, tavRect* rect) {
  return host->imageSuite->imageRealBlur(src, dst, rect, sigma);
}
int tavHostInterface::imageLinearBlur(_tavImage* src, _tavImage* dst, double radius, tavRect* rect) {
  return host->imageSuite->imageLinearBlur(src, dst, rect, radius);
}
int tavHostInterface::imageHighPass(_tavImage* src, _tavImage* dst, double radius, tavRect* rect) {
  return host->imageSuite->imageHighPass(src, dst, rect, radius);
}
int tavHostInterface::imageMedian(_tavImage* src, _tavImage* dst, int a, tavRect* rect, int b) {
  // The two ints stand on either side of the rectangle; swapping them would still compile.
  return host->imageSuite->imageMedian(src, dst, a, rect, b);
}
_tavImage* tavHostInterface::imageCreate4Image(_tavImage* like, tavRect* rect) {
  return host->imageSuite->imageCreate4Image(like, rect);
}
int tavHostInterface::imageGetPixelColor(_tavImage* image, tavPoint* point, double radius, tavColor* color) {
  // The colour is the output; it comes last here but before the radius in the slot.
  return host->imageSuite->imageGetPixelColor(image, point, color, radius);
}
int tavHostInterface::imageMixer(_tavImage* a, _tavImage* b, _tavImage* dst, tavRect* rect, int c, int d, double e,
                                 double f, double g) {
  return host->imageSuite->imageMixer(a, b, dst, rect, c, d, e, f, g);
}
_tavHistogram* tavHostInterface::imageGetHistogram(_tavImage* image) {
  return host->imageSuite->imageGetHistogram(image);
}
int tavHostInterface::imageRotate(_tavImage* src, _tavImage* dst, double angle, tavInterpolationMode mode,
                                  tavRect* rect) {
  return host->imageSuite->imageRotate(src, dst, mode, rect, angle);
}
int tavHostInterface::imageScale(_tavImage* src, _tavImage* dst, double sx, double sy, tavInterpolationMode mode,
                                 tavRect* rect) {
  // Both factors are doubles, so the compiler would not notice sx and sy exchanged.
  return host->imageSuite->imageScale(src, dst, mode, rect, sx, sy);
}
int tavHostInterface::imageFlip(_tavImage* src, _tavImage* dst, tavFlipMode mode, tavRect* rect) {
  return host->imageSuite->imageFlip(src, dst, mode, rect);
}
int tavHostInterface::imageRotationFilterBounds(tavSize* a, tavSize* b, tavRect* c, tavRect* d, double angle,
                                                tavInterpolationMode mode) {
  // Two sizes and two rectangles go by position, and exchanging either pair compiles; the scaling
  // and flipping variants take one size.
  return host->imageSuite->imageRotationFilterBounds(a, b, c, d, mode, angle);
}
int tavHostInterface::imageScalingFilterBounds(tavSize* a, tavRect* b, tavRect* c, double sx, double sy,
                                               tavInterpolationMode mode) {
  return host->imageSuite->imageScalingFilterBounds(a, b, c, mode, sx, sy);
}
int tavHostInterface::imageFlippingFilterBounds(tavSize* a, tavRect* b, tavRect* c, tavFlipMode mode) {
  return host->imageSuite->imageFlippingFilterBounds(a, b, c, mode);
}
int tavHostInterface::imageCopy(_tavImage* src, _tavImage* dst, tavRect* rect, tavPoint* dstPoint, int channelMask) {
  return host->imageSuite->imageCopy(src, dst, rect, dstPoint, channelMask);
}
int tavHostInterface::imageCopy(_tavImage* src, _tavImage* dst, tavRect* rect, int channelMask) {
  // Reads the rectangle's corner, so rect must not be null in this overload. A rectangle at (10,
  // 20) is sent with destination point (10, 20). The point lives on the stack and is valid only
  // during the call.
  tavPoint at{rect->x, rect->y};
  return host->imageSuite->imageCopy(src, dst, rect, &at, channelMask);
}
// Returns nothing, so a caller gets no sign of failure.
void tavHostInterface::imageRelease(_tavImage* image) { host->imageSuite->imageRelease(image); }
_tavHistogram* tavHostInterface::imageGetLchHistogram(_tavImage* image, _tavIccProfile* profile) {
  return host->imageSuite->imageGetLchHistogram(image, profile);
}

// ---- profiles ---------------------------------------------------------------------------------

_tavIccProfile* tavHostInterface::getOriginalProfile() { return host->profileSuite->getOriginalProfile(host); }
_tavIccProfile* tavHostInterface::getWorkingProfile() { return host->profileSuite->getWorkingProfile(host); }
