#include "standin/filter_config.h"

#include <expat.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <deque>
#include <type_traits>

#include "FilterListReading.h"
#include "standin/error.h"
#include "standin/state_file.h"

namespace standin {

// The document as the plug-in's toolkit keeps it: elements with their "name" attribute; a text
// node for each run of character data between two pieces of markup that is not white space alone;
// comments, processing instructions and CDATA sections as nodes of their own.
struct FilterConfiguration::Tree {
  enum class Kind { kElement, kText, kCData, kOther };
  struct Node {
    Kind kind = Kind::kOther;
    std::string name;           // an element's
    std::string text;           // a text's or a CDATA section's
    std::string nameAttribute;  // an element's "name"
    Node* parent = nullptr;
    Node* first = nullptr;
    Node* last = nullptr;
    Node* next = nullptr;
  };

  static const Node* FirstChild(const Node* n) { return n->first; }
  static const Node* Next(const Node* n) { return n->next; }
  static bool IsElement(const Node* n) { return n->kind == Kind::kElement; }
  static std::string Name(const Node* n) { return n->name; }
  static std::string NameAttribute(const Node* n) { return n->nameAttribute; }
  static std::string Content(const Node* n) {
    for (const Node* c = n->first; c; c = c->next)
      if (c->kind == Kind::kText || c->kind == Kind::kCData) return c->text;
    return "";
  }

  // Nodes in a deque: their addresses stay, and a deep document is freed without recursion.
  std::deque<Node> nodes;
  const Node* root = nullptr;
};

namespace {

using Tree = FilterConfiguration::Tree;

// The plug-in's configuration lists a few dozen filters; a file far larger is not one the host
// needs to read to tell a user anything.
constexpr uint64_t kMaxConfigurationBytes = uint64_t(1) << 20;
// The toolkit hands the parser the file in pieces of this size, and text is split where a piece
// ends: the host does the same, so that each run of text is cut (and its white space weighed) alike.
constexpr size_t kParsePiece = 1024;

struct Builder {
  Tree* tree = nullptr;
  Tree::Node* current = nullptr;
  Tree::Node* text = nullptr;  // the text node character data is appended to, or null
  bool unknownEncoding = false;

