/*
 * Loads localisation documents into lookup tables and turns "@" keys into display text. The static
 * functions work on one shared instance and have a fallback for when there is none, so creation
 * must come before loading, or the loaded text is ignored. Loading parses a document and walks its
 * nested keys, storing texts under lower-case dotted paths. Translation looks a path up in the
 * wanted language, then in English, and finally returns the key itself. Compound keys carry their
 * own format string and arguments, whose placeholders are filled with translated texts or with
 * lengths converted to the active unit.
 */
#include "Localizer/Localizer.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "DOM/DOMNode.h"
#include "DOM/DOMParser.h"

// Owned by this class: CreateWithTag sets it and Destroy deletes it, so a pointer obtained from
// Get() must not be used after Destroy.
Localizer* Localizer::sInstance = nullptr;

namespace {

// Locale tag of the last creation; "us" until the first one.
wxString& LocaleTag() {
    // Lives outside the instance, so the tag is still reported after Destroy.
    static wxString tag = "us";
    return tag;
}

std::string ToUtf8(const wxString& text) {
    // The buffer must stay in a named variable until the bytes have been copied, because data()
    // points into it.
    wxScopedCharBuffer buffer = text.utf8_str();
    return std::string(buffer.data(), buffer.length());
}

// Changes only A to Z and leaves the bytes of multi-byte UTF-8 characters alone. Keys and region
// codes go through it both when stored and when looked up, which makes matching case-insensitive
// for ASCII.
std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Cuts by bytes, so "en_US" becomes "en"; a shorter text is kept whole.
std::string FirstTwoLower(const wxString& text) { return LowerAscii(ToUtf8(text).substr(0, 2)); }

// Splits at sep and drops empty fields: consecutive separators count as one.
std::vector<std::string> SplitNonEmpty(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    // When no separator is left, end is the text size and start becomes one more than that, which
    // ends the loop. An empty text therefore gives an empty list.
    while (start <= text.size()) {
        size_t end = text.find(sep, start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            parts.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

std::string ReplaceLineBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Turns the two characters backslash and "n" into one line feed. A backslash at the very
        // end, or before another character, is copied as it is.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out.push_back('\n');
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Reads "[+-]digits[.digits]" (blanks around it allowed) without the C library's
// locale-dependent number parser.
bool ParsePlainDecimal(const std::string& text, double* value) {
    size_t begin = text.find_first_not_of(' ');
    size_t end = text.find_last_not_of(' ');
    if (begin == std::string::npos) {
        return false;
    }
    // Only spaces were trimmed, so a tab around the number makes the check below fail.
    std::string number = text.substr(begin, end - begin + 1);
    size_t i = 0;
    if (number[0] == '+' || number[0] == '-') {
        ++i;
    }
    size_t digits = 0;
    bool point = false;
    // Checking the characters first keeps out exponents and words such as "inf" or "nan", which
    // from_chars could accept. Forms like "5." and ".5" pass, since one digit on either side is
    // enough.
    for (; i < number.size(); ++i) {
        char c = number[i];
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (digits == 0) {
        return false;
    }
    // from_chars does not accept a leading plus sign, so it is skipped; a minus sign is left for
    // it to read.
    const char* first = number.data() + (number[0] == '+' ? 1 : 0);
    const char* last = number.data() + number.size();
    auto [ptr, ec] = std::from_chars(first, last, *value, std::chars_format::fixed);
    return ec == std::errc() && ptr == last && std::isfinite(*value);
}

bool ParseDecimalInt(const wxString& text, long* value) {
    std::string s = ToUtf8(text);
    if (s.empty()) {
        return false;
    }
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), *value);
    // The whole text must be consumed: "1031x" and " 1031" are both refused. The value may already
    // have been written on failure, so callers must go by the result.
    return ec == std::errc() && ptr == s.data() + s.size();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Front end

void Localizer::CreateWithTag(const wxString& language, const wxString& region, const wxString& tag,
                              bool metricUnits) {
    // A second creation is ignored, its tag included, until Destroy has been called.
    if (sInstance) {
        return;
    }
    // Without a tag the language is used in full, not cut to two letters: "en_US" gives the tag
    // "en_US" although the instance's language is "en".
    LocaleTag() = tag.empty() ? language : tag;
    sInstance = new Localizer(FirstTwoLower(language), FirstTwoLower(region), metricUnits ? 1 : 0);
}

void Localizer::Create(const wxString& language, const wxString& region, bool metricUnits) {
    CreateWithTag(language, region, wxString(), metricUnits);
}

void Localizer::Destroy() {
    delete sInstance;
    sInstance = nullptr;
}

void Localizer::LoadText(const char* xml, size_t length, const std::string& prefix) {
    if (sInstance) {
        sInstance->LoadTable(xml, length, prefix);
    }
}

void Localizer::LoadText(const std::string& xml, const std::string& prefix) {
    LoadText(xml.data(), xml.size(), prefix);
}

void Localizer::LoadText(const std::string& xml, const wxString& prefix) { LoadText(xml, ToUtf8(prefix)); }

void Localizer::LoadText(const std::string& xml, const char* prefix) { LoadText(xml, std::string(prefix ? prefix : "")); }

void Localizer::LoadFile(const wxString& path, const wxString& prefix) {
    if (!sInstance) {
        return;
    }
    // Binary mode keeps the bytes exactly as stored, so the parser sees the original encoding. A
    // file that cannot be opened is skipped silently.
    std::ifstream in(path.fn_str(), std::ios::binary);
    if (!in) {
        return;
    }
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Anything before the first "<", such as a byte order mark, is skipped because the parser
    // expects the markup first. A file without any "<" loads nothing.
    size_t start = content.find('<');
    if (start == std::string::npos) {
        return;
    }
    LoadText(content.data() + start, content.size() - start, ToUtf8(prefix));
}

wxString Localizer::Translate(const std::string& key) {
    if (sInstance) {
        return wxString::FromUTF8(sInstance->TranslateKey(key));
    }
    // With no instance the last part of the key stands in for the text: "@Main.File.Open" shows
    // "Open".
    size_t dot = key.rfind('.');
    return wxString::FromUTF8(dot == std::string::npos ? key : key.substr(dot + 1));
}

wxString Localizer::Translate(const char* key) { return Translate(std::string(key ? key : "")); }

wxString Localizer::TranslateString(const wxString& key) { return Translate(ToUtf8(key)); }

wxString Localizer::GetLanguage() { return sInstance ? wxString::FromUTF8(sInstance->mLanguage) : wxString("en"); }

wxString Localizer::GetRegion() { return sInstance ? wxString::FromUTF8(sInstance->mRegion) : wxString("us"); }

wxString Localizer::GetLocaleTag() { return LocaleTag(); }

// Looks for an exact language and region pair in a table of entries separated by ";", each with at
// least five fields separated by ":". The first two fields are compared, case-sensitively. Returns
// true only for an exact match, but the outputs that are not null are filled in either way.
bool Localizer::MatchLocale(const wxString& language, const wxString& region, const wxString& table,
                            wxString* outLanguage, wxString* outRegion, wxString* outTag) {
    std::string lang = ToUtf8(language);
    std::string reg = ToUtf8(region);
    std::string text = table.empty() ? std::string("en:us:en:us:us") : ToUtf8(table);
    const std::vector<std::string>* fallback = nullptr;
    std::vector<std::vector<std::string>> entries;
    for (const std::string& entry : SplitNonEmpty(text, ';')) {
        std::vector<std::string> fields = SplitNonEmpty(entry, ':');
        // Empty fields were already dropped by the split, so "en::us:en:us" counts as four fields
        // and is skipped.
        if (fields.size() >= 5) {
            entries.push_back(std::move(fields));
        }
    }
    auto set = [&](const std::string& l, const std::string& r, const std::string& t) {
        if (outLanguage) *outLanguage = wxString::FromUTF8(l);
        if (outRegion) *outRegion = wxString::FromUTF8(r);
        if (outTag) *outTag = wxString::FromUTF8(t);
    };
    for (const auto& fields : entries) {
        if (fields[0] == lang && fields[1] == reg) {
            set(fields[2], fields[3], fields[4]);
            return true;
        }
        if (fields[0] == lang) {
            // Points into entries, which must not grow any more from here on. The last entry with
            // the same language wins.
            fallback = &fields;
        }
    }
    if (fallback) {
        set((*fallback)[0], (*fallback)[1], (*fallback)[4]);
    } else {
        set("en", "us", "us");
    }
    return false;
}

// Corrects the pair in place against a table of "language:region" entries. True means it was found
// and left untouched. Otherwise a known language keeps its name and takes the region of its last
// entry: with "en:us;en:gb", the pair en and au becomes en and gb. An unknown language becomes en
// and us.
bool Localizer::MatchRegion(wxString& language, wxString& region, const wxString& table) {
    std::string lang = ToUtf8(language);
    std::string reg = ToUtf8(region);
    std::string text = table.empty() ? std::string("en:us") : ToUtf8(table);
    const std::string* lastRegion = nullptr;
    std::vector<std::vector<std::string>> entries;
    for (const std::string& entry : SplitNonEmpty(text, ';')) {
        std::vector<std::string> fields = SplitNonEmpty(entry, ':');
        if (fields.size() >= 2) {
            entries.push_back(std::move(fields));
        }
    }
    for (const auto& fields : entries) {
        if (fields[0] == lang && fields[1] == reg) {
            return true;
        }
        if (fields[0] == lang) {
            lastRegion = &fields[1];
        }
    }
    if (lastRegion) {
        region = wxString::FromUTF8(*lastRegion);
    } else {
        language = "en";
        region = "us";
    }
    return false;
}

wxString Localizer::LanguageFromLanguageId(int id) {
    switch (id) {
    case 1031: return "de";
    case 1034: return "es";
    case 1036: return "fr";
    case 1040: return "it";
    case 1041: return "ja";
    default: return "en";
    }
}

// Must cover the same ids as LanguageFromLanguageId, or an id would yield a mixed pair. Language
// and region are not always spelled alike: 1041 gives "ja" and "jp".
wxString Localizer::RegionFromLanguageId(int id) {
    switch (id) {
    case 1031: return "de";
    case 1034: return "es";
    case 1036: return "fr";
    case 1040: return "it";
    case 1041: return "jp";
    default: return "us";
    }
}

void Localizer::LocaleFromLanguageId(int id, wxString* language, wxString* region) {
    if (language) *language = LanguageFromLanguageId(id);
    if (region) *region = RegionFromLanguageId(id);
}

void Localizer::LocaleFromLanguageIdText(const wxString& id, wxString* language, wxString* region) {
    long value = 0;
    // 1033 has no case of its own in either switch, so unreadable text ends up at the defaults,
    // "en" and "us".
    LocaleFromLanguageId(ParseDecimalInt(id, &value) ? static_cast<int>(value) : 1033, language, region);
}

wxString Localizer::LanguageFromLanguageIdText(const wxString& id) {
    long value = 0;
    return ParseDecimalInt(id, &value) ? LanguageFromLanguageId(static_cast<int>(value)) : wxString("en");
}

wxString Localizer::RegionFromLanguageIdText(const wxString& id) {
    long value = 0;
    return ParseDecimalInt(id, &value) ? RegionFromLanguageId(static_cast<int>(value)) : wxString("us");
}

// ---------------------------------------------------------------------------------------------
// Core

Localizer::Localizer(const std::string& language, const std::string& region, int32_t metricUnits)
    : mLanguage(LowerAscii(language)), mRegion(LowerAscii(region)), mMetricUnits(metricUnits) {}

void Localizer::LoadTable(const char* xml, size_t length, const std::string& prefix) {
    GUI_Common::DOMParser parser;
    // The handle owns the tree and frees it on return, so AddKeys has to copy the texts it keeps.
    // A document that fails to parse, or has another root element, leaves the tables unchanged.
    std::unique_ptr<GUI_Common::DOMNodeHandle> root = parser.parseData(xml, length);
    if (root && root->get() && root->get()->getNodeType() == GUI_Common::DOMNode::kElementNode &&
        root->get()->getName() == "localization") {
        AddKeys(root->get(), prefix);
    }
}

// Walks one element and recurses into its nested keys, extending the path at each level: prefix
// "@Main" with key "File" and nested key "Open" is stored as "@main.file.open". For a parsed
// document the recursion depth is bounded by the parser's nesting limit.
void Localizer::AddKeys(const GUI_Common::DOMNode* node, const std::string& path) {
    // hasChildren also covers a null child list, which the loop below dereferences. The type test
    // is what makes the cast to DOMElement valid.
    if (!node || !node->hasChildren() || node->getNodeType() != GUI_Common::DOMNode::kElementNode) {
        return;
    }
    const auto* element = static_cast<const GUI_Common::DOMElement*>(node);
    std::string nodePath;
    if (element->getName() == "localization") {
        nodePath = path;
    } else if (element->getName() == "key" && element->hasAttribute("name")) {
        nodePath = path + "." + element->getAttribute("name");
    } else {
        return;
    }
    static const std::string kEnglish = "en:us";
    // Language and region were lower-cased by the constructor, so the region code read from the
    // document is lower-cased too before comparing.
    const std::string wanted = mLanguage + ":" + mRegion;
    bool matched = false;
    for (const GUI_Common::DOMNode* child : *element->getChildren()) {
        if (child->getNodeType() != GUI_Common::DOMNode::kElementNode) {
            continue;
        }
        const auto* childElement = static_cast<const GUI_Common::DOMElement*>(child);
        const std::string name = childElement->getName();
        if (name == "key") {
            // Order in the document matters: nested keys placed before the matching text are still
            // read.
            if (!matched) {
                AddKeys(childElement, nodePath);
            }
        } else if (name == "language" && childElement->hasAttribute("regioncode")) {
            const std::string code = LowerAscii(childElement->getAttribute("regioncode"));
            if (code == wanted && !matched) {
                mEntries.emplace(LowerAscii(nodePath), childElement->getText());  // never replaces
                // Nested keys after the match are not read; an English text after it still is.
                matched = true;
            } else if (code == kEnglish && code != wanted) {
                // emplace keeps the first text here as well, so a document loaded later adds keys
                // but does not override earlier ones. When the wanted pair is itself en:us this
                // table stays empty.
                mEnglish.emplace(LowerAscii(nodePath), childElement->getText());
            }
        }
    }
}

// Text that does not start with "@" comes back unchanged, without line break replacement. An empty
// text counts as missing, so the search goes on to English and then to the raw key.
std::string Localizer::TranslateKey(const std::string& key) const {
    if (key.empty() || key[0] != '@') {
        return key;
    }
    std::string result;
    // An apostrophe right after the "@" marks a compound key, which carries its format inline
    // instead of naming a table entry.
    if (key.size() > 1 && key[1] == '\'') {
        result = TranslateCompound(key);
    } else {
        const std::string path = LowerAscii(key);
        auto it = mEntries.find(path);
        if (it != mEntries.end()) {
            result = it->second;
        }
        if (result.empty()) {
            auto english = mEnglish.find(path);
            if (english != mEnglish.end()) {
                result = english->second;
            }
        }
    }
    if (result.empty()) {
        return key;
    }
    return ReplaceLineBreaks(result);
}

// Splits a key such as "@'%s of %s', 3, @Main.Total" into the format "%s of %s" and the arguments
// "3" and "@Main.Total". An empty result makes TranslateKey return the raw key.
std::string Localizer::TranslateCompound(const std::string& key) const {
    size_t open = key.find('\'');
    // The last apostrophe closes the format, so apostrophes inside the format are kept. Arguments
    // come after it and therefore cannot be compound keys themselves.
    size_t close = key.rfind('\'');
    if (open == std::string::npos || close == open) {
        return std::string();
    }
    std::string format = key.substr(open + 1, close - open - 1);

    std::vector<std::string> arguments;
    // Anything between the closing apostrophe and the first comma is ignored.
    size_t comma = key.find(',', close + 1);
    while (comma != std::string::npos) {
        size_t next = key.find(',', comma + 1);
        bool last = next == std::string::npos;
        std::string argument = key.substr(comma + 1, (last ? key.size() : next) - comma - 1);
        // Only leading spaces are removed; an argument made up of spaces alone is kept as it is.
        size_t firstNonBlank = argument.find_first_not_of(' ');
        if (firstNonBlank != std::string::npos) {
            argument.erase(0, firstNonBlank);
        }
        // Empty arguments in the middle are dropped but an empty last one counts, which matters
        // because FillPlaceholders compares the number of arguments with the number of
        // placeholders.
        if (!argument.empty() || last) {
            arguments.push_back(argument);
        }
        comma = next;
    }
    if (arguments.empty()) {
        return format;
    }
    return FillPlaceholders(format, arguments);
}

std::string Localizer::TranslateFormat(const std::string& key, const std::vector<std::string>& arguments) const {
    return FillPlaceholders(TranslateKey(key), arguments);
}

// Returns the byte offset and kind of each placeholder, in text order. A percent sign at the very
// end, or before another letter, is plain text.
std::vector<std::pair<size_t, int>> Localizer::FindPlaceholders(const std::string& text) {
    std::vector<std::pair<size_t, int>> found;
    size_t pos = text.find('%');
    while (pos != std::string::npos && pos + 1 < text.size()) {
        switch (text[pos + 1]) {
        case 's': case 'S': found.emplace_back(pos, kText); break;
        case 'm': case 'M': found.emplace_back(pos, kMillimetres); break;
        case 'i': case 'I': found.emplace_back(pos, kInches); break;
        case 'd': case 'D': found.emplace_back(pos, kVerbatim); break;
        default: break;
        }
        // The search resumes one byte further on, so a doubled percent sign is no escape: "%%s"
        // has a placeholder at offset 1.
        pos = text.find('%', pos + 1);
    }
    return found;
}

std::string Localizer::FillPlaceholders(const std::string& text, const std::vector<std::string>& arguments) const {
    std::vector<std::pair<size_t, int>> placeholders = FindPlaceholders(text);
    // If the counts differ, nothing is filled in and the text keeps its visible placeholders.
    if (placeholders.size() != arguments.size() || placeholders.empty()) {
        return text;
    }
    std::string out = text;
    // Works from the last placeholder to the first, so that a replacement of another length does
    // not shift offsets still to be used. In "%s of %s" the one at 6 is replaced before the one at
    // 0. Inserted text is not searched for placeholders again.
    for (size_t i = placeholders.size(); i-- > 0;) {
        const auto [pos, kind] = placeholders[i];
        std::string replacement;
        switch (kind) {
        // Goes back through TranslateKey, so an argument starting with "@" is translated and any
        // other is inserted as it stands.
        case kText: replacement = TranslateKey(arguments[i]); break;
        case kMillimetres: replacement = FormatLength(arguments[i], true); break;
        case kInches: replacement = FormatLength(arguments[i], false); break;
        default: replacement = arguments[i]; break;
        }
        // An empty result here means the argument was not a number, so the placeholder stays
        // visible. An empty text argument, by contrast, removes its placeholder.
        if (replacement.empty() && (kind == kMillimetres || kind == kInches)) {
            continue;
        }
        out.replace(pos, 2, replacement);
    }
    return out;
}

std::string Localizer::FormatLength(const std::string& number, bool givenInMillimetres) const {
    double value = 0.0;
    if (!ParsePlainDecimal(number, &value)) {
        return std::string();
    }
    // Converts only when the given unit differs from the active one: 10 millimetres become about
    // 0.39 inch, and 2 inches become 50.8 mm.
    if (givenInMillimetres && !IsMetric()) {
        value /= 25.4;
    } else if (!givenInMillimetres && IsMetric()) {
        value *= 25.4;
    }
    // The largest finite double has 309 digits before the point, so sign, point and two decimals
    // still fit.
    char buffer[400];
    // Decided after conversion: 25.4 mm shown in inches gives "1 inch", while 12.5 mm in metric
    // gives "12.50 mm".
    int decimals = value == std::trunc(value) ? 0 : 2;
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) {
        return std::string();
    }
    return std::string(buffer, end) + GetUnitSuffix();
}

void Localizer::Dump() const {
    // Lists the texts of the wanted language in key order; the English fallback table is not
    // included.
    for (const auto& [key, text] : mEntries) {
        std::fprintf(stderr, "key:%s value:%s\n", key.c_str(), text.c_str());
    }
}
