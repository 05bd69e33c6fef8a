// The application object: opens the converter's one window.
#pragma once

#include <wx/app.h>

class VantryApp : public wxApp {
public:
    bool OnInit() override;
};
