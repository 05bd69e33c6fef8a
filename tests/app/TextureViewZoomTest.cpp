// Drives the texture view's full view with real input under a virtual
// display (keys and pointer through the X server's test extension) and
// looks at what reaches the screen: "fit" measured on a screenshot and kept
// across levels, zoom by keys, buttons and Ctrl+wheel around the pointer,
// panning by dragging, the channel views and backgrounds of a known
// texture, and the view's keys.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "app/TextureView.h"
#include "tests/app/TextureViewTestSupport.h"
#include "tests/support/Files.h"
#include "tests/support/NifWriter.h"
#include "tests/support/PictureWriter.h"

using namespace korvel_test;

namespace {

constexpr size_t brickIndex = 0; // 64 × 64 DXT1, four levels
constexpr size_t glassIndex = 1;
constexpr size_t signIndex = 3; // 16 × 16, palette entry i is (i, 255 - i, 40), entry 7 alpha 128

struct Colour {
    int red, green, blue;
    bool operator==(const Colour& o) const { return red == o.red && green == o.green && blue == o.blue; }
};

std::ostream& operator<<(std::ostream& out, const Colour& c)
{
    return out << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

// Lets the program handle input and paint for `milliseconds`, or until
// `done` holds.
void settle(int milliseconds, const std::function<bool()>& done = nullptr)
{
    for (int waited = 0; waited < milliseconds; waited += 10) {
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
        if (done && done())
            return;
        wxMilliSleep(10);
    }
}

class TextureViewZoomTest : public testing::Test {
protected:
    void SetUp() override
    {
        writeFile(dir.file("bully.nft"), sampleNft());
        view = new TextureView(nullptr, wxString(dir.file("bully.nft")), InputFormat::bully, false);
        view->SetPosition(wxPoint(0, 0));
        view->Show();
        view->Raise();
        waitForView(view);
    }

    void TearDown() override
    {
        if (view && !wxPendingDelete.Member(view))
            delete view;
        wxTheApp->ProcessPendingEvents();
    }

    // The pointer over the picture, where the X server sends the keys of a
    // display without a window manager.
    void pointAtPicture()
    {
        TextureViewCanvas* canvas = view->canvas();
        user.MouseMove(canvas->ClientToScreen(wxPoint(canvas->GetClientSize().x / 2, canvas->GetClientSize().y / 2)));
        settle(100);
    }

    void key(int code, int modifiers = wxMOD_NONE)
    {
        user.Char(code, modifiers);
        settle(150, [this] { return !view->working(); });
        waitForView(view);
        settle(50);
    }

    void show(size_t index)
    {
        view->showTexture(index);
        waitForView(view);
        settle(100);
    }

    // The picture area (or `window`) as it is on the screen.
    wxImage screenshot(wxWindow* window = nullptr)
    {
        wxWindow* canvas = window ? window : view->canvas();
        canvas->Refresh();
        canvas->Update();
        settle(100);
        const wxSize size = canvas->GetClientSize();
        const wxPoint at = canvas->ClientToScreen(wxPoint(0, 0));
        // Read back from the X server itself: what a user would see.
        GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), at.x, at.y, size.x, size.y);
        wxImage image(size);
        if (pixbuf) {
            const int channels = gdk_pixbuf_get_n_channels(pixbuf);
            const int stride = gdk_pixbuf_get_rowstride(pixbuf);
            const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x) {
                    const guchar* p = pixels + y * stride + x * channels;
                    image.SetRGB(x, y, p[0], p[1], p[2]);
                }
            g_object_unref(pixbuf);
        }
        if (const char* keep = getenv("KORVEL_SHOTS")) {
            static int shots = 0;
            image.SaveFile(wxString::Format("%s/view-%d.png", keep, shots++), wxBITMAP_TYPE_PNG);
        }
        return image;
    }

    static Colour at(const wxImage& image, int x, int y)
    {
        return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
    }

    // The smallest rectangle holding every pixel that isn't `background`.
    static wxRect boundsOf(const wxImage& image, const Colour& background)
    {
        int left = image.GetWidth(), top = image.GetHeight(), right = -1, bottom = -1;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if (!(at(image, x, y) == background)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return right < 0 ? wxRect() : wxRect(wxPoint(left, top), wxPoint(right, bottom));
    }

    wxString zoomLabel()
    {
        auto* text = dynamic_cast<wxStaticText*>(wxWindow::FindWindowByName("zoom", view));
        return text ? text->GetLabel() : wxString("no zoom label");
    }

    TempDir dir;
    TextureView* view = nullptr;
    wxUIActionSimulator user;
};

