// The report services of the programs with windows: the engine, the preview
// and progress windows, and the scripts' dialogs as modal windows.
#pragma once

#include <functional>
#include <memory>

#include "report/services.h"

namespace engine {

// Opens the report designer on a report; true when the user confirmed.
using TqdrDesignerCall = std::function<bool(report::TqdrReport& report)>;

// The preview window (preview_form.h) and the progress window
// (progress_window.h); the preview's edit buttons open `designer`.
class TqdrPreviewWindows : public report::TqdrReportWindows {
 public:
  explicit TqdrPreviewWindows(TqdrDesignerCall designer = {}) : designer_(std::move(designer)) {}
  void ShowPreview(report::TqdrReport& report) override;
  void ClosePreview(report::TqdrReport& report) override;
  std::unique_ptr<report::TqdrProgressWindow> NewProgressWindow() override;
  const TqdrDesignerCall& Designer() const { return designer_; }

 private:
  TqdrDesignerCall designer_;
};

// The engine, the preview windows with `designer` behind their edit buttons
// (empty: pages cannot be edited in a designer), and the scripts' dialogs as
// windows. The programs with windows start from these (designer::WindowServices).
report::TqdrServices WindowServices(TqdrDesignerCall designer = {});

// The designer of the installed preview windows; empty when there is none.
TqdrDesignerCall PreviewDesigner();

}  // namespace engine
