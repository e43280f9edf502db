/*
 * Checks the integer, double, bool and string parameters in each form their values take: parsed
 * text, flat records, descriptor items and configuration entries. Further tests cover binding,
 * cloning, equality and what listeners are told. Parsing tests start from a value other than the
 * expected one, so both an update and a refusal that keeps the old value can be seen. Record tests
 * flatten into a prefilled buffer, compare the bytes and then build parameters back from them.
 */
#include <climits>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>

#include "ScalarParams.h"
#include "TestSupport.h"

namespace {

std::vector<unsigned char> Flat(const ParamObject& p, const wxString& name) {
  // The size comes from the parameter itself, and the 0xA5 filler makes bytes that Flatten leaves
  // alone recognisable.
  std::vector<unsigned char> bytes(size_t(p.GetFlatSize(name)), 0xA5);
  EXPECT_EQ(0, p.Flatten(reinterpret_cast<FlatParamRecord*>(bytes.data()), name));
  return bytes;
}

const FlatParamRecord* AsRecord(const std::vector<unsigned char>& bytes) {
  // This is a view and not a copy, so the vector must outlive the record pointer and must not be
  // resized meanwhile.
  return reinterpret_cast<const FlatParamRecord*>(bytes.data());
}

std::unique_ptr<wxFileConfig> EmptyConfig() {
  // Reading from an empty stream gives a configuration with no entries and without loading a file.
  // The braces keep this from being parsed as a function declaration.
  wxStringInputStream empty(wxString{});
  return std::unique_ptr<wxFileConfig>(new wxFileConfig(empty));
}

struct IntCase {
  const char* text;
  int result;
  int64_t value;  // after FromString on a parameter holding 5
};

TEST(IntParamText, ParsesWholeDecimalIntegersKeepingLow32Bits) {
  // Leading blanks are accepted and trailing ones are not. Twenty nines do not fit 64 bits and
  // fail, while values that do fit are cut to their low half: 4294967295 is 0xFFFFFFFF and becomes
  // -1, 2147483648 is 0x80000000 and becomes INT_MIN, and the lowest 64-bit value has a zero low
  // half.
  const IntCase cases[] = {
      {"12abc", -1, 5},          {"", -1, 5},
      {"7 ", -1, 5},             {"99999999999999999999", -1, 5},
      {"1.0", -1, 5},            {"- 3", -1, 5},
      {"   42", 0, 42},          {"+7", 0, 7},
      {"-3", 0, -3},             {"4294967295", 0, -1},
      {"2147483648", 0, INT_MIN}, {"9223372036854775807", 0, -1},
      {"-9223372036854775808", 0, 0},
  };
  for (const IntCase& c : cases) {
    IntParam p(5);
    EXPECT_EQ(c.result, p.FromString(c.text, false)) << c.text;
    EXPECT_EQ(c.value, p.GetValue()) << c.text;
  }
}

TEST(DoubleParamText, ParsesWholeNumbersInTheCLocale) {
  struct Case {
    const char* text;
    int result;
    double value;
  };
  // Infinity is accepted when spelled out, but numbers too large or too small for a double are
  // refused and leave 9.0 in place. The hexadecimal form 0x1p3 is 1 times 2 to the power 3, so 8.
  const Case cases[] = {
      {"0.5", 0, 0.5},  {" 1e3", 0, 1000.0}, {"-2.25E-1", 0, -0.225}, {"0x1p3", 0, 8.0},
      {"inf", 0, INFINITY}, {"-Infinity", 0, -INFINITY}, {"1e400", -1, 9.0}, {"1e-400", -1, 9.0},
      {"1.5x", -1, 9.0}, {"", -1, 9.0}, {"1,5", -1, 9.0}, {"2 ", -1, 9.0},
  };
  for (const Case& c : cases) {
    DoubleParam p(9.0);
    EXPECT_EQ(c.result, p.FromString(c.text, false)) << c.text;
    EXPECT_EQ(c.value, p.GetValue()) << c.text;
  }
  // NaN is unequal to itself, so it cannot go through the EXPECT_EQ in the loop above.
  DoubleParam nan(1.0);
  EXPECT_EQ(0, nan.FromString("NaN", false));
  EXPECT_TRUE(std::isnan(nan.GetValue()));
}

TEST(BoolParamText, OnlyExactWordsAreTrueAndNothingFails) {
  const std::pair<const char*, bool> cases[] = {{"1", true},      {"true", true}, {"yes", true},
                                                {"TRUE", false},  {"Yes", false}, {"0", false},
                                                {"false", false}, {"", false},    {" true", false}};
  for (const auto& c : cases) {
    // Starts with the opposite value, so an unrecognised word is shown to set false and not just
    // to leave the old value.
    BoolParam p(!c.second);
    EXPECT_EQ(0, p.FromString(c.first, false)) << c.first;
    EXPECT_EQ(c.second, p.GetBool()) << c.first;
  }
}

TEST(ScalarRecords, BytesFollowTheRecordLayout) {
  BoolParam b(true);
  // Binding without a listener still marks the parameter as registered, which gives the flag byte
  // of 1 expected below.
  b.Bind(nullptr, false);
  const std::vector<unsigned char> bool_bytes = Flat(b, "a");
  const std::vector<unsigned char> expected_bool = {
      28, 0, 0, 0, 0, 0, 0, 0,                    // record size
      2, 0, 0, 0, 0, 0, 0, 0,                     // name length with NUL
      2, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5,  // type, seven bytes never written
      'a', 0, 1, 1};                              // name, registered, value
  EXPECT_EQ(expected_bool, bool_bytes);

  const std::vector<unsigned char> int_bytes = Flat(IntParam(-1), "i");
  // 24 fixed bytes, 2 for the name, 1 flag and 8 value bytes; the type is at offset 16, the flag
  // at 26 and the value from 27.
  ASSERT_EQ(35u, int_bytes.size());
  EXPECT_EQ(1, int_bytes[16]);
  EXPECT_EQ(0, int_bytes[26]);  // not registered
  EXPECT_EQ(std::vector<unsigned char>(8, 0xFF), std::vector<unsigned char>(int_bytes.begin() + 27, int_bytes.end()));

  // A reader takes the first four value bytes, sign-extended.
  std::vector<unsigned char> other = int_bytes;
  // As a 64-bit number this is 0x1FFFFFFFF; the upper half is ignored and the lower half reads as
  // -1.
  const unsigned char value[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00};
  std::copy(value, value + 8, other.begin() + 27);
  EXPECT_EQ(-1, IntParam(AsRecord(other)).GetValue());

  const std::vector<unsigned char> str_bytes = Flat(StringParam(wxString::FromUTF8("Gr\xC3\xBCn")), "s");
  // The text has four characters but five UTF-8 bytes; the 26 counts the fixed part, the flag and
  // the text's NUL.
  ASSERT_EQ(size_t(2 + 26 + 5), str_bytes.size());
  EXPECT_EQ(std::vector<unsigned char>({'G', 'r', 0xC3, 0xBC, 'n', 0}),
            std::vector<unsigned char>(str_bytes.begin() + 27, str_bytes.end()));
  StringParam back(AsRecord(str_bytes));
  EXPECT_EQ(wxString::FromUTF8("Gr\xC3\xBCn"), back.GetValue());
  // Stored bytes that are not UTF-8 as written read as no text, as the toolkit reads most such bytes:
  // one it would take and could not write again (past U+10FFFF, a surrogate half) is no exception.
  for (const char* stored : {"a\xF4\x90\x80\x80", "ab\xED\xA0\x80", "a\xE0\x80\x80" "b", "\xC0\x80\xFF\xFEz"}) {
    SCOPED_TRACE(stored);
    std::vector<unsigned char> other = str_bytes;
    // Each stored text is exactly five bytes long, so it replaces the old one and leaves the
    // closing NUL and the record size valid. One literal is split so that its "b" is not read as
    // another hexadecimal digit.
    std::copy(stored, stored + 5, other.begin() + 27);
    const StringParam read(AsRecord(other));
    EXPECT_EQ(wxString(), read.GetValue());
    EXPECT_EQ(str_bytes.size() - 5, Flat(read, "s").size());  // the NUL alone
  }

  const std::vector<unsigned char> dbl_bytes = Flat(DoubleParam(2.0), "d");
  // 2.0 is 0x4000000000000000 as a double, and the lowest byte comes first.
  EXPECT_EQ(std::vector<unsigned char>({0, 0, 0, 0, 0, 0, 0, 0x40}),
            std::vector<unsigned char>(dbl_bytes.begin() + 27, dbl_bytes.end()));
  EXPECT_EQ(2.0, DoubleParam(AsRecord(dbl_bytes)).GetValue());

  EXPECT_EQ(-50, IntParam(1).Flatten(nullptr, "x"));
  EXPECT_EQ(-50, StringParam(wxString("v")).Flatten(nullptr, "x"));
}

TEST(ScalarDescriptorTexts, WriteTagNameAndValue) {
  RecordingWriter w;
  EXPECT_EQ(0, IntParam(-5).WriteDescriptor(&w, "f.n"));
  EXPECT_EQ(0, BoolParam(true).WriteDescriptor(&w, "f.b"));
  EXPECT_EQ(0, BoolParam(false).WriteDescriptor(&w, "f.c"));
  EXPECT_EQ(0, DoubleParam(2.0).WriteDescriptor(&w, "f.d"));
  // Descriptor texts carry four decimals, so 0.1234567 is rounded to 0.1235 and 1e-5 below comes
  // out as 0.0000.
  EXPECT_EQ(0, DoubleParam(0.1234567).WriteDescriptor(&w, "f.e"));
  EXPECT_EQ(0, DoubleParam(0.5).WriteDescriptor(&w, "f.h"));
  EXPECT_EQ(0, DoubleParam(1e-5).WriteDescriptor(&w, "f.g"));
  EXPECT_EQ(0, StringParam(wxString::FromUTF8("Gr\xC3\xBCn")).WriteDescriptor(&w, "f.s"));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"p000", "int:f.n=-5"},     {"p001", "bool:f.b=true"},  {"p002", "bool:f.c=false"},
      {"p003", "dbl:f.d=2.0000"}, {"p004", "dbl:f.e=0.1235"}, {"p005", "dbl:f.h=0.5000"},
      {"p006", "dbl:f.g=0.0000"}, {"p007", "str:f.s=Gr\xC3\xBCn"}};
  EXPECT_EQ(expected, w.items);
  EXPECT_EQ(int(sizeof("int:f.n=-5")), w.lengthBytes[0]);  // the count includes the NUL

  // Too long for one item: dropped, yet the scalar types report success.
  RecordingWriter full;
  EXPECT_EQ(0, StringParam(wxString(std::string(260, 'x'))).WriteDescriptor(&full, "s"));
  EXPECT_TRUE(full.items.empty());
  // A dropped item uses up no key, so the next one would still get the first.
  EXPECT_EQ(0, full.GetCounter());
}

