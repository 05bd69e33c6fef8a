// Drives texture views under a virtual display: the thumbnails of a file of
// each format, the full-size view with its levels, saving a level as PNG, a
// file that fails, and closing a view while it still reads.
#include <gtest/gtest.h>

#include <png.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "app/TextureView.h"
#include "app/TextureViewGrid.h"
#include "core/RsString.h"
#include "tests/app/TextureViewTestSupport.h"
#include "tests/support/Files.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/NifWriter.h"
#include "tests/support/StoriesWriter.h"

using namespace korvel_test;

namespace {

// The tests open real TextureView windows on files written to temporary folders and compare what
// the view exposes with values worked out separately. A view reads and decodes on its own thread,
// and results reach it only while events are processed, so the helpers that open, click or press
// end in waitForView before anything is checked. The fixture keeps the views a test opens and
// deletes them at its end. Expected pixels come from signPixel or from the source bytes, and an
// exported picture is read back with readPng. The closing test passes its own reader in place of
// readTextureFile.
struct Rgba {
    uint8_t red, green, blue, alpha;
    bool operator==(const Rgba& other) const
    {
        return red == other.red && green == other.green && blue == other.blue && alpha == other.alpha;
    }
};

// GoogleTest finds this operator to print the values of a failed comparison. The casts to int
// matter: a uint8_t would be streamed as a character.
std::ostream& operator<<(std::ostream& out, const Rgba& p)
{
    return out << "(" << int(p.red) << ", " << int(p.green) << ", " << int(p.blue) << ", " << int(p.alpha) << ")";
}

Rgba pixelOf(const wxImage& image, int x, int y)
{
    // An image without an alpha channel counts as fully opaque, so one comparison serves both
    // kinds of image.
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y),
            image.HasAlpha() ? image.GetAlpha(x, y) : uint8_t(255)};
}

// The "Sign" texture of the Bully sample: palette entry i is (i, 255 - i, 40),
// entry 7 half transparent; index i of the stored indices is i % 8.
Rgba signColour(size_t storedIndex)
{
    // Index 15 gives entry 7, so (7, 248, 40, 128); index 16 starts again at entry 0, so (0, 255,
    // 40, 255).
    const uint8_t entry = static_cast<uint8_t>(storedIndex % 8);
    return {entry, static_cast<uint8_t>(255 - entry), 40, static_cast<uint8_t>(entry == 7 ? 128 : 255)};
}

// Level 1 of the sign follows its 16 × 16 level 0.
Rgba signPixel(unsigned level, unsigned x, unsigned y)
{
    // Level 1 begins at index 256 = 16 * 16 and its rows are 8 long: its pixel (3, 2) is index 256
    // + 16 + 3 = 275, entry 3, so (3, 252, 40, 255).
    return level == 0 ? signColour(y * 16 + x) : signColour(256 + y * 8 + x);
}

// Positions in file order, which is also the order of the grid's cells. They must follow the
// texture order of sampleNft(), listed as "bully" in the first test.
constexpr size_t signIndex = 3;
constexpr size_t brickIndex = 0;

class TextureViewTest : public testing::Test {
protected:
    // Runs after a failed ASSERT too, so a test may stop anywhere without leaving its windows
    // behind. A test that deletes a view itself must first take it out of the list, or it would be
    // deleted twice.
    void TearDown() override
    {
        for (TextureView* view : views)
            delete view;
    }

    // Returns while the view may still be reading, which lets a test look at the state before the
    // result arrives. Use openAndWait when only the finished view matters.
    TextureView* open(const std::string& path, InputFormat format, bool diffuseOnly = false,
                      TextureFileReader reader = readTextureFile)
    {
        auto* view = new TextureView(nullptr, wxString(path), format, diffuseOnly, std::move(reader));
        views.push_back(view);
        view->Show();
        return view;
    }

    TextureView* openAndWait(const std::string& path, InputFormat format, bool diffuseOnly = false)
    {
        TextureView* view = open(path, format, diffuseOnly);
        waitForView(view);
        return view;
    }

