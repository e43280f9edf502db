// The descriptor model, its flat handle form and its text dump.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "standin/descriptor.h"
#include "standin/error.h"

namespace standin {
namespace {

using pl::FourCC;

// One item of every type, a nested object and a reference with every form.
Descriptor EveryType() {
  Descriptor colour;
  colour.Put(FourCC("Rd  "), 255.0);
  colour.Put(FourCC("Grn "), 0.5);
  colour.Put(FourCC("Bl  "), -0.0);
  Descriptor outer;
  // The colour goes in only once it is filled. The items nest as Objc, then T, then the three
  // doubles, and the round trip test walks the same path to reach the sign of "Bl  ".
  outer.Put(FourCC("T   "), ObjectValue(FourCC("RGBC"), colour));
  Reference ref;
  ReferenceElement e;
  e.form = ReferenceElement::kEnumerated;
  e.desiredClass = FourCC("Lyr ");
  e.enumType = FourCC("Ordn");
  e.enumValue = FourCC("Trgt");
  ref.elements.push_back(e);
  // Starting again from an empty element keeps the enumType and enumValue of the previous form out
  // of this one. Each later form is reset the same way.
  e = ReferenceElement{};
  e.form = ReferenceElement::kName;
  e.desiredClass = FourCC("Lyr ");
  // The quotes and the line break would end a quoted text or its line if the dump wrote them raw,
  // and the last two bytes lie outside ASCII.
  e.name = "Layer \"1\"\n\xC3\xA9";
  ref.elements.push_back(e);
  e = ReferenceElement{};
  e.form = ReferenceElement::kOffset;
  e.desiredClass = FourCC("Dcmn");
  e.offset = -1;
  ref.elements.push_back(e);
  e = ReferenceElement{};
  e.form = ReferenceElement::kProperty;
  e.desiredClass = FourCC("Clr ");
  e.property = FourCC("FrgC");
  ref.elements.push_back(e);
  e = ReferenceElement{};
  e.form = ReferenceElement::kClass;
  e.desiredClass = FourCC("capp");
  ref.elements.push_back(e);

  Descriptor d;
  d.Put(PL_KEY_DRES, int32_t(5104));
  d.Put(FourCC("p000"), Text{"str:SelectedFilter=lup3::Vignette"});
  // The length of 4 is needed: built from the literal alone, the string would stop at the NUL and
  // hold just "a". The backslash at the end would swallow the closing quote of a dump that did not
  // escape it.
  d.Put(FourCC("P00:"), Text{std::string("a\0b\\", 4)});
  d.Put(FourCC("Opct"), UnitFloat{FourCC("#Prc"), 100.0});
  d.Put(FourCC("flt "), 0.1);
  d.Put(FourCC("big "), 1e300);
  d.Put(FourCC("Dplc"), true);
  d.Put(FourCC("Aply"), false);
  d.Put(FourCC("Usng"), Enumerated{FourCC("FlCn"), FourCC("Wht ")});
  d.Put(FourCC("Nw  "), ClassValue{FourCC("Chnl")});
  d.Put(FourCC("Objc"), ObjectValue(FourCC("Lyr "), outer));
  d.Put(FourCC("null"), ref);
  // INT32_MIN is the one value whose magnitude, 2147483648, does not fit an int32_t, so reading
  // the digits first and negating afterwards in 32 bits would fail here.
  d.Put(0x00010203u, int32_t(INT32_MIN));  // unprintable key
  return d;
}

TEST(Descriptor, PutReplacesInPlaceAndKeepsOrder) {
  Descriptor d;
  d.Put(PL_KEY_DRES, int32_t(4));
  d.Put(FourCC("p000"), Text{"int:a=1"});
  // The second Put of this key overwrites the item at index 0 instead of appending, so the count
  // stays 2.
  d.Put(PL_KEY_DRES, int32_t(5100));
  ASSERT_EQ(d.Count(), 2u);
  EXPECT_EQ(d.Items()[0].key, PL_KEY_DRES);
  EXPECT_EQ(d.GetInteger(PL_KEY_DRES), 5100);
  EXPECT_EQ(d.GetText(FourCC("p000")), "int:a=1");
  EXPECT_EQ(d.GetText(PL_KEY_DRES), std::nullopt) << "wrong type";
  EXPECT_EQ(d.GetInteger(FourCC("none")), std::nullopt);
  // A replacement may change the type of an item as well as its value.
  d.Put(PL_KEY_DRES, Text{"now a text"});
  EXPECT_EQ(d.Items()[0].type(), PL_TYPE_TEXT);
  EXPECT_TRUE(d.Erase(PL_KEY_DRES));
  EXPECT_FALSE(d.Erase(PL_KEY_DRES));
  EXPECT_EQ(d.Count(), 1u);
  // Keys after an erased item are still found, and replaced in their new place.
  d.Put(FourCC("p001"), Text{"int:b=2"});
  d.Put(FourCC("p002"), Text{"int:c=3"});
  // The items are p000, p001 and p002 here. Erasing the first moves p001 to index 0 and p002 to
  // index 1, so a position remembered from before would now point to the wrong item.
  EXPECT_TRUE(d.Erase(FourCC("p000")));
  EXPECT_EQ(d.GetText(FourCC("p002")), "int:c=3");
  d.Put(FourCC("p001"), Text{"int:b=5"});
  ASSERT_EQ(d.Count(), 2u);
  EXPECT_EQ(d.Items()[0].key, FourCC("p001"));
  EXPECT_EQ(d.GetText(FourCC("p001")), "int:b=5");
  d.Clear();
  EXPECT_FALSE(d.Has(FourCC("p001")));
}

TEST(Descriptor, FlatAndDumpRoundTrips) {
  const Descriptor d = EveryType();
  const std::vector<uint8_t> flat = SerializeDescriptor(d);
  EXPECT_EQ(ParseDescriptor(flat), d);

  const std::string dump = DumpDescriptor(d);
  const Descriptor parsed = ParseDescriptorDump(dump);
  EXPECT_EQ(parsed, d);
  // Text and bytes are compared as well as the descriptors, since equality of doubles alone cannot
  // tell -0.0 from 0.0.
  EXPECT_EQ(DumpDescriptor(parsed), dump);
  EXPECT_EQ(SerializeDescriptor(parsed), flat);
  // -0.0 keeps its sign through both forms.
  const auto& obj = std::get<ObjectValue>(parsed.Find(FourCC("Objc"))->value);
  const auto& inner = std::get<ObjectValue>(obj.descriptor->Find(FourCC("T   "))->value);
  EXPECT_TRUE(std::signbit(std::get<double>(inner.descriptor->Find(FourCC("Bl  "))->value)));
}

TEST(Descriptor, DumpFormat) {
  Descriptor d;
  d.Put(PL_KEY_DRES, int32_t(5104));
  d.Put(FourCC("p000"), Text{"str:SelectedFilter=lup3::Vignette"});
  d.Put(FourCC("Opct"), UnitFloat{FourCC("#Prc"), 100});
  Descriptor rgb;
  rgb.Put(FourCC("Rd  "), 0.25);
  d.Put(FourCC("T   "), ObjectValue(FourCC("RGBC"), rgb));
  d.Put(FourCC("Dplc"), true);
  // The key ends in a zero byte, so the dump gives the whole code in hex. In the text, the quote
  // and the backslash get a backslash, while the bytes 01 and E9 become \x with two digits.
  d.Put(0x41424300u, Text{"q\"\\\x01\xE9"});
  EXPECT_EQ(DumpDescriptor(d),
            "'dRes' intg 5104\n"
            "'p000' TEXT \"str:SelectedFilter=lup3::Vignette\"\n"
            "'Opct' untF '#Prc' 100\n"
            "'T   ' Objc 'RGBC' {\n"
            "  'Rd  ' doub 0.25\n"
            "}\n"
            "'Dplc' bool true\n"
            "0x41424300 TEXT \"q\\\"\\\\\\x01\\xE9\"\n");
  // Hand-written dumps may be spaced freely and give codes in hex.
  const Descriptor parsed = ParseDescriptorDump(
      "\n  'dRes'   intg -7\r\n0x70303030 TEXT \"\\x41b\"\n'null' refr []\n");
  EXPECT_EQ(parsed.GetInteger(PL_KEY_DRES), -7);
  // 0x70303030 is the code p000 in ASCII. The escape takes exactly two digits: \x41 gives A and
  // the b stays text, although b is a hex digit too.
  EXPECT_EQ(parsed.GetText(FourCC("p000")), "Ab");
  EXPECT_EQ(std::get<Reference>(parsed.Find(FourCC("null"))->value).elements.size(), 0u);
}

TEST(Descriptor, DumpErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"'dRes' intg 5104\n'p000' TEXT \"open", "line 2: unterminated text"},
      {"'dRes' intg 12x", "line 1: bad integer '12x'"},
      {"'dRes' intg 99999999999", "line 1: bad integer '99999999999'"},
      {"'dRes' long 1", "line 1: unknown type code 'long'"},
      {"'dRes' intg 1\n'dRes' intg 2", "line 2: key 'dRes' appears twice"},
      {"'dRe' intg 1", "line 1: a code is four characters in quotes"},
      {"dRes intg 1", "line 1: unexpected 'dRes'"},
      {"'T   ' Objc 'RGBC' {\n 'Rd  ' doub 1\n", "line 3: expected '}' or an item"},
      {"'b   ' bool yes", "line 1: expected true or false"},
      {"'t   ' TEXT \"\\q\"", "line 1: bad escape in text"},
      {"'r   ' refr [name 'Lyr ' \"a\" 'x   ']", "line 1: expected ',' or ']'"},
      {"'r   ' refr [index 'Lyr ' 1]", "line 1: unknown reference form 'index'"},
  };
  for (const Case& c : cases) {
    try {
      ParseDescriptorDump(c.text);
      // Reached only when the parser accepts the text. Without it, a case that throws nothing
      // would pass unnoticed.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const DataError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("descriptor text ") + c.message) << c.text;
    }
  }
}