TEST(DescriptorKeys, RunFromLowerToUpperCaseAndStopAtTheLast) {
  // The key packs four characters with the first in the highest byte: a letter and three digits.
  // Counter 999 gives p999, and 1000 moves on to P000.
  EXPECT_EQ(uint32_t('p') << 24 | '0' << 16 | '0' << 8 | '0', DescriptorWriter::KeyForCounter(0));
  EXPECT_EQ(uint32_t('p') << 24 | '9' << 16 | '9' << 8 | '9', DescriptorWriter::KeyForCounter(999));
  EXPECT_EQ(uint32_t('P') << 24 | '0' << 16 | '0' << 8 | '0', DescriptorWriter::KeyForCounter(1000));
  EXPECT_EQ(uint32_t('P') << 24 | '9' << 16 | '9' << 8 | '9', DescriptorWriter::KeyForCounter(1999));
  RecordingWriter w;
  // Two letters with 1000 numbers each make 2000 keys, so the last of these 2001 items is dropped.
  for (int i = 0; i < 2001; ++i) w.PutIntText("n", i);
  ASSERT_EQ(2000u, w.items.size());  // never wraps onto an earlier key
  EXPECT_EQ("P999", w.items.back().first);
}

TEST(ScalarConfig, EntriesRoundTripWithTheToolkitsForms) {
  auto config = EmptyConfig();
  DoubleParam(2.0).WriteConfig(config.get(), "two");
  DoubleParam(0.1234567).WriteConfig(config.get(), "frac");
  IntParam(-12).WriteConfig(config.get(), "int");
  BoolParam(true).WriteConfig(config.get(), "flag");
  StringParam(wxString("a b")).WriteConfig(config.get(), "text");

  wxString raw;
  ASSERT_TRUE(config->Read("frac", &raw));
  // The configuration keeps more decimals than the descriptor text, but still not the whole value.
  EXPECT_EQ("0.123457", raw);
  ASSERT_TRUE(config->Read("flag", &raw));
  EXPECT_EQ("1", raw);

  // The targets start with values other than the stored ones, so a read that did nothing would
  // fail the checks.
  DoubleParam two(0.0), frac(0.0);
  two.ReadConfig(config.get(), "two");
  frac.ReadConfig(config.get(), "frac");
  EXPECT_EQ(2.0, two.GetValue());
  // What comes back is the rounded text, not the 0.1234567 that was written, so saving to a
  // configuration can change a double slightly.
  EXPECT_EQ(0.123457, frac.GetValue());
  IntParam i(0);
  i.ReadConfig(config.get(), "int");
  EXPECT_EQ(-12, i.GetValue());
  BoolParam b(false);
  b.ReadConfig(config.get(), "flag");
  EXPECT_TRUE(b.GetBool());
  StringParam s(wxString{});
  s.ReadConfig(config.get(), "text");
  EXPECT_EQ("a b", s.GetValue());
}

