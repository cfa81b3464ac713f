// Barcodes and charts through the whole road: templates built here, prepared
// by the band engine, exported to PNG, PDF and HTML, and the files read back
// by real tools: zbarimg and ZXingReader decode the symbols, qpdf checks the
// PDF, pdftoppm renders it for comparison with the preview.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/text_util.h"
#include "engine/html_export.h"
#include "engine/pdf_export.h"
#include "engine/png_export.h"
#include "engine/preview_pages.h"
#include "engine/report_runtime.h"
#include "engine/xlsx_export.h"
#include "report/barcode_view.h"
#include "report/chart_view.h"
#include "report/dataset.h"
#include "report/options.h"
#include "report/page.h"
#include "report/report.h"
#include "report/types.h"
#include "report/view_draw.h"
#include "template_builder.h"

namespace {

using report::TqdrBarCodeView;
using report::TqdrBarType;
using report::TqdrChartKind;
using report::TqdrChartView;

// Page margins in millimetres, set on all four sides in SetUp. Crop adds kMargin * qr01cm to each
// view's absolute bounds, which lie inside the margin, so the page setup and every crop move
// together when this changes.
constexpr double kMargin = 10;  // mm, every side

// Result of one tool run. code stays -1 when the tool timed out, could not be started or crashed,
// so any assertion that expects exit code 0 fails. out holds only standard output.
struct ToolResult {
  int code = -1;
  std::string out;
};

// Blocks for up to 60 seconds. Standard error is never read, so a tool's complaints do not reach
// the failure message; only its stdout does.
ToolResult RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  ToolResult r;
  // waitForFinished also returns false when the program never started. Killing and waiting again
  // keeps the QProcess from being destroyed while it still runs.
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  // A crash reports -1 instead of an exit code that could happen to match an expected one.
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput()).toStdString();
  return r;
}

// Counts the pixels within 11 of `colour` in every channel, so anti-aliased shades near the target
// still count. Against navy (0, 0, 128), a pixel of (0, 0, 139) counts and (0, 0, 140) does not.
int CountColour(const QImage& image, QColor colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor p = image.pixelColor(x, y);
      // The comparison yields 0 or 1, which is added straight to the count.
      n += std::abs(p.red() - colour.red()) < 12 && std::abs(p.green() - colour.green()) < 12 &&
           std::abs(p.blue() - colour.blue()) < 12;
    }
  return n;
}

// Rows of a user dataset: fields "G" (text) and "V" (a number) per record.
class Rows : public report::TqdrUserDataSet {
 public:
  // A record count of rows_.size() makes the dataset yield exactly one record per pair. The two
  // field names are the only ones OnGetValue answers.
  explicit Rows(std::vector<std::pair<std::string, double>> rows) : rows_(std::move(rows)) {
    SetRangeEnd(report::TqdrRangeEnd::reCount);
    SetRangeEndCount(static_cast<int>(rows_.size()));
    Fields()->SetLines({"G", "V"});
    OnGetValue = [this](const std::string& field, core::Variant& v) {
      // With no rows, or before the first record, v is left as the caller passed it.
      if (rows_.empty() || RecNo() < 0) return;
      // A record number past the end reads the last row: with 3 rows, RecNo 5 reads row 2.
      const auto& row = rows_[std::min(rows_.size() - 1, static_cast<size_t>(RecNo()))];
      if (field == "G") v = core::Variant(row.first);
      if (field == "V") v = core::Variant(row.second);
    };
  }

 private:
  // The lambda captures `this`, so each test keeps its Rows alive for as long as the report may
  // read it.
  std::vector<std::pair<std::string, double>> rows_;
};

// Every test starts with a new report holding one page with 10 mm margins and a ReportTitle band,
// 718 by 1000 units. Views are added to that band unless another parent is given. All files go to
// a temporary directory that is removed with the fixture.
class BarcodeChartTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Silent mode is set for every test. The template test later switches to another mode, so a
    // non-default option also goes through save and load.
    report_.EngineOptions()->SetNewSilentMode(report::TqdrSilentMode::simSilent);
    page_ = enginetest::AddPage(report_, "Page1");
    page_->SetLeftMargin(kMargin);
    page_->SetRightMargin(kMargin);
    page_->SetTopMargin(kMargin);
    page_->SetBottomMargin(kMargin);
    // The band is 718 units wide, which is why the symbology test starts a new row past 700. Tests
    // that print through other bands set its height to 0, so it takes no room.
    band_ = enginetest::AddBand<report::TqdrReportTitle>(report_, page_, "ReportTitle1", 0, 0, 718,
                                                         1000);
  }
  // Only builds the path inside the temporary directory. It does not check whether the file
  // exists.
  std::string Path(const std::string& name) const {
    return dir_.filePath(QString::fromStdString(name)).toStdString();
  }
  // The box is given in report units relative to the parent, band_ by default. Set every property
  // through the returned pointer before Prepare; after it, look views up with View.
  TqdrBarCodeView* AddBarcode(const std::string& name, TqdrBarType type, const std::string& code,
                              double left, double top, double width, double height,
                              report::TqdrComponent* parent = nullptr) {
    auto* b = new TqdrBarCodeView(&report_);
    b->SetParent(parent ? parent : band_);
    b->SetName(name);
    b->SetBarType(type);
    b->SetCode(code);
    b->SetBounds(left, top, width, height);
    return b;
  }
  TqdrChartView* AddChart(const std::string& name, double left, double top, double width,
                          double height, report::TqdrComponent* parent = nullptr) {
    auto* c = new TqdrChartView(&report_);
    c->SetParent(parent ? parent : band_);
    c->SetName(name);
    c->SetBounds(left, top, width, height);
    return c;
  }
  // Meaningful only after Prepare has run.
  engine::TqdrPreviewPages& Pages() { return *engine::PreparedPages(report_); }
  // A view of the template by name: Prepare loads the template again, so
  // pointers taken before it are gone.
  template <class V = report::TqdrView>
  V& View(const std::string& name) {
    // A wrong type fails the same way as a missing name: the cast gives null and the EXPECT
    // reports the name.
    auto* v = dynamic_cast<V*>(report_.FindObject(name));
    EXPECT_NE(nullptr, v) << name;
    return *v;
  }
  // Prepares the report; false when it listed errors.
  bool Prepare() { return report_.Prepare(true) && report_.Errors().empty(); }
  // The resolution is 96 dpi times zoom, so zoom 1.5 gives 144 dpi. The PDF comparison renders at
  // that same resolution.
  QImage ExportPng(const std::string& name, double zoom) {
    engine::TqdrPngExport png;
    png.SetFileName(Path(name));
    png.SetResolution(96 * zoom);
    EXPECT_TRUE(Pages().ExportTo(png));
    // The first page: "name-1.png" when the filter numbers the pages.
    const std::string numbered = Path(name.substr(0, name.size() - 4) + "-1.png");
    // When neither file exists, the result is a null image. Callers check isNull before use.
    return QImage(QString::fromStdString(
        QFile::exists(QString::fromStdString(numbered)) ? numbered : Path(name)));
  }
  // The path is returned even if the export failed. The failed EXPECT only marks the test.
  std::string ExportPdf(const std::string& name) {
    engine::TqdrPdfExport pdf;
    pdf.SetFileName(Path(name));
    EXPECT_TRUE(Pages().ExportTo(pdf));
    return Path(name);
  }
  // The page drawn as the preview draws it, at `zoom`.
  QImage PreviewImage(double zoom) {
    // The PNG export runs here only to learn the page size in pixels at this zoom. It writes
    // size.png as a side effect.
    const QImage png = ExportPng("size.png", zoom);  // the paper in pixels
    QImage image(png.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Page 0 is drawn at the origin with the same zoom on both axes onto a white image, so it
    // lines up pixel for pixel with the PNG export.
    Pages().DrawPageAt(0, painter, zoom, zoom, 0, 0);
    return image;
  }
  // The part of a page image (at `zoom`) under a view, with a quiet margin.
  static QImage Crop(const QImage& page, const report::TqdrView& view, double zoom,
                     double margin = 12) {
    // The box grows by `margin` report units on every side, then everything is scaled by zoom. The
    // default 12 gives decoders a white quiet zone. 0 cuts exactly the box, and a negative margin
    // cuts inside it to skip anti-aliased edges.
    const report::TqdrRect r = view.GetAbsoluteBounds();
    const QRectF box((kMargin * report::qr01cm + r.Left - margin) * zoom,
                     (kMargin * report::qr01cm + r.Top - margin) * zoom,
                     (r.Right - r.Left + 2 * margin) * zoom,
                     (r.Bottom - r.Top + 2 * margin) * zoom);
    // toAlignedRect rounds outward to whole pixels, so the box is never clipped by rounding.
    return page.copy(box.toAlignedRect());
  }
  // QImage::save picks the format from the extension of `name`.
  std::string SaveCrop(const QImage& image, const std::string& name) {
    EXPECT_TRUE(image.save(QString::fromStdString(Path(name))));
    return Path(name);
  }

  // Removed together with its files when the fixture is destroyed.
  QTemporaryDir dir_;
  report::TqdrReport report_;
  // Both pointers are set in SetUp and point into the template, not into the prepared pages.
  report::TqdrReportPage* page_ = nullptr;
  report::TqdrBand* band_ = nullptr;
};

