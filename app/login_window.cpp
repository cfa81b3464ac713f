// Login window behaviour. User input is bound as a statement parameter, never
// pasted into the statement text.
#include "app/login_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <utility>

#include "app/clerk_settings.h"
#include "app/data_module.h"
#include "app/guarded_call.h"
#include "app/his_globals.h"
#include "app/login_check.h"
#include "app/messages.h"
#include "app/password.h"
#include "app/system_parameters.h"
#include "core/text_util.h"

namespace app {

namespace {
std::string Text(const QLineEdit* e) {
  return e->text().toUtf8().toStdString();
}
}  // namespace

// EnsureServerRunning runs here, before the dialog is shown. The database connection and the
// loading of system parameters wait for the first showEvent.
TfrmLogin::TfrmLogin(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("系统友好登录"));
  setFixedSize(348, 139);
  QFont f(QString::fromUtf8("宋体"));
  f.setPixelSize(12);
  setFont(f);

  image1_ = new QLabel(this);
  image1_->setGeometry(12, 36, 48, 48);
  image1_->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(48, 48));
  rxLabel3_ = new QLabel(QString::fromUtf8("请输入有效的用户名与口令"), this);
  rxLabel3_->setGeometry(72, 8, 260, 20);
  QFont bold = rxLabel3_->font();
  bold.setBold(true);
  rxLabel3_->setFont(bold);
  rxLabel1_ = new QLabel(QString::fromUtf8("用户名"), this);
  rxLabel1_->setGeometry(72, 40, 56, 20);
  rxLabel2_ = new QLabel(QString::fromUtf8("口  令"), this);
  rxLabel2_->setGeometry(72, 70, 56, 20);
  edtUser_ = new QLineEdit(this);
  edtUser_->setGeometry(132, 38, 200, 22);
  // The badge number of the last login on this account, else the master user.
  const std::string last = LastBadgeNo();
  // When no badge number has been saved, the master user's name is shown in lower case.
  edtUser_->setText(QString::fromStdString(last.empty() ? core::LowerCase(kMasterUser) : last));
  edtPasswd_ = new QLineEdit(this);
  edtPasswd_->setGeometry(132, 68, 200, 22);
  edtPasswd_->setEchoMode(QLineEdit::Password);
  edtPasswd_->setStyleSheet("lineedit-password-character: 42;");  // "*", not the style's dot
  btnOK_ = new QPushButton(QString::fromUtf8("确定(&Y)"), this);
  btnOK_->setGeometry(150, 104, 80, 26);
  // Both buttons have auto-default turned off, so QDialog never presses one on Enter; eventFilter
  // routes Enter instead.
  btnOK_->setAutoDefault(false);
  btnExit_ = new QPushButton(QString::fromUtf8("退出(&X)"), this);
  btnExit_->setGeometry(244, 104, 80, 26);
  btnExit_->setAutoDefault(false);
  setTabOrder(edtUser_, edtPasswd_);
  setTabOrder(edtPasswd_, btnOK_);
  setTabOrder(btnOK_, btnExit_);
  edtUser_->installEventFilter(this);
  edtPasswd_->installEventFilter(this);
  btnOK_->installEventFilter(this);
  btnExit_->installEventFilter(this);
  connect(btnOK_, &QPushButton::clicked, this, [this] { GuardedCall([this] { BtnOKClick(); }); });
  connect(btnExit_, &QPushButton::clicked, this,
          [this] { GuardedCall([this] { BtnExitClick(); }); });

  setWindowTitle(QString::fromUtf8("正在登录-->出院病人调查表"));
  EnsureServerRunning();
  edtUser_->setFocus();
  edtUser_->selectAll();
}

void TfrmLogin::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Runs only on the first show, so hiding and showing the dialog again does not reconnect.
  if (shownOnce_) return;
  shownOnce_ = true;
  attempts_ = 0;
  // ConnectDatabase has already shown its message and asked the application to end, so the dialog
  // only rejects.
  if (!ConnectDatabase()) {
    reject();
    return;
  }
  try {
    LoadSystemParameters();
  } catch (...) {
    // Keeps the exception instead of letting it leave the event handler; RethrowStartupError
    // raises it later.
    startupError_ = std::current_exception();
    reject();
  }
}

void TfrmLogin::RethrowStartupError() {
  // std::exchange clears the stored error, so a second call raises nothing.
  if (startupError_) std::rethrow_exception(std::exchange(startupError_, nullptr));
}

