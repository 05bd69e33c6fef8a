// A window showing the textures of one input file before it is converted:
// thumbnails of every texture, and one texture at full size with its levels
// and "Save as PNG…". The file is read and decoded on a background thread;
// the window shows "reading…" meanwhile, and closing it early stops the work.
// It writes nothing but the PNG files the user saves.
#pragma once

#include <memory>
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

    static const wxString readingText;
    static const wxString noTexturesText;

private:
    void startReading(const std::string& path, InputFormat format, bool diffuseOnly, TextureFileReader reader);
    void showMessage(const wxString& text);
    void updateLevelControls();
    void onSaveClicked(wxCommandEvent& event);

    std::unique_ptr<TextureViewWorker> worker;
    std::shared_ptr<const TextureFileContents> contents;
    std::vector<ViewedTexture> textures;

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
    TextureViewLevel* levelCanvas;

    size_t textureIndex = 0;
    unsigned level = 0;
    unsigned levelRequest = 0; // the decoding whose outcome is awaited
    std::shared_ptr<const RgbaImage> shownPixels;
};
