// The host-side parameter types (lookup table, histogram, bitmap handle) over the typed store.
// A missing name gets a new, unregistered parameter; a name of another type is left alone.
#ifndef TAV_HOST_STORE_H
#define TAV_HOST_STORE_H

#include "DynamicParametersCommon.h"
#include "ParamValueTypes.h"

// A copy of the table into out (out->elements null or from malloc); false unless a table.
bool HostStoreGetLUT(DynamicParametersCommon& store, const wxString& name, tavLUT* out);
void HostStoreSetLUT(DynamicParametersCommon& store, const wxString& name, const tavLUT& lut);
// A deep copy; the listener of the parameter is not told. Null leaves a parameter unchanged.
void HostStoreSetHistogram(DynamicParametersCommon& store, const wxString& name, const HistogramRecord* histogram);
bool HostStoreGetBmpHandle(DynamicParametersCommon& store, const wxString& name, const _tavBitmapHandle** out);
void HostStoreSetBmpHandle(DynamicParametersCommon& store, const wxString& name, const _tavBitmapHandle* handle);

#endif  // TAV_HOST_STORE_H
