// Name completion in the designer's text editors (see name_completer.h).
#include "designer/name_completer.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextBlock>
#include <QTimer>

namespace designer {

namespace {

bool WordChar(QChar c) {
  return c.isLetterOrNumber() || c == '_';
}

}  // namespace

TqdrNameCompleter::TqdrNameCompleter(QPlainTextEdit* editor, std::function<QStringList()> names)
    : QObject(editor), editor_(editor), names_(std::move(names)) {
  completer_ = new QCompleter(this);
  completer_->setObjectName("nameCompleter");
  completer_->setWidget(editor_);
  completer_->setCompletionMode(QCompleter::PopupCompletion);
  completer_->setCaseSensitivity(Qt::CaseInsensitive);
  completer_->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
  completer_->setModel(new QStringListModel(completer_));
  connect(completer_, qOverload<const QString&>(&QCompleter::activated), this,
          [this](const QString& name) { Insert(name); });
  editor_->installEventFilter(this);
  // Ahead of the completer's own filter: the keys that take a name are
  // handled here (the completer would hand Return to the editor first).
  completer_->popup()->installEventFilter(this);
}

QString TqdrNameCompleter::WordBeforeCursor() const {
  const QTextCursor cursor = editor_->textCursor();
  const QString line = cursor.block().text();
  int start = cursor.positionInBlock();
  const int end = start;
  while (start > 0 && WordChar(line[start - 1])) --start;
  return line.mid(start, end - start);
}

bool TqdrNameCompleter::Complete() {
  QStringList names = names_ ? names_() : QStringList();
  names.removeDuplicates();
  names.sort(Qt::CaseInsensitive);
  static_cast<QStringListModel*>(completer_->model())->setStringList(names);
  completer_->setCompletionPrefix(WordBeforeCursor());
  if (completer_->completionCount() == 0) {
    completer_->popup()->hide();
    return false;
  }
  QAbstractItemView* popup = completer_->popup();
  popup->setCurrentIndex(completer_->completionModel()->index(0, 0));
  QRect at = editor_->cursorRect();
  at.setWidth(popup->sizeHintForColumn(0) + popup->verticalScrollBar()->sizeHint().width() + 8);
  completer_->complete(at);
  return true;
}

void TqdrNameCompleter::Insert(const QString& name) {
  QTextCursor cursor = editor_->textCursor();
  const int typed = WordBeforeCursor().size();
  cursor.beginEditBlock();
  cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, typed);
  cursor.insertText(name);
  cursor.endEditBlock();
  editor_->setTextCursor(cursor);
}

bool TqdrNameCompleter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  QAbstractItemView* popup = completer_->popup();
  if (watched == popup) {
    switch (key->key()) {
      case Qt::Key_Enter:
      case Qt::Key_Return:
      case Qt::Key_Tab: {
        const QModelIndex chosen = popup->currentIndex();
        popup->hide();
        if (chosen.isValid()) Insert(chosen.data().toString());
        return true;
      }
      case Qt::Key_Escape:
        popup->hide();
        return true;
      default:
        // The completer hands the key to the editor; the list follows it.
        QTimer::singleShot(0, this, [this] {
          if (completer_->popup()->isVisible()) Complete();
        });
        return false;
    }
  }
  if (watched == editor_ && key->key() == Qt::Key_Space &&
      (key->modifiers() & Qt::ControlModifier)) {
    Complete();
    return true;
  }
  return false;
}

}  // namespace designer
