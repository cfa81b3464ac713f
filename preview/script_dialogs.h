// The script engine's message and input dialogs as modal windows, for the
// programs with windows (batch programs keep them on the console).
#pragma once

namespace engine {

// Scripts' ShowMessage, MessageDlg, InputBox and InputQuery show windows on
// top of the active one from now on.
void InstallScriptDialogs();

}  // namespace engine
