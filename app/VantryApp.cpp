// Starts the program: registers the image handlers and shows the main window,
// whose closing ends the program. Started with one folder (`korvel FOLDER`,
// or a folder dropped on the program's icon on Windows), the window opens with
// that folder scanned.
#include "app/VantryApp.h"

#include <clocale>

#include <wx/image.h>

#include "app/VantryFrame.h"

bool VantryApp::OnInit()
{
    // File names reach the converters in the locale's encoding (UTF-8 on
    // Windows); wxWidgets leaves the C library in the "C" locale, which
    // can't spell a name beyond ASCII.
    std::setlocale(LC_CTYPE, "");
    wxInitAllImageHandlers();
    VantryFrame* frame = new VantryFrame(nullptr, wxID_ANY);
    frame->Show();
    SetTopWindow(frame);
    // The scan's message box comes once the window is up: shown before, it
    // would keep the window from appearing until it is answered.
    if (argc == 2) {
        const wxString folder = argv[1];
        frame->CallAfter([frame, folder] { frame->startWithFolder(folder); });
    }
    return true;
}
