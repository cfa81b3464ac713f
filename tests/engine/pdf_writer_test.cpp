// Our PDF writer through the export filter, checked with the tools people
// use on PDF files: qpdf's structure check, poppler's text, font, image and
// page readers, and a rendering of page 1 compared with the preview's drawing.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <new>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/xml_document.h"
#include "engine/pdf_document.h"
#include "engine/pdf_export.h"
#include "engine/preview_pages.h"
#include "engine/print_pages.h"
#include "engine/printers.h"
#include "report/band.h"
#include "report/font.h"
#include "report/font_substitutions.h"
#include "report/frame.h"
#include "report/page.h"
#include "report/picture.h"
#include "report/report.h"
#include "report/view.h"
#include "tests/engine/print_test_util.h"

namespace {

using namespace report;
using print_test::Quote;

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Exit status of a command.
int Status(const std::string& command) {
  const int rc = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string JpegBytes() {
  QImage image(40, 30, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, x < 20 ? qRgb(20, 20, 90) : qRgb(230, 220, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 90);
  return bytes.toStdString();
}

class PdfWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterReportClasses();
    InstallFontSubstitutions();
    jpeg = JpegBytes();
    page = new TqdrReportPage(&rep);
    page->SetName("Page1");
    page->SetLeftMargin(10);
    page->SetTopMargin(10);
    band = new TqdrMasterData(page);
    band->SetName("MasterData1");
    band->SetBounds(0, 0, 700, 400);
    title = AddMemo("Title", "医院出院病人调查表", 20, 10, 400, 30);
    title->Font()->SetSize(14);
    title->Font()->SetStyle(font_style::fsBold);
    auto* latin = AddMemo("Latin", "Discharge summary 2026 出院", 20, 50, 300, 20);
    latin->Font()->SetName("Tahoma");
    latin->Font()->SetStyle(font_style::fsUnderline);
    boxed = AddMemo("Boxed", "住院号 12345", 20, 80, 200, 24);
    boxed->Frame()->SetTyp(frame_typ::ftAll);
    row = AddMemo("Row", "", 20, 110, 300, 20);
    auto* line = new TqdrLineView(band);
    line->SetName("Rule");
    line->SetBounds(20, 140, 500, 0);
    line->Frame()->SetTyp(frame_typ::ftTop);
    auto* shape = new TqdrShapeView(band);
    shape->SetName("Oval");
    shape->SetBounds(350, 150, 120, 60);
    shape->SetShape(TqdrShapeKind::skEllipse);
    auto* picture = new TqdrPictureView(band);
    picture->SetName("Photo");
    picture->SetBounds(20, 150, 80, 60);
    picture->SetStretched(true);
    picture->Picture()->SetGraphic("TJPEGImage", jpeg);
    store.OpenStore();
    store.RegisterSourcePage(page);
    for (int i = 0; i < 3; ++i) {
      store.StartOutputPage(page);
      store.Outline()->AddItem("第 " + std::to_string(i + 1) + " 页", 0);
      row->SetText("row " + std::to_string(i + 1));
      store.AppendBand(band);
      store.Outline()->LevelRoot();
    }
    store.CloseStore();
  }

  TqdrMemoView* AddMemo(const std::string& name, const std::string& text, double left, double top,
                        double width, double height) {
    auto* memo = new TqdrMemoView(band);
    memo->SetName(name);
    memo->SetBounds(left, top, width, height);
    memo->SetText(text);
    return memo;
  }

  std::string Export(const std::string& name, const std::string& range = "") {
    const std::string file = dir.filePath(QString::fromStdString(name)).toStdString();
    engine::TqdrPdfExport pdf;
    pdf.SetFileName(file);
    pdf.SetPageNumbers(range);
    EXPECT_TRUE(store.ExportTo(pdf));
    return file;
  }

  QTemporaryDir dir;
  std::string jpeg;
  TqdrReport rep;
  TqdrReportPage* page;
  TqdrMasterData* band;
  TqdrMemoView *title, *boxed, *row;
  engine::TqdrPreviewPages store{&rep};
};

TEST_F(PdfWriterTest, StructureFontsAndTextReadBack) {
  const std::string file = Export("all.pdf");
  EXPECT_EQ(Status("qpdf --check " + Quote(file)), 0)
      << print_test::Run("qpdf --check " + Quote(file));

  // Every font: a six-letter subset tag, CID TrueType, embedded, subset, with a Unicode map.
  std::istringstream fonts(print_test::Run("pdffonts " + Quote(file)));
  std::string line;
  int rows = 0;
  const std::regex row(
      R"(^[A-Z]{6}\+\S+\s+CID TrueType\s+Identity-H\s+yes\s+yes\s+yes\s+\d+\s+0\s*$)");
  for (int n = 0; std::getline(fonts, line); ++n) {
    if (n < 2) continue;
    ++rows;
    EXPECT_TRUE(std::regex_match(line, row)) << line;
  }
  EXPECT_EQ(rows, 2) << "the Song face (also where the Latin face lacks a character) and the Latin face";

  struct Case {
    int page;
    std::vector<std::string> texts;
  };
  for (const Case& c : std::vector<Case>{
           {1, {"医院出院病人调查表", "Discharge summary 2026 出院", "住院号 12345", "row 1"}},
           {3, {"医院出院病人调查表", "row 3"}}}) {
    const std::string text = print_test::Run("pdftotext -f " + std::to_string(c.page) + " -l " +
                                             std::to_string(c.page) + " " + Quote(file) + " -");
    for (const std::string& t : c.texts)
      EXPECT_NE(text.find(t), std::string::npos) << t << " in\n" << text;
  }
  EXPECT_EQ(print_test::Run("pdftotext -f 2 -l 2 " + Quote(file) + " -").find("row 3"),
            std::string::npos);
}

TEST_F(PdfWriterTest, JpegGoesInUntouchedOnce) {
  const std::string file = Export("jpeg.pdf");
  const std::string bytes = ReadFile(file);
  const size_t at = bytes.find(jpeg);
  ASSERT_NE(at, std::string::npos) << "the JPEG file's bytes are in the PDF as they were";
  EXPECT_EQ(bytes.find(jpeg, at + 1), std::string::npos) << "one image object for all pages";
  const std::string list = print_test::Run("pdfimages -list " + Quote(file));
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 2 + 3) << list;  // one use per page
  EXPECT_NE(list.find("jpeg"), std::string::npos) << list;
}

