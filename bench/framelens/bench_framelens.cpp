// Decoding speed over generated traces of 10^4 to 10^6 frames, binary and
// hex text. Reports frames and input bytes per second; the time per frame
// must stay flat as the trace grows.
#include <map>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include "framelens.h"
#include "tracegen.h"

namespace {

// Only the length of each piece of listing is added to the size_t behind ctx; the text is dropped,
// so no output cost enters the timing.
void count(void *ctx, const char *, size_t n) { *static_cast<size_t *>(ctx) += n; }

// Builds each trace once per size and format, since the library may call a benchmark function
// several times. The returned reference stays valid because a std::map never moves its elements.
const std::string &trace_file(size_t frames, bool hex) {
    static std::map<std::pair<size_t, bool>, std::string> cache;
    auto &file = cache[{frames, hex}];
    if (file.empty()) {
        const tracegen::Trace t = tracegen::bench_trace(frames);
        if (hex) {
            file = t.hex_text();
        } else {
            const tracegen::Bytes b = t.binary();
            file.assign(b.begin(), b.end());
        }
    }
    return file;
}

void decode(benchmark::State &state, bool hex) {
    const size_t frames = static_cast<size_t>(state.range(0));
    const std::string &file = trace_file(frames, hex);
    size_t listing = 0;
    for (auto _ : state) {
        // Starts again from zero each pass, so the total is one listing's length, however many
        // iterations run.
        listing = 0;
        const int status = framelens_decode_memory(reinterpret_cast<const unsigned char *>(file.data()), file.size(),
                                                   hex, count, &listing);
        if (status != 0)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(listing);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * frames));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * frames), benchmark::Counter::kIsRate);
    // Inverting the rate gives seconds per frame: 10000 frames in 1 ms are 1e7 frames/s, inverted
    // 1e-7 s, which the console shows as 100n.
    state.counters["ns/frame"] = benchmark::Counter(static_cast<double>(state.iterations() * frames),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["listing_MB"] = static_cast<double>(listing) / 1e6;
}

void BM_DecodeBinary(benchmark::State &state) { decode(state, false); }
void BM_DecodeHexText(benchmark::State &state) { decode(state, true); }

// The sizes run 10000, 100000, 1000000, so a flat ns/frame across the three rows means linear
// decoding time.
BENCHMARK(BM_DecodeBinary)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeHexText)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
