// Copying a design for a preview run.
#include "designer/preview_copy.h"

#include <sstream>

#include "report/options.h"
#include "report/report.h"

namespace designer {

// The options, password and callbacks are set before LoadFromStream. Callbacks are assigned from
// the design, so the copy's events reach the same host handlers. An exception from the load leaves
// this function, and the unique_ptr then frees the partly built copy.
std::unique_ptr<report::TqdrReport> PreviewCopy(const report::TqdrReport& design,
                                                const std::string& templateBytes) {
  auto copy = std::make_unique<report::TqdrReport>();
  // Loading keeps these from the report object, not from the template.
  copy->SetEngineOptions(design.EngineOptions());
  copy->SetPreviewOptions(design.PreviewOptions());
  copy->SetIniFile(design.IniFile());
  copy->SetOldStyleProgress(design.OldStyleProgress());
  copy->SetShowProgress(design.ShowProgress());
  copy->SetStoreInDFM(design.StoreInDFM());
  copy->ReportOptions()->SetLastAcceptedPassword(design.ReportOptions()->LastAcceptedPassword());
  copy->OnPasswordRequest = design.OnPasswordRequest;
  copy->ReadMachineSetting = design.ReadMachineSetting;
  copy->OnConnection = design.OnConnection;
  copy->SetQueryConnection(design.QueryConnection());
  copy->OnFindComponent = design.OnFindComponent;
  copy->OnProgressStart = design.OnProgressStart;
  copy->OnProgress = design.OnProgress;
  copy->OnProgressStop = design.OnProgressStop;
  copy->OnPrintReport = design.OnPrintReport;
  copy->OnAfterPrintReport = design.OnAfterPrintReport;
  copy->OnPrintPage = design.OnPrintPage;
  copy->OnBeginDoc = design.OnBeginDoc;
  copy->OnEndDoc = design.OnEndDoc;
  copy->OnPreview = design.OnPreview;
  copy->OnBeforePrint = design.OnBeforePrint;
  copy->OnAfterPrint = design.OnAfterPrint;
  copy->OnManualBuild = design.OnManualBuild;
  // The template bytes are read through a string stream; the design object itself is not read from
  // at this point.
  std::istringstream in(templateBytes);
  copy->LoadFromStream(in);
  return copy;
}

}  // namespace designer
