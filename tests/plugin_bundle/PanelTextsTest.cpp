// Every text key a filter panel shows has an English text in the built-in tables, so no panel
// ever shows a raw "@table.key" to the user.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "BuiltInLocalization.h"
#include "Localizer/Localizer.h"

namespace {

TEST(PluginBundle, EveryTextKeyOfEveryPanelHasAnEnglishText) {
  const char* plugins = std::getenv("TAV_PLUGINS_DIR");
  ASSERT_NE(plugins, nullptr);
  const std::filesystem::path folder =
      std::filesystem::path(plugins) / "lup3zurovivu.plugin/Resources/panels";
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;

  // The Localizer is used through static calls, so the order matters: Create comes before the
  // tables are loaded, and Destroy follows the last Translate.
  Localizer::Create("en", "us", true);
  for (const char* table : {"VUROziz", "CommonCtrl", "tavLU"}) {
    const std::string_view text = tav::BuiltInLocalizationText(table);
    ASSERT_FALSE(text.empty()) << table;
    // The "@" makes the table's name match the prefix of the keys the expression below finds.
    Localizer::LoadText(text.data(), text.size(), std::string("@") + table);
  }
  // The last character may not be a dot, so "@tavLU.Foliage.slider1." in running text still yields
  // the key without its final dot.
  const std::regex key(R"(@(VUROziz|CommonCtrl|tavLU)\.[A-Za-z0-9_.]*[A-Za-z0-9_])");
  size_t keys = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::sregex_iterator it(xml.begin(), xml.end(), key), end; it != end; ++it) {
      const std::string k = it->str();
      // A key that comes back unchanged counts as one without a text.
      EXPECT_NE(Localizer::Translate(k), k) << entry.path().filename().string() << ": " << k;
      ++keys;
    }
  }
  Localizer::Destroy();
  // Guards against an empty pass: without panels or matches the loop would check nothing.
  EXPECT_GT(keys, 200u);
}

}  // namespace
