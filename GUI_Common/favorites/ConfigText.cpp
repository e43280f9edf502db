#include "ConfigText.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/strconv.h>

namespace configtext {

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  return done == text.size();
}

namespace {

double Seconds(const timespec& t) { return double(t.tv_sec) + double(t.tv_nsec) / 1e9; }

double MonotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return Seconds(now);
}

// The files another program holds as this process found them past a wait in vain, each with the
// moment that wait began. A file is waited for once in a hold, not once per read or write; once it
// is found free, a later hold is waited for again. A file is known by its device and number and its
// status time: a file made after a held one was removed may get its number.
struct Hold {
  double began;     // when the wait in vain began
  double lastSeen;  // when this process last found it held
  timespec changed;
};
std::mutex& HoldsLock() {
  static std::mutex lock;
  return lock;
}
std::map<std::pair<dev_t, ino_t>, Hold>& Holds() {
  static std::map<std::pair<dev_t, ino_t>, Hold> holds;
  return holds;
}

// The hold of the file st tells, when this process found it held past a wait; null when it is not
// known as held (an entry of another file that had its number is dropped). Called under HoldsLock.
Hold* HoldOf(const struct stat& st) {
  const auto it = Holds().find({st.st_dev, st.st_ino});
  if (it == Holds().end()) return nullptr;
  if (it->second.changed.tv_sec != st.st_ctim.tv_sec || it->second.changed.tv_nsec != st.st_ctim.tv_nsec) {
    Holds().erase(it);
    return nullptr;
  }
  return &it->second;
}

// The hold of the file at path (a link followed); Hold{} when it is not known as held.
Hold HoldAt(const wxString& path) {
  struct stat st;
  const wxScopedCharBuffer fn = path.fn_str();
  if (!fn.data() || stat(fn.data(), &st) != 0) return Hold{};
  std::lock_guard<std::mutex> hold(HoldsLock());
  const Hold* found = HoldOf(st);
  return found ? *found : Hold{};
}

