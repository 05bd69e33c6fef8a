// The program's entry: wxWidgets creates VantryApp and runs its event loop.
#include "app/VantryApp.h"

wxIMPLEMENT_APP(VantryApp);
