/*
 * Keeps descriptors, ordered lists of keyed, typed values, and converts them to and from two
 * encodings: a big-endian byte form and a text dump. Writing in either form walks the items in
 * order and recurses into nested objects; each parser rebuilds a Descriptor through Put after
 * refusing duplicate keys. Both parsers report malformed input by throwing DataError and check
 * depth against kMaxDepth before entering an object. The payload writer, payload reader, dumper
 * and dump parser each branch on the value type, so a new alternative needs a branch in each and
 * an entry in TypeCodeOf.
 */
#include "standin/descriptor.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "standin/error.h"

namespace standin {

// ----------------------------------------------------------------------------- model

bool UnitFloat::operator==(const UnitFloat& o) const {
  // Bitwise, so that a NaN round-trips as equal and -0 differs from 0.
  return unit == o.unit && std::memcmp(&value, &o.value, sizeof value) == 0;
}

// A default object still owns an empty descriptor, so copying, comparing and writing can
// dereference the pointer without a null check.
ObjectValue::ObjectValue() : descriptor(std::make_unique<Descriptor>()) {}
ObjectValue::ObjectValue(uint32_t cls, Descriptor d)
    : classId(cls), descriptor(std::make_unique<Descriptor>(std::move(d))) {}
// Copies are deep: the two objects share no descriptor, and changing one leaves the other as it
// was.
ObjectValue::ObjectValue(const ObjectValue& o)
    : classId(o.classId), descriptor(std::make_unique<Descriptor>(*o.descriptor)) {}
// Moving leaves the source with a null descriptor. Until it is assigned again it must not be
// copied, compared or serialised, because those dereference the pointer.
ObjectValue::ObjectValue(ObjectValue&& o) noexcept = default;
ObjectValue& ObjectValue::operator=(const ObjectValue& o) {
  if (this != &o) {
    classId = o.classId;
    // The copy is finished before the old descriptor is freed, so o may even sit somewhere inside
    // that old descriptor. The self check just spares a needless copy.
    descriptor = std::make_unique<Descriptor>(*o.descriptor);
  }
  return *this;
}
ObjectValue& ObjectValue::operator=(ObjectValue&&) noexcept = default;
ObjectValue::~ObjectValue() = default;
bool ObjectValue::operator==(const ObjectValue& o) const {
  return classId == o.classId && *descriptor == *o.descriptor;
}

// Compares the fields that the form uses. Leftovers in the others, such as a name in an offset
// element, do not matter.
bool ReferenceElement::operator==(const ReferenceElement& o) const {
  if (form != o.form || desiredClass != o.desiredClass) return false;
  switch (form) {
    case kName: return name == o.name;
    case kOffset: return offset == o.offset;
    case kEnumerated: return enumType == o.enumType && enumValue == o.enumValue;
    case kProperty: return property == o.property;
    case kClass: return true;
  }
  // Reached when form holds a value outside the cases above; such an element compares unequal even
  // to itself.
  return false;
}

uint32_t TypeCodeOf(const DescriptorValue& value) {
  // Indexed by the variant's alternative number, so the order here must match the order of
  // alternatives in DescriptorValue. The assertion below checks the count, not the order.
  static const uint32_t kCodes[] = {PL_TYPE_INTEGER,    PL_TYPE_FLOAT, PL_TYPE_UNIT_FLOAT,
                                    PL_TYPE_TEXT,       PL_TYPE_BOOLEAN, PL_TYPE_ENUMERATED,
                                    PL_TYPE_CLASS,      PL_TYPE_OBJECT, PL_TYPE_REFERENCE};
  static_assert(std::variant_size_v<DescriptorValue> == sizeof kCodes / sizeof kCodes[0],
                "one type code per alternative");
  return kCodes[value.index()];
}

// index_ maps a key to its position in items_, which avoids a linear search. The result points
// into items_, so treat it as invalid after a later Put or Erase.
const DescriptorItem* Descriptor::Find(uint32_t key) const {
  const auto it = index_.find(key);
  return it == index_.end() ? nullptr : &items_[it->second];
}

// A key occurs at most once. Putting an existing key replaces its value, and possibly its type,
// but keeps its original position, which is the order seen when writing and dumping.
void Descriptor::Put(uint32_t key, DescriptorValue value) {
  const auto it = index_.find(key);
  if (it != index_.end()) {
    items_[it->second].value = std::move(value);
    return;
  }
  items_.push_back(DescriptorItem{key, std::move(value)});
  index_.emplace(key, items_.size() - 1);
}

bool Descriptor::Erase(uint32_t key) {
  const auto it = index_.find(key);
  if (it == index_.end()) return false;
  const size_t at = it->second;
  items_.erase(items_.begin() + std::ptrdiff_t(at));
  index_.erase(it);
  // Items behind the erased one have moved down by one place, and index_ must follow. With A at 0,
  // B at 1 and C at 2, erasing B leaves A at 0 and changes C to 1.
  for (auto& entry : index_)
    if (entry.second > at) --entry.second;
  return true;
}

// A missing key and a value of another type both give nullopt; a double is not converted. GetText
// below follows the same rule and returns a copy.
std::optional<int32_t> Descriptor::GetInteger(uint32_t key) const {
  const DescriptorItem* item = Find(key);
  if (!item || !std::holds_alternative<int32_t>(item->value)) return std::nullopt;
  return std::get<int32_t>(item->value);
}

std::optional<std::string> Descriptor::GetText(uint32_t key) const {
  const DescriptorItem* item = Find(key);
  if (!item || !std::holds_alternative<Text>(item->value)) return std::nullopt;
  return std::get<Text>(item->value).bytes;
}

// ----------------------------------------------------------------------------- flat form

namespace {

// Starts every descriptor in the flat form, nested ones included, since WriteFlat writes both.
constexpr char kFlatMagic[4] = {'P', 'L', 'd', 's'};
// Nested objects deeper than this are refused rather than recursed into.
constexpr int kMaxDepth = 64;

// Appends to a growing buffer. The buffer is public because WriteFlat goes back to fill in lengths
// after the payload is known.
class FlatWriter {
 public:
  // Most significant byte first, whatever the host's byte order: 0x01020304 becomes 01 02 03 04.
  void U32(uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
  }
  // Stores the bit pattern, high word first, so NaN payloads and the sign of zero survive. 1.0
  // becomes 3F F0 followed by six zero bytes.
  void F64(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    U32(uint32_t(bits >> 32));
    U32(uint32_t(bits));
  }
  void Bytes(const std::string& s) { out.insert(out.end(), s.begin(), s.end()); }
  std::vector<uint8_t> out;
};

void WriteFlat(FlatWriter& w, const Descriptor& d);

// Writes just the value; the key, type and length around it come from WriteFlat. ReadPayload must
// consume the same fields in the same order.
void WritePayload(FlatWriter& w, const DescriptorValue& v) {
  if (auto* i = std::get_if<int32_t>(&v)) {
    w.U32(uint32_t(*i));
  } else if (auto* f = std::get_if<double>(&v)) {
    w.F64(*f);
  } else if (auto* u = std::get_if<UnitFloat>(&v)) {
    w.U32(u->unit);
    w.F64(u->value);
  } else if (auto* t = std::get_if<Text>(&v)) {
    // No length of its own: the item length written by WriteFlat is the text length.
    w.Bytes(t->bytes);
  } else if (auto* b = std::get_if<bool>(&v)) {
    w.out.push_back(*b ? 1 : 0);
  } else if (auto* e = std::get_if<Enumerated>(&v)) {
    w.U32(e->type);
    w.U32(e->value);
  } else if (auto* c = std::get_if<ClassValue>(&v)) {
    w.U32(c->classId);
  } else if (auto* o = std::get_if<ObjectValue>(&v)) {
    w.U32(o->classId);
    WriteFlat(w, *o->descriptor);
  } else if (auto* r = std::get_if<Reference>(&v)) {
    w.U32(uint32_t(r->elements.size()));
    for (const ReferenceElement& e : r->elements) {
      w.U32(e.form);
      w.U32(e.desiredClass);
      switch (e.form) {
        case ReferenceElement::kName:
          // Unlike a text item, a name needs its own length, because further elements may follow
          // it in the same payload.
          w.U32(uint32_t(e.name.size()));
          w.Bytes(e.name);
          break;
        case ReferenceElement::kOffset: w.U32(uint32_t(e.offset)); break;
        case ReferenceElement::kEnumerated:
          w.U32(e.enumType);
          w.U32(e.enumValue);
          break;
        case ReferenceElement::kProperty: w.U32(e.property); break;
        // The desired class written above is all this form carries, which makes 8 bytes the
        // smallest element.
        case ReferenceElement::kClass: break;
      }
    }
  }
}

// Layout: magic, item count, then key, type, payload length and payload for each item. An empty
// descriptor takes 8 bytes; one with a single integer takes 8 + 12 + 4 = 24.
void WriteFlat(FlatWriter& w, const Descriptor& d) {
  w.out.insert(w.out.end(), kFlatMagic, kFlatMagic + 4);
  w.U32(uint32_t(d.Count()));
  for (const DescriptorItem& item : d.Items()) {
    w.U32(item.key);
    w.U32(item.type());
    // The payload size is unknown until it has been written, nested objects included, so four zero
    // bytes hold the place. An offset is kept, not a pointer, because the buffer may reallocate as
    // it grows.
    const size_t lengthAt = w.out.size();
    w.U32(0);
    WritePayload(w, item.value);
    // Subtracting 4 leaves the length field itself out of the count.
    const size_t length = w.out.size() - lengthAt - 4;
    if (length > UINT32_MAX) throw DataError("descriptor item too large to serialise");
    // Overwrites the placeholder in the byte order of U32: a length of 260 is stored as 00 00 01
    // 04.
    for (int k = 0; k < 4; ++k) w.out[lengthAt + k] = uint8_t(length >> (24 - 8 * k));
  }
}

// A bounds-checked cursor over bytes it does not own; the buffer must outlive the reader. Reads
// throw on truncation instead of returning partial values.
class FlatReader {
 public:
  FlatReader(const uint8_t* p, size_t n) : p_(p), end_(p + n) {}
  size_t Left() const { return size_t(end_ - p_); }
  [[noreturn]] static void Corrupt(const std::string& why) {
    throw DataError("descriptor data is corrupt: " + why);
  }
  void Need(size_t n, const char* what) const {
    // Compares sizes rather than advancing the pointer first, so a huge n from the data cannot
    // overflow the pointer arithmetic.
    if (Left() < n) Corrupt(std::string("truncated ") + what);
  }
  uint32_t U32(const char* what) {
    Need(4, what);
    // The high byte is widened to unsigned before the shift; as a plain int, a byte of 0x80 or
    // more shifted by 24 would not fit.
    uint32_t v = (uint32_t(p_[0]) << 24) | (uint32_t(p_[1]) << 16) | (uint32_t(p_[2]) << 8) | p_[3];
    p_ += 4;
    return v;
  }
  double F64(const char* what) {
    // The declarators are evaluated left to right, so the high word is read first, as F64 in the
    // writer stores it.
    uint64_t hi = U32(what), lo = U32(what);
    uint64_t bits = (hi << 32) | lo;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  std::string Bytes(size_t n, const char* what) {
    Need(n, what);
    std::string s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return s;
  }
  const uint8_t* Here() const { return p_; }
  // Does no check of its own: call Need for the same n first, as ReadFlat does.
  void Skip(size_t n) { p_ += n; }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

Descriptor ReadFlat(FlatReader& r, int depth);

// Decodes one payload through a reader limited to exactly its length, so a bad inner count or
// length cannot run into the next item.
DescriptorValue ReadPayload(uint32_t type, const uint8_t* data, size_t length, int depth) {
  FlatReader r(data, length);
  DescriptorValue v;
  switch (type) {
    case PL_TYPE_INTEGER: v = int32_t(r.U32("integer")); break;
    case PL_TYPE_FLOAT: v = r.F64("float"); break;
    case PL_TYPE_UNIT_FLOAT: {
      UnitFloat u;
      u.unit = r.U32("unit float");
      u.value = r.F64("unit float");
      v = u;
      break;
    }
    case PL_TYPE_TEXT: v = Text{r.Bytes(length, "text")}; break;
    case PL_TYPE_BOOLEAN: {
      std::string b = r.Bytes(1, "boolean");
      // Other values are refused, so each boolean has a single byte form.
      if (b[0] != 0 && b[0] != 1) FlatReader::Corrupt("boolean is neither 0 nor 1");
      v = b[0] == 1;
      break;
    }
    case PL_TYPE_ENUMERATED: {
      Enumerated e;
      e.type = r.U32("enumerated");
      e.value = r.U32("enumerated");
      v = e;
      break;
    }
    case PL_TYPE_CLASS: v = ClassValue{r.U32("class")}; break;
    case PL_TYPE_OBJECT: {
      uint32_t cls = r.U32("object class");
      // The top descriptor is read at depth 0, so 64 levels of objects are accepted and the 65th
      // is refused before the recursion.
      if (depth >= kMaxDepth) FlatReader::Corrupt("objects nested too deeply");
      v = ObjectValue(cls, ReadFlat(r, depth + 1));
      break;
    }
    case PL_TYPE_REFERENCE: {
      Reference ref;
      uint32_t n = r.U32("reference");
      // Each element takes at least 8 bytes, which bounds the count by the data at hand.
      if (n > r.Left() / 8) FlatReader::Corrupt("reference element count exceeds the data");
      for (uint32_t i = 0; i < n; ++i) {
        ReferenceElement e;
        uint32_t form = r.U32("reference element");
        e.desiredClass = r.U32("reference element");
        switch (form) {
          case ReferenceElement::kClass: break;
          case ReferenceElement::kName: {
            uint32_t len = r.U32("reference name");
            // Bytes checks len against what is left before it allocates, so an absurd length fails
            // without a large allocation.
            e.name = r.Bytes(len, "reference name");
            break;
          }
          case ReferenceElement::kOffset: e.offset = int32_t(r.U32("reference offset")); break;
          case ReferenceElement::kEnumerated:
            e.enumType = r.U32("reference enumerated");
            e.enumValue = r.U32("reference enumerated");
            break;
          case ReferenceElement::kProperty: e.property = r.U32("reference property"); break;
          default: FlatReader::Corrupt("unknown reference form " + std::to_string(form));
        }
        // The cast comes after the switch, whose default throws, so form can hold no unknown value
        // here.
        e.form = ReferenceElement::Form(form);
        ref.elements.push_back(std::move(e));
      }
      v = std::move(ref);
      break;
    }
    default: FlatReader::Corrupt("unknown item type " + FormatCode(type));
  }
  // A payload must be used up exactly. An integer item with length 6 reads 4 bytes, leaves 2 and
  // is refused.
  if (r.Left() != 0) FlatReader::Corrupt("item of type " + FormatCode(type) + " has extra bytes");
  return v;
}

// Reads one descriptor and leaves the reader just after it. What may follow is for the caller to
// decide: ParseDescriptor and ReadPayload both refuse leftovers.
Descriptor ReadFlat(FlatReader& r, int depth) {
  r.Need(4, "header");
  if (std::memcmp(r.Here(), kFlatMagic, 4) != 0) FlatReader::Corrupt("not a descriptor (bad magic)");
  r.Skip(4);
  uint32_t count = r.U32("item count");
  // Key, type and length take 12 bytes even when the payload is empty. With 30 bytes left, at most
  // 2 items can follow, so a count of 3 fails before the loop.
  if (count > r.Left() / 12) FlatReader::Corrupt("item count exceeds the data");
  Descriptor d;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t key = r.U32("item key");
    uint32_t type = r.U32("item type");
    uint32_t length = r.U32("item length");
    // Must come before ReadPayload, which takes the pointer and length as given.
    r.Need(length, "item payload");
    DescriptorValue v = ReadPayload(type, r.Here(), length, depth);
    r.Skip(length);
    // Put would silently overwrite the earlier value, so the duplicate has to be caught first.
    if (d.Has(key)) FlatReader::Corrupt("key " + FormatCode(key) + " appears twice");
    d.Put(key, std::move(v));
  }
  return d;
}

}  // namespace

std::vector<uint8_t> SerializeDescriptor(const Descriptor& d) {
  FlatWriter w;
  WriteFlat(w, d);
  // A member of a local is not moved implicitly on return; without the move the whole buffer would
  // be copied.
  return std::move(w.out);
}

Descriptor ParseDescriptor(const uint8_t* data, size_t size) {
  FlatReader r(data, size);
  Descriptor d = ReadFlat(r, 0);
  if (r.Left() != 0) FlatReader::Corrupt("bytes after the last item");
  return d;
}

// ----------------------------------------------------------------------------- text dump

namespace {

// Quote and backslash are excluded so that the quoted form stays unambiguous; codes holding them
// are shown in hex. A space is allowed.
bool CodeIsPrintable(uint32_t code) {
  for (int s = 24; s >= 0; s -= 8) {
    const unsigned char c = uint8_t(code >> s);
    if (c < 0x20 || c > 0x7E || c == '\'' || c == '\\') return false;
  }
  return true;
}

// to_chars without a precision gives the shortest digits that read back to the same finite value,
// independent of locale: 0.1 prints as 0.1. Its longest result is far below 64 characters.
std::string FormatDouble(double d) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, res.ptr);
}

// Escapes everything outside printable ASCII as two hex digits, so a text stays on one line: a
// newline becomes \x0A. The loop takes unsigned char so that bytes from 0x80 up compare as large,
// not negative.
std::string QuoteText(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string s = "\"";
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      s += '\\';
      s += char(c);
    } else if (c < 0x20 || c > 0x7E) {
      s += "\\x";
      s += kHex[c >> 4];
      s += kHex[c & 15];
    } else {
      s += char(c);
    }
  }
  return s + "\"";
}

