// The report tree (see report_tree.h).
#include "designer/report_tree.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <algorithm>

#include "designer/design_document.h"
#include "designer/design_edits.h"
#include "designer/designer_texts.h"
#include "report/component.h"
#include "report/page.h"
#include "report/report.h"

namespace designer {

using report::TqdrComponent;

namespace {

// Each item keeps the name it was built with, so an edited text can be compared with it. The root
// keeps an empty name, which stands for the report itself.
constexpr int kNameRole = Qt::UserRole;

void AddChildren(QTreeWidgetItem* parent, const TqdrComponent* owner, int depth) {
  if (depth > 64) return;  // a damaged template cannot nest without end
  for (TqdrComponent* c : owner->Objects()) {
    auto* item = new QTreeWidgetItem(
        parent, {QString::fromStdString(c->Name()), QString::fromLatin1(c->ClassName())});
    item->setData(0, kNameRole, QString::fromStdString(c->Name()));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    AddChildren(item, c, depth + 1);
  }
}

}  // namespace

// Clicks select, and an edited name becomes a rename. filling_ keeps the items Refresh builds from
// being taken as edits.
TqdrReportTree::TqdrReportTree(TqdrDesignDocument& doc, QWidget* parent)
    : QTreeWidget(parent), doc_(doc) {
  setObjectName("reportTree");
  setHeaderHidden(true);
  setColumnCount(2);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
  connect(this, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item, int) { SelectItem(item); });
  connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
    if (filling_) return;
    const std::string name = item->data(0, kNameRole).toString().toStdString();
    const std::string typed = item->text(0).trimmed().toStdString();
    if (typed != name) Rename(name, typed);
    // The tree is rebuilt after every edit, also after a refused or unchanged one, so the item
    // shows the object's real name again. The rebuild is scheduled rather than run here because it
    // would delete the item this signal is about.
    ScheduleRefresh();
  });
  Refresh();
}

// Any number of requests before the event loop runs give one rebuild, and a Refresh called
// directly in between clears the flag, so the queued one does nothing.
void TqdrReportTree::ScheduleRefresh() {
  if (refreshPending_) return;
  refreshPending_ = true;
  QTimer::singleShot(0, this, [this] {
    if (refreshPending_) Refresh();
  });
}

void TqdrReportTree::Refresh() {
  refreshPending_ = false;
  // The flag is already cleared, so a skipped rebuild waits for the itemChanged that ends the
  // edit.
  if (state() == QAbstractItemView::EditingState) return;  // the edit ends with a change
  filling_ = true;
  clear();
  report::TqdrReport& rep = doc_.Report();
  auto* root = new QTreeWidgetItem(this, {QText("obReport"), QString::fromLatin1(rep.ClassName())});
  root->setData(0, kNameRole, QString());
  AddChildren(root, &rep, 0);
  expandAll();
  resizeColumnToContents(0);
  // Only the first selected name is marked in the tree.
  const std::vector<std::string>& selected = doc_.SelectedNames();
  if (!selected.empty())
    if (QTreeWidgetItem* item = ItemOf(selected.front())) {
      setCurrentItem(item);
      scrollToItem(item);
    }
  filling_ = false;
}

QTreeWidgetItem* TqdrReportTree::ItemOf(const std::string& name) const {
  if (topLevelItemCount() == 0) return nullptr;
  if (name.empty() || name == doc_.Report().Name()) return topLevelItem(0);
  const QList<QTreeWidgetItem*> found =
      findItems(QString::fromStdString(name), Qt::MatchExactly | Qt::MatchRecursive, 0);
  // findItems matches the shown text, which can differ from the kept name while an edit is
  // pending, so only an item whose kept name equals name is taken.
  for (QTreeWidgetItem* item : found)
    if (item->data(0, kNameRole).toString().toStdString() == name) return item;
  return nullptr;
}

