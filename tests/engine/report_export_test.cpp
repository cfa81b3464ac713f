// The XLSX, HTML and PNG export filters over prepared pages: a small page
// built here (typed texts, fonts, frames, fills, a line, a shape, markup in
// the data) and the survey template prepared by the engine, the files read
// back with Python's openpyxl and html.parser and with Qt's image reader.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <functional>
#include <set>

#include "core/error.h"
#include "engine/export_support.h"
#include "engine/html_export.h"
#include "engine/pdf_export.h"
#include "engine/png_export.h"
#include "engine/preview_pages.h"
#include "engine/report_runtime.h"
#include "engine/xlsx_export.h"
#include "report/font.h"
#include "report/frame.h"
#include "report/memo_text.h"
#include "report/options.h"
#include "report/page.h"
#include "report/types.h"
#include "report/view.h"
#include "survey_rows.h"
#include "tests/grid/read_back.h"

using namespace report;

namespace {

// Two pages: the first with texts of every kind, a line and a shape; the
// second with one text.
class BuiltPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterReportClasses();
    page_ = new TqdrReportPage(&rep_);
    page_->SetName("Page1");
    page_->SetLeftMargin(10);
    page_->SetTopMargin(10);
    band_ = new TqdrMasterData(page_);
    band_->SetName("MasterData1");
    band_->SetBounds(0, 0, 700, 200);
    title_ = Memo("Title", "出院 <统计> & \"报表\"", 0, 0, 300, 30);
    title_->Font()->SetStyle(font_style::fsBold);
    title_->Font()->SetSize(14);
    title_->SetHAlign(TqdrHAlign::haCenter);
    title_->SetColor(0x00FFFF);  // yellow (0x00BBGGRR)
    title_->Frame()->SetTyp(frame_typ::ftAll);
    Memo("Code", "0012", 0, 40, 100, 20);
    Memo("Amount", "1,234.50", 100, 40, 100, 20)->SetHAlign(TqdrHAlign::haRight);
    Memo("Plain", "42", 200, 40, 100, 20);
    Memo("Id", "350102199001011234", 300, 40, 200, 20);
    Memo("Tags", "<b>粗</b>体", 0, 80, 100, 20)->SetAllowHTMLTags(true);
    Memo("Script", "<script>alert(1)</script>", 100, 80, 300, 20);
    auto* line = new TqdrLineView(band_);
    line->SetName("Line1");
    line->SetBounds(0, 120, 300, 0);
    line->Frame()->SetTyp(frame_typ::ftTop);
    line->Frame()->SetWidth(2);
    auto* shape = new TqdrShapeView(band_);
    shape->SetName("Shape1");
    shape->SetBounds(400, 100, 50, 50);
    shape->SetColor(0x0000FF);  // red
    store_.OpenStore();
    store_.RegisterSourcePage(page_);
    store_.StartOutputPage(page_);
    store_.AppendBand(band_);
    // Page 2 holds one text; the others are emptied of text and moved away.
    for (TqdrComponent* c : band_->AllObjects())
      if (auto* m = dynamic_cast<TqdrMemoView*>(c); m && m != title_) m->SetText("");
    title_->SetText("第二页");
    store_.StartOutputPage(page_);
    store_.AppendBand(band_);
    store_.CloseStore();
  }
  TqdrMemoView* Memo(const char* name, const char* text, double l, double t, double w, double h) {
    auto* m = new TqdrMemoView(band_);
    m->SetName(name);
    m->SetBounds(l, t, w, h);
    m->SetText(text);
    return m;
  }
  std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }

  TqdrReport rep_;
  TqdrReportPage* page_;
  TqdrMasterData* band_;
  TqdrMemoView* title_;
  engine::TqdrPreviewPages store_{&rep_};
  QTemporaryDir dir_;
};

QJsonObject FindCell(const QJsonArray& rows, const QString& text) {
  for (const QJsonValue& row : rows)
    for (const QJsonValue& cell : row.toArray())
      if (!cell.isNull() && ShownText(cell) == text) return cell.toObject();
  return {};
}

