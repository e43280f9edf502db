// The implementation level: the environment table and the cached choice.
#include "tavImageKernels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(ImplementationLevel, EnvironmentTable) {
  struct Case {
    const char* value;
    int32_t level;
  };
  const Case cases[] = {{nullptr, 3}, {"", 3},     {"ANSIC", 1}, {"SSE", 2},   {"SSE2", 3},     {"ALTIVEC", 4},
                        {"ansic", 3}, {"Sse2", 3}, {"SSE3", 3},  {" SSE", 3},  {"ANSIC ", 3},   {"AVX", 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.level, tavParseImplementationLevel(c.value)) << (c.value ? c.value : "(unset)");
  }
}

TEST(ImplementationLevel, ReadOnceFromTheEnvironment) {
  // The suite runs under KESTREL_IMPLSEL unset, ANSIC and SSE; the level is the one set at start.
  const int32_t level = GetImplementationLevel();
  EXPECT_EQ(tavParseImplementationLevel(std::getenv("KESTREL_IMPLSEL")), level);
  const char* old = std::getenv("KESTREL_IMPLSEL");
  const std::string saved = old ? old : "";
  ::setenv("KESTREL_IMPLSEL", level == 1 ? "SSE" : "ANSIC", 1);
  EXPECT_EQ(level, GetImplementationLevel());
  if (old) {
    ::setenv("KESTREL_IMPLSEL", saved.c_str(), 1);
  } else {
    ::unsetenv("KESTREL_IMPLSEL");
  }
}

}  // namespace
