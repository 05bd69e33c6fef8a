// The texture view's thumbnails: one cell a texture, each a thumbnail over a
// checkerboard with its caption below, laid out in as many columns as the
// width holds and scrolled up and down; a resize lays them out again.
// Clicking a cell, or Enter on the current one, chooses it; files dropped on
// a cell are handed on with its index. A changed texture's cell is framed; a
// name its caption cuts short is whole in the cell's tooltip.
#pragma once

#include <functional>
#include <vector>

#include <wx/arrstr.h>
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/scrolwin.h>

class TextureViewGrid : public wxScrolledCanvas {
public:
    struct Cell {
        wxImage thumbnail;            // no image when the texture failed to decode
        std::vector<wxString> caption; // name, width × height, format, level count
        wxString failure;             // why there is no thumbnail
        bool changed = false;         // replaced, not saved yet
    };

    explicit TextureViewGrid(wxWindow* parent);

    void setCells(std::vector<Cell> cells);
    void setCell(size_t index, Cell cell);
    size_t cellCount() const { return cells.size(); }
    const Cell& cell(size_t index) const { return cells.at(index); }
    int columnCount() const { return columns; }
    // Where cell `index` lies, in the grid's scrolled (virtual) coordinates.
    wxRect cellRect(size_t index) const;
    // The cell under `point` (virtual coordinates), or -1.
    int cellAt(const wxPoint& point) const;

    // Called with the index of a chosen cell.
    std::function<void(size_t)> onChosen;
    // Called with the cell files were dropped on and their paths; returns
    // whether it takes them.
    std::function<bool(size_t, const wxArrayString&)> onDropped;
    // What a drop at `point` (window coordinates) runs.
    bool dropFiles(const wxPoint& point, const wxArrayString& paths);
    // The tooltip the pointer at `point` (virtual coordinates) shows: the
    // whole name of a cell whose caption cuts it short, else nothing.
    wxString toolTipAt(const wxPoint& point);

private:
    wxSize cellSize() const;
    void layOut();
    void onPaint(wxPaintEvent& event);
    void onSize(wxSizeEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onKeyDown(wxKeyEvent& event);
    void onMotion(wxMouseEvent& event);
    void makeCurrent(size_t index);

    std::vector<Cell> cells;
    std::vector<wxBitmap> bitmaps; // made on first paint, on the window's thread
    int columns = 1;
    size_t current = 0;
};
