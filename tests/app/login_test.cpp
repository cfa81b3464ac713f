// Login flows against a real SQLite file, driven through the window's controls.
#include "app/login_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "demo_fixture.h"
#include "recording_ui.h"

namespace {

using Texts = std::vector<std::string>;

// Each test gets the demo database from DemoDatabaseTest and builds its own login window on it.
// The tests read the message boxes the window raised from ui_, and queue answers for yes/no
// questions in ui_.answers, so no dialog ever waits for a real click.
class LoginTest : public DemoDatabaseTest {
 protected:
  // Types the entries and presses the OK button; returns the messages it showed.
  Texts Try(app::TfrmLogin& w, const std::string& user, const std::string& password) {
    // Clearing first makes the returned list hold only the messages raised by this one attempt, so
    // each step of a multi-step case is compared on its own.
    ui_.boxes.clear();
    // setText: QTest can only type ASCII keys.
    w.edtUser()->setText(QString::fromStdString(user));
    w.edtPasswd()->setText(QString::fromStdString(password));
    // The click runs the OK handler before it returns, so any boxes it raised are already in ui_
    // when Texts() is read next.
    QTest::mouseClick(w.BtnOK(), Qt::LeftButton);
    return ui_.Texts();
  }

  // As a fixture member it is built before each test body's window and is destroyed after it, so
  // every box the window raises during the test lands here.
  RecordingUi ui_;
};

// Title and default user name are checked on the freshly built window. The open session, the
// parameter loaded at index 13 and the absence of any box are checked only after show().
TEST_F(LoginTest, OpensTheSessionAndLoadsParametersWhenShown) {
  app::TfrmLogin w;
  EXPECT_EQ(w.windowTitle().toStdString(), "正在登录-->出院病人调查表");
  EXPECT_EQ(w.edtUser()->text().toStdString(), "chief");
  w.show();
  EXPECT_TRUE(app::DataModule().DBHis.Connected());
  EXPECT_EQ(app::Globals().DictionaryDefaults[13], "20");
  EXPECT_TRUE(ui_.boxes.empty());
}

// Table-driven: each case gets a freshly set up demo database, optional setup SQL, a new shown
// window, and then a sequence of login attempts. Each attempt has its exact expected messages, and
// the LoginOK and TerminateRequested flags are checked at the end.
TEST_F(LoginTest, Flows) {
  // One attempt: the user and password to put in the entries and the exact list of message texts
  // it must raise; an empty list means no box at all.
  struct Step {
    std::string user, password;
    Texts messages;
  };
  // setupSql is null when the demo rows are used as they are. Otherwise it runs on the reset
  // database before the window is built, for example deleting the CHIEF employee row so that user
  // becomes unknown.
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool loggedIn;
    bool terminated;
    const char* setupSql;
  } cases[] = {
      {"empty user", {{"  ", "x", {"请输入用户名（胸卡号）！"}}}, false, false, nullptr},
      {"no permission", {{"SF001", "sf001", {"该员工无权操作该系统！"}}}, false, false, nullptr},
      {"wrong twice then right",
       {{"BA001", "x", {"密码错误!"}}, {"BA001", "y", {"密码错误!"}}, {"BA001", "1234", {}}}, true, false, nullptr},
      {"three wrong",
       {{"BA001", "x", {"密码错误!"}}, {"BA001", "y", {"密码错误!"}}, {"BA001", "z", {"三次登录不成功,退出系统!"}}},
       false, true, nullptr},
      {"refusals do not count as attempts",
       {{"BA001", "x", {"密码错误!"}}, {"SF001", "x", {"该员工无权操作该系统！"}}, {"BA001", "y", {"密码错误!"}},
        {"BA001", "1234", {}}},
       true, false, nullptr},
      {"third attempt unknown user gives both messages",
       {{"BA001", "x", {"密码错误!"}}, {"BA001", "y", {"密码错误!"}},
        {"chief", "chief", {"三次登录不成功,退出系统!", "无此用户"}}},
       false, true, "DELETE FROM XT_YGBM00 WHERE XKH000 = 'CHIEF'"},
      {"unknown master user before the third attempt", {{"chief", "chief", {"无此用户"}}}, false, false,
       "DELETE FROM XT_YGBM00 WHERE XKH000 = 'CHIEF'"},
      {"CHIEF skips the permission statement", {{"chief", "chief", {}}}, true, false,
       "DELETE FROM XT_YHZB00 WHERE YGBH00 = 1"},
      {"blank stored password never logs in", {{"KONG01", "", {"密码有误！"}}, {"KONG01", "x", {"密码有误！"}}},
       false, false, nullptr},
      {"password that decodes to empty", {{"NOPW01", "", {}}}, true, false, nullptr},
      {"badge compares without case", {{"ba001", "1234", {}}}, true, false, nullptr},
      {"stored lower-case badge", {{"BA006", "yangsf", {}}}, true, false, nullptr},
      {"password compares with case", {{"BA003", "ba003!", {"密码错误!"}}}, false, false, nullptr},
      {"apostrophe in badge is data, not SQL", {{"x' OR '1'='1", "", {"该员工无权操作该系统！"}}}, false, false,
       nullptr},
  };
  // Worked trace of "refusals do not count as attempts": a wrong password for BA001 is failure
  // one, and SF001's no-permission refusal adds none. A second wrong password is failure two, so
  // the fourth step with 1234 still logs in, whereas "three wrong" ends the program on its third
  // step.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Called by hand so that every case, not only the first, starts from a fresh demo database;
    // TearDown at the end of the loop body pairs with it.
    SetUp();
    // Runs after the reset, so the deletion hits this case's database, and before the window
    // exists, so its login already sees the change.
    if (c.setupSql) Exec(c.setupSql);
    app::TfrmLogin w;
    w.show();
    // The user name is streamed with a failure because the steps of one case share a single
    // SCOPED_TRACE label.
    for (const Step& s : c.steps) EXPECT_EQ(Try(w, s.user, s.password), s.messages) << s.user;
    // Both flags are read from the shared globals after the last step, so they show only the
    // case's final state.
    EXPECT_EQ(app::Globals().LoginOK, c.loggedIn);
    EXPECT_EQ(app::Globals().TerminateRequested, c.terminated);
    TearDown();
  }
}