TEST_F(BuiltPagesTest, WorkbookPlacesTypedTextsInCells) {
  engine::TqdrXlsxExport xlsx;
  xlsx.SetFileName(Path("report.xlsx"));
  xlsx.SetSheetPerPage(true);
  ASSERT_TRUE(store_.ExportTo(xlsx));
  const QJsonObject book = ReadExport("xlsx", Path("report.xlsx"));
  const QJsonArray sheets = book["sheets"].toArray();
  ASSERT_EQ(sheets.size(), 2) << "one sheet per page";
  EXPECT_EQ(sheets[0].toObject()["name"].toString(), QString::fromUtf8("第1页"));
  const QJsonArray rows = SheetRows(book, 0);

  struct Expect {
    const char* text;
    const char* kind;
    QJsonValue value;
    const char* format;
  };
  const Expect cells[] = {
      {"出院 <统计> & \"报表\"", "s", QString::fromUtf8("出院 <统计> & \"报表\""), "General"},
      {"0012", "s", "0012", "General"},
      {"1,234.50", "n", 1234.5, "#,##0.00"},
      {"42", "n", 42, "0"},
      {"350102199001011234", "s", "350102199001011234", "General"},
  };
  for (const Expect& e : cells) {
    const QJsonObject cell = FindCell(rows, QString::fromUtf8(e.text));
    ASSERT_FALSE(cell.isEmpty()) << e.text;
    EXPECT_EQ(cell["t"].toString(), e.kind) << e.text;
    EXPECT_EQ(cell["v"], e.value) << e.text;
    EXPECT_EQ(cell["f"].toString(), e.format) << e.text;
  }
  const QJsonObject title = FindCell(rows, QString::fromUtf8("出院 <统计> & \"报表\""));
  EXPECT_TRUE(title["bold"].toBool());
  EXPECT_EQ(title["size"].toDouble(), 14);
  EXPECT_EQ(title["font"].toString(), QString::fromUtf8("宋体"));
  EXPECT_EQ(title["fill"].toString(), "FFFFFF00");
  EXPECT_EQ(title["border"].toArray().size(), 4);
  EXPECT_TRUE(title.contains("border"));
  EXPECT_EQ(sheets[0].toObject()["merged"].toArray().size() > 0, true)
      << "the title spans several columns";

  // Texts read row by row come in the order of their positions.
  QStringList order;
  for (const QJsonValue& row : rows)
    for (const QJsonValue& cell : row.toArray())
      if (!cell.isNull() && !ShownText(cell).isEmpty()) order << ShownText(cell);
  EXPECT_EQ(order, QStringList({QString::fromUtf8("出院 <统计> & \"报表\""), "0012", "1,234.50",
                                "42", "350102199001011234", QString::fromUtf8("<b>粗</b>体"),
                                "<script>alert(1)</script>"}))
      << "the tags of a memo without markup stay text";

  // The line became a border: some cell on the line's row has a top border.
  bool topBorder = false;
  for (const QJsonValue& row : rows)
    for (const QJsonValue& cell : row.toArray())
      if (cell.isObject() && cell.toObject()["border"].toArray().contains("top") &&
          ShownText(cell).isEmpty())
        topBorder = true;
  EXPECT_TRUE(topBorder);

  // One sheet for the report: the second page's text below the first's.
  engine::TqdrXlsxExport one;
  one.SetFileName(Path("one.xlsx"));
  one.SetSheetPerPage(false);
  ASSERT_TRUE(store_.ExportTo(one));
  const QJsonObject single = ReadExport("xlsx", Path("one.xlsx"));
  ASSERT_EQ(single["sheets"].toArray().size(), 1);
  QStringList all;
  for (const QJsonValue& row : SheetRows(single))
    for (const QJsonValue& cell : row.toArray())
      if (!cell.isNull() && !ShownText(cell).isEmpty()) all << ShownText(cell);
  ASSERT_EQ(all.size(), 8);
  EXPECT_EQ(all.first(), QString::fromUtf8("出院 <统计> & \"报表\""));
  EXPECT_EQ(all.last(), QString::fromUtf8("第二页"));
}

