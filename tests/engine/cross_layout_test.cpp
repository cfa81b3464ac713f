// Cross layouts: a horizontal band's cells under a vertical band repeat
// across the page once per record of the vertical dataset, and continue on a
// following page, beside the row headers again, when the width is used up.
#include <gtest/gtest.h>

#include <malloc.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <set>

#include "engine/engine.h"
#include "engine/pdf_export.h"
#include "engine/preview_pages.h"
#include "report/band.h"
#include "report/collections.h"
#include "report/dataset.h"
#include "report/page.h"
#include "report/report.h"
#include "report/view.h"
#include "template_builder.h"

namespace engine {
namespace {

using enginetest::AddBand;
using enginetest::AddMemo;
using enginetest::AddPage;

class Names : public report::TqdrUserDataSet {
 public:
  explicit Names(std::vector<std::string> names) : names_(std::move(names)) {
    SetRangeEnd(report::TqdrRangeEnd::reCount);
    SetRangeEndCount(static_cast<int>(names_.size()));
    Fields()->SetLines({"V"});
    OnGetValue = [this](const std::string&, core::Variant& v) {
      if (names_.empty() || RecNo() < 0) return;
      const std::string& n = names_[std::min(names_.size() - 1, static_cast<size_t>(RecNo()))];
      const bool digits = n.find_first_not_of("0123456789") == std::string::npos;
      v = digits ? core::Variant(int32_t{std::stoi(n)}) : core::Variant(n);
    };
  }
  report::TqdrFieldType FieldType(const std::string&) override {
    return report::TqdrFieldType::fftString;
  }

