// qdr render / qdr pages run as a user would, on a template written by the
// report library and rows of a real SQLite file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <fstream>
#include <string>

#include "platform/db/db_query.h"
#include "platform/db/db_session.h"
#include "qdr_process.h"
#include "report/band.h"
#include "report/page.h"
#include "report/report.h"
#include "report/view.h"
#include "tests/grid/read_back.h"
#include "tools/demo_db/demo_database.h"

namespace {

using Result = enginetest::QdrResult;

// The first cell of the rows that holds text.
QJsonValue FindText(const QJsonArray& rows) {
  // Rows are read in order and each row's cells left to right, so the first text found is the
  // topmost, leftmost one the reader returns.
  for (const QJsonValue& row : rows)
    for (const QJsonValue& cell : row.toArray())
      if (!ShownText(cell).isEmpty()) return cell;
  // A sheet with no text at all gives a null value.
  return QJsonValue();
}

// Each test gets its own temporary folder holding people.db, with three rows of P, and people.qr3,
// whose memo prints a name and the Greeting variable; Render supplies both through --dataset and
// --var.
class QdrRenderTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    db_ = Path("people.db");
    // An empty file is made at db_ first; the session then opens that path and fills it.
    std::ofstream{db_};
    platform::DbSession s("qdrtest");
    s.SetParam("DATABASE NAME", db_);
    s.Open();
    s.Run("CREATE TABLE P (ID INTEGER, NAME VARCHAR(20))");
    s.Run("INSERT INTO P VALUES (1, '张三'), (2, 'Li Si'), (3, '王五')");
    // The session is closed before any test starts qdr on the same file.
    s.Close();
    WriteTemplate("[People.\"NAME\"] [Greeting]", Path("people.qr3"));
  }
  std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }
  // One page with a master band of 400 units over dataset People: two rows per page.
  static void WriteTemplate(const std::string& text, const std::string& file) {
    // Each object is created on the report and placed in the tree by SetParent; once the file is
    // saved, the template lives only in the file.
    report::TqdrReport r;
    auto* page = new report::TqdrReportPage(&r);
    page->SetParent(&r);
    page->SetName("Page1");
    auto* band = new report::TqdrMasterData(&r);
    band->SetParent(page);
    band->SetName("MasterData1");
    band->SetBounds(0, 10, 700, 400);
    // The band names its dataset only, so rendering this template needs a People dataset given on
    // the command line, as Render gives it.
    band->SetDataSetName("People");
    auto* memo = new report::TqdrMemoView(&r);
    memo->SetParent(band);
    memo->SetName("Memo1");
    memo->SetBounds(10, 10, 300, 20);
    memo->SetText(text);
    r.SaveToFile(file);
  }
  static Result Qdr(const QStringList& args) { return enginetest::RunQdr(args); }
  // The output flag and its path come last, so callers can append further options after them.
  QStringList Render(const QString& outFlag, const std::string& out) {
    return {"render",    QString::fromStdString(Path("people.qr3")),
            "--sqlite",  QString::fromStdString(db_),
            "--dataset", "People=select NAME from P order by ID",
            "--var",     "Greeting=hello",
            outFlag,     QString::fromStdString(out)};
  }

  QTemporaryDir dir_;
  std::string db_;
};

TEST_F(QdrRenderTest, RendersPdfPngAndPreparedPages) {
  const Result pdf = Qdr(Render("--pdf", Path("people.pdf")));
  ASSERT_EQ(0, pdf.code) << pdf.err;
  // Each row appears in pdftotext's text as its name, one blank and the greeting, because the text
  // is simplified.
  const std::string text = enginetest::PdfText(Path("people.pdf"));
  EXPECT_NE(std::string::npos, text.find("张三 hello")) << text;
  EXPECT_NE(std::string::npos, text.find("王五 hello")) << text;

  // Three rows make two pages, so --png writes exactly page-1.png and page-2.png into the folder,
  // listed by name.
  ASSERT_EQ(0, Qdr(Render("--png", Path("png"))).code);
  EXPECT_EQ(
      QStringList({"page-1.png", "page-2.png"}),
      QDir(QString::fromStdString(Path("png"))).entryList({"*.png"}, QDir::Files, QDir::Name));

  ASSERT_EQ(0, Qdr(Render("--qp3", Path("people.qp3"))).code);
  // The pages command renders the prepared qp3 file, and its PDF text must equal the direct
  // render's text as a whole.
  const Result pages = Qdr({"pages", QString::fromStdString(Path("people.qp3")), "--pdf",
                            QString::fromStdString(Path("again.pdf"))});
  ASSERT_EQ(0, pages.code) << pages.err;
  EXPECT_EQ(text, enginetest::PdfText(Path("again.pdf")))
      << "the prepared file holds the same pages";
}

