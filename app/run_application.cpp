// The start-up sequence and its guard ("初始化失败！").
#include "app/run_application.h"

#include <QApplication>
#include <memory>

#include "app/data_module.h"
#include "app/his_globals.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "app/messages.h"
#include "app/splash_window.h"
#include "app/survey_print.h"
#include "designer/designer.h"
#include "platform/instance_lock.h"

namespace app {

// Starts from the designer's report services and replaces only their message boxes, so report
// errors and questions appear as the program's own message boxes.
report::TqdrServices WindowServices() {
  report::TqdrServices services = designer::WindowServices();
  services.messageBoxes = NewReportMessageBoxes();
  return services;
}

// Steps run in a fixed order: connection settings, a hidden splash, the data module, the
// single-instance lock, login, the main window, then the message loop. Any std::exception on the
// way shows 初始化失败！ with its text, requests termination and returns 1.
int RunApplication() {
  HisGlobals& g = Globals();
  std::unique_ptr<platform::InstanceLock> lock;
  try {
    LoadConnectionSettings();
    auto splash = std::make_unique<TfrmSplash>();
    splash->hide();
    splash->SetTitle(QString::fromUtf8(kAppTitle));
    DataModule();
    lock = std::make_unique<platform::InstanceLock>(kAppTitle);
    // A second copy shows a notice and exits with 0, before any login is offered.
    if (!lock->TryAcquire()) {
      MessageRequest r;
      r.text = "应用程序正在运行!";
      r.caption = "注意";
      r.icon = MessageIcon::Information;
      MessageBox(r);
      return 0;
    }
    // Cleared before the dialog so that only a successful login in this run can set it.
    g.LoginOK = false;
    {
      TfrmLogin login;
      login.exec();
      // Called once the dialog has closed; anything it throws leaves through the catch below.
      login.RethrowStartupError();
    }
    if (g.LoginOK && !g.TerminateRequested) {
      splash->hide();
      auto* main = new TFrmMain();  // deletes itself on close
      main->show();
    }
    // The splash is destroyed before the message loop, whether or not login succeeded.
    splash.reset();
    int code = 0;
    // Without a login, or after a termination request, the loop never runs and the exit code stays
    // 0.
    if (g.LoginOK && !g.TerminateRequested) code = QApplication::exec();
    lock->Release();
    return code;
  } catch (const std::exception& e) {
    ShowDetailMessage("错误", std::string("初始化失败！") + e.what(), "");
    RequestTerminate();
    return 1;
  }
}

}  // namespace app
