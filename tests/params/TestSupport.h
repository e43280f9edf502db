/*
 * Turns what parameters emit into plain strings that a test can compare. The listener decodes a
 * value while the call is still running, so its records hold no pointer into the parameter, and
 * the writer unpacks length-prefixed items into key and text pairs. Both append in call order,
 * which lets tests check sequence as well as content.
 */
#pragma once
// Listener and descriptor writer that record what they are given.

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>

#include "DynamicControlInterface.h"
#include "ParamValueTypes.h"
#include "TextForms.h"

struct ListenerCall {
  std::string name;
  int type;
  std::string value;  // decoded by type
};

// The type code alone picks the cast, so v must point to exactly the type that code stands for; an
// unlisted code yields "?" without touching v.
inline std::string DecodeValue(int type, const void* v) {
  using tav_params::FormatC;
  switch (type) {
    case 1: return FormatC("%lld", static_cast<long long>(*static_cast<const int64_t*>(v)));
    case 2: return FormatC("%u", *static_cast<const uint8_t*>(v));
    case 3: return FormatC("%g", *static_cast<const double*>(v));
    case 4: { const wxPoint& p = *static_cast<const wxPoint*>(v); return FormatC("(%d,%d)", p.x, p.y); }
    case 5: { const wxSize& s = *static_cast<const wxSize*>(v); return FormatC("(%d,%d)", s.x, s.y); }
    case 6: {
      const wxRect& r = *static_cast<const wxRect*>(v);
      return FormatC("(%d,%d,%d,%d)", r.x, r.y, r.width, r.height);
    }
    case 7: {
      const wxColour& c = *static_cast<const wxColour*>(v);
      return FormatC("(%d,%d,%d)", c.Red(), c.Green(), c.Blue());
    }
    case 8: return static_cast<const char*>(v);
    case 20: {
      const ExtColor& c = *static_cast<const ExtColor*>(v);
      return FormatC("%u,%u,%u,%u/%u,%u,%u,%u/%d", c.preview[0], c.preview[1], c.preview[2], c.preview[3],
                     c.components[0], c.components[1], c.components[2], c.components[3], c.model);
    }
    default: return "?";
  }
}

class RecordingListener : public DynamicControlInterface {
 public:
  std::vector<ListenerCall> calls;
  bool answer = false;     // what GetValue answers
  int64_t answerValue = 0;

  void SetValue(const wxString& name, int type, const void* value) override {
    calls.push_back({tav_params::ToUtf8(name), type, DecodeValue(type, value)});
  }
  bool GetValue(const wxString&, int type, void* out) override {
    // Only type 1 can be answered, because the value is written through out as an int64_t.
    if (!answer || type != 1) return false;
    *static_cast<int64_t*>(out) = answerValue;
    return true;
  }
  void EnableControl(bool) override {}
};

class RecordingWriter : public DescriptorWriter {
 public:
  std::vector<std::pair<std::string, std::string>> items;  // key, text
  std::vector<int> lengthBytes;

 protected:
  void PutItem(uint32_t key, const unsigned char* item) override {
    std::string k;
    // Takes the key's highest byte first, so 0x70303030 reads "p000".
    for (int shift = 24; shift >= 0; shift -= 8) k += char(key >> shift);
    lengthBytes.push_back(item[0]);
    // The first byte counts the text and its closing NUL but not itself, hence the minus one; it
    // must be at least 1.
    items.emplace_back(k, std::string(reinterpret_cast<const char*>(item + 1), item[0] - 1u));
  }
};
