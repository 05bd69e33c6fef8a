// The main window: its controls at fixed positions, the directory scan that
// fills the file list and the batch that converts the list, one log line per
// file. Everything runs inside the handlers on the GUI thread.
#include "app/VantryFrame.h"

#include <vector>

#include <wx/dir.h>
#include <wx/dnd.h>
#include <wx/filefn.h>
#include <wx/evtloop.h>
#include <wx/icon.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include "app/TextureView.h"
#include "core/RsString.h"

#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

// The window icon: Windows takes it from the program's resources (korvel.rc);
// elsewhere it is compiled in.
#ifndef wxHAS_IMAGES_IN_RESOURCES
#include "app/korvel_icon.xpm"
#endif

const long VantryFrame::ID_BUTTON1 = wxNewId();
const long VantryFrame::ID_BUTTON2 = wxNewId();
const long VantryFrame::ID_BUTTON3 = wxNewId();
const long VantryFrame::ID_LISTBOX1 = wxNewId();
const long VantryFrame::ID_CHECKBOX1 = wxNewId();
const long VantryFrame::ID_TEXTCTRL1 = wxNewId();
const long VantryFrame::ID_CHOICE1 = wxNewId();

const wxString VantryFrame::fileSpecs[inputFormatCount] = {
    wxString::FromAscii(inputFormats[0].fileSpec),
    wxString::FromAscii(inputFormats[1].fileSpec),
    wxString::FromAscii(inputFormats[2].fileSpec),
};

namespace {

// The window's pixel sizes were made for Windows' compact controls; GTK's
// default theme asks more room of a check box (a 14-pixel indicator with
// padding) and of a choice (a full-height button) than 13 and 21 pixels, and
// would clip their text. Tightening the theme for these two controls keeps
// their fixed sizes and leaves their text readable.
template <typename Control>
class ThemeFitted : public Control {
public:
    using Control::Control;

    void fitTheme(const char* css)
    {
#ifdef __WXGTK3__
        // A control's parts (a choice's button, text and arrow) are widgets
        // of their own, each styled by what is given to it.
        GtkCssProvider* provider = gtk_css_provider_new();
        gtk_css_provider_load_from_data(provider, css, -1, nullptr);
        styleWithParts(this->GetHandle(), provider);
        g_object_unref(provider);
#else
        (void)css;
#endif
    }

private:
#ifdef __WXGTK3__
    static void styleWithParts(GtkWidget* widget, GtkCssProvider* provider)
    {
        gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        if (GTK_IS_CONTAINER(widget))
            gtk_container_forall(
                GTK_CONTAINER(widget),
                [](GtkWidget* part, gpointer data) { styleWithParts(part, static_cast<GtkCssProvider*>(data)); },
                provider);
    }
#endif
};

const char* const checkBoxCss =
    "checkbutton { padding: 0; min-height: 0; }"
    "check { min-width: 9px; min-height: 9px; margin: 0 1px 0 0; padding: 0; }";
// Centres the taller button on the 21 pixels given; its top and bottom edges
// fall outside and are cut. Narrow side padding, a smaller arrow and a
// smaller font leave the longest label, "Manhunt2 tex", room in 104 pixels.
const char* const choiceCss =
    "combobox { margin-top: -7px; margin-bottom: -6px; }"
    "button.combo { padding-left: 3px; padding-right: 2px; }"
    "arrow { min-width: 10px; min-height: 10px; }";

// Hands what is dropped on the window to the frame.
class FolderDropTarget : public wxFileDropTarget {
public:
    explicit FolderDropTarget(VantryFrame* frame) : frame(frame) {}

    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& paths) override { return frame->dropPaths(paths); }

private:
    VantryFrame* frame;
};

} // namespace

wxBEGIN_EVENT_TABLE(VantryFrame, wxFrame)
wxEND_EVENT_TABLE()

