// Property lists: a value tree of dictionaries, arrays, strings, integers and booleans, stored as
// an XML property-list file.
//
// File form (written by ToXml, accepted by Parse):
//   <?xml version="1.0" encoding="UTF-8"?>
//   <plist version="1.0">
//   <dict>
//     <key>Count</key><integer>2</integer>
//     <key>found</key><true/>
//     <key>names</key><array><string>a</string></array>
//   </dict>
//   </plist>
// Elements other than plist, dict, key, array, string, integer, true and false are refused, as
// are integers outside 64 bits and nesting deeper than kMaxDepth. Dictionaries keep their keys in
// file order; a key given twice keeps its first position and its last value.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "pl/api.h"

namespace pl {

class PL_API Plist {
 public:
  enum class Type { Dict, Array, String, Integer, Bool };
  static constexpr int kMaxDepth = 256;
  // ReadFile reads only a regular file of at most this many bytes.
  static constexpr int64_t kMaxFileBytes = 16 << 20;

  Plist();  // an empty dictionary
  static Plist Dict();
  static Plist Array();
  static Plist String(std::string value);
  static Plist Integer(int64_t value);
  static Plist Bool(bool value);

  Type type() const { return type_; }
  bool IsDict() const { return type_ == Type::Dict; }
  bool IsArray() const { return type_ == Type::Array; }
  bool IsString() const { return type_ == Type::String; }
  bool IsInteger() const { return type_ == Type::Integer; }
  bool IsBool() const { return type_ == Type::Bool; }

  // Scalar values; a value of another type answers "", 0 or false.
  const std::string& AsString() const;
  int64_t AsInteger() const;
  bool AsBool() const;

  // Arrays and dictionaries: number of elements (0 for scalars).
  size_t Size() const;

  // Arrays. At() with an index out of range throws std::out_of_range.
  const Plist& At(size_t index) const;
  Plist& At(size_t index);
  void Append(Plist value);  // ignored unless this is an array

  // Dictionaries. Find answers null when the key is missing or this is not a dictionary.
  const Plist* Find(const std::string& key) const;
  Plist* Find(const std::string& key);
  bool Has(const std::string& key) const { return Find(key) != nullptr; }
  // Replaces the value of an existing key in place, else appends the key. Ignored unless this is
  // a dictionary.
  void Set(const std::string& key, Plist value);
  bool Erase(const std::string& key);
  const std::vector<std::string>& Keys() const { return keys_; }
  // Typed reads with a fallback for a missing key or a value of another type.
  std::string GetString(const std::string& key, const std::string& fallback = "") const;
  int64_t GetInteger(const std::string& key, int64_t fallback = 0) const;
  bool GetBool(const std::string& key, bool fallback = false) const;

  bool operator==(const Plist& other) const;
  bool operator!=(const Plist& other) const { return !(*this == other); }

  // Parses a whole document. On failure answers false, leaves *out alone and, when `error` is
  // given, says what is wrong.
  static bool Parse(const std::string& xml, Plist* out, std::string* error = nullptr);
  static bool ReadFile(const std::string& path, Plist* out, std::string* error = nullptr);

  // The document text. Fails (false) only for a string or key holding a character that XML 1.0
  // cannot carry (control characters other than tab, newline and carriage return), which could
  // not be read back.
  bool ToXml(std::string* xml, std::string* error = nullptr) const;

  // Writes the document to a temporary file beside `path`, flushes it to disk and renames it over
  // `path`, so readers see either the old file or the whole new one. A document text over
  // `maxBytes` (the cap of the file's reader) is refused before anything is made. On failure the
  // old file is untouched and no temporary file is left behind.
  bool WriteFile(const std::string& path, std::string* error = nullptr, int64_t maxBytes = kMaxFileBytes) const;

 private:
  Type type_ = Type::Dict;
  std::string string_;
  int64_t integer_ = 0;  // also the boolean
  std::vector<Plist> items_;       // array elements, or dictionary values
  std::vector<std::string> keys_;  // dictionary keys, parallel to items_
  // Each key's position in keys_, so that a document of many keys is read and searched in linear
  // time rather than in the square of its size.
  std::unordered_map<std::string, size_t> index_;
};

}  // namespace pl
