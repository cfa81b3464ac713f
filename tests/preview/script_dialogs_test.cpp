// Scripts' message and input dialogs in the programs with windows: real
// modal boxes, answered here with the mouse and keys as a user would.
#include "preview/script_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "report/services.h"
#include "script/dialogs_module.h"
#include "script/script.h"
#include "script/system_module.h"
#include "tests/next_modal.h"

namespace {

// Clicks button `which` of the message box, noting the box's text.
void Click(QMessageBox* box, QMessageBox::StandardButton which, std::vector<std::string>& seen) {
  // The box's text is recorded before clicking, so the size of `seen` counts the boxes actually
  // shown. A failed ASSERT returns before anything is recorded.
  ASSERT_NE(box, nullptr);
  seen.push_back(box->text().toStdString());
  QAbstractButton* button = box->button(which);
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
}

class ScriptDialogsTest : public ::testing::Test {
 protected:
  // Registers the modules that MessageDlg, InputBox and the rest need, then points script dialogs
  // at the windowed host under test.
  void SetUp() override {
    sq::RegisterSystemModule();
    sq::RegisterFormsModule();
    sq::RegisterDialogsModule();
    script_.AddRTTI();
    sq::SetDialogHost(dialogs_);
  }
  // Back to the dialogs the program's services installed.
  void TearDown() override { sq::SetDialogHost(report::Services().scriptDialogs); }
  // The script object is reused across calls, so it is cleared first. A compile failure comes back
  // as text, making a mismatch show the compiler's message.
  std::string Run(const std::string& program) {
    script_.Clear();
    script_.SetText(program);
    if (!script_.Compile()) return "compile: " + script_.ErrorMsg();
    script_.Execute();
    return script_.Find("R")->Value().ToString();
  }
  std::shared_ptr<sq::TsqDialogHost> dialogs_ = engine::NewScriptDialogs();
  sq::TsqScript script_;
};

// Each case pairs the pressed button with the value the script receives. A call given no buttons
// still offers OK.
TEST_F(ScriptDialogsTest, MessagesAndQuestionsAreModalBoxes) {
  struct Case {
    const char* call;
    QMessageBox::StandardButton press;
    const char* result;
  } cases[] = {
      {"MessageDlg('删除吗？', mtConfirmation, [mbYes, mbNo], 0)", QMessageBox::No, "7"},
      {"MessageDlg('删除吗？', mtConfirmation, [mbYes, mbNo], 0)", QMessageBox::Yes, "6"},
      {"MessageDlg('重试？', mtError, [mbRetry, mbCancel], 0)", QMessageBox::Retry, "4"},
      {"MessageDlg('好', mtInformation, [mbOK], 0)", QMessageBox::Ok, "1"},
      {"MessageDlg('没有按钮', mtWarning, 0, 0)", QMessageBox::Ok, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    std::vector<std::string> seen;
    // A modal box blocks Run until it is answered, so the handler is queued before the script
    // starts.
    testutil::OnNextModal<QMessageBox>([&](QMessageBox* box) { Click(box, c.press, seen); });
    EXPECT_EQ(Run(std::string("var R: Variant; begin R := ") + c.call + " end."), c.result);
    // Guards against a result being produced without any box appearing.
    ASSERT_EQ(seen.size(), 1u) << "a box was shown";
  }
  std::vector<std::string> seen;
  testutil::OnNextModal<QMessageBox>([&](QMessageBox* box) { Click(box, QMessageBox::Ok, seen); });
  EXPECT_EQ(Run("var R: Variant; begin ShowMessage('病案号 ' + IntToStr(42)); R := 1 end."), "1");
  EXPECT_EQ(seen, (std::vector<std::string>{"病案号 42"}));
}

// Return yields the typed text and Escape yields InputBox's default. InputQuery writes the text
// into V and reports whether the user accepted.
TEST_F(ScriptDialogsTest, InputAsksAndCancelKeepsTheDefault) {
  auto type = [](const char* text, bool accept) {
    testutil::OnNextModal<QInputDialog>([text, accept](QInputDialog* dialog) {
      ASSERT_NE(dialog, nullptr);
      auto* edit = dialog->findChild<QLineEdit*>();
      ASSERT_NE(edit, nullptr);
      // Selecting first makes the insert replace the default that the dialog shows.
      edit->selectAll();
      edit->insert(QString::fromUtf8(text));  // as an input method commits it
      QTest::keyClick(edit, accept ? Qt::Key_Return : Qt::Key_Escape);
    });
  };
  type("张三", true);
  EXPECT_EQ(Run("var R: Variant; begin R := InputBox('姓名', '病人姓名：', '无') end."), "张三");
  type("李四", false);
  EXPECT_EQ(Run("var R: Variant; begin R := InputBox('姓名', '病人姓名：', '无') end."), "无");
  type("王五", true);
  EXPECT_EQ(Run("var R: Variant; V: String; begin V := 'x'; "
                "if InputQuery('姓名', '病人姓名：', V) then R := V else R := 'no' end."),
            "王五");
}

}  // namespace
