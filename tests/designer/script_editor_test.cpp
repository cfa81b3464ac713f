// The code tab: highlighting from the grammar of the report's language,
// check moving the cursor to the compiler's line:column, find and replace.
#include "designer/script_editor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTextBlock>
#include <QTextLayout>

#include "designer/design_document.h"
#include "designer/designer_form.h"
#include "report/page.h"
#include "report/persistent.h"
#include "report/report.h"
#include "survey_template.h"

namespace designer {
namespace {

// Whether the character at `pos` of line `line` (0-based) is drawn bold.
bool BoldAt(TqdrScriptEditor* editor, int line, int pos) {
  const QTextBlock block = editor->document()->findBlockByNumber(line);
  for (const QTextLayout::FormatRange& r : block.layout()->formats())
    if (pos >= r.start && pos < r.start + r.length) return r.format.fontWeight() == QFont::Bold;
  return false;
}

TEST(ScriptEditor, KeywordsComeFromTheLanguagesGrammar) {
  TqdrScriptEditor editor;
  editor.setPlainText("begin // begin\nfunction f() { }\n{ while }");
  const struct {
    const char* language;
    bool beginBold, commentBold, functionBold, braceCommentBold;
  } cases[] = {{"VuredeVizivo", true, false, true, false}, {"JScript", false, false, true, true}};
  for (const auto& c : cases) {
    editor.SetLanguage(c.language);
    EXPECT_EQ(BoldAt(&editor, 0, 0), c.beginBold) << c.language;
    EXPECT_EQ(BoldAt(&editor, 0, 10), c.commentBold) << c.language << ": inside a line comment";
    EXPECT_EQ(BoldAt(&editor, 1, 0), c.functionBold) << c.language;
    // "{ while }" is a comment in VuredeVizivo and a block in JScript.
    EXPECT_EQ(BoldAt(&editor, 2, 2), c.braceCommentBold) << c.language;
  }
  EXPECT_FALSE(LanguageLexis("VuredeVizivo").keywords.empty());
  EXPECT_TRUE(LanguageLexis("NoSuchLanguage").keywords.empty());
}

TEST(ScriptEditor, FindAndReplace) {
  TqdrScriptEditor editor;
  editor.setPlainText("a := 1;\nA := a + 2;\n");
  EXPECT_TRUE(editor.FindNext("a", true));
  EXPECT_EQ(editor.textCursor().selectionStart(), 0);
  EXPECT_TRUE(editor.FindNext("a", true));
  EXPECT_EQ(editor.textCursor().selectionStart(), 13);
  EXPECT_TRUE(editor.FindNext("a", true)) << "wraps to the top";
  EXPECT_EQ(editor.textCursor().selectionStart(), 0);
  EXPECT_FALSE(editor.FindNext("zz", false));
  EXPECT_EQ(editor.ReplaceAll("a", "total", false), 3);
  EXPECT_EQ(editor.toPlainText(), "total := 1;\ntotal := total + 2;\n");
  editor.undo();
  EXPECT_EQ(editor.toPlainText(), "a := 1;\nA := a + 2;\n") << "one undo step";
}

// A script with an error in each of two languages: check shows the
// compiler's message and puts the cursor on the reported line:column.
TEST(ScriptEditor, CheckMovesTheCursorToTheError) {
  const struct {
    const char* language;
    const char* script;
    int line;  // where the fault is
  } cases[] = {{"VuredeVizivo", "var i: Integer;\nbegin\n  i := 1;\n  i := (2 + ;\nend.", 4},
               {"JScript", "var a = 1;\n\nif (a > ) { a = 2; }", 3}};
  for (const auto& c : cases) {
    report::TqdrReport rep;
    rep.SetScriptLanguage(c.language);
    auto* page = new report::TqdrReportPage(&rep);
    page->SetName("Page1");
    TqdrDesignerForm form(rep, "");
    std::vector<std::string> errors;
    form.ShowError = [&errors](const std::string& e) { errors.push_back(e); };
    form.CodeEditor()->setPlainText(c.script);
    form.CodeEditor()->document()->setModified(true);  // as typing leaves it
    EXPECT_FALSE(form.CheckScript()) << c.language;
    designer_test::SaveShot(&form, (std::string("code_check_") + c.language).c_str());
    ASSERT_EQ(errors.size(), 1u) << c.language;
    // The position the compiler gave, as the message shows it.
    const std::string& pos = form.LastScriptErrorPos();
    const int line = std::stoi(pos), column = std::stoi(pos.substr(pos.find(':') + 1));
    EXPECT_EQ(line, c.line) << c.language << " " << pos;
    EXPECT_NE(errors[0].find(pos), std::string::npos) << errors[0];
    const QTextCursor cursor = form.CodeEditor()->textCursor();
    EXPECT_EQ(cursor.blockNumber() + 1, line) << c.language;
    EXPECT_EQ(cursor.positionInBlock() + 1, column) << c.language;
    EXPECT_EQ(rep.ScriptText()->JoinedText(), QString(c.script).replace("\n", "\r\n").toStdString())
        << "the checked text is the script's";
    // Mended, the check passes and says so.
    form.CodeEditor()->setPlainText(c.language == std::string("JScript") ? "var a = 1;"
                                                                         : "begin\nend.");
    form.CodeEditor()->document()->setModified(true);
    EXPECT_TRUE(form.CheckScript()) << c.language;
    EXPECT_EQ(errors.size(), 1u);
  }
}

}  // namespace
}  // namespace designer
