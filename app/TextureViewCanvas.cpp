// The texture view's zoomable picture: the scale under "fit" and the zoom
// steps, panning, and drawing only the part of the scaled level in sight.
#include "app/TextureViewCanvas.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <wx/dcbuffer.h>

#include "app/TextureViewImage.h"

namespace {

// The zoom steps: halvings below 1:1, and above it whole numbers, so that
// enlarged pixels stay squares of one size.
constexpr double zoomSteps[] = {1.0 / 32, 1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2, 1, 2, 3, 4, 6, 8, 12, 16, 24, 32};
// How far one notch of the wheel pans.
constexpr int wheelStep = 48;

// Scales at or above 1 are taken to the whole number below them.
double wholeWhenEnlarging(double scale) { return scale >= 1 ? std::floor(scale + 1e-9) : scale; }

} // namespace

// A full repaint on resize is asked for because the fitted scale and the centring both depend on
// the whole client size, so a new size can move pixels that were already in view.
TextureViewCanvas::TextureViewCanvas(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS,
               "picture")
{
    // wxAutoBufferedPaintDC needs this style. The system then leaves the background alone, so
    // onPaint has to cover the whole client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &TextureViewCanvas::onPaint, this);
    Bind(wxEVT_SIZE, &TextureViewCanvas::onSize, this);
    Bind(wxEVT_MOUSEWHEEL, &TextureViewCanvas::onWheel, this);
    Bind(wxEVT_LEFT_DOWN, &TextureViewCanvas::onLeftDown, this);
    Bind(wxEVT_MOTION, &TextureViewCanvas::onMotion, this);
    Bind(wxEVT_LEFT_UP, &TextureViewCanvas::onLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &TextureViewCanvas::onCaptureLost, this);
}

// Zoom mode and offset carry over from the picture before. The offset is clamped again because the
// new level may be smaller and would otherwise lie outside the permitted range.
void TextureViewCanvas::setPicture(std::shared_ptr<const RgbaImage> picture, wxSize firstLevel)
{
    shown = std::move(picture);
    levelZero = firstLevel;
    message.clear();
    clampOffset();
    changed();
}

void TextureViewCanvas::setMessage(const wxString& text)
{
    shown.reset();
    message = text;
    changed();
}

// Sizes the level by way of the box level 0 would fill. With a client area of 816x616, 800x600
// remain inside the margins; a 256x128 level 0 fits 3.125 times, taken down to 3, which gives a
// box of 768x384. Level 1, 128x64, then gets 768 / 128 = 6 and covers the same box.
double TextureViewCanvas::fitScale() const
{
    if (!shown || shown->width == 0 || shown->height == 0)
        return 1;
    const wxSize area = GetClientSize() - wxSize(2 * margin, 2 * margin);
    // A window smaller than its margins would give zero or a negative room; at least 1 keeps the
    // scale positive, as setScale divides by it.
    const double width = std::max(area.x, 1);
    const double height = std::max(area.y, 1);
    // Without a usable size for level 0, the shown level serves as its own reference.
    const wxSize first = levelZero.x > 0 && levelZero.y > 0 ? levelZero : wxSize(int(shown->width), int(shown->height));
    // The box level 0 fills, then the scale at which this level fills it.
    const double firstScale = wholeWhenEnlarging(std::min(width / first.x, height / first.y));
    const double boxWidth = first.x * firstScale;
    const double boxHeight = first.y * firstScale;
    return wholeWhenEnlarging(std::min(boxWidth / shown->width, boxHeight / shown->height));
}

double TextureViewCanvas::scale() const { return fitMode ? fitScale() : zoom; }

// Below 10 percent one decimal is kept, so that the smallest step, 1/32, reads "3.1%" and not
// "3%".
wxString TextureViewCanvas::zoomText() const
{
    const double percent = scale() * 100;
    const wxString text = percent >= 10 ? wxString::Format("%.0f%%", percent) : wxString::Format("%.1f%%", percent);
    return fitMode ? "fit, " + text : text;
}

wxRect TextureViewCanvas::pictureRect() const
{
    if (!shown)
        return wxRect();
    const double s = scale();
    // A side never vanishes: 8 pixels at 1/32 come to 0.25, which rounds to 0 and is raised to 1.
    return wxRect(offset, wxSize(std::max(1, int(std::lround(shown->width * s))),
                                 std::max(1, int(std::lround(shown->height * s)))));
}

void TextureViewCanvas::fit()
{
    fitMode = true;
    clampOffset();
    changed();
}

void TextureViewCanvas::actualSize() { setScale(1, wxDefaultPosition); }

// Searches from the scale in effect, so stepping also works out of "fit": from a fitted 5 the next
// step is 6. The factor 1.001 keeps a rounding difference from choosing the present step again. At
// the largest step nothing happens.
void TextureViewCanvas::zoomIn(wxPoint around)
{
    const double now = scale();
    for (double step : zoomSteps)
        if (step > now * 1.001) {
            setScale(step, around);
            return;
        }
}

void TextureViewCanvas::zoomOut(wxPoint around)
{
    const double now = scale();
    // Walks the steps from the largest down, so the first one below the present scale is the
    // nearest: 0.3 goes to 1/4.
    for (auto step = std::rbegin(zoomSteps); step != std::rend(zoomSteps); ++step)
        if (*step < now / 1.001) {
            setScale(*step, around);
            return;
        }
}