TEST_F(BuiltPagesTest, HtmlPositionsEscapedTextsAndEmbedsImages) {
  engine::TqdrHtmlExport html;
  html.SetFileName(Path("report.html"));
  ASSERT_TRUE(store_.ExportTo(html));
  const QJsonObject doc = ReadExport("html", Path("report.html"));
  const QJsonArray pages = doc["pages"].toArray();
  ASSERT_EQ(pages.size(), 2);
  QStringList texts;
  for (const QJsonValue& t : pages[0].toObject()["texts"].toArray()) texts << t.toString();
  EXPECT_EQ(texts, QStringList({QString::fromUtf8("出院 <统计> & \"报表\""), "0012", "1,234.50",
                                "42", "350102199001011234", QString::fromUtf8("粗体"),
                                "<script>alert(1)</script>"}));
  EXPECT_FALSE(doc["tags"].toObject().contains("script")) << "data never becomes markup";
  EXPECT_EQ(doc["tags"].toObject()["span"].toInt(), 1) << "<b> in a markup memo is a bold span";
  const QString titleStyle = pages[0].toObject()["styles"].toArray()[0].toString();
  for (const char* part : {"font-weight:bold", "font-size:14pt", "background:#ffff00",
                           "border-left:1px solid #000000", "text-align:center"})
    EXPECT_TRUE(titleStyle.contains(part)) << part << " in " << titleStyle.toStdString();
  // The title memo sits at the left margin plus its left: 10 mm = 37.8 px.
  EXPECT_TRUE(titleStyle.startsWith("left:37.8px;top:37.8px;width:300px;height:30px"))
      << titleStyle.toStdString();
  int pngs = 0;
  for (const QJsonValue& img : doc["images"].toArray())
    if (img.toObject()["src"].toString().startsWith("data:image/png;base64,")) ++pngs;
  EXPECT_EQ(pngs, 4) << "the line and the shape on both pages; no empty background: "
                     << QJsonDocument(doc["images"].toArray()).toJson().toStdString();

  engine::TqdrHtmlExport perPage;
  perPage.SetFileName(Path("pages.html"));
  perPage.SetFilePerPage(true);
  perPage.SetPageNumbers("2");
  ASSERT_TRUE(store_.ExportTo(perPage));
  EXPECT_FALSE(QFile::exists(dir_.filePath("pages.html")));
  EXPECT_FALSE(QFile::exists(dir_.filePath("pages-1.html")));
  const QJsonArray second = ReadExport("html", Path("pages-2.html"))["pages"].toArray();
  ASSERT_EQ(second.size(), 1);
  EXPECT_EQ(second[0].toObject()["id"].toString(), "page2");
}

TEST_F(BuiltPagesTest, PngPagesAtTheChosenResolution) {
  engine::TqdrPngExport png;
  png.SetFileName(Path("page.png"));
  png.SetResolution(48);
  ASSERT_TRUE(store_.ExportTo(png));
  QImage first(dir_.filePath("page-1.png"));
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first.width(), std::lround(std::ceil(210 * report::qr01cm / 2)));
  EXPECT_EQ(first.height(), std::lround(std::ceil(297 * report::qr01cm / 2)));
  // The red shape's middle: (10 mm + 425 px, 10 mm + 125 px) at half scale.
  const QColor red = first.pixelColor(std::lround((report::qr1cm + 425) / 2),
                                      std::lround((report::qr1cm + 125) / 2));
  EXPECT_EQ(red, QColor(Qt::red));
  EXPECT_EQ(first.pixelColor(5, 5), QColor(Qt::white));
  EXPECT_TRUE(QFile::exists(dir_.filePath("page-2.png")));
}

