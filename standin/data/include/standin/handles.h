// The host's handle system: the record's HandleProcs, with accounting of live handles and lock
// balance so that the recorder can check each selector sequence for leaks.
#ifndef STANDIN_HANDLES_H
#define STANDIN_HANDLES_H

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "pl/filter_abi.h"

namespace standin {

struct HandleEvent {
  enum Kind { kNew, kDispose, kGetSize, kSetSize, kLock, kUnlock, kInvalid };
  Kind kind;
  uint64_t id;    // serial number of the handle (1, 2, ...); 0 for an unknown handle
  int64_t size;   // size after the operation; for kInvalid the failed operation's Kind
  bool moveHigh;  // kLock only
};

struct HandleStats {
  int64_t live = 0;          // handles alive now
  int64_t created = 0;       // since the last BeginSequence
  int64_t disposed = 0;      // since the last BeginSequence
  int64_t locks = 0;         // since the last BeginSequence
  int64_t unlocks = 0;       // since the last BeginSequence
  int64_t invalidCalls = 0;  // calls with a null, disposed or foreign handle, unlocks of an unlocked one
};

// Handles are heap blocks with a lock count. The C procs of Procs() work on the active system
// (the procs carry no context); a HandleSystem makes itself active when constructed and while
// none other is. Thread-safe: the preview's worker reaches the procs too.
class HandleSystem {
 public:
  HandleSystem();
  ~HandleSystem();  // frees every live handle
  HandleSystem(const HandleSystem&) = delete;
  HandleSystem& operator=(const HandleSystem&) = delete;

  void MakeActive();
  static HandleSystem* Active();

  // The record's procs: version 1, eight procs (set-size, and two stubs nobody calls).
  HandleProcs* Procs() { return &procs_; }

  // The same operations for the host itself. A negative size or failed allocation gives null.
  Handle New(int32_t size);
  void Dispose(Handle h);                    // null is ignored
  int32_t GetSize(Handle h);                 // 0 for an invalid handle
  int16_t SetSize(Handle h, int32_t size);   // keeps the leading bytes; -50 while locked or invalid
  void* Lock(Handle h, bool moveHigh = true);  // null for an invalid handle
  void Unlock(Handle h);

  // Host conveniences, not logged as plug-in activity apart from the creation.
  Handle NewFromBytes(const void* data, size_t size);  // null if size exceeds int32
  std::vector<uint8_t> Bytes(Handle h) const;          // copy of the contents; empty if invalid
  bool IsLive(Handle h) const;
  int32_t LockCount(Handle h) const;                   // -1 if invalid
  uint64_t IdOf(Handle h) const;                       // 0 if invalid

  // Accounting. BeginSequence clears the counters and the log; handles that exist then are
  // older than the sequence and never reported as its leaks.
  void BeginSequence();
  HandleStats Stats() const;
  // Problems of the sequence, one line each: handles created since BeginSequence and still
  // alive, handles left locked, invalid calls. Exempt handles (the parameters handle, the run
  // block) are skipped. Empty when balanced.
  std::vector<std::string> CheckBalance(const std::vector<Handle>& exempt = {}) const;
  std::vector<HandleEvent> Log() const;

 private:
  struct Block;
  Block* Find(Handle h) const;  // caller holds mu_
  void Note(HandleEvent::Kind kind, uint64_t id, int64_t size, bool moveHigh = false);

  mutable std::mutex mu_;
  std::unordered_map<Handle, Block*> live_;
  uint64_t nextId_ = 1;
  uint64_t sequenceStartId_ = 1;
  HandleStats stats_;
  std::vector<HandleEvent> log_;
  HandleProcs procs_;
};

}  // namespace standin

#endif  // STANDIN_HANDLES_H
