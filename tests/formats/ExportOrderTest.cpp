// Export makes its pictures on the pool's threads: the files, the calls
// telling each one and a failure are those of a loop in order, and no
// picture after the point where it stopped is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/BufferStream.h"
#include "core/WorkThreads.h"
#include "formats/Export.h"
#include "tests/support/Failure.h"
#include "tests/support/Files.h"
#include "tests/support/TxdBytes.h"

using namespace korvel_test;

namespace {

// 24 textures of sides from 4 to 256 pixels (pictures made out of order
// when several threads run), each with a chain of 3 levels.
TextureSet textures()
{
    std::vector<TxdTexture> textures;
    for (unsigned t = 0; t < 24; ++t) {
        const unsigned side = 4u << (t * 5 % 7);
        TxdTexture texture{"t" + std::to_string(t), uint16_t(side), uint16_t(side), 0, true, {}};
        for (unsigned level = 0, s = side; level < 3; ++level, s /= 2) {
            Bytes pixels(size_t(s) * s * 4);
            for (size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = uint8_t(i * 7 + t * 31 + (i >> 9));
            texture.levels.push_back(pixels);
        }
        textures.push_back(texture);
    }
    const Bytes txd = txdBytes(textures);
    BufferStream in(static_cast<unsigned>(txd.size()), txd.data());
    return readTxdTextures(in, "many");
}

// The files of `folder` by name, with their bytes.
std::map<std::string, Bytes> filesIn(const std::string& folder)
{
    std::map<std::string, Bytes> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = readFile(entry.path().string());
    return files;
}

struct ExportRun {
    std::vector<RsString> paths;
    std::vector<unsigned> told; // the indices `written` was called with
    std::vector<RsString> toldPaths;
    std::string failure;
};

// Exports `set` into `folder`; `stopAfter` is the index whose call returns
// false.
ExportRun exportInto(const TextureSet& set, const std::string& folder, PictureFormat format, bool oneThread,
               unsigned stopAfter = ~0u)
{
    ExportRun run;
    auto work = [&] {
        run.failure = failureOf([&] {
            run.paths = exportTextures(set, folder.c_str(), format, true, [&](unsigned index, const RsString& path) {
                run.told.push_back(index);
                run.toldPaths.push_back(path);
                return index != stopAfter;
            });
        });
    };
    if (oneThread) {
        WorkThreads::OneThreadScope alone;
        work();
    } else {
        work();
    }
    return run;
}

std::vector<unsigned> upTo(unsigned count)
{
    std::vector<unsigned> indices(count);
    for (unsigned i = 0; i < count; ++i)
        indices[i] = i;
    return indices;
}

} // namespace

TEST(ExportOrder, PicturesAreTheSameAndToldInOrderOnOneThreadAndOnMany)
{
    const TextureSet set = textures();
    for (PictureFormat format : {PictureFormat::png, PictureFormat::dds}) {
        SCOPED_TRACE(pictureExtension(format));
        TempDir dir;
        const ExportRun one = exportInto(set, dir.file("one"), format, true);
        const ExportRun many = exportInto(set, dir.file("many"), format, false);
        ASSERT_EQ(one.failure, "<no failure>");
        ASSERT_EQ(many.failure, "<no failure>");
        EXPECT_EQ(many.told, upTo(set.count()));
        EXPECT_EQ(many.toldPaths, many.paths);
        const std::map<std::string, Bytes> alone = filesIn(dir.file("one"));
        // PNG: each texture's three levels; DDS: one file holding them.
        EXPECT_EQ(alone.size(), set.count() * (format == PictureFormat::png ? 3u : 1u));
        EXPECT_TRUE(filesIn(dir.file("many")) == alone);
    }
}

// A call that returns false, or a texture that fails (the first of two
// damaged ones is told), ends the export: the pictures before stay whole,
// none after it is written, though the threads made some ahead.
TEST(ExportOrder, AStopOrAFailureLeavesOnlyThePicturesBeforeIt)
{
    struct Case {
        const char* name;
        unsigned stopAfter;
        std::vector<unsigned> damaged;
        unsigned written; // pictures on disk
        std::string failure;
    } cases[] = {
        {"stopped after the sixth", 5, {}, 6, "<no failure>"},
        {"stopped after the last", 23, {}, 24, "<no failure>"},
        {"two damaged", ~0u, {9, 3}, 3, "texture t3: its level 2 lies outside its pixel data"},
    };
    for (const Case& c : cases)
        for (bool oneThread : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (oneThread ? ", one thread" : ", many"));
            TextureSet set = textures();
            for (unsigned t : c.damaged)
                set[t].mipSizes.data[2] = 1u << 30;
            TempDir dir;
            const ExportRun run = exportInto(set, dir.file("out"), PictureFormat::dds, oneThread, c.stopAfter);
            EXPECT_EQ(run.failure, c.failure);
            EXPECT_EQ(run.told, upTo(c.written));
            std::vector<std::string> expected;
            for (unsigned t = 0; t < c.written; ++t)
                expected.push_back("t" + std::to_string(t) + ".dds");
            std::vector<std::string> names;
            for (const auto& file : filesIn(dir.file("out")))
                names.push_back(file.first);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(names, expected);
        }
}