// A PNG picture (as a script's LoadFromFile or the designer loads it) is
// recognised and goes into the PDF as pixels with its transparency as a mask.
TEST_F(PdfWriterTest, PngPictureWithTransparency) {
  const std::string png = print_test::HalfTransparentPng(qRgba(200, 30, 30, 255));
  auto* second = new TqdrReportPage(&rep);
  second->SetName("Page2");
  auto* band2 = new TqdrMasterData(second);
  band2->SetName("MasterData2");
  band2->SetBounds(0, 0, 700, 200);
  auto* logo = new TqdrPictureView(band2);
  logo->SetName("Logo");
  logo->SetBounds(20, 20, 80, 40);
  logo->Picture()->LoadFromBytes(png);
  ASSERT_EQ(logo->Picture()->GraphicClass(), "TPngImage");
  engine::TqdrPreviewPages pages{&rep};
  pages.OpenStore();
  pages.RegisterSourcePage(second);
  pages.StartOutputPage(second);
  pages.AppendBand(band2);
  pages.CloseStore();
  const std::string file = dir.filePath("png.pdf").toStdString();
  engine::TqdrPdfExport pdf;
  pdf.SetFileName(file);
  ASSERT_TRUE(pages.ExportTo(pdf));
  // The pages are drawn on workers that read the store: the export only looks
  // the outline up, it never adds one to the store (which would move the list
  // the workers read).
  EXPECT_LT(pages.Document()->Root()->Find("outline"), 0);
  const std::string list = print_test::Run("pdfimages -list " + Quote(file));
  EXPECT_NE(list.find(" image "), std::string::npos) << list;
  EXPECT_NE(list.find(" smask "), std::string::npos) << list;
  EXPECT_NE(list.find("  40    20"), std::string::npos) << list;
}

