// Drives the texture view's editing under a virtual display: replacing a
// texture (from a dialog's OK and by a drop), exporting, saving with its
// backup, "Save as…", the question on closing with unsaved changes, and
// failures shown in the view. Pictures are written here with libpng itself.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/tglbtn.h>
#include <wx/utils.h>

#include "app/TextureView.h"
#include "app/TextureViewGrid.h"
#include "app/VantryFrame.h"
#include "core/RsString.h"
#include "tests/app/TextureViewTestSupport.h"
#include "tests/support/Files.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/NifWriter.h"
#include "tests/support/PictureWriter.h"
#include "tests/support/StoriesWriter.h"

using namespace korvel_test;

namespace {

// The 32-bit texture of the Manhunt 2 sample, whose pixels go in and come
// out exactly.
constexpr size_t decalIndex = 2;
constexpr size_t crateIndex = 0;

// An opaque picture unlike anything in the samples.
struct Picture {
    unsigned width, height;
    std::vector<uint8_t> rgba;
    uint8_t at(unsigned x, unsigned y, unsigned channel) const { return rgba[(size_t(y) * width + x) * 4 + channel]; }
};

Picture makePicture(unsigned width, unsigned height)
{
    Picture picture{width, height, {}};
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            picture.rgba.insert(picture.rgba.end(), {uint8_t(x * 8), uint8_t(y * 16), uint8_t(200 - x - y), 255});
    return picture;
}

void writePng(const std::string& path, const Picture& picture)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = picture.width;
    png.height = picture.height;
    png.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, picture.rgba.data(), 0, nullptr)) << path;
}

Picture readPng(const std::string& path)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    Picture picture{0, 0, {}};
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return picture;
    png.format = PNG_FORMAT_RGBA;
    picture.rgba.resize(size_t(png.width) * png.height * 4);
    if (png_image_finish_read(&png, nullptr, picture.rgba.data(), 0, nullptr)) {
        picture.width = png.width;
        picture.height = png.height;
    }
    return picture;
}

// Whether `image` shows `picture`, each of its pixels `scale` × `scale`.
testing::AssertionResult shows(const wxImage& image, const Picture& picture, int scale = 1)
{
    if (image.GetSize() != wxSize(int(picture.width) * scale, int(picture.height) * scale))
        return testing::AssertionFailure() << "size " << image.GetWidth() << " x " << image.GetHeight();
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const uint8_t shown[4] = {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y),
                                      image.HasAlpha() ? image.GetAlpha(x, y) : uint8_t(255)};
            for (unsigned c = 0; c < 4; ++c)
                if (shown[c] != picture.at(unsigned(x / scale), unsigned(y / scale), c))
                    return testing::AssertionFailure() << "pixel " << x << ", " << y << " channel " << c;
        }
    return testing::AssertionSuccess();
}

// The RGBA level 0 of texture `index` of the Manhunt 2 file at `path`.
Picture storedLevel(const std::string& path, unsigned index)
{
    const RgbaImage level = readTextureFile(path, InputFormat::manhunt2, false)->decodeLevel(index, 0);
    return {level.width, level.height, level.pixels};
}

// Whether the view has gone: a closed window is deleted once the program is
// idle.
bool closed(wxWindow* window) { return wxPendingDelete.Member(window); }

// Answers the question asked on closing with `answer`, recording it.
class QuestionAnswerer : public wxModalDialogHook {
public:
    explicit QuestionAnswerer(int answer) : answer(answer) { Register(); }
    ~QuestionAnswerer() override { Unregister(); }
    std::vector<wxString> questions;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
            questions.push_back(box->GetMessage());
        return answer;
    }
    void Exit(wxDialog*) override {}

private:
    int answer;
};

class TextureViewEditTest : public testing::Test {
protected:
    void SetUp() override
    {
        original = mh2Sample();
        gamePath = dir.file("sample.tex");
        writeFile(gamePath, original);
        picturePath = dir.file("new look.png");
        writePng(picturePath, picture);
    }

    void TearDown() override
    {
        for (TextureView* view : views) {
            wxPendingDelete.DeleteObject(view);
            delete view;
        }
        wxTheApp->ProcessPendingEvents();
    }

    TextureView* openAndWait(const std::string& path, InputFormat format = InputFormat::manhunt2)
    {
        auto* view = new TextureView(nullptr, wxString(path), format, false);
        views.push_back(view);
        view->Show();
        waitForView(view);
        return view;
    }

