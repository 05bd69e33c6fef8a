// The texture view window: its two faces (thumbnails, one texture at full
// size), the background reading and decoding, and saving a level.
#include "app/TextureView.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include "app/TextureViewGrid.h"
#include "app/TextureViewImage.h"
#include "app/converters/Converter.h"
#include "core/RsString.h"

const wxString TextureView::readingText = wxString::FromUTF8("reading\xE2\x80\xA6");
const wxString TextureView::noTexturesText = "the file holds no textures";

namespace {

const wxString times = wxString::FromUTF8(" \xC3\x97 ");

wxString sizeText(unsigned width, unsigned height)
{
    return wxString::Format("%u", width) + times + wxString::Format("%u", height);
}

// A file name for a saved level: the texture's name with what a file name
// can't hold replaced, and the level when it is not the first.
wxString pngNameFor(const ViewedTexture& texture, unsigned level)
{
    wxString stem = wxString::FromUTF8(texture.name.c_str());
    if (stem.empty())
        stem = "texture";
    for (wxString::iterator c = stem.begin(); c != stem.end(); ++c) {
        const wxUniChar u = *c;
        if (u < 0x20 || u == 0x7F || u == '/' || u == '\\' || u == ':')
            *c = '_';
    }
    if (stem == "." || stem == "..")
        stem = "texture" + stem;
    if (level != 0)
        stem += wxString::Format("_level%u", level);
    return stem + ".png";
}

// The message of a failed read or decode.
template <class Work>
wxString failureOf(Work work)
{
    try {
        work();
    } catch (const RsString& failure) {
        return wxString(failure.c_str(), wxConvUTF8);
    } catch (...) {
        return "unexpected error";
    }
    return wxString();
}

} // namespace

// One level at its own size over the checkerboard, scrolled when larger than
// the window; a message in its place while it is decoded or when it failed.
class TextureViewLevel : public wxScrolledCanvas {
public:
    explicit TextureViewLevel(wxWindow* parent)
        : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        SetScrollRate(16, 16);
        Bind(wxEVT_PAINT, &TextureViewLevel::onPaint, this);
    }

    void setImage(const wxImage& newImage)
    {
        image = newImage;
        bitmap = image.IsOk() ? wxBitmap(image) : wxBitmap();
        message.clear();
        SetVirtualSize(image.IsOk() ? image.GetSize() + wxSize(2 * margin, 2 * margin) : wxSize(0, 0));
        Scroll(0, 0);
        Refresh();
    }

    void setMessage(const wxString& text)
    {
        setImage(wxImage());
        message = text;
        Refresh();
    }

    const wxImage& shown() const { return image; }

private:
    void onPaint(wxPaintEvent&)
    {
        wxAutoBufferedPaintDC dc(this);
        DoPrepareDC(dc);
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
        if (bitmap.IsOk()) {
            drawCheckerboard(dc, wxRect(wxPoint(margin, margin), image.GetSize()));
            dc.DrawBitmap(bitmap, margin, margin, true);
        } else {
            dc.SetFont(GetFont());
            dc.SetTextForeground(GetForegroundColour());
            dc.DrawText(message, margin, margin);
        }
    }

    static constexpr int margin = 8;
    wxImage image;
    wxBitmap bitmap;
    wxString message;
};