// The four characters appear without quotes, which lets the parser read the type as a bare word
// and tell it from a key.
std::string FormatType(uint32_t type) {
  std::string s;
  for (int sh = 24; sh >= 0; sh -= 8) s += char(uint8_t(type >> sh));
  return s;
}

void DumpItems(std::string& out, const Descriptor& d, int indent);

// Elements come out as form, class, then the form's own fields; ParseReference expects this same
// order and these same words.
std::string FormatReference(const Reference& r) {
  std::string s = "[";
  for (size_t i = 0; i < r.elements.size(); ++i) {
    const ReferenceElement& e = r.elements[i];
    if (i) s += ", ";
    switch (e.form) {
      case ReferenceElement::kClass: s += "class " + FormatCode(e.desiredClass); break;
      case ReferenceElement::kName:
        s += "name " + FormatCode(e.desiredClass) + " " + QuoteText(e.name);
        break;
      case ReferenceElement::kOffset:
        s += "offset " + FormatCode(e.desiredClass) + " " + std::to_string(e.offset);
        break;
      case ReferenceElement::kEnumerated:
        s += "enum " + FormatCode(e.desiredClass) + " " + FormatCode(e.enumType) + " " +
             FormatCode(e.enumValue);
        break;
      case ReferenceElement::kProperty:
        s += "prop " + FormatCode(e.desiredClass) + " " + FormatCode(e.property);
        break;
    }
  }
  return s + "]";
}

