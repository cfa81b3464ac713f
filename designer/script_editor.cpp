// Script editing: grammar-driven highlighting, line numbers, find/replace.
#include "designer/script_editor.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextBlock>

#include <sstream>

#include "core/xml_document.h"
#include "script/il_parser.h"

namespace designer {

// Loads the grammar text as XML and reads the children of the root's "parser" item. Item names are
// compared lower-cased, so "CommentLine1" and "commentline2" both add a line comment. If the
// grammar cannot be loaded, the default lexis comes back: no keywords, comments or quotes, and not
// case-sensitive.
TqdrLanguageLexis LanguageLexis(const std::string& language) {
  TqdrLanguageLexis lexis;
  core::TqdrXMLDocument doc;
  try {
    std::istringstream in(sq::LanguageGrammarText(language));
    doc.LoadFromStream(in);
  } catch (const std::exception&) {
    return lexis;  // an unknown language is shown plain
  }
  const int parserIndex = doc.Root()->Find("parser");
  // A grammar without a parser section also gives the default lexis.
  if (parserIndex < 0) return lexis;
  const core::TqdrXMLItem* parser = doc.Root()->Items(parserIndex);
  for (int i = 0; i < parser->Count(); ++i) {
    const core::TqdrXMLItem* s = parser->Items(i);
    const QString key = QString::fromStdString(s->Name).toLower();
    const std::string v = s->Prop("text");
    if (key == "keywords") {
      // Keywords are the names of the keywords item's children, not any text property.
      for (int k = 0; k < s->Count(); ++k) lexis.keywords.push_back(s->Items(k)->Name);
    } else if (key.startsWith("commentline") && !v.empty()) {
      lexis.lineComments.push_back(v);
    } else if (key.startsWith("commentblock")) {
      // The text is split at its first comma into opener and closer, and both halves must be
      // non-empty: "{,}" gives ("{", "}"), while ",}" and "{," are skipped.
      const size_t comma = v.find(',');
      if (comma != std::string::npos && comma > 0 && comma + 1 < v.size())
        lexis.blockComments.emplace_back(v.substr(0, comma), v.substr(comma + 1));
    } else if (key == "stringquotes") {
      lexis.quotes = v;
    } else if (key == "casesensitive") {
      // Only the exact text "1" turns case sensitivity on; a missing or other value leaves it off.
      lexis.caseSensitive = v == "1";
    }
  }
  return lexis;
}

// Keywords bold blue, comments green italic, strings dark red. A block
// comment left open carries its index + 1 as the block state.
class TqdrScriptEditor::Highlighter : public QSyntaxHighlighter {
 public:
  explicit Highlighter(QTextDocument* doc) : QSyntaxHighlighter(doc) {
    keyword_.setForeground(QColor(0, 0, 160));
    keyword_.setFontWeight(QFont::Bold);
    comment_.setForeground(QColor(0, 128, 0));
    comment_.setFontItalic(true);
    string_.setForeground(QColor(160, 0, 0));
  }
  void SetLexis(TqdrLanguageLexis lexis) {
    lexis_ = std::move(lexis);
    QStringList words;
    for (const std::string& k : lexis_.keywords)
      words << QRegularExpression::escape(QString::fromStdString(k));
    // All keywords are escaped and joined into one alternation between word boundaries. With none,
    // "(?!)" never matches, so nothing is formatted as a keyword.
    keywords_ =
        QRegularExpression(words.isEmpty() ? QString("(?!)") : "\\b(" + words.join('|') + ")\\b",
                           lexis_.caseSensitive ? QRegularExpression::NoPatternOption
                                                : QRegularExpression::CaseInsensitiveOption);
    // Reformats every block under the new rules.
    rehighlight();
  }