// ---------------------------------------------------------------------------
// Barcodes

enum class Decoder { kZbar, kZxing };

// One symbol to print and decode. The box size is in report units and the rotation is in degrees.
struct SymbolCase {
  const char* name;
  TqdrBarType type;
  std::string code;
  double width, height;
  int rotation;
  Decoder decoder;
  std::string expected;  // zbarimg's "TYPE:data", or ZXingReader's format and text
};

// What a decoder reads in an image: zbarimg's "TYPE:data" lines, or
// ZXingReader's "Format:text" ("PDF417:...", "DataMatrix:...").
std::string Decode(Decoder decoder, const std::string& file) {
  // zbarimg prints one "TYPE:data" line per symbol it finds.
  if (decoder == Decoder::kZbar) {
    // UPC-A reads as itself, not as an EAN-13 with a leading 0.
    const ToolResult r = RunTool("zbarimg", {"-q", "-Supca.enable", QString::fromStdString(file)});
    // Trailing line ends are stripped so that a single symbol compares equal. Two symbols in one
    // crop leave a newline inside the string, and the comparison fails.
    std::string out = r.out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }
  // ZXingReader prints labelled lines; only the Format and Text lines are kept.
  const ToolResult r = RunTool("ZXingReader", {QString::fromStdString(file)});
  std::string format, text;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    // rfind with position 0 tests for a prefix; the 7 skips "Format:".
    if (line.rfind("Format:", 0) == 0) format = std::string(core::TrimView(line.substr(7)));
    if (line.rfind("Text:", 0) == 0) {
      const std::string t(core::TrimView(line.substr(5)));
      // The first and last characters, the quotes, are dropped. Text shorter than two characters
      // is kept as it is.
      text = t.size() >= 2 ? t.substr(1, t.size() - 2) : t;  // without the quotes
    }
  }
  // When nothing is read, the result is ":", which matches no expected value.
  return format + ":" + text;
}

