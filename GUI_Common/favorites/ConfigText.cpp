#include "ConfigText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unordered_map>
#include <vector>

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>

namespace configtext {

namespace {

// Preferences hold a few dozen keys; anything far larger is not a preferences file.
constexpr size_t kMaxPreferencesBytes = 1 << 20;

bool WriteWhole(const wxString& path, const std::string& text) {
  wxTempFile out(path);
  return out.IsOpened() && out.Write(text.data(), text.size()) && out.Commit();
}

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

std::string WithoutKeylessEntries(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    size_t first = start;
    while (first < end && (text[first] == ' ' || text[first] == '\t' || text[first] == '\\')) ++first;
    if (first < end && text[first] == '=') out += ';';
    out.append(text, start, end - start);
    start = end;
  }
  return out;
}

namespace {

// The group a header line opens ("[a/b]"), as the toolkit resolves its path: escapes undone, "."
// and empty parts dropped, ".." going up. False for any other line.
bool HeaderGroup(const std::string& text, size_t start, size_t end, std::string* group) {
  size_t i = start;
  while (i < end && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i >= end || text[i] != '[') return false;
  std::string name;
  bool closed = false;
  for (size_t k = i + 1; k < end; ++k) {
    const char c = text[k];
    if (c == '\\' && k + 1 < end) {
      name += text[++k];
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
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  }
  group->clear();
  for (const std::string& p : parts) *group += "/" + p;
  return true;
}

}  // namespace

std::string WithoutRepeatedGroups(const std::string& text) {
  struct Section {
    std::string header, body;
  };
  std::vector<Section> sections(1);  // the lines before any header
  std::unordered_map<std::string, size_t> first;
  size_t current = 0;
  bool repeated = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string group;
    if (HeaderGroup(text, start, end, &group)) {
      const auto found = first.find(group);
      if (found == first.end()) {
        first.emplace(group, sections.size());
        current = sections.size();
        sections.push_back({text.substr(start, end - start), std::string()});
      } else {
        current = found->second;  // the header goes; its lines join the group's first section
        repeated = true;
      }
    } else {
      sections[current].body.append(text, start, end - start);
    }
    start = end;
  }
  if (!repeated) return text;
  std::string out;
  out.reserve(text.size());
  for (const Section& s : sections) {
    for (const std::string* piece : {&s.header, &s.body}) {
      out += *piece;
      if (!piece->empty() && piece->back() != '\n') out += '\n';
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

wxFileConfig* OpenPreferences(const wxString& appName, const wxString& vendorName, const wxString& local,
                              const wxString& global) {
  wxLogNull quiet;  // a damaged preferences file reads as far as it can, without a message box in the host
  std::string bytes;
  wxString localName = local, globalName = global, localCopy, globalCopy;
  // A copy that needs cleaning is read from a cleaned temporary file (the toolkit's reader only
  // takes a path); the user's copy is also rewritten cleaned, so that writes go on to it.
  const auto cleanedCopy = [](const std::string& text, wxString* copy) {
    *copy = wxFileName::CreateTempFileName("tavprefs");
    if (copy->empty() || !WriteWhole(*copy, text)) {
      if (!copy->empty()) wxRemoveFile(*copy);
      copy->clear();
      return false;
    }
    return true;
  };
  switch (ReadRegularFile(global, kMaxPreferencesBytes, true, &bytes)) {
    case FileRead::kMissing: break;
    case FileRead::kRefused: globalName.clear(); break;
    case FileRead::kOk: {
      const std::string cleaned = Cleaned(bytes);
      if (cleaned != bytes) globalName = cleanedCopy(cleaned, &globalCopy) ? globalCopy : wxString();
      break;
    }
  }
  if (ReadRegularFile(local, kMaxPreferencesBytes, true, &bytes) == FileRead::kOk) {
    const std::string cleaned = Cleaned(bytes);
    if (cleaned != bytes && !WriteWhole(local, cleaned) && cleanedCopy(cleaned, &localCopy)) localName = localCopy;
  }
  // With an empty name and the global flag the toolkit would look for a default file of its own.
  const long style = globalName.empty() ? 0 : wxCONFIG_USE_GLOBAL_FILE;
  auto* config = new wxFileConfig(appName, vendorName, localName, globalName, style, wxConvAuto());
  if (!globalCopy.empty()) wxRemoveFile(globalCopy);
  if (!localCopy.empty()) wxRemoveFile(localCopy);
  return config;
}

}  // namespace configtext
