// The texture view window: its two faces (thumbnails, one texture in full),
// the background reading and decoding, its keys, and editing: replacing,
// comparing, reverting, undoing, exporting and saving the file.
#include "app/TextureView.h"

#include <algorithm>
#include <iterator>

#include <wx/colordlg.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/choicdlg.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include "app/TextureViewImage.h"
#include "app/converters/Converter.h"
#include "core/RsString.h"

// The ellipsis constant is defined further down, and objects at namespace scope are initialised in
// the order of their definitions, so this text can't be built from it and spells the character
// itself.
const wxString TextureView::readingText = wxString::FromUTF8("reading\xE2\x80\xA6");
const wxString TextureView::noTexturesText = "the file holds no textures";

namespace {

const wxString times = wxString::FromUTF8(" \xC3\x97 ");

// Gives "256 × 128" for 256 and 128; the blanks around the sign are part of times.
wxString sizeText(unsigned width, unsigned height)
{
    return wxString::Format("%u", width) + times + wxString::Format("%u", height);
}

// Only a count of 1 takes the singular: 1 gives "1 level", 0 gives "0 levels".
wxString levelCountText(unsigned count) { return wxString::Format(count == 1 ? "%u level" : "%u levels", count); }

// The lines under a thumbnail, in this order. apply() builds them again for a replacement, whose
// size, format and number of levels may differ from the file's.
std::vector<wxString> captionOf(const ViewedTexture& texture)
{
    return {wxString::FromUTF8(texture.name.c_str()), sizeText(texture.width, texture.height),
            wxString::FromUTF8(texture.format.c_str()), levelCountText(texture.levelCount)};
}

// A path as the library takes it, in the narrow encoding; throws RsString
// for a name that encoding can't hold.
std::string narrowPath(const wxString& path)
{
    // A failed conversion gives a buffer without data. An empty path ends in the same exception,
    // so saveTo(), where an empty path has a meaning of its own, must not pass one here.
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
    // An empty result is how callers know that the work went through. Nothing thrown gets past
    // this function, which matters because most callers run on a background thread, where an
    // exception would have no one to catch it. Results leave the work through captured references,
    // so a failure halfway can leave some of them set.
    try {
        work();
    } catch (const RsString& failure) {
        return wxString(failure.c_str(), wxConvUTF8);
    } catch (...) {
        return "unexpected error";
    }
    return wxString();
}

const wxString ellipsis = wxString::FromUTF8("\xE2\x80\xA6");

// The channel views in the order of the choice and of keys 1 to 4.
constexpr RgbaChannels channelViews[] = {RgbaChannels::rgba, RgbaChannels::rgb, RgbaChannels::alpha,
                                         RgbaChannels::visibleRgb};
// Runs parallel to channelViews: the choice is filled from these labels and its selection indexes
// that array. A view added, moved or removed must be so in both, and in the digits onKey()
// accepts.
const char* const channelLabels[] = {"RGBA", "RGB", "alpha", "RGB where alpha > 0"};
constexpr TextureViewCanvas::Background backgrounds[] = {
    TextureViewCanvas::Background::checkerboard, TextureViewCanvas::Background::black,
    TextureViewCanvas::Background::white, TextureViewCanvas::Background::colour};

// The name is the window's wxWidgets name, by which it can be found, and is not shown. It is
// passed untranslated while the label may be translated.
wxButton* makeButton(wxWindow* parent, const wxString& label, const char* name, long style = 0)
{
    return new wxButton(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, style, wxDefaultValidator, name);
}

} // namespace