    // Clicks the middle of a thumbnail as the mouse would.
    void clickThumbnail(TextureView* view, size_t index)
    {
        TextureViewGrid* grid = view->grid();
        const wxRect cell = grid->cellRect(index);
        wxMouseEvent click(wxEVT_LEFT_DOWN);
        // cellRect counts from the top of the whole grid while a mouse event counts from the
        // visible part, so the point is converted for the current scroll position.
        click.SetPosition(grid->CalcScrolledPosition(wxPoint(cell.x + cell.width / 2, cell.y + 40)));
        click.SetEventObject(grid);
        grid->GetEventHandler()->ProcessEvent(click);
        waitForView(view);
    }

    wxButton* button(TextureView* view, const char* name)
    {
        // The cast gives null both when no window has the name and when that window isn't a
        // button; either way the test fails with the name in its message.
        auto* found = dynamic_cast<wxButton*>(wxWindow::FindWindowByName(name, view));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    void press(TextureView* view, const char* name)
    {
        wxButton* pressed = button(view, name);
        // The event below goes straight to the handler and skips the toolkit, which is what
        // ignores clicks on a disabled button. Without this check a press could succeed that no
        // user could make.
        ASSERT_TRUE(pressed->IsEnabled()) << name;
        // Identifier and source object are filled in as for a real click, so a handler matched by
        // either one is found.
        wxCommandEvent event(wxEVT_BUTTON, pressed->GetId());
        event.SetEventObject(pressed);
        pressed->GetEventHandler()->ProcessEvent(event);
        waitForView(view);
    }

    std::vector<TextureView*> views;
};

struct ExpectedTexture {
    std::string name;
    unsigned width, height;
    std::string format;
    unsigned levels;
};

// Builds the four lines under a thumbnail, for example "Brick_d", "64 × 64", "DXT1", "4 levels"; a
// single level reads "1 level". The multiplication sign is given as UTF-8 bytes and decoded
// explicitly, so the result doesn't depend on the locale.
std::vector<wxString> captionOf(const ExpectedTexture& t)
{
    return {wxString(t.name), wxString::Format("%u", t.width) + wxString::FromUTF8(" \xC3\x97 ") +
                                  wxString::Format("%u", t.height),
            wxString(t.format), wxString::Format(t.levels == 1 ? "%u level" : "%u levels", t.levels)};
}

// A file of each format: its title, one thumbnail a texture with the caption
// of the texture, in file order; Bully with and without "difuse only".
TEST_F(TextureViewTest, ShowsEveryTextureOfAFileOfEachFormat)
{
    TempDir dir;
    writeFile(dir.file("bully-sample.nft"), sampleNft());
    writeFile(dir.file("manhunt.tex"), mh2Sample());
    writeFile(dir.file("stories.chk"), writeChk(chkSample()));

    std::vector<ExpectedTexture> bully = {{"Brick_d", 64, 64, "DXT1", 4},
                                          {"Glass", 16, 16, "DXT5", 2},
                                          {"Smoke", 8, 8, "DXT3", 1},
                                          {"Sign", 16, 16, "A8R8G8B8", 2},
                                          {"Brick_n", 32, 32, "DXT1", 1}};
    // Dropping the last entry is enough because Brick_n, the one texture the filter leaves out,
    // comes last in the file.
    std::vector<ExpectedTexture> bullyDiffuse(bully.begin(), bully.end() - 1);
    std::vector<ExpectedTexture> manhunt = {
        // The decal's 32-bit pixel block declares alpha.
        {"crate_wood", 32, 32, "DXT1", 6}, {"fence_alpha", 32, 16, "DXT5", 6}, {"blood_decal", 16, 16, "A8R8G8B8", 1}};
    std::vector<ExpectedTexture> stories;
    // The expectations are taken from the sample itself, so they follow changes to it. A 32-bit
    // texture is expected to show one level whatever its levelCount says.
    for (const ChkTexture& t : chkSample().textures)
        stories.push_back({t.name, t.width(), t.height(), "A8R8G8B8", t.depth == 32 ? 1 : t.levelCount});

    struct Case {
        const char* file;
        InputFormat format;
        bool diffuseOnly;
        std::vector<ExpectedTexture> textures;
    };
    const Case cases[] = {
        {"bully-sample.nft", InputFormat::bully, false, bully},
        {"bully-sample.nft", InputFormat::bully, true, bullyDiffuse},
        {"manhunt.tex", InputFormat::manhunt2, false, manhunt},
        {"stories.chk", InputFormat::stories, false, stories},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.diffuseOnly ? " difuse only" : ""));
        TextureView* view = openAndWait(dir.file(c.file), c.format, c.diffuseOnly);
        EXPECT_EQ(view->GetTitle(), c.file);
        EXPECT_EQ(view->message(), "");
        EXPECT_TRUE(view->grid()->IsShown());
        // Fatal on purpose: the loop below indexes the cells by the expected list, so the counts
        // must agree first.
        ASSERT_EQ(view->grid()->cellCount(), c.textures.size());
        for (size_t i = 0; i < c.textures.size(); ++i) {
            SCOPED_TRACE(c.textures[i].name);
            const TextureViewGrid::Cell& cell = view->grid()->cell(i);
            EXPECT_EQ(cell.caption, captionOf(c.textures[i]));
            EXPECT_EQ(cell.failure, "");
            // Fitted to 128 × 128, never enlarged past 4×.
            const unsigned scale = std::min(4u, 128 / std::max(c.textures[i].width, c.textures[i].height));
            EXPECT_EQ(cell.thumbnail.GetSize(),
                      wxSize(int(c.textures[i].width * scale), int(c.textures[i].height * scale)));
        }
    }
    // Showing the files must add nothing to their folder.
    EXPECT_EQ(listDirectory(dir.path()), (std::vector<std::string>{"bully-sample.nft", "manhunt.tex", "stories.chk"}));
}

