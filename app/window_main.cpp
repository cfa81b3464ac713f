// survey-window: the program with its windows (login, main window), which
// `survey` starts when given no arguments.
#include <QApplication>

#include "app/his_globals.h"
#include "app/message_boxes.h"
#include "app/run_application.h"
#include "preview/chinese_ui.h"
#include "report/font_substitutions.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  preview::InstallChineseUi(application);
  app::InstallWindowMessageUi();
  report::InstallFontSubstitutions();
  app::InitPrivateGlobals(QCoreApplication::applicationDirPath().toUtf8().toStdString());
  return app::RunApplication();
}