 private:
  std::vector<std::string> names_;
};

// The bands of a cross layout on `page`: the rows of `rowData` (named "d")
// down a master band at `rowsTop`, the columns of `columnData` ("m") across
// a vertical band from x = 100, `columnWidth` wide.
struct CrossBands {
  report::TqdrMasterData* rows;
  report::TqdrMasterData* columns;
};
CrossBands AddCrossBands(report::TqdrReport& report, report::TqdrReportPage* page, Names& rowData,
                         Names& columnData, double rowsTop, double rowHeight, double columnWidth) {
  rowData.SetName("d");
  columnData.SetName("m");
  report.Datasets()->AddDataSet(&rowData);
  report.Datasets()->AddDataSet(&columnData);
  auto* rows = AddBand<report::TqdrMasterData>(report, page, "Rows", 0, rowsTop, 794, rowHeight);
  rows->SetDataSet(&rowData);
  auto* columns =
      AddBand<report::TqdrMasterData>(report, page, "Columns", 100, 0, columnWidth, 1000);
  columns->SetVertical(true);
  columns->SetDataSet(&columnData);
  return {rows, columns};
}

TEST(CrossLayout, CellsRunAcrossAndContinueOnTheNextPage) {
  report::TqdrReport report;
  TqdrPreviewPages pages(&report);
  TqdrEngine engine(report, pages);
  Names departments({"Eye", "ENT"}), months({"Jan", "Feb", "Mar", "Apr", "May"});
  auto* page = AddPage(report, "Page1");
  const CrossBands bands = AddCrossBands(report, page, departments, months, 10, 30, 200);
  auto* rows = bands.rows;
  AddMemo(report, rows, "RowHeader", "[d.\"V\"]", 0, 0, 100);
  AddMemo(report, rows, "Cell", "[m.\"V\"]/[d.\"V\"]", 100, 0, 100);  // under the vertical band
  ASSERT_TRUE(report.PrepareScript()) << report.ErrorsText();
  ASSERT_TRUE(engine.BuildPages()) << report.ErrorsText();

  // A4 is 793.7 wide: cells at 100, 300 and 500 fit, the fourth would end at 900.
  ASSERT_EQ(2, pages.PageCount());
  auto lines = [&pages](int index) {
    std::vector<std::string> out;
    for (report::TqdrComponent* c : pages.PageAt(index)->AllObjects())
      if (auto* m = dynamic_cast<report::TqdrCustomMemoView*>(c))
        out.push_back(m->Text() + "@" + std::to_string(static_cast<int>(m->AbsLeft())) + "," +
                      std::to_string(static_cast<int>(m->AbsTop())));
    return out;
  };
  EXPECT_EQ(
      (std::vector<std::string>{"Eye@0,0", "Jan/Eye@100,0", "Feb/Eye@300,0", "Mar/Eye@500,0",
                                "ENT@0,30", "Jan/ENT@100,30", "Feb/ENT@300,30", "Mar/ENT@500,30"}),
      lines(0));
  EXPECT_EQ((std::vector<std::string>{"Eye@0,0", "Apr/Eye@100,0", "May/Eye@300,0", "ENT@0,30",
                                      "Apr/ENT@100,30", "May/ENT@300,30"}),
            lines(1));
  EXPECT_EQ(1u, rows->Objects().size()) << "the copies are gone after the run";

  // The same pages through the PDF export.
  QTemporaryDir dir;
  TqdrPdfExport pdf;
  pdf.SetFileName(dir.filePath("cross.pdf").toStdString());
  ASSERT_TRUE(pages.ExportTo(pdf));
  QProcess text;
  text.start("pdftotext", {"-layout", dir.filePath("cross.pdf"), "-"});
  ASSERT_TRUE(text.waitForFinished(30000));
  const QString out = QString::fromUtf8(text.readAllStandardOutput());
  EXPECT_EQ(2, out.count(QChar('\f'))) << "two pages";
  EXPECT_TRUE(out.contains("May/ENT")) << out.toStdString();
  EXPECT_EQ(1u, bands.columns->Objects().size()) << "the cell lives in the vertical band";
}

TEST(CrossLayout, FooterTotalsPerVerticalColumnAndRepeatedVerticalHeaders) {
  report::TqdrReport report;
  TqdrPreviewPages pages(&report);
  TqdrEngine engine(report, pages);
  Names departments({"2", "3"}), months({"Jan", "Feb", "Mar", "Apr"});
  departments.SetName("d");
  months.SetName("m");
  report.Datasets()->AddDataSet(&departments);
  report.Datasets()->AddDataSet(&months);
  auto* page = AddPage(report, "Page1");
  auto* rows = AddBand<report::TqdrMasterData>(report, page, "Rows", 0, 10, 794, 30);
  rows->SetDataSet(&departments);
  auto* totals = AddBand<report::TqdrFooter>(report, page, "Totals", 0, 50, 794, 30);
  AddBand<report::TqdrHeader>(report, page, "MonthTitle", 80, 0, 20, 1000)->SetVertical(true);
  auto* columns = AddBand<report::TqdrMasterData>(report, page, "Columns", 100, 0, 250, 1000);
  columns->SetVertical(true);
  columns->SetDataSet(&months);
  AddMemo(report, rows, "Cell", "[m.\"V\"]:[d.\"V\"]", 100, 0, 100);
  AddMemo(report, totals, "Total", "[m.\"V\"] sum [SUM(<d.\"V\">, Rows)]", 100, 0, 100);
  AddMemo(report, rows, "Mark", "|", 80, 0, 100);  // under the vertical header
  ASSERT_TRUE(report.PrepareScript()) << report.ErrorsText();
  ASSERT_TRUE(engine.BuildPages()) << report.ErrorsText();
  // Columns of 250 from 100: Jan and Feb fit (to 600), Mar and Apr go on page 2.
  ASSERT_EQ(2, pages.PageCount());
  std::vector<std::string> texts;
  for (int i = 0; i < 2; ++i)
    for (report::TqdrComponent* c : pages.PageAt(i)->AllObjects())
      if (auto* m = dynamic_cast<report::TqdrCustomMemoView*>(c))
        texts.push_back(std::to_string(i + 1) + ":" + m->Text());
  EXPECT_EQ((std::vector<std::string>{"1:|", "1:Jan:2", "1:Feb:2", "1:|", "1:Jan:3", "1:Feb:3",
                                      "1:Jan sum 5", "1:Feb sum 5", "2:|", "2:Mar:2", "2:Apr:2",
                                      "2:|", "2:Mar:3", "2:Apr:3", "2:Mar sum 5", "2:Apr sum 5"}),
            texts);
}

TEST(CrossLayout, GroupsAcrossThePage) {
  report::TqdrReport report;
  TqdrPreviewPages pages(&report);
  TqdrEngine engine(report, pages);
  Names departments({"Eye"}), months({"Jan", "Jun", "Jul", "Feb"});
  departments.SetName("d");
  months.SetName("m");
  report.Datasets()->AddDataSet(&departments);
  report.Datasets()->AddDataSet(&months);
  auto* page = AddPage(report, "Page1");
  auto* rows = AddBand<report::TqdrMasterData>(report, page, "Rows", 0, 10, 794, 30);
  rows->SetDataSet(&departments);
  auto* letter = AddBand<report::TqdrGroupHeader>(report, page, "Letter", 100, 0, 50, 1000);
  letter->SetCondition("Copy(<m.\"V\">, 1, 1)");
  auto* monthBand = AddBand<report::TqdrMasterData>(report, page, "Months", 150, 0, 100, 1000);
  monthBand->SetDataSet(&months);
  auto* end = AddBand<report::TqdrGroupFooter>(report, page, "LetterEnd", 250, 0, 50, 1000);
  for (report::TqdrBand* b :
       {static_cast<report::TqdrBand*>(letter), static_cast<report::TqdrBand*>(monthBand),
        static_cast<report::TqdrBand*>(end)})
    b->SetVertical(true);
  AddMemo(report, rows, "LetterCell", "[Copy(<m.\"V\">, 1, 1)]", 100, 0, 50);
  AddMemo(report, rows, "MonthCell", "[m.\"V\"]", 150, 0, 100);
  AddMemo(report, rows, "EndCell", "end", 250, 0, 50);
  ASSERT_TRUE(report.PrepareScript()) << report.ErrorsText();
  ASSERT_TRUE(engine.BuildPages()) << report.ErrorsText();
  ASSERT_EQ(1, pages.PageCount());
  std::vector<std::string> cells;
  for (report::TqdrComponent* c : pages.PageAt(0)->AllObjects())
    if (auto* m = dynamic_cast<report::TqdrCustomMemoView*>(c))
      cells.push_back(m->Text() + "@" + std::to_string(static_cast<int>(m->AbsLeft())));
  EXPECT_EQ((std::vector<std::string>{"J@100", "Jan@150", "Jun@250", "Jul@350", "end@450", "F@500",
                                      "Feb@550", "end@650"}),
            cells);
}

// A vertical footer's total over a row's cells: each vertical record counts,
// and the total starts again for the next row.
TEST(CrossLayout, VerticalFooterTotalsARowsCells) {
  report::TqdrReport report;
  TqdrPreviewPages pages(&report);
  TqdrEngine engine(report, pages);
  Names departments({"Eye", "ENT"}), counts({"1", "2", "4"});
  departments.SetName("d");
  counts.SetName("m");
  report.Datasets()->AddDataSet(&departments);
  report.Datasets()->AddDataSet(&counts);
  auto* page = AddPage(report, "Page1");
  auto* rows = AddBand<report::TqdrMasterData>(report, page, "Rows", 0, 10, 794, 30);
  rows->SetDataSet(&departments);
  auto* columns = AddBand<report::TqdrMasterData>(report, page, "Columns", 100, 0, 100, 1000);
  columns->SetVertical(true);
  columns->SetDataSet(&counts);
  AddBand<report::TqdrFooter>(report, page, "RowEnd", 400, 0, 100, 1000)->SetVertical(true);
  AddMemo(report, rows, "Cell", "[m.\"V\"]", 100, 0, 100);
  AddMemo(report, rows, "RowTotal", "[SUM(<m.\"V\">, Columns)]", 400, 0, 100);
  ASSERT_TRUE(report.PrepareScript()) << report.ErrorsText();
  ASSERT_TRUE(engine.BuildPages()) << report.ErrorsText();
  ASSERT_EQ(1, pages.PageCount());
  std::vector<std::string> cells;
  for (report::TqdrComponent* c : pages.PageAt(0)->AllObjects())
    if (auto* m = dynamic_cast<report::TqdrCustomMemoView*>(c)) cells.push_back(m->Text());
  EXPECT_EQ((std::vector<std::string>{"1", "2", "4", "7", "1", "2", "4", "7"}), cells);
}

// Every part of a row wider than the page has its own cells: they are all
// freed after the row, not only those of the last part. Runs of the same
// report then take no more memory than the first.
TEST(CrossLayout, CellsOfEveryPartAreFreed) {
  report::TqdrReport report;
  TqdrPreviewPages pages(&report);
  TqdrEngine engine(report, pages);
  std::vector<std::string> rowNames, columnNames;
  for (int i = 0; i < 40; ++i) rowNames.push_back("row" + std::to_string(i));
  for (int i = 0; i < 60; ++i) columnNames.push_back("c" + std::to_string(i));
  Names rowData(rowNames), columnData(columnNames);
  auto* page = AddPage(report, "Page1");
  auto* rows = AddCrossBands(report, page, rowData, columnData, 10, 20, 100).rows;
  AddMemo(report, rows, "RowHeader", "[d.\"V\"]", 0, 0, 100);
  AddMemo(report, rows, "Cell", "[m.\"V\"] of [d.\"V\"], a longer text for a larger copy", 100,
          0, 100);
  ASSERT_TRUE(report.PrepareScript()) << report.ErrorsText();
  auto used = [] { return static_cast<long long>(mallinfo2().uordblks); };
  ASSERT_TRUE(engine.BuildPages()) << report.ErrorsText();
  ASSERT_GT(pages.PageCount(), 8) << "seven cells fit across a page";
  const long long before = used();
  for (int run = 0; run < 3; ++run) ASSERT_TRUE(engine.BuildPages()) << report.ErrorsText();
  // Each run copies 2,400 cells, 2,100 of them outside the last part: kept,
  // they are over 4 MB a run (the store itself grows by well under 1 MB).
  EXPECT_LT(used() - before, 6 << 20);
  EXPECT_EQ(1u, rows->Objects().size());
}

// A layout wider and taller than one page keeps every row: the rows go on
// down further pages, each with its own pages to the right, and every
// object lies inside the printable height.
TEST(CrossLayout, WiderAndTallerThanOnePageKeepsEveryRow) {
  struct Case {
    const char* name;
    int rows;
    bool pageHeader;
    int pages;
  };
  const Case cases[] = {{"60 rows", 60, false, 4}, {"120 rows under a page header", 120, true, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    report::TqdrReport report;
    TqdrPreviewPages pages(&report);
    TqdrEngine engine(report, pages);
    std::vector<std::string> rowNames, columnNames;
    for (int i = 1; i <= c.rows; ++i) rowNames.push_back("r" + std::to_string(i));
    for (int i = 1; i <= 6; ++i) columnNames.push_back("c" + std::to_string(i));
    Names rowData(rowNames), columnData(columnNames);
    auto* page = AddPage(report, "Page1");
    if (c.pageHeader) {
      auto* header = AddBand<report::TqdrPageHeader>(report, page, "Head", 0, 0, 794, 40);
      AddMemo(report, header, "Title", "Title", 0, 0, 100);
    }
    auto* rows = AddCrossBands(report, page, rowData, columnData, 60, 20, 200).rows;
    AddMemo(report, rows, "RowHeader", "[d.\"V\"]", 0, 0, 100);
    AddMemo(report, rows, "Cell", "[m.\"V\"]/[d.\"V\"]", 100, 0, 100);
    ASSERT_TRUE(report.PrepareScript()) << report.ErrorsText();
    ASSERT_TRUE(engine.BuildPages()) << report.ErrorsText();
    EXPECT_EQ(c.pages, pages.PageCount());
    std::multiset<std::string> seen;
    for (int i = 0; i < pages.PageCount(); ++i) {
      auto* p = dynamic_cast<report::TqdrReportPage*>(pages.PageAt(i));
      ASSERT_TRUE(p);
      // Positions count from the top margin.
      const double bottom = (p->PaperHeight() - p->TopMargin() - p->BottomMargin()) * report::qr01cm;
      for (report::TqdrComponent* o : p->AllObjects()) {
        auto* m = dynamic_cast<report::TqdrCustomMemoView*>(o);
        if (!m || m->Text() == "Title") continue;
        seen.insert(m->Text());
        EXPECT_LE(m->AbsTop() + m->Height(), bottom + 0.01) << m->Text() << " on page " << i + 1;
      }
    }
    for (const std::string& r : rowNames) {
      // The row header once on the left and once on the right page; six cells.
      EXPECT_EQ(2u, seen.count(r)) << r;
      for (const std::string& col : columnNames) EXPECT_EQ(1u, seen.count(col + "/" + r)) << r;
    }
  }
}

// An auto-width memo holding the page count is sized as drawn, after the
// count is filled in: the memo aligned after it starts where "PG 1/3" ends,
// not where "PG 1/[TotalPages#]" would.
TEST(AutoWidth, PageCountIsFilledInBeforeSizing) {
  report::TqdrReport report;
  TqdrPreviewPages pages(&report);
  TqdrEngine engine(report, pages);
  auto* page = AddPage(report, "Page1");
  auto* band = AddBand<report::TqdrMasterData>(report, page, "Rows", 0, 10, 700, 900);
  band->SetRowCount(3);
  auto* count = AddMemo(report, band, "Count", "PG [Page#]/[TotalPages#]", 0, 0, 300);
  count->SetAutoWidth(true);
  count->SetAlign(report::TqdrAlign::baLeft);
  auto* next = AddMemo(report, band, "Next", "NEXT", 400, 0, 100);
  next->SetAlign(report::TqdrAlign::baLeft);
  ASSERT_TRUE(report.PrepareScript()) << report.ErrorsText();
  ASSERT_TRUE(engine.BuildPages()) << report.ErrorsText();
  ASSERT_EQ(3, pages.PageCount());
  QTemporaryDir dir;
  TqdrPdfExport pdf;
  pdf.SetFileName(dir.filePath("count.pdf").toStdString());
  ASSERT_TRUE(pages.ExportTo(pdf));
  QProcess text;
  text.start("pdftotext", {"-bbox", "-f", "1", "-l", "1", dir.filePath("count.pdf"), "-"});
  ASSERT_TRUE(text.waitForFinished(30000));
  const QString out = QString::fromUtf8(text.readAllStandardOutput());
  auto wordLeft = [&out](const QString& word) {
    const QRegularExpression re(
        QString("<word xMin=\"([0-9.]+)\"[^>]*>%1</word>").arg(QRegularExpression::escape(word)));
    QRegularExpressionMatch m = re.match(out);
    return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
  };
  auto wordRight = [&out](const QString& word) {
    const QRegularExpression re(QString("<word xMin=\"[0-9.]+\" yMin=\"[0-9.]+\" "
                                        "xMax=\"([0-9.]+)\"[^>]*>%1</word>")
                                    .arg(QRegularExpression::escape(word)));
    QRegularExpressionMatch m = re.match(out);
    return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
  };
  const double countEnd = wordRight("1/3"), nextStart = wordLeft("NEXT");
  ASSERT_GT(countEnd, 0) << out.toStdString();
  ASSERT_GT(nextStart, 0) << out.toStdString();
  // The gaps of the two memos (2 px each at 96 dpi, 0.75 pt per px) lie between.
  EXPECT_GT(nextStart, countEnd);
  EXPECT_LT(nextStart - countEnd, 8.0) << out.toStdString();
}

}  // namespace
}  // namespace engine
