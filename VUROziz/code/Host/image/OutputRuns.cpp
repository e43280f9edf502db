// Output runs: opening, row starts, closing, and the flush routines of every level.
#include "tavImage.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace {

template <int Planes>
inline uint8_t* PlaneOut(tavOutputRun* run, int k) {
  return run->out + static_cast<ptrdiff_t>(k) * run->tile.planeDistance;
}

// Portable: a full run of 64 bytes as eight 8-byte moves, anything shorter as a byte copy.
template <int Planes, int SampleBytes>
void FlushPortable(tavOutputRun* run) {
  const int32_t fullSamples = 64 / SampleBytes;
  const size_t bytes = static_cast<size_t>(run->runCount) * SampleBytes;
  for (int k = 0; k < Planes; ++k) {
    uint8_t* dst = PlaneOut<Planes>(run, k);
    const uint8_t* src = run->runBuffer[k];
    if (run->runCount == fullSamples) {
      for (int i = 0; i < 8; ++i) std::memcpy(dst + 8 * i, src + 8 * i, 8);
    } else if (bytes > 0) {
      std::memcpy(dst, src, bytes);
    }
  }
  run->out += bytes;
  run->runCount = 0;
  run->runLimit = fullSamples;
}

// SSE: 8-byte non-temporal stores for a full run; 8-byte plain stores and one byte-masked
// non-temporal store for a shorter one, so the bytes past the run stay untouched.
template <int Planes, int SampleBytes>
void FlushSSE(tavOutputRun* run) {
#if defined(__SSE2__)
  const int32_t fullSamples = 64 / SampleBytes;
  const size_t bytes = static_cast<size_t>(run->runCount) * SampleBytes;
  for (int k = 0; k < Planes; ++k) {
    uint8_t* dst = PlaneOut<Planes>(run, k);
    const uint8_t* src = run->runBuffer[k];
    if (run->runCount == fullSamples) {
      for (int i = 0; i < 8; ++i) {
        __m64 v;
        std::memcpy(&v, src + 8 * i, 8);
        _mm_stream_pi(reinterpret_cast<__m64*>(dst + 8 * i), v);
      }
    } else {
      size_t i = 0;
      for (; i + 8 <= bytes; i += 8) std::memcpy(dst + i, src + i, 8);
      const size_t tail = bytes - i;
      if (tail > 0) {
        // Mask bytes with their top bit set are written; the buffer always holds 8 readable bytes here.
        const uint64_t maskBits = ~uint64_t(0) >> (8 * (8 - tail)) & 0x8080808080808080ull;
        __m64 v, mask;
        std::memcpy(&v, src + i, 8);
        std::memcpy(&mask, &maskBits, 8);
        _mm_maskmove_si64(v, mask, reinterpret_cast<char*>(dst + i));
      }
    }
  }
  _mm_empty();  // floating-point code may follow
  run->out += bytes;
  run->runCount = 0;
  run->runLimit = fullSamples;
#else
  FlushPortable<Planes, SampleBytes>(run);
#endif
}

// SSE2: 16-byte non-temporal stores for a full run (which starts on a 128-byte boundary of
// plane 0); unaligned 16-byte stores and single bytes for a shorter one.
template <int Planes, int SampleBytes>
void FlushSSE2(tavOutputRun* run) {
#if defined(__SSE2__)
  const int32_t fullSamples = 128 / SampleBytes;
  const size_t bytes = static_cast<size_t>(run->runCount) * SampleBytes;
  for (int k = 0; k < Planes; ++k) {
    uint8_t* dst = PlaneOut<Planes>(run, k);
    const uint8_t* src = run->runBuffer[k];
    if (run->runCount == fullSamples) {
      // A plane distance that is not a multiple of 16 (a caller's own buffer) leaves planes 1
      // and 2 unaligned; an aligned store would fault there, so those take unaligned stores.
      if ((reinterpret_cast<uintptr_t>(dst) & 15u) == 0) {
        for (int i = 0; i < 8; ++i) {
          _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 16 * i),
                           _mm_load_si128(reinterpret_cast<const __m128i*>(src + 16 * i)));
        }
      } else {
        for (int i = 0; i < 8; ++i) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16 * i),
                           _mm_load_si128(reinterpret_cast<const __m128i*>(src + 16 * i)));
        }
      }
    } else {
      size_t i = 0;
      for (; i + 16 <= bytes; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_load_si128(reinterpret_cast<const __m128i*>(src + i)));
      }
      for (; i < bytes; ++i) dst[i] = src[i];
    }
  }
  run->out += bytes;
  run->runCount = 0;
  run->runLimit = fullSamples;
#else
  FlushPortable<Planes, SampleBytes>(run);
  run->runLimit = 128 / SampleBytes;
#endif
}

}  // namespace

bool tavOutputRunOpen(tavOutputRun* run, _tavImage* dst, const tavRect* rect) {
  run->dst = dst;
  run->out = nullptr;
  run->runCount = 0;
  run->runLimit = 0;
  dst->procs->LockRegion(dst, rect, kTavLockRuns, &run->region);
  if (run->region.tiles == nullptr) {
    run->tile = tavImageTile{nullptr, 0, 0, tavRect{-1, -1, 0, 0}};
    return false;
  }
  run->tile = run->region.tiles[0];
  return true;
}

void tavOutputRunStartRow(tavOutputRun* run, int32_t x0, int32_t y, int32_t bytesPerSample, int32_t runBytes,
                          void (*flush)(tavOutputRun*)) {
  if (run->runCount > 0) flush(run);
  run->out = run->tile.data + static_cast<ptrdiff_t>(y - run->tile.rect.y) * run->tile.rowStride +
             static_cast<ptrdiff_t>(x0 - run->tile.rect.x) * bytesPerSample;
  const int32_t offset = static_cast<int32_t>(reinterpret_cast<uintptr_t>(run->out) % uintptr_t(runBytes));
  run->runLimit = (runBytes - offset) / bytesPerSample;
}

void tavOutputRunClose(tavOutputRun* run, void (*flush)(tavOutputRun*)) {
  if (run->runCount > 0) flush(run);
  tavOutputRunFence();
  if (run->dst) run->dst->procs->UnlockRegion(run->dst, &run->region);
}

void tavOutputRunFence() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

void FlushRun8(tavOutputRun* run) { FlushPortable<3, 1>(run); }
void FlushRun16(tavOutputRun* run) { FlushPortable<3, 2>(run); }
void FlushPlaneRun8(tavOutputRun* run) { FlushPortable<1, 1>(run); }
void FlushPlaneRun16(tavOutputRun* run) { FlushPortable<1, 2>(run); }
void FlushRun8SSE(tavOutputRun* run) { FlushSSE<3, 1>(run); }
void FlushRun16SSE(tavOutputRun* run) { FlushSSE<3, 2>(run); }
void FlushPlaneRun8SSE(tavOutputRun* run) { FlushSSE<1, 1>(run); }
void FlushPlaneRun16SSE(tavOutputRun* run) { FlushSSE<1, 2>(run); }
void FlushRun8SSE2(tavOutputRun* run) { FlushSSE2<3, 1>(run); }
void FlushRun16SSE2(tavOutputRun* run) { FlushSSE2<3, 2>(run); }
void FlushPlaneRun8SSE2(tavOutputRun* run) { FlushSSE2<1, 1>(run); }
void FlushPlaneRun16SSE2(tavOutputRun* run) { FlushSSE2<1, 2>(run); }
