// The thumbnail grid: layout, painting and choosing a cell.
#include "app/TextureViewGrid.h"

#include <algorithm>

#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/dnd.h>
#include <wx/settings.h>

#include "app/TextureViewImage.h"

namespace {

constexpr int cellMargin = 8;
constexpr int captionGap = 4;
// Height is reserved for this many lines in every cell, whatever its caption holds. onPaint draws
// all lines given, so a longer caption would run into the row below.
constexpr size_t captionLines = 4;

// The colour of a changed texture's frame.
const wxColour changedColour(230, 120, 0);

// Hands files dropped on the grid to it with where they fell.
class GridDropTarget : public wxFileDropTarget {
public:
    explicit GridDropTarget(TextureViewGrid* grid) : grid(grid) {}
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& paths) override
    {
        // The position is in client coordinates; dropFiles adds the scrolling. Its result tells
        // the drag source whether the files were accepted.
        return grid->dropFiles(wxPoint(x, y), paths);
    }

private:
    TextureViewGrid* grid;
};

} // namespace

TextureViewGrid::TextureViewGrid(wxWindow* parent)
    : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxWANTS_CHARS)
{
    // onPaint clears the whole area through a buffer, which needs the system to leave the
    // background alone.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_DEFAULT);
    Bind(wxEVT_PAINT, &TextureViewGrid::onPaint, this);
    Bind(wxEVT_SIZE, &TextureViewGrid::onSize, this);
    Bind(wxEVT_LEFT_DOWN, &TextureViewGrid::onLeftDown, this);
    Bind(wxEVT_KEY_DOWN, &TextureViewGrid::onKeyDown, this);
    Bind(wxEVT_MOTION, &TextureViewGrid::onMotion, this);
    // The current cell is outlined while the grid has the keyboard.
    auto repaint = [this](wxFocusEvent& event) {
        Refresh();
        event.Skip();
    };
    Bind(wxEVT_SET_FOCUS, repaint);
    Bind(wxEVT_KILL_FOCUS, repaint);
    // The window takes ownership of the drop target and deletes it, so the plain pointer back to
    // the grid does not outlive the grid.
    SetDropTarget(new GridDropTarget(this));
}

// Takes a point in unscrolled coordinates. The name, the caption's first line, is returned just
// when it is wider than the room onPaint gives it and therefore appears shortened there; an empty
// string means no tip.
wxString TextureViewGrid::toolTipAt(const wxPoint& point)
{
    const int index = cellAt(point);
    if (index < 0 || cells[size_t(index)].caption.empty())
        return wxString();
    const wxString& name = cells[size_t(index)].caption[0];
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    return dc.GetTextExtent(name).x > cellSize().x - 2 * 2 ? name : wxString();
}

void TextureViewGrid::onMotion(wxMouseEvent& event)
{
    const wxString tip = toolTipAt(CalcUnscrolledPosition(event.GetPosition()));
    // The tip is set again only when its text differs, so moving within one cell leaves a showing
    // tip undisturbed.
    if (tip.empty())
        UnsetToolTip();
    else if (GetToolTipText() != tip)
        SetToolTip(tip);
    event.Skip();
}

// False when the drop falls beside the cells, when no handler is set, or when the handler
// declines.
bool TextureViewGrid::dropFiles(const wxPoint& point, const wxArrayString& paths)
{
    const int index = cellAt(CalcUnscrolledPosition(point));
    return index >= 0 && onDropped && onDropped(size_t(index), paths);
}

void TextureViewGrid::setCells(std::vector<Cell> newCells)
{
    cells = std::move(newCells);
    // Runs parallel to the cells, one entry each. The empty bitmaps are filled by onPaint when
    // their cells first come into sight.
    bitmaps.assign(cells.size(), wxBitmap());
    current = 0;
    layOut();
    Refresh();
}

// The number of cells stays the same, so no new layout is needed. An index out of range throws,
// and emptying the bitmap makes onPaint convert the new thumbnail.
void TextureViewGrid::setCell(size_t index, Cell cell)
{
    cells.at(index) = std::move(cell);
    bitmaps.at(index) = wxBitmap();
    RefreshRect(wxRect(CalcScrolledPosition(cellRect(index).GetPosition()), cellSize()));
}

wxSize TextureViewGrid::cellSize() const
{
    return wxSize(thumbnailSide + 2 * cellMargin,
                  cellMargin + thumbnailSide + captionGap + int(captionLines) * GetCharHeight() + cellMargin);
}

// In unscrolled coordinates, filled row by row: with 3 columns, index 7 lies in column 1 of row 2,
// counted from 0.
wxRect TextureViewGrid::cellRect(size_t index) const
{
    const wxSize size = cellSize();
    return wxRect(wxPoint(int(index % columns) * size.x, int(index / columns) * size.y), size);
}

int TextureViewGrid::cellAt(const wxPoint& point) const
{
    const wxSize size = cellSize();
    // Negative values must go first, since integer division would turn a small one into row or
    // column 0. Without the right limit, the empty strip beside the last column would count as
    // cells of the next row.
    if (point.x < 0 || point.y < 0 || point.x >= columns * size.x)
        return -1;
    const size_t index = size_t(point.y / size.y) * columns + size_t(point.x / size.x);
    return index < cells.size() ? int(index) : -1;
}

