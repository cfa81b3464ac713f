// Barcodes and charts in the designer: inserted from the palette, edited
// with the inspector's typed editors, drawn on the workspace.
#include <QComboBox>
#include <QImage>

#include "designer_fixture.h"
#include "report/barcode_view.h"
#include "report/chart_view.h"

namespace designer {
namespace {

// Builds one page holding MasterData1 (top 40, 700 by 300, two rows) with Memo1 as a 120 by 20 box
// at its top-left, which leaves most of the band free for inserted objects.
void OneBand(report::TqdrReport& rep) {
  auto* page = new report::TqdrReportPage(&rep);
  page->SetName("Page1");
  auto* data = new report::TqdrMasterData(page);
  data->SetName("MasterData1");
  data->SetBounds(0, 40, 700, 300);
  data->SetRowCount(2);
  auto* memo = new report::TqdrMemoView(data);
  memo->SetName("Memo1");
  memo->SetBounds(0, 0, 120, 20);
}

// Chooses `item` in the combo box editor of inspector row `path`.
void Choose(const Designer& d, const std::string& path, const QString& item) {
  // Refresh first, so the inspector has editors for the current selection before the row is looked
  // up.
  d.Inspector()->Refresh();
  auto* combo = qobject_cast<QComboBox*>(d.Inspector()->Editor(path));
  ASSERT_NE(combo, nullptr) << path;
  const int at = combo->findText(item);
  ASSERT_GE(at, 0) << item.toStdString() << " offered for " << path;
  combo->setCurrentIndex(at);
  // setCurrentIndex from code does not emit activated, so the signal a user's choice sends is
  // emitted by hand for the inspector to apply the item.
  emit combo->activated(at);
  d.Settle();
}

// Dark pixels of the workspace inside an object's box.
int InkOf(const Designer& d, const std::string& name) {
  // Only pixels with gray below 100 count; the loops stop short of bottom() and right(), and
  // valid() skips any part of the box lying outside the grabbed image.
  const QImage shot = d.Workspace()->grab().toImage();
  const QRectF r = d.PageRect(name);
  const QRect box(d.Device(r.topLeft()), d.Device(r.bottomRight()));
  int ink = 0;
  for (int y = box.top(); y < box.bottom(); ++y)
    for (int x = box.left(); x < box.right(); ++x)
      if (shot.valid(x, y) && qGray(shot.pixel(x, y)) < 100) ++ink;
  return ink;
}

TEST(DesignerBarcodeChart, PaletteInsertsThemAndTheInspectorEditsThem) {
  Designer d(OneBand);
  d.Click("Memo1");
  // Memo1 is clicked first so the insert action runs with an object inside MasterData1 selected.
  d.Trigger("ins_TqdrBarCodeView");
  ASSERT_EQ(d.Doc().SelectedNames().size(), 1u);
  // The inserted object is the only selected one, so its generated name is read from the
  // selection.
  const std::string barcodeName = d.Doc().SelectedNames()[0];
  auto* barcode = dynamic_cast<report::TqdrBarCodeView*>(d.Find(barcodeName));
  ASSERT_NE(barcode, nullptr);
  EXPECT_EQ("12345678", barcode->Code()) << "a new barcode shows something";
  EXPECT_GT(InkOf(d, barcodeName), 200) << "its bars are drawn";
  Choose(d, "BarType", "bcQR");
  EXPECT_EQ(report::TqdrBarType::bcQR, barcode->BarType());
  d.Type("Code", "MRN [Line]");  // QTest types ASCII only
  EXPECT_EQ("MRN [Line]", barcode->Code());
  EXPECT_GT(InkOf(d, barcodeName), 200) << "an expression shows a sample symbol";
  Choose(d, "ErrorLevel", "elHigh");
  EXPECT_EQ(report::TqdrBarErrorLevel::elHigh, barcode->ErrorLevel());

  // The barcode is selected now, so Memo1 is clicked again before the chart is inserted.
  d.Click("Memo1");
  d.Trigger("ins_TqdrChartView");
  ASSERT_EQ(d.Doc().SelectedNames().size(), 1u);
  const std::string chartName = d.Doc().SelectedNames()[0];
  auto* chart = dynamic_cast<report::TqdrChartView*>(d.Find(chartName));
  ASSERT_NE(chart, nullptr);
  Choose(d, "ChartKind", "ckPie");
  EXPECT_EQ(report::TqdrChartKind::ckPie, chart->ChartKind());
  // The source band is offered by its component name and stored as that component.
  Choose(d, "SourceBand", "MasterData1");
  EXPECT_EQ(d.Find("MasterData1"), chart->SourceBand());
  d.Type("Title", "Discharges");
  EXPECT_EQ("Discharges", chart->Title());
  EXPECT_GT(InkOf(d, chartName), 50) << "a chart without points shows sample ones";
  // gtest streams the message only when the check fails, so front() is read only when errors is
  // not empty.
  EXPECT_TRUE(d.errors.empty()) << d.errors.front();
}

}  // namespace
}  // namespace designer
