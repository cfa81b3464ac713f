// Printing survey forms: the rows re-read from VW_BA_CYBRDC into qryQr3Print,
// the print template loaded into QDReport with the hospital's and the
// clerk's names, then shown in the preview (window) or printed (batch mode).
#pragma once

#include <memory>
#include <string>

#include "app/working_folders.h"

namespace platform {
class DbQuery;
class DbSession;
}  // namespace platform
namespace report {
class TqdrDBDataset;
class TqdrMessageBoxes;
class TqdrQuerySource;
class TqdrReport;
class TqdrSessionConnection;
}  // namespace report

namespace app {

inline constexpr const char* kSurveyTemplate = kPrintTemplate;

// The report library's message boxes shown through the application's messages
// (app/messages.h): the programs' report services hand them down.
std::shared_ptr<report::TqdrMessageBoxes> NewReportMessageBoxes();
inline constexpr const char* kNoTemplateMessage =
    "[医院出院病人调查表(病案).QR3]打印模板不存在，请和管理员联系！";
inline constexpr const char* kPrintFailedMessage = "打印失败，请重试或者联系管理员！";
inline constexpr const char* kNothingToPrintMessage = "没有可打印的病案记录，请先查询！";

class TSurveyPrint {
 public:
  explicit TSurveyPrint(platform::DbSession& session);
  ~TSurveyPrint();
  TSurveyPrint(const TSurveyPrint&) = delete;
  TSurveyPrint& operator=(const TSurveyPrint&) = delete;

  platform::DbQuery& qryQr3Print() const { return *qryQr3Print_; }
  report::TqdrReport& QDReport() const { return *report_; }

  // Mode "0": the record `recordNo` only; any other mode every row of the view.
  // Database errors are raised.
  void OpenRows(const std::string& recordNo, const std::string& mode);
  // The name the preview's save and export dialogs suggest for these forms.
  void SetFileBaseName(std::string name) { fileBaseName_ = std::move(name); }
  // Number of rows 全部打印 would print, without fetching them.
  int CountAllRows();
  // Whether the print template is found (current folder, user's folder,
  // installed templates: FindPrintTemplate).
  static bool TemplateExists();
  // Loads the template and fills its named memos; raises when the template
  // is damaged or lacks one of them.
  void LoadTemplate();

 private:
  platform::DbSession& session_;
  // SQL datasets of the templates run on a read-only session of the same
  // database, opened when a template first needs it.
  std::unique_ptr<platform::DbSession> readSession_;
  std::unique_ptr<report::TqdrSessionConnection> connection_;
  std::unique_ptr<platform::DbQuery> qryQr3Print_;
  std::unique_ptr<report::TqdrQuerySource> source_;
  std::unique_ptr<report::TqdrDBDataset> dataset_;  // QDDBBRXX
  std::unique_ptr<report::TqdrReport> report_;      // QDReport
  std::string fileBaseName_;
};

// After the design template `designPath` was saved in the designer: printing
// reads the print template, a file of its own, so the clerk is asked whether
// the saved design replaces it (or becomes it, when there is none); the
// question names the file written (PrintTemplateTarget: the user's folder in
// place of a read-only installed template). Nothing is asked when both are the
// same file or hold the same bytes. The copy is written through a temporary
// file; a failure is shown and leaves the old file.
void OfferDesignForPrinting(const std::string& designPath);

// 单个打印 / 全部打印 in the window: rows, template, preview and print dialog,
// with the missing-template and print-failure messages. No rows: says so and
// prints nothing.
void PrintSurveyForms(TSurveyPrint& print, const std::string& recordNo, const std::string& mode);

}  // namespace app