TEST_F(PdfWriterTest, RangeOutlineAndPageSizes) {
  auto* second = new TqdrReportPage(&rep);
  second->SetName("Page2");
  second->SetPaperSize(256);
  second->SetPaperWidth(148);
  second->SetPaperHeight(105);
  store.OpenStore();
  store.RegisterSourcePage(second);
  store.StartOutputPage(second);
  store.CloseStore();
  const std::string file = Export("range.pdf", "2-4");
  const std::vector<print_test::PdfPage> pages = print_test::PdfPages(file);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_NEAR(pages[0].width, 595.3, 0.5);
  EXPECT_NEAR(pages[0].height, 841.9, 0.5);
  EXPECT_NEAR(pages[2].width, 419.5, 0.5);
  EXPECT_NEAR(pages[2].height, 297.6, 0.5);
  // Bookmarks of the pages written, each opening its page of the file.
  const std::string outline = print_test::Run("qpdf --json --json-key=outlines " + Quote(file));
  for (const char* title : {"第 2 页", "第 3 页"})
    EXPECT_NE(outline.find(title), std::string::npos) << outline;
  EXPECT_EQ(outline.find("第 1 页"), std::string::npos) << "page 1 was not exported";
  const std::regex dests(R"re("destpageposfrom1": (\d+))re");
  std::vector<std::string> pagesOpened;
  for (std::sregex_iterator it(outline.begin(), outline.end(), dests), end; it != end; ++it)
    pagesOpened.push_back((*it)[1]);
  EXPECT_EQ(pagesOpened, (std::vector<std::string>{"1", "2"}));
}

// Page 1 rendered from the PDF at 96 dpi against the preview's drawing of
// it: each dark pixel of one must have a dark pixel within one pixel in the
// other (text anti-aliasing differs between renderers, positions must not).
TEST_F(PdfWriterTest, LooksLikeThePreview) {
  const std::string file = Export("look.pdf", "1");
  const std::string base = dir.filePath("look").toStdString();
  ASSERT_EQ(Status("pdftoppm -r 96 -gray -png -singlefile " + Quote(file) + " " + Quote(base)), 0);
  QImage pdf(QString::fromStdString(base + ".png"));
  ASSERT_FALSE(pdf.isNull());
  pdf = pdf.convertToFormat(QImage::Format_Grayscale8);
  QImage drawn(pdf.size(), QImage::Format_Grayscale8);
  drawn.fill(Qt::white);
  {
    QPainter painter(&drawn);
    store.DrawPageAt(0, painter, 1, 1, 0, 0);
  }
  auto dark = [](const QImage& img, int x, int y) {
    return x >= 0 && y >= 0 && x < img.width() && y < img.height() && img.constScanLine(y)[x] < 110;
  };
  auto missing = [&](const QImage& a, const QImage& b, int& total) {
    int misses = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) {
        if (!dark(a, x, y)) continue;
        ++total;
        bool near = false;
        for (int dy = -1; dy <= 1 && !near; ++dy)
          for (int dx = -1; dx <= 1 && !near; ++dx) near = dark(b, x + dx, y + dy);
        misses += !near;
      }
    return misses;
  };
  int inPdf = 0, inDrawing = 0;
  const int lost = missing(drawn, pdf, inDrawing), extra = missing(pdf, drawn, inPdf);
  EXPECT_GT(inDrawing, 1000) << "the page has ink";
  EXPECT_LT(lost, inDrawing / 30) << "ink of the preview missing in the PDF";
  EXPECT_LT(extra, inPdf / 30) << "ink in the PDF the preview does not have";
}

