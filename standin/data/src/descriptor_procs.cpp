/*
 * Lets plug-ins read and build descriptors through tables of C function pointers. Each C callback
 * looks up the active DescriptorProcs and forwards to the member that does the work, turning
 * exceptions into error results. Opening yields a token, which is the address of a heap object
 * recorded in a set; later calls look the address up before using it. A reader parses the handle
 * at open, GetKey steps through the items, and GetInteger or GetString fetch the current one. A
 * writer collects values and produces a new handle on close. The token sets and the last error are
 * guarded by mu_.
 */
#include "standin/descriptor_procs.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "standin/error.h"

namespace standin {

// CloseWrite takes a null handle from here to mean that memory ran out.
Handle NewDescriptorHandle(HandleSystem& handles, const Descriptor& d) {
  const std::vector<uint8_t> bytes = SerializeDescriptor(d);
  return handles.NewFromBytes(bytes.data(), bytes.size());
}

// A dead handle raises the same DataError as corrupt bytes, so OpenRead deals with both in one
// catch.
Descriptor ReadDescriptorHandle(HandleSystem& handles, Handle h) {
  if (!handles.IsLive(h)) throw DataError("descriptor handle is not a live handle");
  return ParseDescriptor(handles.Bytes(h));
}

// items points into descriptor, so the token must stay where it was allocated and its descriptor
// must not change while it is open.
struct DescriptorProcs::ReadToken {
  Descriptor descriptor;
  std::vector<const DescriptorItem*> items;  // those the key list lets through, in order
  size_t next = 0;                           // index of the item after the current one
};

struct DescriptorProcs::WriteToken {
  Descriptor descriptor;
};

namespace {

// The C callbacks carry no context argument, so this is how they find their instance.
std::atomic<DescriptorProcs*> gActive{nullptr};

// With no error code to return, each failure becomes a null token; for bad descriptor data the
// reason is kept for LastError.
PlReadDescriptorRef OpenReadProc(Handle descriptor, const uint32_t* keyList) {
  DescriptorProcs* p = DescriptorProcs::Active();
  if (!p) return nullptr;
  try {
    return p->OpenRead(descriptor, keyList);
  } catch (...) {  // no exception crosses the C boundary
    return nullptr;
  }
}
int16_t CloseReadProc(PlReadDescriptorRef token) {
  DescriptorProcs* p = DescriptorProcs::Active();
  if (!p) return int16_t(kHostErrBadToken);
  try {
    return p->CloseRead(token);
  } catch (...) {  // no exception crosses the C boundary
    // Stands for whatever exception was caught, not just a failed allocation.
    return int16_t(kPlErrOutOfMemory);
  }
}
// False covers a missing instance, an unknown token and the ordinary end of the items alike.
bool GetKeyProc(PlReadDescriptorRef token, uint32_t* key, uint32_t* type, int32_t* flags) {
  DescriptorProcs* p = DescriptorProcs::Active();
  if (!p) return false;
  try {
    return p->GetKey(token, key, type, flags);
  } catch (...) {  // no exception crosses the C boundary
    return false;
  }
}
int16_t GetIntegerProc(PlReadDescriptorRef token, int32_t* value) {
  DescriptorProcs* p = DescriptorProcs::Active();
  if (!p) return int16_t(kHostErrBadToken);
  try {
    return p->GetInteger(token, value);
  } catch (...) {  // no exception crosses the C boundary
    return int16_t(kPlErrOutOfMemory);
  }
}
int16_t GetStringProc(PlReadDescriptorRef token, unsigned char* value) {
  DescriptorProcs* p = DescriptorProcs::Active();
  if (!p) return int16_t(kHostErrBadToken);
  try {
    return p->GetString(token, value);
  } catch (...) {  // no exception crosses the C boundary
    return int16_t(kPlErrOutOfMemory);
  }
}
PlWriteDescriptorRef OpenWriteProc() {
  DescriptorProcs* p = DescriptorProcs::Active();
  if (!p) return nullptr;
  try {
    return p->OpenWrite();
  } catch (...) {  // no exception crosses the C boundary
    return nullptr;
  }
}
int16_t CloseWriteProc(PlWriteDescriptorRef token, Handle* out) {
  DescriptorProcs* p = DescriptorProcs::Active();
  if (!p) return int16_t(kHostErrBadToken);
  try {
    return p->CloseWrite(token, out);
  } catch (...) {  // no exception crosses the C boundary
    return int16_t(kPlErrOutOfMemory);
  }
}
int16_t PutIntegerProc(PlWriteDescriptorRef token, uint32_t key, int32_t value) {
  DescriptorProcs* p = DescriptorProcs::Active();
  if (!p) return int16_t(kHostErrBadToken);
  try {
    return p->PutInteger(token, key, value);
  } catch (...) {  // no exception crosses the C boundary
    return int16_t(kPlErrOutOfMemory);
  }
}
int16_t PutStringProc(PlWriteDescriptorRef token, uint32_t key, const unsigned char* value) {
  DescriptorProcs* p = DescriptorProcs::Active();
  if (!p) return int16_t(kHostErrBadToken);
  try {
    return p->PutString(token, key, value);
  } catch (...) {  // no exception crosses the C boundary
    return int16_t(kPlErrOutOfMemory);
  }
}

}  // namespace

// The tables hold the same functions for each instance; which instance serves a call is decided by
// gActive. Constructing a second one therefore redirects calls made through the first one's tables
// as well.
DescriptorProcs::DescriptorProcs(HandleSystem& handles) : handles_(handles) {
  readProcs_.readDescriptorProcsVersion = PL_READ_DESCRIPTOR_PROCS_VERSION;
  readProcs_.numReadDescriptorProcs = PL_READ_DESCRIPTOR_PROCS_COUNT;
  readProcs_.openReadDescriptorProc = OpenReadProc;
  readProcs_.closeReadDescriptorProc = CloseReadProc;
  readProcs_.getKeyProc = GetKeyProc;
  readProcs_.getIntegerProc = GetIntegerProc;
  readProcs_.getStringProc = GetStringProc;
  writeProcs_.writeDescriptorProcsVersion = PL_WRITE_DESCRIPTOR_PROCS_VERSION;
  writeProcs_.numWriteDescriptorProcs = PL_WRITE_DESCRIPTOR_PROCS_COUNT;
  writeProcs_.openWriteDescriptorProc = OpenWriteProc;
  writeProcs_.closeWriteDescriptorProc = CloseWriteProc;
  writeProcs_.putIntegerProc = PutIntegerProc;
  writeProcs_.putStringProc = PutStringProc;
  MakeActive();
}

DescriptorProcs::~DescriptorProcs() {
  DescriptorProcs* self = this;
  // Clears gActive only if it still points here, so destroying an older instance does not
  // disconnect a newer one. On a mismatch the call overwrites self, which is why a local copy is
  // passed.
  gActive.compare_exchange_strong(self, nullptr);
  // Frees tokens that were opened but not closed.
  for (ReadToken* t : readTokens_) delete t;
  for (WriteToken* t : writeTokens_) delete t;
}

void DescriptorProcs::MakeActive() { gActive.store(this); }
DescriptorProcs* DescriptorProcs::Active() { return gActive.load(); }

int DescriptorProcs::OpenTokens() const {
  std::lock_guard<std::mutex> lock(mu_);
  return int(readTokens_.size() + writeTokens_.size());
}

std::string DescriptorProcs::LastError() const {
  std::lock_guard<std::mutex> lock(mu_);
  return lastError_;
}

PlReadDescriptorRef DescriptorProcs::OpenRead(Handle descriptor, const uint32_t* keyList) {
  auto t = std::make_unique<ReadToken>();
  // Parsing needs no shared state, so it runs before the lock is taken.
  try {
    t->descriptor = ReadDescriptorHandle(handles_, descriptor);
  } catch (const DataError& e) {
    std::lock_guard<std::mutex> lock(mu_);
    lastError_ = e.what();
    return nullptr;
  }
  for (const DescriptorItem& item : t->descriptor.Items()) {
    // A null list lets everything through; otherwise a zero ends the list. Order follows the
    // descriptor, not the list: items C, B, A with the list A, C, 0 yield C, then A.
    bool wanted = keyList == nullptr;
    for (const uint32_t* k = keyList; k && *k && !wanted; ++k) wanted = *k == item.key;
    if (wanted) t->items.push_back(&item);
  }
  std::lock_guard<std::mutex> lock(mu_);
  lastError_.clear();
  readTokens_.insert(t.get());
  // Ownership is given up after the insert has succeeded; if the insert threw, the unique_ptr
  // would still free the token.
  return reinterpret_cast<PlReadDescriptorRef>(t.release());
}

int16_t DescriptorProcs::CloseRead(PlReadDescriptorRef token) {
  std::lock_guard<std::mutex> lock(mu_);
  ReadToken* t = reinterpret_cast<ReadToken*>(token);
  // The set is searched by address alone, so an unknown or already closed token is rejected
  // without being dereferenced.
  if (!readTokens_.erase(t)) return kHostErrBadToken;
  delete t;
  return kPlNoErr;
}

bool DescriptorProcs::GetKey(PlReadDescriptorRef token, uint32_t* key, uint32_t* type,
                             int32_t* flags) {
  std::lock_guard<std::mutex> lock(mu_);
  ReadToken* t = reinterpret_cast<ReadToken*>(token);
  if (!readTokens_.count(t) || t->next >= t->items.size()) return false;
  // next moves past the item returned, so the current item is at next - 1. At the end next stays
  // put, and the last item remains current.
  const DescriptorItem* item = t->items[t->next++];
  if (key) *key = item->key;
  if (type) *type = item->type();
  if (flags) *flags = 0;
  return true;
}

int16_t DescriptorProcs::GetInteger(PlReadDescriptorRef token, int32_t* value) {
  std::lock_guard<std::mutex> lock(mu_);
  ReadToken* t = reinterpret_cast<ReadToken*>(token);
  if (!readTokens_.count(t)) return kHostErrBadToken;
  // GetKey has not been called yet, so there is no current item.
  if (t->next == 0) return kHostErrMissingKey;
  const DescriptorItem* item = t->items[t->next - 1];
  if (!std::holds_alternative<int32_t>(item->value)) return kHostErrWrongType;
  // Does not advance, so the same value can be fetched again.
  if (value) *value = std::get<int32_t>(item->value);
  return kPlNoErr;
}

int16_t DescriptorProcs::GetString(PlReadDescriptorRef token, unsigned char* value) {
  std::lock_guard<std::mutex> lock(mu_);
  ReadToken* t = reinterpret_cast<ReadToken*>(token);
  if (!readTokens_.count(t)) return kHostErrBadToken;
  if (t->next == 0) return kHostErrMissingKey;
  const DescriptorItem* item = t->items[t->next - 1];
  if (!std::holds_alternative<Text>(item->value)) return kHostErrWrongType;
  if (!value) return kPlErrParam;
  // L = min(n, 254) + 1 counted bytes, the last a NUL: the plug-in's texts count their NUL.
  const std::string& bytes = std::get<Text>(item->value).bytes;
  // The length byte holds at most 255, NUL included. "abc" is stored as 4, a, b, c, 0; a text of
  // 300 bytes is cut to 254. The caller's buffer needs up to 256 bytes.
  const size_t n = bytes.size() < 254 ? bytes.size() : 254;
  value[0] = uint8_t(n + 1);
  std::memcpy(value + 1, bytes.data(), n);
  value[n + 1] = 0;
  return kPlNoErr;
}

PlWriteDescriptorRef DescriptorProcs::OpenWrite() {
  WriteToken* t = new (std::nothrow) WriteToken;
  if (!t) return nullptr;
  std::lock_guard<std::mutex> lock(mu_);
  writeTokens_.insert(t);
  return reinterpret_cast<PlWriteDescriptorRef>(t);
}

// The token is spent whatever happens next: it leaves the set first, and the unique_ptr frees it
// even if serialising throws. That work runs outside the lock.
int16_t DescriptorProcs::CloseWrite(PlWriteDescriptorRef token, Handle* out) {
  WriteToken* t = reinterpret_cast<WriteToken*>(token);
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!writeTokens_.erase(t)) return kHostErrBadToken;
  }
  std::unique_ptr<WriteToken> owned(t);
  Handle h = NewDescriptorHandle(handles_, owned->descriptor);
  if (out) *out = h;
  else handles_.Dispose(h);  // nobody to hand it to
  return h ? int16_t(kPlNoErr) : int16_t(kPlErrOutOfMemory);
}

