// The report library alone, with the services a program installs: the
// runtime, windows, default paper and script dialogs it is handed, and what
// happens without them. No engine is linked into this test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error.h"
#include "report/page.h"
#include "report/persistent.h"
#include "report/report.h"
#include "report/resources.h"
#include "report/services.h"
#include "script/dialogs_module.h"

namespace report {
namespace {

// What the report asked of its services, in order.
struct Calls {
  std::vector<std::string> log;
  bool buildSucceeds = true;
};

class RecordingRuntime : public TqdrReportRuntime {
 public:
  explicit RecordingRuntime(Calls& calls) : calls_(calls) {}
  void ClearPages() override { calls_.log.push_back("clear"); }
  bool BuildPages() override {
    calls_.log.push_back("build");
    return calls_.buildSucceeds;
  }

 private:
  Calls& calls_;
};

class RecordingProgress : public TqdrProgressWindow {
 public:
  explicit RecordingProgress(Calls& calls) : calls_(calls) {}
  void Start(int, const std::string&, bool, bool) override { calls_.log.push_back("progress"); }
  void SetMessage(const std::string&) override {}
  bool Terminated() const override { return false; }

 private:
  Calls& calls_;
};

class RecordingWindows : public TqdrReportWindows {
 public:
  explicit RecordingWindows(Calls& calls) : calls_(calls) {}
  void ShowPreview(TqdrReport&) override { calls_.log.push_back("show"); }
  void ClosePreview(TqdrReport&) override { calls_.log.push_back("close"); }
  std::unique_ptr<TqdrProgressWindow> NewProgressWindow() override {
    return std::make_unique<RecordingProgress>(calls_);
  }

 private:
  Calls& calls_;
};

class RecordingDialogs : public sq::TsqDialogHost {
 public:
  explicit RecordingDialogs(Calls& calls) : calls_(calls) {}
  void ShowMessage(const std::string& text) override { calls_.log.push_back("message " + text); }
  int MessageDlg(const std::string&, int, int) override { return 1; }
  bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }

 private:
  Calls& calls_;
};

// A script dialog host and message boxes that, while their box shows, have
// services installed again (as a program re-installing them from a window
// left running under the box).
class ReinstallingDialogs : public sq::TsqDialogHost {
 public:
  explicit ReinstallingDialogs(std::vector<std::string>& log) : log_(log) {}
  ~ReinstallingDialogs() override { log_.push_back("host freed"); }
  void ShowMessage(const std::string& text) override {
    std::vector<std::string>& log = log_;  // not read through `this` once services change
    InstallServices({});
    log.push_back("dialog closed: " + text);
  }
  int MessageDlg(const std::string&, int, int) override { return 1; }
  bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }

 private:
  std::vector<std::string>& log_;
};

class ReinstallingBoxes : public TqdrMessageBoxes {
 public:
  explicit ReinstallingBoxes(std::vector<std::string>& log) : log_(log) {}
  ~ReinstallingBoxes() override { log_.push_back("host freed"); }
  void ErrorBox(const std::string& text, const std::string&) override {
    std::vector<std::string>& log = log_;  // not read through `this` once services change
    InstallServices({});
    log.push_back("dialog closed: " + text);
  }

 private:
  std::vector<std::string>& log_;
};

class ServicesTest : public ::testing::Test {
 protected:
  void Install() {
    TqdrServices services;
    services.newRuntime = [this](TqdrReport&) {
      return std::make_unique<RecordingRuntime>(calls_);
    };
    services.windows = std::make_shared<RecordingWindows>(calls_);
    services.defaultPaper = [] {
      TqdrDefaultPaper letter;
      letter.paperSize = 1;
      letter.width = 215.9;
      letter.height = 279.4;
      letter.orientation = TPrinterOrientation::poLandscape;
      return letter;
    };
    services.scriptDialogs = std::make_shared<RecordingDialogs>(calls_);
    InstallServices(std::move(services));
  }
  void TearDown() override { InstallServices({}); }
  Calls calls_;
};

