// Starts the program: registers the image handlers and shows the main window,
// whose closing ends the program.
#include "app/VantryApp.h"

#include <wx/image.h>

#include "app/VantryFrame.h"

bool VantryApp::OnInit()
{
    wxInitAllImageHandlers();
    VantryFrame* frame = new VantryFrame(nullptr, wxID_ANY);
    frame->Show();
    SetTopWindow(frame);
    return true;
}