void TextureViewCanvas::setScale(double newScale, wxPoint around)
{
    if (around == wxDefaultPosition)
        around = wxPoint(GetClientSize().x / 2, GetClientSize().y / 2);
    // The point of the picture under `around` stays there.
    const double before = scale();
    // Position in picture pixels, taken with the old scale and offset before either changes. With
    // the pointer at 100, offset 20 and scale 2, u is 40; at scale 4 the offset becomes 100 - 160
    // = -60, and pixel 40 is at 100 again. Clamping afterwards may still shift it.
    const double u = (around.x - offset.x) / before;
    const double v = (around.y - offset.y) / before;
    fitMode = false;
    zoom = std::clamp(newScale, minZoom, maxZoom);
    offset = wxPoint(int(std::lround(around.x - u * zoom)), int(std::lround(around.y - v * zoom)));
    clampOffset();
    changed();
}

void TextureViewCanvas::clampOffset()
{
    const wxRect picture = pictureRect();
    const wxSize client = GetClientSize();
    // Smaller than the view: in its middle; larger: no further than the
    // margin from an edge.
    auto clampSide = [](int at, int size, int room) {
        if (size <= room - 2 * margin)
            return (room - size) / 2;
        // Reached just when size > room - 2 * margin, which puts the lower bound below the upper
        // one, as std::clamp requires. A side of 1000 in a room of 400 may start anywhere from
        // -608 to 8.
        return std::clamp(at, room - margin - size, margin);
    };
    offset = wxPoint(clampSide(offset.x, picture.width, client.x), clampSide(offset.y, picture.height, client.y));
}

// Shared by zooming, panning, resizing and a new picture or message, so onZoomChanged also runs
// when the scale is the same as before.
void TextureViewCanvas::changed()
{
    stale = true;
    Refresh();
    if (onZoomChanged)
        onZoomChanged();
}

void TextureViewCanvas::setChannels(RgbaChannels newChannels)
{
    seen = newChannels;
    // The channel view is baked into the cached bitmap, so that has to be made again.
    stale = true;
    Refresh();
}

void TextureViewCanvas::setBackground(Background newBackground, const wxColour& colour)
{
    behind = newBackground;
    // An invalid colour, the default argument, keeps the one chosen earlier. The cached bitmap
    // stays valid because the background is painted separately beneath it.
    if (colour.IsOk())
        chosenColour = colour;
    Refresh();
}

void TextureViewCanvas::onPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    if (!shown) {
        dc.SetFont(GetFont());
        dc.SetTextForeground(GetForegroundColour());
        dc.DrawText(message, margin, margin);
        return;
    }
    const wxRect picture = pictureRect();
    const wxRect visible = picture.Intersect(wxRect(GetClientSize()));
    if (visible.IsEmpty())
        return;
    // Comparing areas is not enough: while a large picture covers the window, panning leaves the
    // visible rectangle unchanged though other pixels are due. The stale flag covers that case.
    if (stale || visible != drawnArea) {
        // The start is given relative to the scaled picture's corner: with the picture at -300 and
        // the visible part at 0, scaling begins at column 300.
        const wxImage image = wxImageOfScaled(*shown, scale(), visible.x - picture.x, visible.y - picture.y,
                                              visible.width, visible.height, seen);
        drawn = wxBitmap(image);
        drawnArea = visible;
        stale = false;
    }
    switch (behind) {
    case Background::checkerboard:
        drawCheckerboard(dc, visible);
        break;
    case Background::black:
    case Background::white:
    case Background::colour:
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(behind == Background::black   ? *wxBLACK
                            : behind == Background::white ? *wxWHITE
                                                          : chosenColour));
        dc.DrawRectangle(visible);
        break;
    }
    // Drawn with its transparency, so the background just painted shows through.
    dc.DrawBitmap(drawn, visible.x, visible.y, true);
}

void TextureViewCanvas::onSize(wxSizeEvent& event)
{
    clampOffset();
    changed();
    event.Skip();
}

void TextureViewCanvas::onWheel(wxMouseEvent& event)
{
    const int delta = std::max(event.GetWheelDelta(), 1);
    // Whole notches count; a rotation of less than one gives 0 and is ignored.
    const int notches = event.GetWheelRotation() / delta;
    if (notches == 0)
        return;
    if (event.ControlDown()) {
        for (int i = 0; i < std::abs(notches); ++i) {
            if (notches > 0)
                zoomIn(event.GetPosition());
            else
                zoomOut(event.GetPosition());
        }
        return;
    }
    if (!shown)
        return;
    // Horizontal rotation is positive to the right, and looking further right means moving the
    // picture left, hence the opposite sign.
    if (event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL)
        offset.x -= notches * wheelStep;
    else if (event.ShiftDown())
        offset.x += notches * wheelStep;
    else
        offset.y += notches * wheelStep;
    clampOffset();
    changed();
}

void TextureViewCanvas::onLeftDown(wxMouseEvent& event)
{
    SetFocus();
    if (!shown)
        return;
    dragging = true;
    dragFrom = event.GetPosition();
    // With the mouse captured, the drag goes on and its release arrives even when the pointer
    // leaves the window.
    if (!HasCapture())
        CaptureMouse();
}

void TextureViewCanvas::onMotion(wxMouseEvent& event)
{
    if (!dragging || !event.LeftIsDown())
        return;
    offset += event.GetPosition() - dragFrom;
    // Moved on even when clamping held the picture back, so it follows at once when the pointer
    // turns round at an edge.
    dragFrom = event.GetPosition();
    clampOffset();
    changed();
}

void TextureViewCanvas::onLeftUp(wxMouseEvent&)
{
    dragging = false;
    if (HasCapture())
        ReleaseMouse();
}

// The capture is already gone here, so it must not be released again; wxWidgets expects a window
// that captures the mouse to handle this event.
void TextureViewCanvas::onCaptureLost(wxMouseCaptureLostEvent&) { dragging = false; }