// Takes a lock on fd (flock: LOCK_EX or LOCK_SH), waiting for another holder at most kLockWaitSeconds,
// and not at all while the hold this process waited for in vain before lasts. False when it is
// still held then; a file system without these locks is taken as unlocked.
bool TakeLock(int fd, int how) {
  struct stat st {};
  const bool known = fstat(fd, &st) == 0;
  const std::pair<dev_t, ino_t> file{st.st_dev, st.st_ino};
  bool waitedBefore = false;
  if (known) {
    std::lock_guard<std::mutex> hold(HoldsLock());
    waitedBefore = HoldOf(st) != nullptr;
  }
  const double start = MonotonicNow();
  for (;;) {
    if (flock(fd, how | LOCK_NB) == 0) {
      if (waitedBefore) {
        std::lock_guard<std::mutex> hold(HoldsLock());
        Holds().erase(file);
      }
      return true;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return true;
    const double now = MonotonicNow();
    if (waitedBefore) {
      std::lock_guard<std::mutex> hold(HoldsLock());
      if (Hold* h = HoldOf(st)) h->lastSeen = now;
      return false;
    }
    if (now - start >= kLockWaitSeconds) {
      if (known) {
        std::lock_guard<std::mutex> hold(HoldsLock());
        Holds()[file] = Hold{start, now, st.st_ctim};
      }
      return false;
    }
    const timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

// "another program held it for N seconds": N from the moment this process began to wait for the
// hold of the file at path to the last time it found it held (the bound where that is not known).
std::string HeldFor(const wxString& path) {
  const Hold h = HoldAt(path);
  const long seconds = std::max(long(kLockWaitSeconds), long(h.lastSeen - h.began));
  return "another program held it for " + std::to_string(seconds) + " seconds";
}

}  // namespace

FileRead ReadRegularFile(const wxString& path, size_t maxBytes, bool followLinks, std::string* bytes, bool shared) {
  bytes->clear();
  const wxScopedCharBuffer name = path.fn_str();
  if (!name.data() || !*name.data()) return FileRead::kMissing;
  struct stat st;
  if ((followLinks ? stat(name.data(), &st) : lstat(name.data(), &st)) != 0)
    return errno == ENOENT || errno == ENOTDIR ? FileRead::kMissing : FileRead::kRefused;
  if (!S_ISREG(st.st_mode) || st.st_size < 0 || uint64_t(st.st_size) > maxBytes) return FileRead::kRefused;
  // Non-blocking and checked again on the open descriptor: the path may change between the two.
  const int fd = open(name.data(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
  if (fd < 0) return FileRead::kRefused;
  FileRead result = FileRead::kOk;
  // Checked before the lock is taken: a FIFO or device is never locked or waited on.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    result = FileRead::kRefused;
  } else if (shared && !TakeLock(fd, LOCK_SH)) {
    result = FileRead::kHeld;
  } else if (fstat(fd, &st) != 0 || st.st_size < 0 || uint64_t(st.st_size) > maxBytes) {  // its size under the lock
    result = FileRead::kRefused;
  } else {
    bytes->resize(size_t(st.st_size));
    size_t got = 0;
    while (got < bytes->size()) {
      const ssize_t n = read(fd, &(*bytes)[got], bytes->size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += size_t(n);
    }
    bytes->resize(got);  // a file cut short while read is read as far as it went
  }
  close(fd);
  if (result != FileRead::kOk) bytes->clear();
  return result;
}

namespace {

// One line as the toolkit's reader splits text: at "\n", at "\r\n" and at a lone "\r".
// [start, content) holds the line, [content, end) its break.
struct Line {
  size_t start, content, end;
};

bool NextLine(const std::string& text, size_t start, Line* line) {
  if (start >= text.size()) return false;
  size_t k = text.find_first_of("\r\n", start);
  line->start = start;
  line->content = k == std::string::npos ? text.size() : k;
  if (k == std::string::npos) line->end = text.size();
  else if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') line->end = k + 2;
  else line->end = k + 1;
  return true;
}

// The code point of the UTF-8 sequence at i (the text is valid UTF-8), and its length.
char32_t CodePoint(const std::string& text, size_t i, size_t* length) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  if (i + n > text.size()) {
    *length = 1;
    return c;
  }
  char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
  for (size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  *length = n;
  return cp;
}

void AppendUtf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    *out += char(cp);
  } else if (cp < 0x800) {
    *out += char(0xC0 | cp >> 6);
    *out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += char(0xE0 | cp >> 12);
    *out += char(0x80 | (cp >> 6 & 0x3F));
    *out += char(0x80 | (cp & 0x3F));
  } else {
    *out += char(0xF0 | cp >> 18);
    *out += char(0x80 | (cp >> 12 & 0x3F));
    *out += char(0x80 | (cp >> 6 & 0x3F));
    *out += char(0x80 | (cp & 0x3F));
  }
}

// Every character the toolkit's parser skips as blank in some locale (it asks the C library,
// whose Unicode locales add these spaces to the ASCII ones).
bool IsBlank(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x1680 || (c >= 0x2000 && c <= 0x2006) ||
         (c >= 0x2008 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000;
}

size_t SkipBlanks(const std::string& text, size_t i, size_t end, bool andEscapes = false) {
  while (i < end) {
    size_t n = 1;
    if (!IsBlank(CodePoint(text, i, &n)) && !(andEscapes && text[i] == '\\')) break;
    i += n;
  }
  return i;
}

// A line the toolkit would take as an entry with an empty name: nothing but blanks and escapes
// before its '='.
bool IsKeyless(const std::string& text, const Line& line) {
  size_t i = SkipBlanks(text, line.start, line.content);
  if (i == line.content || text[i] == ';' || text[i] == '#' || text[i] == '[') return false;
  i = SkipBlanks(text, i, line.content, true);
  return i < line.content && text[i] == '=';
}

// A group name as the toolkit compares it: letter case folded in the current locale, as its
// comparison of group names does.
std::string Folded(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size();) {
    size_t n = 1;
    const char32_t c = CodePoint(name, i, &n);
    AppendUtf8(char32_t(std::towlower(wint_t(c))), &out);
    i += n;
  }
  return out;
}

// The group a header line opens ("[a/b]"), as the toolkit resolves its path: escapes undone,
// empty parts dropped, ".." going up, and "." dropped without ending its part (the toolkit's
// path splitting keeps it, so "./a" names ".a" and "b/./." goes up from b). False for any other line.
bool HeaderGroup(const std::string& text, const Line& line, std::string* group, size_t* depth = nullptr) {
  size_t i = SkipBlanks(text, line.start, line.content);
  if (i >= line.content || text[i] != '[') return false;
  std::string name;
  bool closed = false;
  for (size_t k = i + 1; k < line.content; ++k) {
    const char c = text[k];
    if (c == '\\') {
      if (++k >= line.content) break;
      name += text[k];
    } else if (c == ']') {
      closed = true;
      break;
    } else {
      name += c;
    }
  }
  if (!closed) return false;
  std::vector<std::string> parts;
  std::string part;
  for (size_t k = 0; k <= name.size(); ++k) {
    if (k < name.size() && name[k] != '/') {
      part += name[k];
      continue;
    }
    if (part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty()) {
      parts.push_back(Folded(part));
    }
    part.clear();
  }
  group->clear();
  for (const std::string& p : parts) *group += "/" + p;
  if (depth) *depth = parts.size();
  return true;
}

// Valid UTF-8 without surrogates or overlong forms: what the decoder takes as UTF-8.
bool IsValidUtf8(const std::string& in, size_t i = 0) {
  while (i < in.size()) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    size_t len = 0;
    if (c < 0x80) len = 1;
    else if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c >= 0xE0 && c <= 0xEF) len = 3;
    else if (c >= 0xF0 && c <= 0xF4) len = 4;
    if (len == 0 || i + len > in.size()) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(in[i + k]) & 0xC0) != 0x80) return false;
    if (len >= 3) {
      const unsigned char d = static_cast<unsigned char>(in[i + 1]);
      if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0) || (c == 0xF0 && d < 0x90) || (c == 0xF4 && d >= 0x90))
        return false;
    }
    i += len;
  }
  return true;
}

}  // namespace

