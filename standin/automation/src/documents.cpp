// The document model's events: what the host does for each event a palette plays.
#include <algorithm>

#include "standin/automation/automation_host.h"
#include "standin/colour.h"

namespace standin {
namespace {

using pl::FourCC;

// A transparent layer of the document's depth and colour kind.
Image Blank(const AutoDocument& doc) {
  // The last argument asks for an alpha plane, which Over needs: it reads and writes the bottom
  // image's alpha without checking that there is one.
  Image image = Image::Make(doc.width, doc.height, doc.bits, doc.colour, true);
  // With alpha 0 everywhere, the first layer that Over draws here keeps its own colour: ab is 0,
  // so out is a and the colour comes to ct * a / a.
  image.alpha->bytes().assign(image.alpha->bytes().size(), 0);
  return image;
}

// The picture as the document's first layer: its depth and colour kind kept, alpha added (opaque)
// when it has none, as every layer has alpha.
Image AsLayerPixels(const Image& image) {
  Image layer = image;
  if (!layer.alpha) layer.alpha = Plane(layer.width, layer.height, layer.bits, layer.MaxValue());
  return layer;
}

// A colour given as 8-bit RGB levels (0..255, fractions allowed) as the document's samples: at 16
// bits scaled to the host's 0..32768, then converted to the document's colour kind.
std::vector<uint16_t> InDocumentMode(const AutoColour& c, const AutoDocument& doc) {
  const auto level = [&](double v) {
    const double clamped = std::clamp(v, 0.0, 255.0);
    // Adding 0.5 before the cast rounds to nearest, as the clamped value is never negative. A
    // level of 128 stays 128 at 8 bits; at 16 bits it gives 128 * 32768 / 255 = 16448.25, stored
    // as 16448.
    return int32_t(doc.bits == 8 ? clamped + 0.5 : clamped * PL_MAX_SAMPLE16 / 255.0 + 0.5);
  };
  const int32_t rgb[3] = {level(c.r), level(c.g), level(c.b)};
  int32_t out[4] = {0, 0, 0, 0};
  ConvertColour(kPlColourRGB, doc.colour, doc.bits, rgb, out);
  // Only as many of the four slots as the colour kind has planes are returned, so callers can use
  // the vector's size as their plane count.
  return std::vector<uint16_t>(out, out + ColourPlanesOf(doc.colour));
}

// Null when the descriptor is null, the key is absent or the item holds another type, so callers
// need a single check. The pointer leads into the descriptor and lives no longer than it does.
const Reference* RefAt(const Descriptor* d, uint32_t key) {
  if (!d) return nullptr;
  const DescriptorItem* item = d->Find(key);
  return item ? std::get_if<Reference>(&item->value) : nullptr;
}

// Only the front element counts here: further elements of a longer reference are ignored, and an
// empty reference is treated like a missing one.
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

// A missing key and a value that is not a boolean both read as false.
bool BoolAt(const Descriptor* d, uint32_t key) {
  if (!d) return false;
  const DescriptorItem* item = d->Find(key);
  const bool* b = item ? std::get_if<bool>(&item->value) : nullptr;
  return b && *b;
}

// Takes a double, an integer or a number with a unit, whose unit is ignored. Any other type gives
// the fallback, just as a missing key does.
double NumberAt(const Descriptor& d, uint32_t key, double fallback) {
  const DescriptorItem* item = d.Find(key);
  if (!item) return fallback;
  if (auto* v = std::get_if<double>(&item->value)) return *v;
  if (auto* v = std::get_if<int32_t>(&item->value)) return *v;
  if (auto* v = std::get_if<UnitFloat>(&item->value)) return v->value;
  return fallback;
}

// The layer's alpha through its 8-bit mask, at the layer's depth.
uint16_t Effective(const AutoLayer& layer, int32_t x, int32_t y) {
  // A layer without alpha counts as opaque and one without a mask as fully shown. The mask stays
  // 0..255 whatever the layer's depth, hence the division by 255 below.
  const uint32_t a = layer.pixels.alpha ? layer.pixels.alpha->At(x, y) : layer.pixels.MaxValue();
  const uint32_t m = layer.mask ? layer.mask->At(x, y) : 255;
  // Adding 127 rounds to nearest, and a mask of 255 returns the alpha unchanged. At 16 bits, alpha
  // 32768 under mask 128 gives (4194304 + 127) / 255 = 16448. The largest product, 32768 * 255,
  // still fits in 32 bits.
  return uint16_t((a * m + 127) / 255);
}

// `top` over `bottom`, through the top layer's alpha and mask; the result keeps no mask of `top`.
// Both are of the document's depth and colour kind (64-bit sums: 16-bit products overflow 32).
void Over(Image* bottom, const AutoLayer& top) {
  const int64_t max = bottom->MaxValue();
  const size_t planes = size_t(bottom->ColourPlanes());
  for (int32_t y = 0; y < bottom->height; ++y) {
    for (int32_t x = 0; x < bottom->width; ++x) {
      const int64_t a = Effective(top, x, y);
      const int64_t ab = bottom->alpha->At(x, y);
      // Colours are not premultiplied, so the combined alpha is found first and the weighted
      // colours are divided by it. With max 255, a 128 and ab 255, out is 128 + 127 = 255; a top
      // of 255 over a bottom of 0 then gives 255 * 128 / 255 = 128.
      const int64_t out = a + ab * (max - a) / max;
      for (size_t p = 0; p < planes; ++p) {
        const int64_t ct = top.pixels.planes[p].At(x, y);
        const int64_t cb = bottom->planes[p].At(x, y);
        // Where both alphas are 0 there is nothing to divide by, and the colour becomes 0.
        const int64_t v = out == 0 ? 0 : (ct * a + cb * ab * (max - a) / max) / out;
        // The clamp is needed because the divisions truncate separately. With max 255, a 1 and ab
        // 1, out is 1 + 254 / 255 = 1, yet two colours of 255 add up to 255 + 254 = 509.
        bottom->planes[p].Set(x, y, uint16_t(std::clamp<int64_t>(v, 0, max)));
      }
      bottom->alpha->Set(x, y, uint16_t(out));
    }
  }
}

bool Opaque(const Image& image) {
  if (!image.alpha) return true;
  const uint16_t max = image.MaxValue();
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x)
      if (image.alpha->At(x, y) != max) return false;
  return true;
}

// The filter gets the layer as a run of the picture's file gives it: without alpha when the picture
// had none and the layer is opaque. What it answers must be of the layer's depth and colour kind.
int16_t PlayFilter(const FilterRunner& filter, const AutoDocument& doc, const Descriptor* played, int32_t option,
                   Image* layer, std::optional<Descriptor>* result) {
  const int32_t width = layer->width, height = layer->height;
  const int bits = layer->bits;
  const PlColourKind colour = layer->colour;
  // Both conditions matter: once a layer has a transparent pixel, the filter must see its alpha
  // even if the picture came without one.
  const bool withoutAlpha = !doc.alpha && Opaque(*layer);
  std::optional<Plane> alpha;
  // Moving from the optional leaves it engaged with an emptied plane, so the reset is what really
  // makes the layer one without alpha.
  if (withoutAlpha) alpha = std::move(layer->alpha), layer->alpha.reset();
  // A failed play leaves the layer to be put back from the play's snapshot.
  const int16_t status = filter(played, option, layer, result);
  // The filter may have replaced the whole image, so its shape is compared with what was sent.
  // Alpha must be absent exactly when it was withheld: has_value() equal to withoutAlpha means
  // that it was added or lost. The filter's own error status wins over the general one.
  if (layer->bits != bits || layer->colour != colour || layer->width != width || layer->height != height ||
      layer->alpha.has_value() == withoutAlpha)
    return status != 0 ? status : int16_t(kAutoErrFilterFailed);
  if (withoutAlpha) layer->alpha = std::move(alpha);
  return status;
}

std::string ColourText(const AutoColour& c) { return Format("%g,%g,%g", c.r, c.g, c.b); }

}  // namespace

