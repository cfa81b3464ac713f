/*
 * Serves the script engine's message and input dialogs as Qt modal dialogs placed over the active
 * window. NewScriptDialogs hands out a WindowDialogHost; each call builds, runs and discards its
 * own dialog, so no state is kept between calls. MessageDlg turns a bit set of buttons into
 * message box buttons and maps the pressed button back to the script's modal result numbers.
 */
#include "preview/script_dialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

#include "script/dialogs_module.h"

namespace engine {

namespace {

// Modal results as the script's constants name them.
constexpr int mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
              mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10;

QString Text(const std::string& text) {
  // Converts with an explicit length, so an embedded NUL byte does not cut the text short.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

class WindowDialogHost : public sq::TsqDialogHost {
 public:
  void ShowMessage(const std::string& text) override {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), Text(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
  }

  int MessageDlg(const std::string& msg, int dlgType, int buttons) override {
    // dlgType 0 to 4 picks an icon; any other value shows none.
    static constexpr QMessageBox::Icon kIcons[] = {QMessageBox::Warning, QMessageBox::Critical,
                                                   QMessageBox::Information,
                                                   QMessageBox::Question, QMessageBox::NoIcon};
    QMessageBox box(dlgType >= 0 && dlgType < 5 ? kIcons[dlgType] : QMessageBox::NoIcon,
                    QApplication::applicationDisplayName(), Text(msg), QMessageBox::NoButton,
                    QApplication::activeWindow());
    // Members of TMsgDlgButtons in their order, with the result each gives.
    struct Choice {
      QMessageBox::StandardButton button;
      int result;
    };
    static constexpr Choice kChoices[] = {
        {QMessageBox::Yes, mrYes},          {QMessageBox::No, mrNo},
        {QMessageBox::Ok, mrOk},            {QMessageBox::Cancel, mrCancel},
        {QMessageBox::Abort, mrAbort},      {QMessageBox::Retry, mrRetry},
        {QMessageBox::Ignore, mrIgnore},    {QMessageBox::NoButton, mrAll},
        {QMessageBox::NoToAll, mrNoToAll},  {QMessageBox::YesToAll, mrYesToAll},
        {QMessageBox::Help, 0}};
    // Bit 7 has no standard button of its own (its entry is NoButton), so it is added as a custom
    // button and remembered in order to recognise its click.
    QAbstractButton* all = nullptr;
    // Bit n selects kChoices[n]; for example buttons = 3 (bits 0 and 1) gives Yes and No, and bits
    // above 10 are ignored.
    for (int bit = 0; bit < 11; ++bit) {
      if (!(buttons & (1 << bit))) continue;
      if (bit == 7)
        all = box.addButton(QStringLiteral("全部"), QMessageBox::AcceptRole);
      else
        box.addButton(kChoices[bit].button);
    }
    // An empty set, such as buttons = 0, still gets OK so the box can be closed.
    if (box.buttons().isEmpty()) box.addButton(QMessageBox::Ok);
    box.exec();
    // Checked first, because a custom button has no standard button and would otherwise fall
    // through to mrCancel.
    if (box.clickedButton() && box.clickedButton() == all) return mrAll;
    const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
    for (const Choice& c : kChoices)
      if (c.button == pressed && pressed != QMessageBox::NoButton) return c.result;
    return mrCancel;  // closed without a button
  }

  bool InputQuery(const std::string& caption, const std::string& prompt,
                  std::string& value) override {
    bool ok = false;
    const QString typed = QInputDialog::getText(QApplication::activeWindow(), Text(caption),
                                                Text(prompt), QLineEdit::Normal, Text(value), &ok);
    // When the dialog is cancelled, `value` keeps what it held.
    if (ok) value = typed.toUtf8().toStdString();
    return ok;
  }
};

}  // namespace

std::shared_ptr<sq::TsqDialogHost> NewScriptDialogs() {
  return std::make_shared<WindowDialogHost>();
}

}  // namespace engine
