/*
 * Turns an XML panel description into a map from parameter name to the smallest and largest value
 * its controls allow, and builds the path of a description from a filter id. Expat drives the
 * reading: its callbacks forward to one Reader, which pushes an entry for an element at its start,
 * gathers facts on that entry from attributes, text and children, and turns them into ranges at
 * its end. A refusal inside a callback is recorded and stops the parser; ReadPanelRanges throws it
 * once XML_Parse has returned, so that it does not unwind through the C library.
 */
#include "standin/panel_ranges.h"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "standin/error.h"

namespace standin {
namespace {

// Expat passes names and values alternately, ended by a null, hence the step of two. The result
// points into Expat's memory and holds only during the callback, so callers copy what they keep.
const char* Attribute(const XML_Char** attributes, const char* name) {
  for (int i = 0; attributes[i]; i += 2)
    if (std::strcmp(attributes[i], name) == 0) return attributes[i + 1];
  return nullptr;
}

// A whole number as written, surrounding white space allowed; nothing else.
bool ParseWhole(const std::string& text, int64_t* out) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  // Twenty characters hold the longest 64-bit value, "-9223372036854775808"; longer text is
  // refused even if it is only padded with zeros.
  if (b == e || e - b > 20) return false;
  const std::string digits = text.substr(b, e - b);
  char* end = nullptr;
  // strtoll reports overflow through errno but does not clear it on success, so an old value would
  // look like a failure. The test of end refuses leftovers, as in "12px" or "1.5".
  errno = 0;
  const long long v = std::strtoll(digits.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  *out = v;
  return true;
}

struct Reader {
  // What an open element is, for the ones whose content counts.
  enum Kind { kOther, kSlider, kSliderBound, kList, kTab };
  struct Open {
    Kind kind = kOther;
    std::string name;                  // slider: its parameter; tab: its name
    std::string text;                  // a bound's text
    bool isMax = false;                // a bound: <maxvalue>
    int64_t bound[2] = {0, 0};         // slider: min, max
    bool have[2] = {false, false};     // slider: which bounds were given
    std::map<std::string, int64_t> items;  // list: items per name
    // A list whose every item names a group (and that has no dynamic part) shows a header row
    // before each run of items of one group; the headers take values of their own.
    bool grouped = true, anyItem = false;
    int64_t headers = 0;
    std::string group;
    int64_t pages = 0;                 // tab: its pages
  };

  std::vector<Open> open;
  std::map<std::string, PanelRange> ranges;
  std::string error;
  XML_Parser parser = nullptr;

  // The first reason wins, since Expat may still deliver a callback or two after the stop, such as
  // the end of an empty element.
  void Fail(const std::string& why) {
    if (error.empty()) error = why;
    XML_StopParser(parser, XML_FALSE);
  }

  // Several controls may set one parameter; its range then grows to cover them all: 0 to 3 and 2
  // to 9 give 0 to 9.
  void Add(const std::string& name, int64_t lo, int64_t hi) {
    if (name.empty()) return;
    const auto it = ranges.find(name);
    if (it == ranges.end()) {
      ranges[name] = PanelRange{lo, hi};
    } else {
      it->second.min = std::min(it->second.min, lo);
      it->second.max = std::max(it->second.max, hi);
    }
  }

  // Assumes the current element is already pushed, so its parent is second from the top; null at
  // the root. The pointer goes stale at the next push.
  Open* Parent() { return open.size() >= 2 ? &open[open.size() - 2] : nullptr; }
  Open* NearestSlider() {
    for (auto it = open.rbegin(); it != open.rend(); ++it)
      if (it->kind == kSlider) return &*it;
    return nullptr;
  }

  void Start(const char* element, const XML_Char** attributes) {
    // A description's root is <ipm>; any other document is not one, even if it bounds nothing.
    if (open.empty() && std::strcmp(element, "ipm") != 0)
      return Fail(std::string("a root element <") + element + "> (a panel description's is <ipm>)");
    open.emplace_back();
    Open& o = open.back();
    const char* name = Attribute(attributes, "name");
    if (std::strcmp(element, "slider") == 0) {
      o.kind = kSlider;
    } else if (std::strcmp(element, "combobox") == 0) {
      o.kind = kList;
    } else if (std::strcmp(element, "tab") == 0) {
      o.kind = kTab;
      o.name = name ? name : "";
    } else if (std::strcmp(element, "minvalue") == 0 || std::strcmp(element, "maxvalue") == 0) {
      // A bound counts only directly inside a slider. Elsewhere the entry stays kOther and its
      // text is ignored.
      if (Parent() && Parent()->kind == kSlider) {
        o.kind = kSliderBound;
        // The second letter tells "maxvalue" from "minvalue".
        o.isMax = element[1] == 'a';
      }
    } else if (std::strcmp(element, "tabpage") == 0) {
      if (Parent() && Parent()->kind == kTab) ++Parent()->pages;
    }
    if (Parent() && Parent()->kind == kList) {
      Open& p = *Parent();
      // Counts any direct child with a name, whatever its element; deeper descendants are not
      // counted.
      if (name) ++p.items[name];
      if (std::strcmp(element, "textitem") == 0 || std::strcmp(element, "imageitem") == 0) {
        const char* group = Attribute(attributes, "groupname");
        if (group == nullptr) {
          // Only the group just before is compared, so groups A, A, B make two headers and A, B, A
          // make three. The anyItem test gives the first item a header even when its group name is
          // empty, which equals the initial group.
          p.grouped = false;
        } else if (!p.anyItem || p.group != group) {
          ++p.headers;
          p.group = group;
        }
        p.anyItem = true;
      } else if (std::strcmp(element, "dynamic") == 0) {
        p.grouped = false;
      }
    }
    // A slider's parameter is its first named item.
    if (name && o.kind == kOther) {
      // The kOther test leaves out the slider's own name attribute and those of its bounds. The
      // named element may sit at any depth, and later names do not replace the first.
      Open* slider = NearestSlider();
      if (slider && slider->name.empty()) slider->name = name;
    }
  }