// Every symbology, a few turned, decoded from the PNG export by real
// readers. zbar (0.23 in Debian 12) reads no PDF417 and no Data Matrix:
// those go to the ZXing reader.
TEST_F(BarcodeChartTest, EverySymbologyDecodesFromThePngExport) {
  // The expected EAN-13 and UPC-A values end in the check digit added by the encoder. For
  // 690123456789, the digits weighted 1, 3, 1, 3 and so on sum to 128, so the check digit is 10 −
  // 8 = 2. Turned linear cases swap width and height, for example 70 by 260, so the bars lie along
  // the long side.
  const std::vector<SymbolCase> cases = {
      {"Code128", TqdrBarType::bcCode128, "Ab-12345/xyz", 260, 70, 0, Decoder::kZbar,
       "CODE-128:Ab-12345/xyz"},
      {"Code128Turned", TqdrBarType::bcCode128, "MRN 100001", 70, 260, 90, Decoder::kZbar,
       "CODE-128:MRN 100001"},
      {"Code39", TqdrBarType::bcCode39, "MRN-100001", 320, 70, 0, Decoder::kZbar,
       "CODE-39:MRN-100001"},
      {"Code39Upside", TqdrBarType::bcCode39, "ZY2026", 260, 70, 180, Decoder::kZbar,
       "CODE-39:ZY2026"},
      {"Ean13", TqdrBarType::bcEAN13, "690123456789", 220, 90, 0, Decoder::kZbar,
       "EAN-13:6901234567892"},
      {"UpcA", TqdrBarType::bcUPCA, "01234567890", 90, 220, 270, Decoder::kZbar,
       "UPC-A:012345678905"},
      {"Itf", TqdrBarType::bcITF, "12345678", 220, 70, 0, Decoder::kZbar, "I2/5:12345678"},
      {"Qr", TqdrBarType::bcQR, "张三 病案号100001 住院3次", 130, 130, 0, Decoder::kZbar,
       "QR-Code:张三 病案号100001 住院3次"},
      {"QrTurned", TqdrBarType::bcQR, "李四丰 邝 𠀀 ZY00123", 130, 130, 90, Decoder::kZbar,
       "QR-Code:李四丰 邝 𠀀 ZY00123"},
      {"Pdf417", TqdrBarType::bcPDF417, "PDF417 病案号 100001 张三", 320, 110, 0, Decoder::kZxing,
       "PDF417:PDF417 病案号 100001 张三"},
      {"DataMatrix", TqdrBarType::bcDataMatrix, "病案号100001 李四", 110, 110, 0, Decoder::kZxing,
       "DataMatrix:病案号100001 李四"},
      {"DataMatrixTurned", TqdrBarType::bcDataMatrix, "ZY-2026-0001", 110, 110, 180,
       Decoder::kZxing, "DataMatrix:ZY-2026-0001"},
  };
  // Boxes go left to right with 30-unit gaps, and a new row starts when the next box would pass
  // 700. Code128 takes 0, Code128Turned 290, and Code39 would reach 710, so it starts a row at top
  // 260 + 30 = 290.
  double left = 0, top = 0, rowHeight = 0;
  for (const SymbolCase& c : cases) {
    if (left + c.width > 700) {
      left = 0;
      top += rowHeight + 30;
      rowHeight = 0;
    }
    TqdrBarCodeView* b = AddBarcode(c.name, c.type, c.code, left, top, c.width, c.height);
    b->SetRotation(c.rotation);
    // The same error level is set on every case, linear ones included.
    b->SetErrorLevel(report::TqdrBarErrorLevel::elHigh);
    left += c.width + 30;
    rowHeight = std::max(rowHeight, c.height);
  }
  ASSERT_TRUE(Prepare()) << report_.ErrorsText();
  // A low zoom first: what a 150 dpi scan of a print shows.
  for (double zoom : {1.5, 3.0}) {
    const QImage page = ExportPng("page.png", zoom);
    ASSERT_FALSE(page.isNull());
    for (size_t i = 0; i < cases.size(); ++i) {
      const SymbolCase& c = cases[i];
      const std::string file =
          SaveCrop(Crop(page, View(c.name), zoom), std::string(c.name) + ".png");
      EXPECT_EQ(c.expected, Decode(c.decoder, file)) << c.name << " at zoom " << zoom;
    }
  }
}

// The human-readable text libzint lays out under linear symbols, and none
// when it is switched off or for 2D symbols.
TEST(EncodeBarSymbol, TextsUnderLinearSymbolsOnly) {
  // Calls the encoder directly, with no report. The expected texts show Code 39 with its stars,
  // EAN-13 in three groups including the check digit, and ITF padded to an even digit count. A QR
  // symbol has no text even with showText on.
  struct Case {
    const char* name;
    TqdrBarType type;
    std::string code;
    bool showText;
    std::vector<std::string> texts;
  };
  const std::vector<Case> cases = {
      {"code128", TqdrBarType::bcCode128, "ZY100001", true, {"ZY100001"}},
      {"code128 hidden", TqdrBarType::bcCode128, "ZY100001", false, {}},
      {"code39 with stars", TqdrBarType::bcCode39, "MRN-1", true, {"*MRN-1*"}},
      {"ean13 in groups", TqdrBarType::bcEAN13, "690123456789", true, {"6", "901234", "567892"}},
      {"itf padded", TqdrBarType::bcITF, "12345", true, {"012345"}},
      {"qr", TqdrBarType::bcQR, "病案号", true, {}},
  };
  for (const Case& c : cases) {
    report::TqdrBarOptions options;
    options.type = c.type;
    options.showText = c.showText;
    const report::TqdrBarSymbol symbol = report::EncodeBarSymbol(c.code, options);
    // Every case must encode without error and must produce bars, including the cases with text
    // switched off.
    EXPECT_TRUE(symbol.error.empty()) << c.name << ": " << symbol.error;
    std::vector<std::string> texts;
    for (const report::TqdrBarSymbol::Text& t : symbol.texts) texts.push_back(t.text);
    EXPECT_EQ(c.texts, texts) << c.name;
    EXPECT_FALSE(symbol.bars.empty()) << c.name;
  }
}

// Where a symbol goes in its box, in report units: the scale from symbol
// units (a module is 2), the offset, or why it does not fit.
TEST(PlaceBarSymbol, FitsScalesOrSaysWhy) {
  // Both symbols are encoded with default options except the type. The width assertions below fix
  // the numbers that the case table depends on.
  report::TqdrBarOptions code128;  // "ABC123": 101 modules and quiet zones, 242 units wide
  report::TqdrBarOptions qr;
  qr.type = TqdrBarType::bcQR;  // "ABC123": 21 modules and quiet zones, 58 units square
  const report::TqdrBarSymbol linear = report::EncodeBarSymbol("ABC123", code128);
  const report::TqdrBarSymbol matrix = report::EncodeBarSymbol("ABC123", qr);
  ASSERT_EQ(242, linear.width);
  ASSERT_EQ(58, matrix.width);
  struct Case {
    const char* name;
    const report::TqdrBarSymbol& symbol;
    double width, height;
    bool stretched;
    double module;
    double scale, offsetX, offsetY;
    std::string error;  // start of the error; empty when it fits
  };
  // The scale is box / symbol when stretched, for example 484 / 242 = 2. Otherwise it is module /
  // 2: module 2 gives 1 and module 4 gives 2, so the matrix needs 58 × 2 = 116. A stretched matrix
  // takes the smaller axis so modules stay square.
  const std::vector<Case> cases = {
      {"stretched", linear, 484, 80, true, 0, 2, 0, 0, ""},
      {"modules centred", linear, 300, 80, false, 2, 1, 29, 0, ""},  // (300 - 242) / 2
      {"too wide", linear, 200, 80, false, 2, 0, 0, 0,
       "条码放不下：需要 242 x 80 像素，方框只有 200 x 80"},
      {"too dense", linear, 60, 80, true, 0, 0, 0, 0, "条码放不下：方框太窄"},  // 0.496 a module
      {"square modules", matrix, 116, 200, true, 0, 2, 0, 42, ""},              // (200 - 116) / 2
      {"matrix too big", matrix, 100, 100, false, 4, 0, 0, 0, "条码放不下：需要 116 x 116"},
      {"no page is that big", matrix, 100, 100, false, 1e308, 0, 0, 0,
       "条码放不下：需要 >1000000000 x >1000000000 像素"},
      {"negative box", matrix, -50, 100, true, 0, 0, 0, 0, "条码放不下：方框太窄"},
  };
  for (const Case& c : cases) {
    const report::TqdrBarPlacement p =
        report::PlaceBarSymbol(c.symbol, c.width, c.height, c.stretched, c.module);
    // A prefix check: an empty expected error always passes, so fitting cases are checked by the
    // lines below.
    EXPECT_EQ(0u, p.error.rfind(c.error, 0)) << c.name << ": " << p.error;
    if (!c.error.empty()) continue;
    EXPECT_TRUE(p.error.empty()) << c.name;
    EXPECT_DOUBLE_EQ(c.scale, p.scale) << c.name;
    EXPECT_DOUBLE_EQ(c.offsetX, p.offsetX) << c.name;
    EXPECT_DOUBLE_EQ(c.offsetY, p.offsetY) << c.name;
  }
}

