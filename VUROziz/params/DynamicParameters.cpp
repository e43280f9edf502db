/*
 * Keeps an owned set of named parameters in a map and moves it between memory and the host's
 * handle. AttachHandle binds the handle and merges its records through LoadFlat; the destructor
 * sends the map back with WriteBack, then deletes the objects. handle_ and procs_ are set or
 * cleared together and decide whether anything is written, with keepHandle_ as a veto. The handle
 * variable must outlive the store unless it is unbound first. Public methods call one another
 * while holding mutex_, so it has to be recursive.
 */
#include "DynamicParameters.h"

#include <climits>
#include <cstring>

#include "ScalarParams.h"
#include "TextForms.h"

using namespace tav_params;

wxIMPLEMENT_ABSTRACT_CLASS(DynamicParameters, wxObject);

using Lock = std::lock_guard<std::recursive_mutex>;

// ------------------------------------------------------------------------------------ iterator

DynamicParameters::ParamIterator::ParamIterator(ParamObjectMap::iterator it, ParamObjectMap::iterator end,
                                                const wxString& prefix)
    : it_(it), end_(end), prefix_(prefix) {
  SkipToPrefix();
}

void DynamicParameters::ParamIterator::SkipToPrefix() {
  while (it_ != end_ && !it_->first.StartsWith(prefix_)) ++it_;
}

DynamicParameters::ParamIterator& DynamicParameters::ParamIterator::operator++() {
  if (it_ != end_) ++it_;
  SkipToPrefix();
  return *this;
}

DynamicParameters::ParamIterator DynamicParameters::Begin() {
  Lock lock(mutex_);
  return ParamIterator(map_.begin(), map_.end(), wxString());
}

DynamicParameters::ParamIterator DynamicParameters::End() {
  Lock lock(mutex_);
  return ParamIterator(map_.end(), map_.end(), wxString());
}

DynamicParameters::ParamIterator DynamicParameters::BeginWithPrefix(const wxString& prefix) {
  Lock lock(mutex_);
  return ParamIterator(map_.begin(), map_.end(), prefix);
}

// ----------------------------------------------------------------------- construction, binding

DynamicParameters::DynamicParameters() = default;

DynamicParameters::DynamicParameters(Handle* handle, ParamHandleAccess* procs, long newSize) {
  AttachHandle(handle, procs, newSize);
}

DynamicParameters::~DynamicParameters() {
  Lock lock(mutex_);
  if (handle_ && procs_) WriteBack();
  DeleteAll();
}

DynamicParameters::DynamicParameters(Handle* handle, HandleProcs* procs, long newSize) {
  AttachHandle(handle, procs, newSize);
}

int16_t DynamicParameters::GetError() const {
  Lock lock(mutex_);
  return error_;
}

void DynamicParameters::AttachHandle(Handle* handle, HandleProcs* procs, long newSize) {
  Lock lock(mutex_);
  // procs_ will point at this member, so the wrapper must live as long as the binding. A null
  // procs is passed on as null, which unbinds and sets -30100.
  hostProcs_ = HandleProcsAccess(procs);
  AttachHandle(handle, procs ? &hostProcs_ : static_cast<ParamHandleAccess*>(nullptr), newSize);
}

void DynamicParameters::AttachHandle(Handle* handle, ParamHandleAccess* procs, long newSize) {
  Lock lock(mutex_);
  handle_ = handle;
  procs_ = procs;
  error_ = 0;
  keepHandle_ = false;
  if (!handle || !procs) {
    handle_ = nullptr;
    procs_ = nullptr;
    error_ = -30100;
    return;
  }
  if (*handle) {
    const unsigned char* bytes = static_cast<const unsigned char*>(procs->LockHandle(*handle, true));
    if (!bytes) {
      // Nothing could be read, so nothing may be written over what the handle may hold.
      keepHandle_ = procs->GetHandleSize(*handle) >= kHandleHeaderBytes;
      return;
    }
    const int64_t size = procs->GetHandleSize(*handle);
    LoadFlat(bytes, size > 0 ? uint64_t(size) : 0u);
    procs->UnlockHandle(*handle);
    return;
  }
  if (newSize < 0 || newSize > INT32_MAX) newSize = kHandleBlock;
  *handle = procs->NewHandle(static_cast<int32_t>(newSize));
  // The binding stays in place after a failed allocation, so WriteBack tries once more when the
  // store is destroyed.
  if (!*handle) error_ = -108;
}

// -------------------------------------------------------------------------------- handle bytes

