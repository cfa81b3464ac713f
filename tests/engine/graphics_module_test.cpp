// The graphics module as report scripts use it, in all four languages: fonts
// and colours changed from events reach the prepared pages; pens, brushes,
// bitmaps, metafiles and canvases draw; a memo's Memo lines are a live list.
#include <gtest/gtest.h>

#include <QImage>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <filesystem>

#include "engine/engine.h"
#include "engine/preview_pages.h"
#include "report/band.h"
#include "report/font.h"
#include "report/page.h"
#include "report/picture.h"
#include "report/report.h"
#include "report/view.h"
#include "script/script.h"
#include "template_builder.h"

namespace engine {
namespace {

// Each test starts with one page, a band of two records, and Memo1 showing [Line], so building
// gives two prepared copies of Memo1.
class GraphicsModuleTest : public testing::Test {
 protected:
  GraphicsModuleTest() : pages_(&report_), engine_(report_, pages_) {
    page_ = enginetest::AddPage(report_, "Page1");
    band_ =
        enginetest::AddBand<report::TqdrMasterData>(report_, page_, "MasterData1", 0, 10, 700, 40);
    band_->SetRowCount(2);
    memo_ = enginetest::AddMemo(report_, band_, "Memo1", "[Line]", 0, 0, 200);
  }
  // The store is cleared before each run. Pages are built only if the script in the given language
  // prepares.
  bool Run(const char* language, const std::string& text) {
    report_.SetScriptLanguage(language);
    report_.ScriptText()->SetText(text);
    pages_.ClearAll();
    return report_.PrepareScript() && engine_.BuildPages();
  }
  // The prepared copies of Memo1, page by page.
  std::vector<report::TqdrMemoView*> PreparedMemos() {
    std::vector<report::TqdrMemoView*> out;
    for (int i = 0; i < pages_.PageCount(); ++i)
      for (report::TqdrComponent* c : pages_.PageAt(i)->AllObjects())
        if (auto* m = dynamic_cast<report::TqdrMemoView*>(c); m && m->Name() == "Memo1")
          out.push_back(m);
    return out;
  }