// By default the pages share one sheet that prints like the report: its
// paper, orientation and margins, the pages as print area, a break before
// the second page, one paper wide whatever width a spreadsheet gives the
// columns (their widths are stored in characters of its default font).
TEST_F(BuiltPagesTest, OneSheetPrintsLikeThePages) {
  engine::TqdrXlsxExport xlsx;
  xlsx.SetFileName(Path("book.xlsx"));
  ASSERT_TRUE(store_.ExportTo(xlsx));
  const QJsonObject book = ReadExport("xlsx", Path("book.xlsx"));
  ASSERT_EQ(book["sheets"].toArray().size(), 1);
  const QJsonObject sheet = book["sheets"].toArray()[0].toObject();
  EXPECT_EQ(sheet["paper"].toInt(), 9) << "A4";
  EXPECT_EQ(sheet["orientation"].toString(), "portrait");
  const QJsonArray fit = sheet["fit"].toArray();
  ASSERT_EQ(fit.size(), 2) << "scaled to fit";
  EXPECT_EQ(fit[0].toInt(), 1) << "one paper wide";
  EXPECT_EQ(fit[1].toInt(), 0) << "as tall as the page breaks make it";
  const QJsonArray margins = sheet["margins"].toArray();
  ASSERT_EQ(margins.size(), 4);
  const double inches[4] = {10 / 25.4, 0, 10 / 25.4, 0};  // left, right, top, bottom
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(margins[i].toDouble(), inches[i], 0.01) << i;
  const QJsonArray breaks = sheet["breaks"].toArray();
  ASSERT_EQ(breaks.size(), 1) << "a break before the second page";
  const int secondPage = breaks[0].toInt();
  const QJsonArray rows = SheetRows(book);
  int titleRow = -1, secondRow = -1;
  for (int r = 0; r < rows.size(); ++r)
    for (const QJsonValue& cell : rows[r].toArray()) {
      if (ShownText(cell) == QString::fromUtf8("出院 <统计> & \"报表\"")) titleRow = r;
      if (ShownText(cell) == QString::fromUtf8("第二页")) secondRow = r;
    }
  EXPECT_EQ(titleRow, 0) << "the sheet starts at the margins";
  EXPECT_GE(secondRow, secondPage) << "the second page's text lies after the break";
  EXPECT_LT(titleRow, secondPage);
  // From the first cell to the sheet's last column and the pages' last row.
  const int columns = sheet["widths"].toObject().size();
  ASSERT_GT(columns, 3) << "the columns have the objects' widths";
  ASSERT_LT(columns, 27);
  const QString area = sheet["print_area"].toString();
  const QString prefix = QString("$A$1:$%1$").arg(QChar('A' + columns - 1));
  EXPECT_TRUE(area.startsWith(prefix)) << area.toStdString() << " " << prefix.toStdString();
  EXPECT_GE(area.mid(prefix.size()).toInt(), rows.size()) << area.toStdString();
}

// A value lying on its caption's box gets a cell of its own; rows grow to
// hold a text taller than its box; landscape paper is kept.
TEST(XlsxExportTest, EveryObjectHasItsOwnCellAndRowsFitTheirTexts) {
  RegisterReportClasses();
  TqdrReport rep;
  auto* page = new TqdrReportPage(&rep);
  page->SetName("Page1");
  page->SetOrientation(TPrinterOrientation::poLandscape);
  auto* band = new TqdrMasterData(page);
  band->SetName("MasterData1");
  band->SetBounds(0, 0, 700, 200);
  auto memo = [band](const char* name, const char* text, double l, double t, double w, double h) {
    auto* m = new TqdrMemoView(band);
    m->SetName(name);
    m->SetBounds(l, t, w, h);
    m->SetText(text);
    return m;
  };
  memo("Caption", "1.7婚姻状况（1.未婚 2.已婚）", 0, 0, 400, 24)->Frame()->SetTyp(frame_typ::ftAll);
  memo("Value", "2", 370, 2, 24, 20)->Frame()->SetTyp(frame_typ::ftAll);
  memo("Big", "大字", 0, 40, 100, 10)->Font()->SetSize(16);
  engine::TqdrPreviewPages store{&rep};
  store.OpenStore();
  store.RegisterSourcePage(page);
  store.StartOutputPage(page);
  store.AppendBand(band);
  store.CloseStore();
  QTemporaryDir dir;
  const std::string path = dir.filePath("caption.xlsx").toStdString();
  engine::TqdrXlsxExport xlsx;
  xlsx.SetFileName(path);
  ASSERT_TRUE(store.ExportTo(xlsx));
  const QJsonObject book = ReadExport("xlsx", path);
  const QJsonObject sheet = book["sheets"].toArray()[0].toObject();
  EXPECT_EQ(sheet["orientation"].toString(), "landscape");
  const QJsonArray rows = SheetRows(book);
  const QJsonObject caption = FindCell(rows, QString::fromUtf8("1.7婚姻状况（1.未婚 2.已婚）"));
  ASSERT_FALSE(caption.isEmpty()) << "the caption alone in its cell";
  const QJsonObject value = FindCell(rows, "2");
  ASSERT_FALSE(value.isEmpty()) << "the value alone in its cell";
  EXPECT_EQ(value["t"].toString(), "n");
  int bigRow = -1;
  for (int r = 0; r < rows.size(); ++r)
    for (const QJsonValue& cell : rows[r].toArray())
      if (ShownText(cell) == QString::fromUtf8("大字")) bigRow = r;
  ASSERT_GE(bigRow, 0);
  // 16 points need about 26 pixels, 19.5 points; the box gave 10 pixels.
  const double height = sheet["heights"].toObject()[QString::number(bigRow + 1)].toDouble();
  EXPECT_GE(height, 19.5) << "row " << bigRow + 1;
}

