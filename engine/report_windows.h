// The windows a report opens: its preview window and its progress window.
// Each program links exactly one definition: the preview library gives the
// real windows; headless programs (qdr, survey print) link engine_headless,
// which opens none, so they load no widget library.
#pragma once

#include <memory>

namespace report {
class TqdrReport;
class TqdrProgressWindow;
}  // namespace report

namespace engine {

class TqdrPreviewPages;

// Shows the prepared pages (modal or not, as the report's PreviewOptions say).
void ShowPreviewWindow(report::TqdrReport& report, TqdrPreviewPages& pages);
// Closes the window ShowPreviewWindow opened for `report`, if any.
void ClosePreviewWindow(report::TqdrReport& report);
// A progress window for preparing, exporting and printing; null where none shows.
std::unique_ptr<report::TqdrProgressWindow> NewProgressWindow();

}  // namespace engine