void TfrmLogin::Terminate() {
  RequestTerminate();
  reject();
}

// From any of the four controls, Escape goes to keyPressEvent for the quit question. Enter moves
// from the user name to the password and then to OK, and on a button it runs that button's
// handler.
bool TfrmLogin::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      keyPressEvent(key);
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (watched == edtUser_) {
        edtPasswd_->setFocus();
        return true;
      }
      if (watched == edtPasswd_) {
        btnOK_->setFocus();
        return true;
      }
      if (watched == btnOK_) {
        GuardedCall([this] { BtnOKClick(); });
        return true;
      }
      if (watched == btnExit_) {
        GuardedCall([this] { BtnExitClick(); });
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmLogin::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (ConfirmBox("真的要退出该系统吗?", "退出系统")) Terminate();
    return;
  }
  // Enter is swallowed so QDialog's default-button handling never accepts or rejects the dialog.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;  // no default button
  QDialog::keyPressEvent(event);
}

bool TfrmLogin::CheckPermission() {
  // Checks permission on the trimmed, upper-cased badge number, the same form later stored in
  // UserBadgeNo.
  if (HasSystemPermission(core::UpperCase(core::Trim(Text(edtUser_))))) return true;
  ShowErrorBox("该员工无权操作该系统！");
  return false;
}

void TfrmLogin::BtnOKClick() {
  HisGlobals& g = Globals();
  g.LoginOK = false;
  // A blank user name and a refused permission return before attempts_ is raised, so neither
  // counts as an attempt.
  if (core::TrimView(Text(edtUser_)).empty()) {
    ShowErrorBox("请输入用户名（胸卡号）！");
    edtUser_->setFocus();
    return;
  }
  if (!CheckPermission()) return;
  ++attempts_;
  g.UserPassword = core::Trim(Text(edtPasswd_));
  g.UserBadgeNo = core::UpperCase(core::Trim(Text(edtUser_)));

  if (!FindEmployee(g.UserBadgeNo)) {
    // On the third counted attempt, the three-failures box is shown, then the no-such-user box,
    // and the program ends.
    bool last = attempts_ >= 3;
    if (last) ShowErrorBox("三次登录不成功,退出系统!");
    ShowErrorBox("无此用户");
    if (last) {
      Terminate();
      return;
    }
    edtUser_->setFocus();
    edtUser_->selectAll();
    return;
  }
  // FindEmployee left the employee's row in qryGeneral, and the stored password is read from it.
  std::string stored = core::Trim(DataModule().qryGeneral.FieldByName("DLMM00").AsString());
  // This branch returns before the three-attempt check, so an empty stored password never ends the
  // program.
  if (stored.empty()) {
    g.LoginOK = false;
    ShowErrorBox("密码有误！");
    edtPasswd_->setFocus();
    edtPasswd_->selectAll();
    return;
  }
  // The decoded stored password is compared with the trimmed typed text. On a match the session
  // info is loaded, the badge number is kept for the next login, and the dialog accepts.
  if (DecodePassword(stored) == g.UserPassword) {
    g.LoginOK = true;
    LoadSessionInfo();
    SetLastBadgeNo(g.UserBadgeNo);
    accept();
    return;
  }
  // Example: attempts_ reaches 3 on the third counted try, so a third wrong password ends the
  // program instead of asking again.
  if (attempts_ >= 3) {
    ShowErrorBox("三次登录不成功,退出系统!");
    Terminate();
    return;
  }
  ShowErrorBox("密码错误!");
  // Typing replaces the wrong password instead of adding to it.
  edtPasswd_->setFocus();
  edtPasswd_->selectAll();
}

// The qualified name calls the free function in app; an unqualified call would name this member
// itself.
void TfrmLogin::LoadSessionInfo() {
  app::LoadSessionInfo();
}

// Answering No returns focus to the user name with its text selected.
void TfrmLogin::BtnExitClick() {
  MessageRequest r;
  r.text = "    要退出该系统吗?   ";
  r.caption = "确认";
  r.buttons = MessageButtons::YesNo;
  if (MessageBox(r) == MessageAnswer::Yes) {
    Globals().LoginOK = false;
    Terminate();
    return;
  }
  edtUser_->setFocus();
  edtUser_->selectAll();
}

}  // namespace app