TEST(ScalarConfig, MissingEntryKeepsNumbersAndClearsBoolAndString) {
  auto config = EmptyConfig();
  RecordingListener l;
  IntParam i(7);
  DoubleParam d(1.5);
  BoolParam b(true);
  StringParam s(wxString("keep?"));
  // Binding matters here, since a parameter that is not registered changes without telling anyone.
  i.Bind(&l, false);
  d.Bind(&l, false);
  b.Bind(&l, false);
  s.Bind(&l, false);
  i.ReadConfig(config.get(), "none");
  d.ReadConfig(config.get(), "none");
  b.ReadConfig(config.get(), "none");
  s.ReadConfig(config.get(), "none");
  EXPECT_EQ(7, i.GetValue());
  EXPECT_EQ(1.5, d.GetValue());
  EXPECT_FALSE(b.GetBool());
  EXPECT_EQ("", s.GetValue());
  // The calls arrive in the order of the reads above, the bool with type 2 and then the string
  // with type 8.
  ASSERT_EQ(2u, l.calls.size());  // only the bool and the string tell their listener
  EXPECT_EQ(2, l.calls[0].type);
  EXPECT_EQ(8, l.calls[1].type);
  EXPECT_EQ("", l.calls[1].value);
}

TEST(ParamLifecycle, BindSavesUnbindRestoresAndClonesAreBare) {
  RecordingListener l;
  IntParam p(3);
  // Binding saves the current 3, and Unbind(true) below brings it back over the 9 that was set in
  // between.
  p.Bind(&l, false);
  p.FromString("9", true);
  ASSERT_EQ(1u, l.calls.size());
  EXPECT_EQ("", l.calls[0].name);
  EXPECT_EQ(1, l.calls[0].type);
  EXPECT_EQ("9", l.calls[0].value);
  p.Unbind(true);
  EXPECT_EQ(3, p.GetValue());
  EXPECT_TRUE(p.IsRegistered());  // bound without auto-unregister
  EXPECT_EQ(nullptr, p.GetListener());
  p.FromString("11", true);       // registered but no listener: nobody to tell
  EXPECT_EQ(1u, l.calls.size());

  DoubleParam d(1.0);
  // The second argument asks for the registration to end with the binding, so IsRegistered is
  // false after Unbind.
  d.Bind(&l, true);
  d.FromString("2", false);
  // Passing false keeps the value set while bound and does not restore the saved 1.0.
  d.Unbind(false);
  EXPECT_EQ(2.0, d.GetValue());
  EXPECT_FALSE(d.IsRegistered());

  StringParam s(wxString("x"));
  s.Bind(&l, false);
  std::unique_ptr<ParamObject> clone(s.Clone());
  // Equality looks at the value alone: the clone is equal although it has neither the listener nor
  // the registration.
  EXPECT_TRUE(clone->IsEqual(&s));
  EXPECT_FALSE(clone->IsRegistered());
  EXPECT_EQ(nullptr, clone->GetListener());
  EXPECT_FALSE(StringParam(wxString("X")).IsEqual(&s));

  // An unregistered parameter changes silently.
  IntParam quiet(0);
  quiet.FromString("4", true);
  EXPECT_EQ(4, quiet.GetValue());
}

