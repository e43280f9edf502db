// Errors of the host's data library: bad files, corrupt data, unsupported images.
#ifndef STANDIN_ERROR_H
#define STANDIN_ERROR_H

#include <cstdint>
#include <stdexcept>
#include <string>

namespace standin {

// Thrown for input the host cannot use; what() is a message fit for the user.
class DataError : public std::runtime_error {
 public:
  explicit DataError(const std::string& message) : std::runtime_error(message) {}
};

// Host status codes of our own (distinct negative values).
enum : int16_t {
  kHostErrMissingKey = -30010,  // no current item, or the key is absent
  kHostErrWrongType = -30011,   // the item holds another type
  kHostErrBadToken = -30013     // a descriptor token the host did not hand out
};

}  // namespace standin

#endif  // STANDIN_ERROR_H
