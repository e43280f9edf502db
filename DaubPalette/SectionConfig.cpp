/*
 * Turns the section files on disk into the palette's sorted list of sections. ReadSectionConfigs
 * drives it: the folder walk collects the paths, ReadSectionFile parses each file into a small
 * tree with expat and builds a record from one localization branch, and StoreSection puts the
 * record in its sorted place. A file that fails yields no record and the loop goes on with the
 * next. The sections and their filter counts are parallel lists in PaletteHostState and must be
 * changed together.
 */
#include "SectionConfig.h"

#include <expat.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include "ConfigText.h"
#include "Localizer/Localizer.h"

namespace daub {
namespace {

// Largest section file read; anything bigger is not a section file.
constexpr size_t kMaxSectionFileBytes = 4 << 20;
// Deepest element nesting read.
constexpr int kMaxElementDepth = 64;

// A small XML tree: elements keep their element, text and comment children in order. Text runs
// made only of white space are dropped, as the toolkit's XML reader does.
struct Node {
  // Comment nodes carry no text but keep their place among the children, which matters to code
  // that looks at the very first child.
  enum Kind { kElement, kText, kComment } kind = kElement;
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;
  std::vector<std::unique_ptr<Node>> children;

  // The text of the first text child; empty without one.
  std::string Text() const {
    // A comment or an element splits a text, so "a<!--x-->b" yields just "a".
    for (const auto& c : children)
      if (c->kind == kText) return c->text;
    return std::string();
  }
  // Counts comments and text as well, unlike FirstElement.
  const Node* FirstChild() const { return children.empty() ? nullptr : children.front().get(); }
  const Node* FirstElement() const {
    for (const auto& c : children)
      if (c->kind == kElement) return c.get();
    return nullptr;
  }
};

// Expat's callbacks build the tree. `m_root` owns the nodes, `m_stack` holds plain pointers to the
// elements still open, and `m_pending` gathers text until the next tag or comment. The members are
// not reset, so a builder serves for one Parse.
class TreeBuilder {
 public:
  std::unique_ptr<Node> Parse(const std::string& bytes, std::string* error) {
    // Naming the encoding here overrides the one a file declares in its XML header.
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) {
      *error = "out of memory";
      return nullptr;
    }
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &TreeBuilder::Start, &TreeBuilder::End);
    XML_SetCharacterDataHandler(parser, &TreeBuilder::Chars);
    XML_SetCommentHandler(parser, &TreeBuilder::Comment);
    m_parser = parser;
    // The whole text goes in as one final piece; its size fits an int because the caller caps the
    // file at 4 MiB. A stop from Start also makes XML_Parse report an error, and `m_tooDeep` tells
    // the two apart.
    const bool ok = XML_Parse(parser, bytes.data(), int(bytes.size()), 1) == XML_STATUS_OK && !m_tooDeep;
    if (!ok) {
      *error = m_tooDeep ? std::string("elements nested too deeply")
                         : std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                               std::to_string(XML_GetCurrentLineNumber(parser));
    }
    // The parser is freed after the message is built, since the error code and line are read from
    // it. On failure the partly built tree goes with the builder.
    XML_ParserFree(parser);
    if (!ok) return nullptr;
    Flush();
    return std::move(m_root);
  }

 private:
  // Expat may deliver one text in several pieces, so a text node is made only when a tag or
  // comment ends the run. White space around real text is kept: " 5 " stays as it is.
  void Flush() {
    if (m_stack.empty() || m_pending.empty()) {
      m_pending.clear();
      return;
    }
    if (m_pending.find_first_not_of(" \t\r\n") != std::string::npos) {
      auto t = std::make_unique<Node>();
      t->kind = Node::kText;
      t->text = m_pending;
      m_stack.back()->children.push_back(std::move(t));
    }
    m_pending.clear();
  }
  static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** atts) {
    auto* self = static_cast<TreeBuilder*>(data);
    self->Flush();
    // The stack size is the number of open elements, so the 64th level is accepted and the 65th
    // stops the parse for good.
    if (int(self->m_stack.size()) >= kMaxElementDepth) {
      self->m_tooDeep = true;
      XML_StopParser(self->m_parser, XML_FALSE);
      return;
    }
    auto node = std::make_unique<Node>();
    node->name = name;
    // Expat passes names and values in turn, ended by a null pointer.
    for (int i = 0; atts[i] && atts[i + 1]; i += 2) node->attributes[atts[i]] = atts[i + 1];
    // Taken before the move below, which leaves `node` empty.
    Node* raw = node.get();
    if (self->m_stack.empty()) self->m_root = std::move(node);
    else self->m_stack.back()->children.push_back(std::move(node));
    self->m_stack.push_back(raw);
  }
  static void XMLCALL End(void* data, const XML_Char*) {
    auto* self = static_cast<TreeBuilder*>(data);
    // Flushed before the pop, so that trailing text goes to the closing element and not to its
    // parent.
    self->Flush();
    self->m_stack.pop_back();
  }
  static void XMLCALL Chars(void* data, const XML_Char* s, int len) {
    static_cast<TreeBuilder*>(data)->m_pending.append(s, size_t(len));
  }
  static void XMLCALL Comment(void* data, const XML_Char*) {
    auto* self = static_cast<TreeBuilder*>(data);
    self->Flush();
    // Comments before or after the root element have no parent and are dropped.
    if (self->m_stack.empty()) return;
    auto c = std::make_unique<Node>();
    c->kind = Node::kComment;
    self->m_stack.back()->children.push_back(std::move(c));
  }

  XML_Parser m_parser = nullptr;
  std::unique_ptr<Node> m_root;
  std::vector<Node*> m_stack;
  std::string m_pending;
  bool m_tooDeep = false;
};

