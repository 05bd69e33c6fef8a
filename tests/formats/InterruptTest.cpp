// Interrupt requests stop long work at its next step: encoding between bands
// of block rows, level filtering between levels and bands of rows, quantising inside
// libimagequant, PNG writing between bands of rows, and a whole import of large pictures when the request comes
// from another thread while it runs.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "core/RsString.h"
#include "formats/Export.h"
#include "formats/Formats.h"
#include "formats/Import.h"
#include "platform/Interrupt.h"
#include "tests/support/Files.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/PictureWriter.h"
#include "tests/support/TestPictures.h"
#include "texture/Encode.h"
#include "texture/MipChain.h"
#include "texture/Palette.h"
#include "texture/PngImage.h"

using namespace korvel_test;

namespace {

// A request noted for the test's length only: the other tests of the
// process run to their end.
struct Forget {
    ~Forget() { platform::forgetInterrupt(); }
};

// The failure `work` throws, or "" when it returns.
std::string failureOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const RsString& failure) {
        return failure.c_str();
    }
    return "";
}

TEST(Interrupt, LongWorkStopsOnARequestAndRunsAgainWithout)
{
    const RgbaImage picture = makePicture(PictureKind::photo, 512, 512, 3);
    const struct {
        const char* name;
        std::function<void()> work;
    } cases[] = {
        {"encoding", [&] { encodeLevel(picture, PixelFormat::dxt5); }},
        {"encoding on one thread", [&] { encodeLevel(picture, PixelFormat::dxt1, 1); }},
        {"level filtering", [&] { buildMipChain(picture, 10); }},
        // More colours than the palette holds: libimagequant's own work.
        {"quantising", [&] { quantiseLevels({picture}, 256); }},
        {"PNG encoding", [&] { encodePng(picture, "p.png"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Forget forget;
            platform::requestInterrupt();
            EXPECT_EQ(failureOf(c.work), "interrupted");
        }
        EXPECT_EQ(failureOf(c.work), "");
    }
}

TEST(Interrupt, ARequestFromAnotherThreadStopsALargeImportWithNothingWritten)
{
    // Two textures replaced by pictures of twice their sides: each gets a
    // whole chain filtered and encoded anew, far more than the request's
    // delay.
    TempDir dir;
    const std::string game = dir.file("big.tex");
    writeFile(game, writePcTcdt({makeMh2Texture("a", 1024, 1024, Mh2Format::dxt1, 11, 1),
                                 makeMh2Texture("b", 1024, 1024, Mh2Format::dxt5, 11, 2)}));
    std::vector<RsString> pictures;
    const std::vector<RsString> names =
        exportNames(readAnyTextures(game.c_str()), PictureFormat::png);
    for (unsigned i = 0; i < 2; ++i) {
        const RgbaImage picture = makePicture(PictureKind::photo, 2048, 2048, i + 1);
        writeFile(dir.file(names[i].c_str()), pngFile(2048, 2048, Bytes(picture.pixels.begin(), picture.pixels.end())));
        pictures.push_back(dir.file(names[i].c_str()).c_str());
    }
    const std::vector<std::string> before = listDirectory(dir.path());

    Forget forget;
    std::thread requester([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        platform::requestInterrupt();
    });
    const std::string failure = failureOf([&] {
        GameFileImport import(game.c_str(), pictures, ImportOptions());
        import.write(dir.file("out.tex").c_str());
    });
    requester.join();
    EXPECT_EQ(failure, "interrupted");
    // No output, whole or partial, and no temporary file.
    EXPECT_EQ(listDirectory(dir.path()), before);
}

// One level of a large picture takes seconds to filter: a request that
// comes once its filtering has begun stops it between bands of rows. (It
// used to be looked at between levels only, so a chain of one further
// level ran to its end.)
TEST(Interrupt, ARequestStopsTheFilteringOfOneLargeLevel)
{
    const RgbaImage picture = makePicture(PictureKind::photo, 4096, 4096, 5);
    Forget forget;
    std::thread requester([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        platform::requestInterrupt();
    });
    const std::string failure = failureOf([&] { buildMipChain(picture, 2, false, 1); });
    requester.join();
    EXPECT_EQ(failure, "interrupted");
}

} // namespace
