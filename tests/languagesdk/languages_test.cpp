// Every text a person sees resolves in each language the product carries.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BuiltInLocalization.h"
#include "DOM/DOMNode.h"
#include "DOM/DOMParser.h"
#include "Localizer/Localizer.h"

namespace {

// Load cuts these codes at fixed places, so each must be two letters, a colon and two letters.
const char* const kRegionCodes[] = {"de:de", "en:us", "es:es", "fr:fr", "it:it", "ja:jp", "ko:kr"};

// A file that cannot be opened reads as an empty string, without an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Table {
  std::string name;
  std::string text;
  bool complete;  // every key carries all seven languages
};

// tavLU is marked incomplete, so its keys may lack other languages, though never English. DaubKit
// is read from the source tree and the rest come from the built-in texts.
std::vector<Table> Tables() {
  return {
      {"VUROziz", std::string(tav::BuiltInLocalizationText("VUROziz")), true},
      {"CommonCtrl", std::string(tav::BuiltInLocalizationText("CommonCtrl")), true},
      {"tavLU", std::string(tav::BuiltInLocalizationText("tavLU")), false},
      {"DaubKit", ReadFile(TAV_SOURCE_DIR "/DaubPalette/loc/DaubKit.loc"), true},
  };
}

// Key path (as written) -> region code -> text.
using KeyTexts = std::map<std::string, std::map<std::string, std::string>>;

// Walks down the named keys and extends the path at each level, so DialogButtons, OK and Label
// become "@CommonCtrl.DialogButtons.OK.Label". A key without a name is skipped with all that lies
// below it. Should a key give the same region code twice, the later text replaces the earlier one.
void Collect(const GUI_Common::DOMNode* node, const std::string& path, KeyTexts* out) {
  if (!node->hasChildren()) return;
  for (const GUI_Common::DOMNode* child : *node->getChildren()) {
    if (child->getNodeType() != GUI_Common::DOMNode::kElementNode) continue;
    const auto* element = static_cast<const GUI_Common::DOMElement*>(child);
    if (element->getName() == "key" && element->hasAttribute("name")) {
      Collect(element, path + "." + element->getAttribute("name"), out);
    } else if (element->getName() == "language" && element->hasAttribute("regioncode")) {
      (*out)[path][element->getAttribute("regioncode")] = element->getText();
    }
  }
}

// The parser has to start at the markup, so whatever precedes the first '<' is cut off. The text
// must contain a '<', as substr throws otherwise. A table that does not parse gives an empty map.
KeyTexts KeysOf(const Table& table) {
  KeyTexts keys;
  GUI_Common::DOMParser parser;
  auto root = parser.parseData(table.text.substr(table.text.find('<')));
  if (root && root->get()) Collect(root->get(), "@" + table.name, &keys);
  return keys;
}

// Keys written out whole in the product's sources (code and UI descriptions); a key that the code
// completes at run time (a prefix followed by '" +') is left to the tables' own check.
std::set<std::string> KeysInSources() {
  std::set<std::string> keys;
  const char* const folders[] = {"VUROziz", "DaubPalette", "GUI_Common", "filters", "HostPickerPane"};
  const char* const tables[] = {"@VUROziz.", "@CommonCtrl.", "@DaubKit.", "@tavLU."};
  // The cast keeps isalnum defined for bytes above 127, which are negative where char is signed.
  auto isKeyChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; };
  for (const char* folder : folders) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(TAV_SOURCE_DIR) + "/" + folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".xml")) continue;
      const std::string text = ReadFile(entry.path().string());
      for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
        for (const char* table : tables) {
          if (text.compare(at, std::char_traits<char>::length(table), table) != 0) continue;
          // Starts behind the '@', which is not itself a key character, and stops at the first
          // character that cannot belong to a key.
          size_t end = at + 1;
          while (end < text.size() && isKeyChar(text[end])) ++end;
          // Looks past the closing quote and any blanks for a plus sign, which marks a key that is
          // completed at run time.
          const size_t next = text.find_first_not_of(' ', end + 1);
          const bool completedLater = end < text.size() && text[end] == '"' && next != std::string::npos && text[next] == '+';
          // A key that ends in a dot is a prefix and cannot be looked up by itself.
          if (text[end - 1] != '.' && !completedLater) keys.insert(text.substr(at, end - at));
        }
      }
    }
  }
  return keys;
}