// The new document becomes the current one. The returned reference leads into m_documents, so it
// must not be used after that document is closed.
AutoDocument& AutomationHost::OpenDocument(const Image& image, const std::string& name) {
  AutoDocument doc;
  doc.name = name;
  doc.width = image.width;
  doc.height = image.height;
  doc.bits = image.bits;
  doc.colour = image.colour;
  // Remembered here because every layer has alpha from now on, so the layers can no longer tell.
  // PlayFilter and ToSave both depend on it.
  doc.alpha = image.alpha.has_value();
  AutoLayer background;
  background.name = "Background";
  background.pixels = AsLayerPixels(image);
  doc.layers.push_back(std::move(background));
  doc.target = 0;
  m_documents.push_back(std::move(doc));
  m_current = int(m_documents.size()) - 1;
  return m_documents.back();
}

// Null when no document is open: closing the last one sets m_current to -1. Callers must check
// before using the result.
AutoDocument* AutomationHost::Current() {
  if (m_current < 0 || m_current >= int(m_documents.size())) return nullptr;
  return &m_documents[size_t(m_current)];
}

// Lists the layers from the bottom up, with a star after the target, for example "Background,
// Background copy[mask]* | channel composite tool none fg 0,0,0 bg 255,255,255".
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

// The undo history's bounds: the newest kMaxUndoSteps snapshots holding at most `maxBytes` of
// pixels between them (their planes' real bytes: two a sample at 16 bits), the newest always kept.
// The oldest are dropped first, so that a long script of plays on a large photo runs in bounded
// memory.
constexpr size_t kMaxUndoSteps = 20;

