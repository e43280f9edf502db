/*
 * Keeps a log of text lines behind one mutex and turns values into text for it. Log stores "area
 * details" as a single string, and the readers return copies made under the lock, so a caller can
 * walk its result while other threads go on logging. The two free functions touch no shared state.
 */
#include "standin/engine/recorder.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace standin {

void Recorder::Log(const std::string& area, const std::string& details) {
  const std::string line = area + " " + details;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back(line);
  }
  // Called after the lock is released, so a listener may itself call Log or Lines without
  // deadlocking on the mutex.
  if (m_listener) m_listener(line);
}

std::vector<std::string> Recorder::Lines() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lines;
}

std::vector<std::string> Recorder::Lines(const std::string& area) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<std::string> out;
  const std::string prefix = area + " ";
  for (const std::string& line : m_lines) {
    // The blank in the prefix keeps area "play" from matching a line of area "player".
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line.substr(prefix.size()));
  }
  return out;
}

std::string Recorder::Text() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::string text;
  for (const std::string& line : m_lines) text += line + "\n";
  return text;
}

void Recorder::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lines.clear();
}

std::string Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list copy;
  va_copy(copy, args);
  // The first pass only measures; it uses up its va_list, hence the copy.
  const int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string out(n > 0 ? size_t(n) : 0, '\0');
  if (n > 0) std::vsnprintf(&out[0], size_t(n) + 1, fmt, args);
  va_end(args);
  return out;
}

std::string FourCCText(uint32_t code) {
  std::string s(4, '?');
  for (int i = 0; i < 4; ++i) {
    // Highest byte first: 0x4C797220 gives "Lyr ", and an unprintable byte stays '?'.
    const unsigned char c = static_cast<unsigned char>(code >> (24 - 8 * i));
    if (c >= 0x20 && c < 0x7F) s[i] = static_cast<char>(c);
  }
  return s;
}

}  // namespace standin
