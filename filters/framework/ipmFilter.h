// The filter base classes and the entry block through which the host drives a filter.
//
// The host never calls a filter's methods: it calls the function pointers of the filter's entry
// block with one call record each. Every block function reaches the matching virtual operation
// and returns its status unchanged (0 done; 80 rectangle outside an image; 83 unsupported depth).
// No exception leaves a block function: an allocation failure answers -108, any other -30100.
#ifndef IPM_FILTER_H
#define IPM_FILTER_H

#include <cstdint>

#include "tavHostInterface.h"

// ---- call records (owned by the caller, valid for the call only) ---------------------------------

struct IPM_CALL_GETFILTERBOUNDS {
  int32_t imageWidth;   // of the image handed to the filter, at the current scale
  int32_t imageHeight;
  tavRect requested;    // output pixels wanted
  tavRect needed;       // in: requested; out: the input pixels the filter reads for them
  double scale;         // of that image against the full image; radii and margins are multiplied by it
};

// A format description that no caller of this system fills.
struct ipmFormat {
  int64_t reserved0;
  int32_t field[4];
  int64_t reserved1;
};

struct IPM_CALL_GETOUTPUTFORMAT {
  ipmFormat input;
  ipmFormat output;
};

struct IPM_CALL_GETUIDESCRIPTION {
  const char* text;  // out: UTF-8 XML, root "ipm"; owned by the filter
};

struct IPM_CALL_PREFILTER {
  _tavImage* image;  // the whole input at the current scale, read-only
  double scale;
  int32_t reserved1;  // the built-in host passes 1
  int32_t skip;       // non-zero: PreFilter returns 0 at once
  int32_t reserved3;  // 1
  int32_t reserved4;  // 0
  int32_t reserved5;  // 0
};

struct IPM_CALL_FILTER {
  _tavImage* src;
  _tavImage* dst;
  tavRect rect;     // output pixels to produce, in the images' coordinates
  double scale;
  int32_t quality;  // 4 at full size, 2 in a reduced preview
  int32_t reserved;
};

struct IPM_CALL_POSTFILTER {
  _tavImage* src;
  _tavImage* dst;  // the filtered result
  double scale;
};

struct IPM_CALL_UPDATEPARAMETER {
  const char* name;  // as the filter knows it, without its id
  const void* oldValue;
  const void* newValue;  // an int32 for an integer parameter
};

struct IPM_CALL_ISPARAMETERENABLED {
  const char* name;
  bool enabled;  // out
};

struct IPM_CALL_GETPREFILTERTYPE {
  int32_t type;
  int32_t second;
  int32_t third;
};

struct IPM_CALL_GETINPUTPIXEL {
  int32_t reserved;
};

struct IPM_CALL_CONVERTPARAMETERS {
  int32_t reserved;
};

// ---- the entry block ------------------------------------------------------------------------------

struct _ipmEntryInstance {
  int32_t version;  // 3
  void* instance;   // the ipmFilter that holds the block
  int (*releaseInstance)(_ipmEntryInstance* entry);
  int (*getOutputFormat)(_ipmEntryInstance* entry, IPM_CALL_GETOUTPUTFORMAT* call);
  int (*getFilterBounds)(_ipmEntryInstance* entry, IPM_CALL_GETFILTERBOUNDS* call);
  int (*getUIDescription)(_ipmEntryInstance* entry, IPM_CALL_GETUIDESCRIPTION* call);
  int (*prefilter)(_ipmEntryInstance* entry, IPM_CALL_PREFILTER* call);
  int (*filter)(_ipmEntryInstance* entry, IPM_CALL_FILTER* call);
  int (*updateParameter)(_ipmEntryInstance* entry, IPM_CALL_UPDATEPARAMETER* call);
  int (*isParameterEnabled)(_ipmEntryInstance* entry, IPM_CALL_ISPARAMETERENABLED* call);
  int (*postfilter)(_ipmEntryInstance* entry, IPM_CALL_POSTFILTER* call);
  int (*getPrefilterType)(_ipmEntryInstance* entry, IPM_CALL_GETPREFILTERTYPE* call);
  int (*getInputPixel)(_ipmEntryInstance* entry, IPM_CALL_GETINPUTPIXEL* call);
  int (*convertParameters)(_ipmEntryInstance* entry, IPM_CALL_CONVERTPARAMETERS* call);
};

