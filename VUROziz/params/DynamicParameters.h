#pragma once
// The named parameter store and the host parameter handle.
//
// The store owns its parameter objects, each under a full name of dot-separated parts; controls
// are only pointed to as listeners. Bound to the host's handle, it loads every record when bound
// and writes every parameter back when destroyed.
//
// Threads: one recursive mutex guards the map; every public operation takes it, and listeners
// are called on the thread that made the change (while it is held, so a listener may call back).
//
// Handle layout (integers little-endian, nothing aligned):
//   0   int64  handle size as the host reported it
//   8   int64  used bytes: 24 + the sizes of all records
//   16  int64  record count
//   24  records back to back (FlatRecord.h)
// A handle the store allocates is (32 + sum of record sizes) rounded up to a multiple of 2048.

#include <cstdint>
#include <mutex>

#include <map>

#include <wx/object.h>
#include <wx/string.h>

#include "DescriptorWriter.h"
#include "ParamHandleAccess.h"
#include "ParamObject.h"

// Iteration order is the names' order, so writing a store twice gives the same bytes; nothing
// that reads a persisted form depends on it.
using ParamObjectMap = std::map<wxString, ParamObject*>;

class DynamicParameters : public wxObject {
  wxDECLARE_ABSTRACT_CLASS(DynamicParameters);

 public:
  using Handle = ParamHandleAccess::Handle;

  static constexpr int32_t kHandleBlock = 2048;

  class ParamIterator {
   public:
    ParamIterator& operator++();
    bool operator!=(const ParamIterator& other) const { return it_ != other.it_; }
    bool operator==(const ParamIterator& other) const { return it_ == other.it_; }
    wxString GetName() const { return it_->first; }
    ParamObject* GetParam() const { return it_->second; }

   private:
    friend class DynamicParameters;
    ParamIterator(ParamObjectMap::iterator it, ParamObjectMap::iterator end, const wxString& prefix);
    void SkipToPrefix();
    ParamObjectMap::iterator it_;
    ParamObjectMap::iterator end_;
    wxString prefix_;
  };

  DynamicParameters();
  DynamicParameters(Handle* handle, HandleProcs* procs, long newSize);
  DynamicParameters(Handle* handle, ParamHandleAccess* procs, long newSize);
  ~DynamicParameters() override;

  DynamicParameters(const DynamicParameters&) = delete;
  DynamicParameters& operator=(const DynamicParameters&) = delete;

  // Binds to the host handle and loads it; null arguments unbind (nothing is written back).
  // The entry passes the filter record's parameters and handleProcs and a new size of 2048.
  void AttachHandle(Handle* handle, HandleProcs* procs, long newSize);
  void AttachHandle(Handle* handle, ParamHandleAccess* procs, long newSize);
  void AttachHandle(Handle* handle, std::nullptr_t, long newSize) {
    AttachHandle(handle, static_cast<ParamHandleAccess*>(nullptr), newSize);
  }
  // 0, -30100 (no handle variable or procedures) or -108 (no new handle).
  int16_t GetError() const;

  bool Bind(const wxString& name, DynamicControlInterface* listener, bool autoUnregister);
  bool SetFromString(const wxString& name, const wxString& text, bool notify, bool viaAncestor);
  bool Remove(const wxString& name);
  void SetParam(const wxString& name, const ParamObject* p);
  bool Rename(const wxString& oldName, const wxString& newName);
  bool IsEqual(const wxString& name, const ParamObject* other) const;

  void SaveAll();
  void RestoreAll();
  int WriteDescriptor(DescriptorWriter* writer, bool all);

  // The parameter under name, or null. The pointer stays valid until the name is replaced or
  // removed; hold GetMutex() while using it from more than one thread.
  ParamObject* GetParam(const wxString& name) const;
  size_t GetCount() const;

  // Iteration; inserting or removing entries invalidates iterators. Hold GetMutex() while
  // iterating when another thread may change the store.
  ParamIterator Begin();
  ParamIterator End();
  ParamIterator BeginWithPrefix(const wxString& prefix);

  std::recursive_mutex& GetMutex() const { return mutex_; }

 protected:
  // A new parameter for a record whose name the store lacks, or null to skip it.
  virtual ParamObject* CreateParamFromRecord(const FlatParamRecord* record);

  // Stores p (owned) under name, deleting what was there.
  void Store(const wxString& name, ParamObject* p);
  // The first of the name and its dotted ancestors ("a.b.c", "a.b", and "a" when
  // includeDotless) that is stored, registered and has a listener, starting with the name
  // itself when includeSelf; null when none.
  ParamObject* FindListeningAncestor(const wxString& name, bool includeSelf, bool includeDotless) const;

  mutable std::recursive_mutex mutex_;

 private:
  // Merges the records of bytes[0, size) into the store; damaged records end the load.
  void LoadFlat(const unsigned char* bytes, uint64_t size);
  void WriteBack();
  void DeleteAll();

  Handle* handle_ = nullptr;
  ParamHandleAccess* procs_ = nullptr;
  HandleProcsAccess hostProcs_;  // the host's procedures when bound through HandleProcs
  int16_t error_ = 0;
  // Set when the handle held data that could not be read: writing back would replace the
  // user's stored settings with defaults.
  bool keepHandle_ = false;
  ParamObjectMap map_;
};