// Counts the layers' colour, alpha and mask planes but not the document's own undo list, which is
// empty in the snapshots measured here.
uint64_t PixelBytes(const AutoDocument& doc) {
  uint64_t total = 0;
  for (const AutoLayer& layer : doc.layers) {
    for (const Plane& p : layer.pixels.planes) total += p.bytes().size();
    if (layer.pixels.alpha) total += layer.pixels.alpha->bytes().size();
    if (layer.mask) total += layer.mask->bytes().size();
  }
  return total;
}

// Takes ownership of `before`, which must hold the state from before the change and no history of
// its own.
void PushUndo(AutoDocument* doc, AutoDocument before, uint64_t maxBytes) {
  std::vector<AutoDocument>& undo = doc->undo;
  undo.push_back(std::move(before));
  size_t keep = 0;
  uint64_t bytes = 0;
  while (keep < undo.size() && keep < kMaxUndoSteps) {
    const uint64_t next = PixelBytes(undo[undo.size() - 1 - keep]);
    // Counting runs from the newest back and stops at the first snapshot that does not fit, so
    // what remains has no gaps. With a limit of 100 and sizes 40, 50, 60 from oldest to newest, 60
    // is kept, 50 would make 110, and the 40 goes too although it would fit. The test on keep
    // spares the newest even when it alone is over the limit.
    if (keep > 0 && bytes + next > maxBytes) break;
    bytes += next;
    ++keep;
  }
  undo.erase(undo.begin(), undo.end() - std::ptrdiff_t(keep));
}

}  // namespace

