// The print dialog: fields to settings, print to file, printer choice, and
// PrintWithDialog driving the dialog.
#include "preview/print_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "engine/printers.h"
#include "report/options.h"
#include "report/resources.h"
#include "tests/engine/print_test_util.h"

using engine::TqdrPageChoice;
using engine::TqdrPrintDialog;
using engine::TqdrPrintSettings;
using report::TqdrPrintPages;
using namespace print_test;

namespace {

// Looks the widget up by object name. EXPECT rather than ASSERT lets the template return a value,
// and the failure names the widget that was missing.
template <class W>
W* Find(QWidget* dialog, const char* name) {
  W* w = dialog->findChild<W*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// Two file printers in the shared list; the first is current.
struct TwoPrinters {
  // The printer list is shared by every test in the process, so the indexes returned by AddPrinter
  // are kept rather than assumed. The first printer is made current so each test starts from a
  // known selection.
  TwoPrinters() {
    engine::TqdrPrinters& list = engine::Printers();
    first = list.AddPrinter(engine::TqdrPrinter::CreateFilePrinter("Dialog One"));
    second = list.AddPrinter(engine::TqdrPrinter::CreateFilePrinter("Dialog Two"));
    list.SelectPrinter(first);
  }
  // Print-to-file stores a file name on the current printer. Clearing both names stops one test's
  // name from reaching later tests; the printers themselves stay in the list.
  ~TwoPrinters() {
    for (int i : {first, second}) engine::Printers().PrinterAt(i)->SetFileName("");
  }
  int first, second;
};

}  // namespace

// The range combo's entry 1 is the odd-pages choice that later tests pick by index. The printer
// combo lists every printer in the shared list.
TEST(PrintDialogTest, CaptionsComeFromTheResources) {
  TqdrPrintDialog d;
  EXPECT_EQ(d.windowTitle(), "打印");
  EXPECT_EQ(Find<QPushButton>(&d, "btnOK")->text(), "确定");
  EXPECT_EQ(Find<QPushButton>(&d, "btnCancel")->text(), "取消");
  EXPECT_EQ(Find<QRadioButton>(&d, "rbPages")->text(), "页:");
  EXPECT_EQ(Find<QCheckBox>(&d, "chkCollate")->text(), "自动分页(&T)");
  EXPECT_EQ(Find<QCheckBox>(&d, "chkReverse")->text(), "逆页序打印(&V)");
  QComboBox* range = Find<QComboBox>(&d, "cbRange");
  ASSERT_EQ(range->count(), 3);
  EXPECT_EQ(range->itemText(1), "奇数页");
  EXPECT_EQ(Find<QComboBox>(&d, "cbPrinter")->count(), engine::Printers().PrinterCount());
}

TEST(PrintDialogTest, FieldsGiveSettings) {
  // `in` is handed to SetSettings, and `edit` plays the user on the shown dialog. The remaining
  // fields are what PageChoice and Settings must then report.
  struct Case {
    const char* name;
    TqdrPrintSettings in;
    std::function<void(TqdrPrintDialog&)> edit;
    TqdrPageChoice choice;
    std::string pages;
    int copies;
    bool collate, reverse;
    TqdrPrintPages odd;
  };
  const std::vector<Case> cases = {
      {"defaults", {}, nullptr, TqdrPageChoice::pcAll, "", 1, true, false, TqdrPrintPages::ppAll},
      {"page numbers preselect Pages",
       {2, false, "1,3", TqdrPrintPages::ppEven, true},
       nullptr,
       TqdrPageChoice::pcPages,
       "1,3",
       2,
       false,
       true,
       TqdrPrintPages::ppEven},
      {"typing in the page box selects Pages",
       {},
       [](TqdrPrintDialog& d) { QTest::keyClicks(Find<QLineEdit>(&d, "edPages"), "2-4"); },
       TqdrPageChoice::pcPages,
       "2-4",
       1,
       true,
       false,
       TqdrPrintPages::ppAll},
      {"current page is the preview's page",
       {},
       [](TqdrPrintDialog& d) { Find<QRadioButton>(&d, "rbCurrent")->setChecked(true); },
       TqdrPageChoice::pcCurrent,
       "7",
       1,
       true,
       false,
       TqdrPrintPages::ppAll},
      {"All drops the page text",
       {1, true, "5"},
       [](TqdrPrintDialog& d) { Find<QRadioButton>(&d, "rbAll")->setChecked(true); },
       TqdrPageChoice::pcAll,
       "",
       1,
       true,
       false,
       TqdrPrintPages::ppAll},
      {"copies typed, collate label clicked, odd chosen",
       {},
       [](TqdrPrintDialog& d) {
         // selectAll makes the typed digits replace the initial 1. The spin box accepts only the
         // "3", so the value ends up 3.
         QSpinBox* copies = Find<QSpinBox>(&d, "edCopies");
         copies->selectAll();
         QTest::keyClicks(copies, "3x");  // digits only
         // A mouse click toggles the checkbox, turning the default collate on to off.
         QTest::mouseClick(Find<QCheckBox>(&d, "chkCollate"), Qt::LeftButton);
         Find<QComboBox>(&d, "cbRange")->setCurrentIndex(1);
       },
       TqdrPageChoice::pcAll,
       "",
       3,
       false,
       false,
       TqdrPrintPages::ppOdd},
      {"copies never go below 1",
       {},
       [](TqdrPrintDialog& d) { Find<QSpinBox>(&d, "edCopies")->stepDown(); },
       TqdrPageChoice::pcAll,
       "",
       1,
       true,
       false,
       TqdrPrintPages::ppAll},
  };
  // Every case builds a fresh dialog, so no field state leaks from one case into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TqdrPrintDialog d;
    d.SetSettings(c.in);
    // The dialog is shown before editing so the simulated keys and mouse clicks reach visible
    // widgets.
    d.show();
    if (c.edit) c.edit(d);
    EXPECT_EQ(d.PageChoice(), c.choice);
    // 7 is passed as the preview's current page. The "current page" case therefore expects the
    // page text "7", and the other cases ignore it.
    const TqdrPrintSettings s = d.Settings(7);
    EXPECT_EQ(s.pageNumbers, c.pages);
    EXPECT_EQ(s.copies, c.copies);
    EXPECT_EQ(s.collate, c.collate);
    EXPECT_EQ(s.reverse, c.reverse);
    EXPECT_EQ(s.printPages, c.odd);
  }
}

