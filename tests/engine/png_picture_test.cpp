// A PNG picture (half transparent, half red) in a prepared page reaches the
// paper and every export: printed through the print path into a file, the
// XLSX workbook's image and the HTML page's image show the red half and the
// paper through the transparent one.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "engine/html_export.h"
#include "engine/preview_pages.h"
#include "engine/print_pages.h"
#include "engine/printers.h"
#include "engine/xlsx_export.h"
#include "report/band.h"
#include "report/page.h"
#include "report/picture.h"
#include "report/report.h"
#include "report/types.h"
#include "report/view.h"
#include "tests/engine/print_test_util.h"
#include "tests/grid/read_back.h"

using namespace report;

namespace {

// Fills a prepared-pages store once, in SetUp, with one page whose only master band carries a PNG
// picture view, then checks the picture in three outputs: a PDF printed through a file printer and
// rasterised back with pdftoppm, the one media entry of the XLSX workbook read out with unzip, and
// the base64 data URI written into the HTML. Exported images are judged by Look; the printed page
// is sampled at fixed points, adding kMarginPx to object coordinates unscaled, so that check
// relies on pdftoppm's 96 dpi rendering and the 10 mm margins set in SetUp.
constexpr double kMarginPx = report::qr1cm;  // 10 mm
// Picture bounds inside the band; the band sits at 0,0, so the print test adds only the margin to
// reach page pixels.
constexpr double kLeft = 20, kTop = 20, kWidth = 80, kHeight = 40;

// Whether an image holds a red pixel and a white (or transparent) one.
struct Halves {
  bool red = false, paper = false;
};
// Scans every pixel; one match sets a flag for good. The source red (220, 20, 20) clears red > 180
// and green, blue < 60 with room to spare, and paper counts either as nearly transparent or as
// near white, so kept alpha and a white fill both pass.
Halves Look(const QImage& image) {
  Halves h;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.alpha() > 200 && c.red() > 180 && c.green() < 60 && c.blue() < 60) h.red = true;
      if (c.alpha() < 30 || (c.red() > 245 && c.green() > 245 && c.blue() > 245)) h.paper = true;
    }
  return h;
}

class PngPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterReportClasses();
    auto* page = new TqdrReportPage(&rep_);
    page->SetName("Page1");
    page->SetLeftMargin(10);
    page->SetTopMargin(10);
    page->SetRightMargin(10);
    page->SetBottomMargin(10);
    auto* band = new TqdrMasterData(page);
    band->SetName("MasterData1");
    band->SetBounds(0, 0, 700, 200);
    auto* logo = new TqdrPictureView(band);
    logo->SetName("Logo");
    logo->SetBounds(kLeft, kTop, kWidth, kHeight);
    logo->SetColor(0x1FFFFFFF);  // transparent: the paper shows through
    // The assertion checks the bytes were taken as a PNG before the band is recorded; a fatal
    // failure in SetUp skips the test body.
    logo->Picture()->LoadFromBytes(print_test::HalfTransparentPng(qRgba(220, 20, 20, 255)));
    ASSERT_EQ(logo->Picture()->GraphicClass(), "TPngImage");
    // The store is filled in the order open, register the source page, start an output page,
    // append the band, close; every test then only reads it.
    store_.OpenStore();
    store_.RegisterSourcePage(page);
    store_.StartOutputPage(page);
    store_.AppendBand(band);
    store_.CloseStore();
  }
  std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }

  TqdrReport rep_;
  engine::TqdrPreviewPages store_{&rep_};
  QTemporaryDir dir_;
};

TEST_F(PngPictureTest, PrintedIntoAFile) {
  auto printer = engine::TqdrPrinter::CreateFilePrinter("file");
  printer->Initialize();
  printer->SetFileName(Path("printed.pdf"));
  engine::TqdrPrintSettings settings;
  store_.PrintPages(*printer, settings);
  ASSERT_TRUE(QFile::exists(dir_.filePath("printed.pdf")));
  QProcess ppm;
  // -singlefile makes pdftoppm write the first page as printed.png under the given prefix, at 96
  // dpi.
  ppm.start("pdftoppm", {"-r", "96", "-png", "-singlefile", dir_.filePath("printed.pdf"),
                         dir_.filePath("printed")});
  ASSERT_TRUE(ppm.waitForFinished(60000));
  const QImage page(dir_.filePath("printed.png"));
  ASSERT_FALSE(page.isNull());
  // The right half of the picture red, its left half the white paper.
  const auto at = [&](double x, double y) {
    return page.pixelColor(static_cast<int>(kMarginPx + x), static_cast<int>(kMarginPx + y));
  };
  // Three quarters across and halfway down the picture: 20 + 60 = 80 and 20 + 20 = 40 units, plus
  // the margin.
  const QColor right = at(kLeft + kWidth * 0.75, kTop + kHeight / 2);
  EXPECT_GT(right.red(), 180);
  EXPECT_LT(right.green(), 60);
  // A quarter across, x = 20 + 20 = 40, lies in the transparent half, so only pure white paper may
  // show there.
  EXPECT_EQ(at(kLeft + kWidth * 0.25, kTop + kHeight / 2), QColor(Qt::white));
}

TEST_F(PngPictureTest, WorkbookImage) {
  engine::TqdrXlsxExport xlsx;
  xlsx.SetFileName(Path("report.xlsx"));
  ASSERT_TRUE(store_.ExportTo(xlsx));
  QProcess list;
  list.start("unzip", {"-Z1", dir_.filePath("report.xlsx")});
  ASSERT_TRUE(list.waitForFinished(30000));
  QStringList media;
  for (const QString& entry : QString::fromUtf8(list.readAllStandardOutput()).split('\n'))
    if (entry.startsWith("xl/media/")) media << entry.trimmed();
  ASSERT_EQ(media.size(), 1) << "one image: the picture";
  QProcess unzip;
  unzip.start("unzip", {"-p", dir_.filePath("report.xlsx"), media.front()});
  ASSERT_TRUE(unzip.waitForFinished(30000));
  const QImage image = QImage::fromData(unzip.readAllStandardOutput());
  ASSERT_FALSE(image.isNull()) << media.front().toStdString();
  const Halves h = Look(image);
  EXPECT_TRUE(h.red);
  EXPECT_TRUE(h.paper);
}

TEST_F(PngPictureTest, HtmlImage) {
  engine::TqdrHtmlExport html;
  html.SetFileName(Path("report.html"));
  ASSERT_TRUE(store_.ExportTo(html));
  // The read-back of the HTML export must count exactly one image before the file itself is
  // searched for it.
  ASSERT_EQ(ReadExport("html", Path("report.html"))["images"].toArray().size(), 1)
      << "one image: the picture";
  QFile file(dir_.filePath("report.html"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QRegularExpressionMatch m =
      QRegularExpression("src=\"data:image/png;base64,([A-Za-z0-9+/=]+)\"")
          .match(QString::fromUtf8(file.readAll()));
  ASSERT_TRUE(m.hasMatch());
  const QImage image = QImage::fromData(QByteArray::fromBase64(m.captured(1).toLatin1()));
  ASSERT_FALSE(image.isNull());
  const Halves h = Look(image);
  EXPECT_TRUE(h.red);
  EXPECT_TRUE(h.paper);
}

}  // namespace