  report::TqdrReport report_;
  TqdrPreviewPages pages_;
  TqdrEngine engine_;
  report::TqdrReportPage* page_;
  report::TqdrMasterData* band_;
  report::TqdrMemoView* memo_;
};

struct LanguageCase {
  const char* language;
  // The script must define BandBefore with a Sender parameter; tests hook it to the band's
  // OnBeforePrint.
  const char* text;  // BandBefore(Sender) changes Memo1 on the second row
};

// The second row's memo is red, 20 points, bold and underlined; the first
// keeps the template's font. The band's own font takes a size too.
const LanguageCase kFontCases[] = {
    {"VuredeVizivo",
     "procedure BandBefore(Sender: TqdrBand);\r\n"
     "begin\r\n"
     "  if <Line> = 2 then begin\r\n"
     "    Memo1.Font.Color := clRed; Memo1.Font.Size := 20;\r\n"
     "    Memo1.Font.Style := [fsBold, fsUnderline]; MasterData1.Font.Size := 20\r\n"
     "  end\r\n"
     "end;\r\n"
     "begin end."},
    {"D++Azirez",
     "void BandBefore(TqdrBand Sender) {\r\n"
     "  if (<Line> == 2) {\r\n"
     "    Memo1.Font.Color = clRed; Memo1.Font.Size = 20;\r\n"
     "    Memo1.Font.Style = [fsBold, fsUnderline]; MasterData1.Font.Size = 20;\r\n"
     "  }\r\n"
     "}\r\n"
     "{}"},
    {"VazerUdorid",
     "SUB BandBefore(Sender AS TqdrBand)\r\n"
     "  IF <Line> = 2 THEN\r\n"
     "    Memo1.Font.Color = clRed : Memo1.Font.Size = 20\r\n"
     "    Memo1.Font.Style = [fsBold, fsUnderline] : MasterData1.Font.Size = 20\r\n"
     "  END IF\r\n"
     "END SUB"},
    {"JScript",
     "function BandBefore(Sender) {\r\n"
     "  if (<Line> == 2) {\r\n"
     "    Memo1.Font.Color = clRed; Memo1.Font.Size = 20;\r\n"
     "    Memo1.Font.Style = [fsBold, fsUnderline]; MasterData1.Font.Size = 20;\r\n"
     "  }\r\n"
     "}"},
};

class FontFromEvents : public GraphicsModuleTest,
                       public testing::WithParamInterface<LanguageCase> {};

// The first copy keeps the template font: colour 0 and size 10. The second has clRed, stored as
// 0x0000FF, size 20, and style bits 1 | 4 for bold and underline. The band's font is changed on
// the template band itself and still reads 20 after the build.
TEST_P(FontFromEvents, ReachThePreparedPages) {
  band_->SetOnBeforePrint("BandBefore");
  ASSERT_TRUE(Run(GetParam().language, GetParam().text)) << report_.ErrorsText();
  const std::vector<report::TqdrMemoView*> memos = PreparedMemos();
  ASSERT_EQ(memos.size(), 2u);
  EXPECT_EQ(memos[0]->Font()->Color(), 0);
  EXPECT_EQ(memos[0]->Font()->Size(), 10);
  EXPECT_EQ(memos[1]->Font()->Color(), 0x0000FF);
  EXPECT_EQ(memos[1]->Font()->Size(), 20);
  EXPECT_EQ(memos[1]->Font()->Style(), 1u | 4u);
  EXPECT_EQ(band_->Font()->Size(), 20);
}

INSTANTIATE_TEST_SUITE_P(Languages, FontFromEvents, testing::ValuesIn(kFontCases),
                         [](const auto& info) {
                           std::string n = info.param.language;
                           std::erase(n, '+');
                           return n;
                         });

struct ProgramCase {
  const char* name;
  // The program must declare a String variable R. Enumerations' expected text is two adjacent
  // literals joined with no separator.
  const char* program;  // VuredeVizivo main program setting R
  // In the canvas cases, a 40 × 20 Rectangle has its inside brush-coloured (65535). Its border
  // pixels (0,0) and (39,19) are pen-coloured (16711680). Pixel (40,0) lies outside and reads -1.
  // A 20 × 20 metafile with a red 10 × 10 square drawn into 40 × 40 is red at (5,5) and white at
  // (30,30).
  const char* expected;
};

// Each program draws or reads through the module and leaves R.
const ProgramCase kPrograms[] = {
    {"Enumerations",
     "var R: String; begin R := IntToStr(psDash) + IntToStr(pmNotXor) + IntToStr(bsDiagCross) + "
     "IntToStr(fsStrikeout) + IntToStr(fpFixed) + IntToStr(clYellow) end.",
     "115782" "65535"},
    {"BitmapCanvasFillsAndReadsPixels",
     "var R: String; B: TBitmap;\r\n"
     "begin B := TBitmap.Create; B.Width := 40; B.Height := 20;\r\n"
     "  B.Canvas.Brush.Color := clYellow; B.Canvas.Pen.Color := clBlue;\r\n"
     "  B.Canvas.Rectangle(0, 0, 40, 20);\r\n"
     "  R := IntToStr(B.Canvas.Pixels[10, 10]) + ' ' + IntToStr(B.Canvas.Pixels[0, 0]) + ' ' +\r\n"
     "    IntToStr(B.Canvas.Pixels[39, 19]) + ' ' + IntToStr(B.Canvas.Pixels[40, 0]);\r\n"
     "  B.Free end.",
     "65535 16711680 16711680 -1"},
    {"ClearBrushLeavesTheInside",
     "var R: String; B: TBitmap;\r\n"
     "begin B := TBitmap.Create; B.Width := 10; B.Height := 10;\r\n"
     "  B.Canvas.Brush.Style := bsClear; B.Canvas.Rectangle(0, 0, 10, 10);\r\n"
     "  B.Canvas.Pixels[2, 3] := clRed;\r\n"
     "  R := IntToStr(B.Canvas.Pixels[5, 5]) + ' ' + IntToStr(B.Canvas.Pixels[2, 3]); B.Free end.",
     "16777215 255"},
    {"LinesAndPenStyle",
     "var R: String; B: TBitmap;\r\n"
     "begin B := TBitmap.Create; B.Width := 10; B.Height := 10;\r\n"
     "  B.Canvas.Pen.Color := clRed; B.Canvas.MoveTo(0, 5); B.Canvas.LineTo(9, 5);\r\n"
     "  B.Canvas.Pen.Style := psClear; B.Canvas.MoveTo(0, 7); B.Canvas.LineTo(9, 7);\r\n"
     "  R := IntToStr(B.Canvas.Pixels[4, 5]) + ' ' + IntToStr(B.Canvas.Pixels[4, 7]); B.Free end.",
     "255 16777215"},
    {"TextMeasuresAndDraws",
     "var R: String; B: TBitmap; w: Integer;\r\n"
     "begin B := TBitmap.Create; B.Width := 200; B.Height := 40;\r\n"
     "  B.Canvas.Font.Size := 20; w := B.Canvas.TextWidth('WWWW');\r\n"
     "  B.Canvas.Brush.Color := clLime; B.Canvas.TextOut(0, 0, 'WWWW');\r\n"
     "  if w > B.Canvas.TextWidth('W') then R := 'wider ';\r\n"
     "  if B.Canvas.TextHeight('W') > 20 then R := R + 'taller ';\r\n"
     "  R := R + IntToStr(B.Canvas.Pixels[w + 5, 5]); B.Free end.",
     "wider taller 16777215"},
    {"MetafileRecordsAndPlaysBack",
     "var R: String; M: TMetafile; C: TMetafileCanvas; B: TBitmap;\r\n"
     "begin M := TMetafile.Create; M.Width := 20; M.Height := 20;\r\n"
     "  C := TMetafileCanvas.Create(M, 0); C.Brush.Color := clRed; C.Pen.Style := psClear;\r\n"
     "  C.Rectangle(0, 0, 10, 10); C.Free;\r\n"
     "  B := TBitmap.Create; B.Width := 40; B.Height := 40; B.Canvas.StretchDraw(0, 0, 40, 40, M);\r\n"
     "  R := IntToStr(B.Canvas.Pixels[5, 5]) + ' ' + IntToStr(B.Canvas.Pixels[30, 30]);\r\n"
     "  B.Free; M.Free end.",
     "255 16777215"},
    {"FontObjectsAssign",
     "var R: String; F: TFont;\r\n"
     "begin F := TFont.Create; F.Name := 'Tahoma'; F.Style := [fsItalic]; F.Color := clNavy;\r\n"
     "  Memo1.Font.Assign(F); F.Free;\r\n"
     "  R := Memo1.Font.Name + ' ' + IntToStr(Memo1.Font.Color);\r\n"
     "  if fsItalic in Memo1.Font.Style then R := R + ' italic';\r\n"
     "  if fsBold in Memo1.Font.Style then R := R + ' bold' end.",
     "Tahoma 8388608 italic"},
    {"SubObjectsCannotBeFreed",
     "var R: String; B: TBitmap;\r\n"
     "begin B := TBitmap.Create; try B.Canvas.Pen.Free except R := ExceptionMessage end; B.Free end.",
     "Cannot free TPen: it belongs to another object"},
    {"HugeBitmapRefused",
     "var R: String; B: TBitmap;\r\n"
     "begin B := TBitmap.Create; try B.Width := 100000 except R := ExceptionMessage end; B.Free end.",
     "Invalid picture size: 100000"},
    {"PictureTakesABitmap",
     "var R: String; B: TBitmap;\r\n"
     "begin B := TBitmap.Create; B.Width := 30; B.Height := 12;\r\n"
     "  Picture1.Picture.Assign(B); B.Free;\r\n"
     "  R := IntToStr(Picture1.Picture.Width) + 'x' + IntToStr(Picture1.Picture.Height) end.",
     "30x12"},
    // Memo lines: Add, index, Text, Count, Clear, Insert, Delete.
    {"MemoLinesAreALiveList",
     "var R: String;\r\n"
     "begin Memo1.Memo.Clear; Memo1.Memo.Add('a'); Memo1.Memo.Add('b'); Memo1.Memo[0] := 'A';\r\n"
     "  Memo1.Memo.Insert(1, 'm'); Memo1.Memo.Delete(2);\r\n"
     "  R := IntToStr(Memo1.Memo.Count) + ' ' + Memo1.Memo.Strings[1] + ' ' + Memo1.Memo.Text;\r\n"
     "  Memo1.Memo.Text := 'x' + #13#10 + 'y'; R := R + IntToStr(Memo1.Memo.Count) end.",
     "2 m A\r\nm\r\n2"},
    {"MemoLineOutOfRange",
     "var R: String; begin try R := Memo1.Memo[5] except R := ExceptionMessage end end.",
     "List index out of bounds (5)"},
};

class ModulePrograms : public GraphicsModuleTest, public testing::WithParamInterface<ProgramCase> {
};

// Picture1 is added for the PictureTakesABitmap case. The main program runs directly, with no
// pages built, and R is read back through Calc. For the Memo list case: Add a, b, then set [0] to
// 'A', Insert m at 1 and Delete at 2. That leaves A, m: Count 2, Strings[1] m, Text "A\r\nm\r\n".
// Then setting two lines as Text gives Count 2.
TEST_P(ModulePrograms, LeaveTheirResult) {
  auto* picture = new report::TqdrPictureView(&report_);
  picture->SetName("Picture1");
  picture->SetParent(band_);
  report_.SetScriptLanguage("VuredeVizivo");
  report_.ScriptText()->SetText(GetParam().program);
  ASSERT_TRUE(report_.PrepareScript()) << report_.ErrorsText();
  report_.Script()->Execute();
  EXPECT_EQ(report_.Calc("R").ToString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Graphics, ModulePrograms, testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

// Text put into Memo lines by an event is expanded per record like the
// template's own text.
TEST_F(GraphicsModuleTest, MemoLinesSetByEventsAreExpandedPerRecord) {
  // The event rewrites Memo1's lines before each record. The result still expands per record: row
  // 1 gives "row 1" and 1 × 10 = 10, and row 2 gives 20.
  band_->SetOnBeforePrint("BandBefore");
  ASSERT_TRUE(Run("VuredeVizivo",
                  "procedure BandBefore(Sender: TqdrBand);\r\n"
                  "begin Memo1.Memo.Clear; Memo1.Memo.Add('row [Line]'); "
                  "Memo1.Memo.Add('x[<Line> * 10]x') end;\r\nbegin end."))
      << report_.ErrorsText();
  std::string texts;
  for (report::TqdrMemoView* m : PreparedMemos()) texts += m->Text() + "|";
  // Lines set by the script are joined by "\r\n" in the prepared text; "|" only separates the two
  // copies here.
  EXPECT_EQ(texts, "row 1\r\nx10x|row 2\r\nx20x|");
}

// A bitmap saved by a script is a real BMP file written in place of nothing
// else; a failed write is an error.
TEST_F(GraphicsModuleTest, BitmapSavesAndLoadsFiles) {
  // The process id keeps parallel runs from sharing the folder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("graphics_module_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "b.bmp").string();
  // The rectangle reaches past the 8 × 6 bitmap, and with psClear every pixel is brush red. Saving
  // into the folder "no", which does not exist, fails. Loading a file that does not exist fails
  // too. Expected R is "86 255 failed missing".
  report_.ScriptText()->SetText(
                  "var R: String; B, C: TBitmap;\r\n"
                  "begin B := TBitmap.Create; B.Width := 8; B.Height := 6;\r\n"
                  "  B.Canvas.Brush.Color := clRed; B.Canvas.Pen.Style := psClear;\r\n"
                  "  B.Canvas.Rectangle(0, 0, 9, 7); B.SaveToFile('" + file + "'); B.Free;\r\n"
                  "  C := TBitmap.Create; C.LoadFromFile('" + file + "');\r\n"
                  "  R := IntToStr(C.Width) + IntToStr(C.Height) + ' ' + IntToStr(C.Canvas.Pixels[3, 3]);\r\n"
                  "  try C.SaveToFile('" + (dir / "no" / "x.bmp").string() + "') except\r\n"
                  "    R := R + ' failed' end;\r\n"
                  "  try C.LoadFromFile('" + (dir / "missing.bmp").string() + "') except\r\n"
                  "    R := R + ' missing' end; C.Free end.");
  ASSERT_TRUE(report_.PrepareScript()) << report_.ErrorsText();
  report_.Script()->Execute();
  EXPECT_EQ(report_.Calc("R").ToString(), "86 255 failed missing");
  QImage image(QString::fromStdString(file), "BMP");
  ASSERT_FALSE(image.isNull());
  // The script reads red as 255, while Qt reads the same pixel as 0xFF0000, with red in the high
  // byte.
  EXPECT_EQ(image.pixel(2, 2) & 0xFFFFFF, 0xFF0000u);
  // Only b.bmp exists afterwards, so the failed save left no file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                          std::filesystem::directory_iterator{}),
            1);
  std::filesystem::remove_all(dir);
}

// An empty set is a value in every language: a script clears a memo's frame
// lines with [] (once "Expression expected").
const LanguageCase kEmptySetCases[] = {
    {"VuredeVizivo",
     "begin Memo1.Frame.Typ := [];\r\n"
     "  if not (ftTop in []) then Memo2.Frame.Typ := [ftTop] end."},
    {"D++Azirez",
     "{ Memo1.Frame.Typ = [ ];\r\n"
     "  if (!(ftTop in [])) Memo2.Frame.Typ = [ftTop]; }"},
    {"Vazerudorid",
     "Memo1.Frame.Typ = []\r\n"
     "If Not (ftTop In []) Then Memo2.Frame.Typ = [ftTop]\r\n"},
    {"JScript",
     "Memo1.Frame.Typ = [];\r\n"
     "if (!(ftTop in [])) Memo2.Frame.Typ = [ftTop];\r\n"},
};

class EmptySets : public GraphicsModuleTest, public testing::WithParamInterface<LanguageCase> {};

TEST_P(EmptySets, AreValues) {
  // Memo2 starts with no text so that only its frame changes.
  report::TqdrMemoView* other = enginetest::AddMemo(report_, band_, "Memo2", "");
  // 15 is a non-empty set of frame lines, so clearing it to [] is visible as 0.
  memo_->Frame()->SetTyp(15);
  report_.SetScriptLanguage(GetParam().language);
  report_.ScriptText()->SetText(GetParam().text);
  ASSERT_TRUE(report_.PrepareScript()) << report_.ErrorsText();
  report_.Script()->Execute();
  EXPECT_EQ(memo_->Frame()->Typ(), 0u);
  // [ftTop] is stored as 4. Memo2 is set only if the test on the empty set yields false.
  EXPECT_EQ(other->Frame()->Typ(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Languages, EmptySets, testing::ValuesIn(kEmptySetCases),
                         [](const auto& info) {
                           std::string n = info.param.language;
                           std::erase(n, '+');
                           return n;
                         });

// Every shape a script names is the shape the view draws and stores: the
// script's constants count like the stored ones (skDiagonal1 was once the
// diamond's number).
TEST_F(GraphicsModuleTest, ShapeKindsNamedByScriptsAreTheViewsShapes) {
  // Each case resets the shape to skRectangle before the script runs. For every other kind, a
  // script that assigns nothing fails the check.
  auto* shape = new report::TqdrShapeView(&report_);
  shape->SetParent(band_);
  shape->SetName("Shape1");
  const std::pair<const char*, report::TqdrShapeKind> cases[] = {
      {"skRectangle", report::TqdrShapeKind::skRectangle},
      {"skRoundRectangle", report::TqdrShapeKind::skRoundRectangle},
      {"skEllipse", report::TqdrShapeKind::skEllipse},
      {"skTriangle", report::TqdrShapeKind::skTriangle},
      {"skDiamond", report::TqdrShapeKind::skDiamond},
      {"skDiagonal1", report::TqdrShapeKind::skDiagonal1},
      {"skDiagonal2", report::TqdrShapeKind::skDiagonal2},
  };
  for (const auto& [name, kind] : cases) {
    shape->SetShape(report::TqdrShapeKind::skRectangle);
    report_.ScriptText()->SetText(std::string("var Same: Boolean;\r\nbegin Shape1.Shape := ") + name +
                                  "; Same := Shape1.Shape = " + name + " end.");
    ASSERT_TRUE(report_.PrepareScript()) << report_.ErrorsText();
    report_.Script()->Execute();
    EXPECT_EQ(shape->Shape(), kind) << name;
    // Same is read back from the script, so comparing the property with the constant must hold as
    // well.
    EXPECT_TRUE(report_.Calc("Same").ToBool()) << name;
  }
}

// Drawing objects a script creates and forgets are the script's: freed with it,
// like lists, not left behind once per run (or per record of an event).
TEST(GraphicsObjectsTest, ForgottenObjectsAreFreedWithTheScript) {
  // Each class gets its own report inside a scope. The object's serial is read while it lives, and
  // is checked dead once the report and its script are destroyed.
  const char* kClasses[] = {"TFont", "TPen", "TBrush", "TCanvas", "TBitmap", "TMetafile"};
  for (const char* cls : kClasses) {
    SCOPED_TRACE(cls);
    uint32_t serial = 0;
    {
      report::TqdrReport report;
      report.ScriptText()->SetText(std::string("var O: TObject;\r\nbegin O := ") + cls +
                                   ".Create end.");
      ASSERT_TRUE(report.PrepareScript()) << report.ErrorsText();
      report.Script()->Execute();
      core::TObject* object = report.Script()->Find("O")->Value().RawObject();
      ASSERT_NE(object, nullptr);
      serial = object->LiveSerial();
      ASSERT_TRUE(core::IsAlive(serial));
    }
    EXPECT_FALSE(core::IsAlive(serial));
  }
}

// Files a script loads are read only when they are regular files: a pipe, a
// device or a folder named by a template fails at once instead of blocking the
// run (a pipe with no writer would wait for ever) or reading without end.
TEST_F(GraphicsModuleTest, ScriptsLoadOnlyRegularFiles) {
  // The FIFO is made with mode 0600. Opening it for reading blocks until a writer appears.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("graphics_fifo_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string fifo = (dir / "pipe").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Should a load block on the pipe after all, a late writer ends the wait,
  // so the case fails instead of hanging the suite.
  std::atomic<bool> done{false};
  // Waits up to 200 × 50 ms = 10 s. If the run is still on, it opens the write end without
  // blocking, which frees a reader stuck in open, and closes it at once so the read sees end of
  // file. When no reader is waiting, open fails and nothing is closed.
  std::thread unblock([&] {
    for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!done) {
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
  });
  struct Case {
    const char* load;
    std::string file;
  };
  // The cases cover a pipe read by a bitmap and by a string list, an endless device, and a folder.
  // Each must give the "not a regular file" message.
  const Case cases[] = {
      {"B := TBitmap.Create; B.LoadFromFile", fifo},
      {"L := TStringList.Create; L.LoadFromFile", fifo},
      {"L := TStringList.Create; L.LoadFromFile", "/dev/zero"},
      {"B := TBitmap.Create; B.LoadFromFile", dir.string()},
  };
  for (const Case& c : cases) {
    report_.ScriptText()->SetText(std::string("var R: String; B: TBitmap; L: TStringList;\r\n") +
                                  "begin R := 'loaded';\r\n  try " + c.load + "('" + c.file +
                                  "') except R := ExceptionMessage end end.");
    // EXPECT rather than ASSERT, and the null check below, keep the remaining cases running when
    // one fails to prepare.
    EXPECT_TRUE(report_.PrepareScript()) << report_.ErrorsText();
    if (report_.Script()) report_.Script()->Execute();
    EXPECT_EQ(report_.Calc("R").ToString(), "File \"" + c.file + "\" is not a regular file")
        << c.load << " " << c.file;
  }
  // The thread captures locals by reference, so it must be joined before they go out of scope and
  // before the folder is removed.
  done = true;
  unblock.join();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace engine