// ---- base classes ---------------------------------------------------------------------------------

class ipmFilter {
 public:
  explicit ipmFilter(_tavHost* host);
  virtual ~ipmFilter();

  ipmFilter(const ipmFilter&) = delete;
  ipmFilter& operator=(const ipmFilter&) = delete;

  // Defaults: needed = requested; output format = input format; no UI text; nothing to do;
  // prefilter type (-, 1, 1); every parameter enabled; GetInputPixel answers 1.
  virtual int GetFilterBounds(IPM_CALL_GETFILTERBOUNDS* call);
  virtual int GetOutputFormat(IPM_CALL_GETOUTPUTFORMAT* call);
  virtual int GetUIDescription(IPM_CALL_GETUIDESCRIPTION* call);
  virtual int PreFilter(IPM_CALL_PREFILTER* call);
  virtual int Filter(IPM_CALL_FILTER* call);
  virtual int PostFilter(IPM_CALL_POSTFILTER* call);
  virtual int GetPrefilterType(IPM_CALL_GETPREFILTERTYPE* call);
  virtual int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call);
  virtual int IsParameterEnabled(IPM_CALL_ISPARAMETERENABLED* call);
  virtual int GetInputPixel(IPM_CALL_GETINPUTPIXEL* call);
  virtual int ConvertParameters(IPM_CALL_CONVERTPARAMETERS* call);
  // Writes every parameter's default into the host's store.
  virtual int GetDefaultParameters();

  // The block the host holds; valid for the filter's lifetime.
  _ipmEntryInstance* GetEntryInstance() { return &m_entry; }

  // The block functions.
  static int releaseInstance(_ipmEntryInstance* entry);
  static int getOutputFormat(_ipmEntryInstance* entry, IPM_CALL_GETOUTPUTFORMAT* call);
  static int getFilterBounds(_ipmEntryInstance* entry, IPM_CALL_GETFILTERBOUNDS* call);
  static int getUIDescription(_ipmEntryInstance* entry, IPM_CALL_GETUIDESCRIPTION* call);
  static int prefilter(_ipmEntryInstance* entry, IPM_CALL_PREFILTER* call);
  static int filter(_ipmEntryInstance* entry, IPM_CALL_FILTER* call);
  static int updateParameter(_ipmEntryInstance* entry, IPM_CALL_UPDATEPARAMETER* call);
  static int isParameterEnabled(_ipmEntryInstance* entry, IPM_CALL_ISPARAMETERENABLED* call);
  static int postfilter(_ipmEntryInstance* entry, IPM_CALL_POSTFILTER* call);
  static int getPrefilterType(_ipmEntryInstance* entry, IPM_CALL_GETPREFILTERTYPE* call);
  static int getInputPixel(_ipmEntryInstance* entry, IPM_CALL_GETINPUTPIXEL* call);
  static int convertParameters(_ipmEntryInstance* entry, IPM_CALL_CONVERTPARAMETERS* call);

 protected:
  _ipmEntryInstance m_entry;
  tavHostInterface m_host;  // every parameter and image service goes through it
  // Cleared by the prefilter entry before every PreFilter; nothing else reads it.
  uint8_t m_prefilterFlag = 0;
};

class ipmFilterEx : public ipmFilter {
 public:
  explicit ipmFilterEx(_tavHost* host) : ipmFilter(host) {}
  ~ipmFilterEx() override;
};

#endif  // IPM_FILTER_H