// "fit" fills the view with whole-number squares: measured on the screen,
// centred, and the next level fills the same box.
TEST_F(TextureViewZoomTest, FitFillsTheViewAndKeepsItsSizeAcrossLevels)
{
    show(signIndex);
    pointAtPicture();
    key('B'); // black behind the picture
    ASSERT_EQ(view->canvas()->background(), TextureViewCanvas::Background::black);
    ASSERT_TRUE(view->canvas()->fitting());

    const wxSize room = view->canvas()->GetClientSize() - wxSize(16, 16);
    const int scale = std::min(room.x, room.y) / 16;
    ASSERT_GE(scale, 2);
    EXPECT_EQ(zoomLabel(), wxString::Format("fit, %d%%", scale * 100));
    screenshot(view); // kept with KORVEL_SHOTS
    const wxImage level0 = screenshot();
    // Outside the picture: the window's own colour, as in its corner.
    const Colour window = at(level0, 0, 0);
    const wxRect box = boundsOf(level0, window);
    EXPECT_EQ(box.GetSize(), wxSize(16 * scale, 16 * scale));
    EXPECT_EQ(box, view->canvas()->pictureRect());
    const wxSize client = view->canvas()->GetClientSize();
    EXPECT_NEAR(box.x, (client.x - box.width) / 2, 1);
    EXPECT_NEAR(box.y, (client.y - box.height) / 2, 1);
    // Each texel a square of one colour: entry 0 at (0, 0), entry 1 beside it.
    for (int y = 0; y < scale; ++y)
        for (int x = 0; x < 2 * scale; ++x)
            ASSERT_EQ(at(level0, box.x + x, box.y + y), (Colour{x / scale, 255 - x / scale, 40})) << x << ", " << y;

    key(WXK_PAGEDOWN);
    ASSERT_EQ(view->shownLevel(), 1u);
    EXPECT_EQ(zoomLabel(), wxString::Format("fit, %d%%", scale * 200));
    EXPECT_EQ(boundsOf(screenshot(), window), box);
}

