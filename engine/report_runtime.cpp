// The report runtime: store and engine behind the report's Prepare / ShowReport.
#include "engine/report_runtime.h"

#include <memory>

#include "core/error.h"
#include "engine/engine.h"
#include "engine/preview_pages.h"
#include "engine/printers.h"
#include "report/page.h"
#include "report/report.h"

namespace engine {
namespace {

// Keeps the report's prepared-pages store and engine together; pages_ is declared before engine_,
// so it is built first and is already constructed when the engine takes it in its constructor.
class ReportRuntime final : public report::TqdrReportRuntime {
 public:
  explicit ReportRuntime(report::TqdrReport& report)
      : report_(report), pages_(&report), engine_(report, pages_) {
    // The lambdas read the report's handler at each call, so a handler set or cleared after the
    // runtime exists still counts.
    engine_.OnBeforePrint = [this](report::TqdrComponent* c) {
      if (report_.OnBeforePrint) report_.OnBeforePrint(c);
    };
    engine_.OnAfterPrint = [this](report::TqdrComponent* c) {
      if (report_.OnAfterPrint) report_.OnAfterPrint(c);
    };
  }
  void ClearPages() override { pages_.ClearAll(); }
  bool BuildPages() override {
    // Re-bound on every build, so the engine sees the report's current handler, and none when it
    // was cleared.
    if (report_.OnManualBuild)
      engine_.OnManualBuild = [this](report::TqdrReportPage* page) { report_.OnManualBuild(page); };
    else
      engine_.OnManualBuild = nullptr;
    return engine_.BuildPages();
  }
  TqdrPreviewPages& Pages() { return pages_; }
  TqdrEngine& Engine() { return engine_; }

 private:
  report::TqdrReport& report_;
  TqdrPreviewPages pages_;
  TqdrEngine engine_;
};

ReportRuntime& RuntimeOf(report::TqdrReport& report) {
  // Every runtime is this engine's: a program installs no other.
  auto* runtime = dynamic_cast<ReportRuntime*>(report.Runtime());
  if (!runtime) throw core::Error("the report runs on another engine");
  return *runtime;
}

}  // namespace

TqdrPreviewPages* PreparedPages(report::TqdrReport& report) {
  return &RuntimeOf(report).Pages();
}

TqdrEngine* ReportEngine(report::TqdrReport& report) {
  return &RuntimeOf(report).Engine();
}

std::unique_ptr<report::TqdrReportRuntime> NewReportRuntime(report::TqdrReport& report) {
  return std::make_unique<ReportRuntime>(report);
}

report::TqdrServices ReportServices(std::shared_ptr<report::TqdrReportWindows> windows) {
  report::TqdrServices services;
  // The runtime factory is stored as a plain function.
  services.newRuntime = NewReportRuntime;
  services.windows = std::move(windows);
  services.defaultPaper = CurrentDefaultPaper;
  return services;
}

}  // namespace engine