// The code of each record from a dataset field or a bracketed expression;
// the template keeps its own code for the next record.
TEST_F(BarcodeChartTest, CodesComeFromFieldsAndExpressions) {
  // Three records. ByField takes its QR code from field G; ByExpression builds a Code 128 code
  // from the V field and the line number, counted from 1.
  Rows rows({{"张三", 100001}, {"李四", 100002}, {"王五", 100003}});
  rows.SetName("People");
  report_.Datasets()->AddDataSet(&rows);
  auto* master =
      enginetest::AddBand<report::TqdrMasterData>(report_, page_, "MasterData1", 0, 0, 718, 150);
  master->SetDataSet(&rows);
  // Height 0 keeps the title band from printing anything, so only MasterData1 prints the barcodes.
  band_->SetHeight(0);
  TqdrBarCodeView* byField = AddBarcode("ByField", TqdrBarType::bcQR, "", 0, 0, 120, 120, master);
  byField->SetDataSet(&rows);
  byField->SetDataField("G");
  AddBarcode("ByExpression", TqdrBarType::bcCode128, "ZY[People.\"V\"]-[Line]", 200, 0, 300, 80,
             master);
  ASSERT_TRUE(Prepare()) << report_.ErrorsText();
  std::vector<std::string> codes;
  for (int i = 0; i < Pages().PageCount(); ++i)
    for (report::TqdrComponent* c : Pages().PageAt(i)->AllObjects())
      if (auto* b = dynamic_cast<TqdrBarCodeView*>(c)) codes.push_back(b->Code());
  // Each record prints ByField, then ByExpression, so the codes alternate. The value 100001 prints
  // without decimals.
  EXPECT_EQ(
      (std::vector<std::string>{"张三", "ZY100001-1", "李四", "ZY100002-2", "王五", "ZY100003-3"}),
      codes);
  // After Prepare the template view still holds the bracketed text; only the printed copies hold
  // expanded codes.
  auto* kept = dynamic_cast<TqdrBarCodeView*>(report_.FindObject("ByExpression"));
  ASSERT_NE(nullptr, kept);
  EXPECT_EQ("ZY[People.\"V\"]-[Line]", kept->Code());
}

// The script runs while the report is prepared and changes both the code and the type of the
// printed barcode.
TEST_F(BarcodeChartTest, ScriptsReachTheBarcodesProperties) {
  AddBarcode("Barcode1", TqdrBarType::bcCode128, "1", 0, 0, 300, 80);
  report_.ScriptText()->SetLines(
      {"begin", "  Barcode1.Code := 'SET-BY-SCRIPT';", "  Barcode1.BarType := bcQR;", "end."});
  ASSERT_TRUE(Prepare()) << report_.ErrorsText();
  TqdrBarCodeView* printed = nullptr;
  // Page 0 holds a single barcode, so keeping the last one found picks it.
  for (report::TqdrComponent* c : Pages().PageAt(0)->AllObjects())
    if (auto* b = dynamic_cast<TqdrBarCodeView*>(c)) printed = b;
  ASSERT_NE(nullptr, printed);
  EXPECT_EQ("SET-BY-SCRIPT", printed->Code());
  EXPECT_EQ(TqdrBarType::bcQR, printed->BarType());
}

// One code that must fail, given as the box width and the stretch setting. The box height is fixed
// at 80.
struct ErrorCase {
  const char* name;
  TqdrBarType type;
  std::string code;
  double width;
  bool stretched;
  std::string error;  // part of the listed error
};

// A code that cannot be encoded lists the library's words with the object's
// name and shows them in the box (red ink there); nothing crashes.
TEST_F(BarcodeChartTest, CodesThatCannotBeEncodedAreListedAndShown) {
  // Library errors are in English and the engine's own checks are in Chinese. "Hostile" is 20 MiB
  // of text, stopped by the engine's length limit. "TooLongForQr" passes that limit, but 8000
  // digits exceed the 7089 digits a QR symbol can hold.
  const std::vector<ErrorCase> cases = {
      {"LetterInEan", TqdrBarType::bcEAN13, "69012345678A", 300, true, "Invalid character"},
      {"ShortEan", TqdrBarType::bcEAN13, "12345678", 300, true, "EAN-13 条码要 12 位数字"},
      {"WiderThanBox", TqdrBarType::bcCode128, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 150, false,
       "条码放不下：需要"},
      // 100 digits, 50 characters of subset C: 605 modules in 150 pixels.
      {"TooDenseForBox", TqdrBarType::bcCode128, std::string(100, '7'), 150, true, "方框太窄"},
      {"Empty", TqdrBarType::bcQR, "", 150, true, "No input data"},
      {"Hostile", TqdrBarType::bcQR, std::string(20 * 1024 * 1024, 'x'), 150, true, "条码内容太长"},
      {"TooLongForQr", TqdrBarType::bcQR, std::string(8000, '9'), 150, true, "too long"},
      {"Code39Lower", TqdrBarType::bcCode39, "abc~", 300, true, "Invalid character"},
  };
  // Boxes are stacked 100 units apart with 80-unit heights, so none overlap and each crop sees
  // only its own box.
  double top = 0;
  for (const ErrorCase& c : cases) {
    AddBarcode(c.name, c.type, c.code, 0, top, c.width, 80)->SetStretched(c.stretched);
    top += 100;
  }
  // Every case lists an error, so Prepare must report failure.
  EXPECT_FALSE(Prepare());
  const std::string errors = report_.ErrorsText();
  for (const ErrorCase& c : cases) {
    bool listed = false;
    // A case counts as listed only when an error begins with its name and a colon and contains the
    // expected fragment.
    for (const std::string& e : report_.Errors())
      listed = listed || (e.rfind(std::string(c.name) + ": ", 0) == 0 &&
                          e.find(c.error) != std::string::npos);
    EXPECT_TRUE(listed) << c.name << " in\n" << errors;
  }
  // The pages still export even though Prepare reported errors.
  const QImage page = ExportPng("errors.png", 1);
  ASSERT_FALSE(page.isNull());
  for (const ErrorCase& c : cases) {
    // Margin 0 crops exactly the box, so neighbours add no ink to the counts.
    const QImage box = Crop(page, View(c.name), 1, 0);
    int red = 0, black = 0;
    for (int y = 0; y < box.height(); ++y)
      for (int x = 0; x < box.width(); ++x) {
        const QColor p = box.pixelColor(x, y);
        // Strong red with weak green and blue counts as error ink. All three channels under 60
        // count as bars.
        red += p.red() > 150 && p.green() < 110 && p.blue() < 110;
        black += p.red() < 60 && p.green() < 60 && p.blue() < 60;
      }
    EXPECT_GT(red, 20) << c.name << ": the error text shows in the box";
    EXPECT_LT(black, 20) << c.name << ": no bars";
  }
}

