// What the program running reports supplies to the report library, installed
// once where the program starts: the band engine a report runs on, the
// windows it opens, the paper of the current printer, the scripts' dialogs,
// the library's message boxes.
// The library sits below the engine and the windows, so it reaches them only
// through these.
#pragma once

#include <functional>
#include <memory>

#include "report/report.h"

namespace sq {
class TsqDialogHost;
}

namespace report {

struct TqdrDefaultPaper;

// The windows a report opens. The default opens none: preparing, exporting
// and printing run on without asking anyone.
class TqdrReportWindows {
 public:
  virtual ~TqdrReportWindows() = default;
  // Shows the report's prepared pages (modal or not, as its PreviewOptions say).
  virtual void ShowPreview(TqdrReport&) {}
  // Closes the window ShowPreview opened for the report, if any.
  virtual void ClosePreview(TqdrReport&) {}
  // A progress window for preparing, exporting and printing; null where none shows.
  virtual std::unique_ptr<TqdrProgressWindow> NewProgressWindow() { return nullptr; }
};

struct TqdrServices {
  // Makes a report's prepared pages store and band engine on its first run;
  // empty: reports cannot be prepared (an error says so).
  std::function<std::unique_ptr<TqdrReportRuntime>(TqdrReport&)> newRuntime;
  // Null: no windows.
  std::shared_ptr<TqdrReportWindows> windows;
  // The paper TqdrReportPage::SetDefaults takes; empty: A4 portrait.
  std::function<TqdrDefaultPaper()> defaultPaper;
  // Where scripts' ShowMessage, MessageDlg, InputBox and InputQuery go
  // (shared with the script library, so a dialog showing while services are
  // installed again keeps its host); null: standard output, defaults kept.
  std::shared_ptr<sq::TsqDialogHost> scriptDialogs;
  // The library's message boxes (MessageBoxes()); null: the default, which
  // shows nothing and records them.
  std::shared_ptr<TqdrMessageBoxes> messageBoxes;
};

// Replaces the services (a program calls this once, before its first report).
void InstallServices(TqdrServices services);
const TqdrServices& Services();
// The installed windows, or the default that opens none. Shared, so that
// services installed while a window is open leave the caller's in place.
std::shared_ptr<TqdrReportWindows> Windows();
// The installed message boxes, or the default (MessageBoxes() is the same
// object). Shared like Windows(): code showing a box holds this while the
// box shows, so services installed meanwhile leave it in place.
std::shared_ptr<TqdrMessageBoxes> SharedMessageBoxes();

}  // namespace report