// A successful login trims spaces around both entries and upper-cases the badge, so " ba004 " is
// stored as "BA004" and " 密码 " as its inner two characters. It also fills the session globals from
// the employee and hospital rows, and the dialog ends Accepted.
TEST_F(LoginTest, SuccessRecordsTheSession) {
  app::TfrmLogin w;
  w.show();
  EXPECT_TRUE(Try(w, " ba004 ", " 密码 ").empty());
  const app::HisGlobals& g = app::Globals();
  EXPECT_TRUE(g.LoginOK);
  EXPECT_EQ(g.UserBadgeNo, "BA004");
  EXPECT_EQ(g.UserPassword, "密码");
  EXPECT_EQ(g.OperatorName, "郑丽娟");
  EXPECT_EQ(g.EmployeeNo, 5);
  EXPECT_EQ(g.BadgeNo, "BA004");
  EXPECT_EQ(g.GroupCode, "00");
  EXPECT_EQ(g.GroupLevel, "1");
  EXPECT_EQ(g.HospitalName, "测试医院");
  EXPECT_EQ(g.HospitalID, "350100001");
  EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(LoginTest, KeysMoveFocusAndEscapeAsks) {
  app::TfrmLogin w;
  w.show();
  // hasFocus() is true only inside the active window, so the focus checks below need the window
  // made active first.
  QApplication::setActiveWindow(&w);
  w.edtUser()->setFocus();
  // Return in the user box acts like Tab: focus goes to the password box, and a second Return goes
  // on to OK.
  QTest::keyClick(w.edtUser(), Qt::Key_Return);
  EXPECT_TRUE(w.edtPasswd()->hasFocus());
  QTest::keyClick(w.edtPasswd(), Qt::Key_Return);
  EXPECT_TRUE(w.BtnOK()->hasFocus());
  // A single queued No answers the Escape question, so the window stays and TerminateRequested
  // stays false.
  ui_.answers = {app::MessageAnswer::No};
  QTest::keyClick(w.edtPasswd(), Qt::Key_Escape);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, "真的要退出该系统吗?");
  EXPECT_EQ(ui_.boxes[0].caption, "退出系统");
  EXPECT_FALSE(app::Globals().TerminateRequested);
  ui_.answers = {app::MessageAnswer::Yes};
  // This Escape goes to the window itself, not to the password box, showing that the key is
  // handled for the whole window.
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_TRUE(app::Globals().TerminateRequested);
}