int16_t DescriptorProcs::PutInteger(PlWriteDescriptorRef token, uint32_t key, int32_t value) {
  std::lock_guard<std::mutex> lock(mu_);
  WriteToken* t = reinterpret_cast<WriteToken*>(token);
  if (!writeTokens_.count(t)) return kHostErrBadToken;
  // A key put twice keeps its first position and takes the later value, as Descriptor::Put does.
  t->descriptor.Put(key, value);
  return kPlNoErr;
}

int16_t DescriptorProcs::PutString(PlWriteDescriptorRef token, uint32_t key,
                                   const unsigned char* value) {
  std::lock_guard<std::mutex> lock(mu_);
  WriteToken* t = reinterpret_cast<WriteToken*>(token);
  if (!writeTokens_.count(t)) return kHostErrBadToken;
  if (!value) return kPlErrParam;
  // The L counted bytes, cut at the first NUL (the plug-in counts its terminator).
  const char* bytes = reinterpret_cast<const char*>(value + 1);
  const size_t L = value[0];
  const void* nul = std::memchr(bytes, 0, L);
  // Counted bytes 4, a, b, c, 0 give L = 4 with the NUL at index 3, so abc is stored. Without a
  // NUL all L bytes are taken, and L = 0 stores an empty text.
  const size_t n = nul ? size_t(static_cast<const char*>(nul) - bytes) : L;
  t->descriptor.Put(key, Text{std::string(bytes, n)});
  return kPlNoErr;
}

}  // namespace standin
