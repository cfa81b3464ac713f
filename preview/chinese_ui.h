// Qt's own texts in Chinese inside the Chinese programs (survey-window, qdrdesign): button captions
// of message boxes, the file, print and page set-up dialogs, paper names, and the calendar's month
// and day names, whatever LANG the machine has.
#pragma once

class QCoreApplication;

namespace preview {

// Makes zh_CN the default locale of widgets and installs Qt's Chinese
// translations (Debian qt6-translations-l10n) into `application`. Returns
// false when the translations are not installed; the locale is set anyway.
bool InstallChineseUi(QCoreApplication& application);

}  // namespace preview
