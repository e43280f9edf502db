// Process-wide localiser: resolves "@Table.Key.Path" keys to texts of one language and region,
// loaded from localisation documents (root "localization", nested "key" elements, "language"
// children with a "regioncode").
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <wx/string.h>

namespace GUI_Common {
class DOMNode;
}

class Localizer {
public:
    enum PlaceholderKind { kText = 1, kMillimetres = 2, kInches = 3, kVerbatim = 4 };

    // ---- Front end: static, safe to call when no localiser exists ----
    static void CreateWithTag(const wxString& language, const wxString& region, const wxString& tag,
                              bool metricUnits);
    static void Create(const wxString& language, const wxString& region, bool metricUnits);
    static void Destroy();
    static Localizer* Get() { return sInstance; }

    // Callers pass the text from its first "<".
    static void LoadText(const char* xml, size_t length, const std::string& prefix);
    static void LoadText(const std::string& xml, const std::string& prefix);
    static void LoadText(const std::string& xml, const wxString& prefix);
    static void LoadText(const std::string& xml, const char* prefix);
    static void LoadFile(const wxString& path, const wxString& prefix);

    static wxString Translate(const char* key);
    static wxString Translate(const std::string& key);
    static wxString TranslateString(const wxString& key);

    static wxString GetLanguage();
    static wxString GetRegion();
    static wxString GetLocaleTag();

    static bool MatchLocale(const wxString& language, const wxString& region, const wxString& table,
                            wxString* outLanguage, wxString* outRegion, wxString* outTag);
    static bool MatchRegion(wxString& language, wxString& region, const wxString& table);

    static void LocaleFromLanguageId(int id, wxString* language, wxString* region);
    static void LocaleFromLanguageIdText(const wxString& id, wxString* language, wxString* region);
    static wxString LanguageFromLanguageId(int id);
    static wxString RegionFromLanguageId(int id);
    static wxString LanguageFromLanguageIdText(const wxString& id);
    static wxString RegionFromLanguageIdText(const wxString& id);

    // ---- Core: byte strings (UTF-8) ----
    Localizer(const std::string& language, const std::string& region, int32_t metricUnits);

    void LoadTable(const char* xml, size_t length, const std::string& prefix);
    void AddKeys(const GUI_Common::DOMNode* node, const std::string& path);
    std::string TranslateKey(const std::string& key) const;
    std::string TranslateCompound(const std::string& key) const;
    std::string TranslateFormat(const std::string& key, const std::vector<std::string>& arguments) const;
    static std::vector<std::pair<size_t, int>> FindPlaceholders(const std::string& text);
    std::string FillPlaceholders(const std::string& text, const std::vector<std::string>& arguments) const;
    // Converts between millimetres and inches as the unit flag asks; "" when the text is not
    // a plain decimal number. Independent of the process locale.
    std::string FormatLength(const std::string& number, bool givenInMillimetres) const;

    bool IsMetric() const { return mMetricUnits != 0; }
    std::string GetUnitSuffix() const { return IsMetric() ? " mm" : " inch"; }
    double MillimetresToUnits(double mm) const { return IsMetric() ? mm : mm / 25.4; }
    double InchesToUnits(double inches) const { return IsMetric() ? inches * 25.4 : inches; }
    void Dump() const;

    const std::string& language() const { return mLanguage; }
    const std::string& region() const { return mRegion; }

private:
    std::string mLanguage;
    std::string mRegion;
    int32_t mMetricUnits;
    std::map<std::string, std::string> mEntries;
    // English ("en:us") texts of the loaded tables, kept when the localiser speaks another
    // language: a key without a text of its own shows the English one rather than the raw key.
    std::map<std::string, std::string> mEnglish;

    static Localizer* sInstance;
};
