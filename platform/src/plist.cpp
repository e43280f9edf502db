// XML property lists through expat; atomic file writes.
#include "pl/plist.h"

#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace pl {

// ---------------------------------------------------------------------------------------------
// Values

Plist::Plist() = default;

// A default-constructed value already is an empty dict, so code that never fills a Plist can still
// look keys up in it.
Plist Plist::Dict() { return Plist(); }

Plist Plist::Array() {
  Plist p;
  p.type_ = Type::Array;
  return p;
}

Plist Plist::String(std::string value) {
  Plist p;
  p.type_ = Type::String;
  p.string_ = std::move(value);
  return p;
}

Plist Plist::Integer(int64_t value) {
  Plist p;
  p.type_ = Type::Integer;
  p.integer_ = value;
  return p;
}

// Shares integer_ with the integers, as 0 or 1. type_ keeps them apart, so AsInteger() on a bool
// gives 0 and not its stored value.
Plist Plist::Bool(bool value) {
  Plist p;
  p.type_ = Type::Bool;
  p.integer_ = value ? 1 : 0;
  return p;
}

// Returns a reference, so the fallback has to be a static that outlives the call.
const std::string& Plist::AsString() const {
  static const std::string empty;
  return type_ == Type::String ? string_ : empty;
}

int64_t Plist::AsInteger() const { return type_ == Type::Integer ? integer_ : 0; }
bool Plist::AsBool() const { return type_ == Type::Bool && integer_ != 0; }

size_t Plist::Size() const {
  return (type_ == Type::Array || type_ == Type::Dict) ? items_.size() : 0;
}

// Throws for a dict as well as for a bad index: dict entries are reached by key only.
const Plist& Plist::At(size_t index) const {
  if (type_ != Type::Array || index >= items_.size()) throw std::out_of_range("Plist::At");
  return items_[index];
}

Plist& Plist::At(size_t index) {
  if (type_ != Type::Array || index >= items_.size()) throw std::out_of_range("Plist::At");
  return items_[index];
}

// Does nothing on a value that is not an array.
void Plist::Append(Plist value) {
  if (type_ == Type::Array) items_.push_back(std::move(value));
}

// The pointer leads into items_. Adding or erasing an entry can move the items, so do not keep it
// across such a change.
const Plist* Plist::Find(const std::string& key) const {
  if (type_ != Type::Dict) return nullptr;
  const auto at = index_.find(key);
  return at == index_.end() ? nullptr : &items_[at->second];
}

// Reuses the const lookup; casting const away is legal because this object is not const here.
Plist* Plist::Find(const std::string& key) {
  return const_cast<Plist*>(static_cast<const Plist*>(this)->Find(key));
}

// A dict is kept in two parallel vectors, keys_ and items_, with index_ mapping each key to its
// position. Replacing a value keeps its place in the order; a new key goes to the end.
void Plist::Set(const std::string& key, Plist value) {
  if (type_ != Type::Dict) return;
  if (Plist* existing = Find(key)) {
    *existing = std::move(value);
    return;
  }
  // Must come before the push, while keys_.size() is still the position the new entry will take.
  index_.emplace(key, keys_.size());
  keys_.push_back(key);
  items_.push_back(std::move(value));
}

bool Plist::Erase(const std::string& key) {
  if (type_ != Type::Dict) return false;
  const auto at = index_.find(key);
  if (at == index_.end()) return false;
  const size_t i = at->second;
  index_.erase(at);
  keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(i));
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
  // The entries behind the gap moved down by one, so their positions are corrected: erasing b from
  // a, b, c changes c from 2 to 1. The cost grows with the number of entries behind the erased
  // one.
  for (size_t k = i; k < keys_.size(); ++k) index_[keys_[k]] = k;
  return true;
}

// The fallback covers a value of another type as well as a missing key; nothing is converted.
// GetInteger and GetBool do the same.
std::string Plist::GetString(const std::string& key, const std::string& fallback) const {
  const Plist* v = Find(key);
  return (v && v->IsString()) ? v->string_ : fallback;
}

int64_t Plist::GetInteger(const std::string& key, int64_t fallback) const {
  const Plist* v = Find(key);
  return (v && v->IsInteger()) ? v->integer_ : fallback;
}