VantryFrame::VantryFrame(wxWindow* parent, wxWindowID id)
    : converterFactory(makeConverter)
{
    Create(parent, id, _("Korvel texture converter"), wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxCLOSE_BOX | wxMINIMIZE_BOX, _T("id"));
    SetClientSize(wxSize(584, 450));

    // Created in tab order.
    newButton = new wxButton(this, ID_BUTTON1, _("new"), wxPoint(440, 32), wxSize(104, 23), 0,
                             wxDefaultValidator, _T("ID_BUTTON1"));
    newButton->Disable();
    convertButton = new wxButton(this, ID_BUTTON2, _("convert files"), wxPoint(440, 64), wxSize(104, 23), 0,
                                 wxDefaultValidator, _T("ID_BUTTON2"));
    convertButton->Disable();
    selectDirectoryButton = new wxButton(this, ID_BUTTON3, _("select directory"), wxPoint(440, 96), wxSize(104, 23), 0,
                                         wxDefaultValidator, _T("ID_BUTTON3"));
    fileListBox = new wxListBox(this, ID_LISTBOX1, wxDefaultPosition, wxSize(424, 320), 0, nullptr, 0,
                                wxDefaultValidator, _T("ID_LISTBOX1"));
    auto* checkBox = new ThemeFitted<wxCheckBox>(this, ID_CHECKBOX1, _("difuse only"), wxPoint(448, 236),
                                                 wxSize(88, 13), 0, wxDefaultValidator, _T("ID_CHECKBOX1"));
    checkBox->fitTheme(checkBoxCss);
    diffuseOnlyCheckBox = checkBox;
    diffuseOnlyCheckBox->SetValue(false);
    logTextCtrl = new wxTextCtrl(this, ID_TEXTCTRL1, wxEmptyString, wxPoint(0, 336), wxSize(584, 112),
                                 wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator, _T("ID_TEXTCTRL1"));
    auto* choice = new ThemeFitted<wxChoice>(this, ID_CHOICE1, wxPoint(440, 136), wxSize(104, 21), 0, nullptr, 0,
                                             wxDefaultValidator, _T("ID_CHOICE1"));
    choice->SetFont(choice->GetFont().Smaller());
    choice->fitTheme(choiceCss);
    formatChoice = choice;
    for (const FormatInfo& format : inputFormats)
        formatChoice->Append(wxGetTranslation(format.choiceName));
    formatChoice->SetSelection(0);
    directoryDialog = new wxDirDialog(this, _("Select directory"), wxEmptyString, wxDD_DEFAULT_STYLE,
                                      wxDefaultPosition, wxDefaultSize, _T("wxDirDialog"));

    Connect(ID_BUTTON1, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(VantryFrame::onNewClicked));
    Connect(ID_BUTTON2, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(VantryFrame::onConvertFilesClicked));
    Connect(ID_BUTTON3, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(VantryFrame::onSelectDirectoryClicked));
    Connect(ID_CHOICE1, wxEVT_COMMAND_CHOICE_SELECTED, wxCommandEventHandler(VantryFrame::onFormatSelected));
    // GTK reports Enter on a list row as a double-click; elsewhere the key
    // handler catches it.
    Connect(ID_LISTBOX1, wxEVT_COMMAND_LISTBOX_DOUBLECLICKED, wxCommandEventHandler(VantryFrame::onFileActivated));
    fileListBox->Bind(wxEVT_KEY_DOWN, &VantryFrame::onFileListKey, this);
    Bind(wxEVT_CLOSE_WINDOW, &VantryFrame::onClose, this);
    // GTK hands a drop to the widget under the pointer: the list and the log
    // take folders as the rest of the window does.
    SetDropTarget(new FolderDropTarget(this));
    fileListBox->SetDropTarget(new FolderDropTarget(this));
    logTextCtrl->SetDropTarget(new FolderDropTarget(this));

    // An icon that failed to load leaves an empty one.
    wxIcon frameIcon = wxICON(aaaa);
    SetIcon(frameIcon);
}

VantryFrame::~VantryFrame()
{
    // The other controls go with the frame; wxGTK keeps a native dialog out
    // of its parent's children, so the dialog would outlive the frame.
    delete directoryDialog;
}

void VantryFrame::setConverterFactory(ConverterFactory factory)
{
    converterFactory = std::move(factory);
}

void VantryFrame::onNewClicked(wxCommandEvent&)
{
    fileListBox->Clear();
    selectDirectoryButton->Enable();
    formatChoice->Enable();
    newButton->Disable();
    convertButton->Disable();
}

void VantryFrame::onSelectDirectoryClicked(wxCommandEvent&)
{
    if (directoryDialog->ShowModal() != wxID_OK)
        return;
    scanDirectory(directoryDialog->GetPath());
}

wxArrayString VantryFrame::filesOf(const wxString& folder, unsigned format) const
{
    wxArrayString files;
    // A directory that can't be listed counts as one without files; the
    // scan's message box says so, so the toolkit's own error stays quiet.
    wxLogNull quiet;
    if (folder.empty())
        return files;
    wxDir::GetAllFiles(folder, &files, fileSpecs[format], wxDIR_FILES);
    // Files of the format's other extension that the library's scan rule
    // takes by their first bytes (Manhunt 2 console ".TXD" dictionaries), as
    // korvel-convert's folder scan takes them.
    wxArrayString others;
    wxDir::GetAllFiles(folder, &others, wxEmptyString, wxDIR_FILES);
    for (const wxString& other : others) {
        wxCharBuffer narrow = other.mb_str(narrowNameConversion());
        if (narrow.data() && scanTakesByContent(static_cast<InputFormat>(format), narrow.data()))
            files.Add(other);
    }
    return files;
}

void VantryFrame::scanDirectory(const wxString& chosenDirectory)
{
    directory = chosenDirectory;
    const unsigned format = static_cast<unsigned>(formatChoice->GetSelection());
    const wxString& fileSpec = fileSpecs[format];
    const wxArrayString files = filesOf(directory, format);
    const size_t count = files.size();
    if (count != 0) {
        selectDirectoryButton->Disable();
        formatChoice->Disable();
        newButton->Enable();
        convertButton->Enable();
        fileListBox->Append(files);
    }
    wxMessageBox(wxString::Format(_T("found %u %s files"), static_cast<unsigned>(count), fileSpec), wxEmptyString,
                 wxOK | wxCENTRE);
}