  // Expat may split one text over several calls, so pieces are joined and the limit applies to
  // their sum.
  void Text(const XML_Char* s, int length) {
    if (open.empty() || open.back().kind != kSliderBound) return;
    std::string& text = open.back().text;
    if (text.size() + size_t(length) > 64) return Fail("a slider bound longer than 64 characters");
    text.append(s, size_t(length));
  }

  void End() {
    if (open.empty()) return;  // the end of a root refused at its start
    // Taken off the stack first, so that open.back() below is the parent. For a bound that is
    // surely a slider, as Start gives this kind nowhere else.
    Open o = std::move(open.back());
    open.pop_back();
    switch (o.kind) {
      case kSliderBound: {
        int64_t v = 0;
        if (!ParseWhole(o.text, &v)) return Fail("a slider bound that is not a whole number: \"" + o.text + "\"");
        Open& slider = open.back();
        // False indexes the minimum and true the maximum; a repeated bound overwrites the earlier
        // one.
        slider.bound[o.isMax] = v;
        slider.have[o.isMax] = true;
        break;
      }
      case kSlider:
        // A slider with neither bound is accepted and adds no range.
        if (o.have[0] != o.have[1]) return Fail("slider \"" + o.name + "\" gives only one of its bounds");
        if (o.have[0]) {
          if (o.bound[0] > o.bound[1]) return Fail("slider \"" + o.name + "\" has its minimum above its maximum");
          Add(o.name, o.bound[0], o.bound[1]);
        }
        break;
      case kList:
        // Values count from zero. Three items of one name in groups A, A, B give 3 + 2 - 1 = 4, so
        // 0 to 4; without groups they give 0 to 2.
        for (const auto& [name, count] : o.items) Add(name, 0, count + (o.grouped && o.anyItem ? o.headers : 0) - 1);
        break;
      case kTab:
        if (o.pages > 0) Add(o.name, 0, o.pages - 1);
        break;
      case kOther:
        break;
    }
  }
};

void XMLCALL OnStart(void* data, const XML_Char* element, const XML_Char** attributes) {
  static_cast<Reader*>(data)->Start(element, attributes);
}
void XMLCALL OnEnd(void* data, const XML_Char*) { static_cast<Reader*>(data)->End(); }
void XMLCALL OnText(void* data, const XML_Char* s, int length) { static_cast<Reader*>(data)->Text(s, length); }
// Entities are the one way a small text can grow without bound: a description has no use for them.
void XMLCALL OnEntity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                      const XML_Char*, const XML_Char*) {
  static_cast<Reader*>(data)->Fail("an entity declaration");
}

}  // namespace

std::map<std::string, PanelRange> ReadPanelRanges(const std::string& xml) {
  if (xml.size() > kMaxPanelDescriptionBytes)
    throw DataError("a panel description of " + std::to_string(xml.size()) + " bytes (at most " +
                    std::to_string(kMaxPanelDescriptionBytes) + ")");
  // Naming the encoding here overrides one declared in the document. The deleter frees the parser
  // on the throwing paths too.
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> parser(XML_ParserCreate("UTF-8"),
                                                                               &XML_ParserFree);
  if (!parser) throw DataError("no memory for a panel description");
  Reader reader;
  reader.parser = parser.get();
  XML_SetUserData(parser.get(), &reader);
  XML_SetElementHandler(parser.get(), &OnStart, &OnEnd);
  XML_SetCharacterDataHandler(parser.get(), &OnText);
  XML_SetEntityDeclHandler(parser.get(), &OnEntity);
  // XML_TRUE marks this as the last piece, so a document cut short is an error.
  const XML_Status status = XML_Parse(parser.get(), xml.data(), int(xml.size()), XML_TRUE);
  // Tested before the status, because after Fail Expat itself would report only that parsing was
  // aborted.
  if (!reader.error.empty()) throw DataError(reader.error);
  if (status != XML_STATUS_OK) {
    throw DataError(std::string(XML_ErrorString(XML_GetErrorCode(parser.get()))) + " at line " +
                    std::to_string(XML_GetCurrentLineNumber(parser.get())));
  }
  return reader.ranges;
}

// Maps "ab::cd" to "/Resources/panels/ab.cd.xml" under the bundle, or returns "" for an id of
// another form. A slash or dot in the id is refused, so the id cannot add directories.
std::string PanelDescriptionPath(const std::string& bundle, const std::string& filterId) {
  std::string file;
  bool wordStart = true;
  for (size_t i = 0; i < filterId.size(); ++i) {
    const char c = filterId[i];
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      file += c;
      // wordStart is true until a word has its first character, which refuses "::a" and "a::::b"
      // in the loop and "a::" after it.
      wordStart = false;
    } else if (c == ':' && !wordStart && i + 1 < filterId.size() && filterId[i + 1] == ':') {
      file += '.';
      ++i;
      wordStart = true;
    } else {
      return "";
    }
  }
  if (file.empty() || wordStart) return "";
  return bundle + "/Resources/panels/" + file + ".xml";
}

}  // namespace standin
