// The base of every built-in filter.
//
// A filter class derives from ipmLUFilter, passes its histogram flag to the constructor,
// supplies its UI description through GetUIDescriptionXML and, when it reads pixels beyond its
// output rectangle, its margin through GetFilterMargin. The base widens the filter bounds by that
// margin, publishes the result's histogram after each run (histogram flag set), restores the
// defaults on "Reset", and sets the product logo and the two small icons as bitmap parameters.
#ifndef IPM_LU_FILTER_H
#define IPM_LU_FILTER_H

#include "ipmFilter.h"

class ipmLUFilter : public ipmFilterEx {
 public:
  ipmLUFilter(_tavHost* host, int histogramFlag);
  ~ipmLUFilter() override;

  int GetFilterBounds(IPM_CALL_GETFILTERBOUNDS* call) override;
  int GetUIDescription(IPM_CALL_GETUIDESCRIPTION* call) override;
  int PostFilter(IPM_CALL_POSTFILTER* call) override;
  // "Reset" writes every default again; a class with its own handling calls this afterwards.
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  int IsParameterEnabled(IPM_CALL_ISPARAMETERENABLED* call) override;

  // Pixels read beyond the output rectangle at the given scale: horizontal, vertical. Default 0, 0.
  virtual void GetFilterMargin(int margin[2], double scale);
  // The class's static UI description (UTF-8 XML, root "ipm").
  virtual int GetUIDescriptionXML(const char** text) = 0;

  // Keeps nameA and nameB equal: a change of either is written to the other.
  void MirrorParameter(const IPM_CALL_UPDATEPARAMETER* call, const char* nameA, const char* nameB);

  // An entry of the embedded bitmap table, or null; valid for the life of the plug-in.
  static const _tavBitmapHandle* GetBitmapHandle(int id);
  static void ReleaseBitmapHandle(const _tavBitmapHandle* handle);

 protected:
  bool hostIsBuiltIn;  // the host record is the built-in host's
  char m_redIntegral[32] = {};
  char m_greenIntegral[32] = {};
  char m_orangeIntegral[32] = {};
  char m_blueIntegral[32] = {};
  bool histogramFlag;
  const _tavBitmapHandle* m_logo;
  const _tavBitmapHandle* m_shadowsIcon;
  const _tavBitmapHandle* m_hilightsIcon;
};

#endif  // IPM_LU_FILTER_H
