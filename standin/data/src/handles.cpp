/*
 * Keeps a table of memory blocks behind opaque handles and records what is done with them, so that
 * leaks, leftover locks and bad calls can be reported. Free functions in the procs table forward
 * to whichever HandleSystem is active; its methods look the handle up in live_, work on the block,
 * and keep stats_ and log_ up to date, all under mu_. A checked run starts with BeginSequence,
 * which resets the counters and the log, and ends with CheckBalance, which lists what was left
 * behind.
 */
#include "standin/handles.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace standin {

// One live allocation. The system owns both the struct and its data, and frees them in Dispose or
// in the destructor.
struct HandleSystem::Block {
  uint64_t id;
  int32_t size;
  // Locks nest: Lock adds one, Unlock takes one away, and SetSize is refused until the count is
  // back to 0.
  int32_t lockCount;
  uint8_t* data;  // at least one byte, so a lock never answers null for an empty handle
};

namespace {

// The procs get no context argument, so this is how they find their system. It is atomic because
// it is read and replaced without mu_.
std::atomic<HandleSystem*> gActive{nullptr};

// Zero-filled, so a new handle and the grown tail of a resized one read as 0.
uint8_t* AllocateBytes(int32_t size) {
  return static_cast<uint8_t*>(std::calloc(size > 0 ? size_t(size) : 1, 1));
}

Handle NewProc(int32_t size) {
  HandleSystem* s = HandleSystem::Active();
  return s ? s->New(size) : nullptr;
}
void DisposeProc(Handle h) {
  if (HandleSystem* s = HandleSystem::Active()) s->Dispose(h);
}
int32_t GetSizeProc(Handle h) {
  HandleSystem* s = HandleSystem::Active();
  return s ? s->GetSize(h) : 0;
}
int16_t SetSizeProc(Handle h, int32_t size) {
  HandleSystem* s = HandleSystem::Active();
  return s ? s->SetSize(h, size) : int16_t(kPlErrParam);
}
void* LockProc(Handle h, bool moveHigh) {
  HandleSystem* s = HandleSystem::Active();
  return s ? s->Lock(h, moveHigh) : nullptr;
}
void UnlockProc(Handle h) {
  if (HandleSystem* s = HandleSystem::Active()) s->Unlock(h);
}
void StubProc() {}

}  // namespace

HandleSystem::HandleSystem() {
  procs_.handleProcsVersion = PL_HANDLE_PROCS_VERSION;
  procs_.numHandleProcs = PL_HANDLE_PROCS_COUNT;
  procs_.newProc = NewProc;
  procs_.disposeProc = DisposeProc;
  procs_.getSizeProc = GetSizeProc;
  procs_.setSizeProc = SetSizeProc;
  procs_.lockProc = LockProc;
  procs_.unlockProc = UnlockProc;
  procs_.reservedProc1 = StubProc;
  procs_.reservedProc2 = StubProc;
  // The system constructed last takes over the procs' calls from any earlier one.
  MakeActive();
}

HandleSystem::~HandleSystem() {
  // A failed compare_exchange_strong overwrites its first argument, hence the local copy of this.
  // The pointer is cleared only if it still names this system, so another active one stays in
  // place.
  HandleSystem* self = this;
  gActive.compare_exchange_strong(self, nullptr);
  for (auto& entry : live_) {
    std::free(entry.second->data);
    delete entry.second;
  }
}

void HandleSystem::MakeActive() { gActive.store(this); }
HandleSystem* HandleSystem::Active() { return gActive.load(); }

// Takes no lock itself: the caller must hold mu_. The handle is used only as a key, so an unknown
// or null one gives null instead of a bad read.
HandleSystem::Block* HandleSystem::Find(Handle h) const {
  auto it = live_.find(h);
  return it == live_.end() ? nullptr : it->second;
}

void HandleSystem::Note(HandleEvent::Kind kind, uint64_t id, int64_t size, bool moveHigh) {
  log_.push_back(HandleEvent{kind, id, size, moveHigh});
}

Handle HandleSystem::New(int32_t size) {
  std::lock_guard<std::mutex> lock(mu_);
  if (size < 0) {
    // In a kInvalid event the size field holds the kind of call that failed, not a byte count.
    Note(HandleEvent::kInvalid, 0, HandleEvent::kNew);
    ++stats_.invalidCalls;
    return nullptr;
  }
  uint8_t* data = AllocateBytes(size);
  if (!data) return nullptr;
  // The nothrow form makes running out of memory a null handle here too, as for the data above,
  // rather than an exception passing through the procs.
  Block* b = new (std::nothrow) Block{nextId_++, size, 0, data};
  if (!b) {
    std::free(data);
    return nullptr;
  }
  // The block's address is the handle: unique while it lives, and never dereferenced by callers.
  Handle h = reinterpret_cast<Handle>(b);
  live_[h] = b;
  ++stats_.created;
  Note(HandleEvent::kNew, b->id, size);
  return h;
}

void HandleSystem::Dispose(Handle h) {
  // Disposing of null does nothing and is not counted as invalid, unlike null given to GetSize,
  // SetSize, Lock or Unlock.
  if (!h) return;
  std::lock_guard<std::mutex> lock(mu_);
  Block* b = Find(h);
  if (!b) {
    Note(HandleEvent::kInvalid, 0, HandleEvent::kDispose);
    ++stats_.invalidCalls;
    return;
  }
  live_.erase(h);
  ++stats_.disposed;
  Note(HandleEvent::kDispose, b->id, b->size);
  std::free(b->data);
  delete b;
}