// One item per line, except that an object spreads its items over further lines. The indentation
// is for readers; the parser skips it as white space.
void DumpItem(std::string& out, const DescriptorItem& item, int indent) {
  out.append(size_t(indent), ' ');
  out += FormatCode(item.key) + " " + FormatType(item.type()) + " ";
  const DescriptorValue& v = item.value;
  if (auto* i = std::get_if<int32_t>(&v)) {
    out += std::to_string(*i);
  } else if (auto* f = std::get_if<double>(&v)) {
    out += FormatDouble(*f);
  } else if (auto* u = std::get_if<UnitFloat>(&v)) {
    out += FormatCode(u->unit) + " " + FormatDouble(u->value);
  } else if (auto* t = std::get_if<Text>(&v)) {
    out += QuoteText(t->bytes);
  } else if (auto* b = std::get_if<bool>(&v)) {
    out += *b ? "true" : "false";
  } else if (auto* e = std::get_if<Enumerated>(&v)) {
    out += FormatCode(e->type) + " " + FormatCode(e->value);
  } else if (auto* c = std::get_if<ClassValue>(&v)) {
    out += FormatCode(c->classId);
  } else if (auto* o = std::get_if<ObjectValue>(&v)) {
    out += FormatCode(o->classId) + " {\n";
    DumpItems(out, *o->descriptor, indent + 2);
    // Puts the closing brace under the start of the object's own line, since the nested items were
    // indented two further.
    out.append(size_t(indent), ' ');
    out += "}";
  } else if (auto* r = std::get_if<Reference>(&v)) {
    out += FormatReference(*r);
  }
  out += "\n";
}

