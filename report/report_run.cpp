// Running a report: preparation with the template restored afterwards,
// showing it in the preview, and the runtime (store, engine) that the
// program's services make.
#include <QTimer>
#include <sstream>

#include "core/error.h"
#include "report/collections.h"
#include "report/options.h"
#include "report/query.h"
#include "report/report.h"
#include "report/resources.h"
#include "report/services.h"
#include "script/messages.h"
#include "script/script.h"
#include "script/statement.h"

namespace report {

TqdrReportRuntime* TqdrReport::Runtime() {
  if (!runtime_) {
    if (!Services().newRuntime) throw core::Error(Resources().Lookup("clNoEngine"));
    runtime_ = Services().newRuntime(*this);
  }
  return runtime_.get();
}

bool TqdrReport::Prepare(bool clearPrevious) {
  CheckNotRunning("prepare");
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  } depth(runDepth_);
  TqdrReportRuntime* runtime = Runtime();
  if (clearPrevious) runtime->ClearPages();
  ClearErrors();
  terminated_ = false;
  bool result = false;
  // A query kept in the template is one of the report's datasets even when
  // the template's list does not name it (a file written by hand).
  for (TqdrComponent* c : AllObjects())
    if (auto* query = dynamic_cast<TqdrQuery*>(c); query && !datasets_->Find(query))
      datasets_->AddDataSet(query);
  for (int i = 0; i < datasets_->Count(); ++i) {
    TqdrDatasetItem* item = datasets_->Items(i);
    // An item without a name comes from a damaged file, reported when it was read.
    if (!item->DataSet() && !item->DataSetName().empty())
      AddError(sq::FormatMessage(Resources().Lookup("clDSNotExist"), item->DataSetName()));
  }
  if (errors_.empty()) {
    const bool restore = engineOptions_->RestoreAfterRun();
    std::stringstream saved;
    if (restore) SaveToStream(saved, true, false);
    try {
      if (OnBeginDoc) OnBeginDoc(this);
      if (PrepareScript()) {
        if (script_->Statement().Count() > 0) script_->Execute();
        if (runtime->BuildPages()) {
          if (OnEndDoc) OnEndDoc(this);
          result = true;
        } else {
          Windows()->ClosePreview(*this);
        }
      }
    } catch (const std::exception& e) {
      AddError(core::MessageOf(e));
    }
    if (restore) {
      const std::vector<std::string> errors = errors_;
      restoring_ = true;
      try {
        LoadFromStream(saved);
      } catch (const std::exception& e) {
        AddError(core::MessageOf(e));
      }
      restoring_ = false;
      for (const std::string& e : errors) AddError(e);
    }
  }
  if (!errors_.empty()) {
    result = false;
    ShowErrorMessage(Resources().Lookup("clErrors") + "\r\n" + ErrorsText());
  }
  return result;
}

void TqdrReport::ShowReport(bool clearPrevious) {
  if (clearPrevious) Runtime()->ClearPages();
  if (!oldStyleProgress_) {
    // Prepared from the preview's own event loop, so the window fills page by page.
    // A window closed within the delay may have freed the report by then.
    const uint32_t serial = LiveSerial();
    QTimer::singleShot(50, [this, serial] {
      if (core::IsAlive(serial)) Prepare(false);
    });
    ShowPrepared();
    return;
  }
  if (Prepare(false)) ShowPrepared();
}

void TqdrReport::ShowPrepared() {
  Runtime();
  if (OnPreview) OnPreview(this);
  Windows()->ShowPreview(*this);
}

}  // namespace report
