// The events tab: a handler named there is written into the script in the
// report's language (with the event's parameters) when missing, the code tab
// shows its body, and the handler runs when the report prepares.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

#include "designer/design_document.h"
#include "designer/designer_form.h"
#include "designer/event_procedure.h"
#include "designer/property_panel.h"
#include "designer/script_editor.h"
#include "engine/preview_pages.h"
#include "engine/report_runtime.h"
#include "report/band.h"
#include "report/options.h"
#include "report/page.h"
#include "report/persistent.h"
#include "report/report.h"
#include "report/view.h"
#include "script/script.h"
#include "survey_template.h"

namespace designer {
namespace {

struct Language {
  const char* name;
  const char* empty;  // a program that does nothing
  const char* body;   // sets Memo1's text
};

const Language kLanguages[] = {
    {"VuredeVizivo", "var Seen: Integer;\nbegin\n  Seen := 0;\nend.", "Memo1.Text := 'changed';"},
    {"D++Azirez", "int Seen;\n{\n  Seen = 0;\n}", "Memo1.Text = \"changed\";"},
    {"VazerUdorid", "DIM Seen\nSeen = 0", "Memo1.Text = \"changed\""},
    {"JScript", "var Seen = 0;", "Memo1.Text = \"changed\";"},
};

// A page with a two-row data band and Memo1 printing "plain", saved as a
// template in the language and opened from the file.
std::string SaveTemplate(const QTemporaryDir& dir, const Language& lang) {
  report::TqdrReport rep;
  rep.SetScriptLanguage(lang.name);
  rep.ScriptText()->SetText(lang.empty);
  designer_test::BuildMemoReport(rep, "plain");
  const std::string file =
      dir.filePath(QString("events_%1.qr3").arg(lang.name).remove('+')).toStdString();
  rep.SaveToFile(file);
  return file;
}

// Every language, several events: the written procedure compiles with the
// report's objects registered, is listed, and is found (not written again)
// the second time; the body line is the empty line inside it.
TEST(EventProcedure, WrittenInTheLanguageAndCompiled) {
  const struct {
    const char* event;
    const char* sender;
  } events[] = {{"OnBeforePrint", "TqdrMemoView"},
                {"OnAfterPrint", "TqdrMasterData"},
                {"OnRunDialogs", "TqdrReport"},
                {"OnCloseQuery", "TqdrDialogPage"},
                {"OnKeyDown", "TqdrDialogPage"}};
  for (const Language& lang : kLanguages)
    for (const auto& e : events) {
      const std::string where = std::string(lang.name) + " " + e.event;
      const std::string name = std::string("Handle") + e.event;
      TqdrHandlerPlace place = EnsureHandler(lang.name, lang.empty, name, e.event, e.sender);
      ASSERT_TRUE(place.added) << where;
      // The body line is blank and lies after the header.
      std::vector<std::string> lines;
      std::string line;
      for (char c : place.script + "\n") {
        if (c == '\n') {
          lines.push_back(line);
          line.clear();
        } else {
          line += c;
        }
      }
      ASSERT_GE(place.bodyLine, 2) << where;
      ASSERT_LE(place.bodyLine, static_cast<int>(lines.size())) << where;
      EXPECT_EQ(lines[place.bodyLine - 1].find_first_not_of(' '), std::string::npos)
          << where << "\n"
          << place.script;
      const bool headerAbove =
          lines[place.bodyLine - 2].find(name) != std::string::npos ||
          (place.bodyLine >= 3 && lines[place.bodyLine - 3].find(name) != std::string::npos);
      EXPECT_TRUE(headerAbove) << where << "\n" << place.script;
      report::TqdrReport rep;
      rep.SetScriptLanguage(lang.name);
      rep.ScriptText()->SetText(place.script);
      EXPECT_TRUE(rep.PrepareScript())
          << where << ": " << rep.Script()->ErrorPos() << " " << rep.Script()->ErrorMsg() << "\n"
          << place.script;
      const std::vector<std::string> procs = ScriptProcedures(lang.name, place.script);
      EXPECT_NE(std::find(procs.begin(), procs.end(), name), procs.end()) << where;
      const TqdrHandlerPlace again =
          EnsureHandler(lang.name, place.script, name, e.event, e.sender);
      EXPECT_FALSE(again.added) << where;
      EXPECT_EQ(again.script, place.script) << where;
      EXPECT_EQ(again.bodyLine, place.bodyLine) << where;
    }
}

TEST(EventProcedure, CommentsStringsAndBadNames) {
  // Names inside comments and strings are no procedures; the main block is
  // the last begin at depth 0, after the procedures.
  const std::string script =
      "{ procedure Ghost; }\n"
      "var s: String;\n"
      "procedure Real(Sender: TObject);\nbegin\n  s := 'procedure Fake;';\nend;\n"
      "begin\n  s := '';\nend.";
  EXPECT_EQ(ScriptProcedures("VuredeVizivo", script), std::vector<std::string>{"Real"});
  const TqdrHandlerPlace place =
      EnsureHandler("VuredeVizivo", script, "Ghost", "OnBeforePrint", "TqdrMemoView");
  ASSERT_TRUE(place.added);
  EXPECT_LT(place.script.find("procedure Ghost(Sender: TqdrMemoView);"),
            place.script.rfind("begin\n  s := '';"))
      << place.script;
  EXPECT_EQ(ScriptProcedures("VazerUdorid", "SUB A()\nEND SUB\nB = 1"),
            std::vector<std::string>{"A"})
      << "END SUB names nothing";
  for (const char* bad : {"", "1abc", "a b", "begin", "x;y"})
    EXPECT_THROW(EnsureHandler("VuredeVizivo", script, bad, "OnBeforePrint", ""),
                 std::runtime_error)
        << bad;
  EXPECT_THROW(EnsureHandler("NoSuchLanguage", "", "A", "OnBeforePrint", ""), std::runtime_error);
}

// From the events tab of a template in each language: the handler typed for
// Memo1's OnBeforePrint is written, the code tab shows its body with the
// cursor there, the body typed there changes the memo, and the preview's
// pages print the changed text.
TEST(EventProcedure, HandlerFromTheEventsTabFiresInThePreview) {
  QTemporaryDir dir;
  for (const Language& lang : kLanguages) {
    const std::string file = SaveTemplate(dir, lang);
    report::TqdrReport rep;
    ASSERT_TRUE(rep.LoadFromFile(file)) << lang.name;
    rep.PreviewOptions()->SetModal(false);
    TqdrDesignerForm form(rep, file);
    std::vector<std::string> errors;
    form.ShowError = [&errors](const std::string& e) { errors.push_back(e); };
    form.Document().Select({rep.FindObject("Memo1")});
    form.Inspector()->Refresh();
    auto* combo = qobject_cast<QComboBox*>(form.Inspector()->Editor("OnBeforePrint"));
    ASSERT_NE(combo, nullptr) << lang.name;
    combo->lineEdit()->setText("Memo1Before");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(rep.FindObject("Memo1")->AsView()->OnBeforePrint(), "Memo1Before") << lang.name;
    const std::string script = rep.ScriptText()->JoinedText();
    EXPECT_NE(script.find("Memo1Before("), std::string::npos) << lang.name << "\n" << script;
    EXPECT_EQ(ScriptProcedures(lang.name, form.CodeEditor()->toPlainText().toStdString()).size(),
              1u)
        << lang.name << ": written once";
    EXPECT_EQ(form.CodeEditor()->document()->toPlainText().count("Memo1Before"), 1) << lang.name;
    EXPECT_TRUE(form.CodeEditor()->isVisibleTo(&form)) << "the code tab is shown";
    // The cursor is in the body: type the handler's statement there.
    const QTextCursor cursor = form.CodeEditor()->textCursor();
    EXPECT_TRUE(cursor.block().text().trimmed().isEmpty()) << lang.name;
    form.CodeEditor()->insertPlainText(lang.body);
    designer_test::SaveShot(&form, (std::string("event_handler_") + lang.name).c_str());
    EXPECT_TRUE(form.CheckScript()) << lang.name << ": " << (errors.empty() ? "" : errors.back());
    form.Preview();
    ASSERT_TRUE(errors.empty()) << lang.name << ": " << errors.front();
    ASSERT_NE(form.PreviewReport(), nullptr);
    engine::TqdrPreviewPages* pages = engine::PreparedPages(*form.PreviewReport());
    ASSERT_EQ(pages->PageCount(), 1);
    std::string texts;
    for (report::TqdrComponent* c : pages->PageAt(0)->AllObjects())
      if (auto* m = dynamic_cast<report::TqdrCustomMemoView*>(c)) texts += m->Text() + ";";
    EXPECT_EQ(texts, "changed;changed;") << lang.name;
    // Choosing the same handler again jumps to it without writing another.
    form.CodeEditor()->moveCursor(QTextCursor::End);
    form.Inspector()->ChooseHandler("OnBeforePrint", "Memo1Before");
    EXPECT_EQ(form.CodeEditor()->document()->toPlainText().count("Memo1Before"), 1) << lang.name;
    EXPECT_NE(form.CodeEditor()->textCursor().block().text().indexOf("changed"), -1)
        << lang.name << ": back in the body";
    // Saved, the template keeps the event and its procedure.
    ASSERT_TRUE(form.Save());
    report::TqdrReport again;
    ASSERT_TRUE(again.LoadFromFile(file));
    EXPECT_NE(again.ScriptText()->JoinedText().find("changed"), std::string::npos);
    EXPECT_EQ(again.FindObject("Memo1")->AsView()->OnBeforePrint(), "Memo1Before");
  }
}

}  // namespace
}  // namespace designer
