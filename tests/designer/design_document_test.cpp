// The designer's document on real templates: unchanged round trip, every kind
// of edit undone back to the original bytes and redone, atomic saving,
// fragments between two documents.
#include "designer/design_document.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/error.h"
#include "designer/design_datasets.h"
#include "designer/design_edits.h"
#include "report/band.h"
#include "report/dataset.h"
#include "report/page.h"
#include "report/report.h"
#include "report/view.h"
#include "survey_template.h"

namespace designer {
namespace {

using report::TqdrComponent;

using designer_test::kSurveyTemplate;
using designer_test::ReadFile;

// Opened as qdrdesign opens it: the template's dataset gets an empty stand-in.
struct SurveyDocument {
  // Declared before report, so it is destroyed after report and doc, which are torn down in
  // reverse order of declaration.
  std::vector<std::unique_ptr<report::TqdrDataSet>> standIns;
  report::TqdrReport report;
  std::unique_ptr<TqdrDesignDocument> doc;
  SurveyDocument() {
    EXPECT_TRUE(report.LoadFromFile(kSurveyTemplate));
    standIns = BindMissingDataSets(report);
    doc = std::make_unique<TqdrDesignDocument>(report, kSurveyTemplate);
  }
  TqdrComponent* Find(const std::string& name) const { return report.FindObject(name); }
  report::TqdrReportPage* Page() const { return doc->CurrentPage(); }
  // Assumes the template has a band named MasterData1; a missing name would dereference a null
  // result.
  report::TqdrBand* Master() const { return Find("MasterData1")->AsBand(); }
};

// Saving without any edit must write exactly the bytes that were loaded, and Save also makes the
// target path the document's file name.
TEST(DesignDocument, SurveyTemplateSavedUnchangedKeepsItsBytes) {
  SurveyDocument s;
  ASSERT_EQ(s.standIns.size(), 1u);
  EXPECT_EQ(s.standIns[0]->UserName(), "QDDBBRXX");
  EXPECT_FALSE(s.doc->Modified());
  QTemporaryDir dir;
  const std::string out = dir.filePath("copy.qr3").toStdString();
  s.doc->Save(out);
  EXPECT_EQ(ReadFile(out), ReadFile(kSurveyTemplate));
  EXPECT_EQ(s.doc->FileName(), out);
}

// Each edit changes the template; undo gives the original bytes back, redo
// the edited ones, and a reload of the saved file gives the edited ones too.
struct EditCase {
  // Also used as the gtest name suffix in the INSTANTIATE below, so it must be a valid identifier.
  const char* name;
  std::function<void(SurveyDocument&)> edit;
  std::function<void(SurveyDocument&)> check;  // on the edited report
};

class DesignEdits : public testing::TestWithParam<EditCase> {};

TEST_P(DesignEdits, UndoGivesOriginalBytesRedoAndReloadGiveEdited) {
  SurveyDocument s;
  // Snapshot is the serialized report; every comparison in these tests is byte for byte on it.
  const std::string original = s.doc->Snapshot();
  // Everything the edit does inside Change counts as one named step, even when it sets several
  // properties as FontOfCaption does.
  s.doc->Change(GetParam().name, [&] { GetParam().edit(s); });
  ASSERT_TRUE(s.doc->Modified());
  ASSERT_EQ(s.doc->StepCount(), 1u);
  GetParam().check(s);
  const std::string edited = s.doc->Snapshot();
  ASSERT_NE(edited, original);

  s.doc->Undo();
  EXPECT_EQ(s.doc->Snapshot(), original);
  // Undoing back to the loaded state clears Modified again.
  EXPECT_FALSE(s.doc->Modified());
  s.doc->Redo();
  EXPECT_EQ(s.doc->Snapshot(), edited);
  GetParam().check(s);

  QTemporaryDir dir;
  const std::string out = dir.filePath("edited.qr3").toStdString();
  s.doc->Save(out);
  EXPECT_FALSE(s.doc->Modified());
  // A fresh report reloaded from the saved file and written to a stream must give the same bytes
  // as the in-memory Snapshot of the edited document.
  report::TqdrReport reloaded;
  ASSERT_TRUE(reloaded.LoadFromFile(out));
  std::ostringstream again;
  reloaded.SaveToStream(again);
  EXPECT_EQ(again.str(), edited);
}

// Names are looked up one by one in order; an unknown name puts a null pointer into the list.
std::vector<TqdrComponent*> Objects(SurveyDocument& s, std::initializer_list<const char*> names) {
  std::vector<TqdrComponent*> out;
  for (const char* n : names) out.push_back(s.Find(n));
  return out;
}

// Each case holds an edit run inside one Change and a check run both after the edit and after the
// redo.
const EditCase kEdits[] = {
    {"MoveMemo", [](SurveyDocument& s) { MoveBy(Objects(s, {"Memo_zycs00"}), 7.5, -1.5); },
     [](SurveyDocument& s) {
       // 279.68522 and 34.01577 are the memo's left and top in the template, so the move adds 7.5
       // and subtracts 1.5 from them.
       EXPECT_NEAR(s.Find("Memo_zycs00")->Left(), 279.68522 + 7.5, 1e-6);
       EXPECT_NEAR(s.Find("Memo_zycs00")->Top(), 34.01577 - 1.5, 1e-6);
     }},
    {"ResizeMemo", [](SurveyDocument& s) { ResizeBy(Objects(s, {"Memo_zycs00"}), 10, 2); },
     [](SurveyDocument& s) { EXPECT_NEAR(s.Find("Memo_zycs00")->Width(), 47.622078 + 10, 1e-6); }},
    {"FontOfCaption",
     [](SurveyDocument& s) {
       // Nested properties are addressed by dotted path, and each SetProperty call applies to the
       // whole list of objects.
       SetProperty(Objects(s, {"Memo_HospitalName"}), "Font.Name", core::Variant("Tahoma"));
       SetProperty(Objects(s, {"Memo_HospitalName"}), "Font.Style", core::Variant(int32_t(3)));
     },
     [](SurveyDocument& s) {
       EXPECT_EQ(s.Find("Memo_HospitalName")->Font()->Name(), "Tahoma");
       // The style is set as a signed Variant 3 and reads back as unsigned 3.
       EXPECT_EQ(s.Find("Memo_HospitalName")->Font()->Style(), 3u);
     }},
    {"FrameOfTwoMemos",
     [](SurveyDocument& s) {
       // Both memos get the same frame type 15 and dash style from a single call each.
       SetProperty(Objects(s, {"Memo_HospitalName", "Memo_zycs00"}), "Frame.Typ",
                   core::Variant(int32_t(15)));
       SetProperty(Objects(s, {"Memo_HospitalName", "Memo_zycs00"}), "Frame.Style",
                   core::Variant("fsDash"));
     },
     [](SurveyDocument& s) {
       for (const char* n : {"Memo_HospitalName", "Memo_zycs00"}) {
         auto* v = s.Find(n)->AsView();
         EXPECT_EQ(v->Frame()->Typ(), 15u) << n;
         EXPECT_EQ(v->Frame()->Style(), report::TqdrFrameStyle::fsDash) << n;
       }
     }},
    {"MemoText",
     [](SurveyDocument& s) {
       // The text keeps its CRLF line break and the bracketed field reference unchanged through
       // save and undo.
       SetProperty(Objects(s, {"Memo_zycs00"}), "Memo",
                   core::Variant("第一行\r\n[QDDBBRXX.\"BAH000\"]"));
     },
     [](SurveyDocument& s) {
       EXPECT_EQ(s.Find("Memo_zycs00")->AsMemo()->Text(), "第一行\r\n[QDDBBRXX.\"BAH000\"]");
     }},
    {"InsertPageHeaderAboveMaster",
     [](SurveyDocument& s) { InsertBand(s.Page(), "TqdrPageHeader"); },
     [](SurveyDocument& s) {
       auto* header = s.Find("PageHeader1");
       ASSERT_NE(header, nullptr);
       // A page header goes to the top of the page, and the master band, originally at 18.89765,
       // is pushed down by the header's height.
       EXPECT_NEAR(header->Top(), 0, 1e-9);
       EXPECT_NEAR(s.Master()->Top(), 18.89765 + header->Height(), 1e-6);
     }},
    {"InsertPageFooterBelowMaster",
     [](SurveyDocument& s) { InsertBand(s.Page(), "TqdrPageFooter"); },
     [](SurveyDocument& s) {
       auto* footer = s.Find("PageFooter1");
       ASSERT_NE(footer, nullptr);
       // A page footer goes 1012.91404 below the master band's top, while the master band itself
       // does not move.
       EXPECT_NEAR(footer->Top(), 18.89765 + 1012.91404, 1e-6);
       EXPECT_NEAR(s.Master()->Top(), 18.89765, 1e-9);
     }},
    {"InsertMemoInMaster",
     [](SurveyDocument& s) {
       // InsertView returns the new view, so its text can be set inside the same Change and
       // becomes part of the same step.
       report::TqdrView* v = InsertView(s.Master(), "TqdrMemoView", 40, 50);
       v->AsMemo()->Memo()->SetText("[QDDBBRXX.\"XM0000\"]");
     },
     [](SurveyDocument& s) {
       // The inserted memo gets the generated name Memo8 and is parented to the band it was
       // inserted into.
       auto* memo = s.Find("Memo8");
       ASSERT_NE(memo, nullptr);
       EXPECT_EQ(memo->Parent(), s.Master());
       EXPECT_NEAR(memo->Left(), 40, 1e-9);
     }},
    {"MemoDraggedIntoAnotherBand",
     [](SurveyDocument& s) {
       // The footer is inserted first so that the memo, moved 990 down, has a band to fall into.
       InsertBand(s.Page(), "TqdrPageFooter");
       const std::vector<TqdrComponent*> memo = Objects(s, {"Memo_zycs00"});
       MoveBy(memo, 0, 990);  // its centre lands in the footer below the master band
       // DropIntoBands reparents the moved objects by where their centre lies on the page.
       DropIntoBands(memo, s.Page());
     },
     [](SurveyDocument& s) {
       TqdrComponent* memo = s.Find("Memo_zycs00");
       ASSERT_EQ(memo->Parent(), s.Find("PageFooter1"));
       // Still where it was dropped on the page.
       EXPECT_NEAR(memo->Parent()->Top() + memo->Top(), 18.89765 + 34.01577 + 990, 1e-6);
     }},
    {"DeleteMemo", [](SurveyDocument& s) { DeleteObjects(Objects(s, {"Memo_zycs00"})); },
     [](SurveyDocument& s) { EXPECT_EQ(s.Find("Memo_zycs00"), nullptr); }},
    {"AlignLeftToFirst",
     [](SurveyDocument& s) {
       // The first object in the list is the reference, so Memo_zycs00 takes Memo_HospitalName's
       // left, 120.94496.
       AlignObjects(Objects(s, {"Memo_HospitalName", "Memo_zycs00"}), TqdrAlignTool::Left);
     },
     [](SurveyDocument& s) { EXPECT_NEAR(s.Find("Memo_zycs00")->Left(), 120.94496, 1e-6); }},
    {"SendToBack", [](SurveyDocument& s) { SendToBack(Objects(s, {"Memo_zycs00"})); },
     [](SurveyDocument& s) { EXPECT_EQ(s.Master()->Objects().front()->Name(), "Memo_zycs00"); }},
    {"PasteCopyOfCaption",
     [](SurveyDocument& s) {
       // The copy is pasted into the master band within the same step; it gets the next free name
       // Memo8 and keeps the original's text and left.
       PasteFragment(CopyFragment(Objects(s, {"Memo_HospitalName"})), s.Page(), s.Master());
     },
     [](SurveyDocument& s) {
       auto* copy = s.Find("Memo8");
       ASSERT_NE(copy, nullptr);
       EXPECT_EQ(copy->AsMemo()->Text(), "医院出院病人调查表");
       EXPECT_NEAR(copy->Left(), 120.94496, 1e-6);
     }},
};

INSTANTIATE_TEST_SUITE_P(Survey, DesignEdits, testing::ValuesIn(kEdits),
                         [](const auto& info) { return std::string(info.param.name); });

// Renaming to a name another object already has throws, and the move done earlier in the same
// Change must be rolled back with it.
TEST(DesignDocument, RefusedChangeLeavesTemplateAndHistory) {
  SurveyDocument s;
  const std::string original = s.doc->Snapshot();
  EXPECT_THROW(s.doc->Change("rename",
                             [&] {
                               MoveBy(Objects(s, {"Memo_zycs00"}), 5, 5);
                               SetProperty(Objects(s, {"Memo_zycs00"}), "Name",
                                           core::Variant("Memo_HospitalName"));
                             }),
               std::exception);
  // No step is recorded and the bytes match the loaded template, so a refused Change leaves no
  // trace.
  EXPECT_EQ(s.doc->Snapshot(), original);
  EXPECT_EQ(s.doc->StepCount(), 0u);
  EXPECT_FALSE(s.doc->Modified());
}

TEST(DesignDocument, UndoAllStepsThenRedoAll) {
  SurveyDocument s;
  const std::string original = s.doc->Snapshot();
  std::vector<std::string> states;
  for (int i = 0; i < 5; ++i) {
    s.doc->Change("move", [&] { MoveBy(Objects(s, {"Memo_zycs00"}), 1, 0); });
    states.push_back(s.doc->Snapshot());
  }
  // A Change that alters nothing adds no step, so the count stays at five.
  s.doc->Change("nothing", [] {});
  EXPECT_EQ(s.doc->StepCount(), 5u);
  while (s.doc->CanUndo()) s.doc->Undo();
  EXPECT_EQ(s.doc->Snapshot(), original);
  for (const std::string& expected : states) {
    s.doc->Redo();
    EXPECT_EQ(s.doc->Snapshot(), expected);
  }
  EXPECT_FALSE(s.doc->CanRedo());
  // A new change after an undo drops the steps that were undone.
  s.doc->Undo();
  s.doc->Change("other", [&] { MoveBy(Objects(s, {"Memo_zycs00"}), 0, 1); });
  EXPECT_FALSE(s.doc->CanRedo());
  EXPECT_EQ(s.doc->StepCount(), 5u);
}

// The history keeps what its byte budget holds, oldest steps dropped first,
// and always the step before the last change.
TEST(DesignDocument, HistoryDropsTheOldestStepsPastItsBudget) {
  SurveyDocument s;
  const size_t one = s.doc->Snapshot().size();
  // With room for three and a half snapshots after six changes, only two steps remain, the ones
  // leading back to states[3] and states[4].
  s.doc->SetHistoryBudget(one * 3 + one / 2);  // three templates and a half
  std::vector<std::string> states;
  for (int i = 0; i < 6; ++i) {
    s.doc->Change("move", [&] { MoveBy(Objects(s, {"Memo_zycs00"}), 1, 0); });
    states.push_back(s.doc->Snapshot());
  }
  EXPECT_EQ(s.doc->StepCount(), 2u);
  while (s.doc->CanUndo()) s.doc->Undo();
  EXPECT_EQ(s.doc->Snapshot(), states[3]);
  // The oldest reachable state is no longer the loaded template, so the document stays modified.
  EXPECT_TRUE(s.doc->Modified());
  // A budget smaller than one snapshot still keeps the step before the last change, so one step
  // remains and undo gives states[5].
  s.doc->SetHistoryBudget(1);
  s.doc->Redo();
  s.doc->Redo();
  s.doc->Change("move", [&] { MoveBy(Objects(s, {"Memo_zycs00"}), 1, 0); });
  EXPECT_EQ(s.doc->StepCount(), 1u);
  s.doc->Undo();
  EXPECT_EQ(s.doc->Snapshot(), states[5]);
}

TEST(DesignDocument, SelectionSurvivesUndoByName) {
  SurveyDocument s;
  s.doc->Select(Objects(s, {"Memo_zycs00", "Memo_HospitalName"}));
  // The edit works on the current selection, so both selected memos move by 3.
  s.doc->Change("move", [&] { MoveBy(s.doc->Selection(), 3, 0); });
  s.doc->Undo();
  const auto sel = s.doc->Selection();
  ASSERT_EQ(sel.size(), 2u);
  // After undo the selection refers to the component now found under the same name, back at its
  // original left 279.68522.
  EXPECT_EQ(sel[0], s.Find("Memo_zycs00"));
  EXPECT_NEAR(sel[0]->Left(), 279.68522, 1e-6);
}

TEST(DesignDocument, FailedSaveKeepsOldFileAndReportsIt) {
  SurveyDocument s;
  QTemporaryDir dir;
  const std::string target = dir.filePath("kept.qr3").toStdString();
  s.doc->Save(target);
  const std::string before = ReadFile(target);
  s.doc->Change("move", [&] { MoveBy(Objects(s, {"Memo_zycs00"}), 1, 0); });
  // The folder refuses new files: the temporary file cannot be made.
  std::filesystem::permissions(dir.path().toStdString(), std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_exec);
  // The probe checks whether the folder really refuses writes, since a process with elevated
  // rights ignores permission bits; if it does not, the refusal checks are skipped.
  const bool refused = !QFile(dir.filePath("probe")).open(QIODevice::WriteOnly);
  if (refused) {
    EXPECT_THROW(s.doc->Save(target), core::Error);
    EXPECT_TRUE(s.doc->Modified());
    // A failed save throws core::Error, keeps the document modified, and leaves the earlier file's
    // bytes untouched.
    EXPECT_EQ(ReadFile(target), before);
  }
  // Write access is restored so the temporary folder can be removed and the next save can reach
  // the folder.
  std::filesystem::permissions(dir.path().toStdString(), std::filesystem::perms::owner_all);
  // A folder that does not exist.
  EXPECT_THROW(s.doc->Save(dir.filePath("missing/x.qr3").toStdString()), core::Error);
  EXPECT_TRUE(s.doc->Modified());
}

TEST(DesignFragments, PasteBetweenTwoDocumentsGivesUniqueNames) {
  SurveyDocument from, to;
  const std::string fragment =
      CopyFragment(Objects(from, {"Memo_HospitalName", "Memo_zycs00", "MasterData1"}));
  ASSERT_TRUE(IsFragment(fragment));
  std::vector<TqdrComponent*> pasted;
  to.doc->Change("paste", [&] { pasted = PasteFragment(fragment, to.Page(), to.Master()); });
  // The memos inside the copied band go with it, not twice.
  ASSERT_EQ(pasted.size(), 1u);
  // MasterData1 already exists in the target, so the pasted band is renamed MasterData2 and placed
  // at 18.89765 plus 1012.91404, the same spot the footer test gets below the master band.
  EXPECT_EQ(pasted[0]->Name(), "MasterData2");
  EXPECT_NEAR(pasted[0]->Top(), 18.89765 + 1012.91404, 1e-6);
  EXPECT_EQ(pasted[0]->Objects().size(), from.Master()->Objects().size());
  // Every component in the target report, pasted ones included, must have a distinct name.
  std::set<std::string> names;
  for (TqdrComponent* c : to.report.AllObjects())
    EXPECT_TRUE(names.insert(c->Name()).second) << c->Name();
}

TEST(DesignFragments, DamagedFragmentsChangeNothing) {
  // Empty input, a whole report instead of a fragment, a fragment cut off mid-attribute, and one
  // naming an unknown view type.
  const char* const kBad[] = {
      "",
      "<TqdrReport/>",
      "<?xml version=\"1.0\"?><TqdrFragment><TqdrMemoView Name=\"x\" Left=\"",
      "<?xml version=\"1.0\"?><TqdrFragment><TqdrNoSuchView Name=\"x\"/><TqdrReportPage "
      "Name=\"P\"/></TqdrFragment>",
  };
  for (const char* bad : kBad) {
    SurveyDocument s;
    const std::string original = s.doc->Snapshot();
    // The exception from a damaged fragment is swallowed here; only the unchanged Snapshot
    // matters.
    try {
      s.doc->Change("paste", [&] { PasteFragment(bad, s.Page(), s.Master()); });
    } catch (const std::exception&) {
    }
    EXPECT_EQ(s.doc->Snapshot(), original) << bad;
    // The empty string and the bare report must fail IsFragment; only the two inputs with a
    // fragment header may pass it and still be refused by the paste.
    EXPECT_FALSE(IsFragment(bad) && std::string(bad).find("NoSuch") == std::string::npos &&
                 std::string(bad).find("Left=\"") == std::string::npos)
        << bad;
  }
}

// Alignment tools on three memos of known geometry (left, top, width, height).
struct AlignCase {
  const char* name;
  TqdrAlignTool tool;
  double expected[3][4];
};

class AlignTools : public testing::TestWithParam<AlignCase> {};

TEST_P(AlignTools, MoveOrSizeAgainstTheFirst) {
  // The report is built from scratch with no template, so the exact geometry below can be checked
  // to 1e-9.
  report::TqdrReport rep;
  auto* page = new report::TqdrReportPage(&rep);
  auto* band = InsertBand(page, "TqdrMasterData");
  // Rows are left, top, width and height; the first memo is the reference and never changes.
  const double geometry[3][4] = {{10, 10, 40, 20}, {100, 30, 20, 10}, {60, 60, 10, 40}};
  std::vector<TqdrComponent*> memos;
  for (const auto& g : geometry) {
    auto* m = InsertView(band, "TqdrMemoView", g[0], g[1]);
    m->SetWidth(g[2]);
    m->SetHeight(g[3]);
    memos.push_back(m);
  }
  AlignObjects(memos, GetParam().tool);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(memos[i]->Left(), GetParam().expected[i][0], 1e-9) << i;
    EXPECT_NEAR(memos[i]->Top(), GetParam().expected[i][1], 1e-9) << i;
    EXPECT_NEAR(memos[i]->Width(), GetParam().expected[i][2], 1e-9) << i;
    EXPECT_NEAR(memos[i]->Height(), GetParam().expected[i][3], 1e-9) << i;
  }
}

// Right: reference right edge 10+40=50, so widths 20 and 10 give lefts 30 and 40. Bottom:
// reference bottom 30, so heights 10 and 40 give tops 20 and -10.
const AlignCase kAlignCases[] = {
    {"Left", TqdrAlignTool::Left, {{10, 10, 40, 20}, {10, 30, 20, 10}, {10, 60, 10, 40}}},
    {"Right", TqdrAlignTool::Right, {{10, 10, 40, 20}, {30, 30, 20, 10}, {40, 60, 10, 40}}},
    {"Top", TqdrAlignTool::Top, {{10, 10, 40, 20}, {100, 10, 20, 10}, {60, 10, 10, 40}}},
    {"Bottom", TqdrAlignTool::Bottom, {{10, 10, 40, 20}, {100, 20, 20, 10}, {60, -10, 10, 40}}},
    {"HCenter", TqdrAlignTool::HCenter, {{10, 10, 40, 20}, {20, 30, 20, 10}, {25, 60, 10, 40}}},
    {"VCenter", TqdrAlignTool::VCenter, {{10, 10, 40, 20}, {100, 15, 20, 10}, {60, 0, 10, 40}}},
    {"SameWidth",
     TqdrAlignTool::SameWidth,
     {{10, 10, 40, 20}, {100, 30, 40, 10}, {60, 60, 40, 40}}},
    {"SameHeight",
     TqdrAlignTool::SameHeight,
     {{10, 10, 40, 20}, {100, 30, 20, 20}, {60, 60, 10, 20}}},
    // Span 10..120 holds widths 70: gaps of 20; sorted by left: first, third, second.
    {"SpreadH",
     TqdrAlignTool::SpreadHorizontally,
     {{10, 10, 40, 20}, {100, 30, 20, 10}, {70, 60, 10, 40}}},
    // Span 10..100 holds heights 70: gaps of 10.
    {"SpreadV",
     TqdrAlignTool::SpreadVertically,
     {{10, 10, 40, 20}, {100, 40, 20, 10}, {60, 60, 10, 40}}},
};

// Each align case runs as its own test named after its tool.
INSTANTIATE_TEST_SUITE_P(Three, AlignTools, testing::ValuesIn(kAlignCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace designer
