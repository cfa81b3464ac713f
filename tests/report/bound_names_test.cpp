// Memo text bound once: the engine's GetData (parts split once, names bound
// to field slots, variables or compiled functions) must print what GetData
// over the plain Calc prints, also after whatever could change what a name
// means: another record, a dataset reopened with other columns, variables
// added or removed, an application value, the script prepared anew, the memo's
// text or delimiters changed by a script.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <functional>

#include "core/error.h"
#include "platform/db/db_query.h"
#include "platform/db/db_session.h"
#include "report/band.h"
#include "report/bound_text.h"
#include "report/collections.h"
#include "report/db/query_source.h"
#include "report/db_dataset.h"
#include "report/expression_cache.h"
#include "report/memo_text.h"
#include "report/page.h"
#include "report/report.h"
#include "report/view.h"
#include "script/script.h"

namespace report {
namespace {

class Counters : public TqdrEngineLink {
 public:
  TqdrRunCounters RunCounters() const override { return counters; }
  core::Variant AggregateValue(const std::string& name, const std::string&, core::TObject*,
                               int) override {
    return core::Variant(name + " of the band");
  }
  core::TObject* EngineObject() override { return nullptr; }
  core::TObject* OutlineObject() override { return nullptr; }
  void ClearNotifyList() override {}

  TqdrRunCounters counters;
};

// A report over a real SQLite file (P: 张三 41, 李四 30) with two memos of
// the same text: one printed through bound names, one through Calc.
class BoundNamesTest : public testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const std::string file = dir_.filePath("bound.db").toStdString();
    std::ofstream{file};
    session_.SetParam("DATABASE NAME", file);
    session_.SetParam("SERVER NAME", "");
    session_.Open();
    Exec("CREATE TABLE P (ID INTEGER, NAME VARCHAR(30), AGE INTEGER)");
    Exec("INSERT INTO P VALUES (1, '张三', 41)");
    Exec("INSERT INTO P VALUES (2, '李四', 30)");
    query_.AddSql("SELECT ID, NAME, AGE FROM P ORDER BY ID");
    ds_.SetName("QDDBBRXX");
    ds_.SetDataSet(&source_);
    report_.Datasets()->AddDataSet(&ds_);
    report_.SetEngineLink(&engine_);
    auto* page = new TqdrReportPage(&report_);
    page->SetParent(&report_);
    page->SetName("Page1");
    auto* band = new TqdrMasterData(&report_);
    band->SetParent(page);
    band->SetName("MasterData1");
    for (TqdrMemoView*& memo : memos_) {
      memo = new TqdrMemoView(&report_);
      memo->SetParent(band);
    }
    memos_[0]->SetName("Bound");
    memos_[1]->SetName("Plain");
  }
  void TestBody() override {}
  void Exec(const std::string& sql) {
    platform::DbQuery q(session_);
    q.AddSql(sql);
    q.ExecSql();
  }
  void Reopen(const std::string& sql) {
    source_.Close();
    query_.ClearSql();
    query_.AddSql(sql);
    source_.Open();
  }
  // One printing of both memos: text, " (hl)" when highlighted; "error"
  // when GetData raised.
  std::pair<std::string, std::string> Print() {
    std::string out[2];
    for (int i = 0; i < 2; ++i) {
      TqdrMemoView& memo = *memos_[i];
      memo.BeforePrint();
      try {
        if (i == 0)
          MemoGetData(memo, report_);
        else
          MemoGetData(memo, [this](const std::string& e) { return report_.Calc(e); });
        out[i] = memo.Text() + (memo.Highlight()->Active() ? " (hl)" : "");
      } catch (const core::Error&) {
        out[i] = "error";
      }
      memo.AfterPrint();
    }
    return {out[0], out[1]};
  }

  QTemporaryDir dir_;
  platform::DbSession session_{"His_DB"};
  platform::DbQuery query_{session_};
  TqdrQuerySource source_{query_};
  TqdrReport report_;
  TqdrDBDataset ds_;
  Counters engine_;
  TqdrMemoView* memos_[2] = {};
};

