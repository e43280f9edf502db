/*
 * Carries the data of the dRes exchange between the palette and the host's descriptors.
 * PutParameterTexts writes a filter's texts into a request, ReadReply and ReadResultTexts take the
 * answer apart, and TextsMatch compares those texts with a configured filter. BuildLayerBaseName
 * then forms the name its layers get.
 */
#include "FilterRunProtocol.h"

#include <cstring>

#include <wx/strconv.h>

namespace daub {

using pl::FourCC;

uint32_t ParameterTextKey(uint32_t keysBefore, uint32_t k) {
  const uint32_t index = keysBefore + k;
  // The sum is made on the 32-bit key, not on decimal digits: index 1 gives "P001", but index 10
  // gives "P00:".
  return (index >= 1000 ? FourCC("p000") : FourCC("P000")) + index;
}

int PutParameterTexts(const ActionSuites& s, PlActionDescriptor d, const std::vector<wxString>& texts) {
  uint32_t count = 0;
  // The count is read once, before anything is added, so k alone advances the keys. A request that
  // already holds dRes has count 1 and starts at "P001".
  if (texts.empty() || s.descriptor->GetCount(d, &count) != 0) return 0;
  for (size_t k = 0; k < texts.size(); ++k) {
    const wxScopedCharBuffer utf8 = texts[k].utf8_str();
    const int st = s.descriptor->PutString(d, ParameterTextKey(count, uint32_t(k)), utf8.data());
    if (st != 0) return st;
  }
  return 0;
}

int32_t ReadReply(const ActionSuites& s, PlActionDescriptor d, bool* readable) {
  uint32_t count = 0;
  const bool ok = d && s.descriptor->GetCount(d, &count) == 0;
  if (readable) *readable = ok;
  if (!ok) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t key = 0;
    if (s.descriptor->GetKey(d, i, &key) != 0 || key != FourCC("dRes")) continue;
    int32_t value = 0;
    return s.descriptor->GetInteger(d, key, &value) == 0 ? value : 0;
  }
  return 0;
}

std::vector<wxString> ReadResultTexts(const ActionSuites& s, PlActionDescriptor d) {
  std::vector<wxString> texts;
  uint32_t count = 0;
  if (!d || s.descriptor->GetCount(d, &count) != 0) return texts;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t key = 0;
    if (s.descriptor->GetKey(d, i, &key) != 0) continue;
    const char first = char(key >> 24);
    if (first != 'p' && first != 'P') continue;
    char buffer[256] = {};
    if (s.descriptor->GetString(d, key, buffer, sizeof buffer) != 0) continue;
    texts.push_back(wxString::FromUTF8(buffer));
  }
  return texts;
}

// Order, repeats and extra result texts do not matter: {"a"} matches {"b", "a"}. An empty
// configuration matches nothing, or it would claim every result.
bool TextsMatch(const std::vector<wxString>& configured, const std::vector<wxString>& result) {
  if (configured.empty()) return false;
  for (const wxString& text : configured) {
    bool found = false;
    for (const wxString& r : result) {
      if (r == text) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

std::unique_ptr<char[]> BuildLayerBaseName(const char* name, size_t* length, const wxString& prefix) {
  const std::string prefixBytes = prefix.utf8_string();
  const std::string utf8 = name ? name : "";
  std::string nameBytes = utf8;
  if (!utf8.empty()) {
    // The local encoding when it can carry the name; a locale that cannot keeps the UTF-8 bytes.
    const wxString decoded = wxString::FromUTF8(utf8.c_str());
    const wxScopedCharBuffer local = decoded.mb_str(wxConvLibc);
    // A failed conversion leaves an empty buffer, and the UTF-8 bytes set above then stay.
    if (local.length() > 0) nameBytes.assign(local.data(), local.length());
  }
  const std::string text =
      (prefixBytes.empty() || prefixBytes == nameBytes) ? nameBytes : prefixBytes + " - " + nameBytes;
  // Three extra bytes hold the blank and two NULs: "Soft - Glow" has length 11 in a buffer of 14.
  std::unique_ptr<char[]> out(new char[text.size() + 3]);
  std::memcpy(out.get(), text.data(), text.size());
  out[text.size()] = ' ';
  out[text.size() + 1] = '\0';
  out[text.size() + 2] = '\0';
  if (length) *length = text.size();
  return out;
}

}  // namespace daub