TEST(Descriptor, CorruptFlatDataIsRejected) {
  const std::vector<uint8_t> flat = SerializeDescriptor(EveryType());
  // Every truncation of a valid descriptor is an error, never a partial read.
  for (size_t n = 0; n < flat.size(); ++n)
    EXPECT_THROW(ParseDescriptor(flat.data(), n), DataError) << "prefix of " << n << " bytes";
  // The opposite of a truncation: one byte left over after a complete descriptor must be refused
  // too.
  std::vector<uint8_t> extra = flat;
  extra.push_back(0);
  EXPECT_THROW(ParseDescriptor(extra), DataError);

  // Builds a flat descriptor by hand: magic at byte 0, item count at 4, key at 8, type at 12,
  // payload length at 16 and payload from 20. Passing another count makes the header promise more
  // items than the one that follows.
  auto item = [](uint32_t type, std::vector<uint8_t> payload, uint32_t count = 1) {
    std::vector<uint8_t> b = {'P', 'L', 'd', 's'};
    auto u32 = [&](uint32_t v) {
      // Writes the highest byte first: 0x01020304 is pushed as 1, 2, 3, 4.
      for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
    };
    u32(count);
    u32(FourCC("key "));
    u32(type);
    u32(uint32_t(payload.size()));
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
  };
  struct Case {
    std::vector<uint8_t> bytes;
    const char* why;
  };
  std::vector<uint8_t> lengthTooBig = item(PL_TYPE_TEXT, {'a'});
  // Byte 19 is the lowest byte of the payload length. The three above it are zero, so the length
  // changes from 1 to exactly 200.
  lengthTooBig[19] = 200;  // the item's length says 200 bytes, one follows
  std::vector<uint8_t> deep;  // an object nested 100 levels deep
  {
    Descriptor d;
    // Each pass wraps the result of the last one in a new object, leaving 100 objects around an
    // empty descriptor. Serializing this must succeed, as the depth limit is expected from the
    // parser.
    for (int i = 0; i < 100; ++i) {
      Descriptor outer;
      outer.Put(FourCC("in  "), ObjectValue(FourCC("cls "), d));
      d = outer;
    }
    deep = SerializeDescriptor(d);
  }
  // Each case breaks one rule and leaves the rest well-formed, so that the intended check is the
  // one that answers. The huge counts must be compared with the bytes left before anything is read
  // or reserved for them.
  const Case cases[] = {
      {{'P', 'L', 'd', 'x', 0, 0, 0, 0}, "bad magic"},
      {item(PL_TYPE_INTEGER, {0, 0, 0, 1}, 0x7FFFFFFF), "item count exceeds the data"},
      {lengthTooBig, "truncated item payload"},
      {item(PL_TYPE_BOOLEAN, {2}), "boolean is neither 0 nor 1"},
      {item(PL_TYPE_INTEGER, {0, 0, 1}), "truncated integer"},
      {item(PL_TYPE_INTEGER, {0, 0, 0, 1, 9}), "has extra bytes"},
      {item(FourCC("what"), {}), "unknown item type 'what'"},
      {item(PL_TYPE_REFERENCE, {0x10, 0, 0, 0}), "reference element count exceeds the data"},
      {item(PL_TYPE_REFERENCE, {0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 0}), "unknown reference form 9"},
      {item(PL_TYPE_REFERENCE, {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}),
       "truncated reference name"},
      {deep, "objects nested too deeply"},
  };
  for (const Case& c : cases) {
    try {
      ParseDescriptor(c.bytes);
      ADD_FAILURE() << "accepted: " << c.why;
    } catch (const DataError& e) {
      // Only a part of the message is compared, so the wording around the reason may change
      // freely.
      EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
    }
  }
}

TEST(Descriptor, FloatsKeepEveryBitThroughTheDump) {
  // One third needs 17 significant digits to come back unchanged, -2.5e-310 is below the smallest
  // normal double and has reduced precision, and the infinities have no digits at all.
  const double values[] = {0.1, 1.0 / 3, -2.5e-310, 1e300, std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  for (double v : values) {
    Descriptor d;
    d.Put(FourCC("doub"), v);
    EXPECT_EQ(ParseDescriptorDump(DumpDescriptor(d)), d) << DumpDescriptor(d);
  }
}

}  // namespace
}  // namespace standin