// The grid holds as many columns as its width allows and lays the cells out
// again when the window is resized.
TEST_F(TextureViewTest, GridReflowsWhenResized)
{
    // Makes this loop the active one for the length of the test, so the Yield calls below run in
    // it; the activator puts the former one back when it goes out of scope.
    wxGUIEventLoop loop;
    wxEventLoopActivator activeLoop(&loop);
    TempDir dir;
    writeFile(dir.file("bully-sample.nft"), sampleNft());
    TextureView* view = openAndWait(dir.file("bully-sample.nft"), InputFormat::bully);
    TextureViewGrid* grid = view->grid();
    ASSERT_EQ(grid->cellCount(), 5u);
    const int cellWidth = grid->cellRect(0).width;
    const int cellHeight = grid->cellRect(0).height;
    for (int columns : {1, 2, 4}) {
        SCOPED_TRACE(columns);
        // The spare half cell shows that the column count is rounded down: room for 2.5 cells must
        // give 2 columns.
        view->SetClientSize(columns * cellWidth + cellWidth / 2, 2 * cellHeight);
        // The new size reaches the grid through window events, so they are handled until the grid
        // is as wide as the view, for at most 50 rounds.
        for (int i = 0; i < 50 && grid->GetClientSize().x != view->GetClientSize().x; ++i) {
            wxTheApp->Yield();
            wxMilliSleep(2);
        }
        ASSERT_EQ(grid->GetClientSize().x, view->GetClientSize().x);
        EXPECT_EQ(grid->columnCount(), columns);
        // Rounds up so that a partly filled row counts: 5 cells make 5 rows in one column, (5 + 1)
        // / 2 = 3 in two and (5 + 3) / 4 = 2 in four.
        const int rows = (5 + columns - 1) / columns;
        EXPECT_EQ(grid->GetVirtualSize().y, rows * cellHeight);
        // Cell 4 is the last one: at the left of row 4 with one column, of row 2 with two and of
        // row 1 with four.
        EXPECT_EQ(grid->cellRect(4).GetPosition(), wxPoint((4 % columns) * cellWidth, (4 / columns) * cellHeight));
        // A click lands on the cell drawn under it.
        EXPECT_EQ(grid->cellAt(grid->cellRect(4).GetPosition() + wxPoint(5, 5)), 4);
    }
}

