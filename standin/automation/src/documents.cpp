// The document model's events: what the host does for each event a palette plays.
#include <algorithm>

#include "standin/automation/automation_host.h"
#include "standin/colour.h"

namespace standin {
namespace {

using pl::FourCC;

Image Blank(int32_t width, int32_t height) {
  Image image = Image::Make(width, height, 8, kPlColourRGB, true);
  image.alpha->bytes().assign(image.alpha->bytes().size(), 0);  // transparent
  return image;
}

// 8-bit RGB with alpha, whatever the input.
Image AsLayerPixels(const Image& image) {
  Image rgb = image.colour == kPlColourRGB ? image : ConvertImage(image, kPlColourRGB, ColourMaths::kStandard);
  if (rgb.bits != 8) rgb = ConvertDepth(rgb, 8);
  if (!rgb.alpha) rgb.alpha = Plane(rgb.width, rgb.height, 8, 255);
  return rgb;
}

const Reference* RefAt(const Descriptor* d, uint32_t key) {
  if (!d) return nullptr;
  const DescriptorItem* item = d->Find(key);
  return item ? std::get_if<Reference>(&item->value) : nullptr;
}

const ReferenceElement* FirstElement(const Descriptor* d, uint32_t key) {
  const Reference* r = RefAt(d, key);
  return r && !r->elements.empty() ? &r->elements.front() : nullptr;
}

const ObjectValue* ObjectAt(const Descriptor* d, uint32_t key) {
  if (!d) return nullptr;
  const DescriptorItem* item = d->Find(key);
  return item ? std::get_if<ObjectValue>(&item->value) : nullptr;
}

std::optional<Enumerated> EnumAt(const Descriptor* d, uint32_t key) {
  if (!d) return std::nullopt;
  const DescriptorItem* item = d->Find(key);
  if (!item) return std::nullopt;
  if (auto* e = std::get_if<Enumerated>(&item->value)) return *e;
  return std::nullopt;
}

bool BoolAt(const Descriptor* d, uint32_t key) {
  if (!d) return false;
  const DescriptorItem* item = d->Find(key);
  const bool* b = item ? std::get_if<bool>(&item->value) : nullptr;
  return b && *b;
}

double NumberAt(const Descriptor& d, uint32_t key, double fallback) {
  const DescriptorItem* item = d.Find(key);
  if (!item) return fallback;
  if (auto* v = std::get_if<double>(&item->value)) return *v;
  if (auto* v = std::get_if<int32_t>(&item->value)) return *v;
  if (auto* v = std::get_if<UnitFloat>(&item->value)) return v->value;
  return fallback;
}

uint8_t Effective(const AutoLayer& layer, int32_t x, int32_t y) {
  const int a = layer.pixels.alpha ? layer.pixels.alpha->At(x, y) : 255;
  const int m = layer.mask ? layer.mask->At(x, y) : 255;
  return uint8_t((a * m + 127) / 255);
}

// `top` over `bottom`, through the top layer's alpha and mask; the result keeps no mask of `top`.
void Over(Image* bottom, const AutoLayer& top) {
  for (int32_t y = 0; y < bottom->height; ++y) {
    for (int32_t x = 0; x < bottom->width; ++x) {
      const int a = Effective(top, x, y);
      const int ab = bottom->alpha->At(x, y);
      const int out = a + ab * (255 - a) / 255;
      for (int p = 0; p < 3; ++p) {
        const int ct = top.pixels.planes[size_t(p)].At(x, y);
        const int cb = bottom->planes[size_t(p)].At(x, y);
        const int v = out == 0 ? 0 : (ct * a + cb * ab * (255 - a) / 255) / out;
        bottom->planes[size_t(p)].Set(x, y, uint16_t(std::clamp(v, 0, 255)));
      }
      bottom->alpha->Set(x, y, uint16_t(out));
    }
  }
}

std::string ColourText(const AutoColour& c) { return Format("%g,%g,%g", c.r, c.g, c.b); }

}  // namespace

AutoDocument& AutomationHost::OpenDocument(const Image& image, const std::string& name) {
  AutoDocument doc;
  doc.name = name;
  doc.width = image.width;
  doc.height = image.height;
  AutoLayer background;
  background.name = "Background";
  background.pixels = AsLayerPixels(image);
  doc.layers.push_back(std::move(background));
  doc.target = 0;
  m_documents.push_back(std::move(doc));
  m_current = int(m_documents.size()) - 1;
  return m_documents.back();
}

AutoDocument* AutomationHost::Current() {
  if (m_current < 0 || m_current >= int(m_documents.size())) return nullptr;
  return &m_documents[size_t(m_current)];
}

std::string AutomationHost::Describe(const AutoDocument& doc) {
  std::string s;
  for (size_t i = 0; i < doc.layers.size(); ++i) {
    if (i) s += ", ";
    s += doc.layers[i].name;
    if (doc.layers[i].mask) s += "[mask]";
    if (int(i) == doc.target) s += "*";
  }
  s += doc.maskSelected ? " | channel mask" : " | channel composite";
  s += " tool " + (doc.tool ? "'" + FourCCText(doc.tool) + "'" : std::string("none"));
  s += " fg " + ColourText(doc.foreground) + " bg " + ColourText(doc.background);
  return s;
}

namespace {

// The undo history's bounds: the newest kMaxUndoSteps snapshots holding at most kMaxUndoBytes of
// pixels between them, the newest always kept. The oldest are dropped first, so that a long script
// of plays on a large photo runs in bounded memory.
constexpr size_t kMaxUndoSteps = 20;
constexpr uint64_t kMaxUndoBytes = uint64_t(256) << 20;

uint64_t PixelBytes(const AutoDocument& doc) {
  uint64_t total = 0;
  for (const AutoLayer& layer : doc.layers) {
    for (const Plane& p : layer.pixels.planes) total += p.bytes().size();
    if (layer.pixels.alpha) total += layer.pixels.alpha->bytes().size();
    if (layer.mask) total += layer.mask->bytes().size();
  }
  return total;
}

void PushUndo(AutoDocument* doc, AutoDocument before) {
  std::vector<AutoDocument>& undo = doc->undo;
  undo.push_back(std::move(before));
  size_t keep = 0;
  uint64_t bytes = 0;
  while (keep < undo.size() && keep < kMaxUndoSteps) {
    const uint64_t next = PixelBytes(undo[undo.size() - 1 - keep]);
    if (keep > 0 && bytes + next > kMaxUndoBytes) break;
    bytes += next;
    ++keep;
  }
  undo.erase(undo.begin(), undo.end() - std::ptrdiff_t(keep));
}

}  // namespace

bool AutomationHost::UserPaints(int32_t x, int32_t y, int32_t width, int32_t height) {
  AutoDocument* doc = Current();
  if (!doc || doc->target < 0 || (doc->tool != FourCC("PbTl") && doc->tool != FourCC("ErTl"))) return false;
  const int64_t x0 = std::max<int64_t>(0, x), y0 = std::max<int64_t>(0, y);
  const int64_t x1 = std::min<int64_t>(doc->width, int64_t(x) + std::max<int32_t>(0, width));
  const int64_t y1 = std::min<int64_t>(doc->height, int64_t(y) + std::max<int32_t>(0, height));
  if (x0 >= x1 || y0 >= y1) return true;  // a stroke beside the document leaves nothing to undo
  std::vector<AutoDocument> history = std::move(doc->undo);
  AutoDocument before = *doc;
  doc->undo = std::move(history);
  PushUndo(doc, std::move(before));
  AutoLayer& layer = doc->layers[size_t(doc->target)];
  const auto level = [](double v) { return uint16_t(std::clamp(v, 0.0, 255.0) + 0.5); };
  for (int64_t row = y0; row < y1; ++row) {
    for (int64_t col = x0; col < x1; ++col) {
      const auto cx = int32_t(col), cy = int32_t(row);
      if (doc->tool == FourCC("ErTl")) {
        layer.pixels.alpha->Set(cx, cy, 0);
      } else if (doc->maskSelected && layer.mask) {
        layer.mask->Set(cx, cy, level(doc->foreground.r));
      } else {
        layer.pixels.planes[0].Set(cx, cy, level(doc->foreground.r));
        layer.pixels.planes[1].Set(cx, cy, level(doc->foreground.g));
        layer.pixels.planes[2].Set(cx, cy, level(doc->foreground.b));
        layer.pixels.alpha->Set(cx, cy, 255);
      }
    }
  }
  return true;
}

Image AutomationHost::Composite() {
  AutoDocument* doc = Current();
  if (!doc) return Image();
  Image out = Blank(doc->width, doc->height);
  for (const AutoLayer& layer : doc->layers) Over(&out, layer);
  return out;
}

int16_t AutomationHost::Execute(uint32_t event, Descriptor* d, int32_t option, std::optional<Descriptor>* result) {
  AutoDocument* doc = Current();
  if (event == FourCC("undo")) {
    if (!doc || doc->undo.empty()) return kAutoErrNoSuchObject;
    std::vector<AutoDocument> history = std::move(doc->undo);
    AutoDocument previous = std::move(history.back());
    history.pop_back();
    *doc = std::move(previous);
    doc->undo = std::move(history);
    return 0;
  }
  if (event == FourCC("Cls ")) {
    if (!doc) return kAutoErrNoSuchObject;
    m_documents.erase(m_documents.begin() + m_current);
    m_current = m_documents.empty() ? -1 : std::min(m_current, int(m_documents.size()) - 1);
    return 0;
  }
  if (!doc) return kAutoErrNoSuchObject;

  // One snapshot per played event; a failed event leaves the document and its history as they were.
  // The snapshot leaves the history out, so each one holds one state of the document.
  std::vector<AutoDocument> kept = std::move(doc->undo);
  AutoDocument before = *doc;
  doc->undo = std::move(kept);
  auto fail = [&](int16_t status) {
    std::vector<AutoDocument> history = std::move(doc->undo);
    *doc = std::move(before);
    doc->undo = std::move(history);
    return status;
  };
  const int16_t status = [&]() -> int16_t {
    AutoLayer* target = doc->target >= 0 ? &doc->layers[size_t(doc->target)] : nullptr;
    if (event == m_filterEvent && m_filter) {
      if (!target) return kAutoErrNoSuchObject;
      return m_filter(d, option, &target->pixels, result);
    }
    if (event == FourCC("Mk  ")) {
      if (const DescriptorItem* item = d ? d->Find(FourCC("Nw  ")) : nullptr) {
        const ClassValue* cls = std::get_if<ClassValue>(&item->value);
        if (!cls || cls->classId != FourCC("Chnl")) return kAutoErrWrongType;
        if (!target) return kAutoErrNoSuchObject;
        if (target->mask) return kAutoErrRefused;
        const std::optional<Enumerated> using_ = EnumAt(d, FourCC("Usng"));
        const bool hideAll = using_ && using_->value == FourCC("HdAl");
        target->mask = Plane(doc->width, doc->height, 8, hideAll ? 0 : 255);
        return 0;
      }
      const ReferenceElement* e = FirstElement(d, FourCC("null"));
      if (!e || e->desiredClass != FourCC("Lyr ")) return kAutoErrWrongType;
      AutoLayer layer;
      layer.name = "Layer " + std::to_string(doc->nextLayerNumber++);
      layer.pixels = Blank(doc->width, doc->height);
      const size_t at = size_t(doc->target + 1);
      doc->layers.insert(doc->layers.begin() + long(at), std::move(layer));
      doc->target = int(at);
      doc->maskSelected = false;
      return 0;
    }
    if (event == FourCC("slct")) {
      const ReferenceElement* e = FirstElement(d, FourCC("null"));
      if (!e) return kAutoErrMissingKey;
      if (e->desiredClass == FourCC("Chnl")) {
        if (e->form != ReferenceElement::kEnumerated) return kAutoErrWrongType;
        if (e->enumValue == FourCC("Msk ")) {
          if (!target || !target->mask) return kAutoErrRefused;
          doc->maskSelected = true;
          return 0;
        }
        doc->maskSelected = false;
        return 0;
      }
      if (e->desiredClass == FourCC("Lyr ")) {
        if (e->form == ReferenceElement::kName) {
          for (int i = int(doc->layers.size()) - 1; i >= 0; --i) {
            if (doc->layers[size_t(i)].name == e->name) {
              doc->target = i;
              doc->maskSelected = false;
              return 0;
            }
          }
          return kAutoErrNoSuchObject;
        }
        return target ? 0 : kAutoErrNoSuchObject;  // the target itself
      }
      if (e->desiredClass == FourCC("ErTl") || e->desiredClass == FourCC("PbTl")) {
        doc->tool = e->desiredClass;
        return 0;
      }
      if (e->desiredClass == FourCC("Dcmn") && e->form == ReferenceElement::kOffset) {
        const int64_t index = int64_t(m_current) + e->offset;
        if (index < 0 || index >= int64_t(m_documents.size())) return kAutoErrNoSuchObject;
        m_current = int(index);
        return 0;
      }
      return kAutoErrWrongType;
    }
    if (event == FourCC("Dplc")) {
      if (!target) return kAutoErrNoSuchObject;
      AutoLayer copy = *target;
      copy.name += " copy";
      const size_t at = size_t(doc->target + 1);
      doc->layers.insert(doc->layers.begin() + long(at), std::move(copy));
      doc->target = int(at);
      return 0;
    }
    if (event == FourCC("setd")) {
      const ReferenceElement* e = FirstElement(d, FourCC("null"));
      const ObjectValue* to = ObjectAt(d, FourCC("T   "));
      if (!e || !to) return 0;  // a setting this host keeps no model of
      if (e->desiredClass == FourCC("Lyr ")) {
        if (!target) return kAutoErrNoSuchObject;
        if (auto name = to->descriptor->GetText(FourCC("Nm  "))) target->name = *name;
        return 0;
      }
      if (e->desiredClass == FourCC("Clr ") && e->form == ReferenceElement::kProperty) {
        AutoColour c{NumberAt(*to->descriptor, FourCC("Rd  "), 0), NumberAt(*to->descriptor, FourCC("Grn "), 0),
                     NumberAt(*to->descriptor, FourCC("Bl  "), 0)};
        if (e->property == FourCC("FrgC")) doc->foreground = c;
        else if (e->property == FourCC("BckC")) doc->background = c;
        else return kAutoErrWrongType;
        return 0;
      }
      return 0;
    }
    if (event == FourCC("move")) {
      if (!target) return kAutoErrNoSuchObject;
      uint32_t where = 0;
      if (const ReferenceElement* e = FirstElement(d, FourCC("T   "))) where = e->enumValue;
      else if (auto en = EnumAt(d, FourCC("T   "))) where = en->value;
      const size_t from = size_t(doc->target);
      size_t to = from;
      if (where == FourCC("Nxt ")) to = std::min(from + 1, doc->layers.size() - 1);
      else if (where == FourCC("Frnt")) to = doc->layers.size() - 1;
      else return kAutoErrWrongType;
      AutoLayer moving = std::move(doc->layers[from]);
      doc->layers.erase(doc->layers.begin() + long(from));
      doc->layers.insert(doc->layers.begin() + long(to), std::move(moving));
      doc->target = int(to);
      return 0;
    }
    if (event == FourCC("MrgV")) {
      if (!target) return kAutoErrNoSuchObject;
      Image composite = Blank(doc->width, doc->height);
      for (const AutoLayer& layer : doc->layers) Over(&composite, layer);
      target->pixels = std::move(composite);
      return 0;
    }
    if (event == FourCC("Dlt ")) {
      const ReferenceElement* e = FirstElement(d, FourCC("null"));
      if (e && e->desiredClass == FourCC("Chnl")) {
        if (!target || !target->mask) return kAutoErrNoSuchObject;
        if (BoolAt(d, FourCC("Aply"))) {
          for (int32_t y = 0; y < doc->height; ++y)
            for (int32_t x = 0; x < doc->width; ++x) target->pixels.alpha->Set(x, y, Effective(*target, x, y));
        }
        target->mask.reset();
        doc->maskSelected = false;
        return 0;
      }
      if (!target) return kAutoErrNoSuchObject;
      if (doc->layers.size() < 2) return kAutoErrRefused;  // a document keeps one layer at least
      doc->layers.erase(doc->layers.begin() + doc->target);
      doc->target = std::max(0, doc->target - 1);
      doc->maskSelected = false;
      return 0;
    }
    if (event == FourCC("Mrg2") || event == FourCC("MrgL")) {
      if (event == FourCC("Mrg2") && m_knobs.refuseMrg2Apply) return kAutoErrRefused;
      if (!target || doc->target == 0) return kAutoErrNoSuchObject;
      AutoLayer& below = doc->layers[size_t(doc->target - 1)];
      Over(&below.pixels, *target);
      doc->layers.erase(doc->layers.begin() + doc->target);
      doc->target -= 1;
      doc->maskSelected = false;
      return 0;
    }
    if (event == FourCC("Fl  ")) {
      if (!target) return kAutoErrNoSuchObject;
      const std::optional<Enumerated> using_ = EnumAt(d, FourCC("Usng"));
      if (!using_) return kAutoErrMissingKey;
      const bool white = using_->value == FourCC("Wht ");
      if (!white && using_->value != FourCC("Blck")) return kAutoErrWrongType;
      const uint8_t v = white ? 255 : 0;
      if (doc->maskSelected && target->mask) {
        target->mask->bytes().assign(target->mask->bytes().size(), v);
      } else {
        for (Plane& p : target->pixels.planes) p.bytes().assign(p.bytes().size(), v);
        target->pixels.alpha->bytes().assign(target->pixels.alpha->bytes().size(), 255);
      }
      return 0;
    }
    // Anything else changes no pixel; it is still logged and notified.
    return 0;
  }();
  if (status != 0) return fail(status);
  if (AutoDocument* now = Current(); now == doc) PushUndo(doc, std::move(before));
  return 0;
}

}  // namespace standin
