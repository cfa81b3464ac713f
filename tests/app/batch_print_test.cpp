// survey print end to end: a demo database file, the shipped print template,
// the survey executable run as a user would, and the PDF that comes out read
// back with poppler's tools.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/db/db_query.h"
#include "platform/db/db_session.h"
#include "tests/grid/read_back.h"
#include "tools/demo_db/demo_database.h"

namespace {

// Result of one survey run: code stays -1 when the process does not finish within Survey's wait,
// and out and err hold standard output and standard error decoded as UTF-8.
struct Outcome {
  int code = -1;
  QString out, err;
};

// Each test gets its own temporary folder holding a freshly built demo database, a settings file
// pointing at it and a copy of the print template, so no two tests share files.
class BatchPrintTest : public testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    db_ = dir_.filePath("VLK.db").toStdString();
    tools::BuildDemoDatabaseFromDir(db_, std::string(SURVEY_SOURCE_DIR) + "/data");
    WriteSettings(true);
    // Template() names this copy; the failure cases delete or edit it, and the case loop restores
    // it from the source tree before each case.
    ASSERT_TRUE(QFile::copy(Source("data/医院出院病人调查表(病案).qr3"), Template()));
  }
  static QString Source(const char* path) {
    return QString::fromUtf8(SURVEY_SOURCE_DIR) + "/" + QString::fromUtf8(path);
  }
  QString Template() const {
    return dir_.filePath(QString::fromUtf8("医院出院病人调查表(病案).qr3"));
  }
  // With hospitalName false the settings keep every line but HNAME, whose value is emptied: the
  // regular expression stops at the line end, so only that one line changes.
  void WriteSettings(bool hospitalName) {
    const std::string ini = dir_.filePath("settings.ini").toStdString();
    QFile::remove(QString::fromStdString(ini));  // the writer never replaces a file
    tools::WriteDemoSettings(ini, db_);
    if (!hospitalName) {
      QFile f(QString::fromStdString(ini));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      QString text = QString::fromUtf8(f.readAll());
      f.close();
      text.replace(QRegularExpression("HNAME=[^\\n]*"), "HNAME=");
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(text.toUtf8());
    }
  }
  // Runs the survey executable with this test's settings file and the offscreen platform, from the
  // temporary folder, waiting up to 120 seconds.
  Outcome Survey(QStringList args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HIS_SETTINGS", dir_.filePath("settings.ini"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir_.path());
    p.start(QString::fromUtf8(SURVEY_PATH), args);
    Outcome r;
    // On timeout the outcome keeps code -1 and empty texts, so every caller's exit code check
    // fails instead of reading partial output.
    if (!p.waitForFinished(120000)) return r;
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
  }
  // Argument positions the tests edit: 4 is the password, 6 and 8 the from and to dates, and the
  // last the PDF path; the range covers 91 days back to today, thirteen weeks.
  QStringList Quarter(const QString& pdf) {
    const QDate today = QDate::currentDate();
    return {"print",
            "--user",
            "CHIEF",
            "--password",
            "chief",
            "--from",
            today.addDays(-91).toString(Qt::ISODate),
            "--to",
            today.toString(Qt::ISODate),
            "--pdf",
            pdf};
  }
  // Text of one page, blanks collapsed.
  static QString PageText(const QString& pdf, int page) {
    QProcess p;
    // -layout keeps each label beside its value on one line and "-" sends the text to standard
    // output; simplified() then collapses runs of blanks to single spaces, which the page checks
    // rely on.
    p.start("pdftotext",
            {"-layout", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
  }
  static int PageCount(const QString& pdf) {
    QProcess p;
    p.start("pdfinfo", {pdf});
    p.waitForFinished(30000);
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    // Reads the Pages line of pdfinfo; -1 when the tool or the file is missing, so a count
    // comparison fails rather than matching.
    const QRegularExpressionMatch m = QRegularExpression("Pages:\\s+(\\d+)").match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
  }
  // Rows of the view after the run, in print order.
  std::vector<std::vector<std::string>> ViewRows() {
    platform::DbSession s("Check");
    s.SetParam("DATABASE NAME", db_);
    s.Open();
    platform::DbQuery q(s);
    // Sorted by record number, the order the tests take as print order; the tests index each row
    // by these eight positions, 0 being the record number and 7 the first other diagnosis.
    q.AddSql(
        "select BAH000, CSRQNF, CSRQYF, CSRQRF, RZKS00, RZKSMC, HJJE00, CYZY01 "
        "from VW_BA_CYBRDC order by BAH000");
    q.Open();
    std::vector<std::vector<std::string>> rows;
    for (q.First(); !q.Eof(); q.Next()) {
      std::vector<std::string> row;
      for (const char* f :
           {"BAH000", "CSRQNF", "CSRQYF", "CSRQRF", "RZKS00", "RZKSMC", "HJJE00", "CYZY01"})
        row.push_back(q.FieldByName(f).AsString());
      rows.push_back(row);
    }
    return rows;
  }

  // Empty when the file cannot be opened.
  QByteArray DatabaseBytes() const {
    QFile f(QString::fromStdString(db_));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Truncates first, so an empty array leaves a zero-length file.
  void Overwrite(const QByteArray& bytes) {
    QFile f(QString::fromStdString(db_));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
  }
  // Opens a session of its own for one statement, apart from the survey's connection.
  void Exec(const std::string& sql) {
    platform::DbSession s("Fixture");
    s.SetParam("DATABASE NAME", db_);
    s.Open();
    s.Run(sql);
  }

  QTemporaryDir dir_;
  std::string db_;
  std::unique_ptr<platform::DbSession> lock_;  // holds a lock during one run
};

TEST_F(BatchPrintTest, QuarterPrintsOnePagePerRecordWithItsValues) {
  const QString pdf = dir_.filePath("quarter.pdf");
  const Outcome r = Survey(Quarter(pdf));
  ASSERT_EQ(0, r.code) << r.err.toStdString();
  const auto rows = ViewRows();
  ASSERT_GT(rows.size(), 10u) << "the demo data has a quarter of discharges";
  EXPECT_EQ(static_cast<int>(rows.size()), PageCount(pdf));
  // Only the first ten pages are read; the size check above makes rows 0 to 9 exist, and page n is
  // matched with row n - 1.
  for (int n = 1; n <= 10; ++n) {
    const auto& row = rows[static_cast<size_t>(n - 1)];
    const QString text = PageText(pdf, n);
    SCOPED_TRACE("page " + std::to_string(n) + " record " + row[0]);
    auto has = [&text](const std::string& s) { return text.contains(QString::fromStdString(s)); };
    EXPECT_TRUE(has("1.1病案号 " + row[0])) << text.left(400).toStdString();
    EXPECT_TRUE(has("1.5出生日期 " + row[1] + " 年 " + row[2] + " 月 " + row[3] + " 日"));
    EXPECT_TRUE(has("2.2 入院科别代码 " + row[4] + "(" + row[5] + ")"));
    EXPECT_TRUE(has("福州市第一人民医院出院病人调查表"));
    EXPECT_TRUE(has("批准文号：国统制[2009]56号")) << "the national form number as written";
    EXPECT_TRUE(has("7.0住院费用总计（元） " + row[6])) << "costs";
    // A null first other diagnosis leaves nothing between the 3.4 label and the 3.5 item once
    // blanks are collapsed.
    if (row[7].empty()) {
      EXPECT_TRUE(has("3.4出院时其它诊断1（填ICD-10编码） 3.5")) << "a null prints blank";
    }
  }
}

TEST_F(BatchPrintTest, OneRecordAndPageRangeSelectPages) {
  QStringList args = Quarter(dir_.filePath("one.pdf"));
  const Outcome first = Survey(args);
  ASSERT_EQ(0, first.code) << first.err.toStdString();
  const auto all = ViewRows();
  // A patient admitted again within the quarter has a form per admission.
  for (const std::string& record : {all.at(2)[0], all.at(all.size() / 2)[0]}) {
    // count_if gives how many admissions carry that record number, which is the page count
    // expected from --record.
    const auto admissions =
        std::count_if(all.begin(), all.end(), [&](const auto& row) { return row[0] == record; });
    QStringList one = args;
    // one.pdf is written again on each pass, so the page count reads only this record's output.
    one << "--record" << QString::fromStdString(record);
    const Outcome r = Survey(one);
    ASSERT_EQ(0, r.code) << r.err.toStdString();
    EXPECT_EQ(admissions, PageCount(dir_.filePath("one.pdf"))) << record;
    for (int page = 1; page <= admissions; ++page)
      EXPECT_TRUE(PageText(dir_.filePath("one.pdf"), page)
                      .contains(QString::fromStdString("1.1病案号 " + record)))
          << record << " page " << page;
  }
}

TEST_F(BatchPrintTest, EmptyHospitalNameLeavesTheTitleAlone) {
  WriteSettings(false);
  const QString pdf = dir_.filePath("title.pdf");
  const Outcome r = Survey(Quarter(pdf));
  ASSERT_EQ(0, r.code) << r.err.toStdString();
  // The emptied HNAME takes the prefix off the title, so page 1 begins with the form's own title.
  EXPECT_TRUE(PageText(pdf, 1).startsWith(QString::fromUtf8("出院病人调查表")))
      << PageText(pdf, 1).left(80).toStdString();
}

TEST_F(BatchPrintTest, FailuresGiveTheSystemsMessageAndExitNonZero) {
  // Each case prepares one failure and names the text expected on standard error; alsoMessage
  // defaults to an empty string, which QString::contains always finds, so one-part cases pass the
  // second check.
  struct Case {
    const char* name;
    std::function<void(BatchPrintTest&, QStringList&)> setUp;
    const char* message;
    const char* alsoMessage = "";
  };
  const Case cases[] = {
      {"missing template", [](BatchPrintTest& t, QStringList&) { QFile::remove(t.Template()); },
       "[医院出院病人调查表(病案).QR3]打印模板不存在，请和管理员联系！"},
      {"template without a named memo",
       [](BatchPrintTest& t, QStringList&) {
         QFile f(t.Template());
         ASSERT_TRUE(f.open(QIODevice::ReadOnly));
         QByteArray text = f.readAll();
         f.close();
         // Renames the element called Memo_tbr, leaving the template otherwise intact but without
         // that name.
         text.replace("Name=\"Memo_tbr\"", "Name=\"Memo_other\"");
         ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
         f.write(text);
       },
       "打印失败，请重试或者联系管理员！"},
      {"wrong password", [](BatchPrintTest&, QStringList& args) { args[4] = "wrong"; },
       "密码错误!"},
      {"full disk", [](BatchPrintTest&, QStringList& args) { args.last() = "/dev/full"; },
       "Cannot write file \"/dev/full\". No space left on device"},
      {"configured database missing",
       [](BatchPrintTest& t, QStringList&) {
         // Settings naming a database file that does not exist; the expected message is split
         // around the path printed between its two parts.
         QFile::remove(t.dir_.filePath("settings.ini"));
         tools::WriteDemoSettings(t.dir_.filePath("settings.ini").toStdString(), "nope.db");
       },
       "数据库连接失败！Database file \"", "nope.db\" does not exist"},
      {"damaged database file",
       [](BatchPrintTest& t, QStringList&) { t.Overwrite(QByteArray(4096, 'x')); },
       "数据库连接失败！file is not a database"},
      {"empty database file", [](BatchPrintTest& t, QStringList&) { t.Overwrite({}); },
       "初始化失败！no such table"},
      {"truncated database file",
       [](BatchPrintTest& t, QStringList&) { t.Overwrite(t.DatabaseBytes().left(16384)); },
       "数据库连接失败！database disk image is malformed"},
      {"no employee table", [](BatchPrintTest& t, QStringList&) { t.Exec("DROP TABLE XT_YGBM00"); },
       "初始化失败！no such table: XT_YGBM00"},
      {"database locked by another program",
       [](BatchPrintTest& t, QStringList&) {
         // The exclusive transaction stays open in lock_ while the survey runs; the loop resets it
         // right after the run.
         t.lock_ = std::make_unique<platform::DbSession>("Lock");
         t.lock_->SetParam("DATABASE NAME", t.db_);
         t.lock_->Open();
         t.lock_->Run("BEGIN EXCLUSIVE");
       },
       "数据库连接失败！database is locked"},
      {"nothing to print",
       [](BatchPrintTest&, QStringList& args) {
         // A month long before the demo data, which follows the calendar, so no record falls in
         // the range.
         args[6] = "2000-01-01";
         args[8] = "2000-01-31";
       },
       "没有可打印的病案记录"},
  };
  // A copy of the untouched database, written back before every case, since several cases damage,
  // empty, truncate or edit the file.
  const QByteArray database = DatabaseBytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Template and settings are restored as well, because the template and configuration cases
    // change them.
    QFile::remove(Template());
    ASSERT_TRUE(QFile::copy(Source("data/医院出院病人调查表(病案).qr3"), Template()));
    Overwrite(database);
    WriteSettings(true);
    QStringList args = Quarter(dir_.filePath("fail.pdf"));
    // The case changes files or arguments only after the restore, so its change is the only one in
    // effect.
    c.setUp(*this, args);
    const Outcome r = Survey(args);
    // Released after the run, so the lock is held while the survey starts, and before the next
    // case's Overwrite needs the file.
    lock_.reset();
    EXPECT_EQ(1, r.code);
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QString::fromUtf8("已打印"))) << "no success message";
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.alsoMessage))) << r.err.toStdString();
    // All cases use the same fail.pdf, so a file left by any run is caught here.
    EXPECT_FALSE(QFile::exists(dir_.filePath("fail.pdf"))) << "nothing printed";
    const std::string m = c.message;
    // rfind with position 0 tests for a prefix: cases whose message starts with the database,
    // initialisation or nothing-to-print text fail at start-up, so the print failure text must not
    // appear.
    if (m.rfind("数据库", 0) == 0 || m.rfind("初始化", 0) == 0 || m.rfind("没有", 0) == 0) {
      EXPECT_FALSE(r.err.contains(QString::fromUtf8("打印失败"))) << "start-up, not printing";
    }
  }
  // Help goes to standard output with code 0; a print call lacking its required arguments exits
  // with 2.
  const Outcome help = Survey({"print", "--help"});
  EXPECT_EQ(0, help.code);
  EXPECT_TRUE(help.out.contains("--pdf"));
  EXPECT_EQ(2, Survey({"print", "--user", "CHIEF"}).code) << "bad arguments";
}

