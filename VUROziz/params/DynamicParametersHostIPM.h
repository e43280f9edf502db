#pragma once
// The parameter store the plug-in creates: typed access plus the host-side types that are never
// persisted (histogram, lookup table, embedded image), control-point parameters, the texts of
// the host's scripting descriptor, and quick-save slots in a configuration file.
//
// Quick-save slot entries, in the configuration's current group:
//   key    prefix "[" slot "]." full name   (prefix: the filter id; slot: the slot number)
//   value  the parameter's configuration text
// Control points ("<prefix>.ControlPoint...") and names holding "SliderBaseEffect" stay out.

#include <wx/bitmap.h>

#include "ControlPointParam.h"
#include "DataParams.h"
#include "DynamicParametersCommon.h"
#include "HostHandleAccess.h"
#include "pl/filter_abi.h"

class wxConfigBase;

namespace tav_params {
// Holds the host handle adapter. A base listed before the store, so that it outlives the store's
// destructor, which writes the parameters back through it.
class HostHandleBinding {
 protected:
  HostHandleAccess hostAccess_;
};
}  // namespace tav_params

class DynamicParametersHostIPM : private tav_params::HostHandleBinding, public DynamicParametersCommon {
  wxDECLARE_DYNAMIC_CLASS(DynamicParametersHostIPM);

 public:
  // An empty store bound to nothing.
  DynamicParametersHostIPM();
  // An empty store over the host's parameter handle variable (the entry passes the filter
  // record's parameters field, its handle procedures and 2048).
  DynamicParametersHostIPM(::Handle* handle, HandleProcs* procs, long newSize);
  ~DynamicParametersHostIPM() override;

  // Binds to the host's handle variable and loads it; null arguments unbind (nothing is
  // written back). The host's variable always names the store's current handle.
  void AttachHandle(::Handle* handle, HandleProcs* procs, long newSize);

  // Host-side types. A missing name and another type are reported alike.
  bool GetLUT(const wxString& name, tavLUT* out) const;
  bool GetBmpHandle(const wxString& name, const _tavBitmapHandle** out) const;
  wxBitmap GetBitmap(const wxString& name) const;
  // Stored with this type: the value is replaced; another type: nothing; missing: a new,
  // unregistered parameter.
  void SetLUT(const wxString& name, const tavLUT& lut);
  // Tells nobody: histograms set here come from the filters' worker. A null histogram leaves an
  // existing one unchanged (and makes a missing one 4 channels of 256 zero bins).
  void SetHistogram(const wxString& name, const HistogramRecord* histogram);
  // Keeps the pointer, not a copy: the handle must outlive the parameter.
  void SetBmpHandle(const wxString& name, const _tavBitmapHandle* handle);

  // A text of a control point, without notification; a missing name gets a parameter built from
  // the text (kept even when the text is rejected, holding no point).
  void SetControlPointFromString(const wxString& name, const wxString& text);
  // The control point under name, or false when the name does not hold one with a point.
  bool GetControlPoint(const wxString& name, ControlPoint* out) const;

  // Reads every parameter text of the host's descriptor into the store; the texts override the
  // stored values and no listener is told. Missing parameters or procedures: nothing happens.
  void ReadDescriptor(const PIDescriptorParameters* parameters);

  void WriteSlotToConfig(const wxString& prefix, const wxString& slot, wxConfigBase* config);
  void ReadSlotFromConfig(const wxString& prefix, const wxString& slot, wxConfigBase* config);

 protected:
  ParamObject* CreateParamFromRecord(const FlatParamRecord* record) override;
  // One descriptor item: parameter texts (type 'TEXT' under a key beginning with p or P) go
  // into the store; every other item is skipped.
  virtual void ReadDescriptorItem(ReadDescriptorProcs* procs, PlReadDescriptorRef token, uint32_t key,
                                  uint32_t type, int32_t flags);

 private:
  // Creates a slot entry's parameter under the nearest stored ancestor (see ReadSlotFromConfig).
  void CreateUnderAncestor(const wxString& name, const wxString& text);
};