  Tree::Node* Add(Tree::Kind kind) {
    tree->nodes.emplace_back();
    Tree::Node* n = &tree->nodes.back();
    n->kind = kind;
    n->parent = current;
    if (current) {
      (current->last ? current->last->next : current->first) = n;
      current->last = n;
    }
    return n;
  }
  void Start(const char* element, const XML_Char** attributes) {
    text = nullptr;
    Tree::Node* n = Add(Tree::Kind::kElement);
    n->name = element;
    for (int i = 0; attributes[i]; i += 2)
      if (std::strcmp(attributes[i], "name") == 0) {
        n->nameAttribute = attributes[i + 1];
        break;
      }
    if (!tree->root) tree->root = n;
    current = n;
  }
  void End() {
    text = nullptr;
    if (current) current = current->parent;
  }
  // A run of white space alone (blanks, tabs, line ends) makes no node, piece by piece: once a
  // piece with anything else has made one, the rest of the run is appended to it whatever it holds.
  void Text(const XML_Char* s, int length) {
    if (!current) return;
    if (text) {
      text->text.append(s, size_t(length));
      return;
    }
    const bool white = std::all_of(s, s + length, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
    if (white) return;
    text = Add(Tree::Kind::kText);
    text->text.assign(s, size_t(length));
  }
  void Other(const char* name) {
    text = nullptr;
    if (current) Add(Tree::Kind::kOther)->name = name;
  }
  void StartCData() {
    if (!current) return;
    text = Add(Tree::Kind::kCData);
  }
  void EndCData() { text = nullptr; }
};

Builder* Of(void* data) { return static_cast<Builder*>(data); }
void XMLCALL OnStart(void* data, const XML_Char* element, const XML_Char** attributes) {
  Of(data)->Start(element, attributes);
}
void XMLCALL OnEnd(void* data, const XML_Char*) { Of(data)->End(); }
void XMLCALL OnText(void* data, const XML_Char* s, int length) { Of(data)->Text(s, length); }
void XMLCALL OnComment(void* data, const XML_Char*) { Of(data)->Other("comment"); }
void XMLCALL OnInstruction(void* data, const XML_Char* target, const XML_Char*) { Of(data)->Other(target); }
void XMLCALL OnStartCData(void* data) { Of(data)->StartCData(); }
void XMLCALL OnEndCData(void* data) { Of(data)->EndCData(); }
// Installed for its side effect, as the toolkit installs one: a reference to an entity the
// document declares itself gives no text.
void XMLCALL OnDefault(void*, const XML_Char*, int) {}
// The toolkit converts the encodings expat does not know itself; the host does not.
int XMLCALL OnUnknownEncoding(void* data, const XML_Char*, XML_Encoding*) {
  Of(data)->unknownEncoding = true;
  return XML_STATUS_ERROR;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

FilterConfiguration::FilterConfiguration() : tree_(std::make_unique<Tree>()) {}
FilterConfiguration::FilterConfiguration(FilterConfiguration&&) noexcept = default;
FilterConfiguration& FilterConfiguration::operator=(FilterConfiguration&&) noexcept = default;
FilterConfiguration::~FilterConfiguration() = default;

FilterConfiguration::FilterConfiguration(const std::string& path) : FilterConfiguration() {
  // The plug-in reads only a regular file, through links.
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (uint64_t(st.st_size) > kMaxConfigurationBytes) {
    sure_ = false;
    return;
  }
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadWholeFile(path, kMaxConfigurationBytes);
  } catch (const DataError&) {
    // One the plug-in cannot open either lists nothing; any other failure leaves the host unsure.
    sure_ = access(path.c_str(), R_OK) != 0 && errno == EACCES;
    return;
  }
  *this = FromText(std::string(bytes.begin(), bytes.end()));
}

FilterConfiguration FilterConfiguration::FromText(const std::string& bytes) {
  FilterConfiguration c;
  if (bytes.size() > kMaxConfigurationBytes) {
    c.sure_ = false;
    return c;
  }
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr),
                                                                               &XML_ParserFree);
  if (!parser) {
    c.sure_ = false;
    return c;
  }
  Builder builder;
  builder.tree = c.tree_.get();
  XML_SetUserData(parser.get(), &builder);
  XML_SetElementHandler(parser.get(), &OnStart, &OnEnd);
  XML_SetCharacterDataHandler(parser.get(), &OnText);
  XML_SetCommentHandler(parser.get(), &OnComment);
  XML_SetProcessingInstructionHandler(parser.get(), &OnInstruction);
  XML_SetCdataSectionHandler(parser.get(), &OnStartCData, &OnEndCData);
  XML_SetDefaultHandler(parser.get(), &OnDefault);
  XML_SetUnknownEncodingHandler(parser.get(), &OnUnknownEncoding, &builder);
  size_t at = 0;
  bool done = false;
  do {
    const size_t n = std::min(kParsePiece, bytes.size() - at);
    done = n < kParsePiece;
    if (XML_Parse(parser.get(), bytes.data() + at, int(n), done ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
      // Not a document the plug-in takes a list from, unless only its encoding stopped the host.
      c.sure_ = !builder.unknownEncoding;
      c.tree_ = std::make_unique<Tree>();
      return c;
    }
    at += n;
  } while (!done);
  return c;
}

std::optional<std::vector<std::string>> FilterConfiguration::ListFor(const std::string& language) const {
  if (!sure_) return std::nullopt;
  std::vector<std::string> ids;
  if (!tav_filter_list::ReadFilterList<Tree>(tree_->root, language, &ids) || ids.empty()) return std::nullopt;
  return ids;
}

bool FilterConfiguration::LeavesOut(const std::string& filterId, const std::vector<std::string>& languages) const {
  if (!sure_ || languages.empty()) return false;
  for (const std::string& language : languages) {
    const std::optional<std::vector<std::string>> ids = ListFor(language);
    if (!ids || std::find(ids->begin(), ids->end(), filterId) != ids->end()) return false;
  }
  return true;
}

bool FilterConfiguration::Offers(const std::string& filterId, const std::vector<std::string>& languages) const {
  if (!sure_) return true;
  for (const std::string& language : languages) {
    const std::optional<std::vector<std::string>> ids = ListFor(language);
    if (ids && std::find(ids->begin(), ids->end(), filterId) == ids->end()) return false;
  }
  return true;
}

std::string FilterConfigurationPath(const std::string& bundle) {
  char resolved[PATH_MAX];
  if (!realpath(bundle.c_str(), resolved)) return "";
  std::string folder = resolved;
  const size_t slash = folder.rfind('/');
  folder = slash == std::string::npos || slash == 0 ? std::string() : folder.substr(0, slash);
  return folder + "/LUP3Vavirozu.config";
}

std::vector<std::string> PluginLanguages() {
  std::vector<std::string> languages;
  for (const std::string& entry : Split(tav_filter_list::kLocaleTable, ';')) {
    const std::vector<std::string> fields = Split(entry, ':');
    if (fields.size() < 5) continue;
    for (const std::string& l : {fields[0], fields[2]})
      if (std::find(languages.begin(), languages.end(), l) == languages.end()) languages.push_back(l);
  }
  if (std::find(languages.begin(), languages.end(), "en") == languages.end()) languages.push_back("en");
  return languages;
}

namespace {

// The preferences as far as the plug-in's language goes. The plug-in reads them with its toolkit's
// configuration files; the host reads the plain forms of the two entries it needs, and is unsure
// of anything else that could change them.
struct LanguageEntries {
  std::optional<std::string> language, region;
  bool languageFixed = false, regionFixed = false;  // "!" before the name in the system's copy
};

bool EqualsIgnoringCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(a[i]);
    if ((c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c) != static_cast<unsigned char>(b[i])) return false;
  }
  return true;
}

bool IsAsciiBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The text of one copy as the plug-in takes it: a regular file of at most 1 MiB, through links;
// anything else, or text holding a NUL, reads as empty. Nullopt when the host cannot be sure: a
// byte-order mark of UTF-16 or UTF-32.
std::optional<std::string> PreferencesText(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::string();
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadWholeFile(path, kMaxConfigurationBytes);
  } catch (const DataError&) {
    return std::string();
  }
  std::string text(bytes.begin(), bytes.end());
  if (text.compare(0, 2, "\xFE\xFF") == 0 || text.compare(0, 2, "\xFF\xFE") == 0 ||
      text.compare(0, 4, std::string("\x00\x00\xFE\xFF", 4)) == 0)
    return std::nullopt;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  if (text.find('\0') != std::string::npos) return std::string();
  return text;
}

