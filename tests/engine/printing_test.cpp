// Printing: the print loop over files and a CUPS queue, printers, the printer list.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <chrono>
#include <cmath>
#include <map>
#include <thread>

#include "core/error.h"
#include "engine/print_pages.h"
#include "engine/printers.h"
#include "engine/report_runtime.h"
#include "print_test_util.h"
#include "report/options.h"
#include "report/page.h"
#include "report/resources.h"

using namespace print_test;
using engine::TqdrPrintSettings;
using report::TqdrPrintPages;

namespace {

// Points per millimetre: 72 points to the inch over 25.4 mm to the inch. For example, A4's 210 mm
// width is about 595.3 pt, which is the figure pdfinfo reports for it.
constexpr double kPt = 72 / 25.4;

// A file printer that records the paper settings it is given.
class RecordingPrinter : public engine::TqdrPrinter {
 public:
  // deviceCopies only sets what DeviceCopies reports. That lets one case behave like a device that
  // makes copies itself, which the uncollated cases expect to change how often pages are sent.
  explicit RecordingPrinter(bool deviceCopies = false)
      : TqdrPrinter("recorder", "", true), deviceCopies_(deviceCopies) {}
  // One SetPrintParams call as received. Width and height are passed on but not kept, so the tests
  // check page sizes in the PDF instead.
  struct Call {
    int paper, copies, duplex, bin;
    report::TPrinterOrientation orientation;
  };
  // The SamePaperThroughoutIsSentOnce cases expect different results from this answer. With true
  // and uncollated copies, the pages are sent once with a count of 2. With false, each page is
  // repeated in the file.
  bool DeviceCopies() const override { return deviceCopies_; }
  // The call is recorded first and then forwarded to the base. The printer therefore still takes
  // the new paper, so the PDF pages keep their real sizes.
  void SetPrintParams(int paper, report::TPrinterOrientation orientation, int copies, int duplex,
                      int bin, double width, double height) override {
    calls.push_back({paper, copies, duplex, bin, orientation});
    TqdrPrinter::SetPrintParams(paper, orientation, copies, duplex, bin, width, height);
  }
  // One entry per paper settings call, in order. Its length counts how often the loop sent
  // settings.
  std::vector<Call> calls;

 private:
  bool deviceCopies_;
};

// Builds one case's settings. pages is the page-number text the print loop parses; an empty text
// means every page. odd picks all, odd or even pages. reverse turns the order within each copy.
TqdrPrintSettings Settings(int copies, bool collate, std::string pages = "",
                           TqdrPrintPages odd = TqdrPrintPages::ppAll, bool reverse = false) {
  TqdrPrintSettings s;
  s.copies = copies;
  s.collate = collate;
  s.pageNumbers = std::move(pages);
  s.printPages = odd;
  s.reverse = reverse;
  return s;
}

}  // namespace