// Page 1 at 40 dpi against a reference kept in tests/: records differ from
// day to day (the demo data follows the calendar), the layout does not.
TEST_F(BatchPrintTest, FirstPageLooksLikeTheReference) {
  const QString pdf = dir_.filePath("look.pdf");
  const Outcome r = Survey(Quarter(pdf));
  ASSERT_EQ(0, r.code) << r.err.toStdString();
  QProcess p;
  // pdftoppm appends the page number to the "page" prefix, padded according to the page count, so
  // the file is found by pattern below.
  p.start("pdftoppm",
          {"-r", "40", "-gray", "-f", "1", "-l", "1", "-png", pdf, dir_.filePath("page")});
  ASSERT_TRUE(p.waitForFinished(30000));
  QDir d(dir_.path());
  const QStringList pngs = d.entryList({"page*.png"});
  ASSERT_EQ(1, pngs.size());
  // Both images are turned into 8-bit grey, so the reference's stored format does not matter.
  const QImage page = QImage(d.filePath(pngs[0])).convertToFormat(QImage::Format_Grayscale8);
  const QImage reference = QImage(Source("tests/app/data/survey_page1_40dpi.png"))
                               .convertToFormat(QImage::Format_Grayscale8);
  // Equal sizes keep the pixel loop inside both images.
  ASSERT_EQ(reference.size(), page.size());
  double diff = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      diff += std::abs(qGray(page.pixel(x, y)) - qGray(reference.pixel(x, y)));
  // The sum divided by the pixel count gives the mean absolute grey difference on the 0 to 255
  // scale.
  diff /= page.width() * page.height();
  // Another record's page differs by about 0.2; the layout moved by 1.3 mm (2 pixels) by 7 to 14.
  EXPECT_LT(diff, 2.0) << "mean grey difference per pixel";
}

}  // namespace