struct Case {
  const char* name;
  const char* script;     // the report's script
  const char* text;       // both memos' template
  const char* condition;  // highlight condition
  const char* first;      // printed on the first record
  std::function<void(BoundNamesTest&, TqdrReport&, TqdrDBDataset&)> change;
  const char* second;  // printed after the change
};

const char* const kNoScript = "begin end.";
const char* const kWhoScript = "var Who: String; begin Who := 'script' end.";
const char* const kWhoTwiceScript =
    "var Who: String; begin Who := 'script'; Set('Who', 'report') end.";

void RunCase(BoundNamesTest& f, const Case& c) {
  TqdrReport& report_ = f.report_;
  TqdrDBDataset& ds_ = f.ds_;
  auto Print = [&f] { return f.Print(); };
  {
    SCOPED_TRACE(c.name);
    report_.ScriptText()->SetLines({c.script});
    ASSERT_TRUE(report_.PrepareScript()) << report_.ErrorsText();
    report_.Script()->Execute();
    ds_.Initialize();
    ds_.First();
    for (TqdrMemoView* memo : f.memos_) {
      memo->SetText(c.text);
      memo->Highlight()->SetCondition(c.condition);
    }
    auto [bound, plain] = Print();
    EXPECT_EQ(c.first, bound);
    EXPECT_EQ(plain, bound) << "the first printing";
    // A second printing before any change takes the bound path throughout.
    EXPECT_EQ(Print(), std::make_pair(bound, plain));
    c.change(f, report_, ds_);
    std::tie(bound, plain) = Print();
    EXPECT_EQ(c.second, bound);
    EXPECT_EQ(plain, bound) << "after the change";
  }
}

