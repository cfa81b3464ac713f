// 全部打印 of a statistics run of 3,000 forms in the real main window,
// offscreen: the time from the click to the preview's first painted page (and
// the GUI thread's processor time until then, which a busy machine disturbs
// less), and to the last page prepared. The preview is closed once everything
// is there; the next click frees the last run's pages. Goal: first page
// within 0.2 s.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <ctime>
#include <memory>
#include <string>

#include "app/data_module.h"
#include "app/date_picker.h"
#include "app/his_globals.h"
#include "app/main_window.h"
#include "app/messages.h"
#include "app/password.h"
#include "app/survey_print.h"
#include "engine/engine.h"
#include "engine/preview_pages.h"
#include "engine/report_runtime.h"
#include "platform/settings/ini_settings.h"
#include "preview/preview_form.h"
#include "preview/window_services.h"
#include "report/font_substitutions.h"
#include "report/services.h"
#include "tools/demo_db/demo_database.h"

namespace {

constexpr int kForms = 3000;

// Messages are counted, never shown.
struct QuietUi : app::MessageUi {
  int boxes = 0;
  app::MessageAnswer Box(const app::MessageRequest&) override {
    ++boxes;
    return app::MessageAnswer::Ok;
  }
  void Detail(const std::string&, const std::string&, const std::string&) override { ++boxes; }
};

struct Desk {
  QTemporaryDir dir;
  QuietUi ui;
  std::unique_ptr<app::TFrmMain> window;
  Desk() {
    const std::string db = dir.filePath("VLK.db").toStdString();
    tools::BuildDemoDatabaseFromDir(db, std::string(SURVEY_SOURCE_DIR) + "/data", kForms);
    QDir::setCurrent(dir.path());
    QFile::copy(QString::fromUtf8(SURVEY_SOURCE_DIR "/data/医院出院病人调查表(病案).qr3"),
                dir.filePath(QString::fromUtf8(app::kSurveyTemplate)));
    app::SetMessageUi(&ui);
    app::HisGlobals& g = app::Globals();
    g.SystemNumber = "3";
    app::ApplyDateFormats();
    g.ExeDir = dir.path().toStdString() + "/";
    g.Connection.DatabaseName = db;
    g.HospitalName = "测试医院";
    g.OperatorName = "张三";
    app::SetRegistry(platform::IniSettings::FromText(
        "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\nHNAME=" + app::EncodePassword("测试医院") +
        "\n[SOFTWARE\\Nordvane\\VELK300]\nHospitalID=350100001\n"));
    app::DataModule().DBHis.SetParam("DATABASE NAME", db);
    app::DataModule().DBHis.SetParam("SERVER NAME", "");
    app::DataModule().DBHis.Open();
    window = std::make_unique<app::TFrmMain>();
    window->show();
    window->dtBeginDate()->setDate(QDate(2000, 1, 1));
    window->dtEndDate()->setDate(QDate(2099, 12, 31));
    window->BtnQuery()->click();
  }
};

Desk& TheDesk() {
  static Desk desk;
  return desk;
}

// Watches paint events of the preview: the first one once page 1 is complete
// (page 2 begun, or the preparation over) shows the first page; it has been
// painted when the next event of any kind arrives.
struct FirstPaint : QObject {
  report::TqdrReport* report = nullptr;
  QElapsedTimer clock;
  qint64 firstPage = -1, lastPage = -1;
  double cpuAtClick = 0, firstPageCpu = -1;  // ms of this thread
  bool painting = false;
  static double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (firstPage >= 0) return false;
    if (painting) {
      firstPage = clock.nsecsElapsed();
      firstPageCpu = ThreadCpuMs() - cpuAtClick;
      return false;
    }
    if (e->type() != QEvent::Paint) return false;
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || !w->window() || !dynamic_cast<engine::TqdrPreviewForm*>(w->window())) return false;
    engine::TqdrEngine* engine = engine::ReportEngine(*report);
    const int pages = engine::PreparedPages(*report)->PageCount();
    painting = pages > 1 || (pages == 1 && engine && !engine->Preparing());
    return false;
  }
};

void BM_PrintAllFirstPage(benchmark::State& state) {
  Desk& desk = TheDesk();
  report::TqdrReport& report = desk.window->SurveyPrint().QDReport();
  double first = 0, firstCpu = 0, last = 0;
  int pages = 0;
  for (auto _ : state) {
    FirstPaint watch;
    watch.report = &report;
    qApp->installEventFilter(&watch);
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      engine::TqdrEngine* engine = engine::ReportEngine(report);
      if (watch.firstPage < 0 || (engine && engine->Preparing())) return;
      watch.lastPage = watch.clock.nsecsElapsed();
      pages = engine::PreparedPages(report)->PageCount();
      poll.stop();
      for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<engine::TqdrPreviewForm*>(w) && w->isVisible()) w->close();
    });
    poll.start();
    watch.clock.start();
    watch.cpuAtClick = FirstPaint::ThreadCpuMs();
    desk.window->BtallPrint()->click();  // returns when the preview closes
    qApp->removeEventFilter(&watch);
    first += static_cast<double>(watch.firstPage) / 1e6;
    firstCpu += watch.firstPageCpu;
    last += static_cast<double>(watch.lastPage) / 1e6;
  }
  state.counters["first_page_ms"] = first / static_cast<double>(state.iterations());
  state.counters["first_page_cpu_ms"] = firstCpu / static_cast<double>(state.iterations());
  state.counters["all_pages_ms"] = last / static_cast<double>(state.iterations());
  state.counters["pages"] = pages;
}
BENCHMARK(BM_PrintAllFirstPage)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The preview and the print dialog remember per clerk: not in the user's settings.
  QTemporaryDir settings;
  qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
  QApplication application(argc, argv);
  report::InstallServices(engine::WindowServices());
  report::InstallFontSubstitutions();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TheDesk().window.reset();
  return 0;
}
