// The host's test oracle: one ordered text log per host instance. Every entry is one line,
// "<area> <details>", so tests and golden files compare plain text. Safe to call from any thread.
#ifndef STANDIN_ENGINE_RECORDER_H
#define STANDIN_ENGINE_RECORDER_H

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace standin {

class Recorder {
 public:
  void Log(const std::string& area, const std::string& details);
  std::vector<std::string> Lines() const;
  // Lines whose area equals `area`, without the area prefix.
  std::vector<std::string> Lines(const std::string& area) const;
  std::string Text() const;  // every line, each ending in '\n'
  void Clear();
  // Called with each line once it is logged, on the logging thread and outside the recorder's lock
  // (for tests that look at the moment an entry is made). Set before the host runs.
  void SetListener(std::function<void(const std::string& line)> listener) { m_listener = std::move(listener); }

 private:
  std::function<void(const std::string&)> m_listener;
  mutable std::mutex m_mutex;
  std::vector<std::string> m_lines;
};

// printf-style formatting into a std::string, for log details.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// "8BIM"-style text of a four-character code; non-printable bytes as '?'.
std::string FourCCText(uint32_t code);

}  // namespace standin

#endif
