// Mistaken templates and scripts, full disks and termination through qdr:
// each ends with an error in the system's words and a non-zero status, and
// leaves no output file (nor a temporary one) behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <fstream>
#include <string>

#include "qdr_process.h"

namespace {

// Escapes text for a double-quoted XML attribute. A newline becomes the CR LF character
// references, so a script's line breaks survive the parser's normalisation of attribute values,
// where a literal newline would turn into a space. For example "a<b\n" becomes "a&lt;b&#13;&#10;".
// Single quotes pass through unchanged, which is safe only because every attribute here is
// double-quoted.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += "&#13;&#10;";
    else if (c == '"')
      out += "&#34;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else
      out += c;
  }
  return out;
}

// An A4 page with 10 mm margins: 1047 units of height between them.
std::string Page(const std::string& name, const std::string& bands) {
  // The name is inserted without escaping and the bands are appended as given, so callers pass
  // plain names and ready-made band markup.
  return "<TqdrReportPage Name=\"" + name +
         "\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" LeftMargin=\"10\" "
         "RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">" +
         bands + "</TqdrReportPage>\n";
}

// The script is escaped into the ScriptText.Text attribute. The default "begin end." is an empty
// main program. The extra text goes into the root element raw, which is how the damaged PropData
// attribute gets in.
std::string Report(const std::string& pages, const std::string& script = "begin end.",
                   const std::string& extra = "") {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<TqdrReport ScriptLanguage=\"VuredeVizivo\" ScriptText.Text=\"" +
         Escape(script) + "\" " + extra + ">\n" + pages + "</TqdrReport>\n";
}

// The report's stored data naming dataset QDDBBRXX, its text's length byte
// 2A changed to FF: the length runs past the end.
const char kDamagedPropData[] =
    "PropData=\"08446174617365747301010C"
    "FF00000020446174615365743D2251444442425258582220446174615365744E616D653D2251444442425258"
    "58220000095661726961626C65730100055374796C650100\"";

// The top and height go through std::to_string, so 600 is written as "600.000000". Every band has
// Left 0 and Width 700.
std::string Band(const std::string& kind, const std::string& name, double top, double height,
                 const std::string& extra = "", const std::string& objects = "") {
  return "<" + kind + " Name=\"" + name + "\" Left=\"0\" Top=\"" + std::to_string(top) +
         "\" Width=\"700\" Height=\"" + std::to_string(height) + "\" " + extra + ">" + objects +
         "</" + kind + ">\n";
}

std::string Memo(const std::string& name, const std::string& text, const std::string& extra = "") {
  return "<TqdrMemoView Name=\"" + name + "\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"20\" " +
         extra + " Text=\"" + Escape(text) + "\"/>";
}

// A master data band at Top 600 that repeats its objects RowCount times. By default it holds one
// memo that prints "row".
std::string Rows(int count, double height = 20, const std::string& objects = Memo("Memo1", "row")) {
  return Band("TqdrMasterData", "MasterData1", 600, height,
              "RowCount=\"" + std::to_string(count) + "\"", objects);
}

// The Page attribute names the page that this subreport runs. That is how the cycle cases link
// pages to each other.
std::string Subreport(const std::string& name, const std::string& page) {
  return "<TqdrSubreport Name=\"" + name +
         "\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"20\" Page=\"" + page + "\"/>";
}

// Wraps a subreport in a one-row master data band named after it. For example, sub "Subreport1"
// gives the band "DataSubreport1".
std::string OneBandWithSubreport(const std::string& sub, const std::string& page) {
  return Band("TqdrMasterData", "Data" + sub, 100, 20, "RowCount=\"1\"", Subreport(sub, page));
}

// The expected error shared by the four cases whose header, column header or footer bands take up
// all of Page1's 1047 units.
const char kNoRoom[] = "Page Page1: its headers and footers leave no room for band MasterData1";

class QdrHostileTest : public testing::Test {
 protected:
  // A failed ASSERT here stops the test before it runs. The empty out folder keeps the input file
  // apart, so Left() sees only what qdr wrote.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QDir(dir_.path()).mkdir("out"));
  }
  QString In(const char* name) const { return dir_.filePath(name); }
  QString Out(const char* name) const { return dir_.filePath(QString("out/") + name); }
  void Write(const QString& file, const std::string& text) const {
    // Binary mode writes each "\n" unchanged. Each call overwrites the file.
    std::ofstream(file.toStdString(), std::ios::binary) << text;
  }
  // Everything in the output folder, hidden files too.
  QStringList Left() const {
    // An empty list is the "nothing left behind" condition that every test checks.
    return QDir(dir_.filePath("out"))
        .entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
  }
  // QTemporaryDir removes itself and its contents when the fixture is destroyed.
  QTemporaryDir dir_;
};