// With chkToFile ticked, OK asks for a name through OnAskFileName and stores it on the current
// printer with the extension made ".pdf". Declining the question rejects the dialog; leaving the
// box unticked clears any stored name.
TEST(PrintDialogTest, PrintToFileAsksForAName) {
  TwoPrinters printers;
  struct Case {
    const char* name;
    bool tick;
    bool answer;
    std::string given;
    int result;
    std::string fileName;
  };
  const std::vector<Case> cases = {
      {"not ticked clears an old file name", false, true, "", QDialog::Accepted, ""},
      {"a PDF name is kept", true, true, "/tmp/out/report.pdf", QDialog::Accepted,
       "/tmp/out/report.pdf"},
      {"name without extension", true, true, "/tmp/out/report", QDialog::Accepted,
       "/tmp/out/report.pdf"},
      {"another extension becomes .pdf: the file is a PDF", true, true, "/tmp/out/report.prn",
       QDialog::Accepted, "/tmp/out/report.pdf"},
      {"cancelling the save dialog cancels printing", true, false, "", QDialog::Rejected, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with an old name on the printer, so the unticked case can show that OK
    // clears it.
    engine::Printers().CurrentPrinter()->SetFileName("/tmp/old.prn");
    TqdrPrintDialog d;
    bool asked = false;
    // Stands in for a save dialog: it notes the call, fills in the case's name and returns the
    // case's answer.
    d.OnAskFileName = [&](std::string& name) {
      asked = true;
      name = c.given;
      return c.answer;
    };
    Find<QCheckBox>(&d, "chkToFile")->setChecked(c.tick);
    QTest::mouseClick(Find<QPushButton>(&d, "btnOK"), Qt::LeftButton);
    EXPECT_EQ(asked, c.tick);
    EXPECT_EQ(d.result(), c.result);
    // The file name is only checked when the dialog was accepted.
    if (c.result == QDialog::Accepted) {
      EXPECT_EQ(engine::Printers().CurrentPrinter()->FileName(), c.fileName);
    }
  }
}

// Changing the combo makes that printer current in the shared list at once and updates lblType.
// Cancel puts back the printer that was current when the dialog opened; OK keeps the new one.
TEST(PrintDialogTest, ChoosingAPrinterSelectsItAndCancelRestores) {
  TwoPrinters printers;
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    engine::Printers().SelectPrinter(printers.first);
    TqdrPrintDialog d;
    QComboBox* box = Find<QComboBox>(&d, "cbPrinter");
    // The test relies on the combo listing printers in list order, so a combo index equals a list
    // index.
    EXPECT_EQ(box->currentIndex(), printers.first);
    EXPECT_EQ(Find<QLabel>(&d, "lblType")->text(), "Dialog One");
    box->setCurrentIndex(printers.second);
    EXPECT_EQ(engine::Printers().PrinterIndex(), printers.second) << "selected at once";
    EXPECT_EQ(Find<QLabel>(&d, "lblType")->text(), "Dialog Two");
    QTest::mouseClick(Find<QPushButton>(&d, ok ? "btnOK" : "btnCancel"), Qt::LeftButton);
    EXPECT_EQ(engine::Printers().PrinterIndex(), ok ? printers.second : printers.first);
  }
}