TEST(BoundNames, BoundTextPrintsWhatCalcPrints) {
  using F = BoundNamesTest;
  const Case cases[] = {
      {"next record", kNoScript, "[QDDBBRXX.\"NAME\"] is [QDDBBRXX.\"AGE\"]", "", "张三 is 41",
       [](F&, TqdrReport&, TqdrDBDataset& ds) { ds.Next(); }, "李四 is 30"},
      {"dataset reopened with its columns in another order", kNoScript,
       "[QDDBBRXX.\"NAME\"] is [QDDBBRXX.\"AGE\"]", "", "张三 is 41",
       [](F& f, TqdrReport&, TqdrDBDataset&) { f.Reopen("SELECT AGE, NAME, ID FROM P"); },
       "张三 is 41"},
      {"dataset reopened without the column", kNoScript, "[QDDBBRXX.\"NAME\"]:[QDDBBRXX.\"AGE\"]",
       "", "张三:41",
       [](F& f, TqdrReport&, TqdrDBDataset&) { f.Reopen("SELECT NAME FROM P ORDER BY ID"); },
       "张三:0"},  // ConvertNulls is on: the missing field reads as a number
      {"field reference beats a variable of the same spelling", kNoScript, "[QDDBBRXX.\"NAME\"]",
       "", "张三",
       [](F&, TqdrReport& r, TqdrDBDataset&) {
         r.Variables()->SetVariables("QDDBBRXX.\"NAME\"", core::Variant("variable"));
       },
       "张三"},
      {"a renamed dataset leaves the name to the variable", kNoScript, "[QDDBBRXX.\"NAME\"]", "",
       "张三",
       [](F&, TqdrReport& r, TqdrDBDataset& ds) {
         r.Variables()->SetVariables("QDDBBRXX.\"NAME\"", core::Variant("variable"));
         ds.SetUserName("OTHER");
       },
       "variable"},
      {"report variable removed: the script variable answers", kWhoTwiceScript, "[Who]", "",
       "report", [](F&, TqdrReport& r, TqdrDBDataset&) { r.Variables()->DeleteVariable("Who"); },
       "script"},
      {"report variable added: it comes before the script's", kWhoScript, "[who]", "", "script",
       [](F&, TqdrReport& r, TqdrDBDataset&) { r.SetVariable("WHO", core::Variant("set")); },
       "set"},
      {"application value comes first", kWhoScript, "[Who]", "", "script",
       [](F&, TqdrReport& r, TqdrDBDataset&) {
         r.OnGetValue = [](const std::string& name, core::Variant& v) {
           if (name == "Who") v = core::Variant("application");
         };
       },
       "application"},
      {"script variable changed by the script", kWhoScript, "[Who]", "", "script",
       [](F&, TqdrReport& r, TqdrDBDataset&) {
         r.Script()->SetVariable("Who", core::Variant("x"));
       },
       "x"},
      {"script prepared anew defines the name as a constant", kWhoScript, "[Who]", "", "script",
       [](F&, TqdrReport& r, TqdrDBDataset&) {
         r.ScriptText()->SetLines({"const Who = 'constant'; begin end."});
         ASSERT_TRUE(r.PrepareScript());
       },
       "constant"},
      {"system variables", kNoScript, "[Page#]/[TotalPages] line [LINE]", "", "1/3 line 0",
       [](F& f, TqdrReport&, TqdrDBDataset&) {
         f.engine_.counters.currentPage = 1;
         f.engine_.counters.currentLine = 2;
       },
       "2/3 line 2"},
      {"several expressions and literal brackets", kNoScript,
       "国统制[2009]56号 [QDDBBRXX.\"ID\"] ['[x]'] [IIF(1>0,'[y]','z')] [", "",
       "国统制200956号 1 [x] [y] [", [](F&, TqdrReport&, TqdrDBDataset& ds) { ds.Next(); },
       "国统制200956号 2 [x] [y] ["},
      {"format suffixes and the page count placeholder", kNoScript,
       "[QDDBBRXX.\"AGE\" #n%2.2f] [1>0 #bNo,Yes] [TotalPages#] [totalpages#]", "",
       "41.00 Yes [TotalPages#] [TotalPages#]",
       [](F&, TqdrReport&, TqdrDBDataset& ds) { ds.Next(); },
       "30.00 Yes [TotalPages#] [TotalPages#]"},
      {"aggregates", kNoScript, "[SUM(<QDDBBRXX.\"AGE\">)] [COUNT()]", "",
       "SUM of the band COUNT of the band", [](F&, TqdrReport&, TqdrDBDataset& ds) { ds.Next(); },
       "SUM of the band COUNT of the band"},
      {"highlight condition", kNoScript, "[QDDBBRXX.\"AGE\"]", "<QDDBBRXX.\"AGE\"> > 40", "41 (hl)",
       [](F&, TqdrReport&, TqdrDBDataset& ds) { ds.Next(); }, "30"},
      {"highlight condition changed by a script", kNoScript, "x", "QDDBBRXX.\"AGE\"", "x (hl)",
       [](F& f, TqdrReport&, TqdrDBDataset&) {
         for (TqdrMemoView* m : f.memos_) m->Highlight()->SetCondition("1 > 2");
       },
       "x"},
      {"text changed by a script", kNoScript, "[QDDBBRXX.\"NAME\"]", "", "张三",
       [](F& f, TqdrReport&, TqdrDBDataset&) {
         for (TqdrMemoView* m : f.memos_) m->SetText("[QDDBBRXX.\"AGE\"] [Page]");
       },
       "41 1"},
      {"delimiters changed", kNoScript, "<%1+1%>[2]", "", "<%1+1%>2",
       [](F& f, TqdrReport&, TqdrDBDataset&) {
         for (TqdrMemoView* m : f.memos_) m->SetExpressionDelimiters("<%,%>");
       },
       "2[2]"},
      {"a compile error stays an error", kNoScript, "[1+]", "", "error",
       [](F&, TqdrReport&, TqdrDBDataset&) {}, "error"},
  };
  for (const Case& c : cases) {
    BoundNamesTest f;
    f.SetUp();
    f.engine_.counters.totalPages = 3;
    RunCase(f, c);
    if (testing::Test::HasFatalFailure()) return;
  }
}

// A bound field is read through its slot: the name is not looked up again,
// and nothing is compiled for it.
TEST_F(BoundNamesTest, FieldsAreReadWithoutCompiling) {
  ASSERT_TRUE(report_.PrepareScript());
  ds_.Initialize();
  ds_.First();
  memos_[0]->SetText("[QDDBBRXX.\"NAME\"] [QDDBBRXX.\"AGE\"] [Page#]");
  memos_[1]->SetText("x");
  for (int i = 0; i < 3; ++i) EXPECT_EQ("张三 41 1", Print().first);
  EXPECT_EQ(0, report_.ExpressionCache()->Count());
  EXPECT_TRUE(report_.Errors().empty()) << report_.ErrorsText();
}

