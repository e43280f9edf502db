#pragma once
// Byte layout of one parameter record in the host's parameter handle. All integers are
// little-endian and nothing is aligned, so every field goes through these helpers, never a cast.
//
//   offset  size  field
//   0       8     record size: 25 + N + value size
//   8       8     N: UTF-8 bytes of the name + 1
//   16      1     type code
//   17      7     not written, ignored on read
//   24      N     name, NUL-terminated
//   24+N    1     registered flag
//   25+N    ...   value

#include <cstdint>
#include <cstring>

// Opaque: a record is only ever addressed through its bytes.
struct FlatParamRecord;

namespace tav_params {

constexpr int64_t kRecordHeaderBytes = 24;
constexpr int64_t kHandleHeaderBytes = 24;

inline void PutLE64(unsigned char* p, int64_t v) {
  const uint64_t u = static_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(u >> (8 * i));
}
inline int64_t GetLE64(const unsigned char* p) {
  uint64_t u = 0;
  for (int i = 7; i >= 0; --i) u = (u << 8) | p[i];
  return static_cast<int64_t>(u);
}
inline void PutLE32(unsigned char* p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(u >> (8 * i));
}
inline int32_t GetLE32(const unsigned char* p) {
  const uint32_t u = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  return static_cast<int32_t>(u);
}
inline void PutLE16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline uint16_t GetLE16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

inline unsigned char* RecordBytes(FlatParamRecord* r) { return reinterpret_cast<unsigned char*>(r); }
inline const unsigned char* RecordBytes(const FlatParamRecord* r) {
  return reinterpret_cast<const unsigned char*>(r);
}
inline int64_t RecordSize(const FlatParamRecord* r) { return GetLE64(RecordBytes(r)); }
inline int64_t RecordNameLength(const FlatParamRecord* r) { return GetLE64(RecordBytes(r) + 8); }
inline int RecordType(const FlatParamRecord* r) { return RecordBytes(r)[16]; }
inline const char* RecordName(const FlatParamRecord* r) {
  return reinterpret_cast<const char*>(RecordBytes(r) + kRecordHeaderBytes);
}
inline bool RecordRegistered(const FlatParamRecord* r) {
  return RecordBytes(r)[kRecordHeaderBytes + RecordNameLength(r)] != 0;
}
// The value bytes that follow the registered flag.
inline const unsigned char* RecordValue(const FlatParamRecord* r) {
  return RecordBytes(r) + kRecordHeaderBytes + RecordNameLength(r) + 1;
}

// Whether a record of this type can hold a value of valueBytes bytes starting at value: the
// fixed-size types need their exact size, a text its closing NUL. Unknown types: false.
bool FlatValueFits(int type, const unsigned char* value, uint64_t valueBytes);

}  // namespace tav_params