void DynamicParameters::LoadFlat(const unsigned char* bytes, uint64_t size) {
  if (size < uint64_t(kHandleHeaderBytes)) return;
  const int32_t count = GetLE32(bytes + 16);  // the low half of the int64 field
  if (count <= 0) return;
  // Records never run past the used bytes when that field is sane, nor past the handle.
  const int64_t used = GetLE64(bytes + 8);
  // Both outcomes are at least 24, so limit - pos in the loop cannot wrap. In a 2048-byte handle,
  // used = 150 gives 150, while used = 0 or 5000 gives 2048.
  const uint64_t limit = used >= kHandleHeaderBytes && uint64_t(used) <= size ? uint64_t(used) : size;

  uint64_t pos = kHandleHeaderBytes;
  for (int32_t i = 0; i < count; ++i) {
    // Framing: a record that cannot be framed inside the limit ends the load.
    if (limit - pos < uint64_t(kRecordHeaderBytes)) break;
    const unsigned char* r = bytes + pos;
    const int64_t recordSize = GetLE64(r);
    const int64_t nameBytes = GetLE64(r + 8);
    // The smallest record has its header, a name that is just the NUL, and the one byte that
    // stands between name and value, hence + 2.
    if (recordSize < kRecordHeaderBytes + 2 || uint64_t(recordSize) > limit - pos) break;
    // nameBytes counts the name's NUL. Subtracting from the checked recordSize avoids the overflow
    // that adding to a huge nameBytes could cause.
    if (nameBytes < 1 || nameBytes > recordSize - kRecordHeaderBytes - 1) break;
    pos += uint64_t(recordSize);

    // Content: a record with a bad name or value is skipped; the next one is framed.
    const char* name = reinterpret_cast<const char*>(r + kRecordHeaderBytes);
    if (name[nameBytes - 1] != '\0' || std::memchr(name, 0, size_t(nameBytes - 1))) continue;
    const int type = r[16];
    const uint64_t valueBytes = uint64_t(recordSize - kRecordHeaderBytes - 1 - nameBytes);
    if (!FlatValueFits(type, r + kRecordHeaderBytes + nameBytes + 1, valueBytes)) continue;
    if (!IsUtf8Text(name, size_t(nameBytes - 1))) continue;
    const wxString key = wxString::FromUTF8(name, size_t(nameBytes - 1));

    const FlatParamRecord* record = reinterpret_cast<const FlatParamRecord*>(r);
    ParamObjectMap::iterator found = map_.find(key);
    if (found != map_.end()) {
      // A stored parameter of the same type takes the value in place, so pointers to it stay good.
      // One of another type is left as it is and the record is dropped.
      if (found->second->GetType() == type) found->second->Unflatten(record);
    } else if (ParamObject* created = CreateParamFromRecord(record)) {
      map_[key] = created;
    }
  }
}

void DynamicParameters::WriteBack() {
  if (keepHandle_) return;
  int64_t need = 32;
  for (auto& entry : map_) need += entry.second->GetFlatSize(entry.first);
  // The host measures handles in int32: a store that cannot fit one writes nothing.
  if (need > INT32_MAX - (kHandleBlock - 1)) return;
  // Rounds up to whole blocks: need = 132 gives 2048 and need = 2049 gives 4096. The test above
  // keeps the sum within int32.
  const int32_t rounded = static_cast<int32_t>((need + kHandleBlock - 1) / kHandleBlock * kHandleBlock);

  Handle h = *handle_;
  // A handle that is large enough is reused at its present size. A smaller one is disposed of and
  // *handle_ cleared at once, so a failed NewHandle leaves the host null and not a disposed
  // handle.
  if (h && procs_->GetHandleSize(h) < need) {
    procs_->DisposeHandle(h);
    *handle_ = h = nullptr;
  }
  if (!h) {
    *handle_ = h = procs_->NewHandle(rounded);
    if (!h) return;
  }
  unsigned char* bytes = static_cast<unsigned char*>(procs_->LockHandle(h, true));
  if (!bytes) return;
  const int32_t size = procs_->GetHandleSize(h);
  if (size < need) {  // a host whose sizes disagree gets nothing written past its handle
    procs_->UnlockHandle(h);
    return;
  }
  PutLE64(bytes, size);
  // The count stays 0 while records are being written; the real one goes in last, after the used
  // bytes.
  PutLE64(bytes + 16, 0);
  int64_t pos = kHandleHeaderBytes;
  int64_t count = 0;
  for (auto& entry : map_) {
    entry.second->Flatten(reinterpret_cast<FlatParamRecord*>(bytes + pos), entry.first);
    // Flatten puts the record's size in its first eight bytes. A size of 0 leaves pos where it is,
    // so the next record takes the same place and the count leaves this one out.
    const int64_t written = GetLE64(bytes + pos);
    if (written > 0) {
      ++count;
      pos += written;
    }
  }
  PutLE64(bytes + 8, pos);
  PutLE64(bytes + 16, count);
  procs_->UnlockHandle(h);
}

void DynamicParameters::DeleteAll() {
  for (auto& entry : map_) delete entry.second;
  map_.clear();
}

