// Shared by the window's tests: waiting for a texture view's background work.
#pragma once

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/utils.h>

#include "app/TextureView.h"

namespace korvel_test {

// Lets the event loop hand the view what its thread finished, until it has
// nothing left (at most ten seconds).
inline void waitForView(TextureView* view)
{
    for (int i = 0; i < 2000 && view->working(); ++i) {
        wxTheApp->ProcessPendingEvents();
        wxMilliSleep(5);
    }
    wxTheApp->ProcessPendingEvents();
    ASSERT_FALSE(view->working()) << "the view's reading did not end";
}

} // namespace korvel_test