// Zoom steps by keys and buttons, Ctrl+wheel zooms around the pointer, 1:1
// shows the texel as a pixel, and dragging pans a picture larger than the
// view.
TEST_F(TextureViewZoomTest, ZoomsByKeysAndWheelAndPansByDragging)
{
    show(brickIndex);
    pointAtPicture();
    TextureViewCanvas* canvas = view->canvas();
    const double fit = canvas->scale();
    ASSERT_GE(fit, 2);
    key('+');
    EXPECT_FALSE(canvas->fitting());
    EXPECT_GT(canvas->scale(), fit);
    const double up = canvas->scale();
    key('-');
    EXPECT_LT(canvas->scale(), up);
    key('0');
    EXPECT_TRUE(canvas->fitting());

    auto* actual = dynamic_cast<wxButton*>(wxWindow::FindWindowByName("1:1", view));
    ASSERT_NE(actual, nullptr);
    wxCommandEvent press(wxEVT_BUTTON, actual->GetId());
    press.SetEventObject(actual);
    actual->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(canvas->scale(), 1);
    EXPECT_EQ(canvas->pictureRect().GetSize(), wxSize(64, 64));
    EXPECT_EQ(zoomLabel(), "100%");

    // Larger than the view: a drag moves it with the pointer.
    while (canvas->scale() < 12)
        canvas->zoomIn();
    const wxRect before = canvas->pictureRect();
    ASSERT_GT(before.width, canvas->GetClientSize().x);
    ASSERT_GT(before.height, canvas->GetClientSize().y);
    const wxPoint middle(canvas->GetClientSize().x / 2, canvas->GetClientSize().y / 2);
    const wxPoint start = canvas->ClientToScreen(middle);
    user.MouseMove(start);
    settle(50);
    user.MouseDown();
    settle(50);
    user.MouseMove(start + wxPoint(-40, -30));
    settle(100);
    user.MouseUp();
    settle(100);
    EXPECT_EQ(canvas->pictureRect().GetPosition(), before.GetPosition() + wxPoint(-40, -30));

    // Ctrl+wheel: the texel under the pointer stays under it.
    const wxPoint pointer = middle + wxPoint(-100, 50);
    auto texelUnder = [&] {
        const wxRect picture = canvas->pictureRect();
        return wxPoint(int((pointer.x - picture.x) / canvas->scale()), int((pointer.y - picture.y) / canvas->scale()));
    };
    const wxPoint texel = texelUnder();
    for (int notch = 0; notch < 2; ++notch) {
        wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
        wheel.SetPosition(pointer);
        wheel.m_wheelRotation = 120;
        wheel.m_wheelDelta = 120;
        wheel.SetControlDown(true);
        canvas->GetEventHandler()->ProcessEvent(wheel);
    }
    EXPECT_EQ(canvas->scale(), 24);
    EXPECT_EQ(texelUnder(), texel);
    // The plain wheel scrolls up and down, with Shift left and right.
    const wxPoint at = canvas->pictureRect().GetPosition();
    for (bool shift : {false, true}) {
        wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
        wheel.SetPosition(pointer);
        wheel.m_wheelRotation = -120;
        wheel.m_wheelDelta = 120;
        wheel.SetShiftDown(shift);
        canvas->GetEventHandler()->ProcessEvent(wheel);
    }
    EXPECT_LT(canvas->pictureRect().x, at.x);
    EXPECT_LT(canvas->pictureRect().y, at.y);
    key('-');
    key('-');
    // Stepping levels keeps the zoom chosen.
    key(WXK_PAGEDOWN);
    EXPECT_EQ(canvas->scale(), 12);
    EXPECT_EQ(canvas->pictureRect().GetSize(), wxSize(32 * 12, 32 * 12));
}