// survey export: the same statistics as survey print, written as a workbook
// and as CSV; both read back and compared with each other and the view.
TEST_F(BatchPrintTest, ExportWritesTheQuarterToExcelAndCsv) {
  // Quarter's user, password and date range are reused, with the command switched to export.
  QStringList args = Quarter("");
  args[0] = "export";
  args.removeLast();
  args.removeLast();  // --pdf and its file
  const std::string xlsx = dir_.filePath("统计.xlsx").toStdString();
  const std::string csv = dir_.filePath("统计.csv").toStdString();
  const Outcome toExcel = Survey(args + QStringList{"--xlsx", QString::fromStdString(xlsx)});
  ASSERT_EQ(0, toExcel.code) << toExcel.err.toStdString();
  // The CSV run adds --gbk, so the file is read back as GBK below.
  const Outcome toCsv = Survey(args + QStringList{"--csv", QString::fromStdString(csv), "--gbk"});
  ASSERT_EQ(0, toCsv.code) << toCsv.err.toStdString();

  const auto view = ViewRows();
  ASSERT_GT(view.size(), 10u);
  // The success text reports the view's row count.
  EXPECT_TRUE(toExcel.err.contains(QString::fromUtf8("已导出 %1 条记录").arg(view.size())))
      << toExcel.err.toStdString();
  const QJsonObject book = ReadExport("xlsx", xlsx);
  EXPECT_EQ(book["sheets"].toArray()[0].toObject()["freeze"].toString(), "A2");
  const QJsonArray cells = SheetRows(book);
  const QJsonArray lines = ReadExport("csv", csv, "gbk")["rows"].toArray();
  // One header row plus one row per view row, in both files.
  ASSERT_EQ(cells.size(), static_cast<int>(view.size()) + 1);
  ASSERT_EQ(lines.size(), cells.size());
  const QJsonArray titles = cells[0].toArray();
  ASSERT_EQ(titles.size(), 39);
  EXPECT_EQ(titles[0].toObject()["v"].toString(), QString::fromUtf8("交费方式"));
  EXPECT_EQ(titles[2].toObject()["v"].toString(), QString::fromUtf8("病案号"));
  EXPECT_EQ(titles[38].toObject()["v"].toString(), QString::fromUtf8("其他"));
  std::set<std::string> records;
  for (int r = 0; r < cells.size(); ++r) {
    const QJsonArray row = cells[r].toArray();
    if (r > 0) {
      EXPECT_EQ(row[2].toObject()["t"].toString(), "s") << "record numbers stay texts";
      records.insert(row[2].toObject()["v"].toString().toStdString());
    }
    // Each workbook cell's shown text must equal the CSV field in the same place, header row
    // included.
    for (int c = 0; c < 39; ++c)
      ASSERT_EQ(ShownText(row[c]), lines[r].toArray()[c].toString()) << "row " << r << " col " << c;
  }
  std::set<std::string> expected;
  for (const auto& row : view) expected.insert(row[0]);
  // Compared as sets, so a record with several admissions counts once on each side.
  EXPECT_EQ(records, expected);
}

