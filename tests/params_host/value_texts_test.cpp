// The readers a host uses to check a script's values before a run: a value reads for the host
// exactly when the plug-in's parameter of that type takes it from a descriptor text as written.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "CorpusFiles.h"
#include "ValueTextCheck.h"

namespace {

using value_text_check::ParameterOf;

struct ValueCase {
  const char* tag;
  const char* value;
  bool reads;
};

TEST(CompoundValueTexts, HostAndPluginReadTheSameValues) {
  const ValueCase kCases[] = {
      {"pt", "250,160", true},
      {"pt", "(250,160)", true},
      {"pt", "-1,-1", true},
      {"pt", "80,50,3", false},
      {"pt", "abc", false},
      {"pt", "", false},
      {"pt", "250", false},
      {"pt", "250,x", false},
      {"pt", "250,160.5", false},
      {"pt", "250 ,160", false},
      {"pt", "99999999999999999999,1", false},
      {"pt", "4294967296,-2147483649", true},  // beyond 32 bits: the plug-in keeps the low 32
      {"sz", "640,480", true},
      {"sz", "-640,-480", true},  // a size may be negative
      {"sz", "(-1,0)", true},
      {"sz", "640x480", false},
      {"sz", "1,2,3", false},
      {"rect", "10,20,300,200", true},
      {"rect", "(10,20),(300,200)", true},
      {"rect", "10,20,300", false},
      {"rect", "10,20,300,200,5", false},
      {"col", "255,128,0", true},
      {"col", "256,-1,0", true},  // the plug-in keeps each channel's low 8 bits
      {"col", "255,128", false},
      {"col", "red", false},
      {"col", "255,128,0,0", false},
      {"colx", "255,0,0,RGB,65535,0,0", true},
      {"colx", "1,2,3,Gray,4", true},
      {"colx", "1,2,3,CMYK,4,5,6,7", true},
      {"colx", "255,0,0", false},
      {"colx", "255,0,0,RGB,1,2", false},
      {"colx", "255,0,0,HSV,1,2,3", false},
      {"colx", "1,2,3,Gray,4,5", false},
      {"colx", "1,2,3,rgb,4,5,6", false},
      {"colx", "1,2,3,LAB,4,5,6", true},
      // A model is named by its whole word: neither a word it begins nor one that begins with it.
      {"colx", "1,2,3,RG,4,5,6", false},
      {"colx", "1,2,3,RGBA,4,5,6", false},
      {"colx", "1,2,3,CMY,4,5,6", false},
      {"colx", "1,2,3,CMYKA,4,5,6,7", false},
      {"colx", "1,2,3,Gr,4", false},
      {"colx", "1,2,3,Grayscale,4", false},
      {"colx", "1,2,3,LA,4,5,6", false},
      {"colx", "1,2,3,LABX,4,5,6", false},
      {"colx", "1,2,3, RGB,4,5,6", false},
      {"cp", "0,(250,160),10,100,0,0,(255,0,0),(65535,0,0,0)", true},
      {"cp", "2,(120,45),30,900,2(100,0),0,(200,180,160),(200,180,160,0)", true},
      {"cp", "0,(250,160),10,100,1,0,(255,0,0),(65535,0,0,0)", false},  // one value announced, none given
      {"cp", "0,(250,160),10,100,-1,0,(255,0,0),(65535,0,0,0)", false},
      {"cp", "0,(250,160),10,100,0,0,(255,0,0),(65535,0,0)", false},
      {"cp", "abc", false},
  };
  for (const ValueCase& c : kCases) {
    SCOPED_TRACE(std::string(c.tag) + ":" + c.value);
    EXPECT_EQ(c.reads, tav_params::CompoundValueReads(c.tag, c.value));
    EXPECT_EQ(c.reads ? 0 : -1, ParameterOf(c.tag)->FromString(wxString::FromUTF8(c.value), false));
  }
}

// The value-text fuzz target's seeds and findings: each reads for the host as for the plug-in.
TEST(CompoundValueTexts, EveryCorpusInputReadsAlike) {
  const auto files = tavtest::CorpusFiles("tests/params_host/value_corpus");
  EXPECT_FALSE(files.empty());
  for (const auto& [name, bytes] : files) EXPECT_EQ("", value_text_check::Mismatch(bytes)) << name;
}

// A str value: the host takes exactly the texts the plug-in keeps as given. Bytes the toolkit reads
// as other text or as none (a long form, a lone byte), or takes and cannot write back (a code point
// past U+10FFFF, a surrogate half), are refused by the host and dropped by the plug-in.
TEST(StrValueTexts, TheHostTakesTheTextsThePluginKeeps) {
  const struct {
    std::string text;
    bool kept;
  } kCases[] = {
      {"", true},
      {"plain text = 1,2", true},
      {"caf\xc3\xa9", true},
      {"\xf0\x9f\x93\xb7", true},
      {"\xef\xbf\xbf", true},
      {"\xf4\x8f\xbf\xbf", true},  // U+10FFFF, the last code point
      {"a\xc0\x80" "b", false},
      {"\xff", false},
      {"\xf7\xbf\xbf\xbf", false},
      {"a\xf4\x90\x80\x80" "b", false},
      {"\xf4\xb8\xb8\xb9", false},
      {"\xed\xa0\x80", false},
      {"\xe0\x80\x80", false},
      {"\xf0\x80\x80\x80", false},
      {"\xc2", false},
      {"ab\xe2\x82", false},
      // Each form's first and last code points, and the bytes just past them.
      {"\x7f\xc2\x80\xdf\xbf", true},            // U+007F, U+0080, U+07FF
      {"\xe0\xa0\x80", true},                     // U+0800, the first of three bytes
      {"\xe0\x9f\xbf", false},                    // U+07FF in three bytes
      {"\xed\x9f\xbf\xee\x80\x80", true},        // U+D7FF and U+E000, either side of the halves
      {"\xed\xbf\xbf", false},                    // U+DFFF, the last surrogate half
      {"\xf0\x90\x80\x80", true},                 // U+10000, the first of four bytes
      {"\xf0\x8f\xbf\xbf", false},                // U+FFFF in four bytes
      {"\xf3\xbf\xbf\xbf\xf1\x80\x80\x80", true},  // U+FFFFF and U+40000
      {"\xf5\x80\x80\x80", false},
      // A byte out of place: a lone continuation, a form cut by another character.
      {"\x80", false},
      {"a\xbf" "b", false},
      {"\xc3(", false},
      {"\xe2\x82(", false},
      {"\xe2\x82\xc0", false},
      {"\xf0\x9f\x93(", false},
      {"\xf0\x9f\x93\xff", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.kept, tav_params::IsUtf8Text(c.text));
    EXPECT_EQ("", value_text_check::Mismatch(c.text));
  }
  // Only the bytes given are read, however the text goes on after them: a form cut at the end is
  // no text, and what reads is counted up to the form it cuts.
  const std::string longer = "ab\xe2\x82\xac";  // "ab" and U+20AC
  for (size_t length = 0; length <= longer.size(); ++length) {
    SCOPED_TRACE(length);
    EXPECT_EQ(length < 3 || length == 5 ? length : 2, tav_params::Utf8TextLength(longer.data(), length));
    EXPECT_EQ(length < 3 || length == 5, tav_params::IsUtf8Text(longer.data(), length));
  }
}

TEST(CompoundValueTexts, OnlyCompoundTagsRead) {
  for (const char* tag : {"int", "dbl", "bool", "str", "", "point"}) EXPECT_FALSE(tav_params::CompoundValueReads(tag, "1,2")) << tag;
}

}  // namespace
