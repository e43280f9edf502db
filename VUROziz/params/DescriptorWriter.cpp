/*
 * Turns parameter values into tagged texts such as "int:count=5" and hands each to the host as a
 * length-prefixed item. The typed puts go through PutText, which builds the item in a local buffer
 * and passes it to PutDescriptorParamString. That method derives the key from counter_ and
 * advances it, so the order of calls decides the keys.
 */
#include "DescriptorWriter.h"

#include <cstring>

#include "TextForms.h"

using tav_params::FormatC;
using tav_params::ToUtf8;

uint32_t DescriptorWriter::KeyForCounter(int32_t c) {
  // For c = 1234 the letter is 'P' and digits is 234, giving "P234"; c = 34 gives "p034".
  const uint32_t first = c < 1000 ? 'p' : 'P';
  const int32_t digits = c % 1000;
  return first << 24 | uint32_t('0' + digits / 100) << 16 | uint32_t('0' + digits / 10 % 10) << 8 |
         uint32_t('0' + digits % 10);
}

bool DescriptorWriter::BuildItem(const std::string& text, unsigned char* item) {
  // The count includes the NUL, so the longest text that fits has 253 bytes: 253 + 1 = 254.
  const size_t counted = text.size() + 1;
  if (counted > size_t(kMaxItemCount)) return false;
  item[0] = static_cast<unsigned char>(counted);
  std::memcpy(item + 1, text.data(), text.size());
  item[1 + text.size()] = 0;
  return true;
}

void DescriptorWriter::PutDescriptorParamString(const unsigned char* item) {
  if (counter_ < 0 || counter_ >= kMaxItems) return;
  PutItem(KeyForCounter(counter_), item);
  ++counter_;
}

bool DescriptorWriter::PutText(const std::string& text) {
  unsigned char item[256];
  if (!BuildItem(text, item)) return false;
  PutDescriptorParamString(item);
  return true;
}

void DescriptorWriter::PutIntText(const wxString& name, int value) {
  PutText("int:" + ToUtf8(name) + "=" + FormatC("%d", value));
}

void DescriptorWriter::PutDoubleText(const wxString& name, double value) {
  const std::string head = "dbl:" + ToUtf8(name) + "=";
  // A value too large for an item in fixed form (1e308 has 309 digits) is written in exponent
  // form, which the reader takes as well, rather than left out of the descriptor.
  if (!PutText(head + FormatC("%.4f", value))) PutText(head + FormatC("%.17g", value));
}

void DescriptorWriter::PutBoolText(const wxString& name, bool value) {
  PutText("bool:" + ToUtf8(name) + "=" + (value ? "true" : "false"));
}

void DescriptorWriter::PutStringText(const wxString& name, const wxString& text) {
  PutText("str:" + ToUtf8(name) + "=" + ToUtf8(text));
}