// Builds every control once, in a single column, and from then on only shows and hides them; the
// first read starts at the very end, when all that its outcome touches exists. In this body
// "reader" means the parameter, already moved from; startReading() is a method of its own and so
// sees the member.
TextureView::TextureView(wxWindow* parent, const wxString& path, InputFormat format, bool diffuseOnly,
                         TextureFileReader reader)
    : wxFrame(parent, wxID_ANY, wxFileName(path).GetFullName(), wxDefaultPosition, wxSize(700, 560)),
      filePath(path), fileFormat(format), diffuseOnly(diffuseOnly), reader(std::move(reader))
{
    // Outcomes come back through the event loop; the worker ends before the
    // window does, so no call reaches a window that is gone.
    worker = std::make_unique<TextureViewWorker>([this] { CallAfter(&TextureView::takeFinishedWork); });
    // Replacements are loaded here, apart from the levels, exports and saves posted to the first
    // worker, so that a long encode does not stand in front of the next level to be looked at.
    encoder = std::make_unique<TextureViewWorker>([this] { CallAfter(&TextureView::takeFinishedWork); });

    panel = new wxPanel(this);
    auto* column = new wxBoxSizer(wxVERTICAL);
    messageText = new wxStaticText(panel, wxID_ANY, readingText);
    column->Add(messageText, 0, wxALL, 12);
    fileRow = new wxPanel(panel);
    auto* fileButtons = new wxBoxSizer(wxHORIZONTAL);
    exportAllButton = makeButton(fileRow, "Export all" + ellipsis, "export all");
    replaceFolderButton = makeButton(fileRow, "Replace from a folder" + ellipsis, "replace from folder");
    saveFileButton = makeButton(fileRow, _("Save"), "save file");
    saveFileAsButton = makeButton(fileRow, "Save as" + ellipsis, "save file as");
    fileButtons->Add(exportAllButton, 0, wxALIGN_CENTER_VERTICAL);
    fileButtons->Add(replaceFolderButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    fileButtons->AddStretchSpacer();
    fileButtons->Add(saveFileButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    fileButtons->Add(saveFileAsButton, 0, wxALIGN_CENTER_VERTICAL);
    fileRow->SetSizer(fileButtons);
    column->Add(fileRow, 0, wxEXPAND | wxALL, 4);
    thumbnails = new TextureViewGrid(panel);
    // The grid and levelPanel both have proportion 1 in this column. Only one of them is shown at
    // a time, and a sizer skips hidden windows, so the one shown gets all the height that is left.
    column->Add(thumbnails, 1, wxEXPAND);

    levelPanel = new wxPanel(panel);
    auto* levelColumn = new wxBoxSizer(wxVERTICAL);
    auto* titleRow = new wxBoxSizer(wxHORIZONTAL);
    backButton = makeButton(levelPanel, _("back"), "back");
    // A long caption is cut at its end; showLevel() puts the whole of it in the tooltip.
    titleText = new wxStaticText(levelPanel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxST_ELLIPSIZE_END, "title");
    exportButton = makeButton(levelPanel, "Export" + ellipsis, "export");
    replaceButton = makeButton(levelPanel, "Replace" + ellipsis, "replace");
    titleRow->Add(backButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    titleRow->Add(titleText, 1, wxALIGN_CENTER_VERTICAL);
    titleRow->Add(exportButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
    titleRow->Add(replaceButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    levelColumn->Add(titleRow, 0, wxEXPAND | wxALL, 4);

    auto* levelRow = new wxBoxSizer(wxHORIZONTAL);
    previousButton = makeButton(levelPanel, _("previous level"), "previous level");
    levelText = new wxStaticText(levelPanel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "level");
    nextButton = makeButton(levelPanel, _("next level"), "next level");
    zoomText = new wxStaticText(levelPanel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "zoom");
    auto* zoomOutButton = makeButton(levelPanel, wxString::FromUTF8("\xE2\x88\x92"), "zoom out", wxBU_EXACTFIT);
    auto* zoomInButton = makeButton(levelPanel, "+", "zoom in", wxBU_EXACTFIT);
    auto* fitButton = makeButton(levelPanel, _("fit"), "fit", wxBU_EXACTFIT);
    auto* actualButton = makeButton(levelPanel, "1:1", "1:1", wxBU_EXACTFIT);
    levelRow->Add(previousButton, 0, wxALIGN_CENTER_VERTICAL);
    levelRow->Add(levelText, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 8);
    levelRow->Add(nextButton, 0, wxALIGN_CENTER_VERTICAL);
    levelRow->AddStretchSpacer();
    levelRow->Add(zoomText, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    levelRow->Add(zoomOutButton, 0, wxALIGN_CENTER_VERTICAL);
    levelRow->Add(zoomInButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
    levelRow->Add(fitButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
    levelRow->Add(actualButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
    levelColumn->Add(levelRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);

    auto* viewRow = new wxBoxSizer(wxHORIZONTAL);
    wxArrayString channelNames;
    for (const char* label : channelLabels)
        channelNames.Add(label);
    channelChoice = new wxChoice(levelPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, channelNames, 0,
                                 wxDefaultValidator, "channels");
    channelChoice->SetSelection(0);
    // The order must be that of the backgrounds array, which is indexed by this choice's
    // selection.
    wxArrayString backgroundNames;
    backgroundNames.Add(_("checkerboard"));
    backgroundNames.Add(_("black"));
    backgroundNames.Add(_("white"));
    backgroundNames.Add("colour" + ellipsis);
    backgroundChoice = new wxChoice(levelPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, backgroundNames, 0,
                                    wxDefaultValidator, "background");
    backgroundChoice->SetSelection(0);
    originalButton = new wxToggleButton(levelPanel, wxID_ANY, _("original"), wxDefaultPosition, wxDefaultSize, 0,
                                        wxDefaultValidator, "original");
    revertButton = makeButton(levelPanel, _("revert"), "revert");
    viewRow->Add(channelChoice, 0, wxALIGN_CENTER_VERTICAL);
    viewRow->Add(backgroundChoice, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    viewRow->AddStretchSpacer();
    viewRow->Add(originalButton, 0, wxALIGN_CENTER_VERTICAL);
    viewRow->Add(revertButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    levelColumn->Add(viewRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    levelCanvas = new TextureViewCanvas(levelPanel);
    levelColumn->Add(levelCanvas, 1, wxEXPAND);
    levelPanel->SetSizer(levelColumn);
    column->Add(levelPanel, 1, wxEXPAND);
    statusText = new wxStaticText(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "status");
    column->Add(statusText, 0, wxEXPAND | wxALL, 6);
    panel->SetSizer(column);

    // Until the first read ends, only the message, "reading…", is in sight.
    statusText->Hide();
    fileRow->Hide();
    thumbnails->Hide();
    levelPanel->Hide();
    thumbnails->onChosen = [this](size_t index) { showTexture(index); };
    backButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { showThumbnails(); });
    previousButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // The level is unsigned, so without this test level 0 would wrap round to a huge number.
        // The button is disabled at level 0 as well, by updateLevelControls().
        if (level > 0)
            showLevel(level - 1);
    });
    nextButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // Written with level + 1 and not levelCount - 1, which would wrap for a texture of no
        // levels: with a count of 0 the test is 1 < 0 and nothing happens.
        if (level + 1 < shownInfo().levelCount)
            showLevel(level + 1);
    });
    zoomOutButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { levelCanvas->zoomOut(); });
    zoomInButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { levelCanvas->zoomIn(); });
    fitButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { levelCanvas->fit(); });
    actualButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { levelCanvas->actualSize(); });
    levelCanvas->onZoomChanged = [this] { updateZoomText(); };
    channelChoice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        const int chosen = channelChoice->GetSelection();
        // With nothing selected GetSelection() is -1, which must not index the array.
        if (chosen >= 0 && chosen < int(std::size(channelViews)))
            levelCanvas->setChannels(channelViews[chosen]);
    });
    backgroundChoice->Bind(wxEVT_CHOICE, &TextureView::onBackgroundChosen, this);
    originalButton->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent&) { showOriginal(originalButton->GetValue()); });
    revertButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { revertShown(); });
    exportButton->Bind(wxEVT_BUTTON, &TextureView::onExportClicked, this);
    replaceButton->Bind(wxEVT_BUTTON, &TextureView::onReplaceClicked, this);
    exportAllButton->Bind(wxEVT_BUTTON, &TextureView::onExportAllClicked, this);
    replaceFolderButton->Bind(wxEVT_BUTTON, &TextureView::onReplaceFromFolderClicked, this);
    saveFileButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { save(); });
    saveFileAsButton->Bind(wxEVT_BUTTON, &TextureView::onSaveAsClicked, this);
    thumbnails->onDropped = [this](size_t index, const wxArrayString& paths) {
        // Returning false refuses the drop: it takes exactly one file, on a texture that is not
        // being encoded already, and none while the file is being saved. replaceTexture() tests
        // the state once more, since it runs later and things may have changed by then.
        if (paths.size() != 1 || !contents || saving || index >= pending.size() || pending[index])
            return false;
        // The drop is answered first: the program the file came from is
        // not held while the picture is read.
        const wxString dropped = paths[0];
        CallAfter([this, index, dropped] { replaceTexture(index, dropped); });
        return true;
    };
    Bind(wxEVT_CHAR_HOOK, &TextureView::onKey, this);
    Bind(wxEVT_CLOSE_WINDOW, &TextureView::onClose, this);

    // No index is as large as size_t(-1), so this read ends in the thumbnails and opens no
    // texture.
    startReading(size_t(-1));
}

