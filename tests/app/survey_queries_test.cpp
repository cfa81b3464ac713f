// SQL datasets in the survey program's templates run on a read-only session
// of the program's database, and its fields carry the statistics columns'
// titles as display labels (what the designer's wizard uses as captions).
#include <gtest/gtest.h>

#include "app/data_module.h"
#include "app/survey_print.h"
#include "core/error.h"
#include "demo_fixture.h"
#include "report/collections.h"
#include "report/dataset.h"
#include "report/query.h"
#include "report/report.h"

namespace {

class SurveyQueriesTest : public DemoDatabaseTest {};

TEST_F(SurveyQueriesTest, TemplateQueriesReadTheProgramsDatabaseOnly) {
  app::OpenDatabase();
  app::TSurveyPrint print(app::DataModule().DBHis);
  report::TqdrReport& rep = print.QDReport();
  ASSERT_NE(rep.QueryConnection(), nullptr);
  auto* query = new report::TqdrQuery(&rep);  // owned by the report
  query->SetName("Rows");
  query->SetSqlText("select BAH000, ZYCS00, XM0000 from VW_BA_CYBRDC");
  query->Open();
  std::vector<std::string> fields;
  query->GetFieldList(fields);
  EXPECT_EQ(fields, (std::vector<std::string>{"BAH000", "ZYCS00", "XM0000"}));
  EXPECT_EQ(query->DisplayLabel("ZYCS00"), "住院次数");
  EXPECT_EQ(query->DisplayLabel("bah000"), "病案号");
  EXPECT_EQ(query->DisplayLabel("XM0000"), "") << "no title: the wizard shows the name";
  query->Close();
  // The print dataset carries the same titles.
  print.OpenRows("", "1");
  report::TqdrDataSet* rows = report::FindDataSetComponent("QDDBBRXX", &rep);
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->DisplayLabel("ZYCS00"), "住院次数");
  // A statement that writes never reaches the database.
  query->SetSqlText("delete from XT_BMBM00");
  EXPECT_THROW(query->Open(), core::Error);
  platform::DbQuery count(app::DataModule().DBHis);
  count.AddSql("select count(*) as N from XT_BMBM00");
  count.Open();
  EXPECT_GT(count.FieldByName("N").AsInteger(), 0);
}

}  // namespace
