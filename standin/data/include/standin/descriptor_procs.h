// The filter record's read and write descriptor procs over the descriptor model.
#ifndef STANDIN_DESCRIPTOR_PROCS_H
#define STANDIN_DESCRIPTOR_PROCS_H

#include <mutex>
#include <set>
#include <string>

#include "pl/filter_abi.h"
#include "standin/descriptor.h"
#include "standin/handles.h"

namespace standin {

// Descriptor handles are flat descriptors in handles of the given handle system.
Handle NewDescriptorHandle(HandleSystem& handles, const Descriptor& d);  // null if too large
Descriptor ReadDescriptorHandle(HandleSystem& handles, Handle h);        // throws DataError

// Text items through the procs: getStringProc answers L = min(n, 254) + 1 counted bytes, the
// last of them a NUL; putStringProc stores the L counted bytes cut at the first NUL.
//
// Like the handle procs, the C procs work on the active instance (the last one constructed or
// made active). Read procs accept only tokens this instance handed out and not yet closed.
class DescriptorProcs {
 public:
  explicit DescriptorProcs(HandleSystem& handles);
  ~DescriptorProcs();  // frees tokens that were never closed
  DescriptorProcs(const DescriptorProcs&) = delete;
  DescriptorProcs& operator=(const DescriptorProcs&) = delete;

  void MakeActive();
  static DescriptorProcs* Active();

  ReadDescriptorProcs* ReadProcs() { return &readProcs_; }
  WriteDescriptorProcs* WriteProcs() { return &writeProcs_; }

  // Tokens opened and not closed (a leak at the end of a sequence).
  int OpenTokens() const;
  // Why the last openReadDescriptorProc answered null (corrupt or invalid handle); "" if none.
  std::string LastError() const;

  // Implementation of the procs, public so the C trampolines reach them.
  PlReadDescriptorRef OpenRead(Handle descriptor, const uint32_t* keyList);
  int16_t CloseRead(PlReadDescriptorRef token);
  bool GetKey(PlReadDescriptorRef token, uint32_t* key, uint32_t* type, int32_t* flags);
  int16_t GetInteger(PlReadDescriptorRef token, int32_t* value);
  int16_t GetString(PlReadDescriptorRef token, unsigned char* value);
  PlWriteDescriptorRef OpenWrite();
  int16_t CloseWrite(PlWriteDescriptorRef token, Handle* out);
  int16_t PutInteger(PlWriteDescriptorRef token, uint32_t key, int32_t value);
  int16_t PutString(PlWriteDescriptorRef token, uint32_t key, const unsigned char* value);

 private:
  struct ReadToken;
  struct WriteToken;

  HandleSystem& handles_;
  mutable std::mutex mu_;
  std::set<ReadToken*> readTokens_;
  std::set<WriteToken*> writeTokens_;
  std::string lastError_;
  ReadDescriptorProcs readProcs_;
  WriteDescriptorProcs writeProcs_;
};

}  // namespace standin

#endif  // STANDIN_DESCRIPTOR_PROCS_H