// Later pages refer to the first page's objects, kept as forms, where their
// operators are the same: a page that differs from the first in one text,
// colour, frame or place must show its own, exactly as that page exported
// alone (a first page, every object drawn in place).
TEST_F(PdfWriterTest, PagesDifferingInOneThingKeepTheirDifference) {
  struct Case {
    const char* name;
    std::function<void()> change, undo;
  };
  const std::vector<Case> cases = {
      {"nothing", [] {}, [] {}},
      {"a text", [&] { title->SetText("医院入院病人调查表"); },
       [&] { title->SetText("医院出院病人调查表"); }},
      {"the font colour", [&] { title->Font()->SetColor(0x0000C0); },
       [&] { title->Font()->SetColor(0); }},
      {"the fill", [&] { boxed->SetColor(0xC0E0FF); }, [&] { boxed->SetColor(clTransparent); }},
      {"the frame colour", [&] { boxed->Frame()->SetColor(0x00A000); },
       [&] { boxed->Frame()->SetColor(0); }},
      {"the frame's sides", [&] { boxed->Frame()->SetTyp(frame_typ::ftTop); },
       [&] { boxed->Frame()->SetTyp(frame_typ::ftAll); }},
      {"the place", [&] { boxed->SetLeft(boxed->Left() + 2); },
       [&] { boxed->SetLeft(boxed->Left() - 2); }},
      {"clipped text", [&] { title->SetWidth(60); }, [&] { title->SetWidth(400); }},
  };
  store.OpenStore();
  store.RegisterSourcePage(page);
  for (const Case& c : cases) {
    store.StartOutputPage(page);
    c.change();
    store.AppendBand(band);
    c.undo();
  }
  store.CloseStore();
  const std::string all = Export("forms.pdf");
  EXPECT_EQ(Status("qpdf --check " + Quote(all)), 0);
  EXPECT_NE(ReadFile(all).find("/Subtype /Form"), std::string::npos) << "forms were used";
  auto render = [&](const std::string& file, int n, const std::string& base) {
    const std::string out = dir.filePath(QString::fromStdString(base)).toStdString();
    EXPECT_EQ(Status("pdftoppm -r 100 -png -singlefile -f " + std::to_string(n) + " -l " +
                     std::to_string(n) + " " + Quote(file) + " " + Quote(out)),
              0);
    return QImage(QString::fromStdString(out + ".png")).convertToFormat(QImage::Format_RGB32);
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const int n = 4 + static_cast<int>(i);  // after the three pages SetUp made
    const std::string alone = Export("alone.pdf", std::to_string(n));
    const QImage inDocument = render(all, n, "in"), byItself = render(alone, 1, "alone");
    ASSERT_FALSE(inDocument.isNull());
    EXPECT_TRUE(inDocument == byItself);
    EXPECT_EQ(print_test::Run("pdftotext -f " + std::to_string(n) + " -l " + std::to_string(n) +
                              " " + Quote(all) + " -"),
              print_test::Run("pdftotext " + Quote(alone) + " -"));
  }
  EXPECT_FALSE(render(all, 4, "first") == render(all, 5, "changed")) << "the cases do change pages";
}

// The form of an object that clipped itself starts again from the state a
// page starts with, as its "Q q" did in place: a text drawn in outline
// (synthetic bold) just before it must not make its text bold.
TEST_F(PdfWriterTest, AClippedObjectAfterABoldOneStaysPlain) {
  auto* second = new TqdrReportPage(&rep);
  second->SetName("Page2");
  auto* band2 = new TqdrMasterData(second);
  band2->SetName("MasterData2");
  band2->SetBounds(0, 0, 700, 200);
  auto* bold = new TqdrMemoView(band2);
  bold->SetName("Bold");
  bold->SetBounds(20, 10, 400, 30);
  bold->Font()->SetSize(14);
  bold->Font()->SetStyle(font_style::fsBold);
  auto* narrow = new TqdrMemoView(band2);
  narrow->SetName("Narrow");
  narrow->SetBounds(20, 50, 50, 20);
  narrow->SetText("出院病人调查表");
  engine::TqdrPreviewPages pages{&rep};
  pages.OpenStore();
  pages.RegisterSourcePage(second);
  for (const char* text : {"医院出院病人调查表", "医院入院病人调查表"}) {
    pages.StartOutputPage(second);
    bold->SetText(text);  // the second page's differs: drawn in place
    pages.AppendBand(band2);
  }
  pages.CloseStore();
  auto exportTo = [&](const std::string& name, const std::string& range) {
    const std::string file = dir.filePath(QString::fromStdString(name)).toStdString();
    engine::TqdrPdfExport pdf;
    pdf.SetFileName(file);
    pdf.SetPageNumbers(range);
    EXPECT_TRUE(pages.ExportTo(pdf));
    const std::string out = file + "-2";
    EXPECT_EQ(Status("pdftoppm -r 150 -png -singlefile -f " + std::string(range.empty() ? "2" : "1") +
                     " " + Quote(file) + " " + Quote(out)),
              0);
    return file;
  };
  const std::string both = exportTo("both.pdf", ""), alone = exportTo("alone.pdf", "2");
  EXPECT_NE(ReadFile(both).find("/Subtype /Form"), std::string::npos);
  const QImage inDocument(QString::fromStdString(both + "-2.png")),
      byItself(QString::fromStdString(alone + "-2.png"));
  ASSERT_FALSE(inDocument.isNull());
  EXPECT_TRUE(inDocument == byItself);
}