// The spreadsheet and web page outputs, from a template and from prepared pages.
TEST_F(QdrRenderTest, RendersWorkbooksAndWebPages) {
  // With --sheet-per-page each page gets its own sheet; sheet index 1 is the second page, which
  // holds only the third row.
  QStringList perPage = Render("--xlsx", Path("people.xlsx"));
  perPage << "--sheet-per-page";
  ASSERT_EQ(0, Qdr(perPage).code);
  const QJsonObject book = ReadExport("xlsx", Path("people.xlsx"));
  ASSERT_EQ(book["sheets"].toArray().size(), 2) << "one sheet per page";
  EXPECT_EQ(ShownText(FindText(SheetRows(book, 1))).toStdString(), "王五 hello");

  ASSERT_EQ(0, Qdr(Render("--xlsx", Path("one.xlsx"))).code) << "one sheet by default";
  // The default single sheet holds all three rows, read row by row in print order.
  QStringList texts;
  for (const QJsonValue& row : SheetRows(ReadExport("xlsx", Path("one.xlsx"))))
    for (const QJsonValue& cell : row.toArray())
      if (!ShownText(cell).isEmpty()) texts << ShownText(cell);
  EXPECT_EQ(texts, QStringList({"张三 hello", "Li Si hello", "王五 hello"}));

  ASSERT_EQ(0, Qdr(Render("--qp3", Path("people.qp3"))).code);
  // With --page-files there is one HTML file per page, named with -N after the stem, and no file
  // under the name given.
  const Result html = Qdr({"pages", QString::fromStdString(Path("people.qp3")), "--html",
                           QString::fromStdString(Path("people.html")), "--page-files"});
  ASSERT_EQ(0, html.code) << html.err;
  const QJsonArray second = ReadExport("html", Path("people-2.html"))["pages"].toArray();
  ASSERT_EQ(second.size(), 1);
  EXPECT_EQ(second[0].toObject()["texts"].toArray()[0].toString().toStdString(), "王五 hello");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("people.html"))));

  // Each list gives an output flag and its path for Render, then options that clash with them;
  // every such combination must be refused as usage, exit status 3.
  for (const QStringList& wrong : {QStringList{"--pdf", "x.pdf", "--one-sheet"},
                                   QStringList{"--xlsx", "x.xlsx", "--one-sheet", "--sheet-per-page"},
                                   QStringList{"--xlsx", "x.xlsx", "--zoom", "2"},
                                   QStringList{"--html", "x.html", "--xlsx", "x.xlsx"}})
    EXPECT_EQ(3, Qdr(Render(wrong[0], wrong[1].toStdString()) + wrong.mid(2)).code)
        << wrong.join(' ').toStdString();
}

TEST_F(QdrRenderTest, ErrorsAndUsage) {
  // The fixture's template is overwritten with an unfinished expression: qdr exits 1, and its
  // message quotes the expression.
  WriteTemplate("[1 +]", Path("people.qr3"));
  const Result bad = Qdr(Render("--pdf", Path("bad.pdf")));
  EXPECT_EQ(1, bad.code);
  EXPECT_NE(std::string::npos, bad.err.find("运算式错误 '1 +'")) << bad.err;
  // Usage and input errors exit 3: a template path with no file, a render with no output flag, and
  // a prepared-pages path with no file.
  EXPECT_EQ(3, Qdr({"render", QString::fromStdString(Path("missing.qr3")), "--pdf", "x.pdf"}).code);
  EXPECT_EQ(3, Qdr({"render", QString::fromStdString(Path("people.qr3"))}).code) << "no output";
  EXPECT_EQ(3, Qdr({"pages", QString::fromStdString(Path("damaged.qp3")), "--pdf", "x.pdf"}).code);
  EXPECT_EQ(0, Qdr({"--help"}).code);
}

// The survey templates of data/ name QDDBBRXX for the report and for its
// band; qdr prints them as the program does, one form per row of the last run.
TEST(QdrSurveyTemplates, RenderOneFormPerRow) {
  QTemporaryDir dir;
  const std::string db = dir.filePath("VLK.db").toStdString();
  tools::BuildDemoDatabaseFromDir(db, std::string(SURVEY_SOURCE_DIR) + "/data", 300);
  int rows = 0;
  {
    platform::DbSession s("survey");
    s.SetParam("DATABASE NAME", db);
    s.Open();
    platform::DbQuery run(s);
    // The row count comes from the procedure call, while qdr reads the view VW_BA_CYBRDC; the test
    // expects one PDF page for each row of the procedure.
    run.AddSql("Exec SP_BA_SYBRDC '-1','','20000101','21000101'");
    run.Open();
    rows = run.RecordCount();
    run.Close();
    s.Close();
  }
  ASSERT_GT(rows, 0);
  for (const char* name : {"医院出院病人调查表(病案).qr3", "医院出院病人调查表.qr3"}) {
    SCOPED_TRACE(name);
    const QString out = dir.filePath("forms.pdf");
    // The output is removed first, so the second template cannot pass on the first one's PDF.
    QFile::remove(out);
    const enginetest::QdrResult r = enginetest::RunQdr(
        {"render", QString::fromStdString(std::string(SURVEY_SOURCE_DIR) + "/data/") + QString::fromUtf8(name),
         "--sqlite", QString::fromStdString(db), "--dataset",
         "QDDBBRXX=select * from VW_BA_CYBRDC order by BAH000, ZYCS00", "--pdf", out});
    EXPECT_EQ(r.code, 0) << r.err;
    QProcess info;
    info.start("pdfinfo", {out});
    ASSERT_TRUE(info.waitForFinished(60000));
    // The newline after the number stops a count of 30 from matching a line that reads Pages: 300.
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QRegularExpression("Pages:\\s+" + QString::number(rows) + "\\n")))
        << rows << " forms";
  }
}

}  // namespace
