// Object inspector rows and editors.
#include "designer/property_panel.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>
#include <cmath>

#include "core/text_util.h"
#include "designer/design_document.h"
#include "designer/design_edits.h"
#include "designer/designer_texts.h"
#include "designer/event_procedure.h"
#include "report/collections.h"
#include "report/component.h"
#include "report/font.h"
#include "report/page.h"
#include "report/persistent.h"
#include "report/report.h"
#include "report/resources.h"
#include "report/types.h"

namespace designer {

using report::TqdrComponent;

namespace {

constexpr int64_t kTransparent = 536870911;

bool IsStringList(const core::PropInfo* p) {
  return p->kind == core::PropKind::Class &&
         (p->flags & (core::pfStringList | core::pfWideStrings)) != 0;
}

bool IsColour(const core::PropInfo* p) {
  return p->kind == core::PropKind::Integer && p->name.size() >= 5 &&
         p->name.compare(p->name.size() - 5, 5, "Color") == 0;
}

void CollectRows(const core::TObject* obj, const std::string& prefix, int depth, bool events,
                 std::vector<TqdrPropertyRow>& out) {
  if (!obj || depth > 3) return;
  for (const core::PropInfo* p : obj->ClassType()->Properties()) {
    const std::string path = prefix + p->name;
    if (p->kind == core::PropKind::Collection) continue;
    if (p->kind == core::PropKind::Event) {
      if (events) out.push_back({path, p, depth, false});
      continue;
    }
    if (p->kind == core::PropKind::Class && !(p->flags & core::pfReference) && !IsStringList(p)) {
      const core::TObject* sub = p->Object(obj);
      if (!sub || sub->ClassType()->Properties().empty()) continue;
      std::vector<TqdrPropertyRow> inner;
      CollectRows(sub, path + ".", depth + 1, events, inner);
      if (inner.empty()) continue;
      if (!events) out.push_back({path, p, depth, true});
      out.insert(out.end(), inner.begin(), inner.end());
      continue;
    }
    if (events) continue;
    // DataSet is edited through DataSetName, which names the same binding.
    if ((p->flags & core::pfReference) && p->name == "DataSet") continue;
    out.push_back({path, p, depth, false});
  }
}

std::string SetText(int64_t mask, const core::EnumType* type) {
  std::string text = "[";
  for (size_t i = 0; type && i < type->members.size(); ++i)
    if (mask & (int64_t(1) << i)) {
      if (text.size() > 1) text += ",";
      text += type->members[i];
    }
  return text + "]";
}

}  // namespace

std::vector<TqdrPropertyRow> InspectorRows(const std::vector<TqdrComponent*>& objects,
                                            bool events) {
  std::vector<TqdrPropertyRow> rows;
  if (objects.empty()) return rows;
  CollectRows(objects[0], "", 0, events, rows);
  std::vector<TqdrPropertyRow> common;
  for (const TqdrPropertyRow& row : rows) {
    if (objects.size() > 1 && row.path == "Name") continue;
    bool everywhere = true;
    for (size_t i = 1; i < objects.size() && everywhere; ++i) {
      const TqdrPropertyRef ref = ResolveProperty(objects[i], row.path);
      everywhere = ref && ref.prop->kind == row.prop->kind;
    }
    if (everywhere) common.push_back(row);
  }
  return common;
}

TqdrPropertyPanel::TqdrPropertyPanel(TqdrDesignDocument& doc, QWidget* parent)
    : QWidget(parent), doc_(doc) {
  setObjectName("inspector");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  tabs_ = new QTabWidget(this);
  layout->addWidget(tabs_);
  auto makeTable = [this](const char* name) {
    auto* t = new QTableWidget(0, 2, this);
    t->setObjectName(name);
    t->setHorizontalHeaderLabels({QText("dsProperty"), QText("dsValue")});
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(22);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return t;
  };
  props_ = makeTable("properties");
  events_ = makeTable("events");
  tabs_->addTab(props_, QText("dsProperties"));
  tabs_->addTab(events_, QText("dsEvents"));
}

std::vector<TqdrComponent*> TqdrPropertyPanel::Targets() const {
  std::vector<TqdrComponent*> targets = doc_.Selection();
  if (targets.empty()) {
    if (TqdrComponent* page = doc_.CurrentPage()) targets.push_back(page);
  }
  return targets;
}

void TqdrPropertyPanel::SetUnits(TqdrUnits units) {
  units_ = units;
  Refresh();
}

void TqdrPropertyPanel::ScheduleRefresh() {
  if (refreshPending_) return;
  refreshPending_ = true;
  QTimer::singleShot(0, this, [this] {
    if (refreshPending_) Refresh();
  });
}

void TqdrPropertyPanel::Refresh() {
  refreshPending_ = false;
  const std::vector<TqdrComponent*> targets = Targets();
  Fill(props_, InspectorRows(targets, false));
  Fill(events_, InspectorRows(targets, true));
}

bool TqdrPropertyPanel::IsGeometry(const std::string& path) const {
  return path == "Left" || path == "Top" || path == "Width" || path == "Height";
}

QString TqdrPropertyPanel::ValueText(const TqdrPropertyRow& row,
                                       const std::vector<TqdrComponent*>& targets,
                                       bool& mixed) const {
  mixed = false;
  QString first;
  for (size_t i = 0; i < targets.size(); ++i) {
    const TqdrPropertyRef ref = ResolveProperty(targets[i], row.path);
    if (!ref) continue;
    const core::PropInfo* p = ref.prop;
    QString text;
    if (IsStringList(p)) {
      text = QString::fromStdString(GetPropertyValue(targets[i], row.path).ToString());
    } else if (p->kind == core::PropKind::Class) {
      auto* other = dynamic_cast<TqdrComponent*>(p->Object(ref.holder));
      text = other ? QString::fromStdString(other->Name()) : QString();
    } else {
      const core::Variant v = p->Get(ref.holder);
      switch (p->kind) {
        case core::PropKind::Boolean:
          text = v.ToBool() ? "True" : "False";
          break;
        case core::PropKind::Enumeration:
          text = QString::fromStdString(std::string(p->enumType->NameOf(v.ToInt64())));
          break;
        case core::PropKind::Set:
          text = QString::fromStdString(SetText(v.ToInt64(), p->enumType));
          break;
        case core::PropKind::Integer:
          text = IsColour(p) && v.ToInt64() == kTransparent ? QString("clTransparent")
                                                            : QString::number(v.ToInt64());
          break;
        case core::PropKind::Float:
          text = IsGeometry(row.path)
                     ? QString::number(v.ToDouble() / PixelsPerUnit(units_), 'g', 8)
                     : QString::number(v.ToDouble(), 'g', 15);
          break;
        default:
          text = QString::fromStdString(v.ToString());
          break;
      }
    }
    if (i == 0)
      first = text;
    else if (text != first)
      mixed = true;
  }
  return mixed ? QString() : first;
}

QString TqdrPropertyPanel::Shown(const std::string& path) const {
  const std::vector<TqdrComponent*> targets = Targets();
  for (const TqdrPropertyRow& row : InspectorRows(targets, false))
    if (row.path == path) {
      bool mixed = false;
      return ValueText(row, targets, mixed);
    }
  for (const TqdrPropertyRow& row : InspectorRows(targets, true))
    if (row.path == path) {
      bool mixed = false;
      return ValueText(row, targets, mixed);
    }
  return {};
}

QWidget* TqdrPropertyPanel::Editor(const std::string& path) const {
  const QString name = QString::fromStdString(path);
  if (auto* w = props_->findChild<QWidget*>(name)) return w;
  return events_->findChild<QWidget*>(name);
}

void TqdrPropertyPanel::Fill(QTableWidget* table, const std::vector<TqdrPropertyRow>& rows) {
  const std::vector<TqdrComponent*> targets = Targets();
  // Old editors are deleted later by the view: unname them so lookups pass them over.
  for (int r = 0; r < table->rowCount(); ++r)
    if (QWidget* w = table->cellWidget(r, 1)) {
      w->setObjectName(QString());
      for (QWidget* child : w->findChildren<QWidget*>()) child->setObjectName(QString());
    }
  table->clearContents();
  int count = 0;
  for (const TqdrPropertyRow& row : rows)
    count += 1 + (row.prop->kind == core::PropKind::Set && row.prop->enumType
                      ? static_cast<int>(row.prop->enumType->members.size())
                      : 0);
  table->setRowCount(count);
  int r = 0;
  for (const TqdrPropertyRow& row : rows) {
    const std::string leaf =
        row.path.substr(row.path.rfind('.') == std::string::npos ? 0 : row.path.rfind('.') + 1);
    auto* name = new QTableWidgetItem(QString(row.depth * 3, ' ') + QString::fromStdString(leaf));
    if (row.header) {
      QFont f = name->font();
      f.setBold(true);
      name->setFont(f);
    }
    table->setItem(r, 0, name);
    if (QWidget* editor = MakeEditor(row, targets)) table->setCellWidget(r, 1, editor);
    ++r;
    if (row.prop->kind == core::PropKind::Set && row.prop->enumType) {
      int64_t mask = 0;
      bool first = true, mixedMask = false;
      for (TqdrComponent* t : targets) {
        const TqdrPropertyRef ref = ResolveProperty(t, row.path);
        const int64_t m = ref ? ref.prop->Get(ref.holder).ToInt64() : 0;
        if (!first && m != mask) mixedMask = true;
        mask = first ? m : mask;
        first = false;
      }
      for (size_t i = 0; i < row.prop->enumType->members.size(); ++i) {
        const std::string& member = row.prop->enumType->members[i];
        table->setItem(r, 0,
                       new QTableWidgetItem(QString((row.depth + 1) * 3, ' ') +
                                            QString::fromStdString(member)));
        auto* box = new QCheckBox;
        box->setObjectName(QString::fromStdString(row.path + "." + member));
        box->setChecked(!mixedMask && (mask & (int64_t(1) << i)));
        const std::string path = row.path;
        const int64_t bit = int64_t(1) << i;
        connect(box, &QCheckBox::clicked, this,
                [this, path, bit](bool on) { ApplySetMember(path, bit, on); });
        table->setCellWidget(r, 1, box);
        ++r;
      }
    }
  }
  table->resizeColumnToContents(0);
}

QWidget* TqdrPropertyPanel::MakeEditor(const TqdrPropertyRow& row,
                                         const std::vector<TqdrComponent*>& targets) {
  const core::PropInfo* p = row.prop;
  const std::string path = row.path;
  const QString objectName = QString::fromStdString(path);
  bool mixed = false;
  if (row.header) {
    if (path.ends_with("Font")) {
      auto* button = new QToolButton;
      button->setObjectName(objectName);
      button->setText(QText("dsChooseFont"));
      connect(button, &QToolButton::clicked, this, [this, path] {
        const std::vector<TqdrComponent*> t = Targets();
        const TqdrPropertyRef ref = ResolveProperty(t.front(), path);
        auto* font = ref ? dynamic_cast<report::TqdrFont*>(ref.prop->Object(ref.holder)) : nullptr;
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font ? font->ToQFont() : QFont(), this);
        if (!ok) return;
        Run(path, [&](const std::vector<TqdrComponent*>& targets) {
          SetProperty(targets, path + ".Name", core::Variant(chosen.family().toStdString()));
          SetProperty(targets, path + ".Size", core::Variant(int32_t(chosen.pointSize())));
          int32_t style = 0;
          if (chosen.bold()) style |= report::font_style::fsBold;
          if (chosen.italic()) style |= report::font_style::fsItalic;
          if (chosen.underline()) style |= report::font_style::fsUnderline;
          if (chosen.strikeOut()) style |= report::font_style::fsStrikeOut;
          SetProperty(targets, path + ".Style", core::Variant(style));
        });
      });
      return button;
    }
    return nullptr;
  }
  const QString value = ValueText(row, targets, mixed);
  switch (p->kind) {
    case core::PropKind::Boolean: {
      auto* box = new QCheckBox;
      box->setObjectName(objectName);
      box->setChecked(!mixed && value == "True");
      box->setEnabled(p->set != nullptr);
      connect(box, &QCheckBox::clicked, this,
              [this, path](bool on) { Apply(path, on ? "True" : "False"); });
      return box;
    }
    case core::PropKind::Enumeration: {
      auto* combo = new QComboBox;
      combo->setObjectName(objectName);
      for (const std::string& m : p->enumType->members) combo->addItem(QString::fromStdString(m));
      combo->setCurrentIndex(mixed ? -1 : combo->findText(value));
      connect(combo, &QComboBox::activated, this,
              [this, path, combo](int) { Apply(path, combo->currentText()); });
      return combo;
    }
    case core::PropKind::Event:
      return MakeHandlerEditor(path, value, mixed);
    case core::PropKind::Set: {
      auto* label = new QLineEdit(value);
      label->setObjectName(objectName);
      label->setReadOnly(true);
      return label;
    }
    default:
      break;
  }
  const bool reference = p->kind == core::PropKind::Class && (p->flags & core::pfReference);
  if (reference || path == "DataSetName" || path.ends_with(".DataSetName")) {
    auto* combo = new QComboBox;
    combo->setObjectName(objectName);
    combo->setEditable(path == "DataSetName");
    combo->addItem(QString());
    report::TqdrReport& rep = doc_.Report();
    if (reference) {
      if (p->classType && p->classType->InheritsFrom(report::TqdrPage::StaticClass()))
        for (report::TqdrReportPage* page : doc_.Pages())
          combo->addItem(QString::fromStdString(page->Name()));
      else
        for (TqdrComponent* c : rep.AllObjects())
          if (p->classType && c->ClassType()->InheritsFrom(p->classType) && !c->Name().empty())
            combo->addItem(QString::fromStdString(c->Name()));
    } else {
      for (int i = 0; i < rep.Datasets()->Count(); ++i)
        if (auto* item = dynamic_cast<report::TqdrDatasetItem*>(rep.Datasets()->Item(i)))
          combo->addItem(QString::fromStdString(item->DataSetName()));
    }
    if (combo->findText(value) < 0 && !value.isEmpty()) combo->addItem(value);
    combo->setCurrentIndex(mixed ? -1 : combo->findText(value));
    connect(combo, &QComboBox::activated, this,
            [this, path, combo](int) { Apply(path, combo->currentText()); });
    if (combo->isEditable())
      connect(combo->lineEdit(), &QLineEdit::editingFinished, this,
              [this, path, combo] { Apply(path, combo->currentText()); });
    return combo;
  }
  // Text-like rows: a line edit, with a button for colours and line lists.
  auto* box = new QWidget;
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  auto* edit = new QLineEdit(value);
  edit->setObjectName(objectName);
  if (mixed) edit->setPlaceholderText(QText("dsMultiple"));
  edit->setFrame(false);
  layout->addWidget(edit);
  const bool lines = IsStringList(p);
  if (lines && value.contains('\n')) edit->setReadOnly(true);  // edited in the line editor
  connect(edit, &QLineEdit::editingFinished, this, [this, path, edit] {
    if (!edit->isModified() || edit->isReadOnly()) return;
    edit->setModified(false);
    Apply(path, edit->text());
  });
  if (lines) {
    auto* more = new QToolButton;
    more->setText("...");
    more->setToolTip(QText("dsEditText"));
    connect(more, &QToolButton::clicked, this, [this, path] {
      if (OnEditLines) OnEditLines(path);
    });
    layout->addWidget(more);
  } else if (IsColour(p)) {
    auto* pick = new QToolButton;
    pick->setText("...");
    pick->setToolTip(QText("dsChooseColor"));
    connect(pick, &QToolButton::clicked, this, [this, path, value] {
      const int64_t bgr = value == "clTransparent" ? 0xFFFFFF : value.toLongLong();
      const QColor initial(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
      const QColor c = QColorDialog::getColor(initial, this);
      if (!c.isValid()) return;
      Apply(path, QString::number(c.red() | (c.green() << 8) | (c.blue() << 16)));
    });
    layout->addWidget(pick);
    auto* none = new QToolButton;
    none->setText(QText("dsTransparent"));
    connect(none, &QToolButton::clicked, this, [this, path] { Apply(path, "clTransparent"); });
    layout->addWidget(none);
  }
  return box;
}

// An editable list of the script's procedures; the button beside it names a
// new handler after the object and the event (Memo1OnBeforePrint).
QWidget* TqdrPropertyPanel::MakeHandlerEditor(const std::string& path, const QString& value,
                                              bool mixed) {
  auto* box = new QWidget;
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  auto* combo = new QComboBox;
  combo->setObjectName(QString::fromStdString(path));
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  report::TqdrReport& rep = doc_.Report();
  combo->addItem(QString());
  for (const std::string& name :
       ScriptProcedures(rep.ScriptLanguage(), rep.ScriptText()->JoinedText()))
    if (combo->findText(QString::fromStdString(name)) < 0)
      combo->addItem(QString::fromStdString(name));
  if (!value.isEmpty() && combo->findText(value) < 0) combo->addItem(value);
  combo->setCurrentIndex(mixed ? -1 : combo->findText(value));
  // Choosing again is harmless: the procedure is found, not written twice.
  auto choose = [this, path, combo] { ChooseHandler(path, combo->currentText().trimmed()); };
  connect(combo, &QComboBox::activated, this, choose);
  connect(combo->lineEdit(), &QLineEdit::returnPressed, this, choose);
  layout->addWidget(combo, 1);
  auto* make = new QToolButton;
  make->setObjectName(QString::fromStdString(path + ".new"));
  make->setText("...");
  make->setToolTip(QText("dsNewHandler"));
  connect(make, &QToolButton::clicked, this, [this, path] {
    const std::vector<TqdrComponent*> targets = Targets();
    const std::string owner = targets.size() == 1 ? targets[0]->Name() : std::string();
    const size_t dot = path.rfind('.');
    const std::string event = dot == std::string::npos ? path : path.substr(dot + 1);
    ChooseHandler(path, QString::fromStdString(owner + event));
  });
  layout->addWidget(make);
  return box;
}

bool TqdrPropertyPanel::ChooseHandler(const std::string& event, const QString& name) {
  const QString current = Shown(event);
  if (name != current && !Apply(event, name)) return false;
  if (!name.isEmpty() && OnHandler) OnHandler(event, name.toStdString());
  return true;
}

bool TqdrPropertyPanel::Run(
    const std::string& path,
    const std::function<void(const std::vector<TqdrComponent*>&)>& change) {
  const std::vector<TqdrComponent*> targets = Targets();
  bool done = true;
  try {
    doc_.Change(Text("dsChange") + " " + path, [&] { change(targets); });
  } catch (const std::exception& e) {
    if (OnError) OnError(e.what());
    done = false;
  }
  ScheduleRefresh();
  return done;
}

bool TqdrPropertyPanel::ApplyVariant(const std::string& path, const core::Variant& value) {
  return Run(
      path, [&](const std::vector<TqdrComponent*>& targets) { SetProperty(targets, path, value); });
}

bool TqdrPropertyPanel::ApplySetMember(const std::string& path, int64_t bit, bool on) {
  return Run(path, [&](const std::vector<TqdrComponent*>& targets) {
    for (TqdrComponent* t : targets) {
      const TqdrPropertyRef ref = ResolveProperty(t, path);
      if (!ref) continue;
      const int64_t mask = ref.prop->Get(ref.holder).ToInt64();
      ref.prop->Set(ref.holder, core::Variant(int32_t(on ? (mask | bit) : (mask & ~bit))));
    }
  });
}

bool TqdrPropertyPanel::Apply(const std::string& path, const QString& text) {
  const std::vector<TqdrComponent*> targets = Targets();
  if (targets.empty()) return false;
  const TqdrPropertyRef ref = ResolveProperty(targets[0], path);
  if (!ref) return false;
  const core::PropInfo* p = ref.prop;
  const QString t = text.trimmed();
  auto invalid = [&] {
    if (OnError) OnError(report::Resources().Lookup("prInvProp") + ": " + text.toStdString());
    ScheduleRefresh();
    return false;
  };
  bool ok = true;
  if (IsStringList(p)) return ApplyVariant(path, core::Variant(text.toStdString()));
  if (p->kind == core::PropKind::Class && (p->flags & core::pfReference)) {
    if (t.isEmpty()) return ApplyVariant(path, core::Variant());
    TqdrComponent* found = doc_.Report().FindObject(t.toStdString());
    if (!found) return invalid();
    return ApplyVariant(path, core::Variant(static_cast<core::TObject*>(found)));
  }
  switch (p->kind) {
    case core::PropKind::Boolean:
      if (t.compare("true", Qt::CaseInsensitive) == 0 || t == "1")
        return ApplyVariant(path, core::Variant(true));
      if (t.compare("false", Qt::CaseInsensitive) == 0 || t == "0")
        return ApplyVariant(path, core::Variant(false));
      return invalid();
    case core::PropKind::Enumeration:
      if (p->enumType->IndexOf(t.toStdString()) < 0) return invalid();
      return ApplyVariant(path, core::Variant(t.toStdString()));
    case core::PropKind::Set: {
      int64_t mask = 0;
      QString inner = t;
      inner.remove('[').remove(']');
      for (const QString& m : inner.split(',', Qt::SkipEmptyParts)) {
        const int i = p->enumType->IndexOf(m.trimmed().toStdString());
        if (i < 0) return invalid();
        mask |= int64_t(1) << i;
      }
      return ApplyVariant(path, core::Variant(int32_t(mask)));
    }
    case core::PropKind::Integer: {
      if (IsColour(p) && t.compare("clTransparent", Qt::CaseInsensitive) == 0)
        return ApplyVariant(path, core::Variant(int32_t(kTransparent)));
      const qlonglong v = t.toLongLong(&ok);
      if (!ok || v < INT32_MIN || v > INT32_MAX) return invalid();
      return ApplyVariant(path, core::Variant(int32_t(v)));
    }
    case core::PropKind::Float: {
      QString number = t;
      number.replace(',', '.');
      double v = number.toDouble(&ok);
      if (!ok || !std::isfinite(v)) return invalid();
      if (IsGeometry(path)) v *= PixelsPerUnit(units_);
      return ApplyVariant(path, core::Variant(v));
    }
    default:
      return ApplyVariant(path, core::Variant(text.toStdString()));
  }
}

}  // namespace designer
