// The texture view window: its two faces (thumbnails, one texture at full
// size), the background reading and decoding, saving a level, and editing:
// replacing, exporting and saving the file.
#include "app/TextureView.h"

#include <algorithm>
#include <iterator>

#include <wx/dcbuffer.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/choicdlg.h>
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

wxString levelCountText(unsigned count) { return wxString::Format(count == 1 ? "%u level" : "%u levels", count); }

std::vector<wxString> captionOf(const ViewedTexture& texture)
{
    return {wxString::FromUTF8(texture.name.c_str()), sizeText(texture.width, texture.height),
            wxString::FromUTF8(texture.format.c_str()), levelCountText(texture.levelCount)};
}

// A path as the library takes it, in the narrow encoding; throws RsString
// for a name that encoding can't hold.
std::string narrowPath(const wxString& path)
{
    wxCharBuffer narrow = path.mb_str(narrowNameConversion());
    if (!narrow.data() || narrow.length() == 0)
        throw RsString("the file name %s can't be represented in the encoding of the current locale", 160,
                       path.utf8_str().data());
    return std::string(narrow.data(), narrow.length());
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
    : wxFrame(parent, wxID_ANY, wxFileName(path).GetFullName(), wxDefaultPosition, wxSize(660, 520)),
      filePath(path), fileFormat(format), diffuseOnly(diffuseOnly), reader(std::move(reader))
{
    // Outcomes come back through the event loop; the worker ends before the
    // window does, so no call reaches a window that is gone.
    worker = std::make_unique<TextureViewWorker>([this] { CallAfter(&TextureView::takeFinishedWork); });

    panel = new wxPanel(this);
    auto* column = new wxBoxSizer(wxVERTICAL);
    messageText = new wxStaticText(panel, wxID_ANY, readingText);
    column->Add(messageText, 0, wxALL, 12);
    fileRow = new wxPanel(panel);
    auto* fileButtons = new wxBoxSizer(wxHORIZONTAL);
    exportAllButton = new wxButton(fileRow, wxID_ANY, wxString::FromUTF8("Export all\xE2\x80\xA6"), wxDefaultPosition,
                                   wxDefaultSize, 0, wxDefaultValidator, "export all");
    saveFileButton = new wxButton(fileRow, wxID_ANY, _("Save"), wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "save file");
    saveFileAsButton = new wxButton(fileRow, wxID_ANY, wxString::FromUTF8("Save as\xE2\x80\xA6"), wxDefaultPosition,
                                    wxDefaultSize, 0, wxDefaultValidator, "save file as");
    fileButtons->Add(exportAllButton, 0, wxALIGN_CENTER_VERTICAL);
    fileButtons->AddStretchSpacer();
    fileButtons->Add(saveFileButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    fileButtons->Add(saveFileAsButton, 0, wxALIGN_CENTER_VERTICAL);
    fileRow->SetSizer(fileButtons);
    column->Add(fileRow, 0, wxEXPAND | wxALL, 4);
    thumbnails = new TextureViewGrid(panel);
    column->Add(thumbnails, 1, wxEXPAND);

    levelPanel = new wxPanel(panel);
    auto* levelColumn = new wxBoxSizer(wxVERTICAL);
    auto* titleRow = new wxBoxSizer(wxHORIZONTAL);
    backButton = new wxButton(levelPanel, wxID_ANY, _("back"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "back");
    titleText = new wxStaticText(levelPanel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxST_ELLIPSIZE_END);
    exportButton = new wxButton(levelPanel, wxID_ANY, wxString::FromUTF8("Export\xE2\x80\xA6"), wxDefaultPosition,
                                wxDefaultSize, 0, wxDefaultValidator, "export");
    replaceButton = new wxButton(levelPanel, wxID_ANY, wxString::FromUTF8("Replace\xE2\x80\xA6"), wxDefaultPosition,
                                 wxDefaultSize, 0, wxDefaultValidator, "replace");
    titleRow->Add(backButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    titleRow->Add(titleText, 1, wxALIGN_CENTER_VERTICAL);
    titleRow->Add(exportButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
    titleRow->Add(replaceButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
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
    statusText = new wxStaticText(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "status");
    column->Add(statusText, 0, wxEXPAND | wxALL, 6);
    panel->SetSizer(column);

    statusText->Hide();
    fileRow->Hide();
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
    exportButton->Bind(wxEVT_BUTTON, &TextureView::onExportClicked, this);
    replaceButton->Bind(wxEVT_BUTTON, &TextureView::onReplaceClicked, this);
    exportAllButton->Bind(wxEVT_BUTTON, &TextureView::onExportAllClicked, this);
    saveFileButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { save(); });
    saveFileAsButton->Bind(wxEVT_BUTTON, &TextureView::onSaveAsClicked, this);
    thumbnails->onDropped = [this](size_t index, const wxArrayString& paths) {
        if (paths.size() != 1 || !contents || saving)
            return false;
        // The drop is answered first: the program the file came from is
        // not held while the picture is read.
        const wxString dropped = paths[0];
        CallAfter([this, index, dropped] { replaceTexture(index, dropped); });
        return true;
    };
    Bind(wxEVT_CLOSE_WINDOW, &TextureView::onClose, this);

    startReading(size_t(-1));
}

TextureView::~TextureView()
{
    // Stops the background thread while the window can still take its call.
    worker.reset();
}

void TextureView::startReading(size_t reopen)
{
    // A name the narrow encoding can't hold reaches the reader empty and
    // fails in opening, as in a batch.
    wxCharBuffer narrow = filePath.mb_str(narrowNameConversion());
    const std::string path = narrow.data() ? std::string(narrow.data(), narrow.length()) : std::string();
    worker->post([this, path, format = fileFormat, diffuseOnly = diffuseOnly, reader = reader,
                  reopen](const std::atomic<bool>& cancelled) -> TextureViewWorker::Outcome {
        std::shared_ptr<const TextureFileContents> read;
        const wxString failure = failureOf([&] { read = reader(path, format, diffuseOnly); });
        if (!read)
            return [this, failure] {
                if (closeWhenSaved) {
                    Destroy();
                    return;
                }
                // What was saved before the file was read again is in it.
                saving = false;
                contents.reset();
                changes.clear();
                showMessage(failure.empty() ? wxString("unexpected error") : failure);
                updateFileControls();
            };
        std::vector<ViewedTexture> list = read->textures();
        std::vector<TextureViewGrid::Cell> cells(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            if (cancelled)
                return nullptr;
            TextureViewGrid::Cell& cell = cells[i];
            cell.caption = captionOf(list[i]);
            cell.failure = failureOf([&] { cell.thumbnail = thumbnailOf(wxImageOf(read->decodeLevel(unsigned(i), 0))); });
        }
        return [this, read, list = std::move(list), cells = std::move(cells), reopen]() mutable {
            if (closeWhenSaved) {
                Destroy();
                return;
            }
            saving = false;
            contents = read;
            textures = std::move(list);
            changes.assign(textures.size(), nullptr);
            thumbnails->setCells(std::move(cells));
            updateFileControls();
            // A Bully file may hold only textures that "difuse only" leaves
            // out; an empty grid would look like a view still reading.
            if (textures.empty())
                showMessage(noTexturesText);
            else if (reopen < textures.size())
                showTexture(reopen);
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
    fileRow->Hide();
    thumbnails->Hide();
    levelPanel->Hide();
    panel->Layout();
}

wxString TextureView::status() const { return statusMessage; }

void TextureView::setStatus(const wxString& text)
{
    statusMessage = text;
    statusText->SetLabel(text);
    statusText->Wrap(std::max(200, GetClientSize().x - 12));
    statusText->Show(!text.empty());
    panel->Layout();
}

void TextureView::showThumbnails()
{
    if (!contents)
        return;
    messageText->Hide();
    levelPanel->Hide();
    fileRow->Show();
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
    titleText->SetLabel(shownCaption());
    fileRow->Hide();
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
    std::shared_ptr<const ReplacementTexture> replaced = changes.at(index);
    worker->post([this, read, replaced, index, newLevel, request](const std::atomic<bool>&)
                     -> TextureViewWorker::Outcome {
        std::shared_ptr<const RgbaImage> pixels;
        wxImage image;
        const wxString failure = failureOf([&] {
            pixels = std::make_shared<const RgbaImage>(replaced ? replaced->decodeLevel(newLevel)
                                                                : read->decodeLevel(index, newLevel));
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
    // An export writes the texture as the file holds it: a replacement is
    // the user's own picture already.
    exportButton->Enable(textureIndex < changes.size() && !changes[textureIndex]);
    replaceButton->Enable(!saving);
    levelPanel->Layout();
}

void TextureView::updateFileControls()
{
    saveFileButton->Enable(unsavedChanges() && !saving);
    saveFileAsButton->Enable(contents && !saving);
    exportAllButton->Enable(contents && !saving);
    if (levelPanel->IsShown())
        updateLevelControls();
}

wxString TextureView::shownCaption() const
{
    const ViewedTexture& texture = textures.at(textureIndex);
    return wxString::FromUTF8(texture.name.c_str()) + wxString::FromUTF8(" \xE2\x80\x94 ") + texture.format + ", " +
           levelCountText(texture.levelCount) + (changes.at(textureIndex) ? _(" (changed)") : wxString());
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
    const wxString failure = failureOf([&] { saveLevelAsPng(narrowPath(path), *shownPixels); });
    if (!failure.empty())
        wxMessageBox(failure, wxEmptyString, wxOK | wxCENTRE | wxICON_ERROR, this);
}

bool TextureView::unsavedChanges() const
{
    return std::any_of(changes.begin(), changes.end(), [](const auto& change) { return change != nullptr; });
}

void TextureView::onExportClicked(wxCommandEvent&)
{
    if (!contents || !showingTexture())
        return;
    // The name export gives the texture, its extension left to the type
    // chosen in the dialog.
    const wxFileName offered(
        wxString::FromUTF8(contents->exportName(unsigned(textureIndex), PictureFormat::png).c_str()));
    wxFileDialog dialog(this, _("Export texture"), wxEmptyString, offered.GetName(), exportWildcard(),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // A name without an extension takes the one of the type chosen.
    wxString path = dialog.GetPath();
    const int filter = dialog.GetFilterIndex();
    if (wxFileName(path).GetExt().empty() && filter >= 0 && filter < int(std::size(exportFormats)))
        path += pictureExtension(exportFormats[filter]);
    exportShown(path);
}

void TextureView::exportShown(const wxString& chosenPath)
{
    if (!contents || !showingTexture() || changes.at(textureIndex))
        return;
    wxString path = chosenPath;
    if (wxFileName(path).GetExt().empty())
        path += pictureExtension(PictureFormat::png);
    std::string target;
    wxString failure = failureOf([&] { target = narrowPath(path); });
    if (!failure.empty()) {
        setStatus(failure);
        return;
    }
    setStatus(wxEmptyString);
    const PictureFormat format = pictureFormatOfName(target, PictureFormat::png);
    std::shared_ptr<const TextureFileContents> read = contents;
    const unsigned index = unsigned(textureIndex);
    worker->post([this, read, index, target, format](const std::atomic<bool>&) -> TextureViewWorker::Outcome {
        const wxString failure = failureOf([&] { read->exportTexture(index, target, format); });
        return [this, failure] { setStatus(failure); };
    });
}

void TextureView::onReplaceClicked(wxCommandEvent&)
{
    if (!contents || !showingTexture())
        return;
    wxFileDialog dialog(this, _("Replace texture"), wxEmptyString, wxEmptyString, replacementWildcard(),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    replaceShown(dialog.GetPath());
}

void TextureView::replaceShown(const wxString& path)
{
    if (showingTexture())
        replaceTexture(textureIndex, path);
}

void TextureView::replaceTexture(size_t index, const wxString& path)
{
    if (!contents || saving || index >= textures.size())
        return;
    std::string source;
    const wxString failure = failureOf([&] { source = narrowPath(path); });
    if (!failure.empty()) {
        setStatus(failure);
        return;
    }
    setStatus(wxEmptyString);
    ++loadingReplacements;
    std::shared_ptr<const TextureFileContents> read = contents;
    worker->post([this, read, index, source](const std::atomic<bool>&) -> TextureViewWorker::Outcome {
        std::shared_ptr<const ReplacementTexture> replacement;
        wxImage thumbnail;
        const wxString failure = failureOf([&] {
            replacement = read->loadReplacement(unsigned(index), source);
            thumbnail = thumbnailOf(wxImageOf(replacement->decodeLevel(0)));
        });
        if (!failure.empty())
            replacement.reset();
        return [this, read, index, replacement, thumbnail, failure] {
            --loadingReplacements;
            // A save asked for meanwhile waits for the replacements.
            const bool saveNow = loadingReplacements == 0 && deferredSave.has_value();
            const wxString savePath = deferredSave.value_or(wxString());
            if (saveNow)
                deferredSave.reset();
            setStatus(failure);
            if (replacement && read == contents) {
                changes.at(index) = replacement;
                textures.at(index) = replacement->texture();
                TextureViewGrid::Cell cell;
                cell.thumbnail = thumbnail;
                cell.caption = captionOf(textures[index]);
                cell.changed = true;
                thumbnails->setCell(index, std::move(cell));
                updateFileControls();
                if (showingTexture() && textureIndex == index)
                    showTexture(index);
            }
            // A failure stops it, so that its message stays in sight.
            if (saveNow && failure.empty() && (!savePath.empty() || unsavedChanges()))
                saveTo(savePath);
            else if (saveNow)
                closeWhenSaved = false;
        };
    });
}

void TextureView::onExportAllClicked(wxCommandEvent&)
{
    if (!contents)
        return;
    wxArrayString choices;
    for (PictureFormat format : exportFormats)
        choices.Add(wxString::FromUTF8(pictureFormatLabel(format)));
    wxSingleChoiceDialog kind(this, _("Export every texture as"), _("Export all"), choices);
    if (kind.ShowModal() != wxID_OK)
        return;
    const PictureFormat format = exportFormats[kind.GetSelection()];
    wxDirDialog folder(this, _("Folder to export the textures into"), wxEmptyString, wxDD_DEFAULT_STYLE);
    if (folder.ShowModal() != wxID_OK)
        return;
    exportAll(folder.GetPath(), format);
}

void TextureView::exportAll(const wxString& folder, PictureFormat format)
{
    if (!contents)
        return;
    std::string target;
    const wxString failure = failureOf([&] { target = narrowPath(folder); });
    if (!failure.empty()) {
        setStatus(failure);
        return;
    }
    setStatus(wxEmptyString);
    std::shared_ptr<const TextureFileContents> read = contents;
    worker->post([this, read, target, format, folder](const std::atomic<bool>&) -> TextureViewWorker::Outcome {
        size_t written = 0;
        const wxString failure = failureOf([&] { written = read->exportAll(target, format); });
        return [this, failure, written, folder] {
            setStatus(failure.empty() ? wxString::Format(written == 1 ? _("%lu texture exported to %s")
                                                                      : _("%lu textures exported to %s"),
                                                         static_cast<unsigned long>(written), folder)
                                      : failure);
        };
    });
}

void TextureView::onSaveAsClicked(wxCommandEvent&)
{
    if (!contents)
        return;
    const wxFileName current(filePath);
    wxFileDialog dialog(this, _("Save as"), current.GetPath(), current.GetFullName(), wxEmptyString,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() == wxID_OK)
        saveAs(dialog.GetPath());
}

void TextureView::save()
{
    if (unsavedChanges() || loadingReplacements != 0)
        saveTo(wxString());
}

void TextureView::saveAs(const wxString& path)
{
    if (!path.empty())
        saveTo(path);
}

void TextureView::saveTo(const wxString& path)
{
    if (!contents || saving)
        return;
    if (loadingReplacements != 0) {
        deferredSave = path;
        setStatus(wxString::FromUTF8("saving\xE2\x80\xA6"));
        return;
    }
    std::string target;
    const wxString failure = failureOf([&] {
        if (!path.empty())
            target = narrowPath(path);
    });
    if (!failure.empty()) {
        setStatus(failure);
        return;
    }
    // Until the file is read again, nothing else may change it.
    saving = true;
    setStatus(wxString::FromUTF8("saving\xE2\x80\xA6"));
    updateFileControls();
    std::shared_ptr<const TextureFileContents> read = contents;
    worker->post([this, read, snapshot = changes, target, path](const std::atomic<bool>&)
                     -> TextureViewWorker::Outcome {
        const wxString failure = failureOf([&] { read->save(snapshot, target); });
        return [this, failure, path] {
            if (!failure.empty()) {
                saving = false;
                closeWhenSaved = false;
                setStatus(failure);
                updateFileControls();
                return;
            }
            if (closeWhenSaved) {
                changes.clear();
                Destroy();
                return;
            }
            // "Save as…" goes on with the file written.
            if (!path.empty()) {
                filePath = path;
                SetTitle(wxFileName(path).GetFullName());
            }
            setStatus(_("saved"));
            // The view shows what the file now holds.
            startReading(showingTexture() ? textureIndex : size_t(-1));
        };
    });
}

void TextureView::onClose(wxCloseEvent& event)
{
    if (!event.CanVeto() || (!saving && !unsavedChanges() && loadingReplacements == 0)) {
        Destroy();
        return;
    }
    if (saving || deferredSave) {
        closeWhenSaved = true;
        event.Veto();
        return;
    }
    wxMessageDialog ask(this, wxString::Format(_("Save the changes to %s before closing?"), GetTitle()), GetTitle(),
                        wxYES_NO | wxCANCEL | wxICON_QUESTION);
    ask.SetYesNoCancelLabels(_("Save"), _("Don't save"), _("Cancel"));
    switch (ask.ShowModal()) {
    case wxID_YES:
        // The view closes once the file is written, and stays open to show
        // why when it can't be.
        closeWhenSaved = true;
        saveTo(wxString());
        event.Veto();
        break;
    case wxID_NO:
        Destroy();
        break;
    default:
        event.Veto();
        break;
    }
}