// True for a path that cannot be examined and for a link whose target is a folder. A link to a
// file gives false with `isDir` false, so the caller treats it as a file. lstat looks at the link
// itself; the later stat looks at its target.
bool IsLinkOrMissing(const wxString& path, bool* isDir) {
  struct stat st;
  if (::lstat(path.fn_str(), &st) != 0) return true;
  *isDir = S_ISDIR(st.st_mode);
  return S_ISLNK(st.st_mode) && ::stat(path.fn_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void Walk(const wxString& folder, int depth, std::vector<wxString>* out) {
  wxDir dir;
  {
    wxLogNull quiet;  // an unreadable folder is simply not searched
    if (!dir.Open(folder)) return;
  }
  // Entries are sorted into two lists first, because the subfolders' files must come before this
  // folder's own while the listing mixes both.
  std::vector<wxString> folders, files;
  wxString name;
  for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN); more;
       more = dir.GetNext(&name)) {
    const wxString path = folder + "/" + name;
    bool isDir = false;
    if (IsLinkOrMissing(path, &isDir)) continue;  // links to folders are never followed
    (isDir ? folders : files).push_back(path);
  }
  // The root has depth 0, so a folder at depth 16 is still listed but its subfolders are not
  // entered.
  if (depth < kMaxSectionSearchDepth)
    for (const wxString& f : folders) Walk(f, depth + 1, out);
  for (const wxString& f : files)
    if (f.EndsWith(".config")) out->push_back(f);
}

// The whole text must match, in any case: "Yes" and "OK" count, while "true" and " yes" do not.
bool IsTrueText(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text == "y" || text == "yes" || text == "1" || text == "ok";
}

wxString Utf8(const std::string& s) { return wxString::FromUTF8(s.data(), s.size()); }

// One filter element; false when it lacks `id` or `name` (such an element is skipped).
bool ReadFilter(const Node& element, const ActionControlSuite* control, FilterEntry* entry) {
  // Presence counts, not content: an empty `id` element is enough. When an element is repeated,
  // the last one wins, except `param`, which adds up.
  bool hasId = false, hasName = false;
  int32_t psid = 0;
  for (const auto& c : element.children) {
    if (c->kind != Node::kElement) continue;
    if (c->name == "id") {
      entry->stringId = c->Text();
      hasId = true;
    } else if (c->name == "psid") {
      psid = ParsePsid(c->Text());
    } else if (c->name == "name") {
      entry->name = c->Text();
      hasName = true;
    } else if (c->name == "param") {
      auto attr = c->attributes.find("name");
      const std::string paramName = attr == c->attributes.end() ? std::string() : attr->second;
      const Node* first = c->FirstElement();
      const Node* firstChild = nullptr;
      // The `string` element must be the first child apart from comments. A param named Size
      // holding <string>big</string> gives "str:Size=big"; with text before the element it gives
      // just "Size".
      for (const auto& k : c->children)
        if (k->kind != Node::kComment) {
          firstChild = k.get();
          break;
        }
      if (first && first == firstChild && first->name == "string")
        entry->params.push_back(Utf8("str:" + paramName + "=" + first->Text()));
      else
        entry->params.push_back(Utf8(paramName));
    }
  }
  if (!hasId || !hasName) return false;
  // A usable number wins. A psid that is missing, malformed or 0 falls back to the host's id for
  // the string, and without a control suite the event id becomes 0.
  if (psid != 0) {
    entry->eventId = psid;
  } else {
    uint32_t type = 0;
    if (control && control->StringIDToTypeID) control->StringIDToTypeID(entry->stringId.c_str(), &type);
    entry->eventId = int32_t(type);
  }
  return true;
}

}  // namespace