// The printf and placeholder sequences of a text, in order ("%s", "%d", "%0.f", "%%").
std::vector<std::string> Conversions(const std::string& text) {
  std::vector<std::string> found;
  // A sequence is '%', then any digits and dots, then a letter or a second '%'. Jumping to its end
  // keeps "%%s" from counting twice: it yields "%%", and the s is plain text. A '%' before a blank
  // yields nothing.
  for (size_t i = text.find('%'); i != std::string::npos; i = text.find('%', i + 1)) {
    size_t end = i + 1;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) ++end;
    if (end < text.size() && (std::isalpha(static_cast<unsigned char>(text[end])) || text[end] == '%')) {
      found.push_back(text.substr(i, end - i + 1));
      i = end;
    }
  }
  return found;
}

class Languages : public testing::Test {
protected:
  void TearDown() override { Localizer::Destroy(); }

  // Splits "de:de" into language and region. No localiser may exist at this point, because Create
  // would then keep the old language.
  static void Load(const std::string& code) {
    Localizer::Create(code.substr(0, 2), code.substr(3, 2), true);
    for (const Table& table : Tables()) {
      Localizer::LoadText(table.text.substr(table.text.find('<')), "@" + table.name);
    }
  }
};

}  // namespace

TEST_F(Languages, TheBuiltInTablesCarryAllSevenLanguagesWithTheEnglishPlaceholders) {
  std::map<std::string, size_t> counts;
  for (const Table& table : Tables()) {
    const KeyTexts keys = KeysOf(table);
    counts[table.name] = keys.size();
    for (const auto& [key, texts] : keys) {
      // Must stop the test here, since at() below throws when the English text is missing.
      ASSERT_TRUE(texts.count("en:us")) << key;
      const std::vector<std::string> english = Conversions(texts.at("en:us"));
      for (const char* code : kRegionCodes) {
        auto it = texts.find(code);
        if (it == texts.end()) {
          EXPECT_FALSE(table.complete) << key << " has no " << code << " text";
          continue;
        }
        EXPECT_FALSE(it->second.empty()) << key << " " << code;
        // Arguments are filled in by position, so a translation must carry the same placeholders
        // in the same order as the English text.
        EXPECT_EQ(Conversions(it->second), english) << key << " " << code << ": " << it->second;
      }
    }
  }
  // The counts are exact, so adding or removing a key in these tables means changing them here.
  EXPECT_EQ(counts["VUROziz"], 86u);
  EXPECT_EQ(counts["CommonCtrl"], 65u);
}

TEST_F(Languages, EveryKeyResolvesInEveryLanguage) {
  std::set<std::string> keys = KeysInSources();
  ASSERT_GT(keys.size(), 300u);  // the scan found the product's sources
  for (const Table& table : Tables()) {
    // Adds the tables' own keys, which brings in those that the sources only complete at run time.
    for (const auto& entry : KeysOf(table)) keys.insert(entry.first);
  }
  for (const char* code : kRegionCodes) {
    Load(code);
    for (const std::string& key : keys) {
      const std::string text = Localizer::Translate(key).utf8_string();
      EXPECT_FALSE(text.empty()) << code << " " << key;
      // A failed lookup returns the key, which begins with '@', so an '@' anywhere in the result
      // marks an unresolved key.
      EXPECT_EQ(text.find('@'), std::string::npos) << code << " " << key << " -> " << text;
    }
    // Needed before the next Load; the last localiser of the test is left to TearDown.
    Localizer::Destroy();
  }
  // Texts of the complete tables come in the chosen language, not in English.
  Load("de:de");
  EXPECT_EQ(Localizer::Translate("@CommonCtrl.DialogButtons.Yes.Label"), "Ja");
  EXPECT_EQ(Localizer::Translate("@CommonCtrl.DialogButtons.No.Label"), "Nein");
  Localizer::Destroy();
  Load("ja:jp");
  EXPECT_EQ(Localizer::Translate("@CommonCtrl.DialogButtons.Cancel.Label").utf8_string(), "キャンセル");
}
