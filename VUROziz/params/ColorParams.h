#pragma once
// Colour parameters: ColorParam (a toolkit RGB colour) and ColorExtParam (an ExtColor).

#include <wx/colour.h>

#include "ParamObject.h"
#include "ParamValueTypes.h"

class ColorParam : public ValueParamBase<wxColour> {
 public:
  explicit ColorParam(const wxColour& colour);
  // Starts from opaque black, so an unparsable text never leaves an unusable colour.
  explicit ColorParam(const wxString& text);
  explicit ColorParam(const FlatParamRecord* record);

  int SetValue(const wxColour& colour);  // no notification

  int GetType() const override { return kParamColor; }
  long GetFlatSize(const wxString& name) const override;
  int Flatten(FlatParamRecord* record, const wxString& name) const override;
  int WriteDescriptor(DescriptorWriter* writer, const wxString& name) const override;
  int Unflatten(const FlatParamRecord* record) override;
  int FromString(const wxString& text, bool notify) override;
  void NotifyListener(const wxString& name, DynamicControlInterface* listener) const override;
  ParamObject* Clone() const override;
  bool IsEqual(const ParamObject* other) const override;
  void WriteConfig(wxConfigBase* config, const wxString& key) const override;
  void ReadConfig(wxConfigBase* config, const wxString& key) override;

  // "(r,g,b)"; an invalid colour counts as black.
  std::string ValueText() const;
};

class ColorExtParam : public ValueParamBase<ExtColor> {
 public:
  explicit ColorExtParam(const ExtColor& colour);
  explicit ColorExtParam(const wxString& text);
  explicit ColorExtParam(const FlatParamRecord* record);

  int SetValue(const ExtColor& colour);  // no notification

  int GetType() const override { return kParamColorExt; }
  long GetFlatSize(const wxString& name) const override;
  int Flatten(FlatParamRecord* record, const wxString& name) const override;
  int WriteDescriptor(DescriptorWriter* writer, const wxString& name) const override;
  int Unflatten(const FlatParamRecord* record) override;
  int FromString(const wxString& text, bool notify) override;
  void NotifyListener(const wxString& name, DynamicControlInterface* listener) const override;
  ParamObject* Clone() const override;
  bool IsEqual(const ParamObject* other) const override;
  void WriteConfig(wxConfigBase* config, const wxString& key) const override;
  void ReadConfig(wxConfigBase* config, const wxString& key) override;

  // "p0,p1,p2,WORD,components..." (the model part is empty for an unknown model).
  static std::string ValueText(const ExtColor& colour);
  // Parses the text form; false on any error.
  static bool ParseText(const std::string& text, ExtColor* out);
  // The 20 record bytes.
  static void WriteBytes(const ExtColor& colour, unsigned char* out);
  static ExtColor ReadBytes(const unsigned char* in);
};