// The top group's "language" and "region" entries of one copy; false when the host is unsure.
bool ReadLanguageEntries(const std::string& text, bool system, LanguageEntries* entries) {
  bool top = true;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    size_t i = 0;
    while (i < line.size() && IsAsciiBlank(line[i])) ++i;
    if (i == line.size() || line[i] == ';' || line[i] == '#') continue;
    // A character outside ASCII where a name starts may be a blank the toolkit skips.
    if (static_cast<unsigned char>(line[i]) >= 0x80) return false;
    if (line[i] == '[') {
      const size_t close = line.find(']', i);
      if (close == std::string::npos) return false;  // a header the toolkit may skip
      const std::string name = line.substr(i + 1, close - i - 1);
      // A group's name can hide a path in escapes, or lead back to the top ("[/]", "[a/..]").
      if (name.find('\\') != std::string::npos || name.empty() || IsAsciiBlank(name.front()) ||
          IsAsciiBlank(name.back()))
        return false;
      int depth = 0;
      for (const std::string& part : Split(name, '/')) {
        if (part == "..") depth = std::max(0, depth - 1);
        else if (part != ".") ++depth;
      }
      if (depth == 0) return false;
      top = false;
      continue;
    }
    if (!top) continue;
    const size_t eq = line.find('=', i);
    if (eq == std::string::npos) continue;  // no entry
    std::string key = line.substr(i, eq - i);
    while (!key.empty() && IsAsciiBlank(key.back())) key.pop_back();
    bool fixed = false;
    if (!key.empty() && key[0] == '!') {
      fixed = true;
      key.erase(0, 1);
    }
    for (const char c : key)
      if (c == '\\' || static_cast<unsigned char>(c) >= 0x80) return false;
    std::optional<std::string>* value = nullptr;
    bool* valueFixed = nullptr;
    if (EqualsIgnoringCase(key, "language")) {
      value = &entries->language;
      valueFixed = &entries->languageFixed;
    } else if (EqualsIgnoringCase(key, "region")) {
      value = &entries->region;
      valueFixed = &entries->regionFixed;
    } else {
      continue;
    }
    // Fixed names in the user's copy, or a name both fixed and not in the system's: the toolkit
    // keeps two entries of one name, and which it finds is not the host's to tell.
    if (fixed && (!system || value->has_value())) return false;
    if (system && *valueFixed) return false;
    size_t v = eq + 1;
    while (v < line.size() && IsAsciiBlank(line[v])) ++v;
    const std::string read = line.substr(v);
    for (const char c : read)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    if (!system && *valueFixed) continue;  // the system's fixed value stands
    *value = read;
    *valueFixed = fixed;
  }
  return true;
}

}  // namespace

std::optional<std::string> PreferencesLanguage(const std::string& systemFile, const std::string& userFile) {
  LanguageEntries entries;
  const std::optional<std::string> systemText = PreferencesText(systemFile);
  const std::optional<std::string> userText = PreferencesText(userFile);
  if (!systemText || !userText || !ReadLanguageEntries(*systemText, true, &entries) ||
      !ReadLanguageEntries(*userText, false, &entries))
    return std::nullopt;
  const std::string language = entries.language.value_or("en");
  const std::string region = entries.region.value_or("us");
  // As the plug-in matches them against its locale table.
  std::optional<std::string> fallback;
  for (const std::string& entry : Split(tav_filter_list::kLocaleTable, ';')) {
    const std::vector<std::string> fields = Split(entry, ':');
    if (fields.size() < 5) continue;
    if (fields[0] == language && fields[1] == region) return fields[2];
    if (fields[0] == language) fallback = fields[0];
  }
  return fallback.value_or("en");
}

}  // namespace standin
