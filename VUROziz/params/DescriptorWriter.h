#pragma once
// Writer of the parameter texts of the host's scripting descriptor. Each text goes in as one
// item: a length byte that counts the text and its closing NUL (at most 254), the text, the NUL.
// Items take the keys p000..p999 and then P000..P999 in the order they are put.

#include <cstdint>
#include <string>

#include <wx/string.h>

class DescriptorWriter {
 public:
  static constexpr int kMaxItemCount = 254;  // counted bytes of one item: text + NUL
  static constexpr int32_t kMaxItems = 2000; // p000..P999

  virtual ~DescriptorWriter() = default;

  // Puts a finished item under the key of the counter and advances the counter. Beyond the last
  // key nothing is put, so no earlier item is ever overwritten.
  void PutDescriptorParamString(const unsigned char* item);

  // Build and put the scalar texts; a text that would not fit one item is not put.
  void PutIntText(const wxString& name, int value);
  void PutDoubleText(const wxString& name, double value);
  void PutBoolText(const wxString& name, bool value);
  void PutStringText(const wxString& name, const wxString& text);

  int32_t GetCounter() const { return counter_; }

  // Four-character key of counter c (first character in the most significant byte).
  static uint32_t KeyForCounter(int32_t c);

  // Builds the item for a whole text ("tag:name=value"); false when it would count more than
  // 254 bytes. item must hold 256 bytes.
  static bool BuildItem(const std::string& text, unsigned char* item);

  // Builds and puts a whole text; false (nothing put) when it does not fit one item.
  bool PutText(const std::string& text);

 protected:
  // Hands one item to the host's descriptor under key.
  virtual void PutItem(uint32_t key, const unsigned char* item) = 0;

 private:
  int32_t counter_ = 0;
};
