// The data tree: the report's datasets with their fields, its variables (by
// category, added, renamed, deleted and their expressions edited here), the
// system variables and the aggregate functions. A field dragged out of it
// carries its dataset and field name; dropped on the workspace it becomes a
// memo holding [DATASET."FIELD"].
#pragma once

#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

namespace report {
class TqdrDataSet;
}

namespace designer {

class TqdrDesignDocument;
class TqdrQueryEditor;

// Drag payload of a field: "DATASET\nFIELD" under this type, and the memo
// text as plain text.
inline constexpr const char* kFieldMime = "application/x-qdr-field";
// The field names of a dataset; a database dataset is opened for them when
// it cannot say them closed. Empty when it has none or cannot be read.
std::vector<std::string> FieldsOf(report::TqdrDataSet* dataSet);
// Keeps the fields a SQL dataset's statement gave on `connection`, so that
// FieldsOf lists them without running the statement again.
void RememberFields(const void* connection, const std::string& sql,
                    const std::vector<std::string>& fields);
// The text of a memo that prints a field.
std::string FieldExpression(const std::string& dataSet, const std::string& field);

class TqdrDataTree : public QTreeWidget {
 public:
  explicit TqdrDataTree(TqdrDesignDocument& doc, QWidget* parent = nullptr);
  // Datasets the program bound besides the report's own (qdrdesign's
  // --dataset): listed after the report's, and added to the report's list
  // when one of their fields is dropped.
  void SetBoundDataSets(std::vector<report::TqdrDataSet*> dataSets);
  const std::vector<report::TqdrDataSet*>& BoundDataSets() const { return bound_; }
  // Reads the datasets' fields and the variables again.
  void Refresh();
  // The text an item inserts into a memo (empty for headers).
  static QString InsertText(const QTreeWidgetItem* item);
  // The variable an item shows (empty for other items).
  static std::string VariableOf(const QTreeWidgetItem* item);

  // Variable edits, each one undoable step. A name must be new (compared
  // without regard to case), not empty and not start with a blank; the
  // expression must pass CheckExpression. False when refused, the reason
  // told to OnError. AddVariable puts the variable at the end of `category`
  // (before the first category when empty).
  bool AddVariable(const std::string& name, const std::string& expression,
                   const std::string& category = {});
  bool RenameVariable(const std::string& name, const std::string& newName);
  bool DeleteVariable(const std::string& name);
  bool SetVariableExpression(const std::string& name, const std::string& expression);
  // The context menu's add and edit: AskVariable asks again, with what was
  // typed, until the edit is accepted or the question cancelled.
  void AskAddVariable(const std::string& category);
  void AskEditVariable(const std::string& variable);

  // SQL datasets kept in the template (TqdrQuery), each edit one undoable
  // step. A name must be new among the report's objects and datasets and
  // hold no blank, dot, quote or bracket; with a database connection the
  // statement must run. False when refused, the reason told to OnError.
  bool AddQuery(const std::string& name, const std::string& sql);
  bool SetQuerySql(const std::string& name, const std::string& sql);
  // Also renames the references NAME."FIELD" in memo texts, highlight and
  // group conditions and variables (bands follow by themselves).
  bool RenameQuery(const std::string& name, const std::string& newName);
  bool DeleteQuery(const std::string& name);
  // Runs `sql` on the report's connection and lists its fields; the error
  // in words, empty when it ran. Without a connection: the "no database" text.
  std::string CheckQuery(const std::string& sql, std::vector<std::string>& fields) const;
  // The context menu's add and edit (name and SQL in one dialog).
  void AskAddQuery();
  void AskEditQuery(const std::string& name);
  // The SQL dataset an item shows (empty for other items).
  static std::string QueryOf(const QTreeWidgetItem* item);
  // Runs the SQL dataset dialog; true when accepted. Set: the tree offers
  // the SQL dataset edits on its context menu.
  std::function<bool(TqdrQueryEditor& editor)> AskQuery;

  // The first error of an expression, empty when sound (the form checks it
  // as a memo's expression); none set: not checked.
  std::function<std::string(const std::string& expression)> CheckExpression;
  std::function<void(const std::string&)> OnError;
  // Asks a variable's name and expression (both in and out); false when
  // cancelled. Set: the tree offers the variable edits on its context menu.
  std::function<bool(std::string& name, std::string& expression)> AskVariable;

 protected:
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // Runs a variable edit as one step; false (told to OnError) when it threw.
  bool EditVariables(const std::string& what, const std::function<void()>& edit);
  bool Refused(const std::string& reason);
  // Why `name` cannot name a new dataset (empty: it can); `except` is the
  // dataset being renamed.
  std::string DataSetNameProblem(const std::string& name, const std::string& except) const;
  // Whether the statement runs (when there is a database); false told to OnError.
  bool QueryRuns(const std::string& sql);

  TqdrDesignDocument& doc_;
  std::vector<report::TqdrDataSet*> bound_;
};

}  // namespace designer