int32_t ParsePsid(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtol sets errno only on overflow and never clears it, so an old ERANGE would otherwise
  // reject a good number.
  errno = 0;
  const long value = std::strtol(begin, &end, 10);
  // The number must reach the end of the text: "12" gives 12, but "12x", "12 " and an empty text
  // give 0.
  if (end == begin || *end != '\0' || errno == ERANGE) return 0;
  // Keeps the low 32 bits: where long has 64 bits, 4294967297 becomes 1 and 4294967295 becomes -1.
  return int32_t(uint32_t(static_cast<unsigned long>(value)));
}

std::vector<wxString> FindSectionFiles(const wxString& root) {
  std::vector<wxString> out;
  Walk(root, 0, &out);
  return out;
}

// Works in stages: read the bytes, parse them, pick the localization and the architecture from the
// root's children, then fill the record from the twirler. The root element's own name is not
// checked.
std::unique_ptr<SectionRecord> ReadSectionFile(const wxString& path, bool own, const wxString& sectionRoot,
                                               const wxString& languagePreference, const ActionControlSuite* control,
                                               std::string* why) {
  why->clear();
  // Only a regular file is read: a FIFO or a device named like a section file is refused unread.
  // The product's own file, never written in place: read whatever lock another program holds on it.
  std::string bytes;
  switch (configtext::ReadRegularFile(path, size_t(kMaxSectionFileBytes), true, &bytes, false)) {
    case configtext::FileRead::kOk: break;
    case configtext::FileRead::kMissing:
      *why = "cannot be read";
      return nullptr;
    case configtext::FileRead::kRefused:
    case configtext::FileRead::kHeld:
      *why = "is not a regular file of at most 4 MiB";
      return nullptr;
  }
  std::string error;
  std::unique_ptr<Node> root = TreeBuilder().Parse(bytes, &error);
  if (!root) {
    *why = "is not well-formed XML (" + error + ")";
    return nullptr;
  }

  const std::string preferred = languagePreference.ToStdString(wxConvUTF8);
  bool m64 = false;
  const Node* chosen = nullptr;
  for (const auto& c : root->children) {
    if (c->kind != Node::kElement) continue;
    if (c->name == "localization") {
      const Node* first = c->FirstChild();
      if (!first || first->kind != Node::kElement || first->name != "language") continue;
      // The first usable localization is the fallback and a later match replaces it. With the
      // preference "de" and the languages en, de, fr, the choice goes from en to de and stays
      // there.
      if (!chosen || first->Text() == preferred) chosen = c.get();
    } else if (c->name == "arch") {
      // Reset for each `arch` element, so the last one decides.
      m64 = false;
      for (const auto& a : c->children)
        if (a->kind == Node::kElement && a->name == "m64" && IsTrueText(a->Text())) m64 = true;
    }
  }
  const Node* twirler = nullptr;
  if (chosen)
    for (const auto& c : chosen->children)
      if (c->kind == Node::kElement && c->name == "twirler") {
        twirler = c.get();
        break;
      }
  if (!twirler) {
    *why = chosen ? "has no twirler" : "has no localization that starts with its language";
    return nullptr;
  }
  // Tested after the twirler, so a file lacking a twirler is reported even when it is not for this
  // architecture. `why` stays empty here, which makes the skip silent.
  if (!m64) return nullptr;  // not for 64-bit hosts

  auto record = std::make_unique<SectionRecord>();
  for (const auto& c : twirler->children) {
    if (c->kind != Node::kElement) continue;
    const std::string& n = c->name;
    if (n == "caption") record->caption = Utf8(c->Text());
    else if (n == "layerPrefix") record->layerPrefix = Utf8(c->Text());
    else if (n == "sectionPosition") record->sortKey = Utf8(c->Text());
    else if (n == "sysidstring") record->productId = Utf8(c->Text());
    else if (n == "folder") {
      // Checked for the palette's own files alone; in others the element has no effect. A missing
      // folder drops the section without a message.
      if (own && !wxDirExists(sectionRoot + "/" + Utf8(c->Text()))) return nullptr;
    } else if (n == "tab") {
      int32_t count = 0;
      bool captioned = false;
      bool first = true;
      // One tab per `tab` element. With the children caption A, two filters, caption B, one
      // filter, the tab is A with two filters, and everything from B on is ignored.
      for (const auto& t : c->children) {
        if (t->kind != Node::kElement) continue;
        if (t->name == "tabcaption") {
          // Only a leading caption names the tab; any later one ends it.
          if (!first) break;
          record->tabCaptions.push_back(Localizer::TranslateString(Utf8(t->Text())));
          captioned = true;
        } else {
          // A tab without a leading caption gets an empty one, so captions and counts pair up.
          if (!captioned) {
            record->tabCaptions.push_back(wxString());
            captioned = true;
          }
          auto entry = std::make_unique<FilterEntry>();
          // An element that is no complete filter is not counted, so `count` matches what was
          // added. The filters of all tabs share one list, cut by the counts: 2 and 3 mean the
          // first two belong to the first tab and the next three to the second.
          if (ReadFilter(*t, control, entry.get())) {
            record->filters.push_back(std::move(entry));
            ++count;
          }
        }
        first = false;
      }
      // A tab with no child elements still adds a caption and a count of 0.
      if (!captioned) record->tabCaptions.push_back(wxString());
      record->tabFilterCounts.push_back(count);
      if (record->filters.size() > kMaxSectionFilters) {
        *why = "declares more than " + std::to_string(kMaxSectionFilters) + " filters";
        return nullptr;
      }
      if (record->tabCaptions.size() > kMaxSectionTabs) {
        *why = "declares more than " + std::to_string(kMaxSectionTabs) + " tabs";
        return nullptr;
      }
    }
  }
  return record;
}

