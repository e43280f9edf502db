#pragma once
// Typed access to the parameter store by full name. A value of another type than the one
// stored is dropped silently: typed access never changes a stored parameter's type. Getters
// treat a missing name and another type alike.

#include <wx/colour.h>
#include <wx/gdicmn.h>

#include "ColorParams.h"
#include "DynamicParameters.h"
#include "GeometryParams.h"
#include "ScalarParams.h"

class DynamicParametersCommon : public DynamicParameters {
  wxDECLARE_DYNAMIC_CLASS(DynamicParametersCommon);

 public:
  DynamicParametersCommon() = default;
  DynamicParametersCommon(Handle* handle, HandleProcs* procs, long newSize);
  DynamicParametersCommon(Handle* handle, ParamHandleAccess* procs, long newSize);
  ~DynamicParametersCommon() override = default;

  bool GetInt(const wxString& name, long* out) const;
  bool GetBool(const wxString& name, bool* out) const;
  bool GetDouble(const wxString& name, double* out) const;
  bool GetPoint(const wxString& name, wxPoint* out) const;
  bool GetColour(const wxString& name, wxColour* out) const;
  bool GetString(const wxString& name, wxString* out) const;

  long GetIntValue(const wxString& name) const;
  double GetDoubleValue(const wxString& name) const;
  wxPoint GetPointValue(const wxString& name) const;
  wxString GetStringValue(const wxString& name) const;

  // A missing name gets a new, unregistered parameter; with notify a registered parameter with
  // a listener is told (name, type, new value).
  void SetInt(const wxString& name, int value, bool notify);
  void SetBool(const wxString& name, bool value, bool notify);
  void SetDouble(const wxString& name, double value, bool notify);
  // An unregistered point tells the nearest registered, listened-to enclosing name instead.
  void SetPoint(const wxString& name, const wxPoint& value, bool notify);
  void SetColour(const wxString& name, const wxColour& value, bool notify);
  void SetString(const wxString& name, const wxString& value, bool notify);

  // Text setters without notification; a missing name gets a parameter built from the text.
  void SetIntFromString(const wxString& name, const wxString& text);
  void SetBoolFromString(const wxString& name, const wxString& text);
  void SetPointFromString(const wxString& name, const wxString& text);
  void SetSizeFromString(const wxString& name, const wxString& text);
  void SetRectFromString(const wxString& name, const wxString& text);
  void SetColourFromString(const wxString& name, const wxString& text);
  void SetColorExtFromString(const wxString& name, const wxString& text);

  // Offers value to the control of a registered Int parameter and stores what the control
  // answers (it may clamp). Gives the parameter's value afterwards; 0 for a missing name.
  long PushInt(const wxString& name, long value);

 protected:
  ParamObject* CreateParamFromRecord(const FlatParamRecord* record) override;

 private:
  // The parameter under name when it holds type; null otherwise.
  template <class P>
  P* Typed(const wxString& name, int type) const {
    ParamObject* p = GetParam(name);
    return p && p->GetType() == type ? static_cast<P*>(p) : nullptr;
  }
  template <class P>
  void SetFromText(const wxString& name, const wxString& text, int type);
};