TextureView::~TextureView()
{
    // Stops the background threads while the window can still take their calls.
    encoder.reset();
    worker.reset();
    // The busy cursor is counted for the whole application. Loads still outstanding have lost
    // their outcomes with the encoder, so loadFinished() won't run for them and the cursor must be
    // given back here.
    if (loadingReplacements != 0)
        wxEndBusyCursor();
}

// Reads the file and makes a thumbnail of each texture in the background, then swaps the whole
// state of the view in one go on the window's thread. It serves both the first read and the one
// after a save; "reopen" is the texture to show in full afterwards, if the file has one at that
// index.
void TextureView::startReading(size_t reopen)
{
    // A name the narrow encoding can't hold reaches the reader empty and
    // fails in opening, as in a batch.
    wxCharBuffer narrow = filePath.mb_str(narrowNameConversion());
    const std::string path = narrow.data() ? std::string(narrow.data(), narrow.length()) : std::string();
    // What the job needs is copied into it, so the background thread reads no member of the
    // window; "this" is only handed on to the outcome, which runs on the window's thread. The
    // other jobs in the view keep to the same rule.
    worker->post([this, path, format = fileFormat, diffuseOnly = diffuseOnly, reader = reader,
                  reopen](const std::atomic<bool>& cancelled) -> TextureViewWorker::Outcome {
        std::shared_ptr<const TextureFileContents> read;
        // The test that follows is on "read" and not on the failure, so a reader that returns
        // nothing without throwing counts as failed too; the message is then "unexpected error".
        const wxString failure = failureOf([&] { read = reader(path, format, diffuseOnly); });
        if (!read)
            return [this, failure] {
                // The wish to close came while the file was being read again after a save. The
                // save is done by then, so a failed read is no reason to keep the window.
                if (closeWhenSaved) {
                    Destroy();
                    return;
                }
                // What was saved before the file was read again is in it.
                saving = false;
                // Without contents the editing, exporting and showing methods return at once, so
                // the view stays on the message.
                contents.reset();
                changes.clear();
                history.clear();
                historyAt = 0;
                showMessage(failure.empty() ? wxString("unexpected error") : failure);
                updateFileControls();
            };
        // A copy, because the view overwrites entries of its own list as textures are replaced,
        // while contents->textures() goes on describing the file. Comparing and reverting need
        // both.
        std::vector<ViewedTexture> list = read->textures();
        std::vector<TextureViewGrid::Cell> cells(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            if (cancelled)
                return nullptr;
            TextureViewGrid::Cell& cell = cells[i];
            cell.caption = captionOf(list[i]);
            // Failures are kept for each cell: a texture that can't be decoded shows its message
            // in its own cell and the others still get their pictures.
            cell.failure = failureOf([&] { cell.thumbnail = thumbnailOf(wxImageOf(read->decodeLevel(unsigned(i), 0))); });
        }
        // Mutable, so that the list and the cells can be moved out of the closure when it runs.
        return [this, read, list = std::move(list), cells = std::move(cells), reopen]() mutable {
            if (closeWhenSaved) {
                Destroy();
                return;
            }
            saving = false;
            // The new pointer also marks outcomes of older replacement jobs as stale: they compare
            // the contents they started from with this member.
            contents = read;
            textures = std::move(list);
            // Changes and pending always have one entry for each texture; a null change means that
            // the texture is the file's own. The history goes, since its edits hold indices and
            // thumbnails of the contents before.
            changes.assign(textures.size(), nullptr);
            pending.assign(textures.size(), false);
            history.clear();
            historyAt = 0;
            // Copied before the cells are moved into the grid: apply() takes a cell from here when
            // a texture becomes the file's own again.
            fileCells = cells;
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

// Runs on the window's thread, called through the event loop by either worker. It empties both, so
// it needn't know which one called, and finding nothing to take is harmless.
void TextureView::takeFinishedWork()
{
    if (worker)
        worker->takeOutcomes();
    if (encoder)
        encoder->takeOutcomes();
}

// The label keeps its last text when hidden, so whether it is shown decides if there is a message.
wxString TextureView::message() const { return messageText->IsShown() ? messageText->GetLabel() : wxString(); }

void TextureView::showMessage(const wxString& text)
{
    messageText->SetLabel(text);
    // Wraps at the window's width less the margin of 12 on each side, but at no less than 200: a
    // client width of 700 gives 676, one of 180 gives 200.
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
    // Kept beside the label because Wrap() puts line breaks into the label's text; status() gives
    // the text as it was set.
    statusMessage = text;
    statusText->SetLabel(text);
    statusText->Wrap(std::max(200, GetClientSize().x - 12));
    // An empty text hides the line, and the layout that follows gives its height back to the
    // picture or the grid.
    statusText->Show(!text.empty());
    panel->Layout();
}

wxString TextureView::dialogFolder() const
{
    return lastFolder.empty() ? wxFileName(filePath).GetPath() : lastFolder;
}

// Takes the path of a file. For a folder GetPath() could give its parent, so the folder dialogs
// set lastFolder themselves.
void TextureView::usedFolder(const wxString& path) { lastFolder = wxFileName(path).GetPath(); }

void TextureView::showThumbnails()
{
    // After a failed read there is nothing to go back to, and the message has to stay in sight.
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

wxImage TextureView::shownImage() const
{
    const std::shared_ptr<const RgbaImage>& shown = levelCanvas->picture();
    return shown ? wxImageOf(*shown) : wxImage();
}

// The texture's data as it is shown now: the file's own entry while the original is being
// compared, the view's entry otherwise. The reference points into a vector that apply() and a new
// read change, so it must not be kept across them or taken into a job.
const ViewedTexture& TextureView::shownInfo() const
{
    if (originalShown && contents && textureIndex < contents->textures().size())
        return contents->textures()[textureIndex];
    return textures.at(textureIndex);
}

// Always begins at the first level and with the current version, not the original. The status line
// is left alone while a replacement is encoded, since its text is about that, and when the same
// texture is opened again, as after a save.
void TextureView::showTexture(size_t index)
{
    if (!contents || index >= textures.size())
        return;
    // What the status line said was of the texture shown before.
    if ((index != textureIndex || !showingTexture()) && !encoding())
        setStatus(wxEmptyString);
    textureIndex = index;
    originalShown = false;
    fileRow->Hide();
    thumbnails->Hide();
    levelPanel->Show();
    panel->Layout();
    levelCanvas->SetFocus();
    showLevel(0);
}

// Called by apply() once the change is in place. It draws again only if the texture concerned is
// the one in full view; otherwise the new grid cell is enough.
void TextureView::showChanged(size_t index)
{
    if (!showingTexture() || textureIndex != index)
        return;
    // With the replacement gone there are no longer two versions to compare.
    if (!changes.at(index))
        originalShown = false;
    // The other version may have fewer levels: with level 5 shown and 4 levels now, level 3 is
    // shown. A count of 0 gives level 0 and avoids wrapping below zero.
    showLevel(std::min(level, shownInfo().levelCount > 0 ? shownInfo().levelCount - 1 : 0));
}

void TextureView::showOriginal(bool original)
{
    // The original can be asked for only where there is a replacement to compare it with. The
    // level on screen is kept where the other version has it.
    if (!showingTexture() || (original && !changes.at(textureIndex)) || original == originalShown)
        return;
    originalShown = original;
    showLevel(std::min(level, shownInfo().levelCount > 0 ? shownInfo().levelCount - 1 : 0));
}

// Shows "decoding…" at once and posts the decoding; the picture comes with the outcome. The
// originalShown flag must be set before the call, as both the data and the source of the pixels
// follow from it.
void TextureView::showLevel(unsigned newLevel)
{
    level = newLevel;
    levelCanvas->setMessage("decoding" + ellipsis);
    titleText->SetLabel(shownCaption());
    titleText->SetToolTip(shownCaption());
    updateLevelControls();
    // Each call takes the next number, and an outcome counts only if its number is still the
    // latest. If request 7 is for level 2 and request 8 for level 3, the outcome of 7 returns
    // without touching the canvas.
    const unsigned request = ++levelRequest;
    const unsigned index = unsigned(textureIndex);
    const ViewedTexture& info = shownInfo();
    // The size of the first level, whichever level is shown; the canvas gets it along with the
    // pixels.
    const wxSize firstLevel(int(info.width), int(info.height));
    std::shared_ptr<const TextureFileContents> read = contents;
    // The shared pointer keeps the replacement alive for the job even if an undo or a revert takes
    // it out of changes meanwhile. Null means that the pixels come from the file.
    std::shared_ptr<const ReplacementTexture> replaced = originalShown ? nullptr : changes.at(index);
    worker->post([this, read, replaced, index, newLevel, request, firstLevel](const std::atomic<bool>&)
                     -> TextureViewWorker::Outcome {
        std::shared_ptr<const RgbaImage> pixels;
        const wxString failure = failureOf([&] {
            pixels = std::make_shared<const RgbaImage>(replaced ? replaced->decodeLevel(newLevel)
                                                                : read->decodeLevel(index, newLevel));
        });
        return [this, request, pixels, failure, firstLevel] {
            // A later choice replaced this one.
            if (request != levelRequest)
                return;
            if (pixels)
                levelCanvas->setPicture(pixels, firstLevel);
            else
                levelCanvas->setMessage(failure);
            updateLevelControls();
        };
    });
}

void TextureView::updateZoomText()
{
    // Laying out sizes the picture again, which tells of its zoom again.
    const wxString text = levelCanvas->picture() ? levelCanvas->zoomText() : wxString();
    if (text == zoomText->GetLabel())
        return;
    // Set before the layout, so that the call which the layout brings about finds the same text
    // and ends there instead of going round again.
    zoomText->SetLabel(text);
    levelPanel->Layout();
}

// Works out the state of each button from the view's state instead of following single events, so
// it can be called after any change: a new level, a decoded picture, a load started or ended, a
// save.
void TextureView::updateLevelControls()
{
    const ViewedTexture& texture = shownInfo();
    levelText->SetLabel(wxString::Format("level %u: ", level) +
                        sizeText(levelSide(texture.width, level), levelSide(texture.height, level)));
    previousButton->Enable(level > 0);
    nextButton->Enable(level + 1 < texture.levelCount);
    const bool replaced = textureIndex < changes.size() && changes[textureIndex];
    const bool busy = textureIndex < pending.size() && pending[textureIndex];
    // An export writes the texture as the file holds it: a replacement is
    // the user's own picture already.
    exportButton->Enable(!replaced);
    replaceButton->Enable(!saving && !busy);
    originalButton->Enable(replaced);
    // Setting the value in code sends no toggle event, so this can't lead back into
    // showOriginal().
    originalButton->SetValue(originalShown);
    revertButton->Enable(replaced && !saving && !busy);
    // A button that disables itself ("revert", "next level" at the last
    // level) would leave the keyboard with no window: the picture takes it.
    const wxWindow* focus = FindFocus();
    // Only an active window moves the focus, so that a job ending in the background takes no keys
    // from another window. A control that is still enabled keeps the focus.
    if (IsActive() && (!focus || (focus->GetParent() == levelPanel && !focus->IsEnabled())))
        levelCanvas->SetFocus();
    updateZoomText();
}

// Must follow each change to contents, changes, pending or saving, as none of the buttons looks at
// these by itself. Saving needs a change to write, while "Save as" can copy an unchanged file.
// Replacing from a folder claims every texture, so it waits until no encode is running.
void TextureView::updateFileControls()
{
    saveFileButton->Enable(unsavedChanges() && !saving);
    saveFileAsButton->Enable(contents && !saving);
    exportAllButton->Enable(contents && !saving);
    replaceFolderButton->Enable(contents && !saving && !encoding());
    updateTitle();
    if (levelPanel->IsShown())
        updateLevelControls();
}

void TextureView::updateTitle()
{
    const wxString name = wxFileName(filePath).GetFullName();
    // The asterisk marks unsaved changes, as in "*town.txd".
    SetTitle(unsavedChanges() ? "*" + name : name);
}

// Reads like "wall — DXT1, 9 levels (changed)". The format and levels are of the version on
// screen, while the mark tells whether there is a replacement at all.
wxString TextureView::shownCaption() const
{
    const ViewedTexture& texture = shownInfo();
    const bool replaced = changes.at(textureIndex) != nullptr;
    return wxString::FromUTF8(texture.name.c_str()) + wxString::FromUTF8(" \xE2\x80\x94 ") + texture.format + ", " +
           levelCountText(texture.levelCount) +
           (replaced ? (originalShown ? _(" (original)") : _(" (changed)")) : wxString());
}

// Asks whether any texture differs now, not whether anything was ever edited: once each
// replacement is undone or reverted, there is nothing to save and the title loses its asterisk.
bool TextureView::unsavedChanges() const
{
    return std::any_of(changes.begin(), changes.end(), [](const auto& change) { return change != nullptr; });
}

void TextureView::stepTexture(int by)
{
    // Signed, so that a step back from texture 0 gives -1 and is refused instead of wrapping.
    // Stepping stops at both ends of the list.
    const long next = long(textureIndex) + by;
    if (next >= 0 && size_t(next) < textures.size())
        showTexture(size_t(next));
}

// The hook sees a key before the control that has the focus does; Skip() passes on what the view
// has no use for. Letters are compared by key code, signs such as "[" and "+" by the character
// typed, which depends on the keyboard layout.
void TextureView::onKey(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    const wxChar typed = event.GetUnicodeKey();
    const bool control = (event.GetModifiers() & wxMOD_CONTROL) != 0;
    // Shift is left out on purpose, as many layouts need it to type "+" or a digit.
    const bool plain = (event.GetModifiers() & (wxMOD_CONTROL | wxMOD_ALT | wxMOD_META)) == 0;
    // Everywhere in the view.
    if (control && key == 'W') {
        Close();
        return;
    }
    if (control && key == 'S') {
        save();
        return;
    }
    // Tested before undo: Ctrl+Shift+Z would match the plain Ctrl+Z test as well.
    if (control && (key == 'Y' || (key == 'Z' && event.ShiftDown()))) {
        redo();
        return;
    }
    if (control && key == 'Z') {
        undo();
        return;
    }
    if (!showingTexture() || !contents) {
        event.Skip();
        return;
    }
    // In the full view.
    wxCommandEvent none;
    // The handlers don't look at the event, so an empty one will do, and they test for themselves
    // whether the action is possible now.
    if (control && key == 'E')
        onExportClicked(none);
    else if (control && key == 'R')
        onReplaceClicked(none);
    else if (!plain)
        event.Skip();
    else if (key == WXK_ESCAPE || key == WXK_BACK)
        showThumbnails();
    else if (key == WXK_PAGEUP || typed == '[') {
        if (level > 0)
            showLevel(level - 1);
    } else if (key == WXK_PAGEDOWN || typed == ']') {
        if (level + 1 < shownInfo().levelCount)
            showLevel(level + 1);
    } else if (key == WXK_LEFT)
        stepTexture(-1);
    else if (key == WXK_RIGHT)
        stepTexture(1);
    else if (typed == '+' || typed == '=' || key == WXK_NUMPAD_ADD)
        levelCanvas->zoomIn();
    else if (typed == '-' || key == WXK_NUMPAD_SUBTRACT)
        levelCanvas->zoomOut();
    else if (typed == '0')
        levelCanvas->fit();
    else if (typed >= '1' && typed <= '4') {
        // The key "3" gives 2, the alpha view. Setting the selection in code sends no event, so
        // the canvas has to be told separately.
        channelChoice->SetSelection(int(typed - '1'));
        levelCanvas->setChannels(channelViews[typed - '1']);
    } else if (key == 'B') {
        // Goes round: from 3, the colour, to 0, the checkerboard.
        const int next = (backgroundChoice->GetSelection() + 1) % int(std::size(backgrounds));
        backgroundChoice->SetSelection(next);
        levelCanvas->setBackground(backgrounds[next]);
    } else if (key == 'O')
        showOriginal(!originalShown);
    else
        event.Skip();
}

void TextureView::onBackgroundChosen(wxCommandEvent&)
{
    const int chosen = backgroundChoice->GetSelection();
    if (chosen < 0 || chosen >= int(std::size(backgrounds)))
        return;
    if (backgrounds[chosen] != TextureViewCanvas::Background::colour) {
        levelCanvas->setBackground(backgrounds[chosen]);
        return;
    }
    // The colour is asked for once; B comes back to it.
    const wxColour colour = wxGetColourFromUser(this, levelCanvas->backgroundColour(), _("Background colour"));
    levelCanvas->setBackground(TextureViewCanvas::Background::colour, colour);
}

void TextureView::onExportClicked(wxCommandEvent&)
{
    if (!contents || !showingTexture() || changes.at(textureIndex))
        return;
    const unsigned index = unsigned(textureIndex);
    // The name export gives the texture, or the level shown, which is a
    // choice of its own beside the whole texture.
    const bool levelToo = level != 0;
    // Offered without an extension for a whole texture, since the type picked in the dialog
    // decides it; the name of a level keeps its own.
    const wxString textureName = wxFileName(wxString::FromUTF8(contents->exportName(index, PictureFormat::png).c_str()))
                                     .GetName();
    const wxString levelName =
        levelToo ? wxFileName(wxString::FromUTF8(contents->levelExportName(index, level).c_str())).GetFullName()
                 : wxString();
    const wxString wildcard =
        levelToo ? wxString::FromUTF8(exportWildcardWithLevel(level).c_str()) : wxString(exportWildcard());
    wxFileDialog dialog(this, _("Export texture"), dialogFolder(), levelToo ? levelName : textureName, wildcard,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    // The level's entry is expected right after those of exportFormats, so its index is their
    // number. Both this and the extension added below count on the wildcard listing the formats in
    // the order of that array.
    const int levelFilter = int(std::size(exportFormats));
    if (levelToo)
        dialog.SetFilterIndex(levelFilter);
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxString path = dialog.GetPath();
    usedFolder(path);
    const int filter = dialog.GetFilterIndex();
    if (filter == levelFilter) {
        exportShownLevel(path);
        return;
    }
    // A name without an extension takes the one of the type chosen.
    if (wxFileName(path).GetExt().empty() && filter >= 0 && filter < int(std::size(exportFormats)))
        path += pictureExtension(exportFormats[filter]);
    exportShown(path);
}

// The extension decides the format, with PNG where it names none. The function passed on captures
// nothing: it runs on the background thread and gets all it works with as arguments.
void TextureView::exportShown(const wxString& chosenPath)
{
    exportInBackground(chosenPath, [](const TextureFileContents& read, unsigned index, unsigned, const std::string& target,
                                      const wxString& path) {
        read.exportTexture(index, target, pictureFormatOfName(target, PictureFormat::png));
        return wxString::Format(_("exported to %s"), path);
    });
}

void TextureView::exportShownLevel(const wxString& chosenPath)
{
    exportInBackground(chosenPath, [](const TextureFileContents& read, unsigned index, unsigned shown,
                                      const std::string& target, const wxString& path) {
        read.exportLevel(index, shown, target);
        return wxString::Format(_("level %u exported to %s"), shown, path);
    });
}

// The common part of both exports: it settles the name, posts the writing and reports in the
// status line. "write" does the writing and returns the text for success, which is used only if it
// didn't throw.
void TextureView::exportInBackground(const wxString& chosenPath, ExportWrite write)
{
    if (!contents || !showingTexture() || changes.at(textureIndex))
        return;
    wxString path = chosenPath;
    // A name typed without an extension gets the one its contents have.
    if (wxFileName(path).GetExt().empty())
        path += pictureExtension(PictureFormat::png);
    std::string target;
    wxString failure = failureOf([&] { target = narrowPath(path); });
    if (!failure.empty()) {
        setStatus(failure);
        return;
    }
    setStatus(wxEmptyString);
    std::shared_ptr<const TextureFileContents> read = contents;
    const unsigned index = unsigned(textureIndex);
    // The index and level are taken at this moment, so stepping to another texture or level while
    // the job waits doesn't change what is written.
    worker->post([this, read, index, shown = level, target, path, write](const std::atomic<bool>&)
                     -> TextureViewWorker::Outcome {
        wxString done;
        const wxString failure = failureOf([&] { done = write(*read, index, shown, target, path); });
        return [this, failure, done] { setStatus(failure.empty() ? done : failure); };
    });
}

void TextureView::onReplaceClicked(wxCommandEvent&)
{
    if (!contents || !showingTexture() || saving || pending.at(textureIndex))
        return;
    wxFileDialog dialog(this, _("Replace texture"), dialogFolder(), wxEmptyString, replacementWildcard(),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    usedFolder(dialog.GetPath());
    replaceShown(dialog.GetPath());
}

void TextureView::replaceShown(const wxString& path)
{
    if (showingTexture())
        replaceTexture(textureIndex, path);
}

// Each call must be matched by one loadFinished(). The cursor changes with the first load only: a
// second one raises the count from 1 to 2 and leaves the cursor alone.
void TextureView::loadStarted(const wxString& what)
{
    if (loadingReplacements++ == 0)
        wxBeginBusyCursor();
    setStatus("encoding " + what + ellipsis);
    updateFileControls();
}

// Gives the save that was waiting, but only to the last load to end. With two loads running and
// Ctrl+S pressed, the first to end returns nothing and the second returns the path. An empty path
// is a real answer, the file itself, which is why an optional is needed. The swap makes sure that
// the save is handed out once.
std::optional<wxString> TextureView::loadFinished()
{
    if (--loadingReplacements != 0)
        return std::nullopt;
    wxEndBusyCursor();
    std::optional<wxString> save;
    save.swap(deferredSave);
    return save;
}

void TextureView::replaceTexture(size_t index, const wxString& path)
{
    // The same texture is not sent again while its picture is encoded.
    if (!contents || saving || index >= textures.size() || pending.at(index))
        return;
    std::string source;
    const wxString failure = failureOf([&] { source = narrowPath(path); });
    if (!failure.empty()) {
        setStatus(failure);
        return;
    }
    // Set before loadStarted(), which updates the buttons and so disables "Replace" for this
    // texture at once.
    pending.at(index) = true;
    loadStarted(wxString::FromUTF8(textures[index].name.c_str()));
    std::shared_ptr<const TextureFileContents> read = contents;
    encoder->post([this, read, index, source](const std::atomic<bool>&) -> TextureViewWorker::Outcome {
        std::shared_ptr<const ReplacementTexture> replacement;
        wxImage thumbnail;
        const wxString failure = failureOf([&] {
            replacement = read->loadReplacement(unsigned(index), source);
            thumbnail = thumbnailOf(wxImageOf(replacement->decodeLevel(0)));
        });
        // Making the thumbnail can fail after the replacement was loaded. Dropping the replacement
        // then means that the outcome has both or neither.
        if (!failure.empty())
            replacement.reset();
        return [this, read, index, replacement, thumbnail, failure] {
            // A save asked for meanwhile waits for the replacements.
            const std::optional<wxString> save = loadFinished();
            const bool saveNow = save.has_value();
            const wxString savePath = save.value_or(wxString());
            // Counted as ended above even when the contents are others by now, so that the cursor
            // and the load count stay right. The index belongs to the contents the job began with,
            // so nothing else of the result is used, and pending was renewed by the read.
            if (read != contents) {
                setStatus(failure);
                return;
            }
            pending.at(index) = false;
            setStatus(failure);
            // A picture of what the file holds changes nothing: the texture
            // is the file's again if it had been replaced.
            if (replacement && replacement->sameAsFile()) {
                // Going back to the file's version is an edit like any other, so undo brings the
                // replacement back. If there was none, nothing is recorded and edits that could be
                // redone are kept.
                if (changes.at(index))
                    record(index, nullptr, fileCells.at(index).thumbnail);
                else
                    updateFileControls();
                setStatus(wxString::Format(_("the picture shows what %s holds already"),
                                           wxString::FromUTF8(textures.at(index).name.c_str())));
            } else if (replacement) {
                record(index, replacement, thumbnail);
            } else {
                updateFileControls();
            }
            // A failure stops it, so that its message stays in sight.
            if (saveNow && failure.empty() && (!savePath.empty() || unsavedChanges()))
                saveTo(savePath);
            else if (saveNow) {
                // The save is not made, either because of a failure or because nothing has
                // changed, and the wish to close goes with it: the window stays open. A "Save as"
                // is made even without changes.
                closeWhenSaved = false;
                if (failure.empty())
                    setStatus(wxEmptyString);
            }
        };
    });
}

void TextureView::record(size_t index, std::shared_ptr<const ReplacementTexture> after, const wxImage& thumbnail)
{
    // The state before is read from changes and from the grid, so this has to happen ahead of
    // apply(), which overwrites both. A null "after" stands for the file's own texture.
    record(Edit{{index, changes.at(index), std::move(after), thumbnails->cell(index).thumbnail, thumbnail}});
}

void TextureView::record(Edit edit)
{
    if (edit.empty())
        return;
    // A new edit drops those that were undone: with 5 edits and historyAt at 3, the last two go,
    // the new one becomes the fourth and historyAt is 4. An empty edit has returned above and so
    // costs no redo.
    history.resize(historyAt);
    history.push_back(std::move(edit));
    ++historyAt;
    for (const Change& change : history.back())
        apply(change.index, change.after, change.afterThumbnail);
}

// The one place where a texture's data, its cell and its entry in changes are switched, so that
// they agree; recording, undoing and redoing all come through here. It leaves the history alone,
// which lets undo() and redo() hold a reference into it.
void TextureView::apply(size_t index, std::shared_ptr<const ReplacementTexture> replacement, const wxImage& thumbnail)
{
    if (replacement) {
        textures.at(index) = replacement->texture();
        TextureViewGrid::Cell cell;
        cell.thumbnail = thumbnail;
        cell.caption = captionOf(textures[index]);
        cell.changed = true;
        thumbnails->setCell(index, std::move(cell));
    } else {
        textures.at(index) = contents->textures().at(index);
        thumbnails->setCell(index, fileCells.at(index));
    }
    // In place before the two calls below, which read it for the buttons, the title and the pixels
    // to show. Moved only here, as the lines above still use it.
    changes.at(index) = std::move(replacement);
    updateFileControls();
    showChanged(index);
}

void TextureView::revertShown()
{
    if (!contents || saving || !showingTexture() || !changes.at(textureIndex) || pending.at(textureIndex))
        return;
    // Recorded as an edit with no replacement, so a revert can itself be undone.
    record(textureIndex, nullptr, fileCells.at(textureIndex).thumbnail);
}

void TextureView::undo()
{
    if (!contents || saving || encoding() || historyAt == 0)
        return;
    // The edits before historyAt are in effect and those from it on are undone: at 3 this takes
    // back history[2] and leaves historyAt at 2, where redo() finds the same edit.
    const Edit& edit = history[--historyAt];
    // Backwards, so that the changes of one edit are taken back in the opposite order to the one
    // they were applied in.
    for (auto change = edit.rbegin(); change != edit.rend(); ++change)
        apply(change->index, change->before, change->beforeThumbnail);
}

void TextureView::redo()
{
    if (!contents || saving || encoding() || historyAt >= history.size())
        return;
    const Edit& edit = history[historyAt++];
    for (const Change& change : edit)
        apply(change.index, change.after, change.afterThumbnail);
}

void TextureView::onReplaceFromFolderClicked(wxCommandEvent&)
{
    if (!contents || saving || encoding())
        return;
    wxDirDialog folder(this, _("Folder of pictures and TXD files to replace textures from"), dialogFolder(),
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (folder.ShowModal() != wxID_OK)
        return;
    lastFolder = folder.GetPath();
    replaceFromFolder(folder.GetPath());
}

// Loads every picture that matches a texture in one job and records them as a single edit, so one
// undo takes the whole folder back.
void TextureView::replaceFromFolder(const wxString& folder)
{
    // Every texture may be named there: none takes another picture meanwhile.
    if (!contents || saving || encoding())
        return;
    std::string source;
    const wxString failure = failureOf([&] { source = narrowPath(folder); });
    if (!failure.empty()) {
        setStatus(failure);
        return;
    }
    pending.assign(textures.size(), true);
    loadStarted(wxFileName(folder).GetFullName());
    std::shared_ptr<const TextureFileContents> read = contents;
    encoder->post([this, read, source](const std::atomic<bool>& cancelled) -> TextureViewWorker::Outcome {
        FolderReplacements found;
        std::vector<wxImage> thumbnailsMade;
        const wxString failure = failureOf([&] {
            found = read->loadFolder(source);
            thumbnailsMade.resize(found.byIndex.size());
            // Stops early when the worker is told to end, since the rest of the thumbnails would
            // not be shown.
            for (size_t i = 0; i < found.byIndex.size() && !cancelled; ++i)
                if (found.byIndex[i])
                    thumbnailsMade[i] = thumbnailOf(wxImageOf(found.byIndex[i]->decodeLevel(0)));
        });
        return [this, read, found = std::move(found), thumbnailsMade = std::move(thumbnailsMade), failure, source] {
            const std::optional<wxString> save = loadFinished();
            const bool saveNow = save.has_value();
            const wxString savePath = save.value_or(wxString());
            if (read != contents) {
                setStatus(failure);
                return;
            }
            // All can be cleared at once: the job began with no other encode running, and while
            // every texture is pending no other can start.
            pending.assign(textures.size(), false);
            Edit edit;
            if (failure.empty())
                for (size_t i = 0; i < found.byIndex.size() && i < changes.size(); ++i)
                    if (found.byIndex[i])
                        edit.push_back({i, changes[i], found.byIndex[i], thumbnails->cell(i).thumbnail,
                                        thumbnailsMade[i]});
            // Counted before the edit is moved away.
            const size_t replaced = edit.size();
            record(std::move(edit));
            // Needed even after record(), which does nothing for an empty edit: the buttons were
            // disabled by the load and have to come back after a failure or when no name matched.
            updateFileControls();
            wxString text = failure;
            if (failure.empty()) {
                // The cast fits the argument to %lu, since size_t is not unsigned long on every
                // platform. Names that matched no texture follow the count, as in "2 textures
                // replaced; naming no texture: sky, wall".
                text = wxString::Format(replaced == 1 ? _("%lu texture replaced") : _("%lu textures replaced"),
                                        static_cast<unsigned long>(replaced));
                if (!found.unmatched.empty()) {
                    wxString names;
                    for (const std::string& name : found.unmatched)
                        names += (names.empty() ? "" : ", ") + wxString::FromUTF8(name.c_str());
                    text += "; " + _("naming no texture: ") + names;
                }
            }
            setStatus(text);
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
    wxDirDialog folder(this, _("Folder to export the textures into"), dialogFolder(), wxDD_DEFAULT_STYLE);
    if (folder.ShowModal() != wxID_OK)
        return;
    lastFolder = folder.GetPath();
    exportAll(folder.GetPath(), format);
}
// Writes the textures as the file holds them: the job works from contents, so replacements not yet
// saved are not among them.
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
    wxFileDialog dialog(this, _("Save as"), dialogFolder(), current.GetFullName(), wxEmptyString,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    usedFolder(dialog.GetPath());
    saveAs(dialog.GetPath());
}

void TextureView::save()
{
    // A replacement still being encoded counts as well, although nothing has changed yet; saveTo()
    // then waits for it.
    if (unsavedChanges() || loadingReplacements != 0)
        saveTo(wxString());
}

void TextureView::saveAs(const wxString& path)
{
    // An empty path would mean the file itself to saveTo(), so it is turned away here.
    if (!path.empty())
        saveTo(path);
}

// Writes the file with the current changes, to itself if the path is empty. While replacements are
// being encoded it only notes the path, and the outcome of the last load calls it again.
void TextureView::saveTo(const wxString& path)
{
    if (!contents || saving)
        return;
    if (loadingReplacements != 0) {
        deferredSave = path;
        setStatus("saving" + ellipsis);
        return;
    }
    std::string target;
    // The target stays empty when the file itself is to be written, as narrowPath() would throw
    // for an empty path.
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
    // The job gets its own copy of the list of changes, so it doesn't read the member from another
    // thread. Copying shares the replacements and duplicates no pixels.
    worker->post([this, read, snapshot = changes, target, path](const std::atomic<bool>&)
                     -> TextureViewWorker::Outcome {
        const wxString failure = failureOf([&] { read->save(snapshot, target); });
        return [this, failure, path] {
            if (!failure.empty()) {
                // The changes and the history are untouched by a failure, so the save can be tried
                // again. On success "saving" stays set until the file has been read again, and
                // startReading() clears it.
                saving = false;
                closeWhenSaved = false;
                setStatus(failure);
                updateFileControls();
                return;
            }
            if (closeWhenSaved) {
                // Destroy() deletes a frame only later, from the event loop. With the changes
                // cleared the view no longer counts as unsaved in between.
                changes.clear();
                Destroy();
                return;
            }
            // "Save as…" goes on with the file written.
            if (!path.empty())
                filePath = path;
            // Stays in sight after the new read: showThumbnails() leaves the status alone, and
            // showTexture() clears it only when another texture is opened.
            setStatus(_("saved"));
            // The view shows what the file now holds.
            startReading(showingTexture() ? textureIndex : size_t(-1));
        };
    });
}

void TextureView::onClose(wxCloseEvent& event)
{
    // A close that can't be refused goes ahead even with unsaved changes. A running encode counts
    // as a change here, since it may become one.
    if (!event.CanVeto() || (!saving && !unsavedChanges() && loadingReplacements == 0)) {
        Destroy();
        return;
    }
    // A save is already under way or waiting, so there is nothing to ask: the window stays until
    // that save ends, and the outcome destroys it. A failure clears the flag and keeps the window
    // open.
    if (saving || deferredSave) {
        closeWhenSaved = true;
        event.Veto();
        return;
    }
    const wxString name = wxFileName(filePath).GetFullName();
    wxMessageDialog ask(this, wxString::Format(_("Save the changes to %s before closing?"), name), name,
                        wxYES_NO | wxCANCEL | wxICON_QUESTION);
    ask.SetYesNoCancelLabels(_("Save"), _("Don't save"), _("Cancel"));
    switch (ask.ShowModal()) {
    case wxID_YES:
        // The view closes once the file is written, and stays open to show
        // why when it can't be.
        closeWhenSaved = true;
        // With encodes still running this only defers the save, and the window closes after they
        // are done and the file is written. The flag is set beforehand so that the outcome finds
        // it.
        saveTo(wxString());
        event.Veto();
        break;
    case wxID_NO:
        Destroy();
        break;
    // Closing the question without an answer counts as "Cancel".
    default:
        event.Veto();
        break;
    }
}
