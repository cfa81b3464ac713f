// The message helpers' boxes over QMessageBox and the detail dialog.
#include "app/message_boxes.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include "app/message_dialog.h"
#include "app/messages.h"

namespace app {

namespace {

// A box sized to a short text would cut its own caption in the title bar:
// keep it wide enough for the caption and the title bar's buttons.
void KeepCaptionVisible(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  const int wide = QFontMetrics(box.font()).horizontalAdvance(box.windowTitle()) + kTitleBarExtra;
  grid->addItem(new QSpacerItem(wide, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                grid->rowCount(), 0, 1, grid->columnCount());
}

class QtMessageUi : public MessageUi {
 public:
  MessageAnswer Box(const MessageRequest& r) override {
    QMessageBox box;
    box.setWindowTitle(QString::fromUtf8(r.caption));
    box.setText(QString::fromUtf8(r.text));
    switch (r.icon) {
      case MessageIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
      case MessageIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
      case MessageIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
      case MessageIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
      case MessageIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    if (r.buttons == MessageButtons::Ok) {
      box.setStandardButtons(QMessageBox::Ok);
      KeepCaptionVisible(box);  // last: icon and buttons rebuild the layout
      box.exec();
      return MessageAnswer::Ok;
    }
    QPushButton* yes = box.addButton(QString::fromUtf8("是(&Y)"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QString::fromUtf8("否(&N)"), QMessageBox::NoRole);
    box.setDefaultButton(r.defaultNo ? no : yes);
    box.setEscapeButton(no);
    KeepCaptionVisible(box);
    box.exec();
    return box.clickedButton() == yes ? MessageAnswer::Yes : MessageAnswer::No;
  }

  void Detail(const std::string& caption, const std::string& shortText,
              const std::string& details) override {
    TfrmMessage dialog;
    dialog.setWindowTitle(QString::fromUtf8(caption));
    dialog.SetTexts(shortText, details);
    dialog.exec();
  }
};

}  // namespace

void InstallWindowMessageUi() {
  static QtMessageUi ui;
  SetProgramMessageUi(&ui);
}

}  // namespace app