// Null makes LoadFlat pass over records for names not in the store, so this base version only
// updates what is already held.
ParamObject* DynamicParameters::CreateParamFromRecord(const FlatParamRecord*) { return nullptr; }

// ------------------------------------------------------------------------------ one parameter

void DynamicParameters::Store(const wxString& name, ParamObject* p) {
  ParamObjectMap::iterator found = map_.find(name);
  if (found != map_.end()) {
    if (found->second == p) return;
    delete found->second;
    found->second = p;
  } else {
    map_[name] = p;
  }
}

ParamObject* DynamicParameters::GetParam(const wxString& name) const {
  Lock lock(mutex_);
  ParamObjectMap::const_iterator found = map_.find(name);
  return found == map_.end() ? nullptr : found->second;
}

size_t DynamicParameters::GetCount() const {
  Lock lock(mutex_);
  return map_.size();
}

bool DynamicParameters::Bind(const wxString& name, DynamicControlInterface* listener, bool autoUnregister) {
  Lock lock(mutex_);
  ParamObject* p = GetParam(name);
  if (!p) {
    // A name bound before it has a value gets an Int of 0 to carry the listener; typed setters of
    // other types then leave it alone.
    p = new IntParam(0);
    map_[name] = p;
  }
  p->Bind(listener, autoUnregister);
  return true;
}

ParamObject* DynamicParameters::FindListeningAncestor(const wxString& name, bool includeSelf,
                                                      bool includeDotless) const {
  auto listening = [this](const wxString& candidate) -> ParamObject* {
    ParamObject* p = GetParam(candidate);
    return p && p->IsRegistered() && p->GetListener() ? p : nullptr;
  };
  wxString candidate = name;
  if (includeSelf)
    if (ParamObject* p = listening(candidate)) return p;
  // With "a.b.c" and includeDotless false, "a.b" is tried, then "a" ends the search untested. The
  // dotless rule applies only to ancestors, so includeSelf still tests a name without dots.
  for (;;) {
    const size_t dot = candidate.rfind('.');
    if (dot == wxString::npos) return nullptr;
    candidate = candidate.substr(0, dot);
    if (!includeDotless && candidate.find('.') == wxString::npos) return nullptr;
    if (ParamObject* p = listening(candidate)) return p;
  }
}

bool DynamicParameters::SetFromString(const wxString& name, const wxString& text, bool notify,
                                      bool viaAncestor) {
  Lock lock(mutex_);
  ParamObject* p = GetParam(name);
  if (!p) return false;
  if (!notify || !viaAncestor) {
    p->FromString(text, notify);
    return true;
  }
  // The value is changed silently, then at most one listener is told: the parameter's own if it
  // listens, otherwise the nearest dotted ancestor's. It gets the full original name, so an
  // ancestor can tell which child changed.
  p->FromString(text, false);
  if (ParamObject* told = FindListeningAncestor(name, true, false)) p->NotifyListener(name, told->GetListener());
  return true;
}

bool DynamicParameters::Remove(const wxString& name) {
  Lock lock(mutex_);
  ParamObjectMap::iterator found = map_.find(name);
  if (found == map_.end()) return false;
  delete found->second;
  map_.erase(found);
  return true;
}

void DynamicParameters::SetParam(const wxString& name, const ParamObject* p) {
  Lock lock(mutex_);
  if (!p) return;
  Store(name, p->Clone());  // cloned first: p may be the object stored under name
}

bool DynamicParameters::Rename(const wxString& oldName, const wxString& newName) {
  Lock lock(mutex_);
  ParamObjectMap::iterator found = map_.find(oldName);
  if (found == map_.end()) return false;
  if (oldName == newName) return true;
  ParamObject* moving = found->second;
  // The object itself moves, so its value, binding and address survive, while a parameter already
  // under newName is deleted by Store.
  map_.erase(found);
  Store(newName, moving);
  return true;
}

bool DynamicParameters::IsEqual(const wxString& name, const ParamObject* other) const {
  Lock lock(mutex_);
  if (!other) return false;
  const ParamObject* p = GetParam(name);
  return p && p->IsEqual(other);
}

// ----------------------------------------------------------------------------- all parameters

void DynamicParameters::SaveAll() {
  Lock lock(mutex_);
  for (auto& entry : map_) entry.second->SaveValue();
}

void DynamicParameters::RestoreAll() {
  Lock lock(mutex_);
  for (auto& entry : map_) entry.second->RestoreValue();
}

int DynamicParameters::WriteDescriptor(DescriptorWriter* writer, bool all) {
  Lock lock(mutex_);
  // Items go out in name order, which fixes the keys the writer gives them. Unless all is set,
  // unregistered parameters are left out.
  for (auto& entry : map_)
    if (all || entry.second->IsRegistered()) entry.second->WriteDescriptor(writer, entry.first);
  return 0;
}