// The same export and print with every page drawn on the calling thread.
class InOrderPdfExport : public engine::TqdrPdfExport {
 public:
  bool TakesWholePages() const override { return false; }
};
class InOrderFilePrinter : public engine::TqdrPrinter {
 public:
  InOrderFilePrinter() : TqdrPrinter("file", "", true) {}
  bool DrawsOnWorkers() const override { return false; }
};

// Pages built and drawn on the workers are written in order, with the fonts'
// glyphs merged in page order: the file is byte for byte the one drawing
// every page in order gives, through the export and through the print loop.
// Enough pages, each with characters of its own, that several are in flight
// at once; one page stored in full and a host event that sees each printed
// page make the main thread build pages too.
TEST_F(PdfWriterTest, PagesDrawnOnWorkersMatchDrawingInOrder) {
  store.OpenStore();
  store.RegisterSourcePage(page);
  for (int i = 0; i < 40; ++i) {
    store.StartOutputPage(page);
    const char32_t own[] = {static_cast<char32_t>(0x4E00 + 37 * i), U'\0'};
    row->SetText("row " + std::to_string(i + 4) + " " + QString::fromUcs4(own, 1).toStdString());
    store.AppendBand(band);
  }
  store.CloseStore();
  store.ReplacePage(5, store.PageAt(5));
  ASSERT_EQ(store.PageCount(), 43);
  InOrderPdfExport inOrder;
  const std::string ordered = dir.filePath("ordered.pdf").toStdString();
  inOrder.SetFileName(ordered);
  ASSERT_TRUE(store.ExportTo(inOrder));
  const std::string workers = Export("workers.pdf");
  EXPECT_EQ(ReadFile(workers), ReadFile(ordered));
  EXPECT_NE(print_test::Run("pdftotext -f 43 -l 43 " + Quote(workers) + " -").find("row 43"),
            std::string::npos);

  auto print = [&](engine::TqdrPrinter& printer, const std::string& name) {
    const std::string file = dir.filePath(QString::fromStdString(name)).toStdString();
    printer.Initialize();
    printer.SetFileName(file);
    store.PrintPages(printer, engine::TqdrPrintSettings{});
    return ReadFile(file);
  };
  InOrderFilePrinter inOrderPrinter;
  const std::string printedInOrder = print(inOrderPrinter, "printed-ordered.pdf");
  auto filePrinter = engine::TqdrPrinter::CreateFilePrinter("file");
  const std::string printed = print(*filePrinter, "printed.pdf");
  EXPECT_GT(printed.size(), 1000u);
  EXPECT_EQ(printed, printedInOrder);
  EXPECT_NE(printed.find("/Subtype /Form"), std::string::npos)
      << "printed pages refer to the first page's objects too";

  int seen = 0;
  rep.OnPrintPage = [&](TqdrReport*, TqdrPage* p, int) { seen += p && p->Objects().size() == 1; };
  EXPECT_EQ(print(*filePrinter, "printed-seen.pdf"), printedInOrder);
  EXPECT_EQ(seen, 43) << "each page, built, with its band";
}

