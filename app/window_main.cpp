// survey-window: the program with its windows (login, main window), which
// `survey` starts when given no arguments.
#include <QApplication>
#include <cstdio>

#include "app/display_check.h"
#include "app/his_globals.h"
#include "app/message_boxes.h"
#include "app/messages.h"
#include "app/run_application.h"
#include "core/error.h"
#include "core/program_guard.h"
#include "preview/chinese_ui.h"
#include "report/font_substitutions.h"

namespace {

// An error that escapes an event handler is shown in an error box and the
// program goes on, as the framework's default handler does; Qt's event loop
// cannot carry it further.
class SurveyApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      app::ShowErrorBox(core::MessageOf(e));
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (!core::HasDisplay()) {
    std::fputs(app::kNoDisplayMessage, stderr);
    return 1;
  }
  return core::RunGuarded("survey-window", 1, [&] {
    SurveyApplication application(argc, argv);
    preview::InstallChineseUi(application);
    report::InstallServices(app::WindowServices());
    app::InstallWindowMessageUi();
    report::InstallFontSubstitutions();
    app::InitPrivateGlobals(QCoreApplication::applicationDirPath().toUtf8().toStdString());
    return app::RunApplication();
  });
}
