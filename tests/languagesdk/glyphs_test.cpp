// Every character a window can show, in every language the product carries, has a glyph in some
// installed font: a missing font fails here instead of drawing boxes in a person's window. The
// toolkit falls back over every installed font, so one font anywhere that covers a character is
// enough.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BuiltInLocalization.h"
#include "DOM/DOMNode.h"
#include "DOM/DOMParser.h"
#include "pl/bundle.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A text as a person would see it, with where it comes from.
struct Shown {
  std::string where;  // "DaubKit.AboutBox.Title ko:kr"
  std::string text;
};

void Collect(const GUI_Common::DOMNode* node, const std::string& path, std::vector<Shown>* out) {
  if (!node->hasChildren()) return;
  for (const GUI_Common::DOMNode* child : *node->getChildren()) {
    if (child->getNodeType() != GUI_Common::DOMNode::kElementNode) continue;
    const auto* element = static_cast<const GUI_Common::DOMElement*>(child);
    if (element->getName() == "key" && element->hasAttribute("name"))
      Collect(element, path + "." + element->getAttribute("name"), out);
    else if (element->getName() == "language")
      out->push_back({path + " " + element->getAttribute("regioncode"), element->getText()});
  }
}

// Every language's text of the localisation tables (the filter dialog's, the shared controls',
// the product's and the palette kit's) and the installer page's strings.
std::vector<Shown> ShownTexts() {
  std::vector<Shown> out;
  const std::pair<std::string, std::string> tables[] = {
      {"VUROziz", std::string(tav::BuiltInLocalizationText("VUROziz"))},
      {"CommonCtrl", std::string(tav::BuiltInLocalizationText("CommonCtrl"))},
      {"tavLU", std::string(tav::BuiltInLocalizationText("tavLU"))},
      {"DaubKit", ReadFile(TAV_SOURCE_DIR "/DaubPalette/loc/DaubKit.loc")},
  };
  for (const auto& [name, text] : tables) {
    const size_t start = text.find('<');
    if (start == std::string::npos) {
      ADD_FAILURE() << "the table " << name << " is empty";
      continue;
    }
    GUI_Common::DOMParser parser;
    auto root = parser.parseData(text.substr(start));
    if (!root || !root->get()) {
      ADD_FAILURE() << "the table " << name << " does not parse";
      continue;
    }
    const size_t before = out.size();
    Collect(root->get(), name, &out);
    EXPECT_GT(out.size(), before) << name;
  }
  // The installer's texts: the page's and the runner's buttons, one file per language.
  const std::pair<const char*, const char*> languages[] = {{"de", "de:de"}, {"en", "en:us"}, {"es", "es:es"},
                                                           {"fr", "fr:fr"}, {"it", "it:it"}, {"ja", "ja:jp"},
                                                           {"ko", "ko:kr"}};
  for (const char* resources : {TAV_SOURCE_DIR "/HostPickerPane/Resources", TAV_SOURCE_DIR "/standin/tavinstaller/Resources"}) {
    for (const auto& [folder, code] : languages) {
      const std::string file = std::string(resources) + "/" + folder + ".lproj/Localizable.strings";
      const std::string text = ReadFile(file);
      EXPECT_FALSE(text.empty()) << file;
      for (const auto& [key, value] : pl::ParseLocalizableStrings(text))
        out.push_back({"Localizable.strings \"" + key + "\" " + code, value});
    }
  }
  return out;
}

// The code points of UTF-8 text; a malformed sequence gives U+FFFD.
std::vector<uint32_t> CodePoints(const std::string& text) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + size_t(length) > text.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    uint32_t c = length == 1 ? b : b & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + size_t(k)]) & 0x3F);
    out.push_back(c);
    i += size_t(length);
  }
  return out;
}

// Whether some installed font has a glyph for each character.
class InstalledFonts {
 public:
  InstalledFonts() {
    FcInit();
    FcPattern* any = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_CHARSET, FC_FILE, nullptr);
    fonts_ = FcFontList(nullptr, any, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(any);
  }
  ~InstalledFonts() {
    if (fonts_) FcFontSetDestroy(fonts_);
  }
  int Count() const { return fonts_ ? fonts_->nfont : 0; }
  bool Covers(uint32_t c) const {
    for (int f = 0; f < Count(); ++f) {
      FcCharSet* set = nullptr;
      if (FcPatternGetCharSet(fonts_->fonts[f], FC_CHARSET, 0, &set) == FcResultMatch && FcCharSetHasChar(set, c))
        return true;
    }
    return false;
  }

 private:
  FcFontSet* fonts_ = nullptr;
};

}  // namespace

TEST(Glyphs, EveryCharacterOfEveryLanguagesTextsHasAGlyphInAnInstalledFont) {
  const InstalledFonts fonts;
  ASSERT_GT(fonts.Count(), 0) << "fontconfig finds no font at all";
  const std::vector<Shown> texts = ShownTexts();
  // Each language of the tables is there, Korean and Japanese among them.
  std::set<std::string> languages;
  for (const Shown& s : texts) languages.insert(s.where.substr(s.where.rfind(' ') + 1));
  for (const char* code : {"de:de", "en:us", "es:es", "fr:fr", "it:it", "ja:jp", "ko:kr"})
    EXPECT_TRUE(languages.count(code)) << code;

  // Each character is looked up once; a missing one is reported with the first text showing it.
  std::map<uint32_t, bool> covered;
  std::map<uint32_t, std::string> missing;
  for (const Shown& s : texts) {
    for (uint32_t c : CodePoints(s.text)) {
      if (c < 0x20 || c == 0x7F) continue;  // control characters are never drawn
      auto it = covered.find(c);
      if (it == covered.end()) it = covered.emplace(c, fonts.Covers(c)).first;
      if (!it->second && !missing.count(c)) missing[c] = s.where + ": " + s.text;
    }
  }
  // The Japanese and Korean texts were read: kana and ideographs, Hangul syllables.
  size_t japanese = 0, korean = 0;
  for (const auto& entry : covered) {
    const uint32_t c = entry.first;
    japanese += (c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF);
    korean += c >= 0xAC00 && c <= 0xD7A3;
  }
  EXPECT_GT(japanese, 100u);
  EXPECT_GT(korean, 100u);
  for (const auto& [c, where] : missing) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", unsigned(c));
    ADD_FAILURE() << "no installed font has a glyph for " << hex << " (" << missing.size()
                  << " characters lack one), first in " << where;
  }
}
