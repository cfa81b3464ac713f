// The editor of a SQL dataset kept in the template: its name and statement,
// and a check that runs the statement on the program's database and lists
// the fields it gives. OK checks first and stays open while the check fails.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace designer {

// Runs `sql` and gives its fields; returns the error in words, empty when it ran.
using TqdrQueryCheck =
    std::function<std::string(const std::string& sql, std::vector<std::string>& fields)>;

class TqdrQueryEditor : public QDialog {
 public:
  // Without `check` (no database) the statement is kept unchecked.
  TqdrQueryEditor(const std::string& name, const std::string& sql, TqdrQueryCheck check,
                  QWidget* parent = nullptr);
  std::string Name() const;
  std::string Sql() const;
  QLineEdit* NameEdit() const { return name_; }
  QPlainTextEdit* SqlEdit() const { return sql_; }
  QListWidget* FieldList() const { return fields_; }
  QLabel* Message() const { return message_; }
  // Runs the statement: the fields fill the list, or the error shows. True when it ran.
  bool Check();
  void accept() override;

 private:
  TqdrQueryCheck check_;
  QLineEdit* name_;
  QPlainTextEdit* sql_;
  QListWidget* fields_;
  QLabel* message_;
};

}  // namespace designer
