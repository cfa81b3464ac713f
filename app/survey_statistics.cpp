// The statistics run: definition, template extraction, procedure call.
#include "app/survey_statistics.h"

#include <QDir>

#include "app/data_module.h"
#include "app/working_folders.h"
#include "core/text_util.h"
#include "platform/db/db_query.h"

namespace app {
namespace {

// Text inside a quoted SQL literal: quotes doubled.
std::string Quoted(const std::string& s) {
  std::string out;
  for (char c : s) {
    out.push_back(c);
    if (c == '\'') out.push_back('\'');
  }
  return out;
}

}  // namespace

bool IsPlainTemplateName(const std::string& name) {
  return !name.empty() && name.find_first_of("/\\") == std::string::npos &&
         name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}

TStatisticsOutcome RunSurveyStatistics(platform::DbQuery& q, const TSurveySelection& selection,
                                       const std::function<void(int)>& progress,
                                       std::string& detail) {
  const std::string reportName = "首页报盘处理";
  progress(35);
  OpenQuery(
      q, {" SELECT BBMC00,BBLB00,BBLX00,BBMB00,MBMC00,SJLY00,XSSJY0,QSHS00,QSLS00,XSLS00,QSBT00 ",
          " FROM XT_BBMC00 WHERE BBMC00='" + reportName + "'"});
  if (q.RecordCount() == 0) {
    q.Close();
    return TStatisticsOutcome::soNoDefinition;
  }
  progress(45);
  (void)q.FieldByName("SJLY00").AsString();
  for (const char* name : {"QSHS00", "QSLS00", "QSBT00", "XSLS00"})
    (void)q.FieldByName(name).Value().ToInt32();
  progress(50);
  // The name comes from the database and becomes a path: it must stay inside Templet.
  const std::string templateName = q.FieldByName("MBMC00").AsString();
  if (!IsPlainTemplateName(templateName)) {
    q.Close();
    detail = "模板文件名 \"" + templateName + "\" 无效：不能含路径分隔符或 \"..\"";
    return TStatisticsOutcome::soFailed;
  }
  const std::string templet = WorkingFolder("Templet");
  QDir().mkpath(QString::fromUtf8(templet));
  q.FieldByName("BBMB00").SaveToFile(templet + templateName);
  progress(65);

  // The procedure call is parsed into bound parameters by the database layer.
  // The procedure takes the day after the range as eight digits; after
  // 9999-12-31 there is none, so the range then ends with that day's start.
  const QDate lastDay(9999, 12, 31);
  const QDate end = selection.to < lastDay ? selection.to.addDays(1) : lastDay;
  const std::string statement = "Exec SP_BA_SYBRDC '" + Quoted(selection.deptCode) + "','" +
                                Quoted(core::Trim(selection.recordNo)) + "','" +
                                selection.from.toString("yyyyMMdd").toStdString() + "','" +
                                end.toString("yyyyMMdd").toStdString() + "'";
  q.Close();
  q.ClearSql();
  q.AddSql(statement);
  try {
    q.Open();
  } catch (const std::exception& e) {
    q.Close();
    detail = e.what();
    return TStatisticsOutcome::soFailed;
  }
  return TStatisticsOutcome::soOk;
}

}  // namespace app
