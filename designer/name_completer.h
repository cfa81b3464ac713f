// Completion of names in a plain-text editor (the code tab, the memo text):
// Ctrl+Space offers the names that start with the word before the cursor;
// Enter or Tab takes the one chosen in place of that word.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QCompleter;
class QPlainTextEdit;

namespace designer {

class TqdrNameCompleter : public QObject {
 public:
  // `names` is asked each time the list opens (the report may have changed).
  TqdrNameCompleter(QPlainTextEdit* editor, std::function<QStringList()> names);

  // Opens the list for the word before the cursor; false when no name fits.
  bool Complete();
  QCompleter* Completer() const { return completer_; }
  // The word before the cursor (letters, digits, '_', CJK characters).
  QString WordBeforeCursor() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Insert(const QString& name);

  QPlainTextEdit* editor_;
  QCompleter* completer_;
  std::function<QStringList()> names_;
};

}  // namespace designer