TEST_F(ServicesTest, WithoutServicesAReportCannotRunAndPagesAreA4) {
  InstallServices({});
  TqdrReport report;
  try {
    report.Prepare();
    FAIL() << "prepared without an engine";
  } catch (const core::Error& e) {
    EXPECT_EQ(e.what(), Resources().Lookup("clNoEngine"));
  }
  report.SetShowProgress(true);
  report.ProgressStart(pkExporting);  // no windows: no progress window, no error
  report.ProgressStop(pkExporting);
  TqdrReportPage page;
  page.SetDefaults();
  EXPECT_EQ(page.PaperSize(), 9);
  EXPECT_DOUBLE_EQ(page.PaperWidth(), 210);
  EXPECT_EQ(page.Orientation(), TPrinterOrientation::poPortrait);
}

// Each road through the report, with what it asks of the services.
TEST_F(ServicesTest, TheReportRunsOnTheServicesItIsHanded) {
  struct Case {
    const char* name;
    bool buildSucceeds;
    void (*act)(TqdrReport&);
    std::vector<std::string> log;
  } cases[] = {
      {"prepare", true, [](TqdrReport& r) { EXPECT_TRUE(r.Prepare()); }, {"clear", "build"}},
      {"prepare fails", false, [](TqdrReport& r) { EXPECT_FALSE(r.Prepare()); },
       {"clear", "build", "close"}},
      {"show, prepared first", true,
       [](TqdrReport& r) {
         r.SetOldStyleProgress(true);
         r.ShowReport();
       },
       {"clear", "build", "show"}},
      {"progress", true,
       [](TqdrReport& r) {
         r.SetShowProgress(true);
         r.ProgressStart(pkPrinting);
         r.ProgressStop(pkPrinting);
       },
       {"progress"}},
      {"script message", true,
       [](TqdrReport& r) {
         r.ScriptText()->SetLines({"begin", "  ShowMessage('hello')", "end."});
         EXPECT_TRUE(r.Prepare()) << r.ErrorsText();
       },
       {"clear", "message hello", "build"}},
  };
  Install();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls_.log.clear();
    calls_.buildSucceeds = c.buildSucceeds;
    {
      TqdrReport report;
      c.act(report);
    }
    // A report whose runtime was made closes its window when it goes.
    std::vector<std::string> expected = c.log;
    if (expected.size() > 1 || expected[0] != "progress") expected.push_back("close");
    EXPECT_EQ(calls_.log, expected);
  }
}

TEST_F(ServicesTest, NewPagesTakeTheInstalledPaper) {
  Install();
  TqdrReportPage page;
  page.SetDefaults();
  EXPECT_EQ(page.PaperSize(), 1);
  EXPECT_DOUBLE_EQ(page.PaperWidth(), 215.9);
  EXPECT_DOUBLE_EQ(page.PaperHeight(), 279.4);
  EXPECT_EQ(page.Orientation(), TPrinterOrientation::poLandscape);
}

// The box that is showing keeps its host: the host goes only after the box
// returned, when nothing refers to it any more.
TEST_F(ServicesTest, ServicesInstalledWhileABoxShowsKeepItsHost) {
  using Log = std::vector<std::string>;
  struct Case {
    const char* name;
    void (*hand)(TqdrServices&, Log&);
    void (*show)(TqdrReport&);
  } cases[] = {
      {"script message",
       [](TqdrServices& s, Log& log) { s.scriptDialogs = std::make_shared<ReinstallingDialogs>(log); },
       [](TqdrReport& r) {
         r.ScriptText()->SetLines({"begin", "  ShowMessage('hello')", "end."});
         EXPECT_TRUE(r.Prepare()) << r.ErrorsText();
       }},
      {"report's error box",
       [](TqdrServices& s, Log& log) { s.messageBoxes = std::make_shared<ReinstallingBoxes>(log); },
       [](TqdrReport& r) { r.ErrorBox("hello"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log log;
    TqdrServices services;
    services.newRuntime = [this](TqdrReport&) { return std::make_unique<RecordingRuntime>(calls_); };
    c.hand(services, log);
    InstallServices(std::move(services));
    {
      TqdrReport report;
      c.show(report);
    }
    EXPECT_EQ(log, (Log{"dialog closed: hello", "host freed"}));
    EXPECT_EQ(sq::DialogHost(), nullptr) << "the services installed last hold no host";
  }
}

}  // namespace
}  // namespace report
