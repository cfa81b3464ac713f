// The report tree: the report, its pages, the bands of each page and the
// objects in them, in the order the file keeps (which is the print order).
// A click selects an object, also one hidden under others, and shows its
// page; F2 or a double click renames; 上移 and 下移 move an object among
// its siblings. Each edit is one undoable change.
#pragma once

#include <QTreeWidget>
#include <functional>
#include <string>

namespace designer {

class TqdrDesignDocument;

class TqdrReportTree : public QTreeWidget {
 public:
  explicit TqdrReportTree(TqdrDesignDocument& doc, QWidget* parent = nullptr);

  // Builds the tree again from the report and marks the selection.
  void Refresh();
  // Rebuilds once control returns to the event loop (safe from a signal).
  void ScheduleRefresh();
  // The item of an object (the report's item for an empty name), or null.
  QTreeWidgetItem* ItemOf(const std::string& name) const;
  // Selects the object of an item, showing its page first.
  void SelectItem(QTreeWidgetItem* item);
  // False when refused (the reason went to OnError).
  bool Rename(const std::string& name, const std::string& newName);
  // Moves an object `steps` places among its siblings (negative: earlier).
  bool MoveBy(const std::string& name, int steps);

  std::function<void(const std::string&)> OnError;
  // Told after a selection from the tree showed another page.
  std::function<void()> OnPageShown;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool filling_ = false;
  bool refreshPending_ = false;
  TqdrDesignDocument& doc_;
};

}  // namespace designer