void DumpItems(std::string& out, const Descriptor& d, int indent) {
  for (const DescriptorItem& item : d.Items()) DumpItem(out, item, indent);
}

// Tokens of the dump: codes, texts, punctuation and bare words (type codes, numbers, names).
struct Token {
  enum Kind { kEnd, kCode, kText, kWord, kPunct } kind = kEnd;
  std::string text;   // word, text bytes or punctuation
  uint32_t code = 0;  // kCode
  // Line on which the token starts, used in error messages.
  int line = 0;
};

// Recursive descent with one token of lookahead: tok_ is the next token not yet consumed, and each
// parse method leaves it on the first token after its own construct.
class DumpParser {
 public:
  explicit DumpParser(const std::string& s) : s_(s) { Advance(); }

  Descriptor ParseAll() {
    Descriptor d = ParseItems(0);
    // ParseItems stops at the first token that is not a code, so a stray brace or word at top
    // level is caught here.
    if (tok_.kind != Token::kEnd) Fail("unexpected '" + tok_.text + "'");
    return d;
  }

 private:
  [[noreturn]] void Fail(const std::string& why) const {
    throw DataError("descriptor text line " + std::to_string(tok_.line) + ": " + why);
  }

  static bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }
  // Expects a character that passed IsHex. Setting bit 0x20 folds capitals to lower case, so 'B'
  // becomes 'b' and yields 1 + 10 = 11.
  static int HexValue(char c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
  }

  void Advance() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' ||
                                s_[pos_] == '\r')) {
      if (s_[pos_] == '\n') ++line_;
      ++pos_;
    }
    tok_ = Token{};
    // Set before any check below, so that Fail names the line of the token being read.
    tok_.line = line_;
    if (pos_ >= s_.size()) return;
    const char c = s_[pos_];
    if (c == '\'') {
      // A quoted code is exactly six characters, so the closing quote is looked for at a fixed
      // place: 'abcd' gives 0x61626364.
      if (pos_ + 5 >= s_.size() || s_[pos_ + 5] != '\'') Fail("a code is four characters in quotes");
      uint32_t code = 0;
      for (int k = 1; k <= 4; ++k) {
        const unsigned char b = uint8_t(s_[pos_ + k]);
        if (b < 0x20 || b > 0x7E) Fail("a quoted code holds printable characters only");
        code = (code << 8) | b;
      }
      tok_.kind = Token::kCode;
      tok_.code = code;
      tok_.text = s_.substr(pos_, 6);
      pos_ += 6;
      return;
    }
    if (c == '"') {
      ++pos_;
      std::string bytes;
      for (;;) {
        // A raw line break ends the text as an error; QuoteText writes line breaks as escapes.
        if (pos_ >= s_.size() || s_[pos_] == '\n') Fail("unterminated text");
        const char b = s_[pos_++];
        if (b == '"') break;
        if (b != '\\') {
          bytes += b;
          continue;
        }
        if (pos_ >= s_.size()) Fail("unterminated text");
        const char e = s_[pos_++];
        if (e == '"' || e == '\\') {
          bytes += e;
        } else if (e == 'x' && pos_ + 1 < s_.size() && IsHex(s_[pos_]) && IsHex(s_[pos_ + 1])) {
          bytes += char(HexValue(s_[pos_]) * 16 + HexValue(s_[pos_ + 1]));
          pos_ += 2;
        } else {
          Fail("bad escape in text");
        }
      }
      tok_.kind = Token::kText;
      tok_.text = std::move(bytes);
      return;
    }
    if (c == '{' || c == '}' || c == '[' || c == ']' || c == ',') {
      tok_.kind = Token::kPunct;
      tok_.text = std::string(1, c);
      ++pos_;
      return;
    }
    // Whatever is left runs up to white space, a quote or punctuation. Signs, points and exponents
    // stay inside, so -1.5e-3 is one word.
    const size_t start = pos_;
    while (pos_ < s_.size() && !std::strchr(" \t\r\n'\"{}[],", s_[pos_])) ++pos_;
    tok_.kind = Token::kWord;
    tok_.text = s_.substr(start, pos_ - start);
    // Codes may also be written 0x followed by hex digits.
    if (tok_.text.size() > 2 && tok_.text.size() <= 10 && tok_.text[0] == '0' &&
        (tok_.text[1] == 'x' || tok_.text[1] == 'X')) {
      // The length limit allows at most 8 digits, which fit 32 bits. 0x1F becomes the code 31;
      // 0xZZ stays a word. Hence Integer does not accept hex numbers, as they arrive here as
      // codes.
      uint32_t code = 0;
      bool ok = true;
      for (size_t k = 2; k < tok_.text.size(); ++k) {
        ok = ok && IsHex(tok_.text[k]);
        if (ok) code = (code << 4) | uint32_t(HexValue(tok_.text[k]));
      }
      if (ok) {
        tok_.kind = Token::kCode;
        tok_.code = code;
      }
    }
  }

  bool IsPunct(char c) const { return tok_.kind == Token::kPunct && tok_.text[0] == c; }

  uint32_t Code(const char* what) {
    if (tok_.kind != Token::kCode) Fail(std::string("expected ") + what);
    uint32_t code = tok_.code;
    Advance();
    return code;
  }

  std::string Word(const char* what) {
    if (tok_.kind != Token::kWord) Fail(std::string("expected ") + what);
    std::string w = tok_.text;
    Advance();
    return w;
  }

  std::string TextValue() {
    if (tok_.kind != Token::kText) Fail("expected a quoted text");
    std::string t = tok_.text;
    Advance();
    return t;
  }

  // The whole word must be used: 12x fails because x is left over, and 2147483648 fails because it
  // is out of range.
  int32_t Integer() {
    const std::string w = Word("an integer");
    int32_t v = 0;
    auto res = std::from_chars(w.data(), w.data() + w.size(), v);
    if (res.ec != std::errc() || res.ptr != w.data() + w.size()) Fail("bad integer '" + w + "'");
    return v;
  }

  double Double() {
    const std::string w = Word("a number");
    double v = 0;
    auto res = std::from_chars(w.data(), w.data() + w.size(), v);
    if (res.ec != std::errc() || res.ptr != w.data() + w.size()) Fail("bad number '" + w + "'");
    return v;
  }

  // Reads items while a key follows. The token that ends the list is left in place for the caller,
  // which wants either a closing brace or the end of the text.
  Descriptor ParseItems(int depth) {
    Descriptor d;
    while (tok_.kind == Token::kCode) {
      const uint32_t key = tok_.code;
      const int line = tok_.line;
      Advance();
      DescriptorValue v = ParseValue(depth);
      if (d.Has(key)) {
        // The lookahead has already passed the value, so the key's line is put back to make the
        // message point at the repeated key.
        tok_.line = line;
        Fail("key " + FormatCode(key) + " appears twice");
      }
      d.Put(key, std::move(v));
    }
    return d;
  }

  DescriptorValue ParseValue(int depth) {
    const std::string type = Word("a type code");
    if (type == "intg") return Integer();
    if (type == "doub") return Double();
    if (type == "untF") {
      UnitFloat u;
      u.unit = Code("a unit code");
      u.value = Double();
      return u;
    }
    if (type == "TEXT") return Text{TextValue()};
    if (type == "bool") {
      const std::string w = Word("true or false");
      if (w != "true" && w != "false") Fail("expected true or false");
      return w == "true";
    }
    if (type == "enum") {
      Enumerated e;
      e.type = Code("an enumeration type");
      e.value = Code("an enumeration value");
      return e;
    }
    if (type == "clss") return ClassValue{Code("a class code")};
    if (type == "Objc") {
      const uint32_t cls = Code("an object class");
      if (!IsPunct('{')) Fail("expected '{'");
      // Same limit and counting as ReadPayload, checked before the recursion.
      if (depth >= kMaxDepth) Fail("objects nested too deeply");
      Advance();
      Descriptor inner = ParseItems(depth + 1);
      if (!IsPunct('}')) Fail("expected '}' or an item");
      Advance();
      return ObjectValue(cls, std::move(inner));
    }
    if (type == "refr") return ParseReference();
    Fail("unknown type code '" + type + "'");
  }

  Reference ParseReference() {
    if (!IsPunct('[')) Fail("expected '['");
    Advance();
    Reference r;
    while (!IsPunct(']')) {
      // A comma is required before each element but the first. After a comma another element must
      // follow, so a trailing comma fails at Word below.
      if (!r.elements.empty()) {
        if (!IsPunct(',')) Fail("expected ',' or ']'");
        Advance();
      }
      ReferenceElement e;
      const std::string form = Word("a reference form");
      e.desiredClass = Code("a class code");
      if (form == "class") {
        e.form = ReferenceElement::kClass;
      } else if (form == "name") {
        e.form = ReferenceElement::kName;
        e.name = TextValue();
      } else if (form == "offset") {
        e.form = ReferenceElement::kOffset;
        e.offset = Integer();
      } else if (form == "enum") {
        e.form = ReferenceElement::kEnumerated;
        e.enumType = Code("an enumeration type");
        e.enumValue = Code("an enumeration value");
      } else if (form == "prop") {
        e.form = ReferenceElement::kProperty;
        e.property = Code("a property key");
      } else {
        Fail("unknown reference form '" + form + "'");
      }
      r.elements.push_back(std::move(e));
    }
    Advance();
    return r;
  }

  // A reference, not a copy: the text must outlive the parser. ParseDescriptorDump meets this by
  // finishing within one expression.
  const std::string& s_;
  size_t pos_ = 0;
  int line_ = 1;
  Token tok_;
};

}  // namespace

// Printable codes appear in quotes, others as 0x and eight hex digits, as 1 gives 0x00000001.
// Advance turns both spellings into a code token, so keys survive a dump and reparse.
std::string FormatCode(uint32_t code) {
  if (CodeIsPrintable(code)) {
    std::string s = "'";
    for (int sh = 24; sh >= 0; sh -= 8) s += char(uint8_t(code >> sh));
    return s + "'";
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", code);
  return buf;
}

std::string DumpDescriptor(const Descriptor& d) {
  std::string out;
  DumpItems(out, d, 0);
  return out;
}

Descriptor ParseDescriptorDump(const std::string& text) { return DumpParser(text).ParseAll(); }

}  // namespace standin
