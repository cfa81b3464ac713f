// The script engine's message and input dialogs as modal windows, for the
// programs with windows (batch programs keep them on the console).
#pragma once

#include <memory>

#include "script/dialogs_module.h"

namespace engine {

// Scripts' ShowMessage, MessageDlg, InputBox and InputQuery as windows on
// top of the active one (the window services' scriptDialogs).
std::shared_ptr<sq::TsqDialogHost> NewScriptDialogs();

}  // namespace engine