// Thumbnails hold the texture's own pixels: a small one enlarged 4× in
// sharp squares with its alpha kept, a large one shrunk by averaging.
TEST_F(TextureViewTest, ThumbnailsShowTheTexturesPixels)
{
    TempDir dir;
    writeFile(dir.file("bully-sample.nft"), sampleNft());
    TextureView* view = openAndWait(dir.file("bully-sample.nft"), InputFormat::bully);
    // Refers into the first view's grid. It stays valid after "view" is given the second window,
    // since the fixture keeps the first one until the test ends.
    const wxImage& sign = view->grid()->cell(signIndex).thumbnail;
    ASSERT_EQ(sign.GetSize(), wxSize(64, 64));
    // Thumbnail pixels 0 to 3 must all equal texture pixel 0, 4 to 7 pixel 1, and so on. Exact
    // equality rules out any blending at the edges.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(pixelOf(sign, x, y), signPixel(0, x / 4, y / 4)) << x << ", " << y;

    // 256 × 64 pixels of 32 bits, shrunk to 128 × 32: each thumbnail pixel
    // the mean of two by two.
    Mh2TextureSource wide = makeMh2Texture("wide", 256, 64, Mh2Format::bgra32, 1, 5);
    writeFile(dir.file("wide.tex"), writeTcdt({wide}));
    view = openAndWait(dir.file("wide.tex"), InputFormat::manhunt2);
    ASSERT_EQ(view->grid()->cellCount(), 1u);
    const wxImage& shrunk = view->grid()->cell(0).thumbnail;
    ASSERT_EQ(shrunk.GetSize(), wxSize(128, 32));
    const Bytes& bgra = wide.levels[0];
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 128; ++x) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            const Rgba shown = pixelOf(shrunk, x, y);
            // Put in the blue, green, red order of the source bytes, so that c selects the same
            // channel in both.
            const uint8_t channels[3] = {shown.blue, shown.green, shown.red};
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                // For thumbnail pixel (1, 0) and red (c = 2) this adds the bytes at 10 and 14 from
                // row 0 and at 1034 and 1038 from row 1, a row being 256 * 4 = 1024 bytes.
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += bgra[((size_t(y) * 2 + dy) * 256 + size_t(x) * 2 + dx) * 4 + c];
                // The tolerance of 1 accepts a mean that was rounded either way.
                ASSERT_NEAR(channels[c], sum / 4.0, 1.0);
            }
            ASSERT_EQ(shown.alpha, 255); // X8R8G8B8 shows opaque
        }
}

// Clicking a thumbnail shows that texture at its own size; the level buttons
// step through its levels and stop at the ends; "back" returns.
TEST_F(TextureViewTest, FullSizeViewStepsThroughLevels)
{
    TempDir dir;
    writeFile(dir.file("bully-sample.nft"), sampleNft());
    TextureView* view = openAndWait(dir.file("bully-sample.nft"), InputFormat::bully);

    clickThumbnail(view, signIndex);
    ASSERT_TRUE(view->showingTexture());
    EXPECT_FALSE(view->grid()->IsShown());
    EXPECT_EQ(view->shownTexture(), signIndex);
    for (unsigned level : {0u, 1u}) {
        SCOPED_TRACE(level);
        EXPECT_EQ(view->shownLevel(), level);
        const wxImage& shown = view->shownImage();
        const int side = 16 >> level;
        ASSERT_EQ(shown.GetSize(), wxSize(side, side));
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                ASSERT_EQ(pixelOf(shown, x, y), signPixel(level, x, y)) << x << ", " << y;
        auto* levelText = dynamic_cast<wxStaticText*>(wxWindow::FindWindowByName("level", view));
        ASSERT_NE(levelText, nullptr);
        EXPECT_EQ(levelText->GetLabel(), wxString::Format("level %u: %d", level, side) +
                                             wxString::FromUTF8(" \xC3\x97 ") + wxString::Format("%d", side));
        // The sign has two levels, so exactly one of the two buttons is enabled on each of them.
        EXPECT_EQ(button(view, "previous level")->IsEnabled(), level == 1);
        EXPECT_EQ(button(view, "next level")->IsEnabled(), level == 0);
        if (level == 0)
            press(view, "next level");
    }
    press(view, "back");
    EXPECT_FALSE(view->showingTexture());
    EXPECT_TRUE(view->grid()->IsShown());

    // Four levels of a DXT1 texture, down and up again.
    clickThumbnail(view, brickIndex);
    std::vector<int> sides;
    // The disabled "next level" button ends the walk, so the list of sides also shows how many
    // levels can be reached.
    for (;;) {
        sides.push_back(view->shownImage().GetWidth());
        EXPECT_EQ(view->shownImage().GetHeight(), sides.back());
        if (!button(view, "next level")->IsEnabled())
            break;
        press(view, "next level");
    }
    EXPECT_EQ(sides, (std::vector<int>{64, 32, 16, 8}));
    // The walk ended on level 3, so one step back is level 2, with a side of 64 >> 2 = 16.
    press(view, "previous level");
    EXPECT_EQ(view->shownLevel(), 2u);
    EXPECT_EQ(view->shownImage().GetWidth(), 16);
}

