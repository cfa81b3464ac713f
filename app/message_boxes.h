// The window program's message boxes: QMessageBox and the detail dialog.
#pragma once

namespace app {

// Makes the program's message helpers show Qt message boxes (needs a QApplication).
void InstallWindowMessageUi();

}  // namespace app