// A data field memo reads its field through a slot that follows the dataset:
// another record, the columns in another order, another field, a column gone.
TEST_F(BoundNamesTest, DataFieldsFollowTheirDataset) {
  ASSERT_TRUE(report_.PrepareScript());
  ds_.Initialize();
  ds_.First();
  for (TqdrMemoView* memo : memos_) {
    memo->SetDataSet(&ds_);
    memo->SetDataField("NAME");
  }
  struct Step {
    const char* name;
    std::function<void()> change;
    const char* printed;
  };
  const Step steps[] = {
      {"first record", [] {}, "张三"},
      {"next record", [this] { ds_.Next(); }, "李四"},
      {"columns in another order", [this] { Reopen("SELECT AGE, ID, NAME FROM P ORDER BY ID"); },
       "张三"},
      {"another field",
       [this] {
         for (TqdrMemoView* memo : memos_) memo->SetDataField("AGE");
       },
       "41"},
      {"the column gone", [this] { Reopen("SELECT NAME FROM P ORDER BY ID"); },
       "字段不存在: QDDBBRXX.\"AGE\""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    auto [bound, plain] = Print();
    EXPECT_EQ(step.printed, bound);
    EXPECT_EQ(plain, bound);
  }
}

// While a memo prints, its lines hold the printed text under a stamp of
// their own and get the template back afterwards under a new one; the
// template keeps its stamp, so its split parts serve record after record.
// A text set between BeforePrint and GetData (an OnBeforePrint handler) is
// printed once; a text set between printings is the new template.
TEST_F(BoundNamesTest, TemplateAndPrintedTextKeepStampsOfTheirOwn) {
  ASSERT_TRUE(report_.PrepareScript());
  ds_.Initialize();
  ds_.First();
  TqdrMemoView& memo = *memos_[0];
  memos_[1]->SetText("x");
  memo.SetText("[QDDBBRXX.\"NAME\"]");
  struct Step {
    const char* name;
    std::function<void()> before;  // after BeforePrint, before GetData
    const char* printed;
    bool sameTemplate;  // the template's stamp is the one of the step before
  };
  const Step steps[] = {
      {"first record", nullptr, "张三", false},
      {"next record", [this] { ds_.Next(); }, "李四", true},
      {"text set while printing",
       [&memo] { memo.SetText("[QDDBBRXX.\"AGE\"] years"); }, "30 years", false},
      {"the template again", nullptr, "李四", true},
      {"the template once more", [this] { ds_.First(); }, "张三", true},
  };
  uint64_t lastTemplate = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const uint64_t before = memo.Memo()->Stamp();
    memo.BeforePrint();
    if (step.before) step.before();
    const uint64_t templateStamp = memo.TemplateStamp();
    MemoGetData(memo, report_);
    EXPECT_EQ(step.printed, memo.Text());
    EXPECT_NE(templateStamp, memo.Memo()->Stamp()) << "the printed text has its own stamp";
    memo.AfterPrint();
    EXPECT_EQ("[QDDBBRXX.\"NAME\"]\r\n", memo.Memo()->Text());
    EXPECT_NE(before, memo.Memo()->Stamp()) << "no stamp is given back";
    EXPECT_EQ(step.sameTemplate, templateStamp == lastTemplate);
    if (!step.before || step.sameTemplate) {
      EXPECT_EQ(templateStamp, memo.TemplateStamp()) << "the template kept its stamp";
      EXPECT_TRUE(memo.Binding().Matches(memo.TemplateStamp(), memo.ExpressionDelimiters()))
          << "its parts are kept for the next record";
    }
    lastTemplate = memo.TemplateStamp();
  }
  // Changed between printings (a designer, a script outside the print).
  memo.SetText("[QDDBBRXX.\"ID\"]");
  EXPECT_EQ("1", Print().first);
  EXPECT_EQ("[QDDBBRXX.\"ID\"]\r\n", memo.Memo()->Text());
}

}  // namespace
}  // namespace report
