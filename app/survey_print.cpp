// Survey form printing, shared by the window and batch mode.
#include "app/survey_print.h"

#include <QDir>
#include <QFileInfo>
#include <fstream>
#include <iterator>

#include "app/clerk_settings.h"
#include "app/his_globals.h"
#include "app/messages.h"
#include "app/survey_columns.h"
#include "app/working_folders.h"
#include "core/atomic_file.h"
#include "core/error.h"
#include "core/text_util.h"
#include "platform/db/db_query.h"
#include "platform/db/db_session.h"
#include "report/collections.h"
#include "report/db/query_source.h"
#include "report/db/session_connection.h"
#include "report/db_dataset.h"
#include "report/options.h"
#include "report/report.h"
#include "report/view.h"

namespace app {
namespace {

// A name that is missing, or that is not a memo, raises an error. LoadTemplate passes it on, and
// PrintSurveyForms turns it into the print-failure message.
void SetMemoText(report::TqdrReport& r, const char* name, const std::string& text) {
  auto* memo = dynamic_cast<report::TqdrCustomMemoView*>(r.FindObject(name));
  if (!memo) throw core::Error(std::string("Memo ") + name + " not found in the template");
  memo->SetText(text);
}

// The report library's error boxes shown through the application's messages.
class ReportBoxes : public report::TqdrMessageBoxes {
 public:
  // Both boxes share Show and differ only in the icon.
  void ErrorBox(const std::string& text, const std::string& caption) override {
    Show(text, caption, MessageIcon::Error);
  }
  void InfoBox(const std::string& text, const std::string& caption) override {
    Show(text, caption, MessageIcon::Information);
  }
  // The library's questions are yes/no ones; answers are the modal results 6 and 7.
  int ConfirmBox(const std::string& text, const std::string& caption, int) override {
    return app::ConfirmBox(text, caption) ? kModalYes : kModalNo;
  }

