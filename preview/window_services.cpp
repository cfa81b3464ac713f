// The report services of the programs with windows.
#include "preview/window_services.h"

#include "engine/report_runtime.h"
#include "preview/preview_form.h"
#include "preview/progress_window.h"
#include "preview/script_dialogs.h"

namespace engine {

void TqdrPreviewWindows::ShowPreview(report::TqdrReport& report) {
  // Shows the preview window over the report's prepared pages; PreparedPages' result is
  // dereferenced without a check.
  ShowPreviewWindow(report, *PreparedPages(report));
}

void TqdrPreviewWindows::ClosePreview(report::TqdrReport& report) {
  ClosePreviewWindow(report);
}

std::unique_ptr<report::TqdrProgressWindow> TqdrPreviewWindows::NewProgressWindow() {
  return std::make_unique<TqdrProgress>();
}

// Starts from ReportServices with the preview windows installed, then replaces the script dialogs
// with the windowed ones.
report::TqdrServices WindowServices(TqdrDesignerCall designer) {
  report::TqdrServices services =
      ReportServices(std::make_shared<TqdrPreviewWindows>(std::move(designer)));
  services.scriptDialogs = NewScriptDialogs();
  return services;
}

TqdrDesignerCall PreviewDesigner() {
  // Gives an empty call when the installed windows are not TqdrPreviewWindows or none are
  // installed.
  const auto* windows = dynamic_cast<const TqdrPreviewWindows*>(report::Windows().get());
  return windows ? windows->Designer() : TqdrDesignerCall();
}

}  // namespace engine
