// A window showing the textures of one input file before it is converted:
// thumbnails of every texture, and one texture in full with its levels,
// zoomed to fit or stepped, panned, seen by channel over a chosen
// background. It also edits the file: a texture exported as a picture and
// replaced by one (or a TXD texture), textures replaced from a whole folder
// of them, the original shown in place of a
// replacement, a replacement reverted, undone and redone, every texture
// exported, the file saved through the import.
// Replacements stay in memory until "Save"; closing with unsaved ones asks
// first, and the title is marked meanwhile. Reading, decoding, encoding and
// writing run on background threads; the window says what runs meanwhile,
// and closing it early stops the work.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

#include "app/TextureViewCanvas.h"
#include "app/TextureViewGrid.h"
#include "app/TextureViewSource.h"
#include "app/TextureViewWorker.h"

class TextureView : public wxFrame {
public:
    // Opens on `path` (as the file list holds it), read as `format`.
    TextureView(wxWindow* parent, const wxString& path, InputFormat format, bool diffuseOnly,
                TextureFileReader reader = readTextureFile);
    ~TextureView() override;

    // Shows what the background thread has finished. Called through the
    // event loop, and between files by a running batch, which holds the loop.
    void takeFinishedWork();
    // True while reading, decoding or encoding has not been shown yet.
    bool working() const { return worker->busy() || encoder->busy(); }

    // What the window shows instead of thumbnails ("reading…", or why the
    // file could not be read); empty once thumbnails show.
    wxString message() const;
    TextureViewGrid* grid() const { return thumbnails; }
    TextureViewCanvas* canvas() const { return levelCanvas; }

    // The full view: what clicking thumbnail `index` runs, the level shown,
    // and what the level buttons and "back" run.
    void showTexture(size_t index);
    bool showingTexture() const;
    size_t shownTexture() const { return textureIndex; }
    unsigned shownLevel() const { return level; }
    // The shown level as decoded; no image while it is being decoded.
    wxImage shownImage() const;
    void showLevel(unsigned newLevel);
    void showThumbnails();
    // For a replaced texture: what the file holds in its place, or the
    // replacement again.
    void showOriginal(bool original);
    bool showingOriginal() const { return originalShown; }

    // What the dialogs' OK and a drop run. A picture's format follows the
    // extension of its name (PNG for none, and ".png" is added).
    void exportShown(const wxString& path);
    void exportShownLevel(const wxString& path);
    void replaceShown(const wxString& path);
    void replaceTexture(size_t index, const wxString& path);
    // The pictures and TXD files directly in `folder` replace the textures
    // they name, paired as the import pairs them; the names that match
    // nothing are listed in the status line.
    void replaceFromFolder(const wxString& folder);
    void exportAll(const wxString& folder, PictureFormat format);
    void save();
    void saveAs(const wxString& path);

    // The texture shown goes back to what the file holds; undone as any
    // replacement is.
    void revertShown();
    void undo();
    void redo();
    bool canUndo() const { return historyAt > 0; }
    bool canRedo() const { return historyAt < history.size(); }

    // Whether a replacement waits for "Save".
    bool unsavedChanges() const;
    // Whether a picture is being read and encoded.
    bool encoding() const { return loadingReplacements != 0; }
    // The last failure, what runs ("saving…", "encoding NAME…") or what the
    // last export or save did; empty after a replacement that went well and
    // once another texture is shown.
    wxString status() const;
    // Where the next file dialog opens: the folder last used in this view,
    // else the folder of the file shown.
    wxString dialogFolder() const;

    static const wxString readingText;
    static const wxString noTexturesText;

private:
    // Writes the texture shown (or its level shown) to the file at `path`
    // on the view's worker; the status line gets what `write` returns, or
    // the failure.
    using ExportWrite = std::function<wxString(const TextureFileContents&, unsigned index, unsigned level,
                                               const std::string& target, const wxString& path)>;
    void exportInBackground(const wxString& path, ExportWrite write);
    // What undo and redo step over: one replacement or revert, or those a
    // folder made at once.
    struct Change {
        size_t index;
        std::shared_ptr<const ReplacementTexture> before, after;
        wxImage beforeThumbnail, afterThumbnail;
    };
    using Edit = std::vector<Change>;

    void startReading(size_t reopen);
    void showMessage(const wxString& text);
    void setStatus(const wxString& text);
    void updateLevelControls();
    void updateFileControls();
    void updateTitle();
    void updateZoomText();
    void showChanged(size_t index);
    void record(size_t index, std::shared_ptr<const ReplacementTexture> after, const wxImage& thumbnail);
    void record(Edit edit);
    void apply(size_t index, std::shared_ptr<const ReplacementTexture> replacement, const wxImage& thumbnail);
    void loadStarted(const wxString& what);
    // Ends a load; once none is left, hands over the save that waited for
    // them (its path, empty for the file itself), if one did.
    std::optional<wxString> loadFinished();
    void onExportClicked(wxCommandEvent& event);
    void onReplaceClicked(wxCommandEvent& event);
    void onExportAllClicked(wxCommandEvent& event);
    void onReplaceFromFolderClicked(wxCommandEvent& event);
    void onSaveAsClicked(wxCommandEvent& event);
    void onBackgroundChosen(wxCommandEvent& event);
    void onKey(wxKeyEvent& event);
    void onClose(wxCloseEvent& event);
    void usedFolder(const wxString& path);
    void saveTo(const wxString& path);
    void stepTexture(int by);
    wxString shownCaption() const;
    // The texture as the full view shows it: the replacement, or the
    // file's while "original" is on.
    const ViewedTexture& shownInfo() const;

    std::unique_ptr<TextureViewWorker> worker;
    // Replacements are read and encoded on a thread of their own, so that
    // the view goes on decoding what is browsed meanwhile.
    std::unique_ptr<TextureViewWorker> encoder;
    std::shared_ptr<const TextureFileContents> contents;
    std::vector<ViewedTexture> textures;
    Replacements changes;
    std::vector<TextureViewGrid::Cell> fileCells; // as the file holds each texture
    std::vector<bool> pending;                    // a replacement of the texture is being made
    std::vector<Edit> history;
    size_t historyAt = 0; // edits before this are done

    // What the view reads, and reads again after saving.
    wxString filePath;
    InputFormat fileFormat;
    bool diffuseOnly;
    TextureFileReader reader;
    bool saving = false;
    bool closeWhenSaved = false;
    unsigned loadingReplacements = 0;     // replacements whose outcome is awaited
    std::optional<wxString> deferredSave; // the path of a save that waits for them
    wxString lastFolder;                  // of the last dialog's choice

    wxPanel* panel;
    wxStaticText* messageText;
    TextureViewGrid* thumbnails;
    wxPanel* levelPanel;
    wxStaticText* titleText;
    wxButton* backButton;
    wxButton* previousButton;
    wxButton* nextButton;
    wxStaticText* levelText;
    wxStaticText* zoomText;
    wxButton* exportButton;
    wxButton* replaceButton;
    wxToggleButton* originalButton;
    wxButton* revertButton;
    wxChoice* channelChoice;
    wxChoice* backgroundChoice;
    TextureViewCanvas* levelCanvas;
    wxPanel* fileRow;
    wxButton* exportAllButton;
    wxButton* replaceFolderButton;
    wxButton* saveFileButton;
    wxButton* saveFileAsButton;
    wxStaticText* statusText;
    wxString statusMessage; // as given: the label holds it wrapped

    size_t textureIndex = 0;
    unsigned level = 0;
    bool originalShown = false;
    unsigned levelRequest = 0; // the decoding whose outcome is awaited
};
