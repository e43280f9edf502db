// Parsing descriptors of many items, in both the flat form and the text dump: the time per item
// must stay flat as the count grows (200,000 items well under a second).
#include <benchmark/benchmark.h>

#include <string>

#include "standin/descriptor.h"

namespace {

using namespace standin;

// Distinct keys: a counter in the four code bytes; every fourth item a text, the rest integers.
Descriptor ManyItems(int64_t count) {
  Descriptor d;
  for (int64_t i = 0; i < count; ++i) {
    const uint32_t key = 0x41000000u + uint32_t(i);
    if (i % 4 == 0)
      d.Put(key, Text{"str:name" + std::to_string(i) + "=value"});
    else
      d.Put(key, int32_t(i));
  }
  return d;
}

void BM_ParseFlat(benchmark::State& state) {
  const std::vector<uint8_t> bytes = SerializeDescriptor(ManyItems(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ParseDescriptor(bytes));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseFlat)->Arg(20000)->Arg(80000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_ParseDump(benchmark::State& state) {
  const std::string text = DumpDescriptor(ManyItems(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ParseDescriptorDump(text));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseDump)->Arg(20000)->Arg(80000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
