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

// Drag payload of a field: "DATASET\nFIELD" under this type, and the memo
// text as plain text.
inline constexpr const char* kFieldMime = "application/x-qdr-field";
// The field names of a dataset; a database dataset is opened for them when
// it cannot say them closed. Empty when it has none or cannot be read.
std::vector<std::string> FieldsOf(report::TqdrDataSet* dataSet);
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

  TqdrDesignDocument& doc_;
  std::vector<report::TqdrDataSet*> bound_;
};

}  // namespace designer