    // Opens the sample on its 32-bit texture and replaces that with the
    // picture.
    TextureView* openReplaced()
    {
        TextureView* view = openAndWait(gamePath);
        view->showTexture(decalIndex);
        waitForView(view);
        view->replaceShown(picturePath);
        waitForView(view);
        return view;
    }

    wxButton* button(TextureView* view, const char* name)
    {
        auto* found = dynamic_cast<wxButton*>(wxWindow::FindWindowByName(name, view));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    TempDir dir;
    Bytes original;
    std::string gamePath;
    std::string picturePath;
    const Picture picture = makePicture(32, 16);
    std::vector<TextureView*> views;
};

// "Replace…" shows the new texture at once, in the full-size view and its
// thumbnail, marked as changed; nothing is written until "Save".
TEST_F(TextureViewEditTest, ReplacedTextureShowsAtOnce)
{
    TextureView* view = openReplaced();
    EXPECT_EQ(view->status(), "");
    EXPECT_TRUE(view->unsavedChanges());
    ASSERT_TRUE(view->showingTexture());
    EXPECT_TRUE(shows(view->shownImage(), picture));
    const TextureViewGrid::Cell& cell = view->grid()->cell(decalIndex);
    EXPECT_TRUE(cell.changed);
    EXPECT_EQ(cell.caption.at(0), "blood_decal");
    EXPECT_EQ(cell.caption.at(1), wxString::FromUTF8("32 \xC3\x97 16"));
    EXPECT_TRUE(shows(cell.thumbnail, picture, 4));
    EXPECT_FALSE(view->grid()->cell(crateIndex).changed);
    // The replacement is the user's picture already: it isn't exported.
    EXPECT_FALSE(button(view, "export")->IsEnabled());
    EXPECT_TRUE(button(view, "save file")->IsEnabled());
    EXPECT_EQ(readFile(gamePath), original);
    EXPECT_EQ(listDirectory(dir.path()), (std::vector<std::string>{"new look.png", "sample.tex"}));
}

// A PNG or DDS file dropped on a thumbnail replaces that texture; a drop of
// several files or one beside the cells is refused.
TEST_F(TextureViewEditTest, DropOnAThumbnailReplacesIt)
{
    // An 8 × 8 DDS of 32-bit pixels with alpha, stored blue first.
    const Picture small = makePicture(8, 8);
    Bytes bgra = small.rgba;
    for (size_t i = 0; i < bgra.size(); i += 4)
        std::swap(bgra[i], bgra[i + 2]);
    writeFile(dir.file("small.dds"), ddsFile("", 8, 8, 1, bgra));

    TextureView* view = openAndWait(gamePath);
    TextureViewGrid* grid = view->grid();
    auto* target = dynamic_cast<wxFileDropTarget*>(grid->GetDropTarget());
    ASSERT_NE(target, nullptr);
    auto middleOf = [&](size_t index) {
        const wxRect cell = grid->cellRect(index);
        return grid->CalcScrolledPosition(wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2));
    };
    wxArrayString two;
    two.Add(picturePath);
    two.Add(picturePath);
    EXPECT_FALSE(target->OnDropFiles(middleOf(decalIndex).x, middleOf(decalIndex).y, two));
    EXPECT_FALSE(target->OnDropFiles(grid->GetClientSize().x - 1, grid->GetClientSize().y - 1,
                                     wxArrayString(1, wxString(picturePath))));

