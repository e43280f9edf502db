// Writes the pages the plug-in ships beside its bundle, from the filter registry and the built-in
// texts, so that they list exactly the filters that are built:
//   FOLDER/lup3zurovivu.config  the palette's section, once in each language the product speaks
//                               (English first, the version a palette in another language falls
//                               back to): one tab per browser category (at most 16 filters a tab,
//                               a longer category continues on a second tab), then the favourites
//                               tab;
//   FOLDER/Help/index.html      the help page the dialog's Help button opens.
//
// Usage: tav_bundle_pages FOLDER
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "BuiltInLocalization.h"
#include "FilterBrowser.h"
#include "Localizer/Localizer.h"
#include "ipmModule.h"

namespace {

constexpr int kPerTab = 16;  // the palette's page holds 16 buttons
const char* const kCategoryKeys[] = {"Traditional", "Stylizing", "Landscape", "Portrait",
                                     "Wedding",     "Nature",    "Artistic"};

// The languages of the product's texts, as the palette's "language" preference names them. English
// comes first: a palette whose language has no version of its own shows the first one.
struct Language {
  const char* code;
  const char* region;
};
const Language kLanguages[] = {{"en", "us"}, {"de", "de"}, {"es", "es"}, {"fr", "fr"},
                               {"it", "it"}, {"ja", "jp"}, {"ko", "kr"}};

struct Filter {
  std::string id, name;  // "lup3::Foliage", its display name
};

struct Category {
  std::string caption;
  std::vector<const Filter*> filters;
};

std::string Text(const std::string& key) { return std::string(Localizer::Translate(key).utf8_str()); }

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

bool Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) std::fprintf(stderr, "tav_bundle_pages: cannot write %s\n", path.c_str());
  return bool(out);
}

// The palette's section in one language (the localiser's), named by the palette's language code.
std::string SectionLocalization(const char* language, const std::vector<Category>& categories) {
  std::string tabs;
  size_t total = 0, filterTabs = 0;
  for (const Category& c : categories) {
    for (size_t from = 0; from < c.filters.size(); from += kPerTab) {
      ++filterTabs;
      tabs += "      <tab>\n        <tabcaption>" + Escaped(c.caption) +
              (from == 0 ? "" : " " + std::to_string(from / kPerTab + 1)) + "</tabcaption>\n";
      for (size_t k = from; k < c.filters.size() && k < from + kPerTab; ++k) {
        // The filter plug-in's event, named by its string identifier; the filter goes in its
        // "SelectedFilter" parameter.
        tabs += "        <filter><id>lup3zurovivu</id><name>" + Escaped(c.filters[k]->name) +
                "</name><param name=\"SelectedFilter\"><string>" + Escaped(c.filters[k]->id) +
                "</string></param></filter>\n";
        ++total;
      }
      tabs += "      </tab>\n";
    }
  }
  // The palette keeps a favourites page only when the last tab follows exactly as many filter tabs
  // as 16-button pages hold all the section's filters.
  if ((total + kPerTab - 1) / kPerTab != filterTabs) return std::string();
  tabs += "      <tab>\n        <tabcaption>" +
          Escaped(Text("@VUROziz.Toolbar.FilterbrowserTabCtrl.CategoryName.Favorites")) + "</tabcaption>\n      </tab>\n";
  const std::string product = Escaped(Text("@tavLU.aboutMenu"));
  return "  <localization>\n    <language>" + std::string(language) +
         "</language>\n    <twirler>\n      <caption>" + product + "</caption>\n      <layerPrefix>LU </layerPrefix>\n"
         "      <sectionPosition>" + product + "</sectionPosition>\n"
         "      <sysidstring>com.tavsoftware.lup3zurovivu</sysidstring>\n" + tabs +
         "    </twirler>\n  </localization>\n";
}

