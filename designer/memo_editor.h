// The memo text editor: the text with its expressions highlighted, the data
// tree beside it (a double click inserts the field, variable or function at
// the cursor), a page for the display format and the highlight, and a check
// of the expressions and the highlight condition before the editor closes.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QPlainTextEdit;

namespace report {
class TqdrCustomMemoView;
}

namespace designer {

class TqdrDataTree;
class TqdrDesignDocument;
class TqdrMemoFormatPanel;

class TqdrMemoEditor : public QDialog {
 public:
  // `check` returns the first expression error of a text (empty: sound).
  // With `memo`, the format page starts from its settings.
  TqdrMemoEditor(TqdrDesignDocument& doc, const QString& text, const std::string& delimiters,
                 std::function<std::string(const std::string&)> check, QWidget* parent = nullptr,
                 const report::TqdrCustomMemoView* memo = nullptr);

  QString Text() const;
  QPlainTextEdit* Editor() const { return edit_; }
  TqdrDataTree* Tree() const { return tree_; }
  QLabel* Message() const { return message_; }
  // The format page; null without a memo.
  TqdrMemoFormatPanel* FormatPanel() const { return format_; }
  // Runs the check and shows its result; true when the text is sound.
  bool Check();
  // Closes with OK only when the check passes.
  void accept() override;

 private:
  QPlainTextEdit* edit_;
  TqdrDataTree* tree_;
  QLabel* message_;
  TqdrMemoFormatPanel* format_ = nullptr;
  std::function<std::string(const std::string&)> check_;
};

}  // namespace designer
