// The texture view's picture: one level scaled to fit the view (the
// default) or by a chosen zoom, panned by dragging and the wheel, zoomed by
// Ctrl+wheel around the pointer, seen in one view of its channels over a
// chosen background; a message in its place while it is decoded or when it
// failed. Under "fit" every level fills the box level 0 fills, so stepping
// levels keeps the size on screen.
#pragma once

#include <functional>
#include <memory>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/window.h>

#include "texture/RgbaPlanes.h"

class TextureViewCanvas : public wxWindow {
public:
    enum class Background { checkerboard, black, white, colour };
    static constexpr double maxZoom = 32;
    static constexpr double minZoom = 1.0 / 32;

    explicit TextureViewCanvas(wxWindow* parent);

    // Shows `picture`, a level of a texture whose level 0 is `firstLevel`
    // large; the zoom stays as it is.
    void setPicture(std::shared_ptr<const RgbaImage> picture, wxSize firstLevel);
    void setMessage(const wxString& text);
    const std::shared_ptr<const RgbaImage>& picture() const { return shown; }

    void fit();
    void actualSize();
    // One step up or down the zoom steps, keeping the picture's point under
    // `around` (client coordinates) in place; the middle of the view when
    // omitted.
    void zoomIn(wxPoint around = wxDefaultPosition);
    void zoomOut(wxPoint around = wxDefaultPosition);
    bool fitting() const { return fitMode; }
    // How many screen pixels a pixel of the shown level takes each way.
    double scale() const;
    // "fit, 200%", "100%", "50%".
    wxString zoomText() const;
    // Where the picture lies in the window (client coordinates); empty
    // without one.
    wxRect pictureRect() const;

    void setChannels(RgbaChannels newChannels);
    RgbaChannels channels() const { return seen; }
    void setBackground(Background newBackground, const wxColour& colour = wxColour());
    Background background() const { return behind; }
    const wxColour& backgroundColour() const { return chosenColour; }

    // Called whenever the zoom changes.
    std::function<void()> onZoomChanged;

private:
    double fitScale() const;
    void setScale(double newScale, wxPoint around);
    void clampOffset();
    void changed();
    void onPaint(wxPaintEvent& event);
    void onSize(wxSizeEvent& event);
    void onWheel(wxMouseEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);

    static constexpr int margin = 8;
    std::shared_ptr<const RgbaImage> shown;
    wxSize levelZero;
    wxString message;
    bool fitMode = true;
    double zoom = 1; // while not fitting
    wxPoint offset;  // of the picture's top left corner in the window
    RgbaChannels seen = RgbaChannels::rgba;
    Background behind = Background::checkerboard;
    wxColour chosenColour{255, 0, 255};
    bool dragging = false;
    wxPoint dragFrom;
    // What was drawn last, kept while nothing it depends on changes.
    wxBitmap drawn;
    wxRect drawnArea;
    bool stale = true;
};
