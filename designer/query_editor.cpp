// The SQL dataset editor.
#include "designer/query_editor.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "designer/designer_texts.h"

namespace designer {

// Builds the name field, the SQL box, a check button, a message line and a field list. Without a
// check function the button is disabled and the message says there is no connection from the
// start.
TqdrQueryEditor::TqdrQueryEditor(const std::string& name, const std::string& sql,
                                 TqdrQueryCheck check, QWidget* parent)
    : QDialog(parent), check_(std::move(check)) {
  setObjectName("queryEditor");
  setWindowTitle(QText("dsQueryTitle"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  name_ = new QLineEdit(QString::fromStdString(name), this);
  name_->setObjectName("queryName");
  form->addRow(QText("dsQueryName"), name_);
  layout->addLayout(form);
  layout->addWidget(new QLabel(QText("dsQuerySql"), this));
  sql_ = new QPlainTextEdit(QString::fromStdString(sql), this);
  sql_->setObjectName("querySql");
  sql_->setPlaceholderText("select ... from ... order by ...");
  layout->addWidget(sql_, 2);
  auto* run = new QPushButton(QText("dsQueryCheck"), this);
  run->setObjectName("queryCheck");
  run->setEnabled(static_cast<bool>(check_));
  layout->addWidget(run, 0, Qt::AlignLeft);
  message_ = new QLabel(this);
  message_->setObjectName("queryMessage");
  message_->setWordWrap(true);
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  if (!check_) message_->setText(QText("dsQueryNoConnection"));
  layout->addWidget(message_);
  layout->addWidget(new QLabel(QText("dsQueryFields"), this));
  fields_ = new QListWidget(this);
  fields_->setObjectName("queryFields");
  layout->addWidget(fields_, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  connect(run, &QPushButton::clicked, this, [this] { Check(); });
  resize(560, 460);
}

// Both getters trim, so a name or a statement of spaces only comes back empty.
std::string TqdrQueryEditor::Name() const {
  return name_->text().trimmed().toStdString();
}

std::string TqdrQueryEditor::Sql() const {
  return sql_->toPlainText().trimmed().toStdString();
}

// The field list is cleared first, so a failed or impossible check never leaves fields of an
// earlier statement in view. On success the message counts the fields: three columns give the pass
// text, "3" and the columns word.
bool TqdrQueryEditor::Check() {
  fields_->clear();
  if (!check_) return false;
  std::vector<std::string> fields;
  const std::string error = check_(Sql(), fields);
  if (!error.empty()) {
    message_->setStyleSheet("color: #b00000");
    message_->setText(QString::fromStdString(error));
    return false;
  }
  for (const std::string& f : fields) fields_->addItem(QString::fromStdString(f));
  message_->setStyleSheet("color: #006000");
  message_->setText(QText("dsCheckPassed") + " " + QString::number(fields.size()) + " " +
                    QText("dsWizardColumns"));
  return true;
}

// Without a check function the dialog closes at once and the statement is kept unchecked; with
// one, each OK runs the statement again.
void TqdrQueryEditor::accept() {
  // A statement the database refuses is not kept: the message stays in view.
  if (check_ && !Check()) return;
  QDialog::accept();
}

}  // namespace designer