int32_t HandleSystem::GetSize(Handle h) {
  std::lock_guard<std::mutex> lock(mu_);
  Block* b = Find(h);
  if (!b) {
    Note(HandleEvent::kInvalid, 0, HandleEvent::kGetSize);
    ++stats_.invalidCalls;
    return 0;
  }
  return b->size;
}

// Copies into a fresh buffer under the same handle, so a pointer from an earlier lock is stale
// afterwards. Growing from 4 bytes to 10 copies 4 and leaves 6 zeros; shrinking from 10 to 4 keeps
// the first 4.
int16_t HandleSystem::SetSize(Handle h, int32_t size) {
  std::lock_guard<std::mutex> lock(mu_);
  Block* b = Find(h);
  // A locked block must not move under its user.
  if (!b || size < 0 || b->lockCount > 0) {
    Note(HandleEvent::kInvalid, b ? b->id : 0, HandleEvent::kSetSize);
    ++stats_.invalidCalls;
    return kPlErrParam;
  }
  uint8_t* data = AllocateBytes(size);
  // The old buffer has not been touched yet, so the block keeps its contents and size.
  if (!data) return kPlErrOutOfMemory;
  std::memcpy(data, b->data, size_t(size < b->size ? size : b->size));
  std::free(b->data);
  b->data = data;
  b->size = size;
  Note(HandleEvent::kSetSize, b->id, size);
  return kPlNoErr;
}

// Nothing is moved for moveHigh; it is only noted in the log.
void* HandleSystem::Lock(Handle h, bool moveHigh) {
  std::lock_guard<std::mutex> lock(mu_);
  Block* b = Find(h);
  if (!b) {
    Note(HandleEvent::kInvalid, 0, HandleEvent::kLock, moveHigh);
    ++stats_.invalidCalls;
    return nullptr;
  }
  ++b->lockCount;
  ++stats_.locks;
  Note(HandleEvent::kLock, b->id, b->size, moveHigh);
  return b->data;
}

void HandleSystem::Unlock(Handle h) {
  std::lock_guard<std::mutex> lock(mu_);
  Block* b = Find(h);
  // An unlock too many is refused, so the count cannot go below 0.
  if (!b || b->lockCount == 0) {
    Note(HandleEvent::kInvalid, b ? b->id : 0, HandleEvent::kUnlock);
    ++stats_.invalidCalls;
    return;
  }
  --b->lockCount;
  ++stats_.unlocks;
  Note(HandleEvent::kUnlock, b->id, b->size);
}

Handle HandleSystem::NewFromBytes(const void* data, size_t size) {
  if (size > size_t(INT32_MAX)) return nullptr;
  // New takes mu_ itself and std::mutex is not recursive, so the lock for the copy is taken only
  // after it returns.
  Handle h = New(int32_t(size));
  if (h && size) {
    std::lock_guard<std::mutex> lock(mu_);
    std::memcpy(Find(h)->data, data, size);
  }
  return h;
}

std::vector<uint8_t> HandleSystem::Bytes(Handle h) const {
  std::lock_guard<std::mutex> lock(mu_);
  Block* b = Find(h);
  if (!b) return {};
  return std::vector<uint8_t>(b->data, b->data + b->size);
}

bool HandleSystem::IsLive(Handle h) const {
  std::lock_guard<std::mutex> lock(mu_);
  return Find(h) != nullptr;
}

// Gives -1 for an unknown handle, to tell it from a live one that is not locked.
int32_t HandleSystem::LockCount(Handle h) const {
  std::lock_guard<std::mutex> lock(mu_);
  Block* b = Find(h);
  return b ? b->lockCount : -1;
}

uint64_t HandleSystem::IdOf(Handle h) const {
  std::lock_guard<std::mutex> lock(mu_);
  Block* b = Find(h);
  return b ? b->id : 0;
}

// Live blocks and the id counter are kept; ids from sequenceStartId_ on mark the blocks made in
// this run.
void HandleSystem::BeginSequence() {
  std::lock_guard<std::mutex> lock(mu_);
  stats_ = HandleStats{};
  log_.clear();
  sequenceStartId_ = nextId_;
}

HandleStats HandleSystem::Stats() const {
  std::lock_guard<std::mutex> lock(mu_);
  HandleStats s = stats_;
  s.live = int64_t(live_.size());
  return s;
}

std::vector<std::string> HandleSystem::CheckBalance(const std::vector<Handle>& exempt) const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<const Block*> blocks;
  for (const auto& entry : live_) {
    bool skip = false;
    for (Handle e : exempt) skip = skip || e == entry.first;
    if (!skip) blocks.push_back(entry.second);
  }
  // Report in creation order, so the lines are stable.
  std::sort(blocks.begin(), blocks.end(), [](const Block* a, const Block* b) { return a->id < b->id; });
  std::vector<std::string> problems;
  for (const Block* b : blocks) {
    // Older blocks may outlive the run: if it started at id 8, a live handle 7 is not reported
    // here but a live handle 8 is. A remaining lock is reported for both.
    if (b->id >= sequenceStartId_)
      problems.push_back("handle " + std::to_string(b->id) + " (" + std::to_string(b->size) +
                         " bytes) was never disposed of");
    if (b->lockCount > 0)
      problems.push_back("handle " + std::to_string(b->id) + " is still locked " +
                         std::to_string(b->lockCount) + " time(s)");
  }
  if (stats_.invalidCalls > 0)
    problems.push_back(std::to_string(stats_.invalidCalls) +
                       " call(s) with an invalid handle or an unbalanced unlock");
  return problems;
}

std::vector<HandleEvent> HandleSystem::Log() const {
  std::lock_guard<std::mutex> lock(mu_);
  return log_;
}

}  // namespace standin