    struct Case {
        std::string file;
        size_t index;
        const Picture& shown;
        const char* format;
    };
    // The decal's pixel block declares alpha, and so does the picture.
    const Case cases[] = {{picturePath, decalIndex, picture, "A8R8G8B8"},
                          {dir.file("small.dds"), crateIndex, small, "A8R8G8B8"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const wxPoint at = middleOf(c.index);
        EXPECT_TRUE(target->OnDropFiles(at.x, at.y, wxArrayString(1, wxString(c.file))));
        wxTheApp->ProcessPendingEvents();
        waitForView(view);
        EXPECT_EQ(view->status(), "");
        const TextureViewGrid::Cell& cell = grid->cell(c.index);
        EXPECT_TRUE(cell.changed);
        EXPECT_EQ(cell.caption.at(2), c.format);
        EXPECT_TRUE(shows(cell.thumbnail, c.shown, 4));
    }
    EXPECT_FALSE(grid->cell(1).changed);
    EXPECT_EQ(readFile(gamePath), original);
}

// A picture of what the texture holds is no change: no mark, Save stays
// off, and over a replacement it brings back the file's texture.
TEST_F(TextureViewEditTest, PictureOfWhatTheFileHoldsIsNoChange)
{
    const std::string same = dir.file("same.png");
    writePng(same, storedLevel(gamePath, decalIndex));
    TextureView* view = openAndWait(gamePath);
    view->showTexture(decalIndex);
    waitForView(view);
    auto expectUnchanged = [&] {
        EXPECT_FALSE(view->unsavedChanges());
        EXPECT_FALSE(view->grid()->cell(decalIndex).changed);
        EXPECT_FALSE(button(view, "save file")->IsEnabled());
        EXPECT_EQ(view->GetTitle(), "sample.tex");
        EXPECT_EQ(view->status(), "the picture shows what blood_decal holds already");
    };
    view->replaceShown(same);
    waitForView(view);
    expectUnchanged();

    view->replaceShown(picturePath);
    waitForView(view);
    ASSERT_TRUE(view->unsavedChanges());
    EXPECT_EQ(view->GetTitle(), "*sample.tex");
    view->replaceShown(same);
    waitForView(view);
    expectUnchanged();
    EXPECT_TRUE(shows(view->shownImage(), storedLevel(gamePath, decalIndex)));
}

// For a replaced texture "original" shows what the file holds; "revert"
// drops the replacement; undo and redo step over replacements and reverts,
// thumbnails and the title's mark with them.
TEST_F(TextureViewEditTest, OriginalRevertUndoAndRedo)
{
    TextureView* view = openReplaced();
    const Picture stored = storedLevel(gamePath, decalIndex);
    auto* originalButton = dynamic_cast<wxToggleButton*>(wxWindow::FindWindowByName("original", view));
    ASSERT_NE(originalButton, nullptr);
    ASSERT_TRUE(originalButton->IsEnabled());
    view->showOriginal(true);
    waitForView(view);
    EXPECT_TRUE(originalButton->GetValue());
    EXPECT_TRUE(shows(view->shownImage(), stored));
    view->showOriginal(false);
    waitForView(view);
    EXPECT_TRUE(shows(view->shownImage(), picture));

    struct Step {
        const char* what;
        bool changed;
    };
    auto expectState = [&](const Step& step) {
        SCOPED_TRACE(step.what);
        waitForView(view);
        EXPECT_EQ(view->unsavedChanges(), step.changed);
        EXPECT_EQ(view->grid()->cell(decalIndex).changed, step.changed);
        EXPECT_EQ(view->GetTitle(), step.changed ? "*sample.tex" : "sample.tex");
        EXPECT_EQ(button(view, "revert")->IsEnabled(), step.changed);
        EXPECT_TRUE(shows(view->shownImage(), step.changed ? picture : stored));
        EXPECT_TRUE(shows(view->grid()->cell(decalIndex).thumbnail, step.changed ? picture : stored, 4));
    };
    view->revertShown();
    expectState({"revert", false});
    view->undo();
    expectState({"undo the revert", true});
    view->undo();
    expectState({"undo the replacement", false});
    EXPECT_FALSE(view->canUndo());
    view->redo();
    expectState({"redo the replacement", true});
    view->redo();
    expectState({"redo the revert", false});
    EXPECT_FALSE(view->canRedo());
    // A new replacement drops what could be redone.
    view->undo();
    view->replaceTexture(crateIndex, picturePath);
    waitForView(view);
    EXPECT_FALSE(view->canRedo());
    EXPECT_EQ(readFile(gamePath), original);
}

// While a large picture is encoded the view says so, with a busy cursor,
// and takes no second replacement of that texture; other textures can be
// looked at meanwhile.
TEST_F(TextureViewEditTest, BusyWhileALargePictureIsEncoded)
{
    const Picture large = makePicture(1024, 1024);
    const std::string largePath = dir.file("large.png");
    writePng(largePath, large);
    TextureView* view = openAndWait(gamePath);
    view->showTexture(crateIndex);
    waitForView(view);
    view->replaceShown(largePath);
    EXPECT_TRUE(view->encoding());
    EXPECT_TRUE(wxIsBusy());
    EXPECT_EQ(view->status(), wxString::FromUTF8("encoding crate_wood\xE2\x80\xA6"));
    EXPECT_FALSE(button(view, "replace")->IsEnabled());
    view->replaceShown(picturePath);
    const wxRect cell = view->grid()->cellRect(crateIndex);
    EXPECT_FALSE(view->grid()->dropFiles(view->grid()->CalcScrolledPosition(cell.GetPosition() + wxPoint(8, 8)),
                                         wxArrayString(1, wxString(picturePath))));
    view->showTexture(decalIndex);
    for (int i = 0; i < 2000 && view->encoding() && !view->shownImage().IsOk(); ++i) {
        wxTheApp->ProcessPendingEvents();
        wxMilliSleep(2);
    }
    EXPECT_TRUE(view->shownImage().IsOk());
    EXPECT_TRUE(view->encoding()) << "the level was decoded only after the encoding";
    view->showTexture(crateIndex);
    waitForView(view);
    EXPECT_FALSE(view->encoding());
    EXPECT_FALSE(wxIsBusy());
    EXPECT_EQ(view->status(), "");
    EXPECT_EQ(view->shownImage().GetSize(), wxSize(1024, 1024));
    EXPECT_TRUE(button(view, "replace")->IsEnabled());
}

// "Replace from a folder…" pairs the folder's pictures with the textures as
// import does: an unchanged export changes nothing, an edited picture
// replaces its texture, a picture naming no texture is listed; one undo
// takes the whole folder back.
TEST_F(TextureViewEditTest, ReplaceFromAFolderPairsAsImportDoes)
{
    TextureView* view = openAndWait(gamePath);
    std::unique_ptr<TextureFileContents> contents = readTextureFile(gamePath, InputFormat::manhunt2, false);
    TempDir folder;
    contents->exportAll(folder.path(), PictureFormat::png);
    writePng(folder.file(contents->exportName(crateIndex, PictureFormat::png)), picture);
    writePng(folder.file("stranger.png"), picture);
    writeFile(folder.file("notes.txt"), {'h', 'i'});

    view->replaceFromFolder(folder.path());
    EXPECT_TRUE(view->encoding());
    waitForView(view);
    EXPECT_EQ(view->status(), "1 texture replaced; naming no texture: stranger.png");
    EXPECT_TRUE(view->grid()->cell(crateIndex).changed);
    // The crate is DXT1: the picture comes back encoded, at its own size.
    EXPECT_EQ(view->grid()->cell(crateIndex).thumbnail.GetSize(), wxSize(128, 64));
    EXPECT_FALSE(view->grid()->cell(1).changed);
    EXPECT_FALSE(view->grid()->cell(decalIndex).changed);
    EXPECT_EQ(view->GetTitle(), "*sample.tex");
    view->undo();
    EXPECT_FALSE(view->unsavedChanges());

    // A folder without pictures says so and changes nothing.
    TempDir empty;
    view->replaceFromFolder(empty.path());
    waitForView(view);
    EXPECT_EQ(view->status().ToStdString(), "the folder " + empty.path() + " holds no TXD, PNG or DDS file");
    EXPECT_FALSE(view->unsavedChanges());
    EXPECT_EQ(readFile(gamePath), original);
}

// What the view tells beside the picture: a status line that clears when
// another texture is shown, the whole of a name cut short as a tooltip, and
// file dialogs that open beside the file, then where the last one was left.
TEST_F(TextureViewEditTest, StatusTooltipsAndDialogFolders)
{
    TempDir out;
    TextureView* view = openAndWait(gamePath);
    view->showTexture(crateIndex);
    waitForView(view);
    view->exportShown(out.file("crate.png"));
    waitForView(view);
    EXPECT_NE(view->status(), "");
    view->showTexture(decalIndex);
    EXPECT_EQ(view->status(), "");

    TextureViewGrid* grid = view->grid();
    TextureViewGrid::Cell longName = grid->cell(0);
    longName.caption[0] = "FE_mainmenu_layer03_bw_with_a_longer_tail";
    grid->setCell(0, longName);
    const wxRect cell = grid->cellRect(0);
    EXPECT_EQ(grid->toolTipAt(cell.GetPosition() + wxPoint(8, 8)), "FE_mainmenu_layer03_bw_with_a_longer_tail");
    EXPECT_EQ(grid->toolTipAt(grid->cellRect(1).GetPosition() + wxPoint(8, 8)), "");

    // The dialog is looked at as it opens, and cancelled.
    struct FolderOfDialog : wxModalDialogHook {
        wxString folder;
        FolderOfDialog() { Register(); }
        ~FolderOfDialog() override { Unregister(); }
        int Enter(wxDialog* dialog) override
        {
            if (auto* files = dynamic_cast<wxFileDialog*>(dialog))
                folder = files->GetDirectory();
            return wxID_CANCEL;
        }
        void Exit(wxDialog*) override {}
    } hook;
    EXPECT_EQ(view->dialogFolder(), wxString(dir.path()));
    wxCommandEvent press(wxEVT_BUTTON, button(view, "replace")->GetId());
    press.SetEventObject(button(view, "replace"));
    button(view, "replace")->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(hook.folder, wxString(dir.path()));
}

// "Save" writes the file through the import, keeps the original as ".bak"
// once, and shows what the file now holds, unmarked.
TEST_F(TextureViewEditTest, SaveWritesTheFileAndKeepsTheOriginalOnce)
{
    TextureView* view = openReplaced();
    view->save();
    EXPECT_EQ(view->status(), wxString::FromUTF8("saving\xE2\x80\xA6"));
    waitForView(view);
    EXPECT_EQ(view->status(), "saved");
    EXPECT_FALSE(view->unsavedChanges());
    EXPECT_FALSE(view->grid()->cell(decalIndex).changed);
    EXPECT_FALSE(button(view, "save file")->IsEnabled());
    ASSERT_TRUE(view->showingTexture());
    EXPECT_EQ(view->shownTexture(), decalIndex);
    EXPECT_TRUE(shows(view->shownImage(), picture));
    EXPECT_EQ(readFile(gamePath + ".bak"), original);
    EXPECT_EQ(storedLevel(gamePath, decalIndex).rgba, picture.rgba);
    // The other textures stay as they were.
    for (unsigned i : {0u, 1u})
        EXPECT_EQ(storedLevel(gamePath, i).rgba, storedLevel(gamePath + ".bak", i).rgba) << i;

    // A second save leaves the backup alone: it is the file as it shipped.
    const Picture other = makePicture(16, 16);
    writePng(dir.file("other.png"), other);
    view->replaceTexture(decalIndex, dir.file("other.png"));
    waitForView(view);
    view->save();
    waitForView(view);
    EXPECT_EQ(storedLevel(gamePath, decalIndex).rgba, other.rgba);
    EXPECT_EQ(readFile(gamePath + ".bak"), original);
    EXPECT_EQ(listDirectory(dir.path()),
              (std::vector<std::string>{"new look.png", "other.png", "sample.tex", "sample.tex.bak"}));
}

// With "difuse only" the view leaves a Bully file's normal maps out, but the
// save still counts them: the replacement lands on its own texture.
TEST_F(TextureViewEditTest, SaveOfADiffuseOnlyViewReplacesTheRightTexture)
{
    NifWriter nif;
    nif.addTexture("textures\\Wall_n.dds", nifTrueColourImage(nifRgba, 16, 16, 1, 7));
    nif.addTexture("textures\\Wall.dds", nifTrueColourImage(nifRgba, 16, 16, 1, 9));
    const std::string path = dir.file("wall.nft");
    writeFile(path, nif.bytes());
    const Picture square = makePicture(16, 16);
    writePng(dir.file("wall.png"), square);
    auto level0 = [](const std::string& file, unsigned index) {
        return readTextureFile(file, InputFormat::bully, false)->decodeLevel(index, 0).pixels;
    };

    auto* view = new TextureView(nullptr, wxString(path), InputFormat::bully, true);
    views.push_back(view);
    waitForView(view);
    ASSERT_EQ(view->grid()->cellCount(), 1u);
    view->replaceTexture(0, dir.file("wall.png"));
    waitForView(view);
    view->save();
    waitForView(view);
    ASSERT_EQ(view->status(), "saved");
    EXPECT_EQ(level0(path, 0), level0(path + ".bak", 0)) << "the normal map stays";
    EXPECT_EQ(level0(path, 1), square.rgba);
    EXPECT_EQ(view->grid()->cellCount(), 1u);
}

// "Save as…" writes a new file and leaves the original alone; the view goes
// on with the new file.
TEST_F(TextureViewEditTest, SaveAsWritesANewFile)
{
    TextureView* view = openReplaced();
    view->saveAs(dir.file("edited.tex"));
    waitForView(view);
    EXPECT_EQ(view->GetTitle(), "edited.tex");
    EXPECT_FALSE(view->unsavedChanges());
    EXPECT_EQ(readFile(gamePath), original);
    EXPECT_EQ(storedLevel(dir.file("edited.tex"), decalIndex).rgba, picture.rgba);
    EXPECT_EQ(listDirectory(dir.path()), (std::vector<std::string>{"edited.tex", "new look.png", "sample.tex"}));
}

// "Export…" writes the shown texture as the file holds it, as PNG or DDS by
// the name's extension, and says where; "Export all…" writes every texture under the names
// import maps back.
TEST_F(TextureViewEditTest, ExportsTexturesAsPictures)
{
    TempDir out;
    TextureView* view = openAndWait(gamePath);
    view->showTexture(crateIndex);
    waitForView(view);
    view->exportShown(out.file("crate"));
    view->exportShown(out.file("crate.DDS"));
    waitForView(view);
    EXPECT_EQ(view->status().ToStdString(), "exported to " + out.file("crate.DDS"));
    EXPECT_EQ(listDirectory(out.path()), (std::vector<std::string>{"crate.DDS", "crate.png"}));
    EXPECT_EQ(readPng(out.file("crate.png")).rgba, storedLevel(gamePath, crateIndex).rgba);
    const Bytes dds = readFile(out.file("crate.DDS"));
    ASSERT_GE(dds.size(), 4u);
    EXPECT_EQ(std::string(dds.begin(), dds.begin() + 4), "DDS ");

    struct Case {
        PictureFormat format;
        const char* folder;
    };
    for (const Case& c : {Case{PictureFormat::png, "png/new"}, Case{PictureFormat::dds, "dds"}}) {
        SCOPED_TRACE(c.folder);
        view->exportAll(out.file(c.folder), c.format);
        waitForView(view);
        EXPECT_EQ(view->status(), "3 textures exported to " + out.file(c.folder));
        std::unique_ptr<TextureFileContents> contents = readTextureFile(gamePath, InputFormat::manhunt2, false);
        std::vector<std::string> expected;
        for (unsigned i = 0; i < 3; ++i)
            expected.push_back(contents->exportName(i, c.format));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listDirectory(out.file(c.folder)), expected);
    }
    EXPECT_EQ(readFile(gamePath), original);
}