// False means that nothing could be painted: no document, no target layer, or a tool other than
// the two accepted here. True also covers a rectangle that misses the document.
bool AutomationHost::UserPaints(int32_t x, int32_t y, int32_t width, int32_t height) {
  AutoDocument* doc = Current();
  if (!doc || doc->target < 0 || (doc->tool != FourCC("PbTl") && doc->tool != FourCC("ErTl"))) return false;
  // The rectangle is cut to the document in 64 bits, as x + width can overflow 32. An x of -5 with
  // width 10 leaves columns 0 to 4; a negative width counts as 0.
  const int64_t x0 = std::max<int64_t>(0, x), y0 = std::max<int64_t>(0, y);
  const int64_t x1 = std::min<int64_t>(doc->width, int64_t(x) + std::max<int32_t>(0, width));
  const int64_t y1 = std::min<int64_t>(doc->height, int64_t(y) + std::max<int32_t>(0, height));
  if (x0 >= x1 || y0 >= y1) return true;  // a stroke beside the document leaves nothing to undo
  // The history is moved aside while the document is copied. Otherwise each snapshot would contain
  // all the earlier ones, and the memory used would grow far past what PushUndo counts.
  std::vector<AutoDocument> history = std::move(doc->undo);
  AutoDocument before = *doc;
  doc->undo = std::move(history);
  PushUndo(doc, std::move(before), m_knobs.undoBytes);
  AutoLayer& layer = doc->layers[size_t(doc->target)];
  // A mask has 8 bits at any document depth, so its level is rounded directly and does not go
  // through InDocumentMode.
  const auto level = [](double v) { return uint16_t(std::clamp(v, 0.0, 255.0) + 0.5); };
  const std::vector<uint16_t> colour = InDocumentMode(doc->foreground, *doc);
  const uint16_t opaque = layer.pixels.MaxValue();
  for (int64_t row = y0; row < y1; ++row) {
    for (int64_t col = x0; col < x1; ++col) {
      const auto cx = int32_t(col), cy = int32_t(row);
      if (doc->tool == FourCC("ErTl")) {
        layer.pixels.alpha->Set(cx, cy, 0);
      } else if (doc->maskSelected && layer.mask) {
        layer.mask->Set(cx, cy, level(doc->foreground.r));
      } else {
        // The paint replaces what was there, without blending, and the next line makes the pixel
        // opaque so that it shows even on an empty layer.
        for (size_t p = 0; p < colour.size(); ++p) layer.pixels.planes[p].Set(cx, cy, colour[p]);
        layer.pixels.alpha->Set(cx, cy, opaque);
      }
    }
  }
  return true;
}

// Layer 0 is the bottom one, so drawing in list order puts later layers on top. Without a document
// the image returned is empty.
Image AutomationHost::Composite() {
  AutoDocument* doc = Current();
  if (!doc) return Image();
  Image out = Blank(*doc);
  for (const AutoLayer& layer : doc->layers) Over(&out, layer);
  return out;
}

Image AutomationHost::ToSave(bool* gainsAlpha) {
  *gainsAlpha = false;
  Image out = Composite();
  const AutoDocument* doc = Current();
  if (!doc || doc->alpha) return out;
  // The picture had no alpha, so it is saved without one as long as the composite is opaque. If
  // any pixel is not, alpha is kept and the caller is told through gainsAlpha.
  if (Opaque(out)) out.alpha.reset();
  else *gainsAlpha = true;
  return out;
}