std::string WithoutKeylessEntries(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  Line line;
  for (size_t start = 0; NextLine(text, start, &line); start = line.end) {
    if (IsKeyless(text, line)) out += ';';
    out.append(text, line.start, line.end - line.start);
  }
  return out;
}

bool Decoded(const std::string& bytes, std::string* utf8) {
  utf8->clear();
  // The marks as the toolkit's automatic conversion tells them apart (UTF-32 before UTF-16: the
  // little-endian marks share their first two bytes).
  static wxMBConvUTF32BE utf32be;
  static wxMBConvUTF32LE utf32le;
  static wxMBConvUTF16BE utf16be;
  static wxMBConvUTF16LE utf16le;
  const struct {
    const char* mark;
    size_t length;
    const wxMBConv* conv;  // null: UTF-8
  } kMarks[] = {{"\x00\x00\xFE\xFF", 4, &utf32be}, {"\xFF\xFE\x00\x00", 4, &utf32le}, {"\xFE\xFF", 2, &utf16be},
                {"\xFF\xFE", 2, &utf16le}, {"\xEF\xBB\xBF", 3, nullptr}};
  bool decoded = false;
  for (const auto& m : kMarks) {
    if (bytes.size() < m.length || bytes.compare(0, m.length, m.mark, m.length) != 0) continue;
    const std::string rest = bytes.substr(m.length);
    if (!m.conv) {
      if (!IsValidUtf8(rest)) return false;
      *utf8 = rest;
    } else if (!rest.empty()) {
      const wxString text(rest.data(), *m.conv, rest.size());
      if (text.empty()) return false;  // not text in the encoding its mark names
      // Encoded here, not by the toolkit: it asserts on a character that no UTF-8 can hold.
      for (const wxUniChar c : text) {
        const char32_t cp = char32_t(c.GetValue());
        if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {  // a lone surrogate, say
          utf8->clear();  // what was decoded before it is no text to read either
          return false;
        }
        AppendUtf8(cp, utf8);
      }
    }
    decoded = true;
    break;
  }
  if (!decoded) {
    if (IsValidUtf8(bytes)) {
      *utf8 = bytes;
    } else {
      utf8->reserve(bytes.size() + bytes.size() / 4);
      for (const char c : bytes) AppendUtf8(char32_t(static_cast<unsigned char>(c)), utf8);
    }
  }
  if (utf8->find('\0') != std::string::npos) {
    utf8->clear();
    return false;
  }
  return true;
}

std::string WithoutDeepGroups(const std::string& text) {
  std::string out;
  bool deep = false, any = false;
  Line line;
  for (size_t start = 0; NextLine(text, start, &line); start = line.end) {
    std::string group;
    size_t depth = 0;
    if (HeaderGroup(text, line, &group, &depth)) {
      deep = depth > kMaxGroupDepth;
      if (deep && !any) {
        any = true;
        out.reserve(text.size() + 64);
        out.assign(text, 0, line.start);
      }
    }
    if (!any) continue;
    if (deep && line.content > line.start) out += ';';
    out.append(text, line.start, line.end - line.start);
  }
  return any ? out : text;
}

std::string WithoutRepeatedGroups(const std::string& text) {
  struct Section {
    std::string header, body;
  };
  std::vector<Section> sections(1);  // the lines before any header
  std::unordered_map<std::string, size_t> first;
  size_t current = 0;
  bool repeated = false;
  Line line;
  for (size_t start = 0; NextLine(text, start, &line); start = line.end) {
    std::string group;
    if (HeaderGroup(text, line, &group)) {
      const auto found = first.find(group);
      if (found == first.end()) {
        first.emplace(group, sections.size());
        current = sections.size();
        sections.push_back({text.substr(line.start, line.end - line.start), std::string()});
      } else {
        current = found->second;  // the header goes; its lines join the group's first section
        repeated = true;
      }
    } else {
      sections[current].body.append(text, line.start, line.end - line.start);
    }
  }
  if (!repeated) return text;
  std::string out;
  out.reserve(text.size());
  for (const Section& s : sections) {
    for (const std::string* piece : {&s.header, &s.body}) {
      out += *piece;
      if (!piece->empty() && piece->back() != '\n' && piece->back() != '\r') out += '\n';
    }
  }
  return out;
}

std::string Cleaned(const std::string& text) {
  return WithoutRepeatedGroups(WithoutDeepGroups(WithoutKeylessEntries(text)));
}