// Closing a view with unsaved changes asks whether to save: "Cancel" keeps
// it open, "Don't save" closes it writing nothing, "Save" saves and closes.
TEST_F(TextureViewEditTest, ClosingWithUnsavedChangesAsks)
{
    {
        TextureView* view = openAndWait(gamePath);
        QuestionAnswerer none(wxID_CANCEL);
        EXPECT_TRUE(view->Close());
        EXPECT_TRUE(closed(view)) << "a view without changes closes without asking";
        EXPECT_TRUE(none.questions.empty());
    }
    struct Case {
        int answer;
        bool closes;
        bool saves;
    };
    for (const Case& c : {Case{wxID_CANCEL, false, false}, Case{wxID_NO, true, false}, Case{wxID_YES, true, true}}) {
        SCOPED_TRACE(c.answer);
        writeFile(gamePath, original);
        TextureView* view = openReplaced();
        QuestionAnswerer answerer(c.answer);
        // Closed at once without saving; otherwise the close waits.
        EXPECT_EQ(view->Close(), c.answer == wxID_NO);
        ASSERT_EQ(answerer.questions.size(), 1u);
        EXPECT_EQ(answerer.questions[0], "Save the changes to sample.tex before closing?");
        for (int i = 0; i < 2000 && !closed(view) && view->working(); ++i) {
            wxTheApp->ProcessPendingEvents();
            wxMilliSleep(5);
        }
        EXPECT_EQ(closed(view), c.closes);
        EXPECT_EQ(view->unsavedChanges(), !c.saves);
        EXPECT_EQ(fileExists(gamePath + ".bak"), c.saves);
        if (c.saves)
            EXPECT_EQ(storedLevel(gamePath, decalIndex).rgba, picture.rgba);
        else
            EXPECT_EQ(readFile(gamePath), original);
    }
}