// Decodes a PNG file to 8-bit RGBA with libpng's simplified interface. An empty result means
// failure; if the file can't even be opened as a PNG, width and height keep the caller's values.
std::vector<Rgba> readPng(const std::string& path, unsigned& width, unsigned& height)
{
    png_image png;
    // libpng expects the structure zeroed, with only the version set, before reading begins.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    std::vector<Rgba> pixels;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return pixels;
    // Set after the header is read, because that step stores the file's own format here. The new
    // value asks for conversion to four bytes a pixel in the order of Rgba's members, so the
    // vector can be filled directly.
    png.format = PNG_FORMAT_RGBA;
    pixels.resize(size_t(png.width) * png.height);
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr))
        pixels.clear();
    width = png.width;
    height = png.height;
    return pixels;
}

// Export… of the level shown writes that level alone as a PNG picture and
// says so; the input's folder is left alone.
TEST_F(TextureViewTest, ExportsTheShownLevelAsPng)
{
    TempDir inputs;
    TempDir outputs;
    writeFile(inputs.file("bully-sample.nft"), sampleNft());
    TextureView* view = openAndWait(inputs.file("bully-sample.nft"), InputFormat::bully);
    clickThumbnail(view, signIndex);
    press(view, "next level");

    // A name given without an extension gets ".png".
    view->exportShownLevel(outputs.file("sign"));
    waitForView(view);
    EXPECT_EQ(view->status(), "level 1 exported to " + outputs.file("sign.png"));
    // Zeros make the size checks below fail if the file can't be read.
    unsigned width = 0, height = 0;
    std::vector<Rgba> saved = readPng(outputs.file("sign.png"), width, height);
    ASSERT_EQ(width, 8u);
    ASSERT_EQ(height, 8u);
    ASSERT_EQ(saved.size(), 64u);
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 8; ++x)
            ASSERT_EQ(saved[y * 8 + x], signPixel(1, x, y)) << x << ", " << y;
    // The exact listing shows that level 0 wasn't written as well and that no file named plain
    // "sign" was left.
    EXPECT_EQ(listDirectory(outputs.path()), std::vector<std::string>{"sign.png"});
    EXPECT_EQ(listDirectory(inputs.path()), std::vector<std::string>{"bully-sample.nft"});
}

// A file that can't be read shows the reader's message and no thumbnails.
TEST_F(TextureViewTest, FailingFileShowsItsMessage)
{
    TempDir dir;
    writeFile(dir.file("bad.tex"), {'n', 'o', 'p', 'e', 0, 0, 0, 0});
    // A valid file with one byte changed, so the reader gets a file that exists and is otherwise
    // whole.
    Bytes broken = writeChk(chkSample());
    broken[32] = 7;
    writeFile(dir.file("broken.chk"), broken);
    struct Case {
        std::string path;
        InputFormat format;
    };
    const Case cases[] = {
        {dir.file("bad.tex"), InputFormat::manhunt2},
        {dir.file("broken.chk"), InputFormat::stories},
        {dir.file("missing.nft"), InputFormat::bully},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The expected text comes from calling the same reader directly, so the test ties the
        // window to the reader's message without fixing its wording.
        std::string expected;
        try {
            readTextureFile(c.path, c.format, false);
        } catch (const RsString& failure) {
            expected = failure.c_str();
        }
        // If the reader didn't throw, the text is still empty and the case would prove nothing, so
        // the test stops here.
        ASSERT_FALSE(expected.empty());
        TextureView* view = open(c.path, c.format);
        // No events have been handled since the view opened, so the reading text must still be
        // there even if the thread has already failed.
        EXPECT_EQ(view->message(), TextureView::readingText);
        waitForView(view);
        EXPECT_EQ(view->message().ToStdString(), expected);
        EXPECT_FALSE(view->grid()->IsShown());
        EXPECT_EQ(view->grid()->cellCount(), 0u);
    }
    EXPECT_EQ(listDirectory(dir.path()), (std::vector<std::string>{"bad.tex", "broken.chk"}));
}

