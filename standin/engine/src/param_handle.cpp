/*
 * Decodes a serialized parameter block into records and prints it as text. The block is a 24-byte
 * header of three little-endian 64-bit integers, followed by records of varying length.
 * CheckedHeader validates the header for both public readers; ReadParameterRecords then walks the
 * records, and DumpParameterHandle formats what that walk returns, one line a record. The checks
 * throw DataError, so a rejected block yields no partial list or text.
 */
#include "standin/engine/param_handle.h"

#include <cstring>
#include <locale>
#include <sstream>

#include "standin/engine/recorder.h"
#include "standin/error.h"

namespace standin {
namespace {

int64_t ReadInt64(const uint8_t* p) {
  // Starts at the top byte, so 2A 01 and six zeros give 0x12A, 298, on a host of either byte
  // order.
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return static_cast<int64_t>(v);
}

int32_t ReadInt32(const uint8_t* p) {
  uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  return static_cast<int32_t>(v);
}

// Escapes quotes, backslashes and bytes outside printable ASCII, so a newline becomes \x0A and a
// value stays on one dump line.
std::string Quoted(const uint8_t* p, size_t n) {
  std::string s = "\"";
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = p[i];
    if (c == '"' || c == '\\')
      s += std::string("\\") + char(c);
    else if (c >= 0x20 && c < 0x7F)
      s += char(c);
    else
      s += Format("\\x%02X", c);
  }
  return s + "\"";
}

std::string Ints(const uint8_t* p, size_t n) {
  std::string s = "(";
  // Whole 4-byte groups only: 10 bytes give two numbers and the last 2 are dropped.
  for (size_t i = 0; i + 4 <= n; i += 4) s += (i ? "," : "") + std::to_string(ReadInt32(p + i));
  return s + ")";
}

std::string Hex(const uint8_t* p, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += Format("%02x", p[i]);
  return s.empty() ? "-" : s;
}

// A value too short for its type, or of a type without a case here, leaves the switch and is shown
// as hex, so odd data still appears in the dump.
std::string ValueText(uint8_t type, const uint8_t* p, size_t n) {
  switch (type) {
    case 1:
      if (n >= 4) return std::to_string(ReadInt32(p));
      break;
    case 2:
      if (n >= 1) return p[0] ? "true" : "false";
      break;
    case 3:
      if (n >= 8) {
        double d;
        std::memcpy(&d, p, 8);
        std::ostringstream out;
        out.imbue(std::locale::classic());
        // 17 significant digits are enough to read back the same double; 0.1 prints as
        // 0.10000000000000001.
        out.precision(17);
        out << d;
        return out.str();
      }
      break;
    case 4:
    case 5:
    case 6:
    case 15:
      return Ints(p, n);
    case 7:
      if (n >= 3) return Format("(%u,%u,%u)", p[0], p[1], p[2]);
      break;
    case 8: {
      // An empty value has no bytes to search (its pointer may be null).
      const void* nul = n ? std::memchr(p, 0, n) : nullptr;
      return Quoted(p, nul ? size_t(static_cast<const uint8_t*>(nul) - p) : n);
    }
    default:
      break;
  }
  return Hex(p, n);
}

}  // namespace

const char* ParameterTypeName(uint8_t type) {
  switch (type) {
    case 1: return "int";
    case 2: return "bool";
    case 3: return "dbl";
    case 4: return "pt";
    case 5: return "sz";
    case 6: return "rect";
    case 7: return "col";
    case 8: return "str";
    case 15: return "cp";
    case 20: return "colx";
    default: return "type?";
  }
}

namespace {

struct Header {
  // handleSize is only printed; used bounds the parsing, and bytes after it are ignored.
  int64_t handleSize, used, count;
};

Header CheckedHeader(const std::vector<uint8_t>& bytes) {
  const size_t total = bytes.size();
  if (total < 24) throw DataError(Format("parameter handle of %zu bytes has no 24-byte header", total));
  const Header h{ReadInt64(bytes.data()), ReadInt64(bytes.data() + 8), ReadInt64(bytes.data() + 16)};
  if (h.used < 24 || uint64_t(h.used) > total)
    throw DataError(Format("parameter handle: used bytes %lld outside 24..%zu", static_cast<long long>(h.used), total));
  // Dividing avoids the overflow a huge count would cause in a product: with used 76, 52 / 25
  // allows at most 2 records.
  if (h.count < 0 || h.count > (h.used - 24) / 25)
    throw DataError(Format("parameter handle: record count %lld does not fit", static_cast<long long>(h.count)));
  return h;
}

}  // namespace

std::vector<ParameterRecord> ReadParameterRecords(const std::vector<uint8_t>& bytes) {
  const Header h = CheckedHeader(bytes);
  const uint8_t* base = bytes.data();
  std::vector<ParameterRecord> records;
  size_t pos = 24;
  for (int64_t r = 0; r < h.count; ++r) {
    const size_t left = size_t(h.used) - pos;
    if (left < 25) throw DataError(Format("parameter handle: record %lld is cut short", static_cast<long long>(r)));
    // Sizes are counted from the record's start: 24 fixed bytes, the name with its zero, one
    // registered byte, then the value. Name "ab" with a 4-byte value gives 24 + 3 + 1 + 4 = 32.
    const int64_t size = ReadInt64(base + pos), n = ReadInt64(base + pos + 8);
    if (n < 1 || n > size || size < 25 + n || uint64_t(size) > left)
      throw DataError(Format("parameter handle: record %lld has bad lengths (size %lld, name %lld)",
                             static_cast<long long>(r), static_cast<long long>(size), static_cast<long long>(n)));
    const uint8_t* name = base + pos + 24;
    if (name[n - 1] != 0)
      throw DataError(Format("parameter handle: record %lld has an unterminated name", static_cast<long long>(r)));
    ParameterRecord rec;
    rec.name.assign(reinterpret_cast<const char*>(name), size_t(n - 1));
    rec.type = base[pos + 16];
    rec.registered = name[n] != 0;
    rec.value.assign(name + n + 1, base + pos + size_t(size));
    records.push_back(std::move(rec));
    // size is at most left here, so pos never passes used and the subtraction at the top of the
    // loop cannot wrap.
    pos += size_t(size);
  }
  return records;
}

std::string DumpParameterHandle(const std::vector<uint8_t>& bytes) {
  const Header h = CheckedHeader(bytes);
  std::string out = Format("handle %zu bytes, header size %lld used %lld records %lld\n", bytes.size(),
                           static_cast<long long>(h.handleSize), static_cast<long long>(h.used),
                           static_cast<long long>(h.count));
  for (const ParameterRecord& r : ReadParameterRecords(bytes)) {
    out += Format("%s %s%s %s\n", Quoted(reinterpret_cast<const uint8_t*>(r.name.data()), r.name.size()).c_str(),
                  ParameterTypeName(r.type), r.registered ? " registered" : "",
                  ValueText(r.type, r.value.data(), r.value.size()).c_str());
  }
  return out;
}

}  // namespace standin