// Each case prints a hand-prepared report to a PDF and reads back the number marked on every
// sheet. Selection, order, copies and inserted empty sheets all show up as one list.
TEST(PrintLoopTest, PagesCopiesAndOrderInTheFile) {
  struct Case {
    const char* name;
    int pages;
    TqdrPrintSettings settings;
    report::TqdrDuplexMode duplex;
    std::vector<int> expected;  // page numbers in the file; 0 = empty sheet
  };
  const auto none = report::TqdrDuplexMode::dmNone;
  const auto vertical = report::TqdrDuplexMode::dmVertical;
  // Worked duplex example: three two-sided pages fill one sheet and the front of a second one. So
  // copy 2 must start after an empty back, which appears as 0. Two pages fill the sheet exactly
  // and need none. One page with three copies gives 1,0,1,0,1, with no empty sheet after the last
  // copy.
  const std::vector<Case> cases = {
      {"all pages", 3, Settings(1, true), none, {1, 2, 3}},
      {"list and range", 10, Settings(1, true, "1,3,5-7"), none, {1, 3, 5, 6, 7}},
      {"open range runs to the end", 10, Settings(1, true, "8-"), none, {8, 9, 10}},
      {"spaces are ignored", 10, Settings(1, true, " 2 , 4 - 5 "), none, {2, 4, 5}},
      {"numbers out of range print nothing", 10, Settings(1, true, "0,11"), none, {}},
      {"descending range prints nothing", 10, Settings(1, true, "3-1"), none, {}},
      {"pages listed twice print once, in order",
       4,
       Settings(1, true, "3,1,3,1-2"),
       none,
       {1, 2, 3}},
      {"odd pages reversed",
       5,
       Settings(1, true, "", TqdrPrintPages::ppOdd, true),
       none,
       {5, 3, 1}},
      {"even pages of a range", 6, Settings(1, true, "2-5", TqdrPrintPages::ppEven), none, {2, 4}},
      {"collated copies", 3, Settings(2, true), none, {1, 2, 3, 1, 2, 3}},
      {"collated copies reversed",
       3,
       Settings(2, true, "", TqdrPrintPages::ppAll, true),
       none,
       {3, 2, 1, 3, 2, 1}},
      {"uncollated copies of a file", 3, Settings(2, false), none, {1, 1, 2, 2, 3, 3}},
      {"no copies count as one", 2, Settings(0, true), none, {1, 2}},
      {"two-sided odd count: next copy on a new sheet",
       3,
       Settings(2, true),
       vertical,
       {1, 2, 3, 0, 1, 2, 3}},
      {"two-sided even count needs no sheet", 2, Settings(2, true), vertical, {1, 2, 1, 2}},
      {"horizontal duplex, three copies",
       1,
       Settings(3, true),
       report::TqdrDuplexMode::dmHorizontal,
       {1, 0, 1, 0, 1}},
      {"simplex needs no sheet",
       3,
       Settings(2, true),
       report::TqdrDuplexMode::dmSimplex,
       {1, 2, 3, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh report for each case, so no template or prepared page carries over into the next
    // case.
    PrintedReport r;
    // This is the only template, and it carries the case's duplex mode. Prepare, called without
    // pick, makes every page from it.
    r.AddTemplate(9, report::TPrinterOrientation::poPortrait, 0, 0, c.duplex);
    r.Prepare(c.pages);
    TempDir dir;
    // A file printer writes the PDF under the name set next. Initialize always comes before
    // SetFileName in these tests.
    auto printer = engine::TqdrPrinter::CreateFilePrinter("file");
    printer->Initialize();
    printer->SetFileName(dir.File("out.pdf"));
    r.store->PrintPages(*printer, c.settings);
    // The job must be closed after the run, including runs that printed nothing.
    EXPECT_FALSE(printer->Printing());
    // A selection that yields no pages must not create even an empty document.
    if (c.expected.empty()) {
      EXPECT_FALSE(fs::exists(dir.File("out.pdf"))) << "nothing printed, no document";
      continue;
    }
    // PdfMarks decodes the four mark bits on each page; a sheet with no marks reads 0.
    EXPECT_EQ(PdfMarks(dir.File("out.pdf")), c.expected);
  }
}

// The report name must become the printer's title and the PDF's Title entry. The drawn text must
// also come back through pdftotext.
TEST(PrintLoopTest, TextAndTitleReachTheFile) {
  struct Case {
    const char* name;
    std::string reportName, fileName, title;
  };
  // With no report name the expected title is empty, so the PDF title check below is skipped for
  // that case.
  for (const Case& c : std::vector<Case>{{"report name", "出院调查", "", "出院调查"},
                                         {"file name when unnamed", "", "", ""}}) {
    SCOPED_TRACE(c.name);
    PrintedReport r;
    // The title is taken from the report options' name, set before Prepare.
    r.report->ReportOptions()->SetName(c.reportName);
    r.Prepare(2);
    TempDir dir;
    auto printer = engine::TqdrPrinter::CreateFilePrinter("file");
    printer->Initialize();
    printer->SetFileName(dir.File("out.pdf"));
    r.store->PrintPages(*printer, Settings(1, true));
    // Title() is read after printing has finished, so the printer keeps the title it was given for
    // the job.
    EXPECT_EQ(printer->Title(), c.title);
    // PdfTexts splits at form feeds and trims each page. Each page should therefore give exactly
    // its memo text.
    EXPECT_EQ(PdfTexts(dir.File("out.pdf")), (std::vector<std::string>{"Page 1", "Page 2"}));
    if (!c.title.empty()) {
      EXPECT_EQ(PdfTitle(dir.File("out.pdf")), c.title);
    }
  }
}

TEST(PrintLoopTest, PaperFollowsEachPageAndIsSentOnlyWhenItChanges) {
  PrintedReport r;
  const auto portrait = report::TPrinterOrientation::poPortrait;
  const auto landscape = report::TPrinterOrientation::poLandscape;
  r.AddTemplate(9);                        // A4 portrait
  r.AddTemplate(11, landscape);            // A5 landscape
  r.AddTemplate(256, portrait, 150, 100);  // custom
  // Template 0 takes bin 1 for the first page printed from it and bin 2 for its later pages. The
  // other templates set no bin, and the calls are expected to carry 7 for them.
  r.templates[0].page->SetBin(1);
  r.templates[0].page->SetBinOtherPages(2);
  // Pages 1 and 2 are A4 but in different bins, pages 3 and 4 share A5 landscape, page 5 is custom
  // and page 6 is A4 in bin 2. That makes five runs of equal settings, hence five calls.
  const std::vector<int> pick = {0, 0, 1, 1, 2, 0};
  r.Prepare(6, [&](int i) { return pick[static_cast<size_t>(i)]; });
  TempDir dir;
  RecordingPrinter printer;
  printer.Initialize();
  printer.SetFileName(dir.File("out.pdf"));
  r.store->PrintPages(printer, Settings(1, true));

  // Page 1 takes the first page's bin, page 2 the bin of other pages.
  ASSERT_EQ(printer.calls.size(), 5u);
  // Page 6 gets bin 2 rather than 1 because it is not the first page made from template 0.
  const std::vector<std::pair<int, int>> paperAndBin = {{9, 1}, {9, 2}, {11, 7}, {256, 7}, {9, 2}};
  for (size_t i = 0; i < paperAndBin.size(); ++i) {
    EXPECT_EQ(printer.calls[i].paper, paperAndBin[i].first) << i;
    EXPECT_EQ(printer.calls[i].bin, paperAndBin[i].second) << i;
    // Every call carries duplex 1 for these templates, which were made with the default duplex
    // mode.
    EXPECT_EQ(printer.calls[i].duplex, 1) << i;
  }
  // The A5 template is landscape, and its orientation reaches the printer in the third call.
  EXPECT_EQ(printer.calls[2].orientation, landscape);

  // PdfPages reports sizes as shown, with rotation applied. Landscape A5 therefore reads 210 wide
  // by 148 high. Custom paper keeps the 150 by 100 it was given.
  const std::vector<std::pair<double, double>> mm = {{210, 297}, {210, 297}, {210, 148},
                                                     {210, 148}, {150, 100}, {210, 297}};
  const std::vector<PdfPage> pages = PdfPages(dir.File("out.pdf"));
  ASSERT_EQ(pages.size(), mm.size());
  for (size_t i = 0; i < mm.size(); ++i) {
    // A tolerance of 1.5 pt, about half a millimetre, covers rounding between millimetres and
    // points.
    EXPECT_NEAR(pages[i].width, mm[i].first * kPt, 1.5) << "page " << i + 1;
    EXPECT_NEAR(pages[i].height, mm[i].second * kPt, 1.5) << "page " << i + 1;
  }
}

// All pages share one paper, so only one settings call is expected. Its copies value depends on
// collation and on whether the device copies.
TEST(PrintLoopTest, SamePaperThroughoutIsSentOnce) {
  struct Case {
    const char* name;
    TqdrPrintSettings settings;
    bool deviceCopies;
    std::vector<int> copiesSent;
    std::vector<int> expected;
  };
  // Collated copies are repeated by the loop, with 1 sent as the count. Uncollated copies on a
  // copying device send 2 and each page once. On a file, each page is repeated in place.
  const std::vector<Case> cases = {
      {"collated", Settings(2, true), false, {1}, {1, 2, 3, 1, 2, 3}},
      {"uncollated on a device that copies", Settings(2, false), true, {2}, {1, 2, 3}},
      {"uncollated on a file", Settings(2, false), false, {1}, {1, 1, 2, 2, 3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrintedReport r;
    r.Prepare(3);
    TempDir dir;
    // The case's flag decides what DeviceCopies reports during the run.
    RecordingPrinter printer(c.deviceCopies);
    printer.Initialize();
    printer.SetFileName(dir.File("out.pdf"));
    r.store->PrintPages(printer, c.settings);
    std::vector<int> copies;
    for (const auto& call : printer.calls) copies.push_back(call.copies);
    // One copies value per settings call, in call order.
    EXPECT_EQ(copies, c.copiesSent);
    EXPECT_EQ(PdfMarks(dir.File("out.pdf")), c.expected);
  }
}

TEST(PrintLoopTest, EventsProgressAndCancel) {
  PrintedReport r;
  r.Prepare(5);
  std::vector<std::string> log;
  // Each page printed fires this with the copy number it belongs to.
  r.report->OnPrintPage = [&](report::TqdrReport*, report::TqdrPage* page, int copy) {
    ASSERT_NE(page, nullptr);
    log.push_back("page copy " + std::to_string(copy));
  };
  r.report->OnProgressStart = [&](report::TqdrReport*, int kind, int) {
    log.push_back("start " + std::to_string(kind));
  };
  r.report->OnProgress = [&](report::TqdrReport* rep, int kind, int page) {
    log.push_back("progress " + std::to_string(kind) + " " + std::to_string(page));
    if (page == 2) rep->SetTerminated(true);  // the Cancel button
  };
  r.report->OnProgressStop = [&](report::TqdrReport*, int kind, int) {
    log.push_back("stop " + std::to_string(kind));
  };
  r.report->SetTerminated(true);  // left over from an earlier run: cleared at the start
  TempDir dir;
  auto printer = engine::TqdrPrinter::CreateFilePrinter("file");
  printer->Initialize();
  printer->SetFileName(dir.File("out.pdf"));
  // Two collated copies of five pages. Cancelling inside the progress report for page 2 must stop
  // the run before page 3, and copy 2 never begins.
  r.store->PrintPages(*printer, Settings(2, true));
  // For each page, the page event comes before its progress report, and stop still follows the
  // cancel. The start flag set earlier must not have stopped the run at once.
  EXPECT_EQ(log, (std::vector<std::string>{"start 2", "page copy 1", "progress 2 1", "page copy 1",
                                           "progress 2 2", "stop 2"}));
  EXPECT_FALSE(printer->Printing());
  EXPECT_FALSE(fs::exists(dir.File("out.pdf"))) << "a cancelled run leaves no half file";
}

TEST(PrintLoopTest, MalformedRangePrintsNothing) {
  // An empty item, a range with no start, a non-number and a range with a bad end. Each must be
  // rejected as a whole.
  for (const char* text : {"1,,3", "-2", "a", "2-x"}) {
    SCOPED_TRACE(text);
    PrintedReport r;
    r.Prepare(3);
    int pagesSeen = 0;
    r.report->OnPrintPage = [&](report::TqdrReport*, report::TqdrPage*, int) { ++pagesSeen; };
    TempDir dir;
    auto printer = engine::TqdrPrinter::CreateFilePrinter("file");
    printer->Initialize();
    printer->SetFileName(dir.File("out.pdf"));
    // The whole text is checked before any page is printed, so no page event fires and no file is
    // created.
    EXPECT_THROW(r.store->PrintPages(*printer, Settings(1, true, text)), core::Error);
    EXPECT_EQ(pagesSeen, 0);
    EXPECT_FALSE(fs::exists(dir.File("out.pdf")));
  }
}

// A file in a folder that does not exist. Opening it must throw, and the job must still be closed
// afterwards.
TEST(PrintLoopTest, UnwritableFileIsAnError) {
  PrintedReport r;
  r.Prepare(1);
  auto printer = engine::TqdrPrinter::CreateFilePrinter("file");
  printer->Initialize();
  printer->SetFileName("/nonexistent-folder/out.pdf");
  EXPECT_THROW(r.store->PrintPages(*printer, Settings(1, true)), core::Error);
  EXPECT_FALSE(printer->Printing());
}

TEST(PrintLoopTest, PrinterThatCouldNotBeOpenedIsAnError) {
  PrintedReport r;
  r.Prepare(1);
  // No queue has this name, so Initialize leaves the printer uninitialised. Printing to it must
  // throw rather than do nothing quietly.
  engine::TqdrPrinter gone("no queue of this name", "");
  gone.Initialize();
  EXPECT_FALSE(gone.Initialized());
  EXPECT_THROW(r.store->PrintPages(gone, Settings(1, true)), core::Error);
}

TEST(PrintAllTest, PrinterByNameOrCurrentAndReportEvents) {
  // The printer list is shared by every test in the program. The file names set here are cleared
  // again at the end.
  engine::TqdrPrinters& list = engine::Printers();
  TempDir dir;
  // AddPrinter returns the new printer's index in the list.
  const int a = list.AddPrinter(engine::TqdrPrinter::CreateFilePrinter("File A"));
  const int b = list.AddPrinter(engine::TqdrPrinter::CreateFilePrinter("File B"));
  list.PrinterAt(a)->SetFileName(dir.File("a.pdf"));
  list.PrinterAt(b)->SetFileName(dir.File("b.pdf"));
  struct Case {
    const char* name;
    std::string printerOption;
    std::string expectedFile;
  };
  // A name matching a printer, ignoring case, selects it. An unknown name or the resource's
  // default text leaves the current printer, a, in use.
  for (const Case& c : std::vector<Case>{
           {"named, case ignored", "file b", "b.pdf"},
           {"unknown name keeps the current printer", "No Such Printer", "a.pdf"},
           {"the default text keeps it too", report::Resources().Lookup("prDefault"), "a.pdf"}}) {
    SCOPED_TRACE(c.name);
    // The current printer is reset to a for each case, since the first case moves the output to b.
    list.SelectPrinter(a);
    // Old files are removed so the existence check sees only this case's output.
    fs::remove(dir.File("a.pdf"));
    fs::remove(dir.File("b.pdf"));
    PrintedReport r;
    r.Prepare(3);
    // No dialog, so PrintAll takes its settings from the print options alone.
    r.report->PrintOptions()->SetShowDialog(false);
    r.report->PrintOptions()->SetPrinter(c.printerOption);
    r.report->PrintOptions()->SetPageNumbers("2-3");
    // Pages 2 and 3, odd only: only page 3 is printed. That is why the event list has a single
    // page event and the marks read {3}.
    r.report->PrintOptions()->SetPrintPages(TqdrPrintPages::ppOdd);
    std::vector<std::string> events;
    r.report->OnPrintReport = [&](report::TqdrReport*) { events.push_back("print"); };
    r.report->OnPrintPage = [&](report::TqdrReport*, report::TqdrPage*, int) {
      events.push_back("page");
    };
    r.report->OnAfterPrintReport = [&](report::TqdrReport*) { events.push_back("after"); };
    EXPECT_TRUE(r.store->PrintAll());
    EXPECT_EQ(events, (std::vector<std::string>{"print", "page", "after"}));
    ASSERT_TRUE(fs::exists(dir.File(c.expectedFile)));
    EXPECT_EQ(PdfMarks(dir.File(c.expectedFile)), std::vector<int>{3});
  }
  // Clearing the names stops later tests from writing into this TempDir after it has been removed.
  list.PrinterAt(a)->SetFileName("");
  list.PrinterAt(b)->SetFileName("");
}

TEST(PrintAllTest, AfterPrintEventFollowsAFailure) {
  engine::TqdrPrinters& list = engine::Printers();
  // A new file printer is made current, so PrintAll uses it without a dialog.
  list.SelectPrinter(list.AddPrinter(engine::TqdrPrinter::CreateFilePrinter("File C")));
  list.CurrentPrinter()->SetFileName("/tmp/never-written.pdf");
  PrintedReport r;
  r.Prepare(2);
  r.report->PrintOptions()->SetShowDialog(false);
  // A malformed range makes PrintAll throw once the run has started.
  r.report->PrintOptions()->SetPageNumbers("1,,2");
  bool after = false;
  r.report->OnAfterPrintReport = [&](report::TqdrReport*) { after = true; };
  EXPECT_THROW(r.store->PrintAll(), core::Error);
  // The after-print event must fire even though printing failed.
  EXPECT_TRUE(after);
  EXPECT_FALSE(fs::exists("/tmp/never-written.pdf"));
  list.CurrentPrinter()->SetFileName("");
}

TEST(VirtualPrinterTest, DefaultsAndPaperLookup) {
  // The name comes from the resources, and the test expects the same text as the list's fallback
  // printer.
  engine::TqdrVirtualPrinter p(report::Resources().Lookup("prVirtual"));
  p.Initialize();
  EXPECT_EQ(p.Name(), "虚拟");
  EXPECT_EQ(p.DpiX(), 600);
  EXPECT_EQ(p.DefPaper(), 9);
  EXPECT_EQ(p.LeftMargin(), 4);
  EXPECT_EQ(p.BottomMargin(), 4);
  EXPECT_EQ(p.Bin(), -1);
  // The list holds the custom entry first, then numbers up to 68. That is 67 entries where 69
  // would be a full run, so numbers are missing, and the gap case with 48 relies on that.
  ASSERT_EQ(p.Papers().size(), 67u);
  EXPECT_EQ(p.Papers()[0].name, "自定");
  EXPECT_EQ(p.Papers()[0].number, 256);
  EXPECT_EQ(p.Papers()[1].number, 1);
  EXPECT_EQ(p.Papers().back().number, 68);
  ASSERT_EQ(p.Bins().size(), 1u);
  EXPECT_EQ(p.Bins()[0].name, "预设");
  EXPECT_EQ(p.Bins()[0].number, 7);

  struct Case {
    const char* name;
    int paper;
    report::TPrinterOrientation orientation;
    double width, height;  // given
    int expectedPaper;
    double expectedWidth, expectedHeight;
  };
  const auto portrait = report::TPrinterOrientation::poPortrait;
  const auto landscape = report::TPrinterOrientation::poLandscape;
  // Table papers ignore the given 1 by 1 size. A3 landscape swaps to 420 by 297. Numbers the table
  // lacks become custom and keep the size given.
  const std::vector<Case> cases = {
      {"A4", 9, portrait, 1, 1, 9, 210, 297},
      {"A3 landscape", 8, landscape, 1, 1, 8, 420, 297},
      {"B5", 13, portrait, 1, 1, 13, 182, 257},
      {"custom keeps the size", 256, portrait, 123, 45, 256, 123, 45},
      {"a number the drivers' table lacks is custom", 70, portrait, 105, 148, 256, 105, 148},
      {"gap in the table", 48, portrait, 50, 60, 256, 50, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Copies and duplex are fixed at 1. Bin 3 is passed even though Bins lists only 7, and the
    // test expects the printer to keep it.
    p.SetPrintParams(c.paper, c.orientation, 1, 1, 3, c.width, c.height);
    EXPECT_EQ(p.Paper(), c.expectedPaper);
    EXPECT_DOUBLE_EQ(p.PaperWidth(), c.expectedWidth);
    EXPECT_DOUBLE_EQ(p.PaperHeight(), c.expectedHeight);
    EXPECT_EQ(p.Bin(), 3);
  }
}

// The file printer must initialise without any queue and list custom paper first, as the virtual
// printer does.
TEST(FilePrinterTest, PaperSettingsReadBack) {
  auto p = engine::TqdrPrinter::CreateFilePrinter("file");
  p->Initialize();
  ASSERT_TRUE(p->Initialized());
  EXPECT_GT(p->DpiX(), 0);
  EXPECT_EQ(p->Papers()[0].number, 256);
  struct Case {
    const char* name;
    int paper;
    report::TPrinterOrientation orientation;
    double width, height;
    int expectedPaper;
    double expectedWidth, expectedHeight;
  };
  const auto portrait = report::TPrinterOrientation::poPortrait;
  const auto landscape = report::TPrinterOrientation::poLandscape;
  for (const Case& c :
       std::vector<Case>{{"A4", 9, portrait, 0, 0, 9, 210, 297},
                         {"A5 landscape", 11, landscape, 0, 0, 11, 210, 148},
                         {"custom", 256, portrait, 150, 100, 256, 150, 100},
                         {"custom landscape", 256, landscape, 200, 120, 256, 200, 120}}) {
    SCOPED_TRACE(c.name);
    // SetViewParams, unlike SetPrintParams, does not start a job. A5 landscape reads 210 by 148,
    // while custom landscape keeps 200 by 120 as given.
    p->SetViewParams(c.paper, c.orientation, c.width, c.height);
    EXPECT_EQ(p->Paper(), c.expectedPaper);
    EXPECT_NEAR(p->PaperWidth(), c.expectedWidth, 0.5);
    EXPECT_NEAR(p->PaperHeight(), c.expectedHeight, 0.5);
    EXPECT_EQ(p->Orientation(), c.orientation);
  }
}

TEST(PrinterListTest, LookupAndSelection) {
  engine::TqdrPrinters& list = engine::Printers();
  ASSERT_GT(list.PrinterCount(), 0);
  EXPECT_EQ(list.Printers().size(), static_cast<size_t>(list.PrinterCount()));
  // Without CUPS queues the list falls back to the virtual printer alone.
  if (!list.HasPhysicalPrinters()) {
    EXPECT_EQ(list.PrinterAt(0)->Name(), "虚拟");
  }
  const std::string first = list.PrinterAt(0)->Name();
  std::string upper = first;
  // Only ASCII letters change case here. IndexOfPrinter must still find the first printer, since
  // it ignores case.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(list.IndexOfPrinter(upper), 0);
  EXPECT_EQ(list.IndexOfPrinter("no such printer"), -1);
  // One past the last index gives a null printer instead of failing.
  EXPECT_EQ(list.PrinterAt(list.PrinterCount()), nullptr);
  // An index of -1 must still leave an initialised current printer.
  list.SelectPrinter(-1);
  ASSERT_NE(list.CurrentPrinter(), nullptr);
  EXPECT_TRUE(list.CurrentPrinter()->Initialized());
  const int before = list.PrinterIndex();
  // An index past the end must leave the selection unchanged.
  list.SelectPrinter(list.PrinterCount() + 5);
  EXPECT_EQ(list.PrinterIndex(), before) << "an index out of range changes nothing";
}

// New pages take the current printer's paper under the report services every
// program installs where it starts, whatever the queue's driver says its
// default is; without them they are A4.
TEST(DefaultPaperTest, NewPagesTakeTheCurrentPrintersPaper) {
  // The test needs CUPS. The variable only signals that queues may be set up; its value is not
  // used.
  const char* queue = std::getenv("SURVEY_TEST_CUPS_QUEUE");
  if (!queue || !*queue) GTEST_SKIP() << "no CUPS: SURVEY_TEST_CUPS_QUEUE is unset";
  engine::TqdrPrinters& list = engine::Printers();
  // The process id keeps the queue name apart from other runs on the same machine.
  const QString name = "SurveyPaper" + QString::number(QCoreApplication::applicationPid());
  // Waits up to 20 seconds and counts only exit code 0 as success.
  auto lpadmin = [](const QStringList& args) {
    QProcess p;
    p.start("lpadmin", args);
    return p.waitForFinished(20000) && p.exitCode() == 0;
  };
  // A queue on the cups-pdf backend with that backend's PPD, so its paper defaults can be changed
  // with lpadmin.
  ASSERT_TRUE(lpadmin({"-p", name, "-E", "-v", "cups-pdf:/", "-P",
                       "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"}));
  // The list reads queues only when refreshed, so the new queue is invisible until then.
  list.Refresh();
  const int before = list.PrinterIndex();
  // Services are global. They are saved here and restored after the cases, so later tests see the
  // original ones.
  const report::TqdrServices saved = report::Services();
  struct Case {
    const char* queueDefault;  // empty: no services installed
    int paperSize;
    double width, height;
  } cases[] = {{"", 9, 210, 297},
               {"Letter", 1, 215.9, 279.4},
               {"A4", 9, 210, 297},
               {"A5", 11, 148, 210}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queueDefault);
    if (*c.queueDefault) {
      ASSERT_TRUE(lpadmin({"-p", name, "-o", QString("PageSize=") + c.queueDefault}));
      list.Refresh();
      const int index = list.IndexOfPrinter(name.toStdString());
      ASSERT_GE(index, 0);
      list.PrinterAt(index)->Initialize();  // the queue's default is read when it is set up
      list.SelectPrinter(index);
      // With the engine's services installed, a new page asks the current printer for its paper.
      report::InstallServices(engine::ReportServices());
    } else {
      // With no services installed, a new page falls back to A4 whatever the queue says.
      report::InstallServices({});
    }
    // SetDefaults fills in paper, orientation and the 10 mm margins checked below.
    report::TqdrReportPage page;
    page.SetDefaults();
    EXPECT_EQ(page.PaperSize(), c.paperSize);
    EXPECT_NEAR(page.PaperWidth(), c.width, 0.5);
    EXPECT_NEAR(page.PaperHeight(), c.height, 0.5);
    EXPECT_EQ(page.Orientation(), report::TPrinterOrientation::poPortrait);
    EXPECT_EQ(page.LeftMargin(), 10);
    EXPECT_EQ(page.BottomMargin(), 10);
    // Width is kept in the report's own unit. Converting the paper width by qr01cm and rounding
    // must land within one unit.
    EXPECT_NEAR(page.Width(), std::round(c.width * report::qr01cm), 1) << "dimensions follow";
  }
  // Restores the services and the previous printer, then deletes the queue and refreshes so it
  // leaves the list.
  report::InstallServices(saved);
  list.SelectPrinter(before);
  EXPECT_TRUE(lpadmin({"-x", name}));
  list.Refresh();
}

// A queue set up while the program runs joins the list at the next Refresh
// (each print dialog); one taken away leaves it, its object staying alive.
TEST(PrinterListTest, RefreshSeesQueuesSetUpMeanwhile) {
  const char* queue = std::getenv("SURVEY_TEST_CUPS_QUEUE");
  if (!queue || !*queue) GTEST_SKIP() << "no CUPS: SURVEY_TEST_CUPS_QUEUE is unset";
  engine::TqdrPrinters& list = engine::Printers();
  const std::string name = "SurveyRefresh" + std::to_string(QCoreApplication::applicationPid());
  auto lpadmin = [](const QStringList& args) {
    QProcess p;
    p.start("lpadmin", args);
    return p.waitForFinished(20000) && p.exitCode() == 0;
  };
  // The name must be new, or the first look-up below would prove nothing.
  ASSERT_EQ(list.IndexOfPrinter(name), -1);
  const std::string current = list.CurrentPrinter()->Name();
  ASSERT_TRUE(lpadmin({"-p", QString::fromStdString(name), "-E", "-v", "cups-pdf:/", "-P",
                       "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"}));
  EXPECT_EQ(list.IndexOfPrinter(name), -1) << "read once until refreshed";
  list.Refresh();
  const int index = list.IndexOfPrinter(name);
  EXPECT_GE(index, 0);
  EXPECT_TRUE(list.HasPhysicalPrinters());
  EXPECT_EQ(list.IndexOfPrinter("虚拟"), -1) << "the virtual printer leaves once queues exist";
  EXPECT_EQ(list.CurrentPrinter()->Name(), current) << "the current printer stays current";
  // The pointer is kept so the object can be checked after its queue is gone.
  engine::TqdrCustomPrinter* added = list.PrinterAt(index);
  ASSERT_NE(added, nullptr);
  // Selecting the queue before removing it forces Refresh to pick another current printer.
  list.SelectPrinter(index);
  ASSERT_TRUE(lpadmin({"-x", QString::fromStdString(name)}));
  list.Refresh();
  EXPECT_EQ(list.IndexOfPrinter(name), -1);
  // The object must outlive its removal from the list, since callers may still hold it.
  EXPECT_EQ(added->Name(), name) << "a printer that left is still a valid object";
  ASSERT_NE(list.CurrentPrinter(), nullptr);
  EXPECT_NE(list.CurrentPrinter(), added) << "another printer became current";
  EXPECT_EQ(list.Printers().size(), static_cast<size_t>(list.PrinterCount()));
}

// ---------------------------------------------------------------------------
// Through a real CUPS queue (cups-pdf): the queue's output files and its job records.

namespace {

// Prints through a real cups-pdf queue. The job records are read back with ipptool, and the PDF
// files the queue writes are read back from the output folder.
class CupsTest : public ::testing::Test {
 protected:
  // Skips unless both the queue name and cups-pdf's output folder are given, and the list knows
  // the queue.
  void SetUp() override {
    const char* queue = std::getenv("SURVEY_TEST_CUPS_QUEUE");
    const char* out = std::getenv("SURVEY_TEST_CUPS_OUT");
    if (!queue || !*queue || !out || !*out)
      GTEST_SKIP() << "no CUPS queue: SURVEY_TEST_CUPS_QUEUE and SURVEY_TEST_CUPS_OUT are unset";
    queue_ = queue;
    out_ = out;
    engine::TqdrPrinters& list = engine::Printers();
    const int index = list.IndexOfPrinter(queue_);
    if (index < 0) GTEST_SKIP() << "CUPS does not list the queue " << queue_;
    list.SelectPrinter(index);
    printer_ = list.CurrentPrinter();
    // An empty file name sends jobs to the queue instead of to a file.
    printer_->SetFileName("");
  }
  // Removes every cups-pdf file that OutputOf found, so the output folder does not grow with each
  // run.
  void TearDown() override {
    for (const std::string& f : outputs_) fs::remove(f);
  }

  // A title no other job has; cups-pdf names its files after it.
  std::string NewTitle() {
    // A counter shared by all tests, plus the process id and a clock value, keeps titles distinct
    // within a run and across runs.
    static int n = 0;
    return "qdrtest_" + std::to_string(getpid()) + "_" + std::to_string(++n) + "_" +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 100000);
  }

  // The job records of `title`, once all of them are completed (at most a minute).
  std::vector<std::map<std::string, std::string>> Jobs(const std::string& title, size_t count) {
    // The IPP request is written to a file that is removed when the look-up ends.
    TempDir dir;
    const std::string test = dir.File("jobs.test");
    // Jobs are asked for as the current user, or as root if the user has no password entry.
    const passwd* pw = getpwuid(getuid());
    // A Get-Jobs request for all jobs, including finished ones. ipptool fills $uri from the queue
    // address given on its command line.
    std::ofstream(test) << "{\n OPERATION Get-Jobs\n GROUP operation-attributes-tag\n"
                           " ATTR charset attributes-charset utf-8\n"
                           " ATTR naturalLanguage attributes-natural-language en\n"
                           " ATTR uri printer-uri $uri\n"
                           " ATTR name requesting-user-name "
                        << (pw ? pw->pw_name : "root")
                        << "\n ATTR keyword which-jobs all\n"
                           " ATTR keyword requested-attributes "
                           "job-id,job-name,job-state,copies,sides,media\n}\n";
    std::vector<std::map<std::string, std::string>> jobs;
    // 600 tries at 100 ms each make the one-minute limit.
    for (int attempt = 0; attempt < 600; ++attempt) {
      jobs.clear();
      std::istringstream in(
          print_test::Run("ipptool -tv ipp://localhost/printers/" + queue_ + " " + test));
      std::map<std::string, std::string> job;
      // Only jobs with the wanted title are kept. Jobs of other runs on the queue are dropped.
      auto flush = [&] {
        if (job["job-name"] == title) jobs.push_back(job);
        job.clear();
      };
      std::string line;
      std::regex attr(R"(^\s+([a-z-]+) \([^)]*\) = (.*)$)");
      std::smatch m;
      // Lines before the status code echo the request, not the response.
      bool inResponse = false;
      while (std::getline(in, line)) {
        if (line.find("status-code") != std::string::npos) inResponse = true;
        if (!inResponse) continue;
        // ipptool separates the records of one job from the next with this line.
        if (line.find("-- separator --") != std::string::npos) flush();
        if (std::regex_match(line, m, attr)) job[m[1]] = m[2];
      }
      flush();
      // The loop is done when at least count matching jobs exist and all of them are completed,
      // aborted or cancelled. With count 0 and no matching jobs it stops at once.
      bool done = jobs.size() >= count;
      for (auto& j : jobs)
        done = done && (j["job-state"] == "completed" || j["job-state"] == "aborted" ||
                        j["job-state"] == "canceled");
      if (done) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Jobs are sorted by numeric job id, so jobs[0] is the first one submitted.
    std::sort(jobs.begin(), jobs.end(),
              [](auto& x, auto& y) { return std::stoi(x["job-id"]) < std::stoi(y["job-id"]); });
    return jobs;
  }

  // cups-pdf's file of job `id`; its name starts with the title and ends with the job id.
  std::string OutputOf(const std::string& title, const std::string& id) {
    // cups-pdf ends each file name with the job id, so a title with several jobs can tell their
    // files apart.
    const std::string suffix = "job_" + id + ".pdf";
    // 100 tries at 100 ms each wait up to ten seconds for the file to appear.
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::error_code ec;
      // The error code keeps a missing or unreadable folder from throwing; the loop just tries
      // again.
      for (const auto& e : fs::directory_iterator(out_, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(title, 0) == 0 && name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
          // The file is recorded so TearDown removes it.
          outputs_.push_back(e.path().string());
          return e.path().string();
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
  }

  std::string queue_, out_;
  engine::TqdrCustomPrinter* printer_ = nullptr;
  std::vector<std::string> outputs_;
};

}  // namespace

// The queue's settings must be read when it is listed. Custom paper and bin 7 must come first, as
// on the virtual printer.
TEST_F(CupsTest, PrinterReadsTheQueue) {
  EXPECT_TRUE(engine::Printers().HasPhysicalPrinters());
  EXPECT_TRUE(printer_->Initialized());
  EXPECT_GT(printer_->DpiX(), 0);
  EXPECT_GT(printer_->PaperWidth(), 0);
  EXPECT_EQ(printer_->Papers()[0].number, 256);
  bool hasA4 = false;
  for (const auto& p : printer_->Papers()) hasA4 = hasA4 || p.number == 9;
  EXPECT_TRUE(hasA4);
  EXPECT_EQ(printer_->Bins()[0].number, 7);
}

// Selection and order must reach a queue as one job, with the same marks that a file shows.
TEST_F(CupsTest, OrderAndSelectionReachThePaper) {
  struct Case {
    const char* name;
    int pages;
    TqdrPrintSettings settings;
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      {"odd pages reversed", 5, Settings(1, true, "", TqdrPrintPages::ppOdd, true), {5, 3, 1}},
      {"range, collated copies", 10, Settings(2, true, "8-"), {8, 9, 10, 8, 9, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrintedReport r;
    const std::string title = NewTitle();
    r.report->ReportOptions()->SetName(title);
    r.Prepare(c.pages);
    r.store->PrintPages(*printer_, c.settings);
    const auto jobs = Jobs(title, 1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].at("job-state"), "completed");
    const std::string file = OutputOf(title, jobs[0].at("job-id"));
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(PdfMarks(file), c.expected);
  }
}

// Uncollated copies go to the queue as a copies count on one job rather than as repeated pages.
TEST_F(CupsTest, UncollatedCopiesAreTheQueuesToMake) {
  PrintedReport r;
  const std::string title = NewTitle();
  r.report->ReportOptions()->SetName(title);
  r.Prepare(3);
  r.store->PrintPages(*printer_, Settings(2, false));
  const auto jobs = Jobs(title, 1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].at("copies"), "2");
  const std::string file = OutputOf(title, jobs[0].at("job-id"));
  ASSERT_FALSE(file.empty());
  // Each page is sent once; cups-pdf writes one copy of what it receives.
  EXPECT_EQ(PdfMarks(file), (std::vector<int>{1, 2, 3}));
}

// A vertical duplex template must make the job two-sided on the long edge. The empty sheet must
// still separate the copies.
TEST_F(CupsTest, TwoSidedCopiesGetAnEmptySheet) {
  PrintedReport r;
  const std::string title = NewTitle();
  r.report->ReportOptions()->SetName(title);
  r.AddTemplate(9, report::TPrinterOrientation::poPortrait, 0, 0,
                report::TqdrDuplexMode::dmVertical);
  r.Prepare(3);
  r.store->PrintPages(*printer_, Settings(2, true));
  const auto jobs = Jobs(title, 1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].at("sides"), "two-sided-long-edge");
  const std::string file = OutputOf(title, jobs[0].at("job-id"));
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(PdfMarks(file), (std::vector<int>{1, 2, 3, 0, 1, 2, 3}));
}

// Two A4 pages, then one A5 page. The paper change must end the first job and start a second one
// on A5.
TEST_F(CupsTest, PaperChangeStartsAJobOnTheNewPaper) {
  PrintedReport r;
  const std::string title = NewTitle();
  r.report->ReportOptions()->SetName(title);
  r.AddTemplate(9);
  r.AddTemplate(11);  // A5
  const std::vector<int> pick = {0, 0, 1};
  r.Prepare(3, [&](int i) { return pick[static_cast<size_t>(i)]; });
  r.store->PrintPages(*printer_, Settings(1, true));
  const auto jobs = Jobs(title, 2);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].at("media"), "A4");
  EXPECT_EQ(jobs[1].at("media"), "A5");
  const std::string a4 = OutputOf(title, jobs[0].at("job-id"));
  const std::string a5 = OutputOf(title, jobs[1].at("job-id"));
  ASSERT_FALSE(a4.empty());
  ASSERT_FALSE(a5.empty());
  EXPECT_EQ(PdfMarks(a4), (std::vector<int>{1, 2}));
  EXPECT_EQ(PdfMarks(a5), (std::vector<int>{3}));
  const auto pages = PdfPages(a5);
  ASSERT_EQ(pages.size(), 1u);
  // A5 is 148 by 210 mm, about 419.5 by 595.3 pt.
  EXPECT_NEAR(pages[0].width, 148 * kPt, 2);
  EXPECT_NEAR(pages[0].height, 210 * kPt, 2);
}

// With a file name set, the queue's printer writes the file itself. Uncollated copies are then
// repeated per page, and no job reaches the queue.
TEST_F(CupsTest, PrintToFileBypassesTheQueue) {
  PrintedReport r;
  const std::string title = NewTitle();
  r.report->ReportOptions()->SetName(title);
  r.Prepare(2);
  TempDir dir;
  printer_->SetFileName(dir.File("out.prn"));
  r.store->PrintPages(*printer_, Settings(2, false));
  printer_->SetFileName("");
  EXPECT_EQ(PdfMarks(dir.File("out.prn")), (std::vector<int>{1, 1, 2, 2}));
  EXPECT_TRUE(Jobs(title, 0).empty());
}

// Every GB2312 character printed through the queue. The queue's filters turn
// CID fonts into unnamed Type 3 glyphs (text extraction of its output is lost
// for any CID font), so the pages are compared as drawn with the same print
// to a file, whose text comes back.
TEST_F(CupsTest, EveryGb2312CharacterReachesThePaper) {
  // The result depends on the system's iconv; a converter missing characters fails here.
  const std::vector<std::string> chars = Gb2312Hanzi();
  ASSERT_EQ(chars.size(), 6763u) << "the system's GB2312 converter";
  std::vector<std::string> lines;
  std::string expected;
  // 50 characters per line give 136 lines for 6,763 characters. At 45 lines per page that is pages
  // of 45, 45, 45 and 1 lines, the four pages checked below.
  for (size_t i = 0; i < chars.size(); i += 50) {
    lines.emplace_back();
    for (size_t k = i; k < std::min(chars.size(), i + 50); ++k) lines.back() += chars[k];
    expected += lines.back();
  }
  TextReport doc;
  const std::string title = NewTitle();
  doc.report->ReportOptions()->SetName(title);
  doc.Prepare(lines, 45);
  TempDir dir;
  const std::string direct = dir.File("direct.pdf");
  // The first print goes to a file, whose text can be extracted and compared.
  printer_->SetFileName(direct);
  ASSERT_NO_THROW(doc.store->PrintPages(*printer_, Settings(1, true)));
  printer_->SetFileName("");
  // Blanks and page breaks are removed, so the text must equal all lines joined in code order.
  EXPECT_EQ(PdfTextWithoutBlanks(direct), expected);
  // With the file name cleared, the same pages go through the queue.
  ASSERT_NO_THROW(doc.store->PrintPages(*printer_, Settings(1, true)));

  const auto jobs = Jobs(title, 1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].at("job-state"), "completed");
  const std::string file = OutputOf(title, jobs[0].at("job-id"));
  ASSERT_FALSE(file.empty());
  // The queue's file must keep the four pages that the lines fill.
  EXPECT_EQ(PdfPages(file).size(), 4u);
  const std::vector<PdfFontRow> fonts = PdfFonts(file);
  EXPECT_FALSE(fonts.empty());
  // Every font in the queue's output must be embedded. The font names are not checked, since the
  // queue's filters change them.
  for (const PdfFontRow& f : fonts) EXPECT_EQ(f.emb, "yes") << f.line;
  // The queue may move the page by a few points: the inked areas are compared.
  for (int page : {1, 4}) {
    SCOPED_TRACE("page " + std::to_string(page));
    // Both files are rendered at 100 dpi in grey. Different base names keep one image from
    // overwriting the other.
    const QImage sent = PdfPageImage(direct, page, 100, dir.File("sent"));
    const QImage printed = PdfPageImage(file, page, 100, dir.File("printed"));
    ASSERT_FALSE(sent.isNull());
    ASSERT_FALSE(printed.isNull());
    // The ink boxes are compared, not whole pages, because the queue may shift the content.
    const QRect sentBox = InkBox(sent), printedBox = InkBox(printed);
    ASSERT_FALSE(sentBox.isEmpty());
    // The size of the inked area must match within 2 pixels. Its position may move up to 10
    // pixels.
    EXPECT_NEAR(printedBox.width(), sentBox.width(), 2);
    EXPECT_NEAR(printedBox.height(), sentBox.height(), 2);
    EXPECT_NEAR(printedBox.left(), sentBox.left(), 10);
    EXPECT_NEAR(printedBox.top(), sentBox.top(), 10);
    // Blocks about a glyph's size: one missing glyph leaves one nearly empty.
    EXPECT_EQ(InkBlocksDiffering(sent.copy(sentBox), printed.copy(printedBox), 12, 15, 0.3), 0);
  }
}
