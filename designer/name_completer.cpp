// Name completion in the designer's text editors (see name_completer.h).
#include "designer/name_completer.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <algorithm>

#include "designer/data_tree.h"

namespace designer {

namespace {

// isLetterOrNumber also accepts CJK and other Unicode letters. Any other character, such as '.',
// '"' or a space, ends a word.
bool WordChar(QChar c) {
  return c.isLetterOrNumber() || c == '_';
}

}  // namespace

// The completer is a child of the editor and is destroyed with it. Exactly one of editor_ and
// line_ is set, and the other methods test that pointer to pick the API to use.
TqdrNameCompleter::TqdrNameCompleter(QPlainTextEdit* editor, std::function<QStringList()> names)
    : QObject(editor), editor_(editor), names_(std::move(names)) {
  Setup(editor);
}

TqdrNameCompleter::TqdrNameCompleter(QLineEdit* editor, std::function<QStringList()> names)
    : QObject(editor), line_(editor), names_(std::move(names)) {
  Setup(editor);
}

// A case-insensitively sorted model needs its list sorted the same way, which Complete does each
// time before it sets the list.
void TqdrNameCompleter::Setup(QWidget* editor) {
  widget_ = editor;
  completer_ = new QCompleter(this);
  completer_->setObjectName("nameCompleter");
  completer_->setWidget(widget_);
  completer_->setCompletionMode(QCompleter::PopupCompletion);
  completer_->setCaseSensitivity(Qt::CaseInsensitive);
  completer_->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
  completer_->setModel(new QStringListModel(completer_));
  // Fires when a name is clicked in the popup; keys in the popup are handled in eventFilter
  // instead.
  connect(completer_, qOverload<const QString&>(&QCompleter::activated), this,
          [this](const QString& name) { Insert(name); });
  widget_->installEventFilter(this);
  // Ahead of the completer's own filter: the keys that take a name are
  // handled here (the completer would hand Return to the editor first).
  completer_->popup()->installEventFilter(this);
}

QString TqdrNameCompleter::TextBeforeCursor() const {
  // For a line edit, the text before the cursor is the whole text up to the cursor position. For a
  // text edit, only the cursor's own block (line) counts.
  if (line_) return line_->text().left(line_->cursorPosition());
  const QTextCursor cursor = editor_->textCursor();
  return cursor.block().text().left(cursor.positionInBlock());
}

QRect TqdrNameCompleter::CursorRect() const {
  if (editor_) return editor_->cursorRect();
  // A line edit keeps its cursor rectangle to itself: measure the text.
  const int x =
      line_->fontMetrics().horizontalAdvance(TextBeforeCursor()) + line_->textMargins().left() + 4;
  return QRect(std::min(x, line_->width() - 8), 0, 1, line_->height());
}

QString TqdrNameCompleter::WordBeforeCursor() const {
  const QString line = TextBeforeCursor();
  // The scan runs backwards over word characters. In "x + Sum" with the cursor at the end the word
  // is "Sum"; right after a space it is empty, and every name matches.
  int start = static_cast<int>(line.size());
  while (start > 0 && WordChar(line[start - 1])) --start;
  return line.mid(start);
}

bool TqdrNameCompleter::Complete() {
  // The names are asked for again on every call, then duplicates are dropped and the list is
  // sorted case-insensitively to suit the model sorting chosen in Setup.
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
  // The first match is selected, so Enter or Tab takes it without an arrow key.
  popup->setCurrentIndex(completer_->completionModel()->index(0, 0));
  QRect at = CursorRect();
  // The popup is made wide enough for the longest name plus a vertical scroll bar and 8 pixels.
  at.setWidth(popup->sizeHintForColumn(0) + popup->verticalScrollBar()->sizeHint().width() + 8);
  completer_->complete(at);
  return true;
}

void TqdrNameCompleter::Insert(const QString& name) {
  // The word typed so far is replaced, not extended: with "su" typed, choosing "SUM" leaves "SUM",
  // not "suSUM".
  const int typed = static_cast<int>(WordBeforeCursor().size());
  if (line_) {
    const int end = line_->cursorPosition();
    line_->setSelection(end - typed, typed);
    line_->insert(name);
    return;
  }
  QTextCursor cursor = editor_->textCursor();
  // The edit block makes the removal and the insertion a single undo step in the text editor.
  cursor.beginEditBlock();
  cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, typed);
  cursor.insertText(name);
  cursor.endEditBlock();
  editor_->setTextCursor(cursor);
}

// Only key presses are looked at. The popup's own keys are handled first, then Ctrl+Space in the
// editor; everything else passes through.
bool TqdrNameCompleter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  QAbstractItemView* popup = completer_->popup();
  if (watched == popup) {
    switch (key->key()) {
      case Qt::Key_Enter:
      case Qt::Key_Return:
      // The chosen name is inserted after the popup is hidden, and the key is consumed so the
      // editor gets no newline or tab.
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
  // Ctrl+Space is consumed, so no space is typed into the editor.
  if (watched == widget_ && key->key() == Qt::Key_Space &&
      (key->modifiers() & Qt::ControlModifier)) {
    Complete();
    return true;
  }
  return false;
}

QStringList ExpressionNames(const TqdrDataTree& tree) {
  QStringList names;
  // QTreeWidgetItemIterator needs a non-const tree; the walk only reads the items.
  for (QTreeWidgetItemIterator it(const_cast<TqdrDataTree*>(&tree)); *it; ++it) {
    QString insert = TqdrDataTree::InsertText(*it);
    // Insert texts wrapped in square brackets lose them, so "[Date]" offers "Date". Items without
    // an insert text offer nothing.
    if (insert.startsWith('[') && insert.endsWith(']')) insert = insert.mid(1, insert.size() - 2);
    if (!insert.isEmpty()) names << insert;
  }
  return names;
}

}  // namespace designer
