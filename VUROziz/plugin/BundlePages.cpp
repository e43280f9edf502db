// Writes the pages the plug-in ships beside its bundle, from the filter registry and the built-in
// texts, so that they list exactly the filters that are built:
//   FOLDER/lup3zurovivu.config  the palette's section, once in each language the product speaks
//                               (English first, the version a palette in another language falls
//                               back to): every filter once, ordered by category, on pages of 16
//                               (every page but the last full), then the favourites tab;
//   FOLDER/Help/index.html      the help page the dialog's Help button opens.
//
// The palette finds a button's page as its filter's index / 16, knows the filter that ran as the
// first one whose selection matches, and shows a favourite once for each filter that names it: so
// no filter may stand twice and no page may hold fewer than 16 but the last. The browser's
// categories overlap (Landscape's filters are all Traditional or Stylizing ones), so each filter is
// shown under one of them: categories that fill whole pages come first, each taking its filters not
// shown yet, then the others in the browser's order; a page's caption names the categories of the
// filters on it.
//
// Usage: tav_bundle_pages FOLDER
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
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

// A tab of the palette's section: its caption and its filters.
struct Page {
  std::string caption;
  std::vector<const Filter*> filters;
};

// Every filter once, ordered by category and cut into pages of 16 (see the top of the file). A
// filter in no category comes last, under `otherCaption`.
std::vector<Page> PalettePages(const std::vector<Category>& categories, const std::vector<Filter>& all,
                               const std::string& otherCaption) {
  std::vector<std::pair<const Filter*, std::string>> order;  // filter, its category's caption
  std::set<const Filter*> placed;
  std::vector<bool> taken(categories.size(), false);
  auto left = [&](size_t c) {
    size_t n = 0;
    for (const Filter* f : categories[c].filters) n += placed.count(f) == 0;
    return n;
  };
  for (;;) {
    size_t pick = categories.size();
    for (size_t c = 0; c < categories.size() && pick == categories.size(); ++c)
      if (!taken[c] && left(c) > 0 && left(c) % kPerTab == 0) pick = c;
    for (size_t c = 0; c < categories.size() && pick == categories.size(); ++c)
      if (!taken[c] && left(c) > 0) pick = c;
    if (pick == categories.size()) break;
    taken[pick] = true;
    for (const Filter* f : categories[pick].filters)
      if (placed.insert(f).second) order.emplace_back(f, categories[pick].caption);
  }
  for (const Filter& f : all)
    if (placed.insert(&f).second) order.emplace_back(&f, otherCaption);

  std::vector<Page> pages;
  std::set<std::string> captions;
  for (size_t from = 0; from < order.size(); from += kPerTab) {
    Page page;
    std::vector<std::string> names;
    for (size_t k = from; k < order.size() && k < from + kPerTab; ++k) {
      page.filters.push_back(order[k].first);
      if (std::find(names.begin(), names.end(), order[k].second) == names.end()) names.push_back(order[k].second);
    }
    for (const std::string& n : names) page.caption += (page.caption.empty() ? "" : " \xC2\xB7 ") + n;
    // Tabs are told apart by their captions: a repeated one is numbered.
    const std::string plain = page.caption;
    for (int k = 2; !captions.insert(page.caption).second; ++k) page.caption = plain + " " + std::to_string(k);
    pages.push_back(std::move(page));
  }
  return pages;
}

// The palette's section in one language (the localiser's), named by the palette's language code.
std::string SectionLocalization(const char* language, const std::vector<Page>& pages) {
  std::string tabs;
  for (const Page& page : pages) {
    tabs += "      <tab>\n        <tabcaption>" + Escaped(page.caption) + "</tabcaption>\n";
    for (const Filter* f : page.filters)
      // The filter plug-in's event, named by its string identifier; the filter goes in its
      // "SelectedFilter" parameter.
      tabs += "        <filter><id>lup3zurovivu</id><name>" + Escaped(f->name) +
              "</name><param name=\"SelectedFilter\"><string>" + Escaped(f->id) + "</string></param></filter>\n";
    tabs += "      </tab>\n";
  }
  tabs += "      <tab>\n        <tabcaption>" +
          Escaped(Text("@VUROziz.Toolbar.FilterbrowserTabCtrl.CategoryName.Favorites")) + "</tabcaption>\n      </tab>\n";
  const std::string product = Escaped(Text("@tavLU.aboutMenu"));
  // The palette names the working layers prefix + " - " + filter name.
  return "  <localization>\n    <language>" + std::string(language) +
         "</language>\n    <twirler>\n      <caption>" + product + "</caption>\n      <layerPrefix>LU</layerPrefix>\n"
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
    const std::vector<Page> pages =
        PalettePages(categories, all, Text("@VUROziz.Toolbar.FilterbrowserTabCtrl.CategoryName.All"));
    filled = filled && !all.empty();
    section += SectionLocalization(language.code, pages);
    if (help.empty()) help = HelpPage(categories, all);  // the help page is in English
    Localizer::Destroy();
  }
  if (!filled) {
    std::fprintf(stderr, "tav_bundle_pages: the registry holds no filter\n");
    return 1;
  }
  section = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sections>\n" + section +
            "  <arch><m64>yes</m64></arch>\n</sections>\n";
  if (!MakeFolder(folder) || !MakeFolder(folder + "/Help")) return 1;
  if (!Write(folder + "/lup3zurovivu.config", section)) return 1;
  if (!Write(folder + "/Help/index.html", help)) return 1;
  return 0;
}