std::string HelpPage(const std::vector<Category>& categories, const std::vector<Filter>& all) {
  const std::string product = Escaped(Text("@tavLU.aboutMenu"));
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + product +
      " Help</title>\n<style>body{font-family:sans-serif;max-width:50em;margin:2em auto;line-height:1.4}"
      "h2{border-bottom:1px solid #999}dt{font-weight:bold}</style>\n</head>\n<body>\n<h1>" + product + "</h1>\n"
      "<p>" + std::to_string(all.size()) + " photographic filters, each with a live preview.</p>\n"
      "<h2>The filter dialog</h2>\n<dl>\n"
      "<dt>Filter browser (left)</dt><dd>The filters of the chosen category tab; click a name to show that "
      "filter. The star beside a name adds it to the Favorites tab or removes it. The category tabs and their "
      "order are chosen in Settings.</dd>\n"
      "<dt>Filter panel (right)</dt><dd>The controls of the selected filter. Every change is shown in the "
      "preview at once.</dd>\n"
      "<dt>Control points</dt><dd>Add a point on the preview to apply the effect only around it: drag its knob "
      "to move it, its sliders to set its size and opacity. Points can be removed one by one or all at "
      "once.</dd>\n"
      "<dt>Quick-save slots</dt><dd>Keep a filter's settings under a name and bring them back with one "
      "click.</dd>\n"
      "<dt>Preview (centre)</dt><dd>Zoom in and out or fit the image; show it alone, side by side with the "
      "original or split by a movable divider. The navigator shows where the visible part lies; the loupe "
      "magnifies the area under the pointer.</dd>\n"
      "<dt>Buttons</dt><dd>Help opens this page. Settings sets the default zoom, preview mode, appearance, "
      "the category tabs and where OK applies the effect: to the current layer or to a separate layer. Cancel "
      "closes the dialog and changes nothing. Brush applies the effect so that it can be painted in. OK "
      "applies the effect as Settings says.</dd>\n"
      "</dl>\n<h2>Filters by category</h2>\n";
  for (const Category& c : categories) {
    page += "<h3>" + Escaped(c.caption) + "</h3>\n<ul>\n";
    for (const Filter* f : c.filters) page += "<li>" + Escaped(f->name) + "</li>\n";
    page += "</ul>\n";
  }
  page += "<h3>" + Escaped(Text("@VUROziz.Toolbar.FilterbrowserTabCtrl.CategoryName.All")) + "</h3>\n<ul>\n";
  for (const Filter& f : all) page += "<li>" + Escaped(f.name) + "</li>\n";
  return page + "</ul>\n</body>\n</html>\n";
}

bool MakeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return true;
  std::fprintf(stderr, "tav_bundle_pages: cannot make %s: %s\n", path.c_str(), std::strerror(errno));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tav_bundle_pages FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  std::string section, help;
  bool filled = true;
  for (const Language& language : kLanguages) {
    Localizer::Create(language.code, language.region, true);
    for (const char* table : {"VUROziz", "CommonCtrl", "tavLU"})
      Localizer::LoadText(std::string(tav::BuiltInLocalizationText(table)), std::string("@") + table);

    // Every built filter, by display name as the browser orders them.
    std::vector<Filter> all;
    for (const ipmFilterNode* node = ipmGetModuleInfo()->filters; node; node = node->next)
      all.push_back({node->classId, std::string(Localizer::Translate(node->localisationKey).utf8_str())});
    std::sort(all.begin(), all.end(), [](const Filter& a, const Filter& b) { return std::tie(a.name, a.id) < std::tie(b.name, b.id); });

    std::vector<Category> categories;
    const auto& members = VUROzizFilterbrowser::CategoryMembers();
    for (size_t k = 0; k < members.size() && k < std::size(kCategoryKeys); ++k) {
      Category c;
      c.caption = Text(std::string("@VUROziz.Toolbar.FilterbrowserTabCtrl.CategoryName.") + kCategoryKeys[k]);
      for (const Filter& f : all)
        for (const char* m : members[k])
          if (f.id == std::string("lup3::") + m) c.filters.push_back(&f);
      if (!c.filters.empty()) categories.push_back(std::move(c));
    }
    const std::string localization = SectionLocalization(language.code, categories);
    filled = filled && !all.empty() && !localization.empty();
    section += localization;
    if (help.empty()) help = HelpPage(categories, all);  // the help page is in English
    Localizer::Destroy();
  }
  if (!filled) {
    std::fprintf(stderr, "tav_bundle_pages: the categories do not fill whole palette pages\n");
    return 1;
  }
  section = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sections>\n" + section +
            "  <arch><m64>yes</m64></arch>\n</sections>\n";
  if (!MakeFolder(folder) || !MakeFolder(folder + "/Help")) return 1;
  if (!Write(folder + "/lup3zurovivu.config", section)) return 1;
  if (!Write(folder + "/Help/index.html", help)) return 1;
  return 0;
}
