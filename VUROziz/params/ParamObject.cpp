/*
 * Holds what the parameter types share: binding to a listener, the common front part of a flat
 * record, and the check of a record's value size.
 */
#include "ParamObject.h"

#include <cstring>

#include <wx/config.h>

#include "TextForms.h"

using namespace tav_params;

void ParamObject::ReadConfig(wxConfigBase*, const wxString&) {}

void ParamObject::Bind(DynamicControlInterface* listener, bool autoUnregister) {
  listener_ = listener;
  registered_ = 1;
  autoUnregister_ = autoUnregister ? 1 : 0;
  // Saved at binding time, so Unbind(true) can return to the value held before the listener's
  // edits.
  SaveValue();
}

void ParamObject::Unbind(bool restore) {
  listener_ = nullptr;
  if (restore) RestoreValue();
  // Without autoUnregister the parameter stays registered after its listener is gone.
  if (autoUnregister_) registered_ = 0;
}

long ParamObject::GetFlatNameLength(const wxString& name) { return long(ToUtf8(name).size()) + 1; }

unsigned char* ParamObject::FlattenHeader(FlatParamRecord* record, const wxString& name,
                                          long valueBytes) const {
  unsigned char* p = RecordBytes(record);
  const std::string utf8 = ToUtf8(name);
  const int64_t n = int64_t(utf8.size()) + 1;
  // An integer named "a.b" has n = 4 and a record size of 24 + 4 + 1 + 8 = 37.
  PutLE64(p, kRecordHeaderBytes + n + 1 + valueBytes);
  PutLE64(p + 8, n);
  p[16] = static_cast<unsigned char>(GetType());
  std::memcpy(p + kRecordHeaderBytes, utf8.data(), utf8.size());
  p[kRecordHeaderBytes + n - 1] = 0;
  p[kRecordHeaderBytes + n] = registered_;
  return p + kRecordHeaderBytes + n + 1;
}

namespace tav_params {

bool FlatValueFits(int type, const unsigned char* value, uint64_t valueBytes) {
  switch (type) {
    case kParamInt:
    case kParamDouble:
    case kParamPoint:
    case kParamSize:
      return valueBytes == 8;
    case kParamBool:
      return valueBytes == 1;
    case kParamRect:
      return valueBytes == 16;
    case kParamColor:
      return valueBytes == 3;
    case kParamColorExt:
      return valueBytes == 20;
    case kParamString:
      // The length is tested first, because an empty value has no last byte to look at.
      return valueBytes >= 1 && value[valueBytes - 1] == 0;
    default:
      return false;
  }
}

}  // namespace tav_params