 private:
  static void Show(const std::string& text, const std::string& caption, MessageIcon icon) {
    MessageRequest r;
    r.text = text;
    r.caption = caption;
    r.icon = icon;
    MessageBox(r);
  }
  static constexpr int kModalYes = 6, kModalNo = 7;
};

}  // namespace

// Each call returns a new, independent instance.
std::shared_ptr<report::TqdrMessageBoxes> NewReportMessageBoxes() {
  return std::make_shared<ReportBoxes>();
}

// Members are built in the header's declaration order. The read session only receives its name
// here, and connection_ is made in the body because its lambda uses this object's members.
TSurveyPrint::TSurveyPrint(platform::DbSession& session)
    : session_(session),
      readSession_(std::make_unique<platform::DbSession>(session.AliasName() + "_read")),
      qryQr3Print_(std::make_unique<platform::DbQuery>(session)),
      source_(std::make_unique<report::TqdrQuerySource>(*qryQr3Print_)),
      dataset_(std::make_unique<report::TqdrDBDataset>()),
      report_(std::make_unique<report::TqdrReport>()) {
  dataset_->SetName("QDDBBRXX");
  dataset_->SetUserName("QDDBBRXX");
  dataset_->SetDataSet(source_.get());
  dataset_->SetCloseDataSource(false);
  report_->SetName("QDReport");
  // Reports (the designer's wizard among them) caption fields by the
  // statistics columns' titles.
  auto title = [](const std::string& field) -> std::string {
    for (const TSurveyColumn& c : SurveyColumns())
      if (core::EqualsNoCase(field, c.field)) return c.title;
    return {};
  };
  source_->FieldLabel = title;
  // The read session is opened on first use, with the main session's parameter lines, its base
  // folder and read-only mode. Later calls reuse it while it stays connected, and a failed Open is
  // tried again on the next call.
  connection_ = std::make_unique<report::TqdrSessionConnection>([this]() -> platform::DbSession& {
    if (!readSession_->Connected()) {
      for (const std::string& line : session_.Params()) readSession_->AddParamLine(line);
      readSession_->SetBaseDir(session_.BaseDir());
      readSession_->SetParam("OPEN MODE", "READ ONLY");
      readSession_->Open();
    }
    return *readSession_;
  });
  connection_->FieldLabel = title;
  report_->SetQueryConnection(connection_.get());
}

// Released before dataset_ and source_, which the report still refers to.
TSurveyPrint::~TSurveyPrint() {
  report_.reset();  // its datasets list refers to QDDBBRXX
}

// Closing and clearing first keeps the previous statement and parameters from carrying over. Mode
// "0" binds recordNo as a parameter instead of pasting it into the SQL.
void TSurveyPrint::OpenRows(const std::string& recordNo, const std::string& mode) {
  platform::DbQuery& q = *qryQr3Print_;
  q.Close();
  q.ClearSql();
  q.ClearParams();
  if (mode == "0") {
    q.AddSql("select  * from VW_BA_CYBRDC where BAH000=:lvzyid00 order by BAH000");
    q.SetParam("lvzyid00", recordNo);
  } else {
    q.AddSql("select  * from VW_BA_CYBRDC order by BAH000");
  }
  q.Open();
}

// This uses the same query as OpenRows and closes it when done. Calling it after OpenRows drops
// the rows that printing would use.
int TSurveyPrint::CountAllRows() {
  platform::DbQuery& q = *qryQr3Print_;
  q.Close();
  q.ClearSql();
  q.ClearParams();
  q.AddSql("select count(*) as N from VW_BA_CYBRDC");
  q.Open();
  // No result row gives 0 instead of reading a field from an empty set.
  const int n = q.RecordCount() > 0 ? q.FieldByName("N").AsInteger() : 0;
  q.Close();
  return n;
}

bool TSurveyPrint::TemplateExists() {
  return !FindPrintTemplate().empty();
}

// The file comes from FindPrintTemplate; PrintSurveyForms checks TemplateExists before calling
// this.
void TSurveyPrint::LoadTemplate() {
  report::TqdrReport& r = *report_;
  r.LoadFromFile(FindPrintTemplate());
  // The template also names QDDBBRXX as the report's own dataset, which would
  // run the whole report once per row over the band that already walks them.
  r.SetDataSet(nullptr);
  const std::string& hospital = Globals().HospitalName;
  // Memo_jgdm is always blanked, and the hospital name appears both in the title and in Memo_yymc.
  SetMemoText(r, "Memo_HospitalName", hospital + "出院病人调查表");
  SetMemoText(r, "Memo_jgdm", "");
  SetMemoText(r, "Memo_yymc", hospital);
  SetMemoText(r, "Memo_tbr", Globals().OperatorName);
  r.PrintOptions()->SetShowDialog(true);
  // The preview and the print dialog remember per clerk.
  r.SetIniFile(ClerkStoreName(Globals().UserBadgeNo));
  // The name stays empty unless SetFileBaseName was called before.
  r.SetFileBaseName(fileBaseName_);
}

// Nothing is asked when the design is the print template itself, when the design cannot be read,
// or when the bytes already match. Otherwise the clerk is asked, with No as the default answer,
// before the bytes are copied to PrintTemplateTarget.
void OfferDesignForPrinting(const std::string& designPath) {
  const std::string found = FindPrintTemplate();
  const QFileInfo design(QString::fromStdString(designPath)), print(QString::fromStdString(found));
  // Canonical paths resolve links. The found check keeps a missing template, whose canonical path
  // is empty, from matching.
  if (!found.empty() && design.canonicalFilePath() == print.canonicalFilePath()) return;
  // Reads the whole file as raw bytes. It fails when the file cannot be opened or the read goes
  // bad, and an empty file counts as read.
  auto read = [](const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
  };
  std::string bytes, printed;
  if (!read(designPath, bytes)) return;  // nothing readable to offer
  if (!found.empty() && read(found, printed) && printed == bytes) return;
  // An empty target means no writable place exists, so only the error box is shown.
  const std::string target = PrintTemplateTarget(found);
  if (target.empty()) {
    ShowErrorBox(std::string("打印模板 ") + found + " 只读，不能用新的设计替换它，请和管理员联系！");
    return;
  }
  MessageRequest r;
  r.caption = "提示";
  r.icon = MessageIcon::Question;
  r.buttons = MessageButtons::YesNo;
  r.defaultNo = true;  // the print template is replaced only on a deliberate Yes
  r.text = std::string("设计已保存。单个打印和全部打印使用打印模板 [") + kSurveyTemplate + "]，" +
           (found.empty() ? "是否把新的设计保存为打印模板？" : "是否用新的设计替换它？");
  // A target that differs from found means the found file is read-only and stays as it is; the
  // message says so.
  if (!found.empty() && target != found) r.text += "\n原打印模板 " + found + " 只读，不会改动。";
  r.text += "\n将写入：" + target;
  // Any answer other than Yes, including closing the box, leaves every file untouched.
  if (MessageBox(r) != MessageAnswer::Yes) return;
  try {
    const QString folder = QFileInfo(QString::fromStdString(target)).absolutePath();
    if (!QDir().mkpath(folder)) throw core::Error("Cannot create folder " + folder.toStdString());
    // Written under a temporary name and renamed on Commit, so a failure leaves the old print
    // template in place.
    core::AtomicFile out(target);
    out.Write(bytes.data(), bytes.size());
    out.Commit();
  } catch (const std::exception& e) {
    ShowErrorBox(std::string("保存打印模板失败：") + e.what());
  }
}

// Rows are opened first, then the template is checked, then it is loaded and shown. A failure in
// the load or the preview shows one generic message, and the exception's text is not shown.
void PrintSurveyForms(TSurveyPrint& print, const std::string& recordNo, const std::string& mode) {
  print.OpenRows(recordNo, mode);
  if (print.qryQr3Print().RecordCount() == 0) {
    MessageRequest r;
    r.text = kNothingToPrintMessage;
    r.caption = "提示";
    r.icon = MessageIcon::Information;
    MessageBox(r);
    return;
  }
  // Checked after the rows, so an empty selection reports that there is nothing to print even when
  // the template is also missing.
  if (!TSurveyPrint::TemplateExists()) {
    MessageRequest r;
    r.text = kNoTemplateMessage;
    r.caption = kAppTitle;
    MessageBox(r);
    return;
  }
  try {
    print.LoadTemplate();
    print.QDReport().ShowReport(true);
  } catch (const std::exception&) {
    MessageRequest r;
    r.text = kPrintFailedMessage;
    r.caption = "提示";
    r.icon = MessageIcon::Information;
    MessageBox(r);
  }
}

}  // namespace app