void TextureViewGrid::layOut()
{
    const wxSize size = cellSize();
    // At least one column, even in a window narrower than a cell, because the index arithmetic
    // divides by it.
    columns = std::max(1, GetClientSize().x / size.x);
    // Rounded up for a last row that is partly filled: 7 cells in 3 columns give (7 + 2) / 3 = 3
    // rows.
    const int rows = int((cells.size() + columns - 1) / columns);
    SetVirtualSize(columns * size.x, rows * size.y);
    SetScrollRate(0, std::max(1, size.y / 8));
}

void TextureViewGrid::onSize(wxSizeEvent& event)
{
    const int before = columns;
    layOut();
    // With the same number of columns the cells keep their places, so a full repaint is needed
    // only when it changed.
    if (columns != before)
        Refresh();
    event.Skip();
}

void TextureViewGrid::onPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    // Shifts the origin by the scrolling, so everything below is drawn in the unscrolled
    // coordinates of cellRect.
    DoPrepareDC(dc);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetTextForeground(GetForegroundColour());

    // Only the rows in sight are drawn.
    const wxRect visible(CalcUnscrolledPosition(wxPoint(0, 0)), GetClientSize());
    const wxSize size = cellSize();
    const size_t firstRow = size_t(std::max(0, visible.y / size.y));
    const int lineHeight = GetCharHeight();
    for (size_t index = firstRow * columns; index < cells.size(); ++index) {
        const wxRect cellArea = cellRect(index);
        // Cells come in row order, so the first one below the view ends the drawing.
        if (cellArea.y > visible.GetBottom())
            break;
        const Cell& shown = cells[index];
        const wxRect box(cellArea.x + cellMargin, cellArea.y + cellMargin, thumbnailSide, thumbnailSide);
        if (shown.thumbnail.IsOk()) {
            if (!bitmaps[index].IsOk())
                bitmaps[index] = wxBitmap(shown.thumbnail);
            const wxSize thumb = shown.thumbnail.GetSize();
            // A thumbnail smaller than the square on either side is centred in it.
            const wxPoint at(box.x + (box.width - thumb.x) / 2, box.y + (box.height - thumb.y) / 2);
            drawCheckerboard(dc, wxRect(at, thumb));
            dc.DrawBitmap(bitmaps[index], at, true);
        } else {
            dc.SetPen(wxPen(GetForegroundColour()));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(box);
            const wxString failure = wxControl::Ellipsize(shown.failure, dc, wxELLIPSIZE_END, box.width - 4);
            dc.DrawText(failure, box.x + 2, box.y + 2);
        }
        if (shown.changed) {
            dc.SetPen(wxPen(changedColour, 3));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            // Lies outside the thumbnail's square, within the cell's margin, so it hides none of
            // the picture.
            dc.DrawRectangle(wxRect(box).Inflate(3));
        }
        int y = box.GetBottom() + 1 + captionGap;
        for (const wxString& line : shown.caption) {
            const wxString fitted = wxControl::Ellipsize(line, dc, wxELLIPSIZE_END, cellArea.width - 2 * 2);
            dc.DrawText(fitted, cellArea.x + (cellArea.width - dc.GetTextExtent(fitted).x) / 2, y);
            y += lineHeight;
        }
        if (index == current && HasFocus()) {
            dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT), 2));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(wxRect(cellArea).Deflate(2));
        }
    }
}

void TextureViewGrid::onLeftDown(wxMouseEvent& event)
{
    SetFocus();
    const int index = cellAt(CalcUnscrolledPosition(event.GetPosition()));
    if (index < 0)
        return;
    makeCurrent(size_t(index));
    if (onChosen)
        onChosen(size_t(index));
}

void TextureViewGrid::makeCurrent(size_t index)
{
    current = index;
    // Scrolls the current cell into sight.
    const wxRect area = cellRect(index);
    int unitX = 1, unitY = 1;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    const wxPoint top = CalcUnscrolledPosition(wxPoint(0, 0));
    const int height = GetClientSize().y;
    // Scrolls by the least that shows the cell, in scroll units. Upwards the division rounds down,
    // so the top edge is in sight.
    if (unitY > 0 && area.y < top.y)
        Scroll(-1, area.y / unitY);
    else if (unitY > 0 && area.GetBottom() >= top.y + height)
        Scroll(-1, (area.GetBottom() + 1 - height + unitY - 1) / unitY);
    Refresh();
}

void TextureViewGrid::onKeyDown(wxKeyEvent& event)
{
    if (cells.empty()) {
        event.Skip();
        return;
    }
    // Signed, so that stepping left or up from the first cells gives a negative number for the
    // clamp below instead of wrapping round.
    const long last = long(cells.size()) - 1;
    long next = long(current);
    switch (event.GetKeyCode()) {
    case WXK_LEFT:
        next -= 1;
        break;
    case WXK_RIGHT:
        next += 1;
        break;
    case WXK_UP:
        next -= columns;
        break;
    case WXK_DOWN:
        next += columns;
        break;
    case WXK_HOME:
        next = 0;
        break;
    case WXK_END:
        next = last;
        break;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        if (onChosen)
            onChosen(current);
        return;
    default:
        // Other keys are passed on, so that handlers further up can still use them.
        event.Skip();
        return;
    }
    // Steps beyond either end stop at the first or last cell: with 10 cells in 4 columns, down
    // from 7 gives 11 and lands on 9.
    makeCurrent(size_t(std::clamp(next, 0L, last)));
}