// One page goes to the file named, as named; several get numbered files.
TEST_F(BuiltPagesTest, OnePngPageKeepsTheNameGiven) {
  struct Case {
    const char* name;
    const char* given;
    const char* pages;
    std::vector<const char*> written;
  } cases[] = {
      {"one page chosen", "single.png", "2", {"single.png"}},
      {"extension added", "bare", "1", {"bare.png"}},
      {"two pages numbered", "two.png", "1-2", {"two-1.png", "two-2.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::TqdrPngExport png;
    png.SetFileName(Path(c.given));
    png.SetPageNumbers(c.pages);
    png.SetResolution(24);
    ASSERT_TRUE(store_.ExportTo(png));
    QStringList files = QDir(dir_.path()).entryList({QString::fromUtf8(c.given).section('.', 0, 0) + "*"}, QDir::Files);
    QStringList expected;
    for (const char* w : c.written) expected << w;
    EXPECT_EQ(files, expected);
  }
}

// A write that fails part way leaves neither the file nor the pages written.
TEST_F(BuiltPagesTest, FailuresAreErrorsAndLeaveNothing) {
  engine::TqdrXlsxExport xlsx;
  xlsx.SetFileName(Path("missing/report.xlsx"));
  EXPECT_THROW(store_.ExportTo(xlsx), core::Error);
  engine::TqdrHtmlExport html;
  html.SetFileName(Path("missing/report.html"));
  EXPECT_THROW(store_.ExportTo(html), core::Error);
  // The second page cannot be written: a folder stands in its place.
  ASSERT_TRUE(QDir(dir_.path()).mkdir("page-2.png"));
  engine::TqdrPngExport png;
  png.SetFileName(Path("page.png"));
  EXPECT_THROW(store_.ExportTo(png), core::Error);
  EXPECT_FALSE(QFile::exists(dir_.filePath("page-1.png"))) << "the first page was taken back";
  engine::TqdrPngExport huge;
  huge.SetFileName(Path("huge.png"));
  huge.SetResolution(100000);
  EXPECT_THROW(store_.ExportTo(huge), core::Error);
  // Nothing asked for and no name: the export does not start.
  engine::TqdrXlsxExport unnamed;
  EXPECT_FALSE(store_.ExportTo(unnamed));
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

// What an export wrote, to compare two exports: the PDF's text page by page,
// the workbook as openpyxl reads it, or the bytes of every file of the kind
// named after `stem` (NAME.html, NAME-1.png ...).
std::string Written(const QString& folder, const QString& stem, const QString& kind) {
  const std::string file = (folder + "/" + stem + "." + kind).toStdString();
  if (kind == "pdf") {
    QProcess p;
    p.start("pdftotext", {QString::fromStdString(file), "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return "unreadable";
    return p.readAllStandardOutput().toStdString();
  }
  if (kind == "xlsx") return QJsonDocument(ReadExport("xlsx", file)).toJson().toStdString();
  std::string all;
  for (const QString& name : QDir(folder).entryList({stem + "*." + kind}, QDir::Files, QDir::Name)) {
    QFile f(folder + "/" + name);
    if (!f.open(QIODevice::ReadOnly)) return "unreadable";
    all += name.mid(stem.size()).toStdString() + ":" + f.readAll().toStdString() + "\n";
  }
  return all;
}

// Each export has its own run. An export of the same filter started inside
// another (from the report's progress event, as a script or a window can)
// writes its own file with the options it was given, and the outer export
// carries on with the file and options it started with: both write what
// each writes alone.
TEST_F(BuiltPagesTest, AnExportInsideAnotherKeepsItsOwnFileAndOptions) {
  engine::TqdrPdfExport pdf;
  engine::TqdrXlsxExport xlsx;
  engine::TqdrHtmlExport html;
  engine::TqdrPngExport png;
  struct Case {
    const char* kind;
    engine::TqdrExportFilter& filter;
    std::function<void(bool inner)> options;
  };
  const Case cases[] = {
      {"pdf", pdf, [&](bool inner) { pdf.SetPageNumbers(inner ? "2" : "1-2"); }},
      {"xlsx", xlsx, [&](bool inner) { xlsx.SetSheetPerPage(!inner); }},
      {"html", html, [&](bool inner) { html.SetFilePerPage(inner); }},
      {"png", png,
       [&](bool inner) {
         png.SetResolution(inner ? 12 : 24);
         png.SetPageNumbers(inner ? "2" : "");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const QString kind = c.kind;
    auto run = [&](const char* stem, bool inner) {
      c.options(inner);
      c.filter.SetFileName(Path(stem) + "." + c.kind);
      return store_.ExportTo(c.filter);
    };
    ASSERT_TRUE(run("alone-outer", false));
    ASSERT_TRUE(run("alone-inner", true));
    const std::string outer = Written(dir_.path(), "alone-outer", kind);
    const std::string inner = Written(dir_.path(), "alone-inner", kind);
    ASSERT_FALSE(outer.empty());
    ASSERT_NE(outer, inner) << "the options make a difference";

    int nested = 0;
    rep_.OnProgress = [&](TqdrReport*, int kind, int page) {
      if (kind == pkExporting && page == 2 && nested++ == 0) EXPECT_TRUE(run("inner", true));
    };
    EXPECT_TRUE(run("outer", false));
    rep_.OnProgress = nullptr;
    EXPECT_EQ(nested, 2) << "the outer export's second page started the inner export";
    EXPECT_EQ(Written(dir_.path(), "outer", kind), outer);
    EXPECT_EQ(Written(dir_.path(), "inner", kind), inner);
  }
}

TEST(FileExportFilterTest, PageFileNames) {
  struct Case {
    const char* name;
    int page;
    const char* expected;
  };
  const Case cases[] = {
      {"/tmp/out.png", 3, "/tmp/out-3.png"},
      {"out", 1, "out-1.png"},
      {"dir/report.v2.png", 12, "dir/report.v2-12.png"},
      {"dir/report.jpg", 2, "dir/report.jpg-2.png"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(engine::TqdrFileExportFilter::PageFileName(c.name, c.page, ".png"), c.expected)
        << c.name;
}

// The survey template prepared by the engine over three rows: every memo
// text of every page reaches the files, in the walk's order (HTML) and in
// the order of positions (XLSX).
class SurveyExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rows_.LoadSurvey(report_));
    report_.EngineOptions()->SetNewSilentMode(TqdrSilentMode::simSilent);
    ASSERT_TRUE(report_.Prepare(true));
    store_ = engine::PreparedPages(report_);
    ASSERT_EQ(store_->PageCount(), 3);
  }
  // Per page, the non-empty memo texts in the walk's order, with their boxes.
  struct Text {
    std::string text;
    double top, left;
  };
  std::vector<std::vector<Text>> Expected() {
    struct Collect : engine::TqdrExportFilter {
      struct Run : engine::TqdrExportRun {
        explicit Run(std::vector<std::vector<Text>>& pages) : pages(pages) {}
        void StartPage(TqdrPage*, int) override { pages.emplace_back(); }
        void ExportObject(TqdrComponent* c) override {
          auto* m = dynamic_cast<TqdrCustomMemoView*>(c);
          if (!m || m->Rotation() != 0) return;
          std::string text;
          for (const std::string& line : report::MemoDrawnLines(*m, 3))
            text += (text.empty() ? "" : "\n") + line;
          const TqdrRect r = m->GetAbsoluteBounds();
          pages.back().push_back({text, r.Top, r.Left});
        }
        void FinishPage(TqdrPage*, int) override {}
        std::vector<std::vector<Text>>& pages;
      };
      std::unique_ptr<engine::TqdrExportRun> Start(TqdrReport*,
                                                   engine::TqdrPreviewPages*) const override {
        return std::make_unique<Run>(pages);
      }
      mutable std::vector<std::vector<Text>> pages;
    } collect;
    store_->ExportTo(collect);
    return collect.pages;
  }
  std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }

  enginetest::SurveyRows rows_{3, {{"rzksmc", "内<科>&"}, {"rzks00", "0012"}}};
  TqdrReport report_;
  engine::TqdrPreviewPages* store_ = nullptr;
  QTemporaryDir dir_;
};

TEST_F(SurveyExportTest, HtmlHoldsEveryTextInOrder) {
  const auto expected = Expected();
  engine::TqdrHtmlExport html;
  html.SetFileName(Path("survey.html"));
  ASSERT_TRUE(store_->ExportTo(html));
  const QJsonArray pages = ReadExport("html", Path("survey.html"))["pages"].toArray();
  ASSERT_EQ(pages.size(), 3);
  for (int p = 0; p < 3; ++p) {
    const QJsonArray texts = pages[p].toObject()["texts"].toArray();
    ASSERT_EQ(texts.size(), static_cast<int>(expected[p].size())) << "page " << p;
    for (int i = 0; i < texts.size(); ++i)
      EXPECT_EQ(texts[i].toString().toStdString(), expected[p][i].text) << "page " << p;
  }
}

TEST_F(SurveyExportTest, WorkbookHoldsEveryTextInPositionOrder) {
  const auto expected = Expected();
  engine::TqdrXlsxExport xlsx;
  xlsx.SetFileName(Path("survey.xlsx"));
  xlsx.SetSheetPerPage(true);
  ASSERT_TRUE(store_->ExportTo(xlsx));
  const QJsonObject book = ReadExport("xlsx", Path("survey.xlsx"));
  ASSERT_EQ(book["sheets"].toArray().size(), 3);
  for (int p = 0; p < 3; ++p) {
    // Every text is in a cell of its own or joined to the text whose cells it shares.
    QString sheetText;
    for (const QJsonValue& row : SheetRows(book, p))
      for (const QJsonValue& cell : row.toArray())
        if (!cell.isNull()) sheetText += ShownText(cell) + "\n";
    int found = 0, last = -1;
    bool ordered = true;
    std::vector<Text> sorted = expected[p];
    std::stable_sort(sorted.begin(), sorted.end(), [](const Text& a, const Text& b) {
      return std::lround(a.top) != std::lround(b.top) ? a.top < b.top : a.left < b.left;
    });
    for (const Text& t : sorted) {
      if (t.text.empty()) continue;
      QString shown = QString::fromStdString(t.text);
      // Joined texts may sit a little before the text they follow.
      const int at = sheetText.indexOf(shown, std::max(0, last - 200));
      if (at < 0) {
        if (sheetText.contains(shown)) {
          ordered = false;
          ADD_FAILURE() << "page " << p << ": " << t.text << " comes too early";
        } else {
          ADD_FAILURE() << "page " << p << " lacks " << t.text;
        }
        continue;
      }
      ++found;
      last = std::max(last, at);
    }
    EXPECT_TRUE(ordered) << "page " << p;
    EXPECT_GT(found, 50) << "page " << p;
  }
}

// Texts of a damaged or hostile row in the report's files: the workbook and
// the page hold them as valid text (never a formula, never a cut cell), and
// an overflowed amount stays text.
class HostilePagesTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterReportClasses(); }
  // One page with a memo per text, one below the other.
  engine::TqdrPreviewPages& Build(const std::vector<std::string>& texts) {
    auto* page = new TqdrReportPage(&rep_);
    page->SetName("Page1");
    auto* band = new TqdrMasterData(page);
    band->SetName("MasterData1");
    band->SetBounds(0, 0, 700, 30.0 * static_cast<double>(texts.size()) + 10);
    for (size_t i = 0; i < texts.size(); ++i) {
      auto* m = new TqdrMemoView(band);
      m->SetName("Memo" + std::to_string(i + 1));
      m->SetBounds(0, 30.0 * static_cast<double>(i), 200, 20);
      m->SetText(texts[i]);
    }
    store_.OpenStore();
    store_.RegisterSourcePage(page);
    store_.StartOutputPage(page);
    store_.AppendBand(band);
    store_.CloseStore();
    return store_;
  }
  std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }

  TqdrReport rep_;
  engine::TqdrPreviewPages store_{&rep_};
  QTemporaryDir dir_;
};

TEST_F(HostilePagesTest, DamagedAndHostileTextsStayText) {
  const QString r = QString::fromUtf8("\xEF\xBF\xBD");
  struct Case {
    const char* name;
    std::string text;
    QString shown;    // what both files show
    QJsonValue cell;  // the workbook cell: its number, or null for the text
  };
  const Case cases[] = {
      {"formula", "=HYPERLINK(\"http://x\",\"y\")", "=HYPERLINK(\"http://x\",\"y\")", {}},
      {"NUL", std::string("a\0b", 3), "ab", {}},
      {"surrogate", "\xED\xA0\x80", r + r + r, {}},
      {"overlong", "\xC0\xAF", r + r, {}},
      {"overflowed amount", "INF", "INF", {}},
      {"overflowed debit", "-INF", "-INF", {}},
      {"not a number", "NAN", "NAN", {}},
      {"negative amount", "-12.50", "-12.50", -12.5},
  };
  std::vector<std::string> texts;
  for (const Case& c : cases) texts.push_back(c.text);
  engine::TqdrPreviewPages& store = Build(texts);

  engine::TqdrXlsxExport xlsx;
  xlsx.SetFileName(Path("hostile.xlsx"));
  ASSERT_TRUE(store.ExportTo(xlsx));
  engine::TqdrHtmlExport html;
  html.SetFileName(Path("hostile.html"));
  ASSERT_TRUE(store.ExportTo(html));

  const QJsonArray rows = SheetRows(ReadExport("xlsx", Path("hostile.xlsx")));
  const QJsonArray htmlTexts =
      ReadExport("html", Path("hostile.html"))["pages"].toArray()[0].toObject()["texts"].toArray();
  ASSERT_EQ(htmlTexts.size(), static_cast<int>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const QJsonObject cell = FindCell(rows, c.shown);
    ASSERT_FALSE(cell.isEmpty()) << c.name << ": the workbook lacks " << c.shown.toStdString();
    EXPECT_EQ(cell["t"].toString(), c.cell.isNull() ? "s" : "n") << c.name;
    if (!c.cell.isNull()) {
      EXPECT_EQ(cell["v"], c.cell) << c.name;
    }
    EXPECT_EQ(htmlTexts[static_cast<int>(i)].toString(), c.shown) << c.name;
  }
}

// The survey's pages on one sheet: every memo's text in a cell of its own
// (a caption and its value never share one), a page break between pages.
TEST_F(SurveyExportTest, OneSheetGivesEveryTextItsOwnCell) {
  const auto expected = Expected();
  engine::TqdrXlsxExport xlsx;
  xlsx.SetFileName(Path("survey.xlsx"));
  ASSERT_TRUE(store_->ExportTo(xlsx));
  const QJsonObject book = ReadExport("xlsx", Path("survey.xlsx"));
  ASSERT_EQ(book["sheets"].toArray().size(), 1);
  const QJsonObject sheet = book["sheets"].toArray()[0].toObject();
  EXPECT_EQ(sheet["breaks"].toArray().size(), 2);
  EXPECT_EQ(sheet["paper"].toInt(), 9);
  std::multiset<QString> cells;
  for (const QJsonValue& row : SheetRows(book))
    for (const QJsonValue& cell : row.toArray())
      if (!ShownText(cell).trimmed().isEmpty()) cells.insert(ShownText(cell).trimmed());
  int texts = 0;
  for (const auto& page : expected)
    for (const Text& t : page) {
      const QString text = QString::fromStdString(t.text).trimmed();
      if (text.isEmpty()) continue;
      ++texts;
      auto at = cells.find(text);
      if (at == cells.end()) {
        ADD_FAILURE() << "no cell holds just \"" << t.text << "\"";
        continue;
      }
      cells.erase(at);
    }
  EXPECT_GT(texts, 150);
  EXPECT_TRUE(cells.empty()) << cells.size() << " cells hold joined or unknown texts, such as "
                             << (cells.empty() ? "" : cells.begin()->toStdString());
}

}  // namespace
