// Completion of names in a text editor (the code tab, the memo text) or a
// one-line edit (a highlight condition, a variable's expression): Ctrl+Space
// offers the names that start with the word before the cursor; Enter or Tab
// takes the one chosen in place of that word.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QCompleter;
class QLineEdit;
class QRect;
class QWidget;
class QPlainTextEdit;

namespace designer {

class TqdrNameCompleter : public QObject {
 public:
  // `names` is asked each time the list opens (the report may have changed).
  TqdrNameCompleter(QPlainTextEdit* editor, std::function<QStringList()> names);
  TqdrNameCompleter(QLineEdit* editor, std::function<QStringList()> names);

  // Opens the list for the word before the cursor; false when no name fits.
  bool Complete();
  QCompleter* Completer() const { return completer_; }
  // The word before the cursor (letters, digits, '_', CJK characters).
  QString WordBeforeCursor() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Setup(QWidget* editor);
  void Insert(const QString& name);
  // The text before the cursor on its line.
  QString TextBeforeCursor() const;
  QRect CursorRect() const;

  QPlainTextEdit* editor_ = nullptr;
  QLineEdit* line_ = nullptr;
  QWidget* widget_ = nullptr;
  QCompleter* completer_;
  std::function<QStringList()> names_;
};

// The names a memo expression can use, as the data tree offers them (fields
// as DATASET."FIELD", variables, system variables, functions).
class TqdrDataTree;
QStringList ExpressionNames(const TqdrDataTree& tree);

}  // namespace designer