// Keys compare as text, not as numbers: "10" comes before "9". Storing "20" into "10", "20", "30"
// puts it at index 2, after its equal.
void StoreSection(PaletteHostState& state, std::unique_ptr<SectionRecord> record) {
  record->tabStrip = nullptr;
  record->favoritesGrid = nullptr;
  record->favoritesPage = nullptr;
  record->favoritesBox = nullptr;
  int32_t filterCount = 0;
  for (int32_t n : record->tabFilterCounts) filterCount += n;
  const std::string key = record->sortKey.ToStdString(wxConvUTF8);
  // The list is kept sorted, so the place is found by halving, not by converting every key before it.
  const auto after = std::upper_bound(
      state.sections.begin(), state.sections.end(), key,
      [](const std::string& k, const std::unique_ptr<SectionRecord>& r) { return k.compare(r->sortKey.ToStdString(wxConvUTF8)) < 0; });
  // The index is taken before the insert, which invalidates `after`. The count then goes in at the
  // same index, keeping both lists in step.
  const long at = long(after - state.sections.begin());
  state.sections.insert(after, std::move(record));
  state.sectionFilterCounts.insert(state.sectionFilterCounts.begin() + at, filterCount);
  state.sectionCount = int32_t(state.sections.size());
}

void ReadSectionConfigs(const wxString& sectionRoot, const wxString& paletteFolder, const wxString& languagePreference,
                        PaletteHostState& state, std::vector<std::string>* messages) {
  const std::vector<wxString> files = FindSectionFiles(sectionRoot);
  size_t filters = 0;
  // Sections already in the state count towards the cap too.
  for (const auto& s : state.sections) filters += s->filters.size();
  for (const wxString& path : files) {
    const bool own = path.StartsWith(paletteFolder);
    std::string why;
    std::unique_ptr<SectionRecord> record =
        ReadSectionFile(path, own, sectionRoot, languagePreference, state.controlSuite, &why);
    // The caps are tested after reading, so a damaged file reports its own fault even when the
    // palette is full. A section too big for the remaining room does not end the loop: with 4,000
    // filters held, one of 200 is refused and a following one of 50 still fits.
    if (record && state.sections.size() >= kMaxSections) {
      record.reset();
      why = "is beyond the " + std::to_string(kMaxSections) + " sections the palette holds";
    } else if (record && filters + record->filters.size() > kMaxPaletteFilters) {
      record.reset();
      why = "has more filters than the palette has room for (" + std::to_string(kMaxPaletteFilters) + " in all)";
    }
    if (record) {
      // Counted before the record is moved away on the next line.
      filters += record->filters.size();
      StoreSection(state, std::move(record));
    } else if (!why.empty() && messages) {
      messages->push_back(path.ToStdString(wxConvUTF8) + " " + why + ": skipped");
    }
  }
}

}  // namespace daub
