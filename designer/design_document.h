// The designer's document: the report being designed, its file, the undo
// history and the selection. Every change runs through Change(), which keeps
// the template bytes before and after it; undo and redo load those bytes back.
// Component pointers do not survive an undo, so the selection is kept by name.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace report {
class TqdrComponent;
class TqdrReport;
class TqdrReportPage;
}  // namespace report

namespace designer {

class TqdrDesignDocument {
 public:
  // Designs `report` as it is now; `fileName` is where Save writes (may be empty).
  TqdrDesignDocument(report::TqdrReport& report, std::string fileName);
  TqdrDesignDocument(const TqdrDesignDocument&) = delete;
  TqdrDesignDocument& operator=(const TqdrDesignDocument&) = delete;

  report::TqdrReport& Report() const { return report_; }
  const std::string& FileName() const { return fileName_; }

  // Runs `change` as one undoable step described by `what`. A change that
  // leaves the template bytes as they were adds no step. When `change` throws,
  // the report is put back as it was and the error goes on to the caller.
  void Change(const std::string& what, const std::function<void()>& change);
  bool CanUndo() const { return current_ > 0; }
  bool CanRedo() const { return current_ + 1 < states_.size(); }
  const std::string& UndoText() const;
  const std::string& RedoText() const;
  void Undo();
  void Redo();
  // Steps held; the oldest are dropped when the history passes its byte budget.
  size_t StepCount() const { return states_.size() - 1; }
  static constexpr size_t kHistoryBudget = 256u << 20;
  void SetHistoryBudget(size_t bytes) { historyBudget_ = bytes; }

  // Whether the template differs from the last one saved (or opened).
  bool Modified() const { return states_[current_].bytes != savedBytes_; }
  // The template as the serializer writes it now.
  std::string Snapshot() const;
  // Writes the template to `fileName` (empty: FileName()) through a temporary
  // file in the same folder, renamed into place when complete; raises
  // core::Error with the reason when any step fails, leaving the old file.
  void Save(const std::string& fileName = {});
  // Loads another template file into the report and starts afresh: its name,
  // an empty history, nothing selected, the first page. Raises the load's
  // error with the report put back as it was.
  void Open(const std::string& fileName);
  // Replaces the report by an empty one (one A4 page, 10 mm margins) without
  // a file name, and starts afresh as Open does.
  void NewReport();
  // The template NewReport loads.
  static std::string EmptyTemplate();
  // Takes the template as it is now for the saved one without writing (a
  // design confirmed into its caller).
  void MarkSaved();
  // Loads the template of the current step again (after something outside
  // the history touched the report, such as a preview run).
  void Reload();
  // Puts the report back as it was last saved (or opened).
  void RevertToSaved();

  // Selection, by name; objects that no longer exist are skipped. The report
  // itself is selected alone.
  std::vector<report::TqdrComponent*> Selection() const;
  void Select(const std::vector<report::TqdrComponent*>& objects);
  void ClearSelection() { Select({}); }
  // Shows the page `object` is on and selects it (a page: shown, nothing
  // selected); true when the page shown changed.
  bool ShowAndSelect(report::TqdrComponent* object);
  const std::vector<std::string>& SelectedNames() const { return selection_; }
  // The report page shown (index among the report's report pages).
  int PageIndex() const { return pageIndex_; }
  void SetPageIndex(int index);
  report::TqdrReportPage* CurrentPage() const;
  std::vector<report::TqdrReportPage*> Pages() const;

  // Told after every change, undo, redo, save and selection change.
  std::function<void()> OnChanged;
  // Told after the objects were replaced (undo and redo): pointers are stale.
  std::function<void()> OnReloaded;

 private:
  struct State {
    std::string bytes;
    std::string what;  // the change that led to this state
  };
  void Load(const std::string& bytes);
  // A new history from the report as it is now, saved as `fileName`.
  void Restart(const std::string& fileName);
  void Notify();
  void TrimHistory();

  report::TqdrReport& report_;
  std::string fileName_;
  std::vector<State> states_;
  size_t current_ = 0;
  size_t historyBytes_ = 0;
  size_t historyBudget_ = kHistoryBudget;
  std::string savedBytes_;
  std::vector<std::string> selection_;
  int pageIndex_ = 0;
};

}  // namespace designer