TEST_F(BatchPrintTest, ExportFailuresAndMistakes) {
  QStringList args = Quarter("");
  args[0] = "export";
  args.removeLast();
  args.removeLast();
  struct Case {
    const char* name;
    QStringList extra;
    int code;
    const char* message;
  };
  // Code 1 for failures while writing, code 2 for argument mistakes; none may print the success
  // text.
  const Case cases[] = {
      {"full disk", {"--csv", "/dev/full"}, 1, "导出失败：Cannot write file \"/dev/full\""},
      {"missing folder",
       {"--xlsx", dir_.filePath("none/x.xlsx")},
       1,
       "导出失败：Cannot create file"},
      {"no output", {}, 2, "give either --xlsx or --csv"},
      {"two outputs", {"--xlsx", "a.xlsx", "--csv", "a.csv"}, 2, "give either --xlsx or --csv"},
      {"gbk workbook", {"--xlsx", "a.xlsx", "--gbk"}, 2, "--gbk goes with --csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = Survey(args + c.extra);
    EXPECT_EQ(c.code, r.code);
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QString::fromUtf8("已导出"))) << "no success message";
  }
  // A wrong password with a valid output path must leave no file; index 4 is still the password,
  // as only trailing entries were removed.
  QStringList wrong = args + QStringList{"--xlsx", dir_.filePath("w.xlsx")};
  wrong[4] = "wrong";
  const Outcome denied = Survey(wrong);
  EXPECT_EQ(1, denied.code);
  EXPECT_TRUE(denied.err.contains(QString::fromUtf8("密码错误!")));
  EXPECT_FALSE(QFile::exists(dir_.filePath("w.xlsx")));
  // Help exits 0 and lists the --xlsx option on standard output.
  const Outcome help = Survey({"export", "--help"});
  EXPECT_EQ(0, help.code);
  EXPECT_TRUE(help.out.contains("--xlsx"));
}
