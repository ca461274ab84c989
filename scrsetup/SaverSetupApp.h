#pragma once
// The one application object of Lumisetter: its start-up runs the main dialog.
#include "App.h"

class CSaverSetupApp : public dlgapp::App {
public:
    explicit CSaverSetupApp(HINSTANCE instance);

protected:
    bool InitInstance() override;
};
