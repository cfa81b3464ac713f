// The question for a report variable: its name and its expression, where
// Ctrl+Space completes the names an expression can use.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <string>

class QLineEdit;

namespace designer {

class TqdrVariableDialog : public QDialog {
 public:
  // `names` gives the names the expression's completion offers.
  TqdrVariableDialog(const std::string& name, const std::string& expression,
                     std::function<QStringList()> names, QWidget* parent = nullptr);
  QLineEdit* NameEdit() const { return name_; }
  QLineEdit* ExpressionEdit() const { return expression_; }

 private:
  QLineEdit* name_;
  QLineEdit* expression_;
};

}  // namespace designer
