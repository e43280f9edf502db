// Per-channel histograms of three-plane images, normalised to a sum of 1.
#include "tavImageKernels.h"

#include <algorithm>
#include <memory>

namespace {

const tavHistogramProcs kHistogramProcs{&tavHistogramRelease};

// The record and its arrays, freed together if a later allocation fails.
_tavHistogram* NewHistogram(int32_t bins) {
  std::unique_ptr<_tavHistogram> h(new _tavHistogram{4, bins, {nullptr, nullptr, nullptr, nullptr}, &kHistogramProcs});
  try {
    for (double*& a : h->channel) a = new double[static_cast<size_t>(bins > 0 ? bins : 0)]();
  } catch (...) {
    for (double* a : h->channel) delete[] a;
    throw;
  }
  return h.release();
}

template <int SampleBytes>
void Count(_tavImage* image, _tavHistogram* h) {
  const tavRect all{0, 0, image->width, image->height};
  tavSourceReader in(image, all, SampleBytes, kTavLevelPortable);
  // Pixels outside the tiles may not be read; such an image keeps its zero arrays.
  if (!in.Ok()) return;
  double* const c0 = h->channel[0];
  double* const c1 = h->channel[1];
  double* const c2 = h->channel[2];
  double* const c3 = h->channel[3];
  for (int32_t y = 0; y < image->height; ++y) {
    in.StartRow(y, 0);
    for (int32_t x = 0; x < image->width; ++x) {
      // A 16-bit sample counts by its high byte, the second byte on this little-endian target.
      const uint8_t a = in.Plane(0)[SampleBytes - 1];
      const uint8_t b = in.Plane(1)[SampleBytes - 1];
      const uint8_t c = in.Plane(2)[SampleBytes - 1];
      c0[a] += 1.0;
      c0[b] += 1.0;
      c0[c] += 1.0;
      c1[a] += 1.0;
      c2[b] += 1.0;
      c3[c] += 1.0;
      in.Advance();
    }
  }
}

}  // namespace

_tavHistogram* tavImageGetHistogram(_tavImage* image) {
  _tavHistogram* h = NewHistogram(256);
  try {
    // Three planes are read; a record of another plane count at these depths has none to give.
    if (image->width > 0 && image->height > 0 && image->channels == 3) {
      if (image->bitsPerPixel == 24) {
        Count<1>(image, h);
      } else if (image->bitsPerPixel == 48) {
        Count<2>(image, h);
      }
    }
  } catch (...) {
    tavHistogramRelease(h);
    throw;
  }
  for (double* a : h->channel) {
    double sum = 0.0;
    for (int32_t v = 0; v < h->bins; ++v) sum += a[v];
    if (sum != 0.0) {
      const double f = 1.0 / sum;  // multiplied by the reciprocal, as stored histograms expect
      for (int32_t v = 0; v < h->bins; ++v) a[v] *= f;
    }
  }
  return h;
}

void tavHistogramRelease(_tavHistogram* histogram) {
  if (!histogram) return;
  for (double* a : histogram->channel) delete[] a;
  delete histogram;
}

_tavHistogram* tavHistogramCopy(const _tavHistogram* source) {
  if (!source) return nullptr;
  _tavHistogram* h = NewHistogram(source->bins);
  for (int k = 0; k < 4; ++k) {
    if (source->channel[k] && source->bins > 0) {
      std::copy(source->channel[k], source->channel[k] + source->bins, h->channel[k]);
    }
  }
  return h;
}