 protected:
  void highlightBlock(const QString& text) override {
    // State 0 means no block comment is left open at the end of this line. A positive previous
    // state resumes the comment whose index is state - 1 from column 0.
    setCurrentBlockState(0);
    int at = 0;
    if (previousBlockState() > 0) at = CloseComment(text, 0, previousBlockState() - 1);
    // Keywords are matched only from where a continued comment ends. Strings and comments are
    // formatted after them and overwrite them, so a keyword inside either takes their format.
    for (auto m = keywords_.globalMatch(text, at); m.hasNext();) {
      const QRegularExpressionMatch k = m.next();
      setFormat(static_cast<int>(k.capturedStart()), static_cast<int>(k.capturedLength()),
                keyword_);
    }
    // Strings and comments, left to right: whichever opens first wins.
    const QString quotes = QString::fromStdString(lexis_.quotes);
    while (at < text.size()) {
      const QChar c = text[at];
      if (!quotes.isEmpty() && quotes.contains(c)) {
        // A string runs to the next identical quote character or to the line's end, and never
        // spans lines. For 'abc' starting at 4, the closing quote is at 8, so end is 9 and 5
        // characters are formatted.
        int end = text.indexOf(c, at + 1);
        end = end < 0 ? static_cast<int>(text.size()) : end + 1;
        setFormat(at, end - at, string_);
        at = end;
        continue;
      }
      bool matched = false;
      for (const std::string& line : lexis_.lineComments)
        if (text.mid(at).startsWith(QString::fromStdString(line))) {
          // A line comment takes the rest of the line, and the scan stops with the state still 0.
          setFormat(at, static_cast<int>(text.size()) - at, comment_);
          return;
        }
      // The first opener in list order that starts here wins. Its length is passed on so the
      // closer is searched for after it: with "(*" and "*)", the text "(*)" stays an open comment
      // instead of closing on its own star.
      for (size_t b = 0; b < lexis_.blockComments.size() && !matched; ++b) {
        const QString open = QString::fromStdString(lexis_.blockComments[b].first);
        if (!text.mid(at).startsWith(open)) continue;
        matched = true;
        at = CloseComment(text, at, static_cast<int>(b), static_cast<int>(open.size()));
      }
      // No string or comment starts at this character, so the scan moves one position.
      if (!matched) ++at;
    }
  }

 private:
  // Formats a block comment from `from` to its close (or the line's end,
  // setting the state); the position after it.
  int CloseComment(const QString& text, int from, int index, int skip = 0) {
    const QString close = QString::fromStdString(lexis_.blockComments[index].second);
    const int end = text.indexOf(close, from + skip);
    // No closer on this line, so the comment is formatted to the line's end.
    if (end < 0) {
      setFormat(from, static_cast<int>(text.size()) - from, comment_);
      // The index is stored + 1 because 0 already means "nothing open". An unclosed comment of
      // kind 1 gives state 2, and the next line resumes it.
      setCurrentBlockState(index + 1);
      return static_cast<int>(text.size());
    }
    // The returned position is just past the closer, so the caller's scan continues after the
    // comment.
    const int after = end + static_cast<int>(close.size());
    setFormat(from, after - from, comment_);
    return after;
  }

  TqdrLanguageLexis lexis_;
  // Matches nothing until SetLexis installs a language's keywords.
  QRegularExpression keywords_{"(?!)"};
  QTextCharFormat keyword_, comment_, string_;
};

namespace {

// Sits in the editor's left viewport margin and hands its size and painting to the editor, which
// knows the block geometry.
class LineNumberArea : public QWidget {
 public:
  explicit LineNumberArea(TqdrScriptEditor* editor) : QWidget(editor), editor_(editor) {
    setObjectName("lineNumbers");
  }
  QSize sizeHint() const override { return {editor_->LineNumberWidth(), 0}; }

 protected:
  void paintEvent(QPaintEvent* event) override { editor_->PaintLineNumbers(event); }

