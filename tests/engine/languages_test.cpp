// The four script languages over one engine: the same small program (a
// function, loops, string building, an array, a caught exception) gives the
// same result in each, and reports written in each evaluate their expressions.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/engine.h"
#include "engine/preview_pages.h"
#include "report/band.h"
#include "report/page.h"
#include "report/report.h"
#include "report/view.h"
#include "script/script.h"
#include "template_builder.h"

namespace engine {
namespace {

// One script language and the programs written in it. The struct has no constructor, so entries
// are listed in field order: language, source, emptyProgram, handler, seen.
struct Program {
  const char* language;
  const char* source;        // sets R
  const char* emptyProgram;  // a main program doing nothing
  const char* handler;       // procedure BandBefore(Sender) adding to Seen
  const char* seen;          // Seen after three rows
};

// Each entry writes the same program in one language. SameProgramSameResult expects R to be
// "385,12345,30,caught". The sum of squares from 1 to 10 is 385. The while loop joins "1" through
// "5". The array holds 0+1+4+9+16, which is 30. The division by zero is caught.
const Program kSamePrograms[] = {
    {"VuredeVizivo",
     "var R, s, e: String; i, t, z: Integer; a: array[5] of Integer;\r\n"
     "function Sq(n: Integer): Integer; begin Result := n * n end;\r\n"
     "begin\r\n"
     "  t := 0; for i := 1 to 10 do t := t + Sq(i);\r\n"
     "  s := ''; i := 1; while i <= 5 do begin s := s + IntToStr(i); i := i + 1 end;\r\n"
     "  for i := 0 to 4 do a[i] := i * i;\r\n"
     "  z := 0; e := 'none'; try i := 1 div z except e := 'caught' end;\r\n"
     "  R := IntToStr(t) + ',' + s + ',' + IntToStr(a[0] + a[1] + a[2] + a[3] + a[4]) + ',' + e\r\n"
     "end.",
     "begin end.",
     "var Seen: String;\r\n"
     "procedure BandBefore(Sender: TqdrBand); begin Seen := Seen + Sender.Name + ',' end;\r\n"
     "begin end.",
     "MasterData1,MasterData1,"},
    {"D++Azirez",
     "String R, s, e; int i, t, z; int a[5];\r\n"
     "int Sq(int n) { return n * n; }\r\n"
     "{\r\n"
     "  t = 0; for (i = 1; i <= 10; i++) t = t + Sq(i);\r\n"
     "  s = \"\"; i = 1; while (i <= 5) { s = s + IntToStr(i); i++; }\r\n"
     "  for (i = 0; i <= 4; i++) a[i] = i * i;\r\n"
     "  z = 0; e = \"none\"; try { i = 1 div z; } except { e = \"caught\"; }\r\n"
     "  R = IntToStr(t) + \",\" + s + \",\" + IntToStr(a[0] + a[1] + a[2] + a[3] + a[4]) + \",\" + "
     "e;\r\n"
     "}",
     "{}",
     "String Seen;\r\n"
     "void BandBefore(TqdrBand Sender) { Seen = Seen + Sender.Name + \",\"; }\r\n"
     "{}",
     "MasterData1,MasterData1,"},
    {"VazerUdorid",
     "DIM R AS String, s AS String, e AS String, i AS Integer, t AS Integer, z AS Integer, a[5]\r\n"
     "FUNCTION Sq(n AS Integer) AS Integer\r\n"
     "  RETURN n * n\r\n"
     "END FUNCTION\r\n"
     "t = 0\r\n"
     "FOR i = 1 TO 10\r\n"
     "  t = t + Sq(i)\r\n"
     "NEXT\r\n"
     "s = \"\" : i = 1\r\n"
     "WHILE i <= 5\r\n"
     "  s = s & IntToStr(i) : i = i + 1\r\n"
     "WEND\r\n"
     "FOR i = 0 TO 4\r\n"
     "  a[i] = i * i\r\n"
     "NEXT\r\n"
     "z = 0 : e = \"none\"\r\n"
     "TRY\r\n"
     "  i = 1 \\ z\r\n"
     "CATCH\r\n"
     "  e = \"caught\"\r\n"
     "END TRY\r\n"
     "R = IntToStr(t) & \",\" & s & \",\" & IntToStr(a[0] + a[1] + a[2] + a[3] + a[4]) & \",\" & e",
     "DIM unused",
     "DIM Seen AS String\r\n"
     "SUB BandBefore(Sender AS TqdrBand)\r\n"
     "  Seen = Seen & Sender.Name & \",\"\r\n"
     "END SUB",
     "MasterData1,MasterData1,"},
    {"JScript",
     "var R, s, e, i, t, z, a[5];\r\n"
     "function Sq(n) { return n * n; }\r\n"
     "t = 0; for (i = 1; i <= 10; i++) t = t + Sq(i);\r\n"
     "s = \"\"; i = 1; while (i <= 5) { s = s + IntToStr(i); i++; }\r\n"
     "for (i = 0; i <= 4; i++) a[i] = i * i;\r\n"
     "z = 0; e = \"none\"; try { i = 1 div z; } except { e = \"caught\"; }\r\n"
     "R = IntToStr(t) + \",\" + s + \",\" + IntToStr(a[0] + a[1] + a[2] + a[3] + a[4]) + \",\" + "
     "e;",
     "",
     // Untyped names resolve their members when the script compiles, so the
     // handler reads the band through its report name.
     "var Seen = \"\";\r\n"
     "function BandBefore(Sender) { Seen = Seen + MasterData1.Name + \",\"; }",
     "MasterData1,MasterData1,"},
};

// Every TEST_P below runs once for each entry of kSamePrograms, through the instantiation at the
// end of the file.
class LanguagesTest : public testing::TestWithParam<Program> {};

TEST_P(LanguagesTest, SameProgramSameResult) {
  // The report is declared first, so the pages and the engine built on it are destroyed before it.
  report::TqdrReport r;
  TqdrPreviewPages pages(&r);
  TqdrEngine engine(r, pages);
  r.SetScriptLanguage(GetParam().language);
  r.ScriptText()->SetText(GetParam().source);
  // The main program is run separately on the next line, before R is read back.
  ASSERT_TRUE(r.PrepareScript()) << r.ErrorsText();
  r.Script()->Execute();
  // Calc reads the script variable R after the main program has assigned it.
  EXPECT_EQ("385,12345,30,caught", r.Calc("R").ToString());
}

TEST_P(LanguagesTest, ReportExpressionsInTheLanguage) {
  report::TqdrReport r;
  TqdrPreviewPages pages(&r);
  TqdrEngine engine(r, pages);
  auto* band = enginetest::AddBand<report::TqdrMasterData>(r, enginetest::AddPage(r, "Page1"),
                                                           "MasterData1", 0, 0, 700, 30);
  // With two rows the memo prints twice, with Line equal to 1 and then 2.
  band->SetRowCount(2);
  // Each row should give "3", then Line times 10, then 11. The 11 is the length of the band name
  // "MasterData1". So row 1 prints "3 10 11" and row 2 prints "3 20 11".
  enginetest::AddMemo(r, band, "Memo1", "[1 + 2] [<Line> * 10] [Length(MasterData1.Name)]");
  r.SetScriptLanguage(GetParam().language);
  // The program does nothing, so any value in the memo comes from the report's own expressions,
  // evaluated in the chosen language.
  r.ScriptText()->SetText(GetParam().emptyProgram);
  ASSERT_TRUE(r.PrepareScript()) << r.ErrorsText();
  ASSERT_TRUE(engine.BuildPages()) << r.ErrorsText();
  EXPECT_TRUE(r.Errors().empty()) << r.ErrorsText();
  std::string texts;
  // Only memo views are kept. Their texts are joined in page order, each followed by ";".
  for (report::TqdrComponent* c : pages.PageAt(0)->AllObjects())
    if (auto* m = dynamic_cast<report::TqdrCustomMemoView*>(c)) texts += m->Text() + ";";
  EXPECT_EQ("3 10 11;3 20 11;", texts);
}

TEST_P(LanguagesTest, BandEventHandlerInTheLanguage) {
  report::TqdrReport r;
  TqdrPreviewPages pages(&r);
  TqdrEngine engine(r, pages);
  auto* band = enginetest::AddBand<report::TqdrMasterData>(r, enginetest::AddPage(r, "Page1"),
                                                           "MasterData1", 0, 0, 700, 30);
  band->SetRowCount(2);
  // The band names the procedure only by its string. It must exist in the prepared script, or
  // PrepareScript or BuildPages reports an error.
  band->SetOnBeforePrint("BandBefore");
  r.SetScriptLanguage(GetParam().language);
  r.ScriptText()->SetText(GetParam().handler);
  ASSERT_TRUE(r.PrepareScript()) << r.ErrorsText();
  r.Script()->Execute();  // the main program first, as Prepare runs it
  ASSERT_TRUE(engine.BuildPages()) << r.ErrorsText();
  // Seen gains one "MasterData1," for each printed row. With two rows the expected value is two
  // entries.
  EXPECT_EQ(GetParam().seen, r.Calc("Seen").ToString());
}

// Two bands name one handler: both reach it, through one entry of the
// engine's handler table, and a run after the script was prepared anew
// finds the new procedure.
TEST_P(LanguagesTest, OneHandlerNamedByTwoBands) {
  report::TqdrReport r;
  TqdrPreviewPages pages(&r);
  TqdrEngine engine(r, pages);
  report::TqdrReportPage* page = enginetest::AddPage(r, "Page1");
  for (const char* name : {"MasterData1", "MasterData2"}) {
    auto* band = enginetest::AddBand<report::TqdrMasterData>(
        r, page, name, 0, name[10] == '1' ? 0 : 100, 700, 30);
    band->SetRowCount(2);
    band->SetOnBeforePrint("BandBefore");
  }
  r.SetScriptLanguage(GetParam().language);
  r.ScriptText()->SetText(GetParam().handler);
  // The second run prepares and executes the same script again. The engine must then call the
  // newly compiled procedure rather than one kept from the first run.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(r.PrepareScript()) << r.ErrorsText();
    r.Script()->Execute();
    ASSERT_TRUE(engine.BuildPages()) << r.ErrorsText();
    const std::string seen = r.Calc("Seen").ToString();
    // Two bands with two rows each make four calls, so four commas. The second run expects four as
    // well, not eight, so executing the script again must start Seen afresh.
    EXPECT_EQ(4, std::count(seen.begin(), seen.end(), ',')) << seen;
  }
}

// A memo printed by two runs over different data: each run prints the
// values of its own rows, the template is the memo's text again after each
// run, and a template changed between runs is the one the next run prints.
TEST_P(LanguagesTest, MemoPrintedTwiceWithOtherData) {
  report::TqdrReport r;
  TqdrPreviewPages pages(&r);
  TqdrEngine engine(r, pages);
  auto* band = enginetest::AddBand<report::TqdrMasterData>(r, enginetest::AddPage(r, "Page1"),
                                                           "MasterData1", 0, 0, 700, 30);
  // The template contains an expression, so each printed copy shows text that differs from the
  // memo's own text.
  report::TqdrMemoView* memo = enginetest::AddMemo(r, band, "Memo1", "n[<Line> * 10]");
  r.SetScriptLanguage(GetParam().language);
  r.ScriptText()->SetText(GetParam().emptyProgram);
  struct Run {
    int rows;
    const char* text;  // the template, or null: as it is
    const char* printed;
  };
  // The first two runs keep the template and change only the row count. The third run replaces the
  // template and prints one row: Line+1 gives 2 and Line gives 1.
  const Run runs[] = {
      {2, nullptr, "n10;n20;"},
      {3, nullptr, "n10;n20;n30;"},
      {1, "[<Line> + 1] [Line]", "2 1;"},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.printed);
    band->SetRowCount(run.rows);
    if (run.text) memo->SetText(run.text);
    // The template is captured after any change, so the check below compares against the text this
    // run started from.
    const std::string template_ = memo->Text();
    ASSERT_TRUE(r.PrepareScript()) << r.ErrorsText();
    // Pages from the previous run are dropped. Without this, page 0 would still hold the earlier
    // run's output and the page count would not be 1.
    pages.ClearAll();
    ASSERT_TRUE(engine.BuildPages()) << r.ErrorsText();
    ASSERT_EQ(1, pages.PageCount());
    std::string texts;
    for (report::TqdrComponent* c : pages.PageAt(0)->AllObjects())
      if (auto* m = dynamic_cast<report::TqdrCustomMemoView*>(c)) texts += m->Text() + ";";
    EXPECT_EQ(run.printed, texts);
    // Printing must leave the memo's text as the template, not as the last printed value.
    EXPECT_EQ(template_, memo->Text());
  }
}

// Each test is named by its language name with every non-alphanumeric character dropped. For
// example, "D++Azirez" becomes "DAzirez", because gtest only accepts letters, digits and
// underscores in parameter names.
INSTANTIATE_TEST_SUITE_P(Languages, LanguagesTest, testing::ValuesIn(kSamePrograms),
                         [](const testing::TestParamInfo<Program>& info) {
                           std::string name;
                           for (const char* c = info.param.language; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

}  // namespace
}  // namespace engine