TEST_F(QdrHostileTest, MistakenTemplatesEndWithAnErrorAndNoFile) {
  struct Case {
    const char* name;
    std::string qr3;
    // The exit status qdr must return; template errors use 1.
    int code;
    // A substring that must appear in qdr's stderr.
    std::string message;
  };
  // At 1200 units, this header is taller than the 1047 units between the margins.
  const std::string pageHeader = Band("TqdrPageHeader", "PageHeader1", 0, 1200);
  // The loop below appends lines until the script passes 1 << 20 = 1048576 bytes, so it is just
  // over a megabyte even before escaping.
  std::string longScript = "var x: Integer;\nbegin\n";
  while (longScript.size() <= (1u << 20)) longScript += "  x := x + 1;\n";
  longScript += "end.";
  // One literal wrapped in 100,000 opening and 100,000 closing parentheses, inside brackets, so
  // the memo evaluates it as an expression.
  const std::string deep = "[" + std::string(100000, '(') + "1" + std::string(100000, ')') + "]";
  // The columns case uses replace(0, 15, ...). The first 15 characters are exactly
  // "<TqdrReportPage", so the tag gains a Columns attribute. The footer case stacks 600 + 600 =
  // 1200 units, which is more than 1047.
  const Case cases[] = {
      {"page header taller than the page", Report(Page("Page1", pageHeader + Rows(3))), 1, kNoRoom},
      {"page header and footer leave no body",
       Report(Page("Page1", Band("TqdrPageHeader", "PageHeader1", 0, 600) + Rows(3) +
                                Band("TqdrPageFooter", "PageFooter1", 900, 600))),
       1, kNoRoom},
      {"column header taller than the page",
       Report(Page("Page1", Band("TqdrColumnHeader", "ColumnHeader1", 0, 1200) + Rows(3))), 1,
       kNoRoom},
      {"reprinted header taller than the page",
       Report(Page("Page1", Band("TqdrHeader", "Header1", 0, 1200, "ReprintOnNewPage=\"True\"") +
                                Rows(3, 200))),
       1, kNoRoom},
      {"subreport whose page holds that subreport",
       Report(Page("Page1", OneBandWithSubreport("Subreport1", "Page2")) +
              Page("Page2", OneBandWithSubreport("Subreport2", "Page2"))),
       1, "Subreport Subreport2 runs page Page2, which leads back to it"},
      {"two pages whose subreports point at each other",
       Report(Page("Page1", OneBandWithSubreport("Subreport1", "Page2")) +
              Page("Page2", OneBandWithSubreport("Subreport2", "Page3")) +
              Page("Page3", OneBandWithSubreport("Subreport3", "Page2"))),
       1, "which leads back to it"},
      {"handler frees its memo",
       Report(Page("Page1", Rows(3, 20, Memo("Memo1", "row", "OnBeforePrint=\"Before\""))),
              "procedure Before(Sender: TqdrComponent);\nbegin\n  Memo1.Free;\n  Memo1.Text := "
              "'x';\nend;\nbegin end."),
       1, "Cannot free Memo1: it belongs to the running report"},
      {"handler clears the report",
       Report(Page("Page1", Rows(3, 20, Memo("Memo1", "row", "OnBeforePrint=\"Before\""))),
              "procedure Before(Sender: TqdrComponent);\nbegin\n  Report.Clear;\nend;\nbegin "
              "end."),
       1, "Cannot clear Report while the report runs"},
      {"handler loads a missing template",
       Report(Page("Page1", Rows(3, 20, Memo("Memo1", "row", "OnBeforePrint=\"Before\""))),
              "procedure Before(Sender: TqdrComponent);\nbegin\n  "
              "Report.LoadFromFile('missing.qr3');\nend;\nbegin end."),
       1, "Cannot load a template into Report while the report runs"},
      {"main script frees the report",
       Report(Page("Page1", Rows(3)), "begin\n  Report.Free;\nend."), 1,
       "Cannot free Report: it belongs to the running report"},
      {"main script stops the report",
       Report(Page("Page1", Rows(3)), "begin\n  Report.Terminated := True;\nend."), 1,
       "the report has no pages"},
      {"script longer than a megabyte", Report(Page("Page1", Rows(3)), longScript), 1,
       "Program too large"},
      {"expression nested 100,000 deep", Report(Page("Page1", Rows(1, 20, Memo("Memo1", deep)))), 1,
       "Memo1: 运算式错误"},
      {"page columns beyond any page",
       Report(Page("Page1", Rows(3)).replace(0, 15, "<TqdrReportPage Columns=\"2147483647\"")), 1,
       "Invalid property value Columns=2147483647 (at most 1000)"},
      {"damaged stored data", Report(Page("Page1", Rows(3)), "begin end.", kDamagedPropData), 1,
       "Damaged data in TqdrReport.PropData: Stream read error"},
      {"root element is not a report",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + Page("Page1", Rows(3)), 1,
       "the report has no pages"},
  };
  // Every case reuses t.qr3 and t.pdf, so the removal at the end keeps a file from one failing
  // case out of the next case's check.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(In("t.qr3"), c.qr3);
    const enginetest::QdrResult r =
        enginetest::RunQdr({"render", In("t.qr3"), "--pdf", Out("t.pdf")});
    // Streaming r.err prints qdr's stderr when the expectation fails.
    EXPECT_EQ(c.code, r.code) << r.err;
    EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
    EXPECT_EQ(std::string::npos, r.err.find("数据库 \"\"")) << "no nameless database";
    EXPECT_EQ(std::string::npos, r.err.find("std::")) << "no library texts";
    // Checked after every case: neither the PDF nor any temporary file may remain.
    EXPECT_TRUE(Left().isEmpty()) << Left().join(' ').toStdString();
    QFile::remove(Out("t.pdf"));
  }
}

