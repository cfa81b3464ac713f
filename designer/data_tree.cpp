// Filling the data tree and the drag payload of its items.
#include "designer/data_tree.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <map>

#include "core/error.h"
#include "core/text_util.h"
#include "designer/design_document.h"
#include "designer/designer_texts.h"
#include "designer/function_list.h"
#include "report/collections.h"
#include "report/dataset.h"
#include "report/query.h"
#include "report/report.h"

namespace designer {

namespace {

// Item data: the text a memo gets, and for fields the dataset and field.
constexpr int kInsertRole = Qt::UserRole;
// Set only on field leaves, next to kFieldRole; mimeData joins the two into the field payload, for
// example "Orders\nTotal".
constexpr int kDataSetRole = Qt::UserRole + 1;
constexpr int kFieldRole = Qt::UserRole + 2;
// Set only on variable leaves; VariableOf reads it, and the context menu offers edit and delete
// only where it is non-empty.
constexpr int kVariableRole = Qt::UserRole + 3;
// Set on the variables header (an empty string) and on each category node. The context menu checks
// only whether it is present, so the empty string on the header still stops the upward search and
// means "no category".
constexpr int kCategoryRole = Qt::UserRole + 4;
constexpr int kCategoryKeyRole = Qt::UserRole + 5;  // a function category
constexpr int kQueryRole = Qt::UserRole + 6;        // a SQL dataset of the template
// Only its presence is checked, by contextMenuEvent, to offer "add SQL dataset" on the header
// itself.
constexpr int kDataSetsRole = Qt::UserRole + 7;     // the datasets header

// Each one inserts as "[Name]", for example "[Page#]".
const char* const kSystemVariables[] = {"Date",       "Time",        "Page", "Page#",
                                        "TotalPages", "TotalPages#", "Line", "Line#"};
// Each one inserts as an empty call, for example "[SUM()]".
const char* const kAggregates[] = {"SUM", "AVG", "MIN", "MAX", "COUNT"};

// Headers are enabled but neither selectable nor draggable, and they hold no insert text, so
// InsertText returns empty for them and mimeData refuses to start a drag.
QTreeWidgetItem* Header(QTreeWidget* tree, const char* key) {
  auto* item = new QTreeWidgetItem(tree, {QText(key)});
  item->setFlags(Qt::ItemIsEnabled);
  return item;
}

// The insert text is what a drop puts into a memo. Only leaves made here are selectable and
// draggable.
QTreeWidgetItem* Leaf(QTreeWidgetItem* parent, const QString& text, const QString& insert) {
  auto* item = new QTreeWidgetItem(parent, {text});
  item->setData(0, kInsertRole, insert);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
  return item;
}

}  // namespace

namespace {

// Statement fields by connection and text. Bounded: a session edits a few
// statements, and an old entry only costs running its statement again.
std::map<std::pair<const void*, std::string>, std::vector<std::string>>& QueryFields() {
  // A function-local static, so every tree shares it. The key is the connection pointer plus the
  // exact statement text; a change of a single character in the SQL is a new entry.
  static std::map<std::pair<const void*, std::string>, std::vector<std::string>> fields;
  return fields;
}

}  // namespace

void RememberFields(const void* connection, const std::string& sql,
                    const std::vector<std::string>& fields) {
  auto& cache = QueryFields();
  // The whole cache is dropped at 256 entries rather than evicting one. Later lookups just run
  // their statements again.
  if (cache.size() >= 256) cache.clear();
  cache[{connection, sql}] = fields;
}

// A null dataset gives an empty list. A query found in the cache returns the remembered fields
// without touching the dataset. A query without a connection gives an empty list and is never
// opened.
std::vector<std::string> FieldsOf(report::TqdrDataSet* ds) {
  std::vector<std::string> fields;
  if (!ds) return fields;
  auto* query = dynamic_cast<report::TqdrQuery*>(ds);
  if (query) {
    // The design's queries are made again by every undo: run each statement once.
    const auto it = QueryFields().find({query->Connection(), query->SqlText()});
    if (it != QueryFields().end()) return it->second;
    if (!query->Connection()) return fields;
  }
  try {
    // Fields are asked first with the dataset closed; it is opened only when that gives none.
    ds->GetFieldList(fields);
    if (fields.empty()) {
      // A database dataset knows its columns once its query ran.
      ds->Open();
      ds->GetFieldList(fields);
      ds->Close();
    }
  } catch (const std::exception&) {
    fields.clear();  // running the report shows the error
    return fields;
  }
  // Only successful reads are remembered, including an empty field list. A failure is not cached,
  // so the next Refresh tries that statement again.
  if (query) RememberFields(query->Connection(), query->SqlText(), fields);
  return fields;
}

// Example: dataset "Orders" and field "Total" give [Orders."Total"].
std::string FieldExpression(const std::string& dataSet, const std::string& field) {
  return "[" + dataSet + ".\"" + field + "\"]";
}

// The tree only starts drags and never accepts drops. Refresh runs here, so the document's report
// must already be usable.
TqdrDataTree::TqdrDataTree(TqdrDesignDocument& doc, QWidget* parent)
    : QTreeWidget(parent), doc_(doc) {
  setObjectName("dataTree");
  setHeaderHidden(true);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  Refresh();
}

// Replaces the whole bound list and rebuilds the tree at once.
void TqdrDataTree::SetBoundDataSets(std::vector<report::TqdrDataSet*> dataSets) {
  bound_ = std::move(dataSets);
  Refresh();
}

// Rebuilds every item from scratch. Item pointers held from before are gone, and fields are read
// again through FieldsOf, which may open database datasets.
void TqdrDataTree::Refresh() {
  clear();
  report::TqdrReport& rep = doc_.Report();
  QTreeWidgetItem* datasets = Header(this, "dsDataSets");
  // Names already listed are matched without regard to case. The report's own entries are added
  // first, so a bound dataset with the same name as one of them is not shown.
  std::vector<std::pair<std::string, report::TqdrDataSet*>> shown;
  auto listed = [&shown](const std::string& name) {
    for (const auto& s : shown)
      if (core::EqualsNoCase(s.first, name)) return true;
    return false;
  };
  report::TqdrReportDatasets* list = rep.Datasets();
  // Only entries that are TqdrDatasetItem are listed. An entry with no dataset still gets a node,
  // but FieldsOf gives it no fields.
  for (int i = 0; i < list->Count(); ++i)
    if (auto* entry = dynamic_cast<report::TqdrDatasetItem*>(list->Item(i)))
      if (!listed(entry->DataSetName())) shown.emplace_back(entry->DataSetName(), entry->DataSet());
  for (report::TqdrDataSet* ds : bound_)
    if (!listed(ds->UserName())) shown.emplace_back(ds->UserName(), ds);
  // Marks the header so that contextMenuEvent offers adding a SQL dataset on it.
  datasets->setData(0, kDataSetsRole, true);
  for (const auto& [name, ds] : shown) {
    auto* node = new QTreeWidgetItem(datasets, {QString::fromStdString(name)});
    node->setFlags(Qt::ItemIsEnabled);
    // A SQL dataset node carries the query's user name for the context menu, shows its statement
    // as a tooltip, and gets the " (SQL)" suffix.
    if (auto* query = dynamic_cast<report::TqdrQuery*>(ds)) {
      node->setData(0, kQueryRole, QString::fromStdString(query->UserName()));
      node->setToolTip(0, QString::fromStdString(query->SqlText()));
      node->setText(0, QString::fromStdString(name) + " (SQL)");
    }
    const std::vector<std::string> fields = FieldsOf(ds);
    for (const std::string& f : fields) {
      QTreeWidgetItem* leaf =
          Leaf(node, QString::fromStdString(f), QString::fromStdString(FieldExpression(name, f)));
      leaf->setData(0, kDataSetRole, QString::fromStdString(name));
      leaf->setData(0, kFieldRole, QString::fromStdString(f));
    }
  }
  QTreeWidgetItem* variables = Header(this, "dsVariables");
  // An empty category means the variables header itself, so "add" from there makes an
  // uncategorised variable.
  variables->setData(0, kCategoryRole, QString());
  report::TqdrVariables* vars = rep.Variables();
  QTreeWidgetItem* category = variables;
  // Variables form a flat list in which a name starting with a blank opens a category, and the
  // entries after it belong to that category until the next one. Example: "A", " Sales", "B" puts
  // A under the header and B under the Sales node.
  for (int i = 0; i < vars->Count(); ++i) {
    const report::TqdrVariable* v = vars->Items(i);
    const std::string& name = v->Name();
    // Entries with an empty name are not shown.
    if (name.empty()) continue;
    if (name[0] == ' ') {  // a category header
      category = new QTreeWidgetItem(variables, {QString::fromStdString(name.substr(1))});
      category->setFlags(Qt::ItemIsEnabled);
      category->setData(0, kCategoryRole, QString::fromStdString(name.substr(1)));
      continue;
    }
    QTreeWidgetItem* leaf =
        Leaf(category, QString::fromStdString(name), QString::fromStdString("[" + name + "]"));
    leaf->setData(0, kVariableRole, QString::fromStdString(name));
    leaf->setToolTip(0, QString::fromStdString(name + " = " + v->Value().ToString()));
  }
  expandItem(variables);
  QTreeWidgetItem* system = Header(this, "dsSystemVariables");
  for (const char* name : kSystemVariables) Leaf(system, name, QString("[%1]").arg(name));
  QTreeWidgetItem* aggregates = Header(this, "dsAggregates");
  for (const char* name : kAggregates) Leaf(aggregates, name, QString("[%1()]").arg(name));
  QTreeWidgetItem* functions = Header(this, "dsFunctions");
  QTreeWidgetItem* group = nullptr;
  // Functions are grouped by runs of the same category in list order. A category that comes back
  // after another one gets a second node.
  for (const TqdrFunctionInfo& f : ExpressionFunctions()) {
    if (!group || group->data(0, kCategoryKeyRole).toString().toStdString() != f.category) {
      // The node's label is translated, but the raw category is stored so that the next function
      // can be compared against it.
      group = new QTreeWidgetItem(functions, {QText(f.category.c_str())});
      group->setFlags(Qt::ItemIsEnabled);
      group->setData(0, kCategoryKeyRole, QString::fromStdString(f.category));
    }
    QTreeWidgetItem* leaf =
        Leaf(group, QString::fromStdString(f.name), QString::fromStdString(FunctionCallText(f)));
    // The tooltip is the signature, with the description on a second line unless the description
    // only repeats the name.
    leaf->setToolTip(
        0, QString::fromStdString(
               f.signature + (f.description == f.name ? std::string() : "\n" + f.description)));
  }
  // The datasets header and each dataset node are opened; apart from the variables header, the
  // other sections stay collapsed.
  expandItem(datasets);
  for (int i = 0; i < datasets->childCount(); ++i) expandItem(datasets->child(i));
}

// Gives empty for null, headers, dataset nodes and category nodes, since none of them have an
// insert role.
QString TqdrDataTree::InsertText(const QTreeWidgetItem* item) {
  return item ? item->data(0, kInsertRole).toString() : QString();
}

std::string TqdrDataTree::QueryOf(const QTreeWidgetItem* item) {
  return item ? item->data(0, kQueryRole).toString().toStdString() : std::string();
}

std::string TqdrDataTree::VariableOf(const QTreeWidgetItem* item) {
  return item ? item->data(0, kVariableRole).toString().toStdString() : std::string();
}

// Always returns false, so a caller can write "return Refused(...)". The reason is lost when
// OnError is unset.
bool TqdrDataTree::Refused(const std::string& reason) {
  if (OnError) OnError(reason);
  return false;
}

// doc_.Change makes the edit one undoable step. On an exception the message goes to OnError and
// the tree is not refreshed; on success it is rebuilt. The query edits use this too.
bool TqdrDataTree::EditVariables(const std::string& what, const std::function<void()>& edit) {
  try {
    doc_.Change(what, edit);
  } catch (const std::exception& e) {
    return Refused(core::MessageOf(e));
  }
  Refresh();
  return true;
}

bool TqdrDataTree::AddVariable(const std::string& name, const std::string& expression,
                               const std::string& category) {
  report::TqdrVariables* vars = doc_.Report().Variables();
  // A leading blank would make the name a category header; brackets and line breaks are rejected
  // too.
  if (name.empty() || name[0] == ' ' || name.find_first_of("[]\r\n") != std::string::npos)
    return Refused(Text("dsVariableName") + " '" + name + "'");
  if (vars->IndexOf(name) >= 0) return Refused(Text("dsVariableExists") + " " + name);
  // The category must already exist as the entry " " + category.
  if (!category.empty() && vars->IndexOf(" " + category) < 0)
    return Refused(Text("dsVariableName") + " '" + category + "'");
  // An empty expression is never checked, and nothing is checked when CheckExpression is unset.
  if (CheckExpression && !expression.empty())
    if (const std::string error = CheckExpression(expression); !error.empty())
      return Refused(error);
  return EditVariables(Text("dsAddVariable") + " " + name, [&] {
    report::TqdrVariables* v = doc_.Report().Variables();
    if (!category.empty()) {
      v->AddVariable(category, name, core::Variant(expression));
      return;
    }
    // Uncategorised variables come before the first category.
    int at = 0;
    // Stops at the first category header; an entry with an empty name is not a header. Example:
    // "A", "B", " Sales" gives at = 2, so the new variable goes just before " Sales".
    while (at < v->Count() && (v->Items(at)->Name().empty() || v->Items(at)->Name()[0] != ' '))
      ++at;
    report::TqdrVariable* item = v->InsertItem(at);
    item->SetName(name);
    item->SetValue(core::Variant(expression));
  });
}

bool TqdrDataTree::RenameVariable(const std::string& name, const std::string& newName) {
  report::TqdrVariables* vars = doc_.Report().Variables();
  const int i = vars->IndexOf(name);
  // Category entries (a leading blank) cannot be renamed this way.
  if (i < 0 || name.empty() || name[0] == ' ')
    return Refused(Text("dsVariableName") + " '" + name + "'");
  if (newName.empty() || newName[0] == ' ' || newName.find_first_of("[]\r\n") != std::string::npos)
    return Refused(Text("dsVariableName") + " '" + newName + "'");
  const int other = vars->IndexOf(newName);
  // Finding newName at the variable's own index is accepted, so a rename that finds itself is not
  // refused as a duplicate.
  if (other >= 0 && other != i) return Refused(Text("dsVariableExists") + " " + newName);
  return EditVariables(Text("dsRenameVariable") + " " + name,
                       [&] { doc_.Report().Variables()->Items(i)->SetName(newName); });
}

bool TqdrDataTree::DeleteVariable(const std::string& name) {
  // Category headers are refused, as are unknown names.
  if (name.empty() || name[0] == ' ' || doc_.Report().Variables()->IndexOf(name) < 0)
    return Refused(Text("dsVariableName") + " '" + name + "'");
  return EditVariables(Text("dsDeleteVariable") + " " + name,
                       [&] { doc_.Report().Variables()->DeleteVariable(name); });
}

bool TqdrDataTree::SetVariableExpression(const std::string& name, const std::string& expression) {
  const int i = doc_.Report().Variables()->IndexOf(name);
  if (i < 0 || name.empty() || name[0] == ' ')
    return Refused(Text("dsVariableName") + " '" + name + "'");
  if (CheckExpression && !expression.empty())
    if (const std::string error = CheckExpression(expression); !error.empty())
      return Refused(error);
  return EditVariables(Text("dsChange") + " " + name, [&] {
    // The expression is stored as a string Variant, without being evaluated.
    doc_.Report().Variables()->Items(i)->SetValue(core::Variant(expression));
  });
}

// name and expression keep what was typed, so each repeat of the question starts from the rejected
// input. The loop ends on cancel or on success, and nothing happens when AskVariable is unset.
void TqdrDataTree::AskAddVariable(const std::string& category) {
  std::string name, expression;
  while (AskVariable && AskVariable(name, expression))
    if (AddVariable(name, expression, category)) return;
}

// Unknown names and an unset AskVariable do nothing.
void TqdrDataTree::AskEditVariable(const std::string& variable) {
  const int i = doc_.Report().Variables()->IndexOf(variable);
  if (i < 0 || !AskVariable) return;
  std::string current = variable, name = variable;
  std::string expression = doc_.Report().Variables()->Items(i)->Value().ToString();
  while (AskVariable(name, expression)) {
    // A rename that succeeds stays committed as its own undo step even if the expression is then
    // refused; current follows it so that the retry does not rename again.
    if (name != current) {
      if (!RenameVariable(current, name)) continue;
      current = name;
    }
    if (SetVariableExpression(current, expression)) return;
  }
}

void TqdrDataTree::contextMenuEvent(QContextMenuEvent* event) {
  QTreeWidgetItem* item = itemAt(event->pos());
  if (!item) return;
  // SQL datasets on the datasets header and on a dataset of the template.
  const std::string query =
      QueryOf(item).empty() && item->parent() ? QueryOf(item->parent()) : QueryOf(item);
  // Without AskQuery, or on a non-SQL dataset, this falls through to the variables menu, which
  // finds no category there and shows nothing.
  if (AskQuery && (item->data(0, kDataSetsRole).isValid() || !query.empty())) {
    QMenu menu(this);
    menu.addAction(QText("dsAddQuery"), this, [this] { AskAddQuery(); });
    if (!query.empty()) {
      // The name is captured by value because the actions rebuild the tree, which destroys `item`.
      menu.addAction(QText("dsEditQuery"), this, [this, query] { AskEditQuery(query); });
      menu.addAction(QText("dsDeleteQuery"), this, [this, query] { DeleteQuery(query); });
    }
    menu.exec(event->globalPos());
    return;
  }
  if (!AskVariable) return;
  // Variables and their categories only.
  const std::string variable = VariableOf(item);
  QTreeWidgetItem* node = item;
  while (node && !node->data(0, kCategoryRole).isValid()) node = node->parent();
  if (!node) return;
  const std::string category = node->data(0, kCategoryRole).toString().toStdString();
  QMenu menu(this);
  menu.addAction(QText("dsAddVariable"), this, [this, category] { AskAddVariable(category); });
  // Only variable leaves get edit and delete; categories and the header offer only add.
  if (!variable.empty()) {
    menu.addAction(QText("dsEditVariable"), this, [this, variable] { AskEditVariable(variable); });
    menu.addAction(QText("dsDeleteVariable"), this, [this, variable] { DeleteVariable(variable); });
  }
  menu.exec(event->globalPos());
}

QStringList TqdrDataTree::mimeTypes() const {
  return {kFieldMime, "text/plain"};
}

// Only the first selected item is dragged, and items without insert text give no drag. Variables,
// system variables and functions carry plain text only; fields also carry "DATASET\nFIELD" as
// UTF-8.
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
