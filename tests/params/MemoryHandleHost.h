#pragma once
// An in-memory host for parameter handles: every handle is a heap block of exactly its size
// (so a sanitizer sees any read past it), new handles are filled with a pattern rather than
// zeros, and allocation and locking can be made to fail.

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "ParamHandleAccess.h"

class MemoryHandleHost : public ParamHandleAccess {
 public:
  static constexpr unsigned char kFill = 0xA5;

  struct Block {
    std::unique_ptr<unsigned char[]> bytes;
    int32_t size = 0;
    int locks = 0;
  };

  bool failNew = false;
  bool failLock = false;
  int32_t extraBytes = 0;  // a host that hands out more than was asked for
  int newCalls = 0;
  int disposeCalls = 0;
  int unlockCalls = 0;

  ~MemoryHandleHost() override {
    for (Block* b : live_) delete b;
  }

  Handle NewHandle(int32_t size) override {
    ++newCalls;
    if (failNew || size < 0) return nullptr;
    return Make(size + extraBytes, nullptr);
  }
  void DisposeHandle(Handle h) override {
    ++disposeCalls;
    Block* b = AsBlock(h);
    live_.erase(b);
    delete b;
  }
  int32_t GetHandleSize(Handle h) override { return AsBlock(h)->size; }
  void* LockHandle(Handle h, bool) override {
    if (failLock) return nullptr;
    Block* b = AsBlock(h);
    ++b->locks;
    return b->bytes.get();
  }
  void UnlockHandle(Handle h) override {
    ++unlockCalls;
    --AsBlock(h)->locks;
  }

  // A handle holding exactly these bytes.
  Handle FromBytes(const std::vector<unsigned char>& bytes) {
    return Make(int32_t(bytes.size()), bytes.data());
  }
  Handle FromBytes(const uint8_t* data, size_t size) { return Make(int32_t(size), data); }
  std::vector<unsigned char> Bytes(Handle h) const {
    const Block* b = AsBlock(h);
    return std::vector<unsigned char>(b->bytes.get(), b->bytes.get() + b->size);
  }
  bool IsLive(Handle h) const { return live_.count(AsBlock(h)) != 0; }

 private:
  Handle Make(int32_t size, const unsigned char* content) {
    Block* b = new Block;
    b->size = size;
    b->bytes.reset(new unsigned char[size_t(size)]);
    if (content)
      std::memcpy(b->bytes.get(), content, size_t(size));
    else
      std::memset(b->bytes.get(), kFill, size_t(size));
    live_.insert(b);
    return reinterpret_cast<Handle>(b);
  }
  static Block* AsBlock(Handle h) { return reinterpret_cast<Block*>(h); }
  std::set<Block*> live_;
};
