#include "standin/filter_config.h"

#include <expat.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "standin/error.h"
#include "standin/state_file.h"

namespace standin {
namespace {

// The configuration is read as the plug-in's XML reader sees it: elements, a "name" attribute,
// their own text, and whether the first node inside is an element (text of white space alone is
// no node).
struct Node {
  Node* parent = nullptr;
  std::string name, nameAttribute, text;
  std::vector<std::unique_ptr<Node>> children;
  bool firstIsElement = false;
};

constexpr uint64_t kMaxConfigurationBytes = uint64_t(16) << 20;
constexpr int kMaxDepth = 64;

struct Builder {
  XML_Parser parser = nullptr;
  std::unique_ptr<Node> root;
  Node* current = nullptr;
  int depth = 0;
  bool failed = false;

  void Fail() {
    failed = true;
    XML_StopParser(parser, XML_FALSE);
  }
  void Start(const char* element, const XML_Char** attributes) {
    if (++depth > kMaxDepth) return Fail();
    auto node = std::make_unique<Node>();
    node->name = element;
    for (int i = 0; attributes[i]; i += 2)
      if (std::strcmp(attributes[i], "name") == 0) node->nameAttribute = attributes[i + 1];
    Node* made = node.get();
    if (!current) {
      root = std::move(node);
    } else {
      if (current->children.empty()) {
        const std::string& before = current->text;
        current->firstIsElement = std::all_of(before.begin(), before.end(), [](char c) {
          return c == ' ' || c == '\t' || c == '\n' || c == '\r';
        });
      }
      made->parent = current;
      current->children.push_back(std::move(node));
    }
    current = made;
  }
  void End() {
    --depth;
    if (current) current = current->parent;
  }
  void Text(const XML_Char* s, int length) {
    if (current) current->text.append(s, size_t(length));
  }
};

void XMLCALL OnStart(void* data, const XML_Char* element, const XML_Char** attributes) {
  static_cast<Builder*>(data)->Start(element, attributes);
}
void XMLCALL OnEnd(void* data, const XML_Char*) { static_cast<Builder*>(data)->End(); }
void XMLCALL OnText(void* data, const XML_Char* s, int length) { static_cast<Builder*>(data)->Text(s, length); }
void XMLCALL OnEntity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                      const XML_Char*, const XML_Char*) {
  static_cast<Builder*>(data)->Fail();
}

std::unique_ptr<Node> ReadTree(const std::string& path) {
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadWholeFile(path, kMaxConfigurationBytes);
  } catch (const DataError&) {
    return nullptr;
  }
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> parser(XML_ParserCreate("UTF-8"),
                                                                               &XML_ParserFree);
  if (!parser) return nullptr;
  Builder builder;
  builder.parser = parser.get();
  XML_SetUserData(parser.get(), &builder);
  XML_SetElementHandler(parser.get(), &OnStart, &OnEnd);
  XML_SetCharacterDataHandler(parser.get(), &OnText);
  XML_SetEntityDeclHandler(parser.get(), &OnEntity);
  const XML_Status status =
      XML_Parse(parser.get(), reinterpret_cast<const char*>(bytes.data()), int(bytes.size()), XML_TRUE);
  if (status != XML_STATUS_OK || builder.failed) return nullptr;
  return std::move(builder.root);
}

const Node* FirstChild(const Node& node) { return node.children.empty() ? nullptr : node.children.front().get(); }

// The filter ids a block lists: "param" elements of each "tab" of its first "twirler", by their
// "name" attribute, or by the text of a "string" element they begin with. False without a twirler.
bool BlockList(const Node& block, std::vector<std::string>* ids) {
  const Node* twirler = nullptr;
  for (const auto& c : block.children)
    if (!twirler && c->name == "twirler") twirler = c.get();
  if (!twirler) return false;
  for (const auto& tab : twirler->children) {
    if (tab->name != "tab") continue;
    for (const auto& group : tab->children)
      for (const auto& param : group->children) {
        if (param->name != "param") continue;
        const Node* first = FirstChild(*param);
        const bool named = first && param->firstIsElement && first->name == "string";
        ids->push_back(named ? first->text : param->nameAttribute);
      }
  }
  return true;
}

}  // namespace

std::string FilterConfigurationPath(const std::string& bundle) {
  char resolved[PATH_MAX];
  if (!realpath(bundle.c_str(), resolved)) return "";
  std::string folder = resolved;
  const size_t slash = folder.rfind('/');
  folder = slash == std::string::npos || slash == 0 ? std::string() : folder.substr(0, slash);
  return folder + "/LUP3Vavirozu.config";
}

bool ConfigurationLeavesOut(const std::string& path, const std::string& filterId) {
  const std::unique_ptr<Node> root = ReadTree(path);
  if (!root) return false;
  const Node* element = root.get();
  if (element->name == "root") element = FirstChild(*element);
  if (!element) return false;
  // Language blocks: the plug-in takes the one of its language, else English, else the first. Any
  // of them may be the one read, so each must leave the filter out.
  std::vector<const Node*> blocks{element};
  const Node* first = FirstChild(*element);
  if (element->name == "localization" && first && first->name == "language" && element->parent) {
    bool after = false;
    for (const auto& sibling : element->parent->children) {
      const Node* code = FirstChild(*sibling);
      if (after && code && code->name == "language") blocks.push_back(sibling.get());
      after = after || sibling.get() == element;
    }
  }
  for (const Node* block : blocks) {
    std::vector<std::string> ids;
    if (!BlockList(*block, &ids) || ids.empty()) return false;
    if (std::find(ids.begin(), ids.end(), filterId) != ids.end()) return false;
  }
  return true;
}

}  // namespace standin