TextureView::TextureView(wxWindow* parent, const wxString& path, InputFormat format, bool diffuseOnly,
                         TextureFileReader reader)
    : wxFrame(parent, wxID_ANY, wxFileName(path).GetFullName(), wxDefaultPosition, wxSize(660, 520))
{
    // Outcomes come back through the event loop; the worker ends before the
    // window does, so no call reaches a window that is gone.
    worker = std::make_unique<TextureViewWorker>([this] { CallAfter(&TextureView::takeFinishedWork); });

    panel = new wxPanel(this);
    auto* column = new wxBoxSizer(wxVERTICAL);
    messageText = new wxStaticText(panel, wxID_ANY, readingText);
    column->Add(messageText, 0, wxALL, 12);
    thumbnails = new TextureViewGrid(panel);
    column->Add(thumbnails, 1, wxEXPAND);

    levelPanel = new wxPanel(panel);
    auto* levelColumn = new wxBoxSizer(wxVERTICAL);
    auto* titleRow = new wxBoxSizer(wxHORIZONTAL);
    backButton = new wxButton(levelPanel, wxID_ANY, _("back"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "back");
    titleText = new wxStaticText(levelPanel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxST_ELLIPSIZE_END);
    titleRow->Add(backButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    titleRow->Add(titleText, 1, wxALIGN_CENTER_VERTICAL);
    levelColumn->Add(titleRow, 0, wxEXPAND | wxALL, 4);
    auto* levelRow = new wxBoxSizer(wxHORIZONTAL);
    previousButton = new wxButton(levelPanel, wxID_ANY, _("previous level"), wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "previous level");
    levelText = new wxStaticText(levelPanel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                 "level");
    nextButton = new wxButton(levelPanel, wxID_ANY, _("next level"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "next level");
    saveButton = new wxButton(levelPanel, wxID_ANY, wxString::FromUTF8("Save as PNG\xE2\x80\xA6"), wxDefaultPosition,
                              wxDefaultSize, 0, wxDefaultValidator, "save");
    levelRow->Add(previousButton, 0, wxALIGN_CENTER_VERTICAL);
    levelRow->Add(levelText, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 8);
    levelRow->Add(nextButton, 0, wxALIGN_CENTER_VERTICAL);
    levelRow->AddStretchSpacer();
    levelRow->Add(saveButton, 0, wxALIGN_CENTER_VERTICAL);
    levelColumn->Add(levelRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    levelCanvas = new TextureViewLevel(levelPanel);
    levelColumn->Add(levelCanvas, 1, wxEXPAND);
    levelPanel->SetSizer(levelColumn);
    column->Add(levelPanel, 1, wxEXPAND);
    panel->SetSizer(column);

    thumbnails->Hide();
    levelPanel->Hide();
    thumbnails->onChosen = [this](size_t index) { showTexture(index); };
    backButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { showThumbnails(); });
    previousButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (level > 0)
            showLevel(level - 1);
    });
    nextButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (level + 1 < textures.at(textureIndex).levelCount)
            showLevel(level + 1);
    });
    saveButton->Bind(wxEVT_BUTTON, &TextureView::onSaveClicked, this);

    // A name the narrow encoding can't hold reaches the reader empty and
    // fails in opening, as in a batch.
    wxCharBuffer narrow = path.mb_str(narrowNameConversion());
    startReading(narrow.data() ? std::string(narrow.data(), narrow.length()) : std::string(), format, diffuseOnly,
                 std::move(reader));
}

TextureView::~TextureView()
{
    // Stops the background thread while the window can still take its call.
    worker.reset();
}

void TextureView::startReading(const std::string& path, InputFormat format, bool diffuseOnly,
                               TextureFileReader reader)
{
    worker->post([this, path, format, diffuseOnly, reader](const std::atomic<bool>& cancelled)
                     -> TextureViewWorker::Outcome {
        std::shared_ptr<const TextureFileContents> read;
        const wxString failure = failureOf([&] { read = reader(path, format, diffuseOnly); });
        if (!read)
            return [this, failure] { showMessage(failure.empty() ? wxString("unexpected error") : failure); };
        std::vector<ViewedTexture> list = read->textures();
        std::vector<TextureViewGrid::Cell> cells(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            if (cancelled)
                return nullptr;
            const ViewedTexture& texture = list[i];
            TextureViewGrid::Cell& cell = cells[i];
            cell.caption = {wxString::FromUTF8(texture.name.c_str()), sizeText(texture.width, texture.height),
                            wxString::FromUTF8(texture.format.c_str()),
                            wxString::Format(texture.levelCount == 1 ? "%u level" : "%u levels",
                                             texture.levelCount)};
            cell.failure = failureOf([&] { cell.thumbnail = thumbnailOf(wxImageOf(read->decodeLevel(unsigned(i), 0))); });
        }
        return [this, read, list = std::move(list), cells = std::move(cells)]() mutable {
            contents = read;
            textures = std::move(list);
            thumbnails->setCells(std::move(cells));
            // A Bully file may hold only textures that "difuse only" leaves
            // out; an empty grid would look like a view still reading.
            if (textures.empty())
                showMessage(noTexturesText);
            else
                showThumbnails();
        };
    });
}

