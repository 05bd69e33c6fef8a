// The main window: its controls at fixed positions, the directory scan that
// fills the file list and the batch that converts the list, one log line per
// file. Everything runs inside the handlers on the GUI thread.
#include "app/VantryFrame.h"

#include <wx/dir.h>
#include <wx/evtloop.h>
#include <wx/icon.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include "core/RsString.h"

// The window icon; Linux has no icon resources, so it is compiled in.
#include "app/korvel_icon.xpm"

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
        this->GTKApplyCssStyle(css);
#else
        (void)css;
#endif
    }
};

const char* const checkBoxCss =
    "checkbutton { padding: 0; min-height: 0; }"
    "check { min-width: 9px; min-height: 9px; margin: 0 1px 0 0; padding: 0; }";
// Centres the taller button on the 21 pixels given; its top and bottom edges
// fall outside and are cut.
const char* const choiceCss = "combobox { margin-top: -7px; margin-bottom: -6px; }";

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

void VantryFrame::scanDirectory(const wxString& chosenDirectory)
{
    directory = chosenDirectory;
    const wxString& fileSpec = fileSpecs[formatChoice->GetSelection()];
    wxArrayString files;
    size_t count = 0;
    {
        // A directory that can't be listed counts as one without files; the
        // message box below says so, so the toolkit's own error stays quiet.
        wxLogNull quiet;
        if (!directory.empty())
            count = wxDir::GetAllFiles(directory, &files, fileSpec, wxDIR_FILES);
    }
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

void VantryFrame::onConvertFilesClicked(wxCommandEvent&)
{
    newButton->Disable();
    convertButton->Disable();
    std::unique_ptr<Converter> converter = converterFactory(static_cast<InputFormat>(formatChoice->GetSelection()),
                                                            directory, diffuseOnlyCheckBox->GetValue());
    for (unsigned i = 0; i < fileListBox->GetCount(); ++i) {
        // A name the narrow encoding can't hold reaches the converter empty
        // and fails in opening.
        wxCharBuffer path = fileListBox->GetString(i).mb_str(wxConvLibc);
        convertFile(path.data() ? path.data() : "", converter.get());
        // The batch holds the event loop until it ends. Letting the toolkit
        // handle paint and window events here shows each file's line as soon
        // as the file is done; clicks and keys wait for the end of the batch.
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_UI);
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
        logTextCtrl->AppendText(wxString(path, wxConvLibc));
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
    logTextCtrl->AppendText(wxString(text, wxConvLibc));
    logTextCtrl->AppendText(_T("\n"));
}

void VantryFrame::onFormatSelected(wxCommandEvent& event)
{
    const unsigned selection = static_cast<unsigned>(event.GetSelection());
    diffuseOnlyCheckBox->Show(selection < inputFormatCount && inputFormats[selection].diffuseFilter);
}