// A Bully file whose only texture "difuse only" leaves out says so.
TEST_F(TextureViewTest, FileWithoutTexturesSaysSo)
{
    TempDir dir;
    NifWriter nif;
    nif.addTexture("textures\\Wall_n.dds", nifDxtImage(nifDxt1, 8, 8, 1));
    writeFile(dir.file("normals.nft"), nif.bytes());
    TextureView* view = openAndWait(dir.file("normals.nft"), InputFormat::bully, true);
    EXPECT_EQ(view->message(), TextureView::noTexturesText);
    EXPECT_EQ(view->grid()->cellCount(), 0u);
    // The same file without the filter shows its one texture, so the empty view above was due to
    // the filter and not to the file.
    view = openAndWait(dir.file("normals.nft"), InputFormat::bully, false);
    EXPECT_EQ(view->message(), "");
    EXPECT_EQ(view->grid()->cellCount(), 1u);
}

// A file of many textures whose decoding the test paces.
class SlowContents : public TextureFileContents {
public:
    explicit SlowContents(std::atomic<unsigned>& decoded) : decoded(decoded)
    {
        // With at least 200 microseconds a decode, 20000 textures take 4 seconds or more one after
        // another, far longer than the test waits before closing.
        list.assign(20000, ViewedTexture{"t", "A8R8G8B8", 1, 1, 1});
    }
    const std::vector<ViewedTexture>& textures() const override { return list; }
    RgbaImage decodeLevel(unsigned, unsigned) const override
    {
        // Counted before the pause, so the number covers decodes that have begun, not only
        // finished ones.
        ++decoded;
        wxMicroSleep(200);
        RgbaImage image;
        image.width = image.height = 1;
        image.pixels = {1, 2, 3, 4};
        return image;
    }

private:
    // A reference to the test's own counter, which can still be read after the view and these
    // contents are gone. It is atomic because the view's thread raises it while the test reads it.
    std::atomic<unsigned>& decoded;
    std::vector<ViewedTexture> list;
};

// Closing a view while it reads stops the reading: the window goes at once
// and its thread stops before the file's textures are all decoded.
TEST_F(TextureViewTest, ClosingWhileReadingStopsTheWork)
{
    std::atomic<unsigned> decoded{0};
    std::atomic<bool> started{false};
    // No file of this name is written: the lambda takes the place of the reader and hands over the
    // slow contents.
    TextureView* view = open("many.chk", InputFormat::stories, false,
                             [&](const std::string& path, InputFormat, bool) -> std::unique_ptr<TextureFileContents> {
                                 EXPECT_EQ(path, "many.chk");
                                 started = true;
                                 return std::make_unique<SlowContents>(decoded);
                             });
    // Waits without handling events until ten decodes have begun, so the view is closed in the
    // middle of its work.
    for (int i = 0; i < 2000 && decoded < 10; ++i)
        wxMilliSleep(1);
    ASSERT_TRUE(started);
    EXPECT_EQ(view->message(), TextureView::readingText);
    // Leaves nothing for TearDown to delete, since the next line deletes the view.
    views.clear();
    delete view;
    const unsigned atClose = decoded;
    EXPECT_LT(atClose, 20000u);
    // Long enough for about a hundred more decodes of 200 microseconds, so a thread still running
    // would change the count.
    wxMilliSleep(20);
    EXPECT_EQ(decoded, atClose) << "decoding went on after the view closed";
    // Handles what the thread may have queued before it stopped, so an event that still reaches
    // for the deleted view shows up in this test and not in a later one.
    wxTheApp->ProcessPendingEvents();
}

} // namespace
