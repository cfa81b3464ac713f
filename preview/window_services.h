// The report services of the programs with windows: the engine, the preview
// and progress windows, and the scripts' dialogs as modal windows.
#pragma once

#include <memory>

#include "report/services.h"

namespace engine {

// The preview window (preview_form.h) and the progress window (progress_window.h).
class TqdrPreviewWindows : public report::TqdrReportWindows {
 public:
  void ShowPreview(report::TqdrReport& report) override;
  void ClosePreview(report::TqdrReport& report) override;
  std::unique_ptr<report::TqdrProgressWindow> NewProgressWindow() override;
};

// What survey-window and qdrdesign install where they start.
report::TqdrServices WindowServices();

}  // namespace engine
