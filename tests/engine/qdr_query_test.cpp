// Templates that keep their SQL: qdr render runs a template's query datasets
// on the --sqlite database it opened read-only, says when a template needs a
// database, and never lets a template's statement write.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <string>

#include "core/error.h"
#include "platform/db/db_session.h"
#include "qdr_process.h"
#include "report/band.h"
#include "report/collections.h"
#include "report/page.h"
#include "report/query.h"
#include "report/report.h"
#include "report/view.h"

namespace {

class QdrQueryTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    db_ = Path("people.db");
    std::ofstream{db_};
    platform::DbSession s("fill");
    s.SetParam("DATABASE NAME", db_);
    s.Open();
    s.Run("CREATE TABLE P (ID INTEGER, NAME VARCHAR(20))");
    s.Run("INSERT INTO P VALUES (1, '张三'), (2, 'Li Si'), (3, '王五')");
  }
  std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }
  // A template whose dataset Q runs `sql`, one row per band, printing NAME.
  // `listed`: named in the report's dataset list too, as the designer writes it.
  std::string WriteTemplate(const std::string& sql, bool listed = true) const {
    report::TqdrReport r;
    auto* query = new report::TqdrQuery(&r);
    query->SetName("Q");
    query->SetSqlText(sql);
    if (listed) r.Datasets()->AddDataSet(query);
    auto* page = new report::TqdrReportPage(&r);
    page->SetName("Page1");
    auto* band = new report::TqdrMasterData(page);
    band->SetName("MasterData1");
    band->SetBounds(0, 10, 700, 30);
    band->SetDataSet(query);
    auto* memo = new report::TqdrMemoView(band);
    memo->SetName("Memo1");
    memo->SetBounds(10, 5, 300, 20);
    memo->SetText("[Q.\"NAME\"]");
    const std::string file = Path("q.qr3");
    r.SaveToFile(file);
    return file;
  }
  int Rows() const {
    platform::DbSession s("count");
    s.SetParam("DATABASE NAME", db_);
    s.Open();
    return s.Run("SELECT count(*) AS N FROM P").FieldByName("N").AsInteger();
  }

  QTemporaryDir dir_;
  std::string db_;
};

TEST_F(QdrQueryTest, TemplateSqlRunsOnTheGivenDatabase) {
  // A template written by hand may leave the query out of the dataset list.
  for (const bool listed : {true, false}) {
    SCOPED_TRACE(listed ? "listed" : "not listed");
    const std::string tpl = WriteTemplate("select NAME\nfrom P\norder by ID", listed);
    EXPECT_NE(QString::fromStdString([&] {
                std::ifstream in(tpl);
                return std::string(std::istreambuf_iterator<char>(in), {});
              }())
                  .indexOf("SQL.Text=\"select NAME&#13;&#10;from P&#13;&#10;order by ID\""),
              -1);
    const std::string pdf = Path("out.pdf");
    enginetest::QdrResult r =
        enginetest::RunQdr({"render", QString::fromStdString(tpl), "--sqlite",
                            QString::fromStdString(db_), "--pdf", QString::fromStdString(pdf)});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(enginetest::PdfText(pdf), "张三 Li Si 王五");
  }
}

TEST_F(QdrQueryTest, WithoutDatabaseSaysSoAndWritesNothing) {
  const std::string tpl = WriteTemplate("select NAME from P");
  const std::string pdf = Path("out.pdf");
  enginetest::QdrResult r = enginetest::RunQdr(
      {"render", QString::fromStdString(tpl), "--pdf", QString::fromStdString(pdf)});
  EXPECT_EQ(r.code, 3);
  EXPECT_NE(r.err.find("needs a database"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("dataset Q runs SQL"), std::string::npos) << r.err;
  EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf)));
}

// Statements the template may not run: refused in words, exit status 1, the
// table intact; a statement the database refuses names the dataset.
TEST_F(QdrQueryTest, StatementsThatWriteOrFailAreErrorsInWords) {
  const struct {
    const char* name;
    const char* sql;
    const char* said;
  } cases[] = {
      {"delete", "delete from P", "DELETE"},
      {"second statement", "select NAME from P; delete from P", "一条语句"},
      {"select into", "select * into P2 from P", "INTO"},
      {"vacuum into", "vacuum into '/tmp/qdr-copy.db'", "VACUUM"},
      {"attach", "attach database 'x.db' as x", "ATTACH"},
      {"write hidden in a cte", "with d as (delete from P returning *) select * from d", "DELETE"},
      {"no such table", "select NAME from NoSuchTable", "NoSuchTable"},
      {"empty", "  ", "没有 SQL 语句"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tpl = WriteTemplate(c.sql);
    const std::string pdf = Path("out.pdf");
    enginetest::QdrResult r =
        enginetest::RunQdr({"render", QString::fromStdString(tpl), "--sqlite",
                            QString::fromStdString(db_), "--pdf", QString::fromStdString(pdf)});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_FALSE(r.crashed);
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("数据集 Q "), std::string::npos) << r.err;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf)));
    EXPECT_EQ(Rows(), 3);
  }
}

// Beneath the statement check, the session itself cannot write: SQLite
// opened read-only, with attach (and so VACUUM INTO) denied.
TEST_F(QdrQueryTest, ReadOnlySessionRefusesEveryWrite) {
  platform::DbSession s("ro");
  s.SetParam("DATABASE NAME", db_);
  s.SetParam("OPEN MODE", "READ ONLY");
  s.Open();
  EXPECT_EQ(s.Run("SELECT count(*) AS N FROM P").FieldByName("N").AsInteger(), 3);
  const std::string copy = Path("copy.db");
  for (const std::string& sql :
       {std::string("DELETE FROM P"), std::string("CREATE TABLE T (A INTEGER)"),
        "VACUUM INTO '" + copy + "'", "ATTACH DATABASE '" + Path("new.db") + "' AS n",
        std::string("PRAGMA user_version = 7")}) {
    SCOPED_TRACE(sql);
    EXPECT_THROW(s.Run(sql), core::Error);
  }
  EXPECT_FALSE(QFile::exists(QString::fromStdString(copy)));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("new.db"))));
  s.Close();
  EXPECT_EQ(Rows(), 3);
}

}  // namespace
