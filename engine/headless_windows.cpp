// The report windows of a program without windows: nothing is shown, so
// preparing, exporting and printing run on without asking anyone.
#include "engine/report_windows.h"
#include "report/report.h"

namespace engine {

void ShowPreviewWindow(report::TqdrReport&, TqdrPreviewPages&) {}

void ClosePreviewWindow(report::TqdrReport&) {}

std::unique_ptr<report::TqdrProgressWindow> NewProgressWindow() {
  return nullptr;
}

}  // namespace engine
