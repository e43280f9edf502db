// The host's descriptor model: an ordered list of items {key, type, value}, its flat handle
// form ("PLds") and its text dump. One model serves the record's descriptor procs and the
// action suites.
#ifndef STANDIN_DESCRIPTOR_H
#define STANDIN_DESCRIPTOR_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "pl/filter_abi.h"

namespace standin {

class Descriptor;

struct UnitFloat {
  uint32_t unit;  // such as '#Prc'
  double value;
  bool operator==(const UnitFloat& o) const;
};

struct Enumerated {
  uint32_t type;
  uint32_t value;
  bool operator==(const Enumerated& o) const { return type == o.type && value == o.value; }
};

struct ClassValue {
  uint32_t classId;
  bool operator==(const ClassValue& o) const { return classId == o.classId; }
};

// An object: a class and a nested descriptor (deep-copied).
struct ObjectValue {
  uint32_t classId = 0;
  std::unique_ptr<Descriptor> descriptor;  // never null

  ObjectValue();
  ObjectValue(uint32_t cls, Descriptor d);
  ObjectValue(const ObjectValue& o);
  ObjectValue(ObjectValue&&) noexcept;
  ObjectValue& operator=(const ObjectValue& o);
  ObjectValue& operator=(ObjectValue&&) noexcept;
  ~ObjectValue();
  bool operator==(const ObjectValue& o) const;
};

// A reference: a chain of elements, innermost first as they were put.
struct ReferenceElement {
  enum Form : uint32_t { kClass = 1, kName = 2, kOffset = 3, kEnumerated = 4, kProperty = 5 };
  Form form = kClass;
  uint32_t desiredClass = 0;
  std::string name;       // kName
  int32_t offset = 0;     // kOffset
  uint32_t enumType = 0;  // kEnumerated
  uint32_t enumValue = 0; // kEnumerated
  uint32_t property = 0;  // kProperty
  bool operator==(const ReferenceElement& o) const;
};

struct Reference {
  std::vector<ReferenceElement> elements;
  bool operator==(const Reference& o) const { return elements == o.elements; }
};

// Bytes of a 'TEXT' item (not NUL-terminated; may hold any byte).
struct Text {
  std::string bytes;
  bool operator==(const Text& o) const { return bytes == o.bytes; }
};

// The value decides the item's type code.
using DescriptorValue = std::variant<int32_t,      // 'intg'
                                     double,       // 'doub'
                                     UnitFloat,    // 'untF'
                                     Text,         // 'TEXT'
                                     bool,         // 'bool'
                                     Enumerated,   // 'enum'
                                     ClassValue,   // 'clss'
                                     ObjectValue,  // 'Objc'
                                     Reference>;   // 'refr'

uint32_t TypeCodeOf(const DescriptorValue& value);

struct DescriptorItem {
  uint32_t key;
  DescriptorValue value;
  uint32_t type() const { return TypeCodeOf(value); }
  bool operator==(const DescriptorItem& o) const { return key == o.key && value == o.value; }
};

class Descriptor {
 public:
  const std::vector<DescriptorItem>& Items() const { return items_; }
  size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  const DescriptorItem* Find(uint32_t key) const;
  bool Has(uint32_t key) const { return Find(key) != nullptr; }

  // Putting an existing key replaces that item in place; a new key goes to the end.
  void Put(uint32_t key, DescriptorValue value);
  bool Erase(uint32_t key);
  void Clear() {
    items_.clear();
    index_.clear();
  }

  // Typed reads: empty when the key is missing or holds another type.
  std::optional<int32_t> GetInteger(uint32_t key) const;
  std::optional<std::string> GetText(uint32_t key) const;

  bool operator==(const Descriptor& o) const { return items_ == o.items_; }
  bool operator!=(const Descriptor& o) const { return !(*this == o); }

 private:
  std::vector<DescriptorItem> items_;
  std::unordered_map<uint32_t, size_t> index_;  // key -> position in items_, so lookups stay constant-time
};

// Flat form held by descriptor handles: "PLds", item count, then per item key, type, payload
// length and payload; every number big-endian. Parsing checks every length and throws
// DataError on anything malformed.
std::vector<uint8_t> SerializeDescriptor(const Descriptor& d);
Descriptor ParseDescriptor(const uint8_t* data, size_t size);
inline Descriptor ParseDescriptor(const std::vector<uint8_t>& bytes) {
  return ParseDescriptor(bytes.data(), bytes.size());
}

// Text dump, one item per line:
//   'dRes' intg 5104
//   'p000' TEXT "str:SelectedFilter=lup3::Vignette"
//   'Opct' untF '#Prc' 100
//   'T   ' Objc 'RGBC' {
//     'Rd  ' doub 255
//   }
//   'null' refr [enum 'Lyr ' 'Ordn' 'Trgt', name 'Lyr ' "Layer 1"]
// Codes print as 'abcd' when all four bytes are printable (not ' or \), else as 0x%08X.
// Texts escape ", \ and every byte outside 0x20..0x7E as \xHH. Doubles use the shortest form
// that reads back exactly, independent of the locale.
std::string DumpDescriptor(const Descriptor& d);
// Throws DataError naming the line for anything that is not in the dump format.
Descriptor ParseDescriptorDump(const std::string& text);

// Four-character code as the dump prints it ('dRes' or 0x...).
std::string FormatCode(uint32_t code);

}  // namespace standin

#endif  // STANDIN_DESCRIPTOR_H