bool Plist::GetBool(const std::string& key, bool fallback) const {
  const Plist* v = Find(key);
  return (v && v->IsBool()) ? v->integer_ != 0 : fallback;
}

// Dicts compare in order, so the same pairs inserted in a different order are unequal. index_
// follows from keys_ and needs no comparison.
bool Plist::operator==(const Plist& other) const {
  if (type_ != other.type_) return false;
  switch (type_) {
    case Type::String: return string_ == other.string_;
    case Type::Integer:
    case Type::Bool: return integer_ == other.integer_;
    case Type::Array: return items_ == other.items_;
    case Type::Dict: return keys_ == other.keys_ && items_ == other.items_;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

// The open element that holds no other element. At most one is open at a time, since Start refuses
// an element inside a value.
enum class Leaf { None, Key, String, Integer, True, False };

// An open dict or array. In a dict, hasKey is set from the end of a <key> until its value is
// attached.
struct Frame {
  Plist value;
  std::string key;
  bool hasKey = false;
};

// Builds the value tree from expat's callbacks: Start opens containers and leaves, Text collects
// characters, and End completes a value and passes it to Attach. Once error is set, the handlers
// do nothing more.
struct Reader {
  XML_Parser parser = nullptr;
  // Stays true after </plist>, whereas inPlist is true only between the tags.
  bool sawPlist = false;
  bool inPlist = false;
  bool haveRoot = false;
  Plist root;
  std::vector<Frame> stack;  // open dictionaries and arrays
  Leaf leaf = Leaf::None;
  std::string text;
  std::string error;

  // Keeps the first message, as later ones would only follow from it. expat may still deliver some
  // callbacks after being stopped, which is why the handlers check error themselves.
  void Fail(const std::string& message) {
    if (!error.empty()) return;
    error = "line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ": " + message;
    XML_StopParser(parser, XML_FALSE);
  }

  // Puts a finished value where it belongs: it becomes the root if nothing is open, the next array
  // item, or the value of the pending key, which is thereby used up.
  void Attach(Plist value) {
    if (stack.empty()) {
      if (haveRoot) return Fail("plist holds more than one value");
      root = std::move(value);
      haveRoot = true;
      return;
    }
    Frame& top = stack.back();
    if (top.value.IsArray()) {
      top.value.Append(std::move(value));
    } else if (!top.hasKey) {
      Fail("dict value without a key");
    } else {
      top.value.Set(top.key, std::move(value));
      top.hasKey = false;
    }
  }

  // The order of checks matters: an open leaf refuses any child first, then the <plist> wrapper is
  // required, and only then are value elements recognized.
  void Start(const char* name) {
    if (!error.empty()) return;
    if (leaf != Leaf::None) return Fail(std::string("element <") + name + "> inside a value");
    const std::string n(name);
    if (!inPlist) {
      if (n != "plist" || sawPlist) return Fail("expected <plist>, found <" + n + ">");
      sawPlist = inPlist = true;
      return;
    }
    if (n == "dict" || n == "array") {
      // Exactly kMaxDepth containers may be open at once. The limit also bounds the recursion of
      // code that walks the parsed tree, such as WriteValue.
      if (static_cast<int>(stack.size()) >= Plist::kMaxDepth) return Fail("nesting too deep");
      Frame f;
      f.value = n == "dict" ? Plist::Dict() : Plist::Array();
      stack.push_back(std::move(f));
      return;
    }
    if (n == "key") {
      if (stack.empty() || !stack.back().value.IsDict()) return Fail("<key> outside a dict");
      // Catches <key>a</key><key>b</key>, where the second key would silently replace the first.
      if (stack.back().hasKey) return Fail("two keys without a value between them");
      leaf = Leaf::Key;
    } else if (n == "string") {
      leaf = Leaf::String;
    } else if (n == "integer") {
      leaf = Leaf::Integer;
    } else if (n == "true") {
      leaf = Leaf::True;
    } else if (n == "false") {
      leaf = Leaf::False;
    } else {
      return Fail("unsupported element <" + n + ">");
    }
    // Drops the characters of the previous leaf, which would otherwise run into this one.
    text.clear();
  }

  void End(const char* name) {
    if (!error.empty()) return;
    const std::string n(name);
    if (n == "plist") {
      if (!haveRoot) return Fail("plist holds no value");
      inPlist = false;
      return;
    }
    if (n == "dict" || n == "array") {
      // expat has already checked that the tags match, so a frame is open here. It is popped
      // before Attach, which must find the parent container on top of the stack.
      Frame f = std::move(stack.back());
      stack.pop_back();
      // A dict that closes with a key still waiting is refused rather than losing that key.
      if (f.hasKey) return Fail("key \"" + f.key + "\" has no value");
      return Attach(std::move(f.value));
    }
    // The leaf is closed before its value is handled, so that the next element is not taken for a
    // child of it.
    const Leaf done = leaf;
    leaf = Leaf::None;
    switch (done) {
      case Leaf::Key:
        stack.back().key = text;
        stack.back().hasKey = true;
        return;
      case Leaf::String: return Attach(Plist::String(text));
      case Leaf::Integer: {
        int64_t v = 0;
        if (!ParseInteger(text, &v)) return Fail("bad integer \"" + text + "\"");
        return Attach(Plist::Integer(v));
      }
      case Leaf::True: return Attach(Plist::Bool(true));
      case Leaf::False: return Attach(Plist::Bool(false));
      case Leaf::None: return;
    }
  }

  // expat may deliver one run of text in several pieces, so they are appended. Elsewhere only
  // white space passes, and that includes the inside of <true> and <false>.
  void Text(const char* s, int len) {
    if (!error.empty()) return;
    if (leaf == Leaf::Key || leaf == Leaf::String || leaf == Leaf::Integer) {
      text.append(s, static_cast<size_t>(len));
      return;
    }
    for (int i = 0; i < len; ++i) {
      if (!IsXmlSpace(s[i])) return Fail("text outside a value");
    }
  }

  static bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

  // Decimal, optional sign, surrounding white space allowed; must fit 64 bits.
  static bool ParseInteger(const std::string& s, int64_t* out) {
    size_t i = 0, end = s.size();
    while (i < end && IsXmlSpace(s[i])) ++i;
    while (end > i && IsXmlSpace(s[end - 1])) --end;
    bool negative = false;
    if (i < end && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    // Nothing but white space, or a sign without digits, is not a number.
    if (i == end) return false;
    // Accumulate as a negative number so that INT64_MIN fits.
    int64_t v = 0;
    for (; i < end; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      const int d = s[i] - '0';
      // Tests for overflow before it can happen; the division rounds toward zero. With v at
      // -922337203685477580, a digit of 8 still fits and reaches INT64_MIN, while a 9 is refused.
      if (v < (INT64_MIN + d) / 10) return false;
      v = v * 10 - d;
    }
    if (!negative) {
      // The positive range ends one earlier, so 9223372036854775808 without a minus sign has no
      // int64_t value.
      if (v == INT64_MIN) return false;
      v = -v;
    }
    *out = v;
    return true;
  }

  // expat calls plain functions; self is the Reader registered with XML_SetUserData.
  static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char**) {
    static_cast<Reader*>(self)->Start(name);
  }
  static void XMLCALL OnEnd(void* self, const XML_Char* name) {
    static_cast<Reader*>(self)->End(name);
  }
  static void XMLCALL OnText(void* self, const XML_Char* s, int len) {
    static_cast<Reader*>(self)->Text(s, len);
  }
};

// Owns the expat parser and the Reader it reports to. Call Feed until the last chunk or the first
// failure, then Finish once, since it moves the root out.
class Parser {
 public:
  Parser() : parser_(XML_ParserCreate("UTF-8")) {
    if (parser_ == nullptr) throw std::bad_alloc();
    reader_.parser = parser_;
    // expat keeps this address, so the object must stay in place; this is why copying is deleted
    // below.
    XML_SetUserData(parser_, &reader_);
    XML_SetElementHandler(parser_, Reader::OnStart, Reader::OnEnd);
    XML_SetCharacterDataHandler(parser_, Reader::OnText);
  }
  ~Parser() { XML_ParserFree(parser_); }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  bool Feed(const char* data, size_t len, bool last) {
    // XML_Parse takes its length as an int, so a larger size would be cut by the cast.
    if (len > static_cast<size_t>(INT32_MAX)) {
      reader_.error = "document too large";
      return false;
    }
    if (XML_Parse(parser_, data, static_cast<int>(len), last ? XML_TRUE : XML_FALSE) ==
        XML_STATUS_OK) {
      return true;
    }
    // If a handler stopped the parse, its message is already set and says more than expat's own
    // text about an aborted parse.
    if (reader_.error.empty()) {
      reader_.error = "line " + std::to_string(XML_GetCurrentLineNumber(parser_)) + ": " +
                      XML_ErrorString(XML_GetErrorCode(parser_));
    }
    return false;
  }

  bool Finish(Plist* out, std::string* error) {
    if (reader_.error.empty() && !reader_.haveRoot) reader_.error = "no plist value";
    if (!reader_.error.empty()) {
      if (error) *error = reader_.error;
      return false;
    }
    *out = std::move(reader_.root);
    return true;
  }

  const std::string& error() const { return reader_.error; }

 private:
  XML_Parser parser_;
  Reader reader_;
};

}  // namespace

bool Plist::Parse(const std::string& xml, Plist* out, std::string* error) {
  Parser parser;
  // The result of Feed can be ignored, since Finish reports the error it stored. On failure *out
  // keeps its old value.
  parser.Feed(xml.data(), xml.size(), true);
  return parser.Finish(out, error);
}

bool Plist::ReadFile(const std::string& path, Plist* out, std::string* error) {
  const auto fail = [&](const std::string& what) {
    if (error) *error = path + ": " + what;
    return false;
  };
  // Non-blocking, so that a FIFO or a device left under the name is refused, not waited on.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  struct stat st {};
  // Checks the open descriptor and not the path, so the file tested is the one that gets read,
  // even if the name is replaced meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return fail("not a regular file");
  }
  if (st.st_size > kMaxFileBytes) {
    close(fd);
    return fail("too large");
  }
  Parser parser;
  char buf[65536];
  bool ok = true;
  int64_t total = 0;
  while (ok) {
    const ssize_t got = read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      close(fd);
      return fail("read error");
    }
    // The size is counted again while reading, because the file may have grown since fstat.
    total += got;
    if (total > kMaxFileBytes) {
      close(fd);
      return fail("too large");
    }
    // At the end of the file read returns 0, and this empty last chunk tells expat that the
    // document is complete. A file cut off in the middle is reported at that point.
    ok = parser.Feed(buf, static_cast<size_t>(got), got == 0);
    if (got == 0) break;
  }
  close(fd);
  // A failed Feed also ends the loop and arrives here, where its stored message gets the path put
  // in front.
  if (!parser.Finish(out, error)) {
    if (error) *error = path + ": " + *error;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

// Appends `s` escaped for XML character data; false when it holds something XML 1.0 cannot
// carry (invalid UTF-8, a control character, U+FFFE, U+FFFF).
bool AppendEscaped(const std::string& s, std::string* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      switch (c) {
        case '&': *out += "&amp;"; break;
        case '<': *out += "&lt;"; break;
        case '>': *out += "&gt;"; break;
        case '\r': *out += "&#13;"; break;  // a raw CR would come back as LF
        case '\t':
        case '\n': *out += static_cast<char>(c); break;
        default:
          // Of the control characters below 0x20, only tab, LF and CR can stand in XML 1.0, and
          // they are handled above.
          if (c < 0x20) return false;
          *out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    size_t len;
    uint32_t cp;
    // The lead byte gives the length and the top bits of the code point. For C3 A9 the length is 2
    // and cp starts as 3; the loop below adds 0x29 and gets 0xE9.
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the string is refused before its missing bytes are read.
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Smallest code point that needs each length, indexed by len. It refuses overlong forms: C0 AF
    // decodes to 0x2F, which is below 0x80. The surrogates D800 to DFFF are no characters and are
    // refused too.
    static const uint32_t kMinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMinForLength[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ||
        cp == 0xFFFE || cp == 0xFFFF) {
      return false;
    }
    out->append(s, i, len);
    i += len;
  }
  return true;
}

// Appends one value and, by recursion, all that it holds. On false *out keeps a partial document,
// so the caller has to discard it.
bool WriteValue(const Plist& v, int depth, std::string* out) {
  const std::string indent(static_cast<size_t>(depth), '\t');
  switch (v.type()) {
    case Plist::Type::String:
      *out += indent + "<string>";
      if (!AppendEscaped(v.AsString(), out)) return false;
      *out += "</string>\n";
      return true;
    case Plist::Type::Integer:
      *out += indent + "<integer>" + std::to_string(v.AsInteger()) + "</integer>\n";
      return true;
    case Plist::Type::Bool:
      *out += indent + (v.AsBool() ? "<true/>\n" : "<false/>\n");
      return true;
    case Plist::Type::Array:
      if (v.Size() == 0) {
        *out += indent + "<array/>\n";
        return true;
      }
      *out += indent + "<array>\n";
      for (size_t i = 0; i < v.Size(); ++i) {
        if (!WriteValue(v.At(i), depth + 1, out)) return false;
      }
      *out += indent + "</array>\n";
      return true;
    case Plist::Type::Dict:
      if (v.Size() == 0) {
        *out += indent + "<dict/>\n";
        return true;
      }
      *out += indent + "<dict>\n";
      // Goes through the keys in insertion order, so reading a file and writing it again keeps the
      // order of its entries.
      for (const std::string& key : v.Keys()) {
        *out += indent + "\t<key>";
        if (!AppendEscaped(key, out)) return false;
        *out += "</key>\n";
        // Find cannot return null here, because the key comes from this same dict.
        if (!WriteValue(*v.Find(key), depth + 1, out)) return false;
      }
      *out += indent + "</dict>\n";
      return true;
  }
  return false;
}

// write may take only part of the data, so the loop continues behind what was accepted. On failure
// errno is left set for the caller's message.
bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// Builds into a local string, so *xml is unchanged on failure.
bool Plist::ToXml(std::string* xml, std::string* error) const {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<plist version=\"1.0\">\n";
  if (!WriteValue(*this, 0, &out)) {
    if (error) *error = "a key or string holds a character a plist file cannot carry";
    return false;
  }
  out += "</plist>\n";
  *xml = std::move(out);
  return true;
}

// Builds the whole document in memory before touching the disk, then writes it to a temporary file
// and renames that over the target. A failure before the rename leaves the old file as it was.
bool Plist::WriteFile(const std::string& path, std::string* error, int64_t maxBytes) const {
  std::string xml;
  if (!ToXml(&xml, error)) return false;
  // A file its reader refuses would lose everything in it, the old values included.
  if (maxBytes < 0 || xml.size() > uint64_t(maxBytes)) {
    if (error)
      *error = path + ": it would be over " + std::to_string(maxBytes) + " bytes and could not be read again";
    return false;
  }

  auto fail = [&](const std::string& what) {
    if (error) *error = path + ": " + what + ": " + std::strerror(errno);
    return false;
  };

  // A fresh temporary name beside the target, created exclusively so nothing is followed or
  // overwritten.
  static std::atomic<unsigned> counter{0};
  std::string tmp;
  int fd = -1;
  // Only a name that already exists is worth another try; any other error, such as a missing
  // folder, would come back each time.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // The process id separates processes and the atomic counter separates threads and attempts
    // within one.
    tmp = path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(counter++);
    fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return fail("cannot create a temporary file");

  // Replacing a file keeps its permissions.
  struct stat st {};
  // fchmod is not subject to the umask, so the old mode is carried over exactly. A new file keeps
  // the mode that open gave it, 0666 less the umask.
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd, st.st_mode & 07777);

  // fsync comes before the rename, so that the target's name is not given to contents still
  // waiting to be stored.
  if (!WriteAll(fd, xml) || fsync(fd) != 0) {
    // close and unlink may overwrite errno, and fail builds its message from it.
    const int saved = errno;
    close(fd);
    unlink(tmp.c_str());
    errno = saved;
    return fail("write failed");
  }
  // Some file systems report a failed write only at close, so its result counts before the old
  // file is replaced.
  if (close(fd) != 0) {
    const int saved = errno;
    unlink(tmp.c_str());
    errno = saved;
    return fail("write failed");
  }
  // rename switches the name in one step: another process opening the path finds either the old
  // file or the complete new one.
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    const int saved = errno;
    unlink(tmp.c_str());
    errno = saved;
    return fail("cannot replace the file");
  }
  return true;
}

}  // namespace pl
