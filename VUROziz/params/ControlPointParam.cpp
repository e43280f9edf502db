/*
 * Owns at most one control point and converts it to and from a binary record and a text; having no
 * point is a valid state. Both readers, Unflatten and ParseText, bring their numbers into the same
 * order and let MakePoint build the point. ValueText serves the descriptor and also decides
 * equality. The field order in Flatten and ValueText must match the corresponding reader.
 */
#include "ControlPointParam.h"

#include <vector>

#include "TextForms.h"

using namespace tav_params;

namespace {

// A point as the persisted forms rebuild it: n values (none when n <= 0), the index, and the
// colour marked as assigned from the eight channels and the model.
std::unique_ptr<ControlPoint> MakePoint(const int32_t* head, int64_t n, const int32_t* values, int32_t index,
                                        const int32_t* channels, int32_t model) {
  const uint64_t count = n > 0 ? uint64_t(n) : 0u;
  std::unique_ptr<ControlPoint> point(
      new ControlPoint(count, wxPoint(head[0], head[1]), head[2], head[3], count ? values : nullptr));
  point->SetIndex(index);
  ExtColor colour{};
  for (int i = 0; i < 4; ++i) {
    // The cast keeps the low 16 bits, so 65537 would become 1.
    colour.preview[i] = static_cast<uint16_t>(channels[i]);
    colour.components[i] = static_cast<uint16_t>(channels[4 + i]);
  }
  colour.model = model;
  point->SetColorExt(colour);
  return point;
}

}  // namespace

// The point is copied into a plain ControlPoint, so later changes to the caller's object do not
// show here and anything a derived class adds is left behind.
ControlPointParam::ControlPointParam(const ControlPoint& point) : point_(new ControlPoint(point)) {}

ControlPointParam::ControlPointParam(const FlatParamRecord* record) { Unflatten(record); }

ControlPointParam::ControlPointParam(const wxString& text) { FromString(text, false); }

int ControlPointParam::SetControlPoint(const ControlPoint& point) {
  // The copy is made before reset deletes the old point, so passing a reference to the point
  // already held works.
  point_.reset(new ControlPoint(point));
  return 0;
}

long ControlPointParam::GetFlatSize(const wxString& name) const {
  if (!point_) return 0;
  // The fixed part is 15 numbers of 4 bytes, 60 in total: position, two sizes, count, index, eight
  // channels and model. Three slider values make it 72 value bytes.
  return GetFlatNameLength(name) + 25 + kFixedValueBytes + 4 * long(point_->GetValueCount());
}

int ControlPointParam::Flatten(FlatParamRecord* record, const wxString& name) const {
  if (!record) return -50;
  if (!point_) {  // no record: the size field says so
    PutLE64(RecordBytes(record), 0);
    return 0;
  }
  const ControlPoint& p = *point_;
  const uint64_t n = p.GetValueCount();
  unsigned char* v = FlattenHeader(record, name, kFixedValueBytes + 4 * long(n));
  // Writes one number and moves v on, so the order of the calls below is the record layout.
  auto put = [&v](int32_t x) {
    PutLE32(v, x);
    v += 4;
  };
  put(p.GetPosition().x);
  put(p.GetPosition().y);
  put(p.GetSize());
  put(p.GetMaxSize());
  put(static_cast<int32_t>(n));
  for (uint64_t i = 0; i < n; ++i) put(p.GetIntValue(i));
  put(p.GetIndex());
  const ExtColor& c = p.GetColorExtValue();
  for (int i = 0; i < 4; ++i) put(c.preview[i]);
  for (int i = 0; i < 4; ++i) put(c.components[i]);
  put(c.model);
  return 0;
}

int ControlPointParam::Unflatten(const FlatParamRecord* record) {
  point_.reset();
  ReadRegistered(record);
  // The store has checked that the record holds 60 + 4 * max(n, 0) value bytes.
  const unsigned char* v = RecordValue(record);
  int32_t head[4];
  for (int i = 0; i < 4; ++i) head[i] = GetLE32(v + 4 * i);
  // A count of zero or less means no values, and the tail then starts right at byte 20.
  const int32_t n = GetLE32(v + 16);
  const size_t count = n > 0 ? size_t(n) : 0u;
  std::vector<int32_t> values(count);
  for (size_t i = 0; i < count; ++i) values[i] = GetLE32(v + 20 + 4 * i);
  // The tail takes 40 bytes: index, four preview channels, four components, model.
  const unsigned char* tail = v + 20 + 4 * count;
  const int32_t index = GetLE32(tail);
  int32_t channels[8];
  for (int i = 0; i < 8; ++i) channels[i] = GetLE32(tail + 4 + 4 * i);
  const int32_t model = GetLE32(tail + 36);
  point_ = MakePoint(head, n, values.data(), index, channels, model);
  return 0;
}

