#pragma once
// Feeds arbitrary bytes to the store as the items of a scripting descriptor, then persists what
// it read both ways and checks that each form reads back. Shared by the fuzz target and the
// replay of its regression inputs.
//
// Input: items back to back, each a selector byte and a length-prefixed text (the length byte,
// then that many bytes; missing bytes read as 0). Selector bits 0-1 choose the key's first
// letter (p, P, q, p), bit 2 makes the item an integer instead of a text.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "DescriptorText.h"
#include "DynamicParametersHostIPM.h"
#include "MemoryHandleHost.h"

namespace descriptor_replay {

struct Item {
  uint32_t key;
  uint32_t type;
  unsigned char text[256];
};

struct Reader {
  std::vector<Item> items;
  size_t next = 0;
  bool open = false;
};

inline Reader*& Current() {
  static Reader* reader = nullptr;
  return reader;
}

inline PlReadDescriptorRef Open(Handle, const uint32_t*) {
  Current()->open = true;
  Current()->next = 0;
  return reinterpret_cast<PlReadDescriptorRef>(Current());
}
inline int16_t Close(PlReadDescriptorRef) {
  Current()->open = false;
  return 0;
}
inline bool GetKey(PlReadDescriptorRef, uint32_t* key, uint32_t* type, int32_t* flags) {
  Reader* r = Current();
  if (r->next >= r->items.size()) return false;
  *key = r->items[r->next].key;
  *type = r->items[r->next].type;
  *flags = 0;
  ++r->next;
  return true;
}
inline int16_t GetInteger(PlReadDescriptorRef, int32_t* value) {
  *value = 0;
  return 0;
}
// Hands out the raw 256 bytes: a length of 255 and no NUL are possible here.
inline int16_t GetString(PlReadDescriptorRef, unsigned char* value) {
  Reader* r = Current();
  std::memcpy(value, r->items[r->next - 1].text, 256);
  return 0;
}

// Collects what a store writes.
class CollectingWriter : public DescriptorWriter {
 public:
  std::vector<std::vector<unsigned char>> texts;

 protected:
  void PutItem(uint32_t, const unsigned char* item) override {
    if (item[0] == 0 || item[0] > kMaxItemCount || item[item[0]] != 0) __builtin_trap();
    texts.emplace_back(item, item + 256);
  }
};

inline std::vector<Item> SplitItems(const uint8_t* data, size_t size) {
  static const char kFirst[4] = {'p', 'P', 'q', 'p'};
  std::vector<Item> items;
  size_t pos = 0;
  while (pos < size && items.size() < 4096) {
    Item item{};
    const uint8_t selector = data[pos++];
    item.key = uint32_t(uint8_t(kFirst[selector & 3])) << 24 | uint32_t(items.size() % 1000);
    item.type = selector & 4 ? PL_TYPE_INTEGER : PL_TYPE_TEXT;
    if (pos < size) {
      const size_t length = data[pos];
      const size_t available = size - pos - 1 < length ? size - pos - 1 : length;
      item.text[0] = uint8_t(length);
      std::memcpy(item.text + 1, data + pos + 1, available);
      pos += 1 + available;
    }
    items.push_back(item);
  }
  return items;
}

// Reads the descriptor into a store; its texts read again into a second store must give the
// same parameters, and so must its handle. Returns the number of parameters read.
inline size_t ReplayDescriptorBytes(const uint8_t* data, size_t size) {
  if (size > 1u << 20) return 0;
  Reader reader;
  reader.items = SplitItems(data, size);
  Current() = &reader;
  ReadDescriptorProcs procs{0, 5, Open, Close, GetKey, GetInteger, GetString};
  int handleDummy = 0;
  PIDescriptorParameters parameters{0, 0, reinterpret_cast<Handle>(&handleDummy), nullptr, &procs};

  DynamicParametersHostIPM store;
  store.ReadDescriptor(&parameters);
  if (reader.open) __builtin_trap();  // every token is closed
  const size_t read = store.GetCount();

  // Everything written as text parses again and reads into the same parameters.
  CollectingWriter writer;
  store.WriteDescriptor(&writer, true);
  for (const std::vector<unsigned char>& text : writer.texts) {
    DescriptorText parsed;
    if (!tav_params::ParseDescriptorText(text.data(), &parsed)) __builtin_trap();
  }
  reader.items.clear();
  for (const std::vector<unsigned char>& text : writer.texts) {
    Item item{};
    item.key = uint32_t('p') << 24;
    item.type = PL_TYPE_TEXT;
    std::memcpy(item.text, text.data(), 256);
    reader.items.push_back(item);
  }
  DynamicParametersHostIPM again;
  again.ReadDescriptor(&parameters);
  for (auto it = again.Begin(); it != again.End(); ++it) {
    ParamObject* original = store.GetParam(it.GetName());
    if (!original || original->GetType() != it.GetParam()->GetType()) __builtin_trap();
  }
  Current() = nullptr;

  // The handle written from the store loads the same number of parameters.
  MemoryHandleHost host;
  ParamHandleAccess::Handle handle = nullptr;
  {
    DynamicParametersHostIPM persisted;
    persisted.DynamicParameters::AttachHandle(&handle, &host, 2048);
    for (auto it = store.Begin(); it != store.End(); ++it) persisted.SetParam(it.GetName(), it.GetParam());
  }
  size_t written = 0;
  for (auto it = store.Begin(); it != store.End(); ++it)
    if (it.GetParam()->GetFlatSize(it.GetName()) > 0) ++written;
  {
    DynamicParametersHostIPM loaded;
    loaded.DynamicParameters::AttachHandle(&handle, &host, 2048);
    if (loaded.GetCount() != written) __builtin_trap();
    loaded.DynamicParameters::AttachHandle(nullptr, nullptr, 0);
  }
  return read;
}

}  // namespace descriptor_replay
