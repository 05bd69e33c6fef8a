// Runs the window's tests inside a live wxWidgets application: the program's
// own VantryApp is initialised (so its main window is open, as at start) and
// the tests then drive frames of their own. Needs a display (xvfb-run).
#include <cstdio>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>

#include "app/VantryApp.h"

namespace {

// A failed wxWidgets check fails the running test instead of opening a
// dialog that nobody would close.
void failOnAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message)
{
    ADD_FAILURE_AT(file.utf8_str(), line) << "wxWidgets check failed in " << function << ": " << condition << " "
                                          << message;
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxSetAssertHandler(failOnAssert);
    wxApp::SetInstance(new VantryApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "could not start the window (is there a display?)\n");
        return 1;
    }
    int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