// Every break makes progress: a reprinted header that leaves too little room
// still lets each row through, clipped, one page per row after the first
// page, which holds the header alone.
TEST_F(QdrHostileTest, BandsThatBarelyFitStillMakeProgress) {
  // The header is 900 units and a row is 200, which together need 1100 of the 1047 units. The
  // first page holds the header alone, and each of the 4 rows then takes a page of its own: 1 + 4
  // = 5 pages.
  Write(In("t.qr3"),
        Report(Page("Page1", Band("TqdrHeader", "Header1", 0, 900, "ReprintOnNewPage=\"True\"") +
                                 Rows(4, 200))));
  const enginetest::QdrResult r =
      enginetest::RunQdr({"render", In("t.qr3"), "--pdf", Out("t.pdf")});
  ASSERT_EQ(0, r.code) << r.err;
  QProcess info;
  // Counts pages with the external pdfinfo tool, waiting up to 30 seconds. If it cannot run, its
  // output is empty and the expectation fails.
  info.start("pdfinfo", {Out("t.pdf")});
  info.waitForFinished(30000);
  // The \b stops "5" from matching the start of a larger count such as 50.
  EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput())
                  .contains(QRegularExpression("Pages:\\s+5\\b")));
}

// Outputs that cannot be written completely: a full device, and a file size
// limit that stops each format part way through.
TEST_F(QdrHostileTest, WriteFailuresAreErrorsAndLeaveNoFile) {
  // Forty rows 500 units tall make many pages, and the limited cases rely on each format's output
  // growing past 2048 bytes.
  Write(In("t.qr3"), Report(Page("Page1", Rows(40, 500))));
  // Ignoring SIGXFSZ turns an oversized write into an EFBIG error instead of killing the process.
  // Soft and hard limits are both 2048 bytes, so the limit cannot be raised again.
  const auto limit = [] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{2048, 2048};
    ::setrlimit(RLIMIT_FSIZE, &small);
  };
  struct Case {
    const char* name;
    QString flag, file;
    bool limited;
    std::string message;
  };
  // Writes to /dev/full fail with "No space left on device". The png case passes a folder name, so
  // only the reason is matched. The workbook cases match only the file prefix of the message.
  const Case cases[] = {
      {"pdf to a full device", "--pdf", "/dev/full", false,
       "Cannot write file \"/dev/full\". No space left on device"},
      {"prepared pages to a full device", "--qp3", "/dev/full", false,
       "Cannot write file \"/dev/full\". No space left on device"},
      {"pdf over the size limit", "--pdf", Out("t.pdf"), true,
       "Cannot write file \"" + Out("t.pdf").toStdString() + "\". File too large"},
      {"prepared pages over the size limit", "--qp3", Out("t.qp3"), true,
       "Cannot write file \"" + Out("t.qp3").toStdString() + "\". File too large"},
      {"png pages over the size limit", "--png", Out("png"), true, "File too large"},
      {"workbook to a full device", "--xlsx", "/dev/full", false,
       "Cannot write file \"/dev/full\""},
      {"workbook over the size limit", "--xlsx", Out("t.xlsx"), true,
       "Cannot write file \"" + Out("t.xlsx").toStdString() + "\""},
      {"web page to a full device", "--html", "/dev/full", false,
       "Cannot write file \"/dev/full\". No space left on device"},
      {"web page over the size limit", "--html", Out("t.html"), true,
       "Cannot write file \"" + Out("t.html").toStdString() + "\". File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const enginetest::QdrResult r =
        enginetest::RunQdr({"render", In("t.qr3"), c.flag, c.file},
                           c.limited ? std::function<void()>(limit) : std::function<void()>());
    // Write failures must end with status 3, unlike the status 1 of template errors.
    EXPECT_EQ(3, r.code) << r.err;
    EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
    // rmdir removes only an empty folder. If any page file remains, the folder stays too and the
    // check below fails.
    QDir(dir_.filePath("out")).rmdir("png");  // the folder may stay, its pages may not
    EXPECT_TRUE(Left().isEmpty()) << Left().join(' ').toStdString();
  }
}

