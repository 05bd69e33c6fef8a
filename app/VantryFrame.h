// The main window: picks an input format and a directory, lists the directory's
// files of that format and converts them one after the other into TXD files,
// logging a line per file.
#pragma once

#include <functional>
#include <memory>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include "app/converters/Converter.h"

class VantryFrame : public wxFrame {
public:
    // Creates the converter of one batch: the chosen format, the scanned
    // directory as output directory and the "difuse only" value.
    using ConverterFactory =
        std::function<std::unique_ptr<Converter>(InputFormat format, const wxString& outputDirectory, bool diffuseOnly)>;

    VantryFrame(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~VantryFrame() override;

    // What the directory dialog's OK runs: remembers the chosen directory,
    // lists its files of the chosen format and reports how many it found.
    void scanDirectory(const wxString& chosenDirectory);

    // What starting the program with a folder runs: the format choice goes to
    // the first format with files in `folder` (stays at the first format when
    // none has any), then the folder is scanned as if chosen in the directory
    // dialog, message included.
    void startWithFolder(const wxString& folder);

    // What dropping files or folders on the window runs: one folder is
    // scanned as if chosen in the directory dialog, when that dialog could
    // be opened; anything else is refused. Returns whether it was taken.
    bool dropPaths(const wxArrayString& paths);

    // Opens a texture view of the listed file at `index`: what a
    // double-click or Enter on the list runs.
    void openTextureView(unsigned index);

    // Replaces the converters a batch is run with (tests count and fail files
    // through it); the frame starts with the real ones.
    void setConverterFactory(ConverterFactory factory);

    // Window identifiers; every control also carries its identifier's name as
    // its window name.
    static const long ID_BUTTON1;
    static const long ID_BUTTON2;
    static const long ID_BUTTON3;
    static const long ID_LISTBOX1;
    static const long ID_CHECKBOX1;
    static const long ID_TEXTCTRL1;
    static const long ID_CHOICE1;

    // The file pattern of each entry of the format choice.
    static const wxString fileSpecs[inputFormatCount];

private:
    void onNewClicked(wxCommandEvent& event);
    void onConvertFilesClicked(wxCommandEvent& event);
    void onSelectDirectoryClicked(wxCommandEvent& event);
    void onFormatSelected(wxCommandEvent& event);
    void onFileActivated(wxCommandEvent& event);
    void onFileListKey(wxKeyEvent& event);
    void onClose(wxCloseEvent& event);

    // The files of `folder` that the format at `format` in the choice lists:
    // those its file pattern matches, then those of its other
    // extension that hold the format by their first bytes.
    wxArrayString filesOf(const wxString& folder, unsigned format) const;
    // Converts one file, logging its line; never throws.
    void convertFile(const char* path, Converter* converter);
    void logFailure(const char* text);

    wxButton* newButton;
    wxButton* convertButton;
    wxCheckBox* diffuseOnlyCheckBox;
    wxButton* selectDirectoryButton;
    wxDirDialog* directoryDialog;
    wxTextCtrl* logTextCtrl;
    wxChoice* formatChoice;
    wxListBox* fileListBox;
    wxString directory;

    ConverterFactory converterFactory;

    wxDECLARE_EVENT_TABLE();
};