// PrintWithDialog runs the dialog modally, so the answers are queued on a zero-delay timer that
// fires inside the dialog's event loop. The output goes to a PDF file, and PdfMarks reads back
// which pages were printed and in what order.
TEST(PrintDialogTest, PrintAllTakesTheDialogsChoices) {
  TwoPrinters printers;
  TempDir dir;
  struct Case {
    const char* name;
    bool cancel;
    std::function<void(QWidget*)> edit;
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      {"current page",
       false,
       [](QWidget* d) { Find<QRadioButton>(d, "rbCurrent")->setChecked(true); },
       {2}},
      {"preset pages kept, reversed",
       false,
       [](QWidget* d) { Find<QCheckBox>(d, "chkReverse")->setChecked(true); },
       {3, 1}},
      {"cancel prints nothing", true, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Printers().SelectPrinter(printers.first);
    PrintedReport r;
    r.Prepare(4);
    // Preview page 2 is what "current page" prints. The preset "1,3" must arrive with Pages
    // preselected, which is why the reversed case expects {3, 1}.
    r.store->SetPreviewPageNo(2);
    r.report->PrintOptions()->SetShowDialog(true);
    r.report->PrintOptions()->SetPageNumbers("1,3");
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      // A failed ASSERT here only leaves the lambda; `seen` then stays false and the check after
      // printing reports it.
      ASSERT_NE(d, nullptr);
      seen = true;
      EXPECT_TRUE(Find<QRadioButton>(d, "rbPages")->isChecked());
      EXPECT_EQ(Find<QLineEdit>(d, "edPages")->text(), "1,3");
      if (c.edit) c.edit(d);
      auto* tqdr = dynamic_cast<TqdrPrintDialog*>(d);
      ASSERT_NE(tqdr, nullptr);
      tqdr->OnAskFileName = [&](std::string& name) {
        name = dir.File("printed");
        return true;
      };
      Find<QCheckBox>(d, "chkToFile")->setChecked(true);
      QTest::mouseClick(Find<QPushButton>(d, c.cancel ? "btnCancel" : "btnOK"), Qt::LeftButton);
    });
    // Removes the PDF written by an earlier case, so the cancel case's missing file shows that
    // this run wrote nothing.
    fs::remove(dir.File("printed.pdf"));
    // PrintWithDialog reports true when printing went ahead and false on cancel.
    EXPECT_EQ(engine::PrintWithDialog(*r.store), !c.cancel);
    EXPECT_TRUE(seen);
    if (c.expected.empty()) {
      EXPECT_FALSE(fs::exists(dir.File("printed.pdf")));
      continue;
    }
    EXPECT_EQ(PdfMarks(dir.File("printed.pdf")), c.expected);
  }
}

// The printer, copies and collation last confirmed come back in the next
// print dialog, from the report's settings store; a template asking for
// copies of its own keeps them.
TEST(PrintDialogTest, TheLastPrinterCopiesAndCollationComeBack) {
  TwoPrinters printers;
  TempDir dir;
  // Only the first run confirms, so its copies and collate fields are not read. The later runs
  // open the dialog, check what it offers and cancel.
  struct Run {
    const char* name;
    int templateCopies;
    bool choose;  // the first run chooses Dialog Two, 3 copies, not collated
    int copies;
    bool collate;
  } runs[] = {{"first: chosen", 1, true, 0, false},
              {"next: offered again", 1, false, 3, false},
              {"a template's own copies win", 2, false, 2, true}};
  for (const Run& run : runs) {
    SCOPED_TRACE(run.name);
    // Every run starts on the first printer, so "Dialog Two" appearing later can only come from
    // the stored settings.
    engine::Printers().SelectPrinter(printers.first);
    PrintedReport r;
    r.Prepare(2);
    // Each run builds a new report; the same ini file in the temporary folder carries the
    // confirmed choices from run to run.
    r.report->SetIniFile(dir.File("settings.ini"));
    r.report->PrintOptions()->SetShowDialog(true);
    r.report->PrintOptions()->SetCopies(run.templateCopies);
    QTimer::singleShot(0, [&] {
      auto* d = dynamic_cast<TqdrPrintDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      if (run.choose) {
        Find<QComboBox>(d, "cbPrinter")->setCurrentIndex(printers.second);
        // Three copies with collation off differ from the defaults, so the next run can tell that
        // they came back.
        Find<QSpinBox>(d, "edCopies")->setValue(3);
        Find<QCheckBox>(d, "chkCollate")->setChecked(false);
        d->OnAskFileName = [&](std::string& name) {
          name = dir.File("printed");
          return true;
        };
        // Printing to a file lets the confirmation go through without a real printer.
        Find<QCheckBox>(d, "chkToFile")->setChecked(true);
        QTest::mouseClick(Find<QPushButton>(d, "btnOK"), Qt::LeftButton);
        return;
      }
      // By name: earlier tests left printers of the same names in the list.
      EXPECT_EQ(Find<QComboBox>(d, "cbPrinter")->currentText(), "Dialog Two");
      EXPECT_EQ(Find<QSpinBox>(d, "edCopies")->value(), run.copies);
      EXPECT_EQ(Find<QCheckBox>(d, "chkCollate")->isChecked(), run.collate);
      QTest::mouseClick(Find<QPushButton>(d, "btnCancel"), Qt::LeftButton);
    });
    // The result is not checked: only what the dialog offered matters here.
    engine::PrintWithDialog(*r.store);
  }
}
