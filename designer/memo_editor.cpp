// Memo text editing with highlighted expressions and a check on OK.
#include "designer/memo_editor.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSyntaxHighlighter>
#include <QTabWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "designer/data_tree.h"
#include "designer/designer_texts.h"
#include "designer/memo_format_panel.h"
#include "designer/name_completer.h"
#include "report/find_expression.h"

namespace designer {

namespace {

// Marks each expression, delimiters included, as the report finds them.
class ExpressionHighlighter : public QSyntaxHighlighter {
 public:
  // An empty delimiter setting is replaced by "[,]" before the report splits it into the opening
  // and closing marks; every expression gets the same fixed colours, dark blue text on a pale
  // yellow background.
  ExpressionHighlighter(QTextDocument* doc, const std::string& delimiters)
      : QSyntaxHighlighter(doc) {
    report::SplitExpressionDelimiters(delimiters.empty() ? "[,]" : delimiters, open_, close_);
    format_.setForeground(QColor(0, 0, 170));
    format_.setBackground(QColor(255, 250, 205));
  }

 protected:
  void highlightBlock(const QString& block) override {
    // With either mark empty nothing is coloured; std::string::find with an empty opening mark
    // would also match at every offset of the block.
    if (open_.empty() || close_.empty()) return;
    const std::string text = block.toStdString();
    // Each opening mark starts a scan. Because `at` is moved to the expression's end before the
    // next find, an opening mark that lies inside an expression already coloured does not start a
    // second one.
    for (size_t at = text.find(open_); at != std::string::npos; at = text.find(open_, at + 1)) {
      const report::FoundExpression found = report::FindExpression(text, open_, close_, at);
      // The max keeps the coloured span at least as long as the opening mark itself; for a
      // one-character mark found at byte 4 the end is never below 4.
      const size_t end = std::max(found.endPos, at + open_.size() - 1);
      // Byte offsets to characters of the block.
      const int from = QString::fromStdString(text.substr(0, at)).size();
      // setFormat counts QString (UTF-16) units, not UTF-8 bytes, so both the start and the length
      // are converted. A CJK character before the expression takes 3 bytes but moves `from` by
      // only 1.
      const int length = QString::fromStdString(text.substr(at, end - at + 1)).size();
      setFormat(from, length, format_);
      // The loop's own `at + 1` then starts the next search just past the expression's last
      // character.
      at = end;
    }
  }

 private:
  std::string open_, close_;
  QTextCharFormat format_;
};

}  // namespace

// The text editor and the data tree share a splitter. With a memo, that splitter becomes the first
// tab beside a format tab; without one, it goes straight into the layout. `check_` is kept for
// Check, which both the Check button and OK use.
TqdrMemoEditor::TqdrMemoEditor(TqdrDesignDocument& doc, const QString& text,
                               const std::string& delimiters,
                               std::function<std::string(const std::string&)> check,
                               QWidget* parent, const report::TqdrCustomMemoView* memo)
    : QDialog(parent), check_(std::move(check)) {
  setObjectName("memoEditor");
  setWindowTitle(QText("dsEditText").remove("..."));
  auto* layout = new QVBoxLayout(this);
  auto* split = new QSplitter(this);
  edit_ = new QPlainTextEdit(split);
  edit_->setObjectName("linesEditor");
  edit_->setPlainText(text);
  // The highlighter is parented to the editor's document, so nothing else holds it and it goes
  // away with the document.
  new ExpressionHighlighter(edit_->document(), delimiters);
  tree_ = new TqdrDataTree(doc, split);
  // The text side gets three parts of any extra width and the tree two.
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  // Ctrl+Space completes the names the tree offers: fields, variables, functions.
  new TqdrNameCompleter(edit_, [this] { return ExpressionNames(*tree_); });
  // Only items that give an insert text do anything. Focus goes back to the editor so typing
  // continues at the inserted text.
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    const QString insert = TqdrDataTree::InsertText(item);
    if (insert.isEmpty()) return;
    edit_->insertPlainText(insert);
    edit_->setFocus();
  });
  // The format panel exists only here, so format_ stays null without a memo and Check skips the
  // condition.
  if (memo) {
    auto* pages = new QTabWidget(this);
    pages->setObjectName("memoPages");
    pages->addTab(split, QText("dsText"));
    format_ = new TqdrMemoFormatPanel(*memo, pages);
    // The highlight condition completes the same names as the text.
    new TqdrNameCompleter(format_->Condition(), [this] { return ExpressionNames(*tree_); });
    pages->addTab(format_, QText("dsFormat"));
    layout->addWidget(pages, 1);
  } else {
    layout->addWidget(split, 1);
  }
  message_ = new QLabel(this);
  message_->setObjectName("checkMessage");
  message_->setWordWrap(true);
  message_->setStyleSheet("color: #b00000");
  layout->addWidget(message_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  QPushButton* checkButton = buttons->addButton(QText("dsCheck"), QDialogButtonBox::ActionRole);
  checkButton->setObjectName("checkButton");
  // The Check button shows the result without closing the dialog.
  connect(checkButton, &QPushButton::clicked, this, [this] { Check(); });
  // OK goes through the overridden accept, so a failing check leaves the dialog open with the
  // error shown.
  connect(buttons, &QDialogButtonBox::accepted, this, &TqdrMemoEditor::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(640, 340);
}

QString TqdrMemoEditor::Text() const {
  return edit_->toPlainText();
}

bool TqdrMemoEditor::Check() {
  // Without a check function the error stays empty, so every text passes.
  std::string error = check_ ? check_(Text().toStdString()) : std::string();
  // The highlight condition is an expression of its own.
  if (error.empty() && check_ && format_ && !format_->Condition()->text().trimmed().isEmpty())
    error = check_("[" + format_->Condition()->text().trimmed().toStdString() + "]");
  // On success the label shows the "passed" text in green; on failure it shows the check's own
  // message in red.
  message_->setText(error.empty() ? QText("dsCheckPassed") : QString::fromStdString(error));
  message_->setStyleSheet(error.empty() ? "color: #006000" : "color: #b00000");
  return error.empty();
}

void TqdrMemoEditor::accept() {
  if (Check()) QDialog::accept();
}

}  // namespace designer
