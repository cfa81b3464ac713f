// The demo database as a hospital's data: built by the real builder into an
// SQLite file and read back with SQL. Each rule is a query that lists the
// rows breaking it, so a failure names them.
#include <gtest/gtest.h>

#include <QDate>
#include <QTemporaryDir>
#include <set>
#include <string>

#include "core/code_page.h"
#include "core/date_time.h"
#include "core/utf8_text.h"
#include "platform/db/db_session.h"
#include "platform/db/result_set.h"
#include "platform/db/stored_call.h"
#include "tools/demo_db/demo_database.h"

namespace {

// Builds the demo database once for the whole suite and shares one open session among all its
// tests. The three static members are set in SetUpTestSuite and released in TearDownTestSuite, so
// a test may use them but must not close or replace them.
class DemoDataTest : public testing::Test {
 protected:
  // The order matters here. The temporary directory has to exist before a path inside it can be
  // taken, and the file must be built before the session opens it. The data directory is found
  // under SURVEY_SOURCE_DIR.
  static void SetUpTestSuite() {
    dir_ = new QTemporaryDir;
    path_ = dir_->filePath("VLK.db").toStdString();
    tools::BuildDemoDatabaseFromDir(path_, std::string(SURVEY_SOURCE_DIR) + "/data");
    session_ = new platform::DbSession("DemoData");
    session_->SetParam("DATABASE NAME", path_);
    session_->Open();
  }
  // The session is deleted before the directory, so the database is let go before the temporary
  // directory removes its files.
  static void TearDownTestSuite() {
    delete session_;
    delete dir_;
  }
  // Every query in the suite goes through the one shared session. A test that changes the database
  // therefore changes what later tests read.
  static platform::DbResultSet Rows(const std::string& sql) { return session_->Run(sql); }
  // The first rows of a result, for a failure message.
  static std::string Sample(const platform::DbResultSet& rows) {
    // Gives a newline-led list of at most five rows, with cells joined by spaces. An empty result
    // gives an empty string, so a rule that holds adds nothing to its message.
    std::string out;
    for (int r = 0; r < std::min(rows.RecordCount(), 5); ++r) {
      out += "\n ";
      for (int f = 0; f < rows.FieldCount(); ++f) out += " " + rows.Cell(r, f).ToString();
    }
    return out;
  }

