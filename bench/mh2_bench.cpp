// Throughput of the Manhunt 2 Wii block move: CMPR to DXT1 on a 512 x 512
// level, in bytes of DXT1 output per second, beside a memcpy of the same
// bytes, which no loop writing them can beat.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "formats/manhunt2/Cmpr.h"
#include "tests/support/Mh2ConsoleWriter.h"

using namespace korvel_test;

namespace {

constexpr unsigned side = 512;
constexpr size_t dxt1Bytes = side / 4 * (side / 4) * 8;

void BM_Mh2CopyReference(benchmark::State& state)
{
    std::vector<uint8_t> source(dxt1Bytes, 7), target(dxt1Bytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), dxt1Bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(dxt1Bytes));
}
BENCHMARK(BM_Mh2CopyReference);

void BM_CmprToDxt1(benchmark::State& state)
{
    Bytes blocks(dxt1Bytes);
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    const Bytes cmpr = cmprFromDxt1(blocks, side, side);
    std::vector<uint8_t> out(dxt1Bytes);
    for (auto _ : state) {
        cmprToDxt1(cmpr.data(), side, side, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(dxt1Bytes));
}
BENCHMARK(BM_CmprToDxt1);

} // namespace
