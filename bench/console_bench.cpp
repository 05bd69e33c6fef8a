// Throughput of the console memory orders on 512 x 512 levels, in bytes of
// output per second: the PS2 unswizzle of 4-bit levels (8-bit levels:
// BM_Unswizzle8) and the PSP untiling of 4-, 8- and 32-bit levels, each
// beside a memcpy of the same output bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "texture/ConsoleLayout.h"

namespace {

constexpr unsigned side = 512;

std::vector<uint8_t> filler(size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(i * 2654435761u >> 11);
    return bytes;
}

// Arg: output bytes.
void BM_ConsoleCopyReference(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> source = filler(bytes), target(bytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
// The outputs below: 4-bit rows, 8-bit rows or split 4-bit indices, 32-bit rows.
BENCHMARK(BM_ConsoleCopyReference)->Arg(side * side / 2)->Arg(side * side)->Arg(side * side * 4);

// Runs `layout` (which writes `outputBytes` bytes) as the benchmark's body.
template <class Layout>
void timeLayout(benchmark::State& state, size_t outputBytes, Layout layout)
{
    for (auto _ : state)
        layout();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(outputBytes));
}

// Output: one index a byte.
void BM_Ps2Unswizzle4(benchmark::State& state)
{
    std::vector<uint8_t> stored = filler(side * side / 2), out(side * side);
    timeLayout(state, out.size(), [&] {
        unswizzle4(out.data(), stored.data(), side, side);
        benchmark::DoNotOptimize(out.data());
    });
}
BENCHMARK(BM_Ps2Unswizzle4);

// Arg: bits per pixel; output: the level's bytes in rows.
void BM_PspUntile(benchmark::State& state)
{
    const unsigned rowBytes = side * static_cast<unsigned>(state.range(0)) / 8;
    const size_t bytes = size_t(rowBytes) * side;
    std::vector<uint8_t> stored = filler(bytes), out(bytes);
    timeLayout(state, bytes, [&] {
        untilePsp(out.data(), stored.data(), bytes, rowBytes, rowBytes, side);
        benchmark::DoNotOptimize(out.data());
    });
}
BENCHMARK(BM_PspUntile)->Arg(4)->Arg(8)->Arg(32);

} // namespace