void TqdrReportTree::SelectItem(QTreeWidgetItem* item) {
  if (!item) return;
  const std::string name = item->data(0, kNameRole).toString().toStdString();
  report::TqdrReport& rep = doc_.Report();
  // The root's empty name stands for the report; OnPageShown is told only when ShowAndSelect
  // returns true.
  TqdrComponent* object = name.empty() ? &rep : rep.FindObject(name);
  if (doc_.ShowAndSelect(object) && OnPageShown) OnPageShown();
}

bool TqdrReportTree::Rename(const std::string& name, const std::string& newName) {
  TqdrComponent* object = doc_.Report().FindObject(name);
  // Fails for unknown names and empty new names; an exception thrown inside the change goes to
  // OnError as its what() text.
  if (!object || newName.empty()) return false;
  try {
    doc_.Change(Text("dsRename") + " " + name, [&] {
      TqdrComponent* o = doc_.Report().FindObject(name);
      if (o) o->SetName(newName);
    });
  } catch (const std::exception& e) {
    if (OnError) OnError(e.what());
    return false;
  }
  // The object is looked up again under its new name, and a page is not put into the selection.
  if (TqdrComponent* renamed = doc_.Report().FindObject(newName); renamed && !renamed->AsPage())
    doc_.Select({renamed});
  return true;
}

bool TqdrReportTree::MoveBy(const std::string& name, int steps) {
  TqdrComponent* object = doc_.Report().FindObject(name);
  if (!object || !object->Parent() || steps == 0) return false;
  std::vector<TqdrComponent*> order = object->Parent()->Objects();
  const auto at = std::find(order.begin(), order.end(), object);
  if (at == order.end()) return false;
  const long from = at - order.begin();
  // Clamped to the sibling range. Among three siblings, the first moved by -1 stays at 0 and
  // returns false; the second moved by +5 goes to index 2.
  const long to = std::clamp<long>(from + steps, 0, static_cast<long>(order.size()) - 1);
  if (to == from) return false;
  doc_.Change(Text(steps < 0 ? "dsMoveUp" : "dsMoveDown") + " " + name, [&] {
    TqdrComponent* o = doc_.Report().FindObject(name);
    if (!o || !o->Parent()) return;
    std::vector<TqdrComponent*> now = o->Parent()->Objects();
    // Erasing and then inserting at to leaves the object at index to: [A, B, C] with A moved to 2
    // becomes [B, C], then [B, C, A].
    now.erase(std::find(now.begin(), now.end(), o));
    now.insert(now.begin() + to, o);
    o->Parent()->RestoreObjectOrder(now);
  });
  if (TqdrComponent* moved = doc_.Report().FindObject(name); moved && !moved->AsPage())
    doc_.Select({moved});
  return true;
}

void TqdrReportTree::contextMenuEvent(QContextMenuEvent* event) {
  QTreeWidgetItem* item = itemAt(event->pos());
  // The root has no parent, so the report itself gets no rename or move menu.
  if (!item || !item->parent()) return;
  const std::string name = item->data(0, kNameRole).toString().toStdString();
  QMenu menu(this);
  menu.addAction(QText("dsRename"), this, [this, item] { editItem(item, 0); });
  menu.addAction(QText("dsMoveUp"), this, [this, name] { MoveBy(name, -1); });
  menu.addAction(QText("dsMoveDown"), this, [this, name] { MoveBy(name, 1); });
  menu.exec(event->globalPos());
}

void TqdrReportTree::keyPressEvent(QKeyEvent* event) {
  // Ctrl+Up and Ctrl+Down move the current object; plain arrows walk the tree.
  QTreeWidgetItem* item = currentItem();
  if (item && item->parent() && (event->modifiers() & Qt::ControlModifier) &&
      (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
    MoveBy(item->data(0, kNameRole).toString().toStdString(), event->key() == Qt::Key_Up ? -1 : 1);
    return;
  }
  QTreeWidget::keyPressEvent(event);
  // Plain Up and Down select the object of the item the tree moved to, as a click would.
  if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) SelectItem(currentItem());
}

}  // namespace designer
