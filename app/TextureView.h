// A window showing the textures of one input file before it is converted:
// thumbnails of every texture, and one texture at full size with its levels
// and "Save as PNG…". It also edits the file: a texture exported as a picture
// and replaced by one (or a TXD texture), every texture exported, the file
// saved through the import. Replacements stay in memory until "Save"; closing
// with unsaved ones asks first. Reading, decoding, encoding and writing run on
// a background thread; the window shows "reading…" meanwhile, and closing it
// early stops the work.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include "app/TextureViewSource.h"
#include "app/TextureViewWorker.h"

class TextureViewGrid;
class TextureViewLevel;

class TextureView : public wxFrame {
public:
    // Opens on `path` (as the file list holds it), read as `format`.
    TextureView(wxWindow* parent, const wxString& path, InputFormat format, bool diffuseOnly,
                TextureFileReader reader = readTextureFile);
    ~TextureView() override;

    // Shows what the background thread has finished. Called through the
    // event loop, and between files by a running batch, which holds the loop.
    void takeFinishedWork();
    // True while reading or decoding has not been shown yet.
    bool working() const { return worker->busy(); }

    // What the window shows instead of thumbnails ("reading…", or why the
    // file could not be read); empty once thumbnails show.
    wxString message() const;
    TextureViewGrid* grid() const { return thumbnails; }

    // The full-size view: what clicking thumbnail `index` runs, the level
    // shown, and what the level buttons, "back" and the save dialog's OK run.
    void showTexture(size_t index);
    bool showingTexture() const;
    size_t shownTexture() const { return textureIndex; }
    unsigned shownLevel() const { return level; }
    // The shown level as decoded; no image while it is being decoded.
    const wxImage& shownImage() const;
    void showLevel(unsigned newLevel);
    void showThumbnails();
    void savePng(const wxString& path);

    // What the dialogs' OK and a drop run. A picture's format follows the
    // extension of its name (PNG for none, and ".png" is added).
    void exportShown(const wxString& path);
    void replaceShown(const wxString& path);
    void replaceTexture(size_t index, const wxString& path);
    void exportAll(const wxString& folder, PictureFormat format);
    void save();
    void saveAs(const wxString& path);

    // Whether a replacement waits for "Save".
    bool unsavedChanges() const;
    // The last failure, what runs ("saving…") or what the last export or
    // save did; empty after a replacement that went well.
    wxString status() const;

    static const wxString readingText;
    static const wxString noTexturesText;

private:
    void startReading(size_t reopen);
    void showMessage(const wxString& text);
    void setStatus(const wxString& text);
    void updateLevelControls();
    void updateFileControls();
    void onSaveClicked(wxCommandEvent& event);
    void onExportClicked(wxCommandEvent& event);
    void onReplaceClicked(wxCommandEvent& event);
    void onExportAllClicked(wxCommandEvent& event);
    void onSaveAsClicked(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);
    void saveTo(const wxString& path);
    wxString shownCaption() const;

    std::unique_ptr<TextureViewWorker> worker;
    std::shared_ptr<const TextureFileContents> contents;
    std::vector<ViewedTexture> textures;
    Replacements changes;

    // What the view reads, and reads again after saving.
    wxString filePath;
    InputFormat fileFormat;
    bool diffuseOnly;
    TextureFileReader reader;
    bool saving = false;
    bool closeWhenSaved = false;
    unsigned loadingReplacements = 0;     // replacements whose outcome is awaited
    std::optional<wxString> deferredSave; // the path of a save that waits for them

    wxPanel* panel;
    wxStaticText* messageText;
    TextureViewGrid* thumbnails;
    wxPanel* levelPanel;
    wxStaticText* titleText;
    wxButton* backButton;
    wxButton* previousButton;
    wxButton* nextButton;
    wxStaticText* levelText;
    wxButton* saveButton;
    wxButton* exportButton;
    wxButton* replaceButton;
    TextureViewLevel* levelCanvas;
    wxPanel* fileRow;
    wxButton* exportAllButton;
    wxButton* saveFileButton;
    wxButton* saveFileAsButton;
    wxStaticText* statusText;
    wxString statusMessage; // as given: the label holds it wrapped

    size_t textureIndex = 0;
    unsigned level = 0;
    unsigned levelRequest = 0; // the decoding whose outcome is awaited
    std::shared_ptr<const RgbaImage> shownPixels;
};
