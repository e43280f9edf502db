#include "Answers.h"

#include <cctype>
#include <cstddef>

namespace tavhost {
namespace {

// n points "XxY" joined by '-'; each coordinate a whole number, optionally followed by '%'.
bool IsPoints(const std::string& text, int n) {
  size_t i = 0;
  auto number = [&] {
    const size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == start || i - start > 6) return false;
    if (i < text.size() && text[i] == '%') ++i;
    return true;
  };
  for (int k = 0; k < n; ++k) {
    if (k > 0 && (i >= text.size() || text[i++] != '-')) return false;
    if (!number() || i >= text.size() || text[i++] != 'x' || !number()) return false;
  }
  return i == text.size();
}

}  // namespace

const char kAnswerForms[] =
    "default, button:NAME, key:NAME, click:NAME@XxY or drag:NAME@XxY-XxY (several joined by commas)";

bool IsAnswer(const std::string& answer) {
  size_t from = 0;
  for (;;) {
    const size_t comma = answer.find(',', from);
    const std::string step = answer.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    const size_t at = step.rfind('@');
    const std::string point = at == std::string::npos ? std::string() : step.substr(at + 1);
    const bool ok = step == "default" || (step.rfind("button:", 0) == 0 && step.size() > 7) ||
                    (step.rfind("key:", 0) == 0 && step.size() > 4) ||
                    (step.rfind("click:", 0) == 0 && at != std::string::npos && at > 6 && IsPoints(point, 1)) ||
                    (step.rfind("drag:", 0) == 0 && at != std::string::npos && at > 5 && IsPoints(point, 2));
    if (!ok) return false;
    if (comma == std::string::npos) return true;
    from = comma + 1;
  }
}

}  // namespace tavhost