void TextureView::takeFinishedWork()
{
    if (worker)
        worker->takeOutcomes();
}

wxString TextureView::message() const { return messageText->IsShown() ? messageText->GetLabel() : wxString(); }

void TextureView::showMessage(const wxString& text)
{
    messageText->SetLabel(text);
    messageText->Wrap(std::max(200, GetClientSize().x - 24));
    messageText->Show();
    thumbnails->Hide();
    levelPanel->Hide();
    panel->Layout();
}

void TextureView::showThumbnails()
{
    if (!contents)
        return;
    messageText->Hide();
    levelPanel->Hide();
    thumbnails->Show();
    panel->Layout();
    thumbnails->SetFocus();
}

bool TextureView::showingTexture() const { return levelPanel->IsShown(); }

const wxImage& TextureView::shownImage() const { return levelCanvas->shown(); }

void TextureView::showTexture(size_t index)
{
    if (!contents || index >= textures.size())
        return;
    textureIndex = index;
    const ViewedTexture& texture = textures[index];
    titleText->SetLabel(wxString::FromUTF8(texture.name.c_str()) + wxString::FromUTF8(" \xE2\x80\x94 ") + texture.format + ", " +
                        wxString::Format(texture.levelCount == 1 ? "%u level" : "%u levels", texture.levelCount));
    thumbnails->Hide();
    levelPanel->Show();
    panel->Layout();
    showLevel(0);
}

void TextureView::showLevel(unsigned newLevel)
{
    level = newLevel;
    shownPixels.reset();
    levelCanvas->setMessage(wxString::FromUTF8("decoding\xE2\x80\xA6"));
    updateLevelControls();
    const unsigned request = ++levelRequest;
    const unsigned index = unsigned(textureIndex);
    std::shared_ptr<const TextureFileContents> read = contents;
    worker->post([this, read, index, newLevel, request](const std::atomic<bool>&) -> TextureViewWorker::Outcome {
        std::shared_ptr<const RgbaImage> pixels;
        wxImage image;
        const wxString failure = failureOf([&] {
            pixels = std::make_shared<const RgbaImage>(read->decodeLevel(index, newLevel));
            image = wxImageOf(*pixels);
        });
        return [this, request, pixels, image, failure] {
            // A later choice replaced this one.
            if (request != levelRequest)
                return;
            shownPixels = pixels;
            if (pixels)
                levelCanvas->setImage(image);
            else
                levelCanvas->setMessage(failure);
            updateLevelControls();
        };
    });
}

void TextureView::updateLevelControls()
{
    const ViewedTexture& texture = textures.at(textureIndex);
    levelText->SetLabel(wxString::Format("level %u: ", level) +
                        sizeText(levelSide(texture.width, level), levelSide(texture.height, level)));
    previousButton->Enable(level > 0);
    nextButton->Enable(level + 1 < texture.levelCount);
    saveButton->Enable(shownPixels != nullptr);
    levelPanel->Layout();
}

void TextureView::onSaveClicked(wxCommandEvent&)
{
    if (!shownPixels)
        return;
    wxFileDialog dialog(this, _("Save as PNG"), wxEmptyString, pngNameFor(textures.at(textureIndex), level),
                        _("PNG files (*.png)|*.png"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    savePng(dialog.GetPath());
}

void TextureView::savePng(const wxString& chosenPath)
{
    if (!shownPixels)
        return;
    wxString path = chosenPath;
    // A name typed without an extension gets the one its contents have.
    if (wxFileName(path).GetExt().empty())
        path += ".png";
    const wxString failure = failureOf([&] {
        wxCharBuffer narrow = path.mb_str(narrowNameConversion());
        if (!narrow.data() || narrow.length() == 0)
            throw RsString("the file name %s can't be represented in the encoding of the current locale", 160,
                           path.utf8_str().data());
        saveLevelAsPng(narrow.data(), *shownPixels);
    });
    if (!failure.empty())
        wxMessageBox(failure, wxEmptyString, wxOK | wxCENTRE | wxICON_ERROR, this);
}
