// Text dump of a plug-in's parameter handle: a 24-byte header (handle size, used bytes, record
// count; int64 little-endian), then flat records {int64 size, int64 name length n, type byte,
// 7 unused bytes, name with NUL, registered byte, value}. Every length is checked against the
// bytes present before it is used.
#ifndef STANDIN_ENGINE_PARAM_HANDLE_H
#define STANDIN_ENGINE_PARAM_HANDLE_H

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

struct ParameterRecord {
  std::string name;  // UTF-8
  uint8_t type = 0;
  bool registered = false;
  std::vector<uint8_t> value;
};

// The records of a handle, in order. Throws DataError as below.
std::vector<ParameterRecord> ReadParameterRecords(const std::vector<uint8_t>& bytes);

// One line for the header, then one line per record: "<name> <type> [registered] <value>".
// Throws DataError for a handle whose header or records do not fit its bytes.
std::string DumpParameterHandle(const std::vector<uint8_t>& bytes);

// The type codes a record carries, as the dump names them ("int", "bool", "dbl", ...).
const char* ParameterTypeName(uint8_t type);

}  // namespace standin

#endif
