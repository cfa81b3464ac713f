// Filling the data tree and the drag payload of its items.
#include "designer/data_tree.h"

#include <QMimeData>

#include "core/text_util.h"
#include "designer/design_document.h"
#include "designer/designer_texts.h"
#include "report/collections.h"
#include "report/dataset.h"
#include "report/report.h"

namespace designer {

namespace {

// Item data: the text a memo gets, and for fields the dataset and field.
constexpr int kInsertRole = Qt::UserRole;
constexpr int kDataSetRole = Qt::UserRole + 1;
constexpr int kFieldRole = Qt::UserRole + 2;

const char* const kSystemVariables[] = {"Date",       "Time",        "Page", "Page#",
                                        "TotalPages", "TotalPages#", "Line", "Line#"};
const char* const kAggregates[] = {"SUM", "AVG", "MIN", "MAX", "COUNT"};

QTreeWidgetItem* Header(QTreeWidget* tree, const char* key) {
  auto* item = new QTreeWidgetItem(tree, {QText(key)});
  item->setFlags(Qt::ItemIsEnabled);
  return item;
}

QTreeWidgetItem* Leaf(QTreeWidgetItem* parent, const QString& text, const QString& insert) {
  auto* item = new QTreeWidgetItem(parent, {text});
  item->setData(0, kInsertRole, insert);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
  return item;
}

}  // namespace

std::vector<std::string> FieldsOf(report::TqdrDataSet* ds) {
  std::vector<std::string> fields;
  if (!ds) return fields;
  try {
    ds->GetFieldList(fields);
    if (fields.empty()) {
      // A database dataset knows its columns once its query ran.
      ds->Open();
      ds->GetFieldList(fields);
      ds->Close();
    }
  } catch (const std::exception&) {
    fields.clear();  // running the report shows the error
  }
  return fields;
}

std::string FieldExpression(const std::string& dataSet, const std::string& field) {
  return "[" + dataSet + ".\"" + field + "\"]";
}

TqdrDataTree::TqdrDataTree(TqdrDesignDocument& doc, QWidget* parent)
    : QTreeWidget(parent), doc_(doc) {
  setObjectName("dataTree");
  setHeaderHidden(true);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  Refresh();
}

void TqdrDataTree::SetBoundDataSets(std::vector<report::TqdrDataSet*> dataSets) {
  bound_ = std::move(dataSets);
  Refresh();
}

void TqdrDataTree::Refresh() {
  clear();
  report::TqdrReport& rep = doc_.Report();
  QTreeWidgetItem* datasets = Header(this, "dsDataSets");
  std::vector<std::pair<std::string, report::TqdrDataSet*>> shown;
  auto listed = [&shown](const std::string& name) {
    for (const auto& s : shown)
      if (core::EqualsNoCase(s.first, name)) return true;
    return false;
  };
  report::TqdrReportDatasets* list = rep.Datasets();
  for (int i = 0; i < list->Count(); ++i)
    if (auto* entry = dynamic_cast<report::TqdrDatasetItem*>(list->Item(i)))
      if (!listed(entry->DataSetName())) shown.emplace_back(entry->DataSetName(), entry->DataSet());
  for (report::TqdrDataSet* ds : bound_)
    if (!listed(ds->UserName())) shown.emplace_back(ds->UserName(), ds);
  for (const auto& [name, ds] : shown) {
    auto* node = new QTreeWidgetItem(datasets, {QString::fromStdString(name)});
    node->setFlags(Qt::ItemIsEnabled);
    const std::vector<std::string> fields = FieldsOf(ds);
    for (const std::string& f : fields) {
      QTreeWidgetItem* leaf =
          Leaf(node, QString::fromStdString(f), QString::fromStdString(FieldExpression(name, f)));
      leaf->setData(0, kDataSetRole, QString::fromStdString(name));
      leaf->setData(0, kFieldRole, QString::fromStdString(f));
    }
  }
  QTreeWidgetItem* variables = Header(this, "dsVariables");
  report::TqdrVariables* vars = rep.Variables();
  for (int i = 0; i < vars->Count(); ++i) {
    const std::string& name = vars->Items(i)->Name();
    if (name.empty() || name[0] == ' ') continue;  // a category header
    Leaf(variables, QString::fromStdString(name), QString::fromStdString("[" + name + "]"));
  }
  QTreeWidgetItem* system = Header(this, "dsSystemVariables");
  for (const char* name : kSystemVariables) Leaf(system, name, QString("[%1]").arg(name));
  QTreeWidgetItem* aggregates = Header(this, "dsAggregates");
  for (const char* name : kAggregates) Leaf(aggregates, name, QString("[%1()]").arg(name));
  expandItem(datasets);
  for (int i = 0; i < datasets->childCount(); ++i) expandItem(datasets->child(i));
}

QString TqdrDataTree::InsertText(const QTreeWidgetItem* item) {
  return item ? item->data(0, kInsertRole).toString() : QString();
}

QStringList TqdrDataTree::mimeTypes() const {
  return {kFieldMime, "text/plain"};
}

QMimeData* TqdrDataTree::mimeData(const QList<QTreeWidgetItem*>& items) const {
  if (items.isEmpty() || InsertText(items.front()).isEmpty()) return nullptr;
  const QTreeWidgetItem* item = items.front();
  auto* data = new QMimeData;
  data->setText(InsertText(item));
  const QString field = item->data(0, kFieldRole).toString();
  if (!field.isEmpty())
    data->setData(kFieldMime, (item->data(0, kDataSetRole).toString() + "\n" + field).toUtf8());
  return data;
}

}  // namespace designer
