// The variable question.
#include "designer/variable_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include "designer/designer_texts.h"
#include "designer/name_completer.h"

namespace designer {

// Builds a form whose name and expression fields are filled from the arguments. OK and Cancel
// close the dialog without checking either field, so the caller reads NameEdit and ExpressionEdit
// after it returns.
TqdrVariableDialog::TqdrVariableDialog(const std::string& name, const std::string& expression,
                                       std::function<QStringList()> names, QWidget* parent)
    : QDialog(parent) {
  setObjectName("variableDialog");
  setWindowTitle(QText("dsEditVariable"));
  auto* form = new QFormLayout(this);
  name_ = new QLineEdit(QString::fromStdString(name), this);
  name_->setObjectName("variableName");
  expression_ = new QLineEdit(QString::fromStdString(expression), this);
  expression_->setObjectName("variableExpression");
  // The completer is attached to the expression field and receives the names callback; the dialog
  // keeps no pointer to it.
  new TqdrNameCompleter(expression_, std::move(names));
  form->addRow(QText("dsName"), name_);
  form->addRow(QText("dsVariableExpression"), expression_);
  // OK accepts and Cancel rejects through the dialog's standard slots.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
  resize(420, 120);
}

}  // namespace designer
