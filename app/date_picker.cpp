// Date field with whole-text typing and a drop-down calendar.
#include "app/date_picker.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

namespace {
constexpr const char* kFormat = "yyyy.MM.dd";
constexpr const char* kHint = "请按 2026.12.31 或 20261231 的样式输入日期";
}  // namespace

// Tries the eight-digit form first, then the separated form. A text that matches neither, or whose
// year falls outside 1900–2999, gives an invalid QDate. Example: " 2026年3月5日 " trims to
// "2026年3月5日", fails the compact pattern, matches the separated one with 2026, 3 and 5, and
// returns 5 March 2026.
QDate ParseTypedDate(const QString& typed) {
  const QString text = typed.trimmed();
  int y = 0, m = 0, d = 0;
  static const QRegularExpression compact("^(\\d{4})(\\d{2})(\\d{2})$");
  // Year, month and day with one separator each; a closing 日 is allowed.
  static const QRegularExpression separated(
      "^(\\d{4})\\s*[.\\-/年\\s]\\s*(\\d{1,2})\\s*[.\\-/月\\s]\\s*(\\d{1,2})\\s*日?$");
  QRegularExpressionMatch match = compact.match(text);
  if (!match.hasMatch()) match = separated.match(text);
  if (!match.hasMatch()) return {};
  y = match.captured(1).toInt();
  m = match.captured(2).toInt();
  d = match.captured(3).toInt();
  if (y < 1900 || y > 2999) return {};
  return QDate(y, m, d);  // invalid for 2026.02.30 and the like
}

// Every change to the text ends in Commit or setDate. Finishing an edit commits it, typing clears
// the error mark, and the button opens the calendar. The field starts on today's date.
TDatePicker::TDatePicker(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  edit_ = new QLineEdit(this);
  edit_->setMaxLength(32);
  edit_->setToolTip(QString::fromUtf8(kHint));
  button_ = new QToolButton(this);
  button_->setArrowType(Qt::DownArrow);
  button_->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(edit_, 1);
  layout->addWidget(button_);
  setFocusProxy(edit_);
  setFocusPolicy(Qt::StrongFocus);
  edit_->installEventFilter(this);
  connect(edit_, &QLineEdit::editingFinished, this, [this] { Commit(); });
  // Any keystroke clears the error colouring at once; the text is judged again only when editing
  // finishes.
  connect(edit_, &QLineEdit::textEdited, this, [this] { MarkValid(true); });
  connect(button_, &QToolButton::clicked, this, [this] { ShowCalendar(); });
  setDate(QDate::currentDate());
}

void TDatePicker::setDate(const QDate& date) {
  // Invalid dates are dropped here, so date_ only ever holds an accepted date.
  if (!date.isValid()) return;
  date_ = date;
  ShowDate();
}

void TDatePicker::ShowDate() {
  edit_->setText(date_.toString(kFormat));
  MarkValid(true);
}

// On a bad text, date_ keeps the last accepted value and only the colouring and tooltip change.
bool TDatePicker::Commit() {
  const QDate typed = ParseTypedDate(edit_->text());
  if (!typed.isValid()) {
    MarkValid(false);
    return false;
  }
  setDate(typed);
  return true;
}

void TDatePicker::MarkValid(bool valid) {
  // Returns early when the state is unchanged, so the style sheet and tooltip are not reset on
  // every keystroke.
  if (valid == valid_) return;
  valid_ = valid;
  edit_->setStyleSheet(valid ? QString() : QStringLiteral("QLineEdit { color: #c00000; background: #ffe8e8; }"));
  edit_->setToolTip(valid ? QString::fromUtf8(kHint)
                          : QString::fromUtf8("不是有效的日期。") + QString::fromUtf8(kHint));
}

void TDatePicker::ShowCalendar() {
  // The popup and its calendar are built on first use and then reused, so the two connections are
  // made only once.
  if (!popup_) {
    popup_ = new QWidget(this, Qt::Popup);
    auto* layout = new QVBoxLayout(popup_);
    layout->setContentsMargins(0, 0, 0, 0);
    calendar_ = new QCalendarWidget(popup_);
    layout->addWidget(calendar_);
    connect(calendar_, &QCalendarWidget::activated, this, [this](QDate d) {
      setDate(d);
      popup_->hide();
      edit_->setFocus();
    });
    connect(calendar_, &QCalendarWidget::clicked, this, [this](QDate d) {
      setDate(d);
      popup_->hide();
      edit_->setFocus();
    });
  }
  // Commits first so the calendar opens on a date the clerk has just typed; if the text is no
  // date, it opens on the last accepted one.
  Commit();
  calendar_->setSelectedDate(date_);
  popup_->adjustSize();
  // Places the popup directly under the field, with the left edges aligned.
  popup_->move(mapToGlobal(QPoint(0, height())));
  popup_->show();
  calendar_->setFocus();
}

bool TDatePicker::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool alt = key->modifiers() & Qt::AltModifier;
    if (key->key() == Qt::Key_F4 || (alt && key->key() == Qt::Key_Down)) {
      ShowCalendar();
      return true;
    }
    // Up and Down are consumed even when the text is no date, so the line edit never handles them
    // itself. Example: with "20261231" typed, Up commits 2026.12.31 and then shows 2027.01.01.
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
      // A day forward or back from what is typed, when that is a date.
      if (Commit()) setDate(date_.addDays(key->key() == Qt::Key_Up ? 1 : -1));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace app