 private:
  TqdrScriptEditor* editor_;
};

}  // namespace

TqdrScriptEditor::TqdrScriptEditor(QWidget* parent)
    : QPlainTextEdit(parent), lineNumbers_(new LineNumberArea(this)) {
  highlighter_ = new Highlighter(document());
  setLineWrapMode(QPlainTextEdit::NoWrap);
  // The margin is recomputed when lines are added or removed, because its width grows with the
  // number of digits.
  connect(this, &QPlainTextEdit::blockCountChanged, this,
          [this] { setViewportMargins(LineNumberWidth(), 0, 0, 0); });
  connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
    // When dy is non-zero the viewport scrolled, so the numbers scroll by the same amount.
    // Otherwise only the strip beside the updated rectangle is repainted.
    if (dy)
      lineNumbers_->scroll(0, dy);
    else
      lineNumbers_->update(0, rect.y(), lineNumbers_->width(), rect.height());
  });
  setViewportMargins(LineNumberWidth(), 0, 0, 0);
}

void TqdrScriptEditor::SetLanguage(const std::string& language) {
  // An unchanged language skips rebuilding the lexis and the full rehighlight.
  if (language == language_) return;
  language_ = language;
  highlighter_->SetLexis(LanguageLexis(language));
}

int TqdrScriptEditor::LineNumberWidth() const {
  int digits = 1;
  // The width counts the digits of the block count and reserves room for at least 3, plus 8
  // pixels. For 1234 lines that is 8 + 4 digit widths; for 42 lines, 8 + 3.
  for (int n = std::max(1, blockCount()); n >= 10; n /= 10) ++digits;
  return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(digits, 3);
}

void TqdrScriptEditor::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  const QRect r = contentsRect();
  // The viewport margin is left blank, so the number area is placed over it here, after the base
  // class has laid out the contents.
  lineNumbers_->setGeometry(QRect(r.left(), r.top(), LineNumberWidth(), r.height()));
}

void TqdrScriptEditor::PaintLineNumbers(QPaintEvent* event) {
  QPainter p(lineNumbers_);
  p.fillRect(event->rect(), QColor(240, 240, 240));
  p.setPen(QColor(120, 120, 120));
  QTextBlock block = firstVisibleBlock();
  // Painting starts at the first visible block, with its top converted to viewport coordinates. It
  // stops once a block's top passes the bottom of the area to repaint.
  int top = static_cast<int>(blockBoundingGeometry(block).translated(contentOffset()).top());
  while (block.isValid() && top <= event->rect().bottom()) {
    const int height = static_cast<int>(blockBoundingRect(block).height());
    if (block.isVisible())
      p.drawText(0, top, lineNumbers_->width() - 4, fontMetrics().height(), Qt::AlignRight,
                 QString::number(block.blockNumber() + 1));
    block = block.next();
    top += height;
  }
}

void TqdrScriptEditor::GoTo(int line, int column) {
  QTextBlock block = document()->findBlockByNumber(std::clamp(line, 1, blockCount()) - 1);
  QTextCursor cursor(block);
  cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor,
                      std::clamp(column - 1, 0, std::max(0, block.length() - 1)));
  setTextCursor(cursor);
  centerCursor();
  setFocus();
}

bool TqdrScriptEditor::FindNext(const QString& text, bool caseSensitive) {
  if (text.isEmpty()) return false;
  const QTextDocument::FindFlags flags =
      caseSensitive ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
  // The search starts at the current cursor. After a previous match was selected, it continues
  // from there, so repeated calls advance through the text.
  QTextCursor found = document()->find(text, textCursor(), flags);
  // Wraps to the top at most once, so a text with no match returns false instead of looping.
  if (found.isNull()) found = document()->find(text, 0, flags);  // from the top, once
  if (found.isNull()) return false;
  setTextCursor(found);
  return true;
}

int TqdrScriptEditor::ReplaceAll(const QString& text, const QString& with, bool caseSensitive) {
  if (text.isEmpty()) return 0;
  const QTextDocument::FindFlags flags =
      caseSensitive ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
  QTextCursor edit(document());
  // All replacements are grouped so that a single undo reverts them.
  edit.beginEditBlock();
  int count = 0;
  for (QTextCursor found = document()->find(text, 0, flags); !found.isNull();
       found = document()->find(text, found, flags)) {
    found.insertText(with);  // the cursor ends after the replacement: no rescan of it
    ++count;
  }
  edit.endEditBlock();
  return count;
}

}  // namespace designer