// A long render killed half way: neither the PDF nor its temporary file stays.
TEST_F(QdrHostileTest, TerminationHalfwayLeavesNoFile) {
  // 3000 rows of 1000 units each give a render long enough to be caught part way through.
  Write(In("t.qr3"), Report(Page("Page1", Rows(3000, 1000))));
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The offscreen platform lets qdr's Qt code run without a display.
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.start(QString::fromUtf8(QDR_PATH), {"render", In("t.qr3"), "--pdf", Out("t.pdf")});
  ASSERT_TRUE(p.waitForStarted());
  QElapsedTimer clock;
  clock.start();
  // Polls every 5 ms until something appears in out, the process ends, or 120 seconds pass.
  while (Left().isEmpty() && p.state() == QProcess::Running && clock.elapsed() < 120000)
    QThread::msleep(5);
  ASSERT_EQ(QProcess::Running, p.state()) << "the export was under way when the signal came";
  // Whatever appeared must be a temporary file, not t.pdf.
  ASSERT_FALSE(Left().contains("t.pdf")) << "the final name appears only when complete";
  p.terminate();  // SIGTERM
  ASSERT_TRUE(p.waitForFinished(30000));
  // QProcess reports a process ended by a signal as CrashExit, so qdr must die from SIGTERM rather
  // than exit normally.
  EXPECT_EQ(QProcess::CrashExit, p.exitStatus());
  // After that death, the temporary file must be gone as well.
  EXPECT_TRUE(Left().isEmpty()) << Left().join(' ').toStdString();
}

TEST_F(QdrHostileTest, ResaveChecksAndNormalisesTemplates) {
  const std::string good = Report(Page("Page1", Rows(3)));
  struct Case {
    const char* name;
    std::string input;  // empty: no input file
    QString output;
    int code;
    // Expected stderr substring; the empty string always matches.
    std::string message;
    // Whether out/t.qr3 must exist afterwards.
    bool written;
  };
  const Case cases[] = {
      {"template", good, Out("t.qr3"), 0, "", true},
      {"damaged XML", "<?xml version=\"1.0\"?><TqdrReport><a></b></TqdrReport>", Out("t.qr3"), 1,
       "Invalid file format", false},
      {"missing input", "", Out("t.qr3"), 3, "Cannot open file", false},
      {"full device", good, "/dev/full", 3, "No space left on device", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the input left by earlier cases, so "missing input" really finds no file.
    QFile::remove(In("in.qr3"));
    if (!c.input.empty()) Write(In("in.qr3"), c.input);
    const enginetest::QdrResult r = enginetest::RunQdr({"resave", In("in.qr3"), c.output});
    EXPECT_EQ(c.code, r.code) << r.err;
    EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
    // Only out/t.qr3 is checked. The full-device case writes to /dev/full, so nothing may appear
    // in out.
    EXPECT_EQ(c.written, QFile::exists(Out("t.qr3")));
    if (c.written) {
      // Saved in the library's own form: resaving that gives the same bytes.
      ASSERT_EQ(0, enginetest::RunQdr({"resave", Out("t.qr3"), Out("again.qr3")}).code);
      QFile a(Out("t.qr3")), b(Out("again.qr3"));
      ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
      EXPECT_EQ(a.readAll(), b.readAll());
      QFile::remove(Out("t.qr3"));
      QFile::remove(Out("again.qr3"));
    }
    EXPECT_TRUE(Left().isEmpty()) << Left().join(' ').toStdString();
  }
  // Help goes to stdout with status 0.
  const enginetest::QdrResult help = enginetest::RunQdr({"resave", "--help"});
  EXPECT_EQ(0, help.code);
  EXPECT_NE(std::string::npos, help.out.find("usage: qdr resave IN.qr3 OUT.qr3"));
  // With only the input name given, resave returns status 3.
  EXPECT_EQ(3, enginetest::RunQdr({"resave", In("in.qr3")}).code) << "one name only";
}

}  // namespace
