// Undo history as template snapshots, atomic saving, selection by name.
#include "designer/design_document.h"

#include <algorithm>
#include <sstream>

#include "core/atomic_file.h"
#include "core/error.h"
#include "designer/design_edits.h"
#include "designer/designer_texts.h"
#include "report/page.h"
#include "report/report.h"

namespace designer {

// The first state is the report as it was handed over, with no description. It is also taken as
// the saved template, so Modified() starts false and Undo has nothing to go back to.
TqdrDesignDocument::TqdrDesignDocument(report::TqdrReport& report, std::string fileName)
    : report_(report), fileName_(std::move(fileName)) {
  states_.push_back({Snapshot(), {}});
  historyBytes_ = states_.back().bytes.size();
  savedBytes_ = states_.back().bytes;
}

std::string TqdrDesignDocument::Snapshot() const {
  std::ostringstream out;
  report_.SaveToStream(out, true, false);
  return std::move(out).str();
}

void TqdrDesignDocument::Load(const std::string& bytes) {
  std::istringstream in(bytes);
  report_.LoadFromStream(in);
  if (OnReloaded) OnReloaded();
}

void TqdrDesignDocument::Notify() {
  if (OnChanged) OnChanged();
}

void TqdrDesignDocument::Change(const std::string& what, const std::function<void()>& change) {
  try {
    // Band places are taken before the change so KeepBandsApart can push down the bands below one
    // whose height the change altered. On any exception the current state's bytes are loaded back
    // and listeners are told before rethrowing, so the history stays as it was.
    const std::vector<TqdrBandPlace> bands = BandPlaces(report_);
    change();
    KeepBandsApart(report_, bands);
  } catch (...) {
    Load(states_[current_].bytes);
    Notify();
    throw;
  }
  std::string after = Snapshot();
  // When the serialized template matches the current state byte for byte, no step is added, but
  // listeners are still notified.
  if (after == states_[current_].bytes) {
    Notify();
    return;
  }
  // The redo branch (states after current_) is discarded and its bytes are subtracted first, so
  // historyBytes_ stays the sum of the bytes of all held states.
  for (size_t i = current_ + 1; i < states_.size(); ++i) historyBytes_ -= states_[i].bytes.size();
  states_.resize(current_ + 1);
  historyBytes_ += after.size();
  states_.push_back({std::move(after), what});
  current_ = states_.size() - 1;
  TrimHistory();
  Notify();
}

void TqdrDesignDocument::TrimHistory() {
  // Keeps at least the state before the last change.
  size_t drop = 0;
  // The drop + 2 bound means that with 5 states at most 3 are dropped, leaving the new state and
  // the one before it. current_ is the last index here, so subtracting drop cannot underflow.
  while (historyBytes_ > historyBudget_ && drop + 2 < states_.size()) {
    historyBytes_ -= states_[drop].bytes.size();
    ++drop;
  }
  if (drop == 0) return;
  states_.erase(states_.begin(), states_.begin() + static_cast<std::ptrdiff_t>(drop));
  current_ -= drop;
}

const std::string& TqdrDesignDocument::UndoText() const {
  // A step's text is the what of the current state, because each state records the change that led
  // to it; RedoText reads the next state's. The static empty string lets both return a reference
  // when there is no step.
  static const std::string none;
  return CanUndo() ? states_[current_].what : none;
}

const std::string& TqdrDesignDocument::RedoText() const {
  static const std::string none;
  return CanRedo() ? states_[current_ + 1].what : none;
}

void TqdrDesignDocument::Undo() {
  if (!CanUndo()) return;
  --current_;
  Load(states_[current_].bytes);
  Notify();
}

void TqdrDesignDocument::Redo() {
  if (!CanRedo()) return;
  ++current_;
  Load(states_[current_].bytes);
  Notify();
}

void TqdrDesignDocument::Save(const std::string& fileName) {
  const std::string target = fileName.empty() ? fileName_ : fileName;
  if (target.empty()) throw core::Error(Text("dsNoFileName"));
  // Save writes the bytes of the current step rather than a new snapshot. fileName_ and
  // savedBytes_ change only after Commit returned, so a failed save keeps the old target and
  // leaves Modified() unchanged.
  const std::string& bytes = states_[current_].bytes;
  try {
    core::AtomicFile file(target);
    file.Write(bytes.data(), bytes.size());
    file.Commit();
  } catch (const core::Error& e) {
    throw core::Error(Text("dsSaveFailed") + ": " + e.what());
  }
  fileName_ = target;
  savedBytes_ = bytes;
  Notify();
}

void TqdrDesignDocument::Open(const std::string& fileName) {
  // The snapshot taken before loading lets a failed load restore the report. Restart runs only
  // when the load succeeded.
  const std::string before = Snapshot();
  try {
    report_.LoadFromFile(fileName);
  } catch (...) {
    Load(before);
    throw;
  }
  Restart(fileName);
}

std::string TqdrDesignDocument::EmptyTemplate() {
  // A separate report with one page named Page1, serialized with the same flags as Snapshot, so it
  // compares equal to what Snapshot gives after loading.
  report::TqdrReport fresh;
  NewPage(fresh)->SetName("Page1");
  std::ostringstream out;
  fresh.SaveToStream(out, true, false);
  return std::move(out).str();
}

void TqdrDesignDocument::NewReport() {
  const std::string before = Snapshot();
  try {
    std::istringstream in(EmptyTemplate());
    report_.LoadFromStream(in);
  } catch (...) {
    Load(before);
    throw;
  }
  Restart({});
}

void TqdrDesignDocument::Restart(const std::string& fileName) {
  // Restart discards all history, the selection and the page index. OnReloaded is called before
  // Notify because every component pointer may now be stale.
  fileName_ = fileName;
  states_.assign(1, State{Snapshot(), {}});
  current_ = 0;
  historyBytes_ = states_.back().bytes.size();
  savedBytes_ = states_.back().bytes;
  selection_.clear();
  pageIndex_ = 0;
  if (OnReloaded) OnReloaded();
  Notify();
}

void TqdrDesignDocument::MarkSaved() {
  savedBytes_ = states_[current_].bytes;
  Notify();
}

void TqdrDesignDocument::Reload() {
  Load(states_[current_].bytes);
  Notify();
}

void TqdrDesignDocument::RevertToSaved() {
  // Loads only when the template differs from the saved bytes; neither the history nor the
  // listeners are touched.
  if (Snapshot() != savedBytes_) Load(savedBytes_);
}

namespace {
// The report itself has no name of its own in the template.
const std::string kReportMark = "\x01report";
}  // namespace

bool TqdrDesignDocument::ShowAndSelect(report::TqdrComponent* object) {
  if (!object) return false;
  // Climbs parents to the page that holds the object. An object on no report page leaves the page
  // shown as it is and returns false.
  const report::TqdrComponent* page = object;
  while (page && !page->AsPage()) page = page->Parent();
  const std::vector<report::TqdrReportPage*> pages = Pages();
  const auto at = std::find(pages.begin(), pages.end(), page);
  const bool shown = at != pages.end() && at - pages.begin() != pageIndex_;
  if (shown) SetPageIndex(static_cast<int>(at - pages.begin()));  // clears the selection
  if (object->AsPage())
    ClearSelection();  // a page shows its own properties when nothing is selected
  else
    Select({object});
  return shown;
}

// Names are resolved again on every call, so objects recreated by undo are found; names that
// FindObject no longer resolves are dropped from the result.
std::vector<report::TqdrComponent*> TqdrDesignDocument::Selection() const {
  std::vector<report::TqdrComponent*> out;
  for (const std::string& name : selection_) {
    if (name == kReportMark) {
      out.push_back(&report_);
      continue;
    }
    if (report::TqdrComponent* c = report_.FindObject(name)) out.push_back(c);
  }
  return out;
}

// Meeting the report replaces any names gathered so far and ends the loop, so the report is always
// selected alone. Null and unnamed objects are skipped and cannot be selected. Listeners hear only
// of real changes.
void TqdrDesignDocument::Select(const std::vector<report::TqdrComponent*>& objects) {
  std::vector<std::string> names;
  for (report::TqdrComponent* c : objects) {
    if (c == &report_) {
      names.assign(1, kReportMark);
      break;
    }
    if (c && !c->Name().empty()) names.push_back(c->Name());
  }
  if (names == selection_) return;
  selection_ = std::move(names);
  Notify();
}

// Only report pages count, in the report's object order; PageIndex indexes this list.
std::vector<report::TqdrReportPage*> TqdrDesignDocument::Pages() const {
  std::vector<report::TqdrReportPage*> pages;
  for (report::TqdrComponent* c : report_.Objects())
    if (auto* p = dynamic_cast<report::TqdrReportPage*>(c)) pages.push_back(p);
  return pages;
}

void TqdrDesignDocument::SetPageIndex(int index) {
  if (index == pageIndex_) return;
  pageIndex_ = index;
  selection_.clear();
  Notify();
}

report::TqdrReportPage* TqdrDesignDocument::CurrentPage() const {
  const std::vector<report::TqdrReportPage*> pages = Pages();
  if (pages.empty()) return nullptr;
  // An index out of range is clamped: pageIndex_ 5 with 3 pages shows page 2, and a negative index
  // shows page 0.
  const int i = std::clamp(pageIndex_, 0, static_cast<int>(pages.size()) - 1);
  return pages[static_cast<size_t>(i)];
}

}  // namespace designer