// A red point with index 1 at (10,20), size 30 of 200 and values 5 and -3 gives
// "1,(10,20),30,200,2(5,-3),0,(255,0,0),(255,0,0,0)". Without values the count is followed by a
// comma and no brackets.
std::string ControlPointParam::ValueText(const ControlPoint& p) {
  std::string text = FormatC("%d,(%d,%d),%d,%d,", p.GetIndex(), p.GetPosition().x, p.GetPosition().y, p.GetSize(),
                             p.GetMaxSize());
  const uint64_t n = p.GetValueCount();
  text += FormatC("%d", static_cast<int32_t>(n));
  if (n > 0) {
    text += "(";
    for (uint64_t i = 0; i < n; ++i) text += FormatC(i ? ",%d" : "%d", p.GetIntValue(i));
    text += "),";
  } else {
    text += ",";
  }
  const ExtColor& c = p.GetColorExtValue();
  text += FormatC("%d,(%u,%u,%u),(%u,%u,%u,%u)", c.model, unsigned(c.preview[0]), unsigned(c.preview[1]),
                  unsigned(c.preview[2]), unsigned(c.components[0]), unsigned(c.components[1]),
                  unsigned(c.components[2]), unsigned(c.components[3]));
  return text;
}

int ControlPointParam::WriteDescriptor(DescriptorWriter* writer, const wxString& name) const {
  const std::string utf8 = ToUtf8(name);
  // "cp:" and "=" take four bytes beside the name. This test runs first, so an overlong name gives
  // -50 even when there is no point or no writer.
  if (1 + 3 + utf8.size() > size_t(DescriptorWriter::kMaxItemCount)) return -50;
  if (!point_ || !writer) return 0;
  // A composed text longer than one item is refused as a whole, never cut.
  return writer->PutText("cp:" + utf8 + "=" + ValueText(*point_)) ? 0 : -50;
}

std::unique_ptr<ControlPoint> ControlPointParam::ParseText(const std::string& text) {
  std::vector<int32_t> numbers;
  if (!ReadControlPointNumbers(text, &numbers)) return nullptr;
  const int64_t n = numbers[5];  // not negative, and the count of the values that follow
  const size_t count = size_t(n);
  const int32_t head[4] = {numbers[1], numbers[2], numbers[3], numbers[4]};
  // The tail begins after six leading numbers and the values: with two values, at numbers[8]. It
  // holds the model, three preview channels and four components; the fourth preview channel is not
  // in the text and becomes 0.
  const int32_t* tail = numbers.data() + 6 + count;
  const int32_t channels[8] = {tail[1], tail[2], tail[3], 0, tail[4], tail[5], tail[6], tail[7]};
  return MakePoint(head, n, numbers.data() + 6, numbers[0], channels, tail[0]);
}

// Unlike the colour parameters, a text that does not parse drops the point held before. The notify
// flag is ignored.
int ControlPointParam::FromString(const wxString& text, bool) {
  point_ = ParseText(ToUtf8(text));
  return point_ ? 0 : -1;
}

ParamObject* ControlPointParam::Clone() const {
  return point_ ? new ControlPointParam(*point_) : new ControlPointParam();
}

bool ControlPointParam::IsEqual(const ParamObject* other) const {
  if (!other || other->GetType() != kParamControlPoint) return false;
  const ControlPoint* mine = point_.get();
  const ControlPoint* theirs = static_cast<const ControlPointParam*>(other)->point_.get();
  if (!mine || !theirs) return !mine && !theirs;
  // Comparing texts means comparing whole numbers: sizes 10.2 and 10.9 are equal here, and the
  // fourth preview channel is not looked at.
  return ValueText(*mine) == ValueText(*theirs);
}
