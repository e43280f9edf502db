#include "ConfigText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cwctype>
#include <unordered_map>
#include <vector>

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

namespace configtext {

namespace {

// Preferences hold a few dozen keys; anything far larger is not a preferences file.
constexpr size_t kMaxPreferencesBytes = 1 << 20;

}  // namespace

FileRead ReadRegularFile(const wxString& path, size_t maxBytes, bool followLinks, std::string* bytes) {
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
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 || uint64_t(st.st_size) > maxBytes) {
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

std::string SanitisedUtf8(const std::string& in) {
  static const char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(in.size());
  size_t i = in.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (i < in.size()) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    size_t len = 0;
    if (c >= 0x01 && c < 0x80) len = 1;
    else if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c >= 0xE0 && c <= 0xEF) len = 3;
    else if (c >= 0xF0 && c <= 0xF4) len = 4;
    bool ok = len > 0 && i + len <= in.size();
    for (size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(in[i + k]) & 0xC0) == 0x80;
    if (ok && len >= 3) {
      const unsigned char d = static_cast<unsigned char>(in[i + 1]);
      ok = !(c == 0xE0 && d < 0xA0) && !(c == 0xED && d >= 0xA0) && !(c == 0xF0 && d < 0x90) && !(c == 0xF4 && d >= 0x90);
    }
    if (ok) {
      out.append(in, i, len);
      i += len;
    } else {
      out += kReplacement;
      ++i;
    }
  }
  return out;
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
bool HeaderGroup(const std::string& text, const Line& line, std::string* group) {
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

std::string Cleaned(const std::string& text) { return WithoutRepeatedGroups(WithoutKeylessEntries(text)); }

std::unique_ptr<wxFileConfig> FromText(const std::string& bytes) {
  wxLogNull quiet;  // a damaged line is skipped, without the toolkit's alerts
  const std::string text = Cleaned(SanitisedUtf8(bytes));
  wxMemoryInputStream stream(text.data(), text.size());
  auto config = std::make_unique<wxFileConfig>(stream, wxConvUTF8);
  config->SetExpandEnvVars(false);
  return config;
}

namespace {

// The preferences over the user's cleaned text, with the system's as defaults: a key the user's
// copy lacks reads from the system's. Writes go to the user's copy only, whole through a
// temporary file beside it, when something changed: at Flush, or when it is deleted.
class PreferencesConfig : public wxFileConfig {
 public:
  PreferencesConfig(wxInputStream& text, std::unique_ptr<wxFileConfig> defaults_, const wxString& path_)
      : wxFileConfig(text, wxConvUTF8), defaults(std::move(defaults_)), path(path_) {}
  ~PreferencesConfig() override {
    wxLogNull quiet;
    Flush();
  }

  bool Flush(bool = false) override {
    if (!dirty || path.empty()) return true;
    wxLogNull quiet;
    wxTempFileOutputStream out(path);
    if (!out.IsOk() || !Save(out, wxConvUTF8) || !out.Commit()) {
      out.Discard();
      return false;
    }
    dirty = false;
    return true;
  }

  bool HasEntry(const wxString& name) const override {
    return wxFileConfig::HasEntry(name) || (defaults && WithDefaults([&] { return defaults->HasEntry(name); }));
  }
  bool HasGroup(const wxString& name) const override {
    return wxFileConfig::HasGroup(name) || (defaults && WithDefaults([&] { return defaults->HasGroup(name); }));
  }
  bool RenameEntry(const wxString& from, const wxString& to) override { return Changed(wxFileConfig::RenameEntry(from, to)); }
  bool RenameGroup(const wxString& from, const wxString& to) override { return Changed(wxFileConfig::RenameGroup(from, to)); }
  bool DeleteEntry(const wxString& key, bool groupIfEmpty = true) override {
    return Changed(wxFileConfig::DeleteEntry(key, groupIfEmpty));
  }
  bool DeleteGroup(const wxString& key) override { return Changed(wxFileConfig::DeleteGroup(key)); }
  bool DeleteAll() override {
    // The toolkit's DeleteAll removes the file it was opened on; this one has none, so the
    // user's copy is written empty instead.
    return Changed(wxFileConfig::DeleteAll());
  }

 protected:
  bool DoReadString(const wxString& key, wxString* value) const override {
    if (wxFileConfig::HasEntry(key)) return wxFileConfig::DoReadString(key, value);
    return defaults && WithDefaults([&] { return defaults->Read(key, value); });
  }
  bool DoReadLong(const wxString& key, long* value) const override {
    if (wxFileConfig::HasEntry(key)) return wxFileConfig::DoReadLong(key, value);
    return defaults && WithDefaults([&] { return defaults->Read(key, value); });
  }
  bool DoWriteString(const wxString& key, const wxString& value) override {
    return Changed(wxFileConfig::DoWriteString(key, value));
  }
  bool DoWriteLong(const wxString& key, long value) override { return Changed(wxFileConfig::DoWriteLong(key, value)); }
#if wxUSE_BASE64
  bool DoReadBinary(const wxString& key, wxMemoryBuffer* value) const override {
    if (wxFileConfig::HasEntry(key)) return wxFileConfig::DoReadBinary(key, value);
    return defaults && WithDefaults([&] { return defaults->Read(key, value); });
  }
  bool DoWriteBinary(const wxString& key, const wxMemoryBuffer& value) override {
    return Changed(wxFileConfig::DoWriteBinary(key, value));
  }
#endif

 private:
  // Runs read in the defaults at this configuration's current group.
  template <class Read>
  bool WithDefaults(Read read) const {
    defaults->SetPath(GetPath());
    return read();
  }
  bool Changed(bool done) {
    dirty = dirty || done;
    return done;
  }

  std::unique_ptr<wxFileConfig> defaults;
  wxString path;
  bool dirty = false;
};

// The bytes of one preferences copy, capped; a copy that is there but cannot be taken is named on
// standard error and read as empty.
std::string PreferencesBytes(const wxString& path, FileRead* result) {
  std::string bytes;
  *result = ReadRegularFile(path, kMaxPreferencesBytes, true, &bytes);
  if (*result == FileRead::kRefused) {
    std::fprintf(stderr, "preferences %s not read: not a regular file, unreadable or over %zu bytes\n",
                 static_cast<const char*>(path.utf8_str()), kMaxPreferencesBytes);
    std::fflush(stderr);
  }
  return bytes;
}

}  // namespace

wxFileConfig* OpenPreferences(const wxString& appName, const wxString& vendorName, const wxString& local,
                              const wxString& global) {
  wxLogNull quiet;  // a damaged preferences file reads as far as it can, without a message box in the host
  // Both copies are read here, capped and cleaned, and the toolkit parses only that text: it is
  // never given a path to read by itself.
  FileRead globalRead, localRead;
  const std::string globalBytes = PreferencesBytes(global, &globalRead);
  std::unique_ptr<wxFileConfig> defaults;
  if (globalRead == FileRead::kOk) defaults = FromText(globalBytes);  // expands nothing: the reader does
  const std::string localText = Cleaned(SanitisedUtf8(PreferencesBytes(local, &localRead)));
  wxMemoryInputStream stream(localText.data(), localText.size());
  // A copy that was refused is never replaced.
  auto* config = new PreferencesConfig(stream, std::move(defaults), localRead == FileRead::kRefused ? wxString() : local);
  config->SetAppName(appName);
  config->SetVendorName(vendorName);
  return config;
}

}  // namespace configtext