// Returns 0 or an error status. Undo and closing are handled first, since they must not record a
// snapshot themselves; every other event runs between a snapshot and either fail or PushUndo.
int16_t AutomationHost::Execute(uint32_t event, Descriptor* d, int32_t option, std::optional<Descriptor>* result) {
  AutoDocument* doc = Current();
  if (event == FourCC("undo")) {
    if (!doc || doc->undo.empty()) return kAutoErrNoSuchObject;
    // The history must leave the document before the assignment below, which would overwrite it
    // with the snapshot's empty one. The step taken is removed for good, so there is no redo.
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
    // The document after the closed one moves into its index and becomes current. When the last of
    // three is closed, min(2, 1) steps back to index 1.
    m_current = m_documents.empty() ? -1 : std::min(m_current, int(m_documents.size()) - 1);
    return 0;
  }
  if (!doc) return kAutoErrNoSuchObject;

  // One snapshot per played event; a failed event leaves the document and its history as they were.
  // The snapshot leaves the history out, so each one holds one state of the document.
  std::vector<AutoDocument> kept = std::move(doc->undo);
  AutoDocument before = *doc;
  doc->undo = std::move(kept);
  // Moves the snapshot back into the document, so it can run only once per event and `before` must
  // not be used afterwards.
  auto fail = [&](int16_t status) {
    std::vector<AutoDocument> history = std::move(doc->undo);
    *doc = std::move(before);
    doc->undo = std::move(history);
    return status;
  };
  // The branches return from this lambda, not from Execute, so that each outcome passes through
  // the one place below that rolls back or records the step.
  const int16_t status = [&]() -> int16_t {
    // Points into doc->layers: an insert or erase there can leave it dangling, so the branches
    // finish with it first.
    AutoLayer* target = doc->target >= 0 ? &doc->layers[size_t(doc->target)] : nullptr;
    if (event == m_filterEvent && m_filter) {
      if (!target) return kAutoErrNoSuchObject;
      return PlayFilter(m_filter, *doc, d, option, &target->pixels, result);
    }
    if (event == FourCC("Mk  ")) {
      // The event has two forms: with this item it adds a mask to the target layer, without it a
      // new layer.
      if (const DescriptorItem* item = d ? d->Find(FourCC("Nw  ")) : nullptr) {
        const ClassValue* cls = std::get_if<ClassValue>(&item->value);
        if (!cls || cls->classId != FourCC("Chnl")) return kAutoErrWrongType;
        if (!target) return kAutoErrNoSuchObject;
        // An existing mask is never overwritten; it has to be deleted first.
        if (target->mask) return kAutoErrRefused;
        const std::optional<Enumerated> using_ = EnumAt(d, FourCC("Usng"));
        const bool hideAll = using_ && using_->value == FourCC("HdAl");
        // Only an explicit HdAl starts the mask at 0, hiding the layer. A missing or different
        // value starts it at 255, which changes nothing visible.
        target->mask = Plane(doc->width, doc->height, 8, hideAll ? 0 : 255);
        return 0;
      }
      const ReferenceElement* e = FirstElement(d, FourCC("null"));
      if (!e || e->desiredClass != FourCC("Lyr ")) return kAutoErrWrongType;
      AutoLayer layer;
      // The counter is part of the document, so undoing the event restores it and the next new
      // layer gets the same number again.
      layer.name = "Layer " + std::to_string(doc->nextLayerNumber++);
      layer.pixels = Blank(*doc);
      // Directly above the target, or at the bottom when the target is -1.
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
        // Any enumerated value other than the mask's returns to the composite.
        doc->maskSelected = false;
        return 0;
      }
      if (e->desiredClass == FourCC("Lyr ")) {
        if (e->form == ReferenceElement::kName) {
          // The search runs from the top down, so among layers of the same name the topmost is
          // chosen.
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
        // The offset counts from the current document and does not wrap: leaving either end of the
        // list is an error. The sum is taken in 64 bits so that a huge offset cannot overflow.
        const int64_t index = int64_t(m_current) + e->offset;
        if (index < 0 || index >= int64_t(m_documents.size())) return kAutoErrNoSuchObject;
        m_current = int(index);
        return 0;
      }
      return kAutoErrWrongType;
    }
    if (event == FourCC("Dplc")) {
      if (!target) return kAutoErrNoSuchObject;
      // Copied in full, mask included, before the insert, which may move the layers that target
      // points into.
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
        // Components are kept as 0..255 levels and a missing one counts as 0. Conversion to the
        // document's depth and colour kind waits until InDocumentMode is called for painting.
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
      // The destination may come as a reference or as a plain enumerated value; if neither is
      // present, `where` stays 0 and the event fails as a wrong type.
      if (const ReferenceElement* e = FirstElement(d, FourCC("T   "))) where = e->enumValue;
      else if (auto en = EnumAt(d, FourCC("T   "))) where = en->value;
      const size_t from = size_t(doc->target);
      size_t to = from;
      // The topmost layer stays where it is instead of running past the end.
      if (where == FourCC("Nxt ")) to = std::min(from + 1, doc->layers.size() - 1);
      else if (where == FourCC("Frnt")) to = doc->layers.size() - 1;
      else return kAutoErrWrongType;
      AutoLayer moving = std::move(doc->layers[from]);
      doc->layers.erase(doc->layers.begin() + long(from));
      // `to` is the layer's final index, so it needs no correction after the erase. Moving A to
      // the front of A, B, C gives to = 2; B, C remain, and inserting at 2 yields B, C, A.
      doc->layers.insert(doc->layers.begin() + long(to), std::move(moving));
      doc->target = int(to);
      return 0;
    }
    if (event == FourCC("MrgV")) {
      if (!target) return kAutoErrNoSuchObject;
      // Built in a separate image because the target is itself one of the layers being read.
      Image composite = Blank(*doc);
      for (const AutoLayer& layer : doc->layers) Over(&composite, layer);
      target->pixels = std::move(composite);
      return 0;
    }
    if (event == FourCC("Dlt ")) {
      const ReferenceElement* e = FirstElement(d, FourCC("null"));
      if (e && e->desiredClass == FourCC("Chnl")) {
        if (!target || !target->mask) return kAutoErrNoSuchObject;
        // Applying multiplies the mask into the alpha, so it must happen before the mask is
        // dropped: alpha 255 under mask 128 becomes 128. Without this flag the layer's full alpha
        // shows again.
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
      // The layer below becomes the target; when the bottom one was deleted, the new bottom does.
      doc->target = std::max(0, doc->target - 1);
      doc->maskSelected = false;
      return 0;
    }
    if (event == FourCC("Mrg2") || event == FourCC("MrgL")) {
      // The knob refuses only Mrg2; MrgL does the same merge regardless.
      if (event == FourCC("Mrg2") && m_knobs.refuseMrg2Apply) return kAutoErrRefused;
      if (!target || doc->target == 0) return kAutoErrNoSuchObject;
      AutoLayer& below = doc->layers[size_t(doc->target - 1)];
      // The target's alpha and mask are worked into the pixels below before the layer is erased.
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
      // The fill goes to the mask only when it is selected and the target has one; otherwise it
      // goes to the pixels.
      if (doc->maskSelected && target->mask) {
        target->mask->bytes().assign(target->mask->bytes().size(), white ? 255 : 0);
      } else {
        const double level = white ? 255 : 0;
        const std::vector<uint16_t> colour = InDocumentMode({level, level, level}, *doc);
        Image& pixels = target->pixels;
        for (size_t p = 0; p < colour.size(); ++p)
          for (int32_t y = 0; y < pixels.height; ++y)
            for (int32_t x = 0; x < pixels.width; ++x) pixels.planes[p].Set(x, y, colour[p]);
        // The fill also makes the whole layer opaque, so any earlier transparency is lost.
        for (int32_t y = 0; y < pixels.height; ++y)
          for (int32_t x = 0; x < pixels.width; ++x) pixels.alpha->Set(x, y, pixels.MaxValue());
      }
      return 0;
    }
    // Anything else changes no pixel; it is still logged and notified.
    return 0;
  }();
  // Any status other than 0 rolls back, so a filter that failed halfway leaves no trace in the
  // layer.
  if (status != 0) return fail(status);
  // A success is recorded even if no pixel changed, so choosing a tool is an undo step too. After
  // a switch to another document nothing is recorded, since doc itself was not changed.
  if (AutoDocument* now = Current(); now == doc) PushUndo(doc, std::move(before), m_knobs.undoBytes);
  return 0;
}

}  // namespace standin