TEST(ParamEquality, SameTypeAndValueOnly) {
  EXPECT_FALSE(IntParam(1).IsEqual(std::unique_ptr<ParamObject>(new DoubleParam(1.0)).get()));
  // The values are compared as numbers and not as bytes, so the two zeros are equal despite their
  // different sign bits, and a NaN below is not equal even to itself.
  EXPECT_TRUE(DoubleParam(0.0).IsEqual(std::unique_ptr<ParamObject>(new DoubleParam(-0.0)).get()));
  DoubleParam nan(NAN);
  EXPECT_FALSE(nan.IsEqual(&nan));
  EXPECT_FALSE(IntParam(1).IsEqual(nullptr));
}

TEST(StringNotification, PassesAnEmptyNameAndAUtf8Copy) {
  RecordingListener l;
  StringParam s(wxString{});
  s.Bind(&l, false);
  s.FromString(wxString::FromUTF8("\xC3\xA9t\xC3\xA9"), true);
  // Called directly with a full name, the string parameter still passes an empty one, so a
  // listener cannot tell from the name which string changed.
  s.NotifyListener("full.name", &l);
  ASSERT_EQ(2u, l.calls.size());
  for (const ListenerCall& c : l.calls) {
    EXPECT_EQ("", c.name);
    EXPECT_EQ(8, c.type);
    // The accented letters take two bytes each, so the listener receives five bytes for three
    // characters.
    EXPECT_EQ("\xC3\xA9t\xC3\xA9", c.value);
  }
}

}  // namespace