TEST_F(PdfWriterTest, FailuresLeaveNoFile) {
  engine::TqdrPdfExport pdf;
  pdf.SetFileName("/nonexistent-folder/out.pdf");
  EXPECT_THROW(store.ExportTo(pdf), core::Error);

  // Without a name and without anyone to ask, nothing starts.
  engine::TqdrPdfExport unnamed;
  EXPECT_FALSE(store.ExportTo(unnamed));

  // A document given up half way leaves the old file as it was.
  const std::string file = dir.filePath("kept.pdf").toStdString();
  std::ofstream(file) << "old";
  {
    engine::TqdrPdfExport abandoned;
    abandoned.SetFileName(file);
    std::unique_ptr<engine::TqdrExportRun> run = abandoned.Start(&rep, &store);
    ASSERT_TRUE(run);
    run->StartPage(store.PageAt(0), 0);
  }
  EXPECT_EQ(ReadFile(file), "old");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1)
      << "no temporary left";
}

// A page that fails on a worker fails the document with its own message and
// kind: memory that ran out stays out of memory for the caller (a script
// tells EOutOfMemory from other errors by it).
TEST_F(PdfWriterTest, APageThatFailedKeepsTheDocumentFromClosing) {
  const struct {
    const char* name;
    std::function<void()> fail;
    std::string message;
    core::ErrorKind kind;
  } cases[] = {
      {"an error", [] { throw core::Error("page 1 cannot be drawn"); }, "page 1 cannot be drawn",
       core::ErrorKind::General},
      {"memory ran out", [] { throw std::bad_alloc(); }, "Out of memory",
       core::ErrorKind::OutOfMemory},
      {"memory past a limit", [] { core::ThrowOutOfMemory(); }, "Out of memory",
       core::ErrorKind::OutOfMemory},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.filePath("failed.pdf").toStdString();
    std::ofstream(file) << "old";
    engine::TqdrPdfDocument doc;
    doc.Open(file);
    std::string raised;
    core::ErrorKind kind = core::ErrorKind::General;
    try {
      doc.AddPage(595, 842,
                  [&](std::string&, std::vector<engine::TqdrPdfGlyphUse>&) { c.fail(); });
      // Enough pages after it that the writer reaches the failed one.
      for (int i = 0; i < 64; ++i) doc.AddPage(595, 842, std::string("0 0 m 10 10 l S\n"));
    } catch (const core::Error& e) {
      raised = e.what();
      kind = e.Kind();
    }
    EXPECT_EQ(raised, c.message);
    EXPECT_EQ(kind, c.kind);
    // A caller that goes on all the same gets the error again and no file
    // without the page: the old one stays.
    try {
      doc.AddPage(595, 842, std::string("0 0 m 10 10 l S\n"));
      ADD_FAILURE() << "a page added after the failure";
    } catch (const core::Error& e) {
      EXPECT_EQ(e.Kind(), c.kind);
    }
    try {
      doc.Close();
      ADD_FAILURE() << "closed without the failed page";
    } catch (const core::Error& e) {
      EXPECT_EQ(e.Kind(), c.kind);
    }
    EXPECT_EQ(ReadFile(file), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1)
        << "no temporary left";
  }
}

}  // namespace

// Outline titles and document information are UTF-16 text strings: damaged
// UTF-8 becomes U+FFFD, never an overlong character nor a lone surrogate
// half a reader would refuse.
TEST(PdfTextStringTest, Utf16OfEachCharacter) {
  const struct {
    const char* name;
    std::string utf8;
    std::string pdf;
  } cases[] = {
      {"ascii", "A", "<FEFF0041>"},
      {"chinese", "病", "<FEFF75C5>"},
      {"beyond the basic plane", "\xF0\xA8\x8B\xA2", "<FEFFD860DEE2>"},
      {"cut sequence", "a\xE5\x87", "<FEFF0061FFFD>"},
      {"overlong slash", "\xC0\xAF", "<FEFFFFFDFFFD>"},
      {"encoded surrogate", "\xED\xA0\x80", "<FEFFFFFDFFFDFFFD>"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "<FEFFFFFDFFFDFFFDFFFD>"},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::PdfTextString(c.utf8), c.pdf) << c.name;
}
