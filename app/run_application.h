// Start-up after the process values are set: connection settings, data
// module, single-instance guard, login, main window and the message loop.
#pragma once

#include "report/services.h"

namespace app {

// The report services survey-window installs where it starts: the engine,
// the preview windows with the designer behind their edit buttons, the
// scripts' dialogs as windows, the report library's boxes as the program's
// message boxes.
report::TqdrServices WindowServices();

// Returns the process exit code.
int RunApplication();

}  // namespace app
