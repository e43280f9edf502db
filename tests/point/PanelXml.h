// A small element tree of a panel description, read with expat, for checking what the panel
// binds: element names, attributes, and the text of leaf elements.
#pragma once

#include <expat.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace point2test {

struct XmlNode {
  std::string name;
  std::map<std::string, std::string> attrs;
  std::vector<std::unique_ptr<XmlNode>> kids;
  std::string text;

  std::string Attr(const std::string& key) const {
    const auto it = attrs.find(key);
    return it == attrs.end() ? std::string() : it->second;
  }
  const XmlNode* Child(const std::string& n) const {
    for (const auto& k : kids)
      if (k->name == n) return k.get();
    return nullptr;
  }
  // Every element below this one, depth first, in document order.
  void Walk(const std::function<void(const XmlNode&)>& visit) const {
    for (const auto& k : kids) {
      visit(*k);
      k->Walk(visit);
    }
  }
};

// The document's root element, or null when the text is not well-formed.
inline std::unique_ptr<XmlNode> ParseXml(const char* text) {
  struct State {
    std::unique_ptr<XmlNode> root;
    std::vector<XmlNode*> open;
  } state;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(
      parser,
      [](void* data, const XML_Char* name, const XML_Char** attrs) {
        auto* s = static_cast<State*>(data);
        auto node = std::make_unique<XmlNode>();
        node->name = name;
        for (int i = 0; attrs[i] != nullptr; i += 2) node->attrs[attrs[i]] = attrs[i + 1];
        XmlNode* raw = node.get();
        if (s->open.empty()) {
          s->root = std::move(node);
        } else {
          s->open.back()->kids.push_back(std::move(node));
        }
        s->open.push_back(raw);
      },
      [](void* data, const XML_Char*) { static_cast<State*>(data)->open.pop_back(); });
  XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* s, int len) {
    auto* st = static_cast<State*>(data);
    if (!st->open.empty()) st->open.back()->text.append(s, size_t(len));
  });
  const bool ok = XML_Parse(parser, text, int(std::char_traits<char>::length(text)), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  return ok ? std::move(state.root) : nullptr;
}

}  // namespace point2test