// Closing the main window asks in each view with unsaved changes: one kept
// open keeps the main window open too.
TEST_F(TextureViewEditTest, MainWindowAsksItsViewsBeforeClosing)
{
    auto* frame = new VantryFrame(nullptr);
    frame->Show();
    auto* view = new TextureView(frame, wxString(gamePath), InputFormat::manhunt2, false);
    view->Show();
    waitForView(view);
    view->replaceTexture(decalIndex, picturePath);
    waitForView(view);
    {
        QuestionAnswerer cancel(wxID_CANCEL);
        EXPECT_FALSE(frame->Close());
        EXPECT_EQ(cancel.questions.size(), 1u);
        EXPECT_FALSE(closed(view));
        EXPECT_FALSE(closed(frame));
    }
    {
        QuestionAnswerer dontSave(wxID_NO);
        EXPECT_TRUE(frame->Close());
        EXPECT_EQ(dontSave.questions.size(), 1u);
        EXPECT_TRUE(closed(view));
    }
    EXPECT_EQ(readFile(gamePath), original);
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
}

// Every failure shows in the view with the library's message, and nothing
// is written or changed.
TEST_F(TextureViewEditTest, FailuresShowInTheView)
{
    writeFile(dir.file("broken.png"), {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0});
    auto expectedFailure = [&](auto work) {
        try {
            work();
        } catch (const RsString& failure) {
            return std::string(failure.c_str());
        }
        ADD_FAILURE() << "no failure";
        return std::string();
    };
    std::unique_ptr<TextureFileContents> contents = readTextureFile(gamePath, InputFormat::manhunt2, false);

    TextureView* view = openAndWait(gamePath);
    for (const std::string& bad : {dir.file("broken.png"), dir.file("missing.dds")}) {
        SCOPED_TRACE(bad);
        const std::string expected = expectedFailure([&] { contents->loadReplacement(decalIndex, bad); });
        EXPECT_NE(expected.find(bad), std::string::npos) << "the message names the file: " << expected;
        view->replaceTexture(decalIndex, bad);
        waitForView(view);
        EXPECT_EQ(view->status().ToStdString(), expected);
        EXPECT_FALSE(view->grid()->cell(decalIndex).changed);
        EXPECT_FALSE(view->unsavedChanges());
    }
    // A later success clears the message.
    view->replaceTexture(decalIndex, picturePath);
    waitForView(view);
    EXPECT_EQ(view->status(), "");

    // An export into a folder that can't be made.
    writeFile(dir.file("a file"), {1});
    view->exportAll(dir.file("a file/out"), PictureFormat::png);
    waitForView(view);
    EXPECT_EQ(view->status().ToStdString(), expectedFailure([&] {
                  contents->exportAll(dir.file("a file/out"), PictureFormat::png);
              }));

    // A file that changed on disk into one the import can't read: the save
    // fails, the changes stay, and nothing is written.
    const std::string chk = dir.file("stories.chk");
    writeFile(chk, writeChk(chkSample()));
    TextureView* stories = openAndWait(chk, InputFormat::stories);
    std::unique_ptr<TextureFileContents> storiesContents = readTextureFile(chk, InputFormat::stories, false);
    Replacements changes(storiesContents->textures().size());
    changes[0] = storiesContents->loadReplacement(0, picturePath);
    stories->replaceTexture(0, picturePath);
    waitForView(stories);
    ASSERT_TRUE(stories->unsavedChanges());
    const Bytes junk = {'n', 'o', 't', ' ', 'a', ' ', 'g', 'a', 'm', 'e', ' ', 'f', 'i', 'l', 'e'};
    writeFile(chk, junk);
    const std::string saveFailure = expectedFailure([&] { storiesContents->save(changes, std::string()); });
    stories->save();
    waitForView(stories);
    EXPECT_EQ(stories->status().ToStdString(), saveFailure);
    EXPECT_TRUE(stories->unsavedChanges());
    EXPECT_TRUE(button(stories, "save file")->IsEnabled());
    EXPECT_EQ(readFile(chk), junk);
    EXPECT_FALSE(fileExists(chk + ".bak"));
    EXPECT_EQ(readFile(gamePath), original);
}

} // namespace