// The exit button asks with its own text and caption, without an icon. After No the whole user
// name is selected, so the next typing replaces it; after Yes the program is asked to end, with no
// login recorded.
TEST_F(LoginTest, ExitButtonAsksAndKeepsTheWindowOnNo) {
  app::TfrmLogin w;
  w.show();
  ui_.answers = {app::MessageAnswer::No};
  QTest::mouseClick(w.BtnExit(), Qt::LeftButton);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, "    要退出该系统吗?   ");
  EXPECT_EQ(ui_.boxes[0].caption, "确认");
  EXPECT_EQ(ui_.boxes[0].icon, app::MessageIcon::None);
  EXPECT_FALSE(app::Globals().TerminateRequested);
  // Equal selected text and text means the entire user entry is selected.
  EXPECT_EQ(w.edtUser()->selectedText(), w.edtUser()->text());
  ui_.answers = {app::MessageAnswer::Yes};
  QTest::mouseClick(w.BtnExit(), Qt::LeftButton);
  EXPECT_TRUE(app::Globals().TerminateRequested);
  EXPECT_FALSE(app::Globals().LoginOK);
}

// After a wrong password the box is selected: the clerk's next typing
// replaces it, so the right password logs in.
TEST_F(LoginTest, WrongPasswordIsReplacedByTheNextTyping) {
  app::TfrmLogin w;
  w.show();
  QApplication::setActiveWindow(&w);
  w.edtUser()->setText("BA001");
  w.edtPasswd()->setFocus();
  // One digit more than the demo password 1234 used in the flows table, so this attempt fails.
  QTest::keyClicks(w.edtPasswd(), "12345");
  // Return moves focus from the password box to OK, and Return on the focused OK button presses
  // it.
  QTest::keyClick(w.edtPasswd(), Qt::Key_Return);
  QTest::keyClick(w.BtnOK(), Qt::Key_Return);
  EXPECT_EQ(ui_.Texts(), Texts{"密码错误!"});
  // After the error, focus returns to the password box with its text selected.
  EXPECT_TRUE(w.edtPasswd()->hasFocus());
  QTest::keyClicks(w.edtPasswd(), "1234");
  // The box holds only the new digits: the selection made after the error was replaced, not
  // appended to.
  EXPECT_EQ(w.edtPasswd()->text(), "1234");
  QTest::keyClick(w.edtPasswd(), Qt::Key_Return);
  QTest::keyClick(w.BtnOK(), Qt::Key_Return);
  // ui_ was not cleared, so an unchanged list proves the correct password raised no further box.
  EXPECT_EQ(ui_.Texts(), Texts{"密码错误!"});
  EXPECT_TRUE(app::Globals().LoginOK);
}

// Return on the focused exit button acts as a click and asks the exit question; the queued No
// keeps the window.
TEST_F(LoginTest, EnterOnTheExitButtonAsks) {
  app::TfrmLogin w;
  w.show();
  QApplication::setActiveWindow(&w);
  w.BtnExit()->setFocus();
  ui_.answers = {app::MessageAnswer::No};
  QTest::keyClick(w.BtnExit(), Qt::Key_Return);
  EXPECT_EQ(ui_.Texts(), Texts{"    要退出该系统吗?   "});
}

// The echo counts characters, not bytes: two Chinese characters plus one digit show as exactly
// three stars.
TEST_F(LoginTest, PasswordEchoesStars) {
  app::TfrmLogin w;
  w.edtPasswd()->setText(QString::fromUtf8("密码1"));
  EXPECT_EQ(w.edtPasswd()->displayText().toStdString(), "***");
}

// The database name points at a file the test folder does not hold, so opening fails on show().
// The single box starts with the connection-failure text, and the program is asked to end.
TEST_F(LoginTest, ConnectionFailureEndsTheProgram) {
  app::Globals().Connection.DatabaseName = dir_.filePath("missing.db").toStdString();
  app::TfrmLogin w;
  w.show();
  ASSERT_EQ(ui_.boxes.size(), 1u);
  // rfind with position 0 tests for a prefix, leaving room for further error text after the fixed
  // message.
  EXPECT_EQ(ui_.boxes[0].text.rfind("数据库连接失败！", 0), 0u) << ui_.boxes[0].text;
  EXPECT_TRUE(app::Globals().TerminateRequested);
}

}  // namespace
