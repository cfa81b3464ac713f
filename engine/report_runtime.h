// The run-time parts a report owns: its prepared pages store and its band
// engine (linked to each other), created on the report's first run. The
// windows it opens come from engine/report_windows.h.
#pragma once

#include <functional>

namespace report {
class TqdrReport;
}

namespace engine {

class TqdrEngine;
class TqdrPreviewPages;

// The report's store and engine (created on first use).
TqdrPreviewPages* PreparedPages(report::TqdrReport& report);
TqdrEngine* ReportEngine(report::TqdrReport& report);

// Replaces how prepared pages are shown and the shown window closed (tests
// that watch a program show its report); empty hooks restore the windows
// linked into the program.
struct TqdrPreviewHooks {
  std::function<void(report::TqdrReport&, TqdrPreviewPages&)> show;
  std::function<void(report::TqdrReport&)> close;
};
void SetPreviewHooks(TqdrPreviewHooks hooks);

}  // namespace engine