// In the PDF the bars are filled rectangles of the page's content, not an
// image, and the file passes qpdf's check.
TEST_F(BarcodeChartTest, PdfHoldsTheBarsAsVectorPaths) {
  // A linear symbol with text under it and a matrix symbol, side by side on the title band.
  AddBarcode("Code128", TqdrBarType::bcCode128, "ZY100001", 0, 0, 300, 80);
  AddBarcode("Qr", TqdrBarType::bcQR, "病案号100001", 350, 0, 120, 120);
  ASSERT_TRUE(Prepare()) << report_.ErrorsText();
  const std::string pdf = ExportPdf("codes.pdf");
  // qpdf --check exits with 0 only when it finds no errors.
  const ToolResult check = RunTool("qpdf", {"--check", QString::fromStdString(pdf)});
  EXPECT_EQ(0, check.code) << check.out;
  const std::string plain = Path("plain.pdf");
  // QDF mode with object streams off writes uncompressed content streams, so rectangle operators
  // can be counted as plain text.
  ASSERT_EQ(0, RunTool("qpdf", {"--qdf", "--object-streams=disable", QString::fromStdString(pdf),
                                QString::fromStdString(plain)})
                   .code);
  std::ifstream in(plain, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(std::string::npos, text.find("/Subtype /Image")) << "no picture of the bars";
  size_t rectangles = 0;
  // Counts the PDF rectangle operator " re" at line ends.
  for (size_t at = text.find(" re\n"); at != std::string::npos; at = text.find(" re\n", at + 1))
    ++rectangles;
  size_t bars = 0;
  for (const char* name : {"Code128", "Qr"}) {
    report::TqdrBarPlacement place;
    // The template views hold constant codes, so fitting them again gives the same bars as the
    // printed copies.
    bars += View<TqdrBarCodeView>(name).FittedSymbol(place).bars.size();
  }
  // Over 100 bars gives the rectangle count real weight. Backgrounds and clips may add rectangles,
  // hence at least and not equal.
  EXPECT_GT(bars, 100u);
  EXPECT_GE(rectangles, bars) << "every bar a rectangle of its own";
  // And the text under the bars is text.
  const ToolResult words = RunTool("pdftotext", {QString::fromStdString(pdf), "-"});
  EXPECT_NE(std::string::npos, words.out.find("ZY100001"));
}

TEST_F(BarcodeChartTest, HtmlHoldsTheBarcodeAsSvg) {
  // The code holds '<', '>' and '&', which must be escaped in the HTML.
  AddBarcode("Code128", TqdrBarType::bcCode128, "ZY<100001>&", 0, 0, 300, 80);
  // This code cannot be encoded as EAN-13, so its box shows an error text built from markup-like
  // input.
  AddBarcode("Bad", TqdrBarType::bcEAN13, "<b>x</b>", 0, 100, 300, 80);
  // Prepare reports failure because of "Bad"; the result is ignored and the export still runs.
  Prepare();
  engine::TqdrHtmlExport html;
  html.SetFileName(Path("codes.html"));
  ASSERT_TRUE(Pages().ExportTo(html));
  QFile file(QString::fromStdString(Path("codes.html")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::string text = file.readAll().toStdString();
  EXPECT_NE(std::string::npos, text.find("<svg "));
  size_t rects = 0;
  // Counts SVG rectangle elements in the whole file.
  for (size_t at = text.find("<rect "); at != std::string::npos; at = text.find("<rect ", at + 1))
    ++rects;
  EXPECT_GT(rects, 20u) << "the bars as rectangles";
  EXPECT_NE(std::string::npos, text.find("ZY&lt;100001&gt;&amp;")) << "the digits, escaped";
  EXPECT_EQ(std::string::npos, text.find("<b>x")) << "data never becomes markup";
  EXPECT_EQ(std::string::npos, text.find("data:image/png")) << "no picture of the bars";
}

// Bars, background and series take the colours asked for.
TEST_F(BarcodeChartTest, ColoursOfBarsBackgroundAndSeries) {
  TqdrBarCodeView* b = AddBarcode("Coloured", TqdrBarType::bcQR, "ZY100001", 0, 0, 120, 120);
  // Blue sits in the high byte: 0x800000 is blue 128 with no red or green, which is navy (0, 0,
  // 128).
  b->SetBarColor(0x800000);  // navy (colour numbers are blue, green, red)
  // 0x00FFFF is red 255 and green 255 with no blue, which is yellow.
  b->SetColor(0x00FFFF);     // yellow
  TqdrChartView* c = AddChart("Chart1", 200, 0, 300, 200);
  // 255 is red 255; 32768 is 0x008000, which is green 128, so (0, 128, 0).
  c->SetSeriesColors("255, 32768");  // red, then green
  // Tab-separated lines: a category, then one value per series.
  c->Data()->SetLines({"A\t3\t1", "B\t4\t2"});
  ASSERT_TRUE(Prepare()) << report_.ErrorsText();
  const QImage page = ExportPng("colours.png", 1).convertToFormat(QImage::Format_RGB32);
  // A margin of -2 cuts 2 units inside the box to leave out its edges.
  const QImage code = Crop(page, View("Coloured"), 1, -2);
  EXPECT_GT(CountColour(code, QColor(0, 0, 128)), 2000) << "navy bars";
  EXPECT_GT(CountColour(code, QColor(255, 255, 0)), 2000) << "on yellow";
  // Not one black pixel may appear: bars and background must both take the colours asked for.
  EXPECT_EQ(0, CountColour(code, Qt::black));
  const QImage chart = Crop(page, View("Chart1"), 1, 0);
  EXPECT_GT(CountColour(chart, QColor(255, 0, 0)), 500) << "the first series red";
  EXPECT_GT(CountColour(chart, QColor(0, 128, 0)), 200) << "the second green";
}

// The workbook holds each barcode as a picture that still reads.
TEST_F(BarcodeChartTest, WorkbookHoldsTheBarcodeAsAPicture) {
  // A QR code with Chinese text, to check that the picture still decodes once it is in the
  // workbook.
  AddBarcode("Qr", TqdrBarType::bcQR, "病案号100001 张三", 0, 0, 120, 120);
  ASSERT_TRUE(Prepare()) << report_.ErrorsText();
  engine::TqdrXlsxExport xlsx;
  xlsx.SetFileName(Path("codes.xlsx"));
  ASSERT_TRUE(Pages().ExportTo(xlsx));
  // The script lists the entries under xl/media/, writes the first to media.png and prints how
  // many there are. With no entries, media[0] raises an error and the exit code is not 0.
  const ToolResult unzip =
      RunTool("python3", {"-c",
                          "import sys, zipfile\n"
                          "z = zipfile.ZipFile(sys.argv[1])\n"
                          "media = [n for n in z.namelist() if n.startswith('xl/media/')]\n"
                          "open(sys.argv[2], 'wb').write(z.read(media[0]))\n"
                          "print(len(media))",
                          QString::fromStdString(Path("codes.xlsx")),
                          QString::fromStdString(Path("media.png"))});
  ASSERT_EQ(0, unzip.code);
  EXPECT_EQ("1\n", unzip.out);
  EXPECT_EQ("QR-Code:病案号100001 张三", Decode(Decoder::kZbar, Path("media.png")));
}

// ---------------------------------------------------------------------------
// Charts

// The points of the one chart of the prepared pages.
std::vector<std::string> DataOf(engine::TqdrPreviewPages& pages) {
  // Returns the first chart found. "(no chart)" makes a missing chart show up as a readable
  // mismatch.
  for (int i = 0; i < pages.PageCount(); ++i)
    for (report::TqdrComponent* c : pages.PageAt(i)->AllObjects())
      if (auto* chart = dynamic_cast<TqdrChartView*>(c)) return chart->Data()->Lines();
  return {"(no chart)"};
}

TEST(ChartValueAxis, WholeStepsAroundTheValuesAndZero) {
  struct Case {
    const char* name;
    double low, high;
    report::TqdrChartAxis axis;
  };
  // The expected axes follow one rule: the range always includes zero and is split into about five
  // parts. The step is rounded up to 1, 2 or 5 times a power of ten, and the bounds move out to
  // step multiples. 123456 / 5 ≈ 24691 becomes 50000; a NaN bound gives the same axis as an empty
  // range.
  const std::vector<Case> cases = {
      {"counts", 0, 3, {0, 3, 1}},       // 0.6 a step rounds up to 1
      {"days", 1, 37, {0, 40, 10}},      // zero included; 7.4 rounds up to 10
      {"onStep", 0, 40, {0, 40, 10}},    // a bound on a step stays
      {"mixed", -4, 3.5, {-4, 4, 2}},    // 1.5 rounds up to 2
      {"negative", -7, -1, {-8, 0, 2}},  // zero included from above
      {"flat", 0, 0, {0, 1, 0.2}},       // nothing to show still has an axis
      {"amounts", 0, 123456, {0, 150000, 50000}},
      {"fractions", 0, 0.033, {0, 0.04, 0.01}},  // 0.0066 a step rounds up to 0.01
      {"notANumber", std::nan(""), 5, {0, 1, 0.2}},
  };
  for (const Case& c : cases) {
    const report::TqdrChartAxis a = report::ChartValueAxis(c.low, c.high);
    // Compared with tolerances, since steps such as 0.01 are not exact in binary.
    EXPECT_NEAR(c.axis.low, a.low, 1e-9) << c.name;
    EXPECT_NEAR(c.axis.high, a.high, 1e-9) << c.name;
    EXPECT_NEAR(c.axis.step, a.step, 1e-12) << c.name;
  }
}

// A chart over a dataset walks it whole when it prints, adding up the
// values of a category; the band over the same dataset still prints every
// record after it.
TEST_F(BarcodeChartTest, ChartOverADatasetSumsEachCategory) {
  // 内科 appears twice: 2 + 4 = 6, and the doubled series gives 12. Categories keep the order in
  // which they first appear.
  Rows rows({{"内科", 2}, {"外科", 3.5}, {"内科", 4}, {"儿科", 1}});
  rows.SetName("Dept");
  report_.Datasets()->AddDataSet(&rows);
  auto* master =
      enginetest::AddBand<report::TqdrMasterData>(report_, page_, "MasterData1", 0, 400, 718, 30);
  master->SetDataSet(&rows);
  enginetest::AddMemo(report_, master, "Row", "[Dept.\"G\"]");
  band_->SetHeight(300);
  TqdrChartView* chart = AddChart("Chart1", 0, 0, 400, 250);
  chart->SetDataSet(&rows);
  chart->SetCategory("G");
  // Each line is "name=expression", giving two series and so two values per data line.
  chart->Series()->SetLines({"出院=V", "两倍=[<Dept.\"V\"> * 2]"});
  ASSERT_TRUE(Prepare()) << report_.ErrorsText();
  EXPECT_EQ((std::vector<std::string>{"内科\t6\t12", "外科\t3.5\t7", "儿科\t1\t2"}),
            DataOf(Pages()));
  std::string printed;
  for (report::TqdrComponent* c : Pages().PageAt(0)->AllObjects())
    if (auto* m = dynamic_cast<report::TqdrCustomMemoView*>(c)) printed += m->Text() + ";";
  // All four records print in order, so walking the dataset for the chart does not take records
  // away from the band.
  EXPECT_EQ("内科;外科;内科;儿科;", printed);
  auto* kept = dynamic_cast<TqdrChartView*>(report_.FindObject("Chart1"));
  ASSERT_NE(nullptr, kept);
  EXPECT_TRUE(kept->Data()->Lines().empty()) << "the template holds no collected points";
}

// Discharges per month: a date field in a display format makes the
// category, and the rows of a month add up.
TEST_F(BarcodeChartTest, CategoriesInADisplayFormatGroupRows) {
  // Discharge days 2026-11-02, 2026-11-20 and 2026-12-01 as day numbers.
  Rows rows({{"张三", 46328}, {"李四", 46346}, {"王五", 46357}});
  // The day numbers fall on two months, so the yyyy.mm format makes two categories.
  rows.SetName("Stay");
  report_.Datasets()->AddDataSet(&rows);
  TqdrChartView* chart = AddChart("Chart1", 0, 0, 400, 250);
  chart->SetDataSet(&rows);
  chart->SetCategory("V");
  chart->CategoryFormat()->SetKind(report::TqdrFormatKind::fkDateTime);
  chart->CategoryFormat()->SetFormatStr("yyyy.mm");
  // The series adds 1 for each record, so each value counts the records of that month: 2, then 1.
  chart->Series()->SetLines({"出院人数=[1]"});
  ASSERT_TRUE(Prepare()) << report_.ErrorsText();
  EXPECT_EQ((std::vector<std::string>{"2026.11\t2", "2026.12\t1"}), DataOf(Pages()));
}

// Values collected over a band's printings, shown where the chart prints;
// two passes collect once.
TEST_F(BarcodeChartTest, ChartCollectsOverABand) {
  // Height 0 leaves room only for MasterData1, printed four times, and Summary1.
  band_->SetHeight(0);
  auto* master =
      enginetest::AddBand<report::TqdrMasterData>(report_, page_, "MasterData1", 0, 0, 718, 20);
  master->SetRowCount(4);
  auto* summary =
      enginetest::AddBand<report::TqdrReportSummary>(report_, page_, "Summary1", 0, 100, 718, 260);
  // The chart sits in the summary but collects over each printing of MasterData1.
  TqdrChartView* chart = AddChart("Chart1", 0, 0, 400, 250, summary);
  chart->SetSourceBand(master);
  chart->SetCategory("第[Line]行");
  chart->Series()->SetLines({"[<Line> * <Line>]"});
  chart->SetTitle("到第 [Line] 行");
  // With two passes the band prints twice. The expected data still has four lines, not eight.
  report_.EngineOptions()->SetDoublePass(true);
  ASSERT_TRUE(Prepare()) << report_.ErrorsText();
  EXPECT_EQ((std::vector<std::string>{"第1行\t1", "第2行\t4", "第3行\t9", "第4行\t16"}),
            DataOf(Pages()));
}

// An error met while collecting is listed under the chart's name, not under
// the band's last object.
TEST_F(BarcodeChartTest, CollectingErrorsNameTheChart) {
  Rows rows({{"内科", 2}, {"外科", 3}});
  rows.SetName("Dept");
  report_.Datasets()->AddDataSet(&rows);
  band_->SetHeight(0);
  auto* master =
      enginetest::AddBand<report::TqdrMasterData>(report_, page_, "MasterData1", 0, 0, 718, 20);
  master->SetDataSet(&rows);
  enginetest::AddMemo(report_, master, "LastOfTheBand", "[Dept.\"G\"]");
  auto* summary =
      enginetest::AddBand<report::TqdrReportSummary>(report_, page_, "Summary1", 0, 100, 718, 260);
  TqdrChartView* chart = AddChart("Chart1", 0, 0, 400, 250, summary);
  chart->SetSourceBand(master);
  chart->SetDataSet(&rows);
  chart->SetCategory("G");
  // Division by zero fails on every record while the chart collects.
  chart->Series()->SetLines({"[<Dept.\"V\"> div 0]"});
  EXPECT_FALSE(Prepare());
  ASSERT_FALSE(report_.Errors().empty());
  // Every listed error must begin with the chart's name, not with LastOfTheBand.
  for (const std::string& e : report_.Errors())
    EXPECT_EQ(0u, e.rfind("Chart1: ", 0)) << report_.ErrorsText();
}

TEST_F(BarcodeChartTest, AChartHoldsAtMostItsBoundOfCategories) {
  std::vector<std::pair<std::string, double>> many;
  // 700 distinct categories, more than the chart keeps.
  for (int i = 0; i < 700; ++i) many.emplace_back("C" + std::to_string(i), i);
  Rows rows(many);
  rows.SetName("Many");
  report_.Datasets()->AddDataSet(&rows);
  TqdrChartView* chart = AddChart("Chart1", 0, 0, 400, 250);
  chart->SetDataSet(&rows);
  chart->SetCategory("G");
  chart->Series()->SetLines({"V"});
  // Prepare fails, yet the chart keeps exactly kMaxChartCategories points and lists a single error
  // for all the extra categories.
  EXPECT_FALSE(Prepare());
  EXPECT_EQ(report::kMaxChartCategories, DataOf(Pages()).size());
  ASSERT_EQ(1u, report_.Errors().size());
  EXPECT_EQ(0u, report_.Errors()[0].rfind("Chart1: ", 0)) << report_.ErrorsText();
}

// Share of pixels whose colours differ by more than `tolerance` in a channel.
double Difference(const QImage& a, const QImage& b, int tolerance) {
  // Only the shared top-left area is compared, since renderers may differ in size by a pixel.
  const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
  int64_t differ = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      differ += std::abs(p.red() - q.red()) > tolerance ||
                std::abs(p.green() - q.green()) > tolerance ||
                std::abs(p.blue() - q.blue()) > tolerance;
    }
  // 50 differing pixels out of 100 × 100 give 0.005. An empty overlap returns 1, which fails every
  // bound.
  return w > 0 && h > 0 ? static_cast<double>(differ) / (static_cast<double>(w) * h) : 1;
}

// Every kind of chart looks the same in the preview, the PNG export and the
// PDF (rendered by pdftoppm): pixels within a small tolerance.
TEST_F(BarcodeChartTest, ChartsLookTheSameInPreviewPngAndPdf) {
  struct Kind {
    const char* name;
    TqdrChartKind kind;
    bool horizontal, stacked;
  };
  // Three kinds are covered, bar in two layouts. "StackedAcross" draws horizontal stacked bars.
  const std::vector<Kind> kinds = {{"Grouped", TqdrChartKind::ckBar, false, false},
                                   {"StackedAcross", TqdrChartKind::ckBar, true, true},
                                   {"Lines", TqdrChartKind::ckLine, false, false},
                                   {"Pie", TqdrChartKind::ckPie, false, false}};
  for (size_t i = 0; i < kinds.size(); ++i) {
    // A 2 × 2 grid: i = 3 puts the box at (360, 280), and 340 by 260 boxes leave 20-unit gaps.
    TqdrChartView* c = AddChart(kinds[i].name, (i % 2) * 360.0, (i / 2) * 280.0, 340, 260);
    c->SetChartKind(kinds[i].kind);
    c->SetHorizontal(kinds[i].horizontal);
    c->SetStacked(kinds[i].stacked);
    c->SetTitle(std::string("出院人数 ") + kinds[i].name);
    c->SetShowValues(true);
    c->ValueFormat()->SetKind(report::TqdrFormatKind::fkNumeric);
    c->ValueFormat()->SetFormatStr("%2.1f");
    c->SetCategoryTitle("科室");
    c->SetValueTitle("人数");
    // The series have empty expressions; the values come from the fixed data lines below.
    c->Series()->SetLines({"出院=", "手术="});
    c->Data()->SetLines({"内科\t12\t3", "外科\t20\t15", "儿科\t7\t1", "妇产科\t15\t9"});
  }
  ASSERT_TRUE(Prepare()) << report_.ErrorsText();
  // Zoom 1.5 is 144 dpi, the resolution given to pdftoppm, so all three images share one pixel
  // scale.
  const double zoom = 1.5;
  const QImage png = ExportPng("charts.png", zoom).convertToFormat(QImage::Format_RGB32);
  const QImage preview = PreviewImage(zoom);
  const std::string pdf = ExportPdf("charts.pdf");
  // -singlefile writes fromPdf.png with no page number in the name.
  ASSERT_EQ(0, RunTool("pdftoppm", {"-r", "144", "-png", "-singlefile", QString::fromStdString(pdf),
                                    QString::fromStdString(Path("fromPdf"))})
                   .code);
  const QImage fromPdf =
      QImage(QString::fromStdString(Path("fromPdf.png"))).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(fromPdf.isNull());
  // All four charts use the default colour of series 0, taken here from one of them.
  const QColor first = report::ToQColor(View<TqdrChartView>("Grouped").SeriesColor(0));
  for (size_t i = 0; i < kinds.size(); ++i) {
    const report::TqdrView& chart = View(kinds[i].name);
    const QImage a = Crop(png, chart, zoom, 0), b = Crop(preview, chart, zoom, 0),
                 c = Crop(fromPdf, chart, zoom, 0);
    EXPECT_GT(CountColour(a, first), 300) << kinds[i].name << ": the first series is drawn";
    // Same renderer, so a tolerance of 40 per channel and under 1% of pixels.
    EXPECT_LT(Difference(a, b, 40), 0.01) << kinds[i].name << ": PNG and preview";
    // Two renderers: edges and glyphs anti-aliased their own way.
    EXPECT_LT(Difference(a, c, 60), 0.05) << kinds[i].name << ": PNG and PDF";
    // The first series' colour must cover about the same area in both, within a tenth of the PNG
    // count.
    EXPECT_LT(std::abs(CountColour(a, first) - CountColour(c, first)), CountColour(a, first) / 10)
        << kinds[i].name << ": as much of the first series' colour";
  }
}

// ---------------------------------------------------------------------------
// Templates

// Saved, loaded and saved again: the same bytes; texts of any character
// survive (the code and titles are UTF-8, not GBK).
TEST_F(BarcodeChartTest, TemplatesKeepBarcodesAndChartsWhole) {
  // The code mixes a character outside the Basic Multilingual Plane, brackets, quotes and XML
  // specials, to test how the file escapes and encodes them.
  TqdrBarCodeView* b =
      AddBarcode("Barcode1", TqdrBarType::bcQR, "𠀀邝 [Line] \"x\" <&>", 0, 0, 120, 120);
  // Every property below is set away from the default, so a value dropped on save or load shows in
  // the checks.
  b->SetRotation(270);
  b->SetStretched(false);
  b->SetModuleWidth(3);
  b->SetErrorLevel(report::TqdrBarErrorLevel::elQuartile);
  b->SetBarColor(0x800000);
  b->SetShowText(false);
  TqdrChartView* c = AddChart("Chart1", 200, 0, 300, 200);
  c->SetChartKind(TqdrChartKind::ckLine);
  c->SetTitle("𠀀 趋势");
  c->Series()->SetLines({"出院=[Line]", "V"});
  c->Data()->SetLines({"一月\t1\t2", "二月\t3.5\t-4"});
  c->SetSeriesColors("255, 32768");
  c->SetSourceBand(band_);
  c->ValueFormat()->SetKind(report::TqdrFormatKind::fkNumeric);
  c->ValueFormat()->SetFormatStr("#,##0.0");
  // A non-default engine option also travels through the file.
  report_.EngineOptions()->SetNewSilentMode(report::TqdrSilentMode::simMessageBoxes);
  const std::string first = Path("first.qr3"), second = Path("second.qr3");
  // Saving, loading and saving again must give equal bytes, which shows nothing is lost or
  // reordered.
  report_.SaveToFile(first);
  report::TqdrReport loaded;
  ASSERT_TRUE(loaded.LoadFromFile(first));
  EXPECT_TRUE(loaded.Errors().empty()) << loaded.ErrorsText();
  loaded.SaveToFile(second);
  auto bytes = [](const std::string& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(bytes(first), bytes(second));
  auto* lb = dynamic_cast<TqdrBarCodeView*>(loaded.FindObject("Barcode1"));
  auto* lc = dynamic_cast<TqdrChartView*>(loaded.FindObject("Chart1"));
  ASSERT_TRUE(lb && lc);
  EXPECT_EQ(b->Code(), lb->Code());
  EXPECT_EQ(270, lb->Rotation());
  EXPECT_FALSE(lb->Stretched());
  EXPECT_EQ(3, lb->ModuleWidth());
  EXPECT_EQ(report::TqdrBarErrorLevel::elQuartile, lb->ErrorLevel());
  EXPECT_EQ(0x800000, lb->BarColor());
  EXPECT_FALSE(lb->ShowText());
  EXPECT_EQ("𠀀 趋势", lc->Title());
  EXPECT_EQ(c->Series()->Lines(), lc->Series()->Lines());
  EXPECT_EQ(c->Data()->Lines(), lc->Data()->Lines());
  // The source band is compared by name, since the loaded report holds its own band objects.
  EXPECT_EQ("ReportTitle1", lc->SourceBand() ? lc->SourceBand()->Name() : "");
  EXPECT_EQ("#,##0.0", lc->ValueFormat()->FormatStr());
  EXPECT_EQ(TqdrChartKind::ckLine, lc->ChartKind());
}

}  // namespace
