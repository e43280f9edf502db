// The palette's side of the dRes protocol: parameter-text keys, replies and result texts read
// through the stand-in's descriptor suite, matching, and the working layers' base name.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FilterRunProtocol.h"
#include "standin/automation/automation_host.h"

namespace {

using namespace daub;
using pl::FourCC;

class ProtocolTest : public ::testing::Test {
 protected:
  ProtocolTest() : host(&recorder) {
    const void* p = nullptr;
    host.Basic()->AcquireSuite(kActionDescriptorSuiteName, 2, &p);
    suites.descriptor = static_cast<const ActionDescriptorSuite*>(p);
    host.Basic()->AcquireSuite(kActionReferenceSuiteName, 2, &p);
    suites.reference = static_cast<const ActionReferenceSuite*>(p);
    host.Basic()->AcquireSuite(kActionControlSuiteName, 2, &p);
    suites.control = static_cast<const ActionControlSuite*>(p);
    // Has to follow the suite calls, since it goes through the descriptor suite pointer; the
    // destructor frees d through the same pointer.
    EXPECT_EQ(0, suites.descriptor->Make(&d));
  }
  ~ProtocolTest() override { suites.descriptor->Free(d); }
  // Lists the keys by index, so a test can check their order as well as their presence.
  std::vector<uint32_t> Keys() {
    uint32_t n = 0;
    suites.descriptor->GetCount(d, &n);
    std::vector<uint32_t> keys(n);
    for (uint32_t i = 0; i < n; ++i) suites.descriptor->GetKey(d, i, &keys[i]);
    return keys;
  }
  // Declared before host, which holds its address: members are destroyed in reverse, so the
  // recorder outlives the host.
  standin::Recorder recorder;
  standin::AutomationHost host;
  ActionSuites suites;
  PlActionDescriptor d = nullptr;
};

TEST(ParameterTextKeys, CountOnFromTheKeysBefore) {
  EXPECT_EQ(ParameterTextKey(1, 0), FourCC("P001"));
  EXPECT_EQ(ParameterTextKey(1, 8), FourCC("P009"));
  // The number is added to the key as an integer, not written as decimal digits: 1 + 9 = 10 takes
  // the last byte from '0' to ':', the character after '9'.
  EXPECT_EQ(ParameterTextKey(1, 9), FourCC("P00:"));
  EXPECT_EQ(ParameterTextKey(1, 998), FourCC("P000") + 999);
  // The sum 1 + 999 reaches 1000, where the base changes from "P000" to "p000"; 999 in the line
  // before still has the capital.
  EXPECT_EQ(ParameterTextKey(1, 999), FourCC("p000") + 1000);
}

TEST_F(ProtocolTest, RequestTextsFollowDResInOrder) {
  ASSERT_EQ(0, suites.descriptor->PutInteger(d, FourCC("dRes"), 1));
  // The last literal is split before "e" because e is a hex digit and would otherwise be read as
  // part of the \x9F escape.
  ASSERT_EQ(0, PutParameterTexts(suites, d, {"str:SelectedFilter=lup3::Foliage", "int:strength=40", wxString::FromUTF8("Gr\xC3\xB6\xC3\x9F" "e")}));
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{FourCC("dRes"), FourCC("P001"), FourCC("P002"), FourCC("P003")}));
  char text[64] = {};
  ASSERT_EQ(0, suites.descriptor->GetString(d, FourCC("P003"), text, sizeof text));
  EXPECT_STREQ(text, "Gr\xC3\xB6\xC3\x9F" "e") << "sent in UTF-8";
  EXPECT_EQ(ReadReply(suites, d), 1);
  const std::vector<wxString> texts = ReadResultTexts(suites, d);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[2], wxString::FromUTF8("Gr\xC3\xB6\xC3\x9F" "e"));
}

TEST_F(ProtocolTest, RepliesAndTextsOfAResult) {
  bool readable = false;
  // A return of 0 is ambiguous, so the flag separates a descriptor without dRes (true) from one
  // that can't be read, such as null (false).
  EXPECT_EQ(ReadReply(suites, d, &readable), 0) << "no dRes";
  EXPECT_TRUE(readable);
  EXPECT_EQ(ReadReply(suites, nullptr, &readable), 0);
  EXPECT_FALSE(readable);
  const std::string longText(300, 'x');
  ASSERT_EQ(0, suites.descriptor->PutInteger(d, FourCC("pNum"), 7));  // a 'p' key that is no string: skipped
  ASSERT_EQ(0, suites.descriptor->PutString(d, FourCC("P001"), "int:a=1"));
  ASSERT_EQ(0, suites.descriptor->PutString(d, FourCC("P002"), longText.c_str()));
  ASSERT_EQ(0, suites.descriptor->PutString(d, FourCC("Nm  "), "int:b=2"));  // not a text key
  ASSERT_EQ(0, suites.descriptor->PutInteger(d, FourCC("dRes"), 5105));
  EXPECT_EQ(ReadReply(suites, d), 5105);
  const std::vector<wxString> texts = ReadResultTexts(suites, d);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "int:a=1");
  EXPECT_EQ(texts[1].length(), 255u) << "only 255 bytes of a text are read";

  // Extra texts in the result do no harm: one configured text matches although two were read.
  EXPECT_TRUE(TextsMatch({"int:a=1"}, texts));
  EXPECT_FALSE(TextsMatch({"int:a=1", "int:b=2"}, texts)) << "every configured text must be there";
  EXPECT_FALSE(TextsMatch({}, texts)) << "a filter without texts never matches a result";
  EXPECT_FALSE(TextsMatch({wxString(longText)}, texts)) << "a text over 255 bytes never matches";
}

TEST(LayerBaseName, PrefixRulesAndTheBufferShape) {
  const struct {
    const char* name;
    const char* prefix;
    std::string text;
  } cases[] = {
      {"Foliage", "", "Foliage"},
      {"Foliage", "Foliage", "Foliage"},
      {"Foliage", "LUP", "LUP - Foliage"},
      {"Caf\xC3\xA9", "", "Caf\xC3\xA9"},  // the C locale cannot encode it: the UTF-8 bytes stay
  };
  for (const auto& c : cases) {
    size_t length = 0;
    // The length covers the name alone. For "Foliage" it is 7, with the space at index 7 and the
    // two terminators at 8 and 9.
    const std::unique_ptr<char[]> buffer = BuildLayerBaseName(c.name, &length, wxString::FromUTF8(c.prefix));
    EXPECT_EQ(std::string(buffer.get(), length), c.text);
    EXPECT_EQ(buffer[length], ' ');
    EXPECT_EQ(buffer[length + 1], '\0');
    EXPECT_EQ(buffer[length + 2], '\0');
  }
}

}  // namespace
