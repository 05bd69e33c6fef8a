// The window's converters hand their wide folder names to the file system in
// the locale's encoding.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "app/converters/Converter.h"
#include "core/RsString.h"
#include "tests/support/Files.h"
#include "tests/support/NifWriter.h"

using namespace korvel_test;

namespace {

// Under the plain C locale a folder name outside ASCII has no narrow
// spelling: converting into it fails with a message instead of writing the
// TXD into "/", where the empty spelling would put it.
TEST(Converter, FolderTheLocaleCannotSpellFails)
{
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C");
    TempDir dir;
    NifWriter nif;
    nif.addTexture("textures\\korvel_locale_d.dds", nifDxtImage(nifDxt1, 8, 8, 1, 3));
    writeFile(dir.file("korvel-locale.nft"), nif.bytes());

    std::unique_ptr<Converter> converter = makeConverter(InputFormat::bully, wxString(L"/tmp/\u00e9t\u00e9"), false);
    try {
        converter->convert(dir.file("korvel-locale.nft").c_str());
        ADD_FAILURE() << "converted into a folder the locale can't spell";
    } catch (const RsString& failure) {
        EXPECT_STREQ(failure.c_str(),
                     "the folder name /tmp/\xc3\xa9t\xc3\xa9 can't be represented in the encoding of the current locale");
    }
    EXPECT_FALSE(fileExists("/korvel-locale.txd"));

    // An ASCII folder converts.
    makeConverter(InputFormat::bully, wxString(dir.path().c_str(), wxConvLibc), false)
        ->convert(dir.file("korvel-locale.nft").c_str());
    EXPECT_TRUE(fileExists(dir.file("korvel-locale.txd")));
    std::setlocale(LC_CTYPE, previous.c_str());
}

} // namespace
