// The mirroring rule: files named one by one placed below the folder they
// share, and the paths a tree gives a file's TXD folder and its own folder.
#include <gtest/gtest.h>

#include "core/TreeMirror.h"
#include "platform/Paths.h"

namespace {

// A path with '/' between its names, whatever the system's separator.
std::string generic(const std::string& path) { return platform::nativePath(path).generic_u8string(); }

TEST(TreeMirror, NamedFilesKeepTheirFoldersBelowTheOneTheyShare)
{
    struct Case {
        std::vector<std::string> paths;
        std::vector<std::string> subdirectories;
    };
    const Case cases[] = {
        // Two files of one name on two platforms keep apart.
        {{"/g/PS2/GLOBAL.TXD", "/g/PSP/GLOBAL.TXD"}, {"PS2", "PSP"}},
        // Files of one folder sit side by side.
        {{"/g/PS2/GLOBAL.TXD", "/g/PS2/GMODELS.TXD"}, {"", ""}},
        {{"/g/a.tex"}, {""}},
        // One folder deeper than the other; "." and ".." are resolved.
        {{"/g/a.tex", "/g/x/./y/../y/b.tex"}, {"", "x/y"}},
        // Only whole folder names are shared: "PS" is no folder of "PS2".
        {{"/g/PS/a.tex", "/g/PS2/a.tex"}, {"PS", "PS2"}},
        {{"/a.tex", "/g/b.tex"}, {"", "g"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paths.front());
        std::vector<TreeFile> files;
        for (const std::string& path : c.paths)
            files.push_back({path, "stale"});
        placeUnderCommonFolder(files);
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(generic(files[i].subdirectory), c.subdirectories[i]) << files[i].path;
    }
}

TEST(TreeMirror, TxdFolderAndFileFolder)
{
    const TreeFile top{"game/GLOBAL.TXD", ""};
    const TreeFile deep{"game/PS2/levels/A01.tex", "PS2/levels"};
    EXPECT_EQ(mirroredFolder("out", top), "out");
    EXPECT_EQ(generic(mirroredPath("out", top)), "out/GLOBAL.TXD");
    EXPECT_EQ(generic(mirroredFolder("out", deep)), "out/PS2/levels");
    EXPECT_EQ(generic(mirroredPath("out", deep)), "out/PS2/levels/A01.tex");
}

TEST(TreeMirror, SpellingsOfOneFileCompareEqual)
{
    PathSpeller speller;
    const std::string plain = speller.spellPath("a/b/c.tex");
    EXPECT_EQ(speller.spellPath("a/./b/../b/c.tex"), plain);
    EXPECT_EQ(speller.spellPath("a/b/c.tex"), plain);
    EXPECT_NE(speller.spellPath("a/b/d.tex"), plain);
    EXPECT_EQ(speller.spellPath(speller.spell("a/b/c.tex")), plain);
    EXPECT_EQ(speller.spell("a/b/"), speller.spell("a/b"));
}

} // namespace
