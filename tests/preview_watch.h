// Tests that watch a program show its report: the installed report services
// get windows whose preview calls the test instead.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "engine/preview_pages.h"
#include "engine/report_runtime.h"
#include "report/services.h"

namespace testutil {

struct PreviewWatch {
  std::function<void(report::TqdrReport&, engine::TqdrPreviewPages&)> show;
  std::function<void(report::TqdrReport&)> close;  // empty: closing does nothing
};

// Shows and closes previews through `watch` from now on, the progress window
// staying the program's; an empty watch restores the windows the test
// program installed.
inline void WatchPreview(PreviewWatch watch) {
  class Watched : public report::TqdrReportWindows {
   public:
    Watched(std::shared_ptr<report::TqdrReportWindows> own, PreviewWatch watch)
        : own_(std::move(own)), watch_(std::move(watch)) {}
    void ShowPreview(report::TqdrReport& r) override {
      if (watch_.show) watch_.show(r, *engine::PreparedPages(r));
    }
    void ClosePreview(report::TqdrReport& r) override {
      if (watch_.close) watch_.close(r);
    }
    std::unique_ptr<report::TqdrProgressWindow> NewProgressWindow() override {
      return own_->NewProgressWindow();
    }

   private:
    std::shared_ptr<report::TqdrReportWindows> own_;
    PreviewWatch watch_;
  };
  static const std::shared_ptr<report::TqdrReportWindows> own = report::Windows();
  report::TqdrServices services = report::Services();
  services.windows = watch.show || watch.close ? std::make_shared<Watched>(own, std::move(watch))
                                               : own;
  report::InstallServices(std::move(services));
}

}  // namespace testutil
