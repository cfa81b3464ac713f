// The code tab's editor: the report's script with line numbers, syntax
// highlighting from its language's grammar (keywords, comments and string
// quotes as the grammar's lexer settings give them), find and replace, and
// moving to a line:column the compiler reported.
#pragma once

#include <QPlainTextEdit>
#include <string>
#include <vector>

namespace designer {

// What the highlighter takes from a grammar's <parser> section.
struct TqdrLanguageLexis {
  std::vector<std::string> keywords;
  std::vector<std::string> lineComments;                           // "//"
  std::vector<std::pair<std::string, std::string>> blockComments;  // "{", "}"
  std::string quotes;                                              // "'" or "\""
  bool caseSensitive = false;
};
// Read from the registered grammar of `language`; empty when it has none.
TqdrLanguageLexis LanguageLexis(const std::string& language);

class TqdrScriptEditor : public QPlainTextEdit {
 public:
  explicit TqdrScriptEditor(QWidget* parent = nullptr);

  // Highlights for this language (the report's ScriptLanguage).
  void SetLanguage(const std::string& language);
  const std::string& Language() const { return language_; }
  // Puts the cursor at a 1-based line and column (clamped to the text).
  void GoTo(int line, int column);
  // Selects the next match after the cursor, wrapping once; false when none.
  bool FindNext(const QString& text, bool caseSensitive);
  // Replaces every match as one undoable edit; the count replaced.
  int ReplaceAll(const QString& text, const QString& with, bool caseSensitive);

  int LineNumberWidth() const;
  QWidget* LineNumbers() const { return lineNumbers_; }
  void PaintLineNumbers(QPaintEvent* event);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* lineNumbers_;
  class Highlighter;
  Highlighter* highlighter_;
  std::string language_;
};

}  // namespace designer