void VantryFrame::startWithFolder(const wxString& folder)
{
    unsigned format = 0;
    for (unsigned i = 0; i < inputFormatCount; ++i)
        if (!filesOf(folder, i).empty()) {
            format = i;
            break;
        }
    formatChoice->SetSelection(static_cast<int>(format));
    diffuseOnlyCheckBox->Show(inputFormats[format].diffuseFilter);
    scanDirectory(folder);
}

void VantryFrame::onConvertFilesClicked(wxCommandEvent&)
{
    newButton->Disable();
    convertButton->Disable();
    std::unique_ptr<Converter> converter = converterFactory(static_cast<InputFormat>(formatChoice->GetSelection()),
                                                            directory, diffuseOnlyCheckBox->GetValue());
    for (unsigned i = 0; i < fileListBox->GetCount(); ++i) {
        // A name the narrow encoding can't hold reaches the converter empty
        // and fails in opening.
        wxCharBuffer path = fileListBox->GetString(i).mb_str(narrowNameConversion());
        convertFile(path.data() ? path.data() : "", converter.get());
        // The batch holds the event loop until it ends. Letting the toolkit
        // handle paint, window events, clicks and keys here shows each file's
        // line as soon as the file is done and lets texture views be opened
        // and used meanwhile (every control that would change the batch is
        // disabled). Calls queued for later wait for the end of the batch,
        // except the finished work of the texture views, shown here.
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT);
        for (wxWindow* child : GetChildren())
            if (auto* view = dynamic_cast<TextureView*>(child))
                view->takeFinishedWork();
    }
    converter.reset();
    fileListBox->Clear();
    selectDirectoryButton->Enable();
    formatChoice->Enable();
}

void VantryFrame::convertFile(const char* path, Converter* converter)
{
    try {
        logTextCtrl->AppendText(_T("converting file: "));
        logTextCtrl->AppendText(wxString(path, narrowNameConversion()));
        converter->convert(path);
        logTextCtrl->AppendText(_T(" [done]\n"));
    } catch (RsString error) {
        logFailure(error.c_str());
    } catch (...) {
        logFailure("unexpected error");
    }
}

void VantryFrame::logFailure(const char* text)
{
    logTextCtrl->AppendText(_T(" [failed]\n"));
    logTextCtrl->AppendText(wxString(text, narrowNameConversion()));
    logTextCtrl->AppendText(_T("\n"));
}

void VantryFrame::onFormatSelected(wxCommandEvent& event)
{
    const unsigned selection = static_cast<unsigned>(event.GetSelection());
    diffuseOnlyCheckBox->Show(selection < inputFormatCount && inputFormats[selection].diffuseFilter);
}

bool VantryFrame::dropPaths(const wxArrayString& paths)
{
    if (paths.size() != 1 || !wxDirExists(paths[0]) || !selectDirectoryButton->IsEnabled())
        return false;
    // The scan shows a message box; it waits until the drop has been
    // answered, so that the program the folder came from is not held.
    const wxString folder = paths[0];
    CallAfter([this, folder] {
        // The directory dialog keeps the folder last chosen in it: GTK's
        // chooser watches the folder it is given, and would report one
        // removed later with a dialog of its own.
        if (selectDirectoryButton->IsEnabled())
            scanDirectory(folder);
    });
    return true;
}

void VantryFrame::onFileActivated(wxCommandEvent& event)
{
    if (event.GetInt() >= 0)
        openTextureView(static_cast<unsigned>(event.GetInt()));
}

void VantryFrame::onFileListKey(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && fileListBox->GetSelection() != wxNOT_FOUND)
        openTextureView(static_cast<unsigned>(fileListBox->GetSelection()));
    else
        event.Skip();
}

void VantryFrame::openTextureView(unsigned index)
{
    if (index >= fileListBox->GetCount())
        return;
    // The listed files were found with the format chosen now: the choice is
    // locked while they are listed.
    auto* view = new TextureView(this, fileListBox->GetString(index),
                                 static_cast<InputFormat>(formatChoice->GetSelection()),
                                 diffuseOnlyCheckBox->GetValue());
    view->Show();
}

void VantryFrame::onClose(wxCloseEvent& event)
{
    // The texture views go at once, each asking first about unsaved
    // changes; one kept open (or saving first) keeps the window open too.
    // The frame itself goes once the handler that is running (a batch) has
    // returned.
    std::vector<TextureView*> views;
    for (wxWindow* child : GetChildren())
        if (auto* view = dynamic_cast<TextureView*>(child))
            views.push_back(view);
    bool kept = false;
    for (TextureView* view : views)
        if (!view->Close(!event.CanVeto()))
            kept = true;
    if (kept && event.CanVeto()) {
        event.Veto();
        return;
    }
    event.Skip();
}