FileRead ReadConfigText(const wxString& path, size_t maxBytes, bool followLinks, std::string* text) {
  std::string bytes;
  text->clear();
  const FileRead read = ReadRegularFile(path, maxBytes, followLinks, &bytes);
  if (read != FileRead::kOk) return read;
  if (!Decoded(bytes, text)) return FileRead::kRefused;
  *text = Cleaned(*text);
  return FileRead::kOk;
}

namespace {

// The files said "not written ... left as it was" in this process (both such lines share it).
std::set<std::string>& LeftAsItWas() {
  static std::set<std::string> said;
  return said;
}

std::mutex& SayLock() {
  static std::mutex lock;
  return lock;
}

// Writes line to standard error unless key is in said already: each message keeps its own set.
void SayOnce(std::set<std::string>& said, const std::string& key, const std::string& line) {
  std::lock_guard<std::mutex> hold(SayLock());
  if (!said.insert(key).second) return;
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

void SayNotRead(const char* what, const wxString& path, size_t maxBytes) {
  static std::set<std::string> said;
  const std::string name(path.utf8_str());
  // Once per file as it is: the same path holding another file (or the file changed) is said again.
  std::string key = name;
  struct stat st;
  const wxScopedCharBuffer fn = path.fn_str();
  if (fn.data() && (stat(fn.data(), &st) == 0 || lstat(fn.data(), &st) == 0))
    key += '\0' + std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + ':' + std::to_string(st.st_size) + ':' +
           std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec);
  SayOnce(said, key,
          std::string(what) + " " + name + " not read: not a regular file, unreadable, over " +
              std::to_string(maxBytes) + " bytes or not text; the defaults are used and the file is left as it is\n");
}

void SayHeldNotRead(const char* what, const wxString& path) {
  static std::set<std::string> said;
  const std::string name(path.utf8_str());
  // Once per hold: later reads in the same hold are not waited for and say nothing new; a later
  // hold, after the file was found free, is said again.
  SayOnce(said, name + '\0' + std::to_string(HoldAt(path).began),
          std::string(what) + " " + name + " not read: " + HeldFor(path) +
              "; the defaults are used in its place and never written over it\n");
}

void SayHeldNotWritten(const char* what, const wxString& path) {
  const std::string line = std::string(what) + " " + std::string(path.utf8_str()) + " not written: " + HeldFor(path) +
                           "; the file is left as it was\n";
  std::lock_guard<std::mutex> hold(SayLock());
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

namespace {

// The file at path as a line said of it names it: the path and what lies there (a link itself),
// so another file put there later is a file of its own. Its kind and status time too, as a file
// made after another was removed may get the removed one's number.
std::string FileKey(const wxString& path) {
  std::string key(path.utf8_str());
  struct stat st;
  const wxScopedCharBuffer fn = path.fn_str();
  if (fn.data() && lstat(fn.data(), &st) == 0)
    key += '\0' + std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + ':' +
           std::to_string(st.st_mode & S_IFMT) + ':' + std::to_string(st.st_ctim.tv_sec) + '.' +
           std::to_string(st.st_ctim.tv_nsec);
  return key;
}

}  // namespace

void SayNotWritten(const char* what, const wxString& path, const std::string& why) {
  const std::string name(path.utf8_str());
  SayOnce(LeftAsItWas(), FileKey(path), std::string(what) + " " + name + " not written: " + why + "; the file is left as it was\n");
}

std::string WhyNotWritten(int error) {
  if (error == kLinkToNothing) return "it is a link to nothing";
  if (error == kHeldTooLong) return "another program held it for " + std::to_string(kLockWaitSeconds) + " seconds";
  return std::strerror(error);
}

void SayTooLargeToWrite(const char* what, const wxString& path, size_t maxBytes) {
  const std::string name(path.utf8_str());
  SayOnce(LeftAsItWas(), FileKey(path),
          std::string(what) + " " + name + " not written: it would be over " + std::to_string(maxBytes) +
              " bytes and could not be read again; the file is left as it was\n");
}

namespace {

// Writes all of bytes at offset at; 0 or the error.
int PutAt(int fd, const std::string& bytes, off_t at) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, at + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += size_t(n);
  }
  return 0;
}

// Whether newlines after old leave it read as the same text: not under a UTF-16 or UTF-32 mark, where
// a lone newline byte would join the last character.
bool ReadSameWithNewlinesAfter(const std::string& old) {
  return old.compare(0, 2, "\xFE\xFF") != 0 && old.compare(0, 2, "\xFF\xFE") != 0 &&
         old.compare(0, 4, std::string("\x00\x00\xFE\xFF", 4)) != 0;
}

// Writes text into the file at dest itself, for a file that cannot be replaced by a rename (one
// mounted over its name, as a container mounts a single file). At every system call a kill can
// come at, and after any failure, the file holds its old bytes or text read as the new one:
// - room for a longer text is taken without changing the size (a kill or a full disk leaves the
//   old bytes); where the file system takes no such reservation, the old text is first followed by
//   newlines, which its reader takes as nothing, up to the new size;
// - a shorter text is written followed by newlines up to the old size, so a kill before the file
//   is cut to it leaves the new text and blank lines, never the old one's tail;
// - a failure once a byte is written puts the old bytes back, and the old size (room taken but not
//   used is given back with it).
// Writers take the file exclusively and this code's readers share it, so none reads it half
// written; another holder is waited for kLockWaitSeconds at most (kHeldTooLong). A failure to
// read the old text touches nothing. 0 or the error.
int WriteInPlace(const std::string& dest, const std::string& text) {
  const int fd = open(dest.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return EBUSY;  // the rename's own reason: nothing but a regular file is written into
  }
  if (!TakeLock(fd, LOCK_EX)) {
    close(fd);
    return kHeldTooLong;
  }
  // The old text as it is under the lock: another writer may have changed it meanwhile.
  int error = fstat(fd, &st) != 0 ? errno : 0;
  std::string old;
  if (!error) {
    old.resize(size_t(st.st_size));
    size_t got = 0;
    while (got < old.size()) {
      const ssize_t n = pread(fd, &old[got], old.size() - got, off_t(got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error = errno;
      if (n <= 0) break;
      got += size_t(n);
    }
    if (!error && got != old.size()) error = EIO;  // cut meanwhile by another program: left to it
  }
  if (error) {
    close(fd);
    return error;
  }
  const off_t oldSize = off_t(old.size());
  std::string bytes = text;
  if (bytes.size() < old.size()) bytes.append(old.size() - bytes.size(), '\n');
  // Puts the old bytes and size back after a failure; the room taken goes with the size. The old
  // bytes go back followed by newlines up to the size the file has now, so a cut that fails too
  // leaves the old text and blank lines, never the new text's tail. Where the old bytes cannot be
  // put back, the size is set only when it is the old one still (giving the room back): the file is
  // never cut to a text that is neither the old nor the new.
  const auto putBack = [&] {
    struct stat now;
    const bool sized = fstat(fd, &now) == 0;
    std::string back = old;
    if (sized && now.st_size > oldSize && ReadSameWithNewlinesAfter(old)) back.append(size_t(now.st_size - oldSize), '\n');
    if (PutAt(fd, back, 0) == 0 || (sized && now.st_size == oldSize)) {
      const int cut = ftruncate(fd, oldSize);
      (void)cut;
    }
  };
  if (bytes.size() > old.size()) {
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, oldSize, off_t(bytes.size()) - oldSize) != 0) error = errno;
    if ((error == EOPNOTSUPP || error == ENOSYS) && ReadSameWithNewlinesAfter(old))
      error = PutAt(fd, std::string(bytes.size() - old.size(), '\n'), oldSize);
    if (error) {
      const int cut = ftruncate(fd, oldSize);  // the old bytes are untouched: only the room goes
      (void)cut;
      close(fd);
      return error;
    }
  }
  error = PutAt(fd, bytes, 0);
  if (!error && ftruncate(fd, off_t(text.size())) != 0) error = errno;
  if (!error && fsync(fd) != 0) error = errno;
  if (error) putBack();
  close(fd);
  return error;
}

// Gives the file open as fd the access list (POSIX ACL) of the file at from, or none when it has
// none: a list the new file took from its folder's default one is taken off. A file system
// without access lists has none to carry. 0 or the error.
int CarryAccessList(const std::string& from, int fd) {
  static const char kName[] = "system.posix_acl_access";
  std::string list(256, '\0');
  ssize_t n;
  while ((n = getxattr(from.c_str(), kName, &list[0], list.size())) < 0 && errno == ERANGE) {
    const ssize_t size = getxattr(from.c_str(), kName, nullptr, 0);
    if (size < 0) break;
    list.resize(size_t(size) + 1);
  }
  const auto none = [](int e) { return e == ENODATA || e == ENOTSUP || e == EOPNOTSUPP; };
  if (n < 0 && !none(errno)) return errno;
  if (n < 0) return fremovexattr(fd, kName) == 0 || none(errno) ? 0 : errno;
  return fsetxattr(fd, kName, list.data(), size_t(n), 0) == 0 ? 0 : errno;
}

// Replaces the file at dest with text by a temporary file beside it renamed over it, which keeps
// the file's permission bits and access list (a new file gets 0666 less the umask). The rename
// alone replaces it: a hard link to the old file keeps the old bytes, a write cut short (a full
// disk, a size limit) leaves the old file whole, and another process replacing it at the same
// moment, or reading it, never finds it missing (the toolkit's temporary file removes the old one
// before its rename). A file the rename cannot replace because it is mounted over its name is
// written in place. 0 or the error.
int ReplaceWhole(const std::string& dest, const std::string& text) {
  static std::atomic<unsigned> count{0};
  struct stat old;
  const bool existed = stat(dest.c_str(), &old) == 0;
  std::string temp;
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 100; ++tries) {
    temp = dest + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(count++);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;
  // Its owner and group too where this process may give them (root may): a copy root writes in a
  // user's folder stays the user's; elsewhere the new copy is this process's own. The bits after,
  // as a change of owner may clear some.
  const int owned = existed ? fchown(fd, old.st_uid, old.st_gid) : 0;
  (void)owned;
  int error = 0;
  // An access list on the old copy is carried over whole: the bits alone would hand its mask to
  // the group (a group that could only read could then write) and drop the names it lists. The
  // bits after it, as taking off an inherited list leaves its mask in the group's bits.
  if (existed) error = CarryAccessList(dest, fd);
  if (existed && !error && fchmod(fd, old.st_mode & 07777) != 0) error = errno;
  errno = 0;
  if (!error && !WriteAll(fd, text)) error = errno ? errno : EIO;
  if (close(fd) != 0 && !error) error = errno;
  if (!error && rename(temp.c_str(), dest.c_str()) != 0) error = errno;
  if (!error) return 0;
  unlink(temp.c_str());
  if (existed && (error == EBUSY || error == EXDEV)) return WriteInPlace(dest, text);
  return error;
}

// Where a write of the file at path goes: the path itself, or for a link the file it leads to,
// so the link stays a link; empty for a link that leads nowhere (nothing is made through it).
wxString WriteTarget(const wxString& path) {
  const wxScopedCharBuffer name = path.fn_str();
  struct stat st;
  if (!name.data() || lstat(name.data(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* resolved = realpath(name.data(), nullptr);
  if (!resolved) return wxString();
  const wxString target(resolved, wxConvFile);
  std::free(resolved);
  return target;
}

}  // namespace

StoredConfig::StoredConfig(wxInputStream& text, const wxString& path_, size_t maxBytes_, const char* what_)
    : wxFileConfig(text, wxConvUTF8), path(path_), maxBytes(maxBytes_), what(what_) {
  written = Text();
}

StoredConfig::StoredConfig(const wxString& appName, const wxString& vendorName, const wxString& privateLocal,
                           const wxString& privateGlobal, const wxString& path_, size_t maxBytes_, const char* what_)
    // Without a system copy the toolkit must not look for one of its own under the application's name.
    : wxFileConfig(appName, vendorName, privateLocal, privateGlobal,
                   privateGlobal.empty() ? wxCONFIG_USE_LOCAL_FILE : wxCONFIG_USE_GLOBAL_FILE, wxConvUTF8),
      path(path_),
      maxBytes(maxBytes_),
      what(what_) {
  written = Text();
}

StoredConfig::~StoredConfig() {
  wxLogNull quiet;
  // Flush saves the text, which also clears the toolkit's changed mark: its own flush, which
  // would write the private copy, has nothing left to do.
  Flush();
}

bool StoredConfig::DoWriteString(const wxString& key, const wxString& value) {
  wxLogNull quiet;
  return wxFileConfig::DoWriteString(key, value);
}

bool StoredConfig::DoWriteLong(const wxString& key, long value) {
  wxLogNull quiet;
  return wxFileConfig::DoWriteLong(key, value);
}

namespace {

// An output stream appending to a string. The toolkit's memory stream grows its buffer by exactly
// each write (a line at a time here), which copies a long text once per line.
class AppendingStream : public wxOutputStream {
 public:
  explicit AppendingStream(std::string* text) : text(text) {}

 protected:
  size_t OnSysWrite(const void* buffer, size_t size) override {
    text->append(static_cast<const char*>(buffer), size);
    return size;
  }

 private:
  std::string* text;
};

}  // namespace

std::string StoredConfig::Text() {
  wxLogNull quiet;
  std::string text;
  AppendingStream out(&text);
  Save(out, wxConvUTF8);
  return text;
}

bool StoredConfig::Flush(bool) {
  wxLogNull quiet;
  const std::string now = Text();
  if (now == written) return true;
  if (path.empty()) return false;  // a file that was not read: said so when it was refused
  // A change said not written stays so: this text holds it, and a later write would make the line untrue.
  if (saidNotWritten) return false;
  // Checked before anything is staged: a copy its reader refuses would lose every value in it.
  if (now.size() > maxBytes) {
    if (what) {
      SayTooLargeToWrite(what, path, maxBytes);
      saidNotWritten = true;
    }
    return false;
  }
  const wxString target = WriteTarget(path);
  const int error = target.empty() ? kLinkToNothing : ReplaceWhole(std::string(target.fn_str()), now);
  if (error) {
    if (what) {
      SayNotWritten(what, path, error == kHeldTooLong ? HeldFor(target) : WhyNotWritten(error));
      saidNotWritten = true;
    }
    return false;
  }
  written = now;
  return true;
}

std::unique_ptr<wxFileConfig> FromText(const std::string& bytes) {
  wxLogNull quiet;  // a damaged line is skipped, without the toolkit's alerts
  std::string text;
  if (Decoded(bytes, &text)) text = Cleaned(text);
  wxMemoryInputStream stream(text.data(), text.size());
  auto config = std::make_unique<wxFileConfig>(stream, wxConvUTF8);
  config->SetExpandEnvVars(false);
  return config;
}

namespace {

// The cleaned text of one preferences copy; a copy that is there but cannot be taken is named on
// standard error and read as empty.
std::string PreferencesText(const wxString& path, FileRead* result) {
  std::string text;
  *result = ReadConfigText(path, kMaxConfigBytes, true, &text);
  if (*result == FileRead::kRefused) SayNotRead("preferences", path, kMaxConfigBytes);
  if (*result == FileRead::kHeld) SayHeldNotRead("preferences", path);
  return text;
}

bool PutPrivate(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool put = WriteAll(fd, text);
  return close(fd) == 0 && put;
}

// Makes the toolkit's configuration over private copies of the texts, named local and global
// (empty: no system copy).
using MakeConfig = std::function<wxFileConfig*(const wxString& local, const wxString& global)>;

// Whether the name leads to the file open on fd: /proc may be missing or hide descriptors. Asked of
// the file itself, so the text is not read once more to find out.
bool NamesTheFile(const std::string& name, int fd) {
  struct stat byName, byFd;
  const int opened = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (opened < 0) return false;
  const bool same = fstat(opened, &byName) == 0 && fstat(fd, &byFd) == 0 && byName.st_dev == byFd.st_dev &&
                    byName.st_ino == byFd.st_ino && byName.st_size == byFd.st_size;
  close(opened);
  return same;
}

// Anonymous in-memory files holding the texts (globalText null: the user's alone), named by their
// descriptors in /proc: nothing on disk, so neither the temporary folder nor free space matters.
// Null where they cannot be made.
wxFileConfig* FromMemoryFiles(const std::string& localText, const std::string* globalText, const MakeConfig& make) {
#if defined(__linux__) && defined(MFD_CLOEXEC)
  const int localFd = memfd_create("tav-config-local", MFD_CLOEXEC);
  const int globalFd = globalText ? memfd_create("tav-config-global", MFD_CLOEXEC) : -1;
  wxFileConfig* config = nullptr;
  if (localFd >= 0 && (!globalText || globalFd >= 0) && WriteAll(localFd, localText) &&
      (!globalText || WriteAll(globalFd, *globalText))) {
    const std::string localName = "/proc/self/fd/" + std::to_string(localFd);
    const std::string globalName = globalText ? "/proc/self/fd/" + std::to_string(globalFd) : std::string();
    if (NamesTheFile(localName, localFd) && (!globalText || NamesTheFile(globalName, globalFd)))
      config = make(wxString::FromUTF8(localName), wxString::FromUTF8(globalName));
  }
  if (localFd >= 0) close(localFd);
  if (globalFd >= 0) close(globalFd);
  return config;
#else
  (void)localText, (void)globalText, (void)make;
  return nullptr;
#endif
}

// The same from private files in a new folder of this process's own inside parent; null where the
// folder or the files cannot be made.
wxFileConfig* FromPrivateFolder(const std::string& parent, const std::string& localText,
                                const std::string* globalText, const MakeConfig& make) {
  if (parent.empty()) return nullptr;
  std::string folder = parent + "/tav-config-XXXXXX";
  if (!mkdtemp(&folder[0])) return nullptr;
  wxFileConfig* config = nullptr;
  const std::string privateLocal = folder + "/local", privateGlobal = globalText ? folder + "/global" : std::string();
  if (PutPrivate(privateLocal, localText) && (!globalText || PutPrivate(privateGlobal, *globalText)))
    config = make(wxString::FromUTF8(privateLocal), wxString::FromUTF8(privateGlobal));
  unlink(privateLocal.c_str());
  if (globalText) unlink(privateGlobal.c_str());
  rmdir(folder.c_str());
  return config;
}

// The toolkit's configuration over the texts, read from private copies of this process's own:
// in-memory files where they can be made, else files in a private folder made in the temporary
// folder or else beside userFile. Null where none of these can be made.
wxFileConfig* FromPrivateCopies(const std::string& localText, const std::string* globalText, const wxString& userFile,
                                const MakeConfig& make) {
  wxFileConfig* config = FromMemoryFiles(localText, globalText, make);
  if (config) return config;
  const char* tmp = std::getenv("TMPDIR");
  const std::string userFolder(wxFileName(userFile).GetPath().fn_str());
  for (const std::string& parent : {std::string(tmp && *tmp ? tmp : ""), std::string("/tmp"), userFolder}) {
    config = FromPrivateFolder(parent, localText, globalText, make);
    if (config) return config;
  }
  return nullptr;
}

// Makes a StoredConfig writing back to writeTo.
MakeConfig Stored(const wxString& appName, const wxString& vendorName, const wxString& writeTo, size_t maxBytes,
                  const char* what) {
  return [=](const wxString& local, const wxString& global) -> wxFileConfig* {
    return new StoredConfig(appName, vendorName, local, global, writeTo, maxBytes, what);
  };
}

// Whether text holds an entry marked fixed ("!" before its name).
bool FixesAnEntry(const std::string& text) {
  Line line;
  for (size_t start = 0; NextLine(text, start, &line); start = line.end) {
    const size_t i = SkipBlanks(text, line.start, line.content);
    if (i < line.content && text[i] == '!') return true;
  }
  return false;
}

// The lines of text as the toolkit's reading of a stream takes them: broken at "\n", "\r\n" and a
// lone "\r", the empty ones left out, each ended by "\n". Its reading of a file keeps the empty
// lines, and writes them again, at the cost of a line each in its parser.
std::string NonEmptyLines(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 1);
  Line line;
  for (size_t start = 0; NextLine(text, start, &line); start = line.end) {
    if (line.content == line.start) continue;
    out.append(text, line.start, line.content - line.start);
    out += '\n';
  }
  return out;
}

}  // namespace

std::unique_ptr<StoredConfig> OpenText(const std::string& text, const wxString& path, size_t maxBytes,
                                       const char* what) {
  wxLogNull quiet;  // a damaged line is skipped, without the toolkit's alerts
  // The lines these files were always read and written with, so a file reads and is written as before.
  const std::string lines = NonEmptyLines(text);
  std::unique_ptr<StoredConfig> config(
      static_cast<StoredConfig*>(FromPrivateCopies(lines, nullptr, path, Stored(wxString(), wxString(), path, maxBytes, what))));
  if (!config) {
    // No private copy at all: the toolkit's stream reading, slow on long texts but the same values.
    wxMemoryInputStream stream(lines.data(), lines.size());
    config = std::make_unique<StoredConfig>(stream, path, maxBytes, what);
  }
  config->SetExpandEnvVars(false);
  return config;
}

std::unique_ptr<wxFileConfig> ReadText(const std::string& text) {
  wxLogNull quiet;  // a damaged line is skipped, without the toolkit's alerts
  std::unique_ptr<wxFileConfig> config(FromPrivateCopies(text, nullptr, wxString(), [](const wxString& local, const wxString&) {
    return new wxFileConfig(wxString(), wxString(), local, wxString(), wxCONFIG_USE_LOCAL_FILE, wxConvUTF8);
  }));
  if (!config) {
    // No private copy at all: the toolkit's stream reading, slow on long texts but the same values.
    wxMemoryInputStream stream(text.data(), text.size());
    config = std::make_unique<wxFileConfig>(stream, wxConvUTF8);
  }
  config->SetExpandEnvVars(false);
  return config;
}

wxFileConfig* OpenPreferences(const wxString& appName, const wxString& vendorName, const wxString& local,
                              const wxString& global) {
  wxLogNull quiet;  // a damaged preferences file reads as far as it can, without a message box in the host
  // Both copies are read here, capped and cleaned, and the toolkit parses only that text, from
  // private copies of this process's own: it is never given a user's path to read.
  FileRead globalRead, localRead;
  const std::string globalText = PreferencesText(global, &globalRead);
  const std::string localText = PreferencesText(local, &localRead);
  // A copy that was not read is never replaced.
  wxString writeTo = localRead == FileRead::kOk || localRead == FileRead::kMissing ? local : wxString();
  auto* config = static_cast<StoredConfig*>(FromPrivateCopies(
      localText, &globalText, local, Stored(appName, vendorName, writeTo, kMaxConfigBytes, "preferences")));
  if (!config) {
    // No private copy at all: the user's copy alone, without the system's defaults.
    if (!globalText.empty()) {
      // Its fixed entries must still never be overridden by a write: nothing is written then.
      const bool fixes = FixesAnEntry(globalText);
      if (fixes) writeTo.clear();
      static std::mutex lock;
      static std::set<std::string> said;
      const std::string name(global.utf8_str());
      std::lock_guard<std::mutex> hold(lock);
      if (said.insert(name).second) {
        std::fprintf(stderr, "preferences %s not read: no private copy of it could be made; the user's copy is read alone%s\n",
                     name.c_str(), fixes ? " and not written, as this copy fixes entries" : "");
        std::fflush(stderr);
      }
    }
    wxMemoryInputStream stream(localText.data(), localText.size());
    config = new StoredConfig(stream, writeTo, kMaxConfigBytes, "preferences");
  }
  config->SetAppName(appName);
  config->SetVendorName(vendorName);
  return config;
}

}  // namespace configtext
