// The built-in host: one host record per filter instance, with its parameter suite over the
// plug-in's parameter store and its image suite over the image kernels and blurs.
//
// A filter names its parameters as its UI description does ("Reset"); the record's owner keys
// them in the store by the filter's id, a dot and that name ("lup3::Vignette.Reset").
// Parameter operations answer 0 done, 16 missing or of another type (a getter leaves its value
// untouched), 2 no parameter store. Setters create a missing name and report 0 even when the
// name holds another type (the store then keeps the old parameter).
//
// Threads: the preview's worker reaches the store through these operations while the
// user-interface thread writes it; the store serialises every operation on its own mutex.
#ifndef TAV_VUROZIZ_H
#define TAV_VUROZIZ_H

#include <cstdint>

#include <wx/string.h>

#include "DynamicParametersHostIPM.h"
#include "pl/filter_abi.h"
#include "tavHost.h"

class VUROziz {
 public:
  VUROziz(FilterRecord* record, const wxString& filterId, DynamicParametersHostIPM* parameters);
  virtual ~VUROziz();

  VUROziz(const VUROziz&) = delete;
  VUROziz& operator=(const VUROziz&) = delete;

  // What the filter receives; valid as long as this object.
  _tavHost* GetHostRecord() { return &m_record; }
  // prefix + "." + name, or name when the prefix is empty.
  wxString GetFullName(const wxString& name) const;

  int getIntParameter(const wxString& name, int* value);
  int setIntParameter(const wxString& name, int value);
  int getDoubleParameter(const wxString& name, double* value);
  int setDoubleParameter(const wxString& name, double value);
  int getBoolParameter(const wxString& name, int* value);
  int setBoolParameter(const wxString& name, bool value);
  int getColorParameter(const wxString& name, tavColor* colour);
  int setColorParameter(const wxString& name, const tavColor* colour);
  int getPointParameter(const wxString& name, tavPoint* point);  // missing: (0, 0) and 16
  int setPointParameter(const wxString& name, const tavPoint* point);
  int getCurveParameter(const wxString& name);  // not served: 16
  int setCurveParameter(const wxString& name);  // not served: 0
  int getHistogramParameter(const wxString& name);  // not served: 16
  int setHistogramParameter(const wxString& name, const _tavHistogram* histogram);
  int getLUTParameter(const wxString& name, tavLUT* lut);
  int setLUTParameter(const wxString& name, const tavLUT* lut);
  int getBitmapHandleParameter(const wxString& name, const _tavBitmapHandle** handle);
  // The store keeps the pointer itself; the caller keeps the handle alive.
  int setBitmapHandleParameter(const wxString& name, const _tavBitmapHandle* handle);
  int getStringParameter(const wxString& name);  // not served: 16
  int setStringParameter(const wxString& name, const char* utf8);
  int getUnservedParameter(const wxString& name);  // beacon, binary, string array: 16
  int setUnservedParameter(const wxString& name);  // beacon, binary, string array: 0
  int removeParameter(const wxString& name);       // not served: 16
  // The filter rectangle (whole-image pixels) and the image size of the filter record; nothing
  // without a filter record.
  void getImageInfoData(tavImageInfo* info) const;

  void SetProgressRange(int low, int high, int total);
  // Reports trunc(low + (high - low) * done / total) against the range's total to the host;
  // nothing for a total of 0 or less.
  void ReportProgress(int done, int total);

 private:
  _tavHost m_record;
  int32_t m_total = 0;
  int32_t m_low = 0;
  int32_t m_high = 0;
  wxString m_prefix;
  DynamicParametersHostIPM* m_store;  // not owned
  FilterRecord* m_filterRecord;      // not owned; only its progressProc is used
};

#endif  // TAV_VUROZIZ_H
