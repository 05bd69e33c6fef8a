// Damaged files never take the converter down: for a sample file of each
// format, every truncated prefix and a few thousand seeded single-byte changes
// either convert or fail with a thrown message, and a failure leaves nothing
// behind: no output or temporary file, and the TXD that was already there stays
// byte for byte as it was.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/converters/Converter.h"
#include "core/BufferStream.h"
#include "rw/TextureDictionary.h"
#include "tests/support/Files.h"
#include "tests/support/Mh2ConsoleWriter.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/NifWriter.h"
#include "tests/support/StoriesWriter.h"

using namespace korvel_test;

namespace {

struct SweepSample {
    const char* name;
    InputFormat format;
    const char* extension;
    Bytes (*make)();
};

const SweepSample sweepSamples[] = {
    {"Bully", InputFormat::bully, ".nft", sampleNft},
    {"Manhunt2", InputFormat::manhunt2, ".tex", mh2Sample},
    {"Manhunt2Plain", InputFormat::manhunt2, ".tex", mh2SamplePlain},
    // The console dictionaries plain, so that the changes reach the records.
    {"Manhunt2Ps2", InputFormat::manhunt2, ".tex", ps2SamplePlain},
    {"Manhunt2Psp", InputFormat::manhunt2, ".tex", pspSamplePlain},
    {"Manhunt2Wii", InputFormat::manhunt2, ".tex", wiiSamplePlain},
    {"Stories", InputFormat::stories, ".chk", [] { return writeChk(chkSample()); }},
    {"StoriesPsp", InputFormat::stories, ".chk", [] { return writeChk(chkPspSample()); }},
};

void PrintTo(const SweepSample& sample, std::ostream* out) { *out << sample.name; }

constexpr unsigned byteChanges = 3000;
// Past this many faults of one kind a sweep stops reporting each of them.
constexpr unsigned reportLimit = 5;

class Sweep {
public:
    explicit Sweep(const SweepSample& sample)
        : sample(sample), input(directory.file(std::string("sample") + sample.extension)),
          target(directory.file("sample.txd")),
          converter(makeConverter(sample.format, wxString(directory.path().c_str(), wxConvLibc), false))
    {
        // The sample itself converts; its TXD is the one every failure must
        // leave in place.
        original = sample.make();
        writeFile(input, original);
        converter->convert(input.c_str());
        existing = readFile(target);
    }

    void run(const Bytes& variant, const std::string& what)
    {
        writeFile(input, variant);
        bool converted = true;
        try {
            converter->convert(input.c_str());
        } catch (const RsString&) {
            converted = false;
        } catch (...) {
            report(what, "threw something other than an RsString");
            return;
        }
        std::vector<std::string> entries = listDirectory(directory.path());
        if (entries.size() != 2)
            report(what, "left " + std::to_string(entries.size()) + " files in the directory: " + entries.back());
        if (!converted) {
            ++failures;
            if (readFile(target) != existing)
                report(what, "failed and changed the existing TXD");
            return;
        }
        ++conversions;
        Bytes written = readFile(target);
        try {
            BufferStream in(static_cast<unsigned>(written.size()), written.data());
            RwTextureDictionarySection dictionary;
            readTxd(in, dictionary);
        } catch (const RsString& failure) {
            report(what, std::string("converted to a TXD that does not read back: ") + failure.c_str());
        }
        writeFile(target, existing);
    }

    void report(const std::string& what, const std::string& fault)
    {
        if (++faults <= reportLimit)
            ADD_FAILURE() << sample.name << ", " << what << ": " << fault;
    }

    const SweepSample& sample;
    TempDir directory;
    std::string input;
    std::string target;
    std::unique_ptr<Converter> converter;
    Bytes original;
    Bytes existing;
    unsigned conversions = 0;
    unsigned failures = 0;
    unsigned faults = 0;
};

class SweepTest : public testing::TestWithParam<SweepSample> {};

TEST_P(SweepTest, EveryPrefixConvertsOrFailsCleanly)
{
    Sweep sweep(GetParam());
    for (size_t length = 0; length < sweep.original.size(); ++length)
        sweep.run(Bytes(sweep.original.begin(), sweep.original.begin() + length), "prefix of " + std::to_string(length));
    EXPECT_EQ(sweep.faults, 0u);
}

TEST_P(SweepTest, SingleByteChangesConvertOrFailCleanly)
{
    Sweep sweep(GetParam());
    std::mt19937 random(20240521);
    std::uniform_int_distribution<size_t> position(0, sweep.original.size() - 1);
    std::uniform_int_distribution<unsigned> change(1, 255);
    for (unsigned i = 0; i < byteChanges; ++i) {
        Bytes variant = sweep.original;
        size_t at = position(random);
        variant[at] = static_cast<uint8_t>(variant[at] ^ change(random));
        sweep.run(variant, "byte " + std::to_string(at) + " changed to " + std::to_string(variant[at]));
    }
    EXPECT_EQ(sweep.faults, 0u);
    // Both outcomes occur, or the sample or the changes miss the reader.
    EXPECT_GT(sweep.conversions, 0u);
    EXPECT_GT(sweep.failures, 0u);
}

INSTANTIATE_TEST_SUITE_P(Formats, SweepTest, testing::ValuesIn(sweepSamples),
                         [](const testing::TestParamInfo<SweepSample>& info) { return std::string(info.param.name); });

} // namespace