// Keys 1 to 4 show the channels of the sign, whose entry 7 is half
// transparent: over white, alpha alone shows it grey; RGB shows its colour
// whole.
TEST_F(TextureViewZoomTest, ChannelViewsOfAKnownTexture)
{
    show(signIndex);
    pointAtPicture();
    key('B');
    key('B'); // white
    ASSERT_EQ(view->canvas()->background(), TextureViewCanvas::Background::white);
    const wxRect box = view->canvas()->pictureRect();
    const int scale = int(view->canvas()->scale());
    // The middles of the texels holding entries 6 and 7.
    const wxPoint six(box.x + 6 * scale + scale / 2, box.y + scale / 2);
    const wxPoint seven(box.x + 7 * scale + scale / 2, box.y + scale / 2);
    struct Case {
        int key;
        RgbaChannels channels;
        Colour six, seven;
    };
    const int over = (7 * 128 + 255 * 127 + 127) / 255; // entry 7's red over white
    const Case cases[] = {
        {'3', RgbaChannels::alpha, {255, 255, 255}, {128, 128, 128}},
        {'2', RgbaChannels::rgb, {6, 249, 40}, {7, 248, 40}},
        {'4', RgbaChannels::visibleRgb, {6, 249, 40}, {7, 248, 40}},
        {'1', RgbaChannels::rgba, {6, 249, 40}, {over, 255 - (255 - 248) * 128 / 255, (40 * 128 + 255 * 127 + 127) / 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        key(c.key);
        EXPECT_EQ(view->canvas()->channels(), c.channels);
        const wxImage shot = screenshot();
        EXPECT_EQ(at(shot, six.x, six.y), c.six);
        const Colour seen = at(shot, seven.x, seven.y);
        EXPECT_NEAR(seen.red, c.seven.red, 2);
        EXPECT_NEAR(seen.green, c.seven.green, 2);
        EXPECT_NEAR(seen.blue, c.seven.blue, 2);
    }
}

// A replaced sign by real input: O shows the file's texture in its place and
// back, a click on "revert" drops the replacement, Ctrl+Z brings it back and
// Ctrl+Y takes it away again; the screen shows each.
TEST_F(TextureViewZoomTest, OriginalRevertAndUndoByRealInput)
{
    // A red 16 x 16 DDS of 32-bit pixels, stored blue first.
    Bytes red;
    for (int i = 0; i < 16 * 16; ++i)
        red.insert(red.end(), {0, 0, 255, 255});
    writeFile(dir.file("red.dds"), ddsFile("", 16, 16, 1, red));
    show(signIndex);
    view->replaceShown(dir.file("red.dds"));
    waitForView(view);
    settle(100);
    pointAtPicture();
    auto middle = [this] {
        const wxRect box = view->canvas()->pictureRect();
        return at(screenshot(), box.x + box.width / 2 + 5, box.y + box.height / 2 + 5);
    };
    EXPECT_EQ(middle(), (Colour{255, 0, 0}));
    key('O');
    EXPECT_TRUE(view->showingOriginal());
    EXPECT_GT(middle().green, 200) << "the sign is green";
    key('O');
    EXPECT_EQ(middle(), (Colour{255, 0, 0}));

    auto* revert = dynamic_cast<wxButton*>(wxWindow::FindWindowByName("revert", view));
    ASSERT_NE(revert, nullptr);
    ASSERT_TRUE(revert->IsEnabled());
    user.MouseMove(revert->ClientToScreen(wxPoint(revert->GetSize().x / 2, revert->GetSize().y / 2)));
    settle(100);
    user.MouseClick();
    settle(200, [this] { return !view->unsavedChanges(); });
    waitForView(view);
    EXPECT_FALSE(view->unsavedChanges());
    pointAtPicture();
    EXPECT_GT(middle().green, 200);
    key('Z', wxMOD_CONTROL);
    EXPECT_TRUE(view->unsavedChanges());
    EXPECT_EQ(middle(), (Colour{255, 0, 0}));
    key('Y', wxMOD_CONTROL);
    EXPECT_FALSE(view->unsavedChanges());
    EXPECT_GT(middle().green, 200);
}

// The full view's keys: levels, textures, back to the thumbnails, and
// Ctrl+W closing a view without changes.
TEST_F(TextureViewZoomTest, KeysOfTheFullView)
{
    show(glassIndex);
    pointAtPicture();
    struct Step {
        int key;
        int modifiers;
        size_t texture;
        unsigned level;
    };
    const Step steps[] = {
        {WXK_PAGEDOWN, wxMOD_NONE, glassIndex, 1}, {WXK_PAGEDOWN, wxMOD_NONE, glassIndex, 1},
        {WXK_PAGEUP, wxMOD_NONE, glassIndex, 0},   {']', wxMOD_NONE, glassIndex, 1},
        {'[', wxMOD_NONE, glassIndex, 0},          {WXK_RIGHT, wxMOD_NONE, glassIndex + 1, 0},
        {WXK_LEFT, wxMOD_NONE, glassIndex, 0},     {WXK_LEFT, wxMOD_NONE, brickIndex, 0},
        {WXK_LEFT, wxMOD_NONE, brickIndex, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        key(step.key, step.modifiers);
        ASSERT_TRUE(view->showingTexture());
        EXPECT_EQ(view->shownTexture(), step.texture);
        EXPECT_EQ(view->shownLevel(), step.level);
    }
    for (int back : {WXK_ESCAPE, WXK_BACK}) {
        SCOPED_TRACE(back);
        show(signIndex);
        pointAtPicture();
        key(back);
        EXPECT_FALSE(view->showingTexture());
    }
    show(signIndex);
    pointAtPicture();
    bool closed = false;
    view->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        closed = closed || event.GetEventObject() == view;
        event.Skip();
    });
    user.Char('W', wxMOD_CONTROL);
    settle(1000, [&] { return closed; });
    EXPECT_TRUE(closed);
    if (closed)
        view = nullptr;
}

} // namespace