  static QTemporaryDir* dir_;
  static std::string path_;
  static platform::DbSession* session_;
};

QTemporaryDir* DemoDataTest::dir_ = nullptr;
std::string DemoDataTest::path_;
platform::DbSession* DemoDataTest::session_ = nullptr;

// Age at admission the way the statistics procedure counts it.
const char kAge[] =
    "(CAST(substr(RYRQ00, 1, 4) AS INTEGER) - CAST(substr(CSRQ00, 1, 4) AS INTEGER) - "
    "(substr(RYRQ00, 6, 5) < substr(CSRQ00, 6, 5)))";

// Each rule's query selects only the rows that break it, so the test expects every rule to return
// zero rows.
TEST_F(DemoDataTest, RowsBreakNoRuleOfAHospital) {
  // Age at admission is years between birth and admission, less one if the admission's "MM-DD"
  // (characters 6 to 10) sorts before the birthday's. Born 1990-08-15 and admitted 2020-03-01:
  // 2020 - 1990 = 30, and "03-01" < "08-15" adds 1 to subtract, giving 29.
  const std::string age = kAge;
  struct Rule {
    const char* name;
    // This field is a std::string rather than a pointer, because several queries are put together
    // with the age expression at run time.
    std::string offenders;  // a query listing the rows that break the rule
  };
  // Dates are stored as text in yyyy-MM-dd form, so comparing them as strings orders them
  // correctly. substr(..., 1, 10) cuts the time of day off the admission and discharge moments so
  // they can be compared with plain dates: "2024-03-05 09:12:00" becomes "2024-03-05".
  const Rule rules[] = {
      {"one person per record number",
       "SELECT BAH000 FROM BA_BRSY00 GROUP BY BAH000 HAVING COUNT(DISTINCT BRXM00 || '|' || "
       "XBBH00 || '|' || CSRQ00) > 1"},
      {"one row per admission of a person",
       "SELECT BAH000, ZYCS00 FROM BA_BRSY00 GROUP BY BAH000, ZYCS00 HAVING COUNT(*) > 1"},
      {"a later admission has the higher number and starts after the last discharge",
       "SELECT a.BAH000 FROM BA_BRSY00 a JOIN BA_BRSY00 b ON a.BAH000 = b.BAH000 AND "
       "a.ZYCS00 < b.ZYCS00 WHERE b.RYRQ00 <= a.CYRQ00"},
      {"admitted before discharged, born before admitted",
       "SELECT ID FROM BA_BRSY00 WHERE RYRQ00 > CYRQ00 OR CSRQ00 > substr(RYRQ00, 1, 10) "
       "OR QZRQ00 < substr(RYRQ00, 1, 10) OR QZRQ00 > substr(CYRQ00, 1, 10)"},
      {"operated during the stay",
       "SELECT ID FROM BA_BRSY00 WHERE SSRQ00 IS NOT NULL AND (SSRQ00 < substr(RYRQ00, 1, 10) "
       "OR SSRQ00 > substr(CYRQ00, 1, 10))"},
      {"discharged in the last eighteen months",
       "SELECT ID FROM BA_BRSY00 WHERE CYRQ00 < date('now', 'localtime', '-548 days') OR "
       "substr(CYRQ00, 1, 10) > date('now', 'localtime')"},
      {"births and deliveries are women's, of an age to give birth",
       "SELECT ID, XBBH00, " + age +
           " FROM BA_BRSY00 WHERE CYZYZD LIKE 'O%' AND "
           "(XBBH00 <> '2' OR " +
           age + " NOT BETWEEN 15 AND 50)"},
      {"the obstetrics and gynaecology ward takes women",
       "SELECT ID FROM BA_BRSY00 WHERE RZKS00 = '03' AND XBBH00 <> '2'"},
      {"women's diseases in women",
       "SELECT ID, CYZYZD FROM BA_BRSY00 WHERE XBBH00 <> '2' AND (CYZYZD LIKE 'N7%' OR CYZYZD "
       "LIKE 'N8%' OR CYZYZD LIKE 'N9%' OR CYZYZD LIKE 'C5%' OR CYZYZD LIKE 'D25%' OR "
       "CYZY01 LIKE 'N95%' OR CYZY01 LIKE 'O%' OR CYZY02 LIKE 'N95%' OR CYZY02 LIKE 'O%')"},
      {"prostate and testes in men",
       "SELECT ID, CYZYZD FROM BA_BRSY00 WHERE XBBH00 <> '1' AND (CYZYZD LIKE 'N4%' OR "
       "CYZYZD LIKE 'C61%' OR CYZY01 LIKE 'N40%' OR CYZY02 LIKE 'N40%')"},
      {"the children's ward takes children",
       "SELECT ID, " + age + " FROM BA_BRSY00 WHERE RZKS00 = '04' AND " + age + " > 14"},
      {"conditions of the newborn in the first four weeks",
       "SELECT ID FROM BA_BRSY00 WHERE CYZYZD LIKE 'P%' AND "
       "julianday(substr(RYRQ00, 1, 10)) - julianday(CSRQ00) > 28"},
      {"no cataract of age or heart attack in a child",
       "SELECT ID FROM BA_BRSY00 WHERE CYZYZD IN ('H25.900', 'I21.900', 'I10.x00') AND " + age +
           " < 18"},
      {"children are unmarried and have no job", "SELECT ID FROM BA_BRSY00 WHERE " + age +
                                                     " < 16 AND (HYZKBH <> '1' OR ZY0000 IN "
                                                     "('11', '13', '17', '21', '24', '27', '80'))"},
      {"every diagnosis and operation is in the code tables",
       "SELECT ID FROM BA_BRSY00 WHERE CYZYZD NOT IN (SELECT CODE FROM DEMO_ICD10) OR "
       "(SSM000 IS NOT NULL AND SSM000 NOT IN (SELECT CODE FROM DEMO_CM3))"},
      {"an external cause for injuries and poisonings only",
       "SELECT ID, CYZYZD, SSZDWY FROM BA_BRSY00 WHERE SSZDWY IS NOT NULL AND CYZYZD NOT LIKE "
       "'S%' AND CYZYZD NOT LIKE 'T%'"},
      {"poisonings have a poisoning's cause",
       "SELECT ID, CYZYZD, SSZDWY FROM BA_BRSY00 WHERE CYZYZD BETWEEN 'T36' AND 'T66' AND "
       "SSZDWY NOT LIKE 'X%'"},
      {"a successful rescue was a rescue", "SELECT ID FROM BA_BRSY00 WHERE CGCS00 > QJCS00"},
  };
  // EXPECT rather than ASSERT, so every broken rule is reported in one run. Each failure shows the
  // rule's name and up to five offending rows.
  for (const Rule& r : rules) {
    const platform::DbResultSet rows = Rows(r.offenders);
    EXPECT_EQ(rows.RecordCount(), 0) << r.name << Sample(rows);
  }
}

TEST_F(DemoDataTest, PeopleAndCodesAreAsVariedAsAHospitals) {
  // Every figure comes from one query, so each check below reads one cell of its single row.
  const platform::DbResultSet counts = Rows(
      "SELECT COUNT(*), COUNT(DISTINCT BAH000), COUNT(DISTINCT substr(BRXM00, 1, 1)), "
      "COUNT(DISTINCT CYZYZD), COUNT(DISTINCT SSM000), COUNT(DISTINCT XZZ000), "
      "COUNT(DISTINCT GZDW00), (SELECT COUNT(*) FROM DEMO_ICD10), (SELECT COUNT(*) FROM DEMO_CM3) "
      "FROM BA_BRSY00");
  // The total row count must equal the requested admission count exactly.
  EXPECT_EQ(counts.Cell(0, 0).ToInt32(), tools::kDemoPatients);
  // Distinct record numbers stand for people. There must be more than three quarters of the
  // admissions but fewer than all of them, so readmissions exist without taking over. With 1000
  // admissions, that means 751 to 999 people.
  const int people = counts.Cell(0, 1).ToInt32();
  EXPECT_GT(people, tools::kDemoPatients * 3 / 4);
  EXPECT_LT(people, tools::kDemoPatients) << "some patients come back";
  // The first character of the name stands in for the surname. A compound surname therefore counts
  // under its first character.
  EXPECT_GE(counts.Cell(0, 2).ToInt32(), 200) << "surnames";
  EXPECT_GE(counts.Cell(0, 3).ToInt32(), 200) << "main diagnoses";
  EXPECT_GE(counts.Cell(0, 4).ToInt32(), 50) << "operations";
  // Addresses must be nearly unique per person: more than 9 in 10 people have an address of their
  // own.
  EXPECT_GT(counts.Cell(0, 5).ToInt32(), people * 9 / 10) << "addresses";
  EXPECT_GE(counts.Cell(0, 6).ToInt32(), 100) << "workplaces";
  EXPECT_GE(counts.Cell(0, 7).ToInt32(), 250) << "ICD-10 code table";
  EXPECT_GE(counts.Cell(0, 8).ToInt32(), 60) << "operation code table";

  // The texts of a quarter's admissions: thousands of distinct characters,
  // rarer ones among them, and every one of them writable as GBK.
  const platform::DbResultSet texts = Rows(
      "SELECT BRXM00, XZZ000, GZDW00, RYZD00 FROM BA_BRSY00 "
      "WHERE CYRQ00 >= date('now', 'localtime', '-91 days')");
  // chars collects every distinct character. levelTwo collects those whose GBK form falls in the
  // second level of GB2312.
  std::set<std::string> chars, levelTwo;
  for (int r = 0; r < texts.RecordCount(); ++r)
    for (int f = 0; f < texts.FieldCount(); ++f) {
      const std::string text = texts.Cell(r, f).ToString();
      // GBK trail bytes begin at 0x40, so an ASCII '?' in the converted text can only stand for
      // itself. The full-width question mark that some admission diagnoses end with becomes a
      // two-byte character, not '?'.
      EXPECT_EQ(core::Utf8ToGbk(text).find('?'), std::string::npos) << text;
      // Character positions are 1-based here, so the loop runs from 1 up to and including the
      // length.
      for (size_t i = 1; i <= core::Utf8Length(text); ++i) {
        size_t at = 0, length = 0;
        core::Utf8CharRange(text, i, at, length);
        const std::string ch = text.substr(at, length);
        chars.insert(ch);
        const std::string gb = core::Utf8ToGbk(ch);
        // Two-byte results whose lead byte is 0xD8 or higher belong to GB2312 level 2. Level 1
        // ends in row 0xD7. Single bytes, such as ASCII digits in addresses, are left out.
        if (gb.size() == 2 && static_cast<unsigned char>(gb[0]) >= 0xD8) levelTwo.insert(ch);
      }
    }
  // A quarter here is the last 91 days of discharges.
  EXPECT_GT(texts.RecordCount(), 300);
  EXPECT_GE(chars.size(), 1000u) << "distinct characters in a quarter";
  EXPECT_GE(levelTwo.size(), 100u) << "rarer characters (GB2312 level 2)";
}

TEST_F(DemoDataTest, TheSameCountGivesTheSameRows) {
  // A second build into a separate directory. Equal output shows that the generator draws the same
  // rows for the same count.
  QTemporaryDir other;
  const std::string path = other.filePath("again.db").toStdString();
  tools::BuildDemoDatabaseFromDir(path, std::string(SURVEY_SOURCE_DIR) + "/data");
  platform::DbSession again("DemoDataAgain");
  again.SetParam("DATABASE NAME", path);
  again.Open();
  // Every column but the times of day, which are drawn too and compared
  // with the rest: the whole row as one text.
  const std::string all =
      "SELECT group_concat(ID || BAH000 || ZYCS00 || BRXM00 || CSRQ00 || RYRQ00 || CYRQ00 || "
      "CYZYZD || IFNULL(SSM000, '') || IFNULL(XZZ000, '') || IFNULL(GZDW00, '') || "
      "IFNULL(XYF000, ''), '/') FROM (SELECT * FROM BA_BRSY00 ORDER BY ID)";
  EXPECT_EQ(again.Run(all).Cell(0, 0).ToString(), Rows(all).Cell(0, 0).ToString());
}

// The statistics on the demo database: whatever the selection, the survey
// view then holds exactly the admissions the procedure returned, with the same
// values, and neither the procedure nor the print needs a sort of its own (a
// year's run sorted 100,000 wide rows before the index came).
TEST_F(DemoDataTest, StatisticsFillTheViewWithTheReturnedRowsWithoutSorting) {
  // The smallest record number selects exactly one person's admissions.
  const std::string firstRecord = Rows("SELECT min(BAH000) FROM BA_BRSY00").Cell(0, 0).ToString();
  // yyyyMM of the earliest discharge. "2023-04-02 10:00:00" loses its dashes and is cut to
  // "202304", and that month's days 01 to 28 then form a window that holds at least that
  // discharge.
  const std::string someMonth =
      Rows("SELECT substr(replace(min(CYRQ00), '-', ''), 1, 6) FROM BA_BRSY00").Cell(0, 0).ToString();
  struct Selection {
    const char* name;
    // The four values are in the order the procedure takes its parameters. The same order pairs
    // them with the binding names below.
    std::vector<std::string> args;  // department, record number, first day, end day
  };
  // The "nothing" window is one day in 2000, long before any discharge the generator writes, since
  // those lie in the last eighteen months.
  const Selection selections[] = {
      {"everything", {"-1", "", "20000101", "21000101"}},
      {"one department, one month", {"02", "", someMonth + "01", someMonth + "28"}},
      {"one record number", {"-1", firstRecord, "20000101", "21000101"}},
      {"nothing", {"-1", "", "20000101", "20000102"}},
  };
  // The procedure's stored text is split into its statements. Exactly three are expected, and the
  // last two are planned below as the refill reads.
  const std::string body = Rows("SELECT BODY FROM SYS_PROCEDURES WHERE NAME = 'SP_BA_SYBRDC'")
                               .Cell(0, 0)
                               .ToString();
  const std::vector<std::string> statements = platform::SplitStatements(body);
  ASSERT_EQ(statements.size(), 3u);
  for (const Selection& s : selections) {
    SCOPED_TRACE(s.name);
    // The call text puts each value between single quotes as it stands, with no escaping, so these
    // values must hold no quote.
    std::string call = "Exec SP_BA_SYBRDC ";
    // Named bindings let EXPLAIN QUERY PLAN run the procedure's own statements, which refer to
    // their parameters by these names.
    platform::DbBindings b;
    const char* names[] = {"BMBH00", "BAH000", "BEGIN", "ENDDATE"};
    for (size_t i = 0; i < 4; ++i) {
      call += (i ? ",'" : "'") + s.args[i] + "'";
      b.named.push_back({names[i], core::Variant(s.args[i])});
    }
    const platform::DbResultSet returned = session_->Run(call);
    const platform::DbResultSet view = Rows(
        "SELECT BAH000, ZYCS00, BRNL00, RZKSMC, DQKSMC, HJJE00, CWF000, CYRQNF || CYRQYF || CYRQRF "
        "FROM VW_BA_CYBRDC ORDER BY BAH000, ZYCS00");
    // ASSERT stops this selection before the row-by-row comparison, which indexes both results by
    // the same row number.
    ASSERT_EQ(view.RecordCount(), returned.RecordCount());
    // Only "nothing" may come back empty. Every other selection must return rows, with HJJE00
    // typed as a float.
    if (std::string(s.name) != "nothing") {
      EXPECT_GT(view.RecordCount(), 0);
      EXPECT_EQ(view.FieldByName("HJJE00").Kind(), platform::FieldKind::Float);
    }
    // Each pair is a view column and the procedure column that must hold the same value.
    const char* same[][2] = {{"BAH000", "BAH000"}, {"ZYCS00", "ZYCS00"}, {"BRNL00", "BRNL00"},
                             {"RZKSMC", "RYKB00"}, {"DQKSMC", "CYKB00"}, {"HJJE00", "ZJE000"},
                             {"CWF000", "CWF000"}};
    int wrong = 0;
    // No new row is started once five mismatches are found, which keeps the output short. One row
    // can still add up to seven.
    for (int r = 0; r < view.RecordCount() && wrong < 5; ++r) {
      for (const auto& pair : same) {
        const core::Variant a = view.Cell(r, view.FieldIndex(pair[0]));
        const core::Variant e = returned.Cell(r, returned.FieldIndex(pair[1]));
        // NULL-ness is compared as well as text, so a NULL and an empty string count as different.
        if (a.IsNull() == e.IsNull() && a.ToString() == e.ToString()) continue;
        ADD_FAILURE() << "row " << r << " " << pair[0] << ": view " << a.ToString()
                      << ", procedure " << e.ToString();
        ++wrong;
      }
      const core::Variant day = returned.Cell(r, returned.FieldIndex("CYRQ00"));
      // Column 7 is the view's year, month and day joined together. It must equal the procedure's
      // discharge moment formatted as yyyymmdd.
      EXPECT_EQ(view.Cell(r, 7).ToString(), core::FormatDateTime("yyyymmdd", day.ToDouble()))
          << "row " << r;
    }
    // The refill, the grid's rows and the forms' rows.
    std::vector<std::string> reads(statements.begin() + 1, statements.end());
    reads.push_back("select  * from VW_BA_CYBRDC order by BAH000");
    for (size_t i = 0; i < reads.size(); ++i) {
      // The plan is asked for with the same bindings. SQLite reports a sort it has to do as a step
      // mentioning TEMP B-TREE, and no read may have one.
      const platform::DbResultSet plan = session_->Run("EXPLAIN QUERY PLAN " + reads[i], b);
      for (int r = 0; r < plan.RecordCount(); ++r) {
        const std::string step = plan.Cell(r, plan.FieldIndex("detail")).ToString();
        EXPECT_EQ(step.find("TEMP B-TREE"), std::string::npos) << "statement " << i << ": " << step;
      }
    }
  }
}

}  // namespace
