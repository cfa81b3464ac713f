// Object inspector rows and editors.
#include "designer/property_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>

#include "core/text_util.h"
#include "designer/design_document.h"
#include "designer/design_edits.h"
#include "designer/designer_texts.h"
#include "designer/event_procedure.h"
#include "designer/font_choice.h"
#include "engine/printers.h"
#include "report/collections.h"
#include "report/component.h"
#include "report/font.h"
#include "report/page.h"
#include "report/persistent.h"
#include "report/picture.h"
#include "report/report.h"
#include "report/resources.h"
#include "report/types.h"

namespace designer {

using report::TqdrComponent;

namespace {

// This value stands for "no colour". ColourText, ParseColour and ColourSwatch check for it before
// treating a value as BGR.
constexpr int64_t kTransparent = 536870911;

// Rows are rebuilt after each change; the scroll position is put back at once,
// which needs the view's geometry brought up to date first.
class InspectorTable : public QTableWidget {
 public:
  using QTableWidget::QTableWidget;
  using QTableWidget::updateGeometries;
};

// The path of the inspector editor that holds the focus, else empty.
QString FocusedPath(const QWidget* table) {
  // The walk goes from the focused widget up to the table. The first ancestor with a name that
  // does not start with "qt_" gives the path; Qt gives its internal parts, such as a combo's line
  // edit, names with that prefix. A focus outside the table gives an empty path.
  for (QWidget* w = QApplication::focusWidget(); w && w != table; w = w->parentWidget()) {
    if (!table->isAncestorOf(w)) return {};
    if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_")) return w->objectName();
  }
  return {};
}

bool IsStringList(const core::PropInfo* p) {
  // A class property counts as a line list only when it carries one of the string-list flags.
  return p->kind == core::PropKind::Class &&
         (p->flags & (core::pfStringList | core::pfWideStrings)) != 0;
}

bool IsPicture(const core::PropInfo* p) {
  // A class property counts as a picture when its declared class derives from TqdrPicture.
  return p->kind == core::PropKind::Class && p->classType &&
         p->classType->InheritsFrom(report::TqdrPicture::StaticClass());
}

// Picture files larger than this are refused: a template holds them whole.
constexpr std::streamoff kMaxPictureBytes = 32 << 20;

// The test goes by name alone: an Integer property named BackColor qualifies, one named Colors
// does not.
bool IsColour(const core::PropInfo* p) {
  return p->kind == core::PropKind::Integer && p->name.size() >= 5 &&
         p->name.compare(p->name.size() - 5, 5, "Color") == 0;
}

// The named colours of the platform (values are 0x00BBGGRR).
struct NamedColour {
  // The colour's name as shown in the inspector and accepted by ParseColour.
  const char* name;
  // The colour's value, with red in the low byte.
  int64_t value;
};
// ColourText, ParseColour and the colour combo all search this list, so a value listed here is
// shown by its name.
constexpr NamedColour kColours[] = {
    {"clBlack", 0x000000},  {"clMaroon", 0x000080},  {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000},   {"clPurple", 0x800080},  {"clTeal", 0x808000},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},     {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},  {"clWhite", 0xFFFFFF}};

// The low byte is red, the next green, the third blue; anything above those is ignored.
QColor FromBgr(int64_t bgr) {
  return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// The value is shown as clTransparent, a listed name, or "$" with eight upper-case hex digits of
// the low 32 bits. For example, 0x123456 gives "$00123456" and -1 gives "$FFFFFFFF".
QString ColourText(int64_t value) {
  if (value == kTransparent) return "clTransparent";
  for (const NamedColour& c : kColours)
    if (c.value == value) return c.name;
  return "$" + QString("%1")
                   .arg(static_cast<qulonglong>(value & 0xFFFFFFFF), 8, 16, QChar('0'))
                   .toUpper();
}

// A colour typed as a name, a number or $hex; false when it is none of them.
bool ParseColour(const QString& text, int64_t& value) {
  // clNone is accepted as another name for transparent. Names are matched without regard to case.
  // Other text is read as hex after "$" or as decimal, and must fit in 32 signed bits: "$0000FF"
  // gives 255 (red), while "$FFFFFFFF" is too large and is refused.
  const QString t = text.trimmed();
  if (t.compare("clTransparent", Qt::CaseInsensitive) == 0 ||
      t.compare("clNone", Qt::CaseInsensitive) == 0) {
    value = kTransparent;
    return true;
  }
  for (const NamedColour& c : kColours)
    if (t.compare(c.name, Qt::CaseInsensitive) == 0) {
      value = c.value;
      return true;
    }
  bool ok = false;
  const qlonglong v = t.startsWith('$') ? t.mid(1).toLongLong(&ok, 16) : t.toLongLong(&ok);
  if (!ok || v < INT32_MIN || v > INT32_MAX) return false;
  value = v;
  return true;
}

// Transparent is drawn as a white square crossed by a red diagonal line; any other value fills the
// square with its colour.
QIcon ColourSwatch(int64_t value) {
  QPixmap pm(14, 14);
  pm.fill(value == kTransparent ? QColor(Qt::white) : FromBgr(value));
  if (value == kTransparent) {
    QPainter p(&pm);
    p.setPen(Qt::red);
    p.drawLine(0, 13, 13, 0);
  }
  return QIcon(pm);
}

bool IsPaperSize(const std::string& path) {
  return path == "PaperSize";
}

// Printer paper names by number, custom (256) last.
std::vector<engine::TqdrPrinterChoice> PaperChoices() {
  std::vector<engine::TqdrPrinterChoice> papers;
  if (engine::TqdrCustomPrinter* printer = engine::Printers().CurrentPrinter())
    papers = printer->Papers();
  return papers;
}

bool IsDate(const core::PropInfo* p) {
  // Only floats with these two names are treated as dates; every other float is a number or a
  // length.
  return p->kind == core::PropKind::Float && (p->name == "CreateDate" || p->name == "LastChange");
}

constexpr const char* kDateFormat = "yyyy-MM-dd HH:mm:ss";

// Days since 1899-12-30 and back, as the template holds dates.
QString DateText(double days) {
  // Non-finite values, and values beyond three million days, are shown as plain numbers and never
  // handed to QDateTime. For example, 1.5 gives "1899-12-31 12:00:00".
  if (!std::isfinite(days) || std::abs(days) > 3e6) return QString::number(days, 'g', 15);
  const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
  return base.addMSecs(static_cast<qint64>(std::llround(days * 86400000.0))).toString(kDateFormat);
}

// The full date-and-time form is tried first, then a date alone at midnight. For example,
// "1900-01-01" gives 2.0 days.
bool ParseDate(const QString& text, double& days) {
  QDateTime when = QDateTime::fromString(text.trimmed(), kDateFormat);
  if (!when.isValid())
    when = QDateTime(QDate::fromString(text.trimmed(), "yyyy-MM-dd"), QTime(0, 0));
  if (!when.isValid()) return false;
  const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
  days = static_cast<double>(base.msecsTo(when)) / 86400000.0;
  return true;
}

void CollectRows(const core::TObject* obj, const std::string& prefix, int depth, bool events,
                 std::vector<TqdrPropertyRow>& out) {
  // Recursion stops past depth 3, so rows are at most four levels deep.
  if (!obj || depth > 3) return;
  for (const core::PropInfo* p : obj->ClassType()->Properties()) {
    const std::string path = prefix + p->name;
    if (p->kind == core::PropKind::Collection) continue;
    if (p->kind == core::PropKind::Event) {
      // Event rows go only into the events list, with their full dotted path when they belong to a
      // nested object.
      if (events) out.push_back({path, p, depth, false});
      continue;
    }
    if (IsPicture(p)) {
      // A picture is one row in the properties list; it is not opened into its own properties.
      if (!events) out.push_back({path, p, depth, false});
      continue;
    }
    // Owned sub-objects, meaning class properties that are neither references nor line lists, open
    // into their own rows. The header row goes only into the properties list; the events list just
    // takes the nested events.
    if (p->kind == core::PropKind::Class && !(p->flags & core::pfReference) && !IsStringList(p)) {
      const core::TObject* sub = p->Object(obj);
      if (!sub || sub->ClassType()->Properties().empty()) continue;
      std::vector<TqdrPropertyRow> inner;
      CollectRows(sub, path + ".", depth + 1, events, inner);
      // A sub-object that yields no rows for this list gets no header either.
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

// Rows come from the first object, in its order. A row is kept only when every other selected
// object resolves the same path to a property of the same kind. Name is dropped whenever more than
// one object is selected.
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
    auto* t = new InspectorTable(0, 2, this);
    t->setObjectName(name);
    t->setHorizontalHeaderLabels({QText("dsProperty"), QText("dsValue")});
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(22);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    // Editing goes only through the cell widgets, never through the table items.
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return t;
  };
  props_ = makeTable("properties");
  events_ = makeTable("events");
  tabs_->addTab(props_, QText("dsProperties"));
  tabs_->addTab(events_, QText("dsEvents"));
  // The default file prompt is a public member and can be replaced, for example to load a picture
  // without a dialog.
  AskPictureFile = [this] {
    return QFileDialog::getOpenFileName(this, QText("dsLoadPicture"), QString(),
                                        QText("dsPictureFilter"))
        .toStdString();
  };
}

// With nothing selected, the inspector works on the current page; with no page either, the list is
// empty.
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
  // Many requests in one event turn give a single rebuild. Refresh clears the flag, so a direct
  // Refresh makes the queued one do nothing.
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

// Each target's text is built the same way and compared with the first. Targets that lack the path
// are skipped. When any text differs, mixed is set and the result is empty, so the editor can show
// a blank or "multiple".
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
    } else if (IsPicture(p)) {
      auto* picture = dynamic_cast<report::TqdrPicture*>(p->Object(ref.holder));
      if (picture && !picture->IsEmpty()) {
        const QImage image = picture->ToImage();
        // A picture is shown as its graphic class and pixel size, for example "TPngImage 120x80";
        // an empty picture shows nothing.
        text = QString::fromStdString(picture->GraphicClass()) +
               QString(" %1x%2").arg(image.width()).arg(image.height());
      }
    } else if (p->kind == core::PropKind::Class) {
      // A class property that is not a line list or a picture is shown by the name of the
      // component it points to, or empty.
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
          if (IsColour(p)) {
            text = ColourText(v.ToInt64());
          } else if (IsPaperSize(row.path)) {
            text = QString::number(v.ToInt64());
            for (const engine::TqdrPrinterChoice& paper : PaperChoices())
              if (paper.number == v.ToInt64()) text = QString::fromStdString(paper.name);
          } else {
            text = QString::number(v.ToInt64());
          }
          break;
        case core::PropKind::Float:
          // Lengths are shown in the panel's units and dates as text. Other floats use 15
          // significant digits, so a value read back through Apply comes out unchanged.
          text = IsGeometry(row.path) ? LengthText(v.ToDouble(), units_)
                 : IsDate(p)          ? DateText(v.ToDouble())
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

// The properties list is searched before the events list. A path that is in neither gives an empty
// text.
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

// Fill unnames the old editors, so this lookup finds only the editors of the current rows.
QWidget* TqdrPropertyPanel::Editor(const std::string& path) const {
  const QString name = QString::fromStdString(path);
  if (auto* w = props_->findChild<QWidget*>(name)) return w;
  return events_->findChild<QWidget*>(name);
}

bool TqdrPropertyPanel::eventFilter(QObject* watched, QEvent* event) {
  // A wheel turn over any editor scrolls the table. Without this, it would change a combo's value
  // or a check state under the pointer.
  if (event->type() == QEvent::Wheel) {
    auto* w = qobject_cast<QWidget*>(watched);
    for (QTableWidget* table : {props_, events_})
      if (w && table->isAncestorOf(w)) {
        QCoreApplication::sendEvent(table->verticalScrollBar(), event);
        return true;
      }
  }
  return QWidget::eventFilter(watched, event);
}

void TqdrPropertyPanel::Fill(QTableWidget* table, const std::vector<TqdrPropertyRow>& rows) {
  const std::vector<TqdrComponent*> targets = Targets();
  // The scroll position and the focused editor's path are saved before the rows are rebuilt, and
  // both are restored at the end.
  const int scroll = table->verticalScrollBar()->value();
  const QString editing = FocusedPath(table);
  // Old editors are deleted later by the view: unname them so lookups pass them over.
  for (int r = 0; r < table->rowCount(); ++r)
    if (QWidget* w = table->cellWidget(r, 1)) {
      w->setObjectName(QString());
      for (QWidget* child : w->findChildren<QWidget*>()) child->setObjectName(QString());
    }
  table->clearContents();
  int count = 0;
  // A set takes one row of its own plus one per member; a set of three members takes four rows.
  for (const TqdrPropertyRow& row : rows)
    count += 1 + (row.prop->kind == core::PropKind::Set && row.prop->enumType
                      ? static_cast<int>(row.prop->enumType->members.size())
                      : 0);
  table->setRowCount(count);
  int r = 0;
  for (const TqdrPropertyRow& row : rows) {
    // Only the last part of the path is shown, indented three spaces per level of depth.
    const std::string leaf =
        row.path.substr(row.path.rfind('.') == std::string::npos ? 0 : row.path.rfind('.') + 1);
    auto* name = new QTableWidgetItem(QString(row.depth * 3, ' ') + QString::fromStdString(leaf));
    if (row.header) {
      QFont f = name->font();
      f.setBold(true);
      name->setFont(f);
    }
    table->setItem(r, 0, name);
    // Rows are reused from the last selection: each gets its own height again.
    table->setRowHeight(r,
                        IsPicture(row.prop) ? 60 : table->verticalHeader()->defaultSectionSize());
    if (QWidget* editor = MakeEditor(row, targets)) {
      editor->installEventFilter(this);
      // Children get the filter too, because the wheel event goes to the widget under the pointer,
      // such as the combo inside a colour box.
      for (QWidget* child : editor->findChildren<QWidget*>()) child->installEventFilter(this);
      table->setCellWidget(r, 1, editor);
    }
    ++r;
    if (row.prop->kind == core::PropKind::Set && row.prop->enumType) {
      // The member boxes show the mask shared by every target. If any target differs from the
      // first, every box starts unticked.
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
        box->installEventFilter(this);
        const std::string path = row.path;
        const int64_t bit = int64_t(1) << i;
        // clicked, unlike toggled, fires only for a user's click, so setting the starting state
        // does not apply anything.
        connect(box, &QCheckBox::clicked, this,
                [this, path, bit](bool on) { ApplySetMember(path, bit, on); });
        table->setRowHeight(r, table->verticalHeader()->defaultSectionSize());
        table->setCellWidget(r, 1, box);
        ++r;
      }
    }
  }
  table->resizeColumnToContents(0);
  // The scroll range must already cover the new rows, or setValue would clamp the saved position
  // to the old range.
  static_cast<InspectorTable*>(table)->updateGeometries();
  table->verticalScrollBar()->setValue(scroll);
  if (editing.isEmpty()) return;
  // The row edited keeps the focus, so the next key goes where it went before.
  for (int i = 0; i < table->rowCount(); ++i) {
    QWidget* cell = table->cellWidget(i, 1);
    if (!cell) continue;
    // The saved path is matched against the cell widget itself or one of its children, since some
    // editors sit inside a box.
    QWidget* editor = cell->objectName() == editing ? cell : cell->findChild<QWidget*>(editing);
    if (!editor) continue;
    table->setCurrentCell(i, 1);
    editor->setFocus();
    // setCurrentCell may scroll to the cell, so the saved position is put back again.
    table->verticalScrollBar()->setValue(scroll);
    break;
  }
}

QWidget* TqdrPropertyPanel::MakeEditor(const TqdrPropertyRow& row,
                                         const std::vector<TqdrComponent*>& targets) {
  const core::PropInfo* p = row.prop;
  const std::string path = row.path;
  const QString objectName = QString::fromStdString(path);
  bool mixed = false;
  // Of the header rows, only those whose path ends in Font get an editor. The dialog starts from
  // the first target's font, and the choice is then applied to the font at that path in each
  // target. A cancelled or empty choice changes nothing.
  if (row.header) {
    if (path.ends_with("Font")) {
      auto* button = new QToolButton;
      button->setObjectName(objectName);
      button->setText(QText("dsChooseFont"));
      connect(button, &QToolButton::clicked, this, [this, path] {
        const std::vector<TqdrComponent*> t = Targets();
        const TqdrPropertyRef ref = ResolveProperty(t.front(), path);
        auto* font = ref ? dynamic_cast<report::TqdrFont*>(ref.prop->Object(ref.holder)) : nullptr;
        if (!font) return;
        TqdrFontChoice choice;
        if (!AskFont(this, *font, choice) || choice.Empty()) return;
        Run(path, [&](const std::vector<TqdrComponent*>& targets) {
          for (TqdrComponent* c : targets) {
            const TqdrPropertyRef r = ResolveProperty(c, path);
            if (auto* f = r ? dynamic_cast<report::TqdrFont*>(r.prop->Object(r.holder)) : nullptr)
              ApplyFontChoice(*f, choice);
          }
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
      // A property without a setter is shown but cannot be clicked.
      box->setEnabled(p->set != nullptr);
      connect(box, &QCheckBox::clicked, this,
              [this, path](bool on) { Apply(path, on ? "True" : "False"); });
      return box;
    }
    case core::PropKind::Enumeration: {
      auto* combo = new QComboBox;
      combo->setObjectName(objectName);
      for (const std::string& m : p->enumType->members) combo->addItem(QString::fromStdString(m));
      // A mixed value, or a name not in the list, leaves the combo with no current item.
      combo->setCurrentIndex(mixed ? -1 : combo->findText(value));
      connect(combo, &QComboBox::activated, this,
              [this, path, combo](int) { Apply(path, combo->currentText()); });
      return combo;
    }
    case core::PropKind::Event:
      return MakeHandlerEditor(path, value, mixed);
    case core::PropKind::Set: {
      // The set's text is read-only; it is changed through the member boxes in the rows below it.
      auto* label = new QLineEdit(value);
      label->setObjectName(objectName);
      label->setReadOnly(true);
      return label;
    }
    default:
      break;
  }
  if (IsPicture(p)) {
    // The picture small, a button to load one from a file, one to clear it.
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* shown = new QLabel;
    shown->setObjectName(objectName + ".preview");
    shown->setFixedSize(72, 56);
    shown->setAlignment(Qt::AlignCenter);
    shown->setFrameShape(QFrame::StyledPanel);
    // The preview comes from the first target only. When the targets differ, it shows the
    // "multiple" text instead.
    const TqdrPropertyRef ref = ResolveProperty(targets.front(), path);
    auto* picture =
        ref ? dynamic_cast<report::TqdrPicture*>(ref.prop->Object(ref.holder)) : nullptr;
    if (picture && !picture->IsEmpty() && !mixed) {
      const QImage image = picture->ToImage();
      if (!image.isNull())
        shown->setPixmap(QPixmap::fromImage(image.scaled(
            shown->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
      shown->setToolTip(value);
    } else {
      shown->setText(mixed ? QText("dsMultiple") : QText("dsNoPicture"));
    }
    layout->addWidget(shown);
    auto* load = new QToolButton;
    load->setObjectName(objectName + ".load");
    load->setText(QText("dsLoadPicture"));
    connect(load, &QToolButton::clicked, this, [this, path] {
      const std::string file = AskPictureFile ? AskPictureFile() : std::string();
      if (!file.empty()) LoadPicture(path, file);
    });
    layout->addWidget(load);
    auto* clear = new QToolButton;
    clear->setObjectName(objectName + ".clear");
    clear->setText(QText("dsClearPicture"));
    connect(clear, &QToolButton::clicked, this, [this, path] { ClearPicture(path); });
    layout->addWidget(clear);
    layout->addStretch();
    return box;
  }
  if (IsColour(p)) {
    // Named colours with their swatches; any other typed as a number or $hex.
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    auto* combo = new QComboBox;
    combo->setObjectName(objectName);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    for (const NamedColour& c : kColours) combo->addItem(ColourSwatch(c.value), c.name);
    combo->addItem(ColourSwatch(kTransparent), "clTransparent");
    int64_t current = 0;
    // A value that is not one of the listed names, such as "$00123456", is added as an extra item
    // so it can be shown as current. A mixed or unreadable value leaves the combo blank.
    if (!mixed && ParseColour(value, current)) {
      const int at = combo->findText(value);
      if (at < 0) combo->addItem(ColourSwatch(current), value);
      combo->setCurrentIndex(combo->findText(value));
    } else {
      combo->setCurrentIndex(-1);
    }
    connect(combo, &QComboBox::activated, this,
            [this, path, combo](int) { Apply(path, combo->currentText()); });
    connect(combo->lineEdit(), &QLineEdit::returnPressed, this,
            [this, path, combo] { Apply(path, combo->currentText()); });
    layout->addWidget(combo, 1);
    auto* pick = new QToolButton;
    pick->setObjectName(objectName + ".pick");
    pick->setText("...");
    pick->setToolTip(QText("dsChooseColor"));
    connect(pick, &QToolButton::clicked, this, [this, path, value] {
      int64_t bgr = 0xFFFFFF;
      // The dialog starts from white when the value is unreadable or transparent. The choice is
      // applied as decimal BGR text, which Apply reads back through ParseColour.
      if (!ParseColour(value, bgr) || bgr == kTransparent) bgr = 0xFFFFFF;
      const QColor c = QColorDialog::getColor(FromBgr(bgr), this);
      if (!c.isValid()) return;
      Apply(path, QString::number(c.red() | (c.green() << 8) | (c.blue() << 16)));
    });
    layout->addWidget(pick);
    return box;
  }
  if (IsPaperSize(path) && p->kind == core::PropKind::Integer) {
    auto* combo = new QComboBox;
    combo->setObjectName(objectName);
    for (const engine::TqdrPrinterChoice& paper : PaperChoices())
      combo->addItem(QString::fromStdString(paper.name), paper.number);
    // A current paper that the printer does not list is added, with its own number as the item
    // data that gets applied.
    if (combo->findText(value) < 0 && !value.isEmpty()) combo->addItem(value, value.toInt());
    combo->setCurrentIndex(mixed ? -1 : combo->findText(value));
    connect(combo, &QComboBox::activated, this, [this, path, combo](int) {
      Apply(path, QString::number(combo->currentData().toInt()));
    });
    return combo;
  }
  if (path == "ScriptLanguage") {
    auto* combo = new QComboBox;
    combo->setObjectName(objectName);
    for (const std::string& language : ScriptLanguages())
      combo->addItem(QString::fromStdString(language));
    if (combo->findText(value) < 0 && !value.isEmpty()) combo->addItem(value);
    combo->setCurrentIndex(mixed ? -1 : combo->findText(value));
    connect(combo, &QComboBox::activated, this,
            [this, path, combo](int) { Apply(path, combo->currentText()); });
    return combo;
  }
  const bool reference = p->kind == core::PropKind::Class && (p->flags & core::pfReference);
  // A page reference lists the report's pages. Any other reference lists the named objects of the
  // property's class. DataSetName lists the report's datasets. The empty first item clears the
  // value. Only the top-level DataSetName can be typed into.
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
  // Text-like rows: a line edit, with a button for line lists.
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
  // A list with more than one line cannot be edited in a single line; the "..." button hands it to
  // OnEditLines.
  if (lines && value.contains('\n')) edit->setReadOnly(true);  // edited in the line editor
  connect(edit, &QLineEdit::editingFinished, this, [this, path, edit] {
    // editingFinished also fires when the edit loses focus. The modified flag keeps an unchanged
    // text from being applied again.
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
  // A procedure name found more than once is listed only once.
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
    // With one target named Memo1, the path OnBeforePrint gives "Memo1OnBeforePrint". With several
    // targets the owner part is left out, giving "OnBeforePrint".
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
  // The property is written only when the name differs from the one shown. OnHandler is still
  // called for an unchanged non-empty name; an empty name only clears the property.
  if (name != current && !Apply(event, name)) return false;
  if (!name.isEmpty() && OnHandler) OnHandler(event, name.toStdString());
  return true;
}

bool TqdrPropertyPanel::Run(
    const std::string& path,
    const std::function<void(const std::vector<TqdrComponent*>&)>& change) {
  // OnBeforeChange runs before the targets are read. The whole change is a single document change
  // named after the path. A thrown error is passed to OnError and gives false. A refresh is
  // scheduled either way, so the editors show what the objects now hold.
  if (OnBeforeChange) OnBeforeChange();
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
      // Each target keeps its own other bits; only the one member's bit is set or cleared, and the
      // mask is stored as a 32-bit integer.
      ref.prop->Set(ref.holder, core::Variant(int32_t(on ? (mask | bit) : (mask & ~bit))));
    }
  });
}

bool TqdrPropertyPanel::Apply(const std::string& path, const QString& text) {
  const std::vector<TqdrComponent*> targets = Targets();
  if (targets.empty()) return false;
  // The property's kind is taken from the first target only, and the parsed value is then set on
  // every target.
  const TqdrPropertyRef ref = ResolveProperty(targets[0], path);
  if (!ref) return false;
  const core::PropInfo* p = ref.prop;
  const QString t = text.trimmed();
  // A refused text is reported with the report's invalid-property message. The refresh then puts
  // the stored value back into the editor.
  auto invalid = [&] {
    if (OnError) OnError(report::Resources().Lookup("prInvProp") + ": " + text.toStdString());
    ScheduleRefresh();
    return false;
  };
  bool ok = true;
  // Only the report's own ScriptLanguage goes through the language change. A typed name is matched
  // to a known language without regard to case.
  if (path == "ScriptLanguage" && targets[0] == &doc_.Report()) {
    const auto& known = ScriptLanguages();
    for (const std::string& language : known)
      if (core::EqualsNoCase(language, t.toStdString())) return ApplyScriptLanguage(language);
    return invalid();
  }
  if (IsStringList(p)) return ApplyVariant(path, core::Variant(text.toStdString()));
  if (p->kind == core::PropKind::Class && (p->flags & core::pfReference)) {
    if (t.isEmpty()) return ApplyVariant(path, core::Variant());
    TqdrComponent* found = doc_.Report().FindObject(t.toStdString());
    if (!found) return invalid();
    return ApplyVariant(path, core::Variant(static_cast<core::TObject*>(found)));
  }
  switch (p->kind) {
    case core::PropKind::Boolean:
      // Besides true and false in any case, "1" and "0" are accepted.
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
      // Brackets are dropped and names split on commas, so "[a, c]" sets bits 0 and 2 when a and c
      // are the first and third members. One unknown name refuses the whole text.
      for (const QString& m : inner.split(',', Qt::SkipEmptyParts)) {
        const int i = p->enumType->IndexOf(m.trimmed().toStdString());
        if (i < 0) return invalid();
        mask |= int64_t(1) << i;
      }
      return ApplyVariant(path, core::Variant(int32_t(mask)));
    }
    case core::PropKind::Integer: {
      if (IsColour(p)) {
        int64_t colour = 0;
        if (!ParseColour(t, colour)) return invalid();
        return ApplyVariant(path, core::Variant(int32_t(colour)));
      }
      // A paper's name is tried first; other text falls through to a plain number.
      if (IsPaperSize(path))
        for (const engine::TqdrPrinterChoice& paper : PaperChoices())
          if (t == QString::fromStdString(paper.name))
            return ApplyVariant(path, core::Variant(int32_t(paper.number)));
      const qlonglong v = t.toLongLong(&ok);
      if (!ok || v < INT32_MIN || v > INT32_MAX) return invalid();
      return ApplyVariant(path, core::Variant(int32_t(v)));
    }
    case core::PropKind::Float: {
      if (IsDate(p)) {
        double days = 0;
        if (!ParseDate(t, days)) return invalid();
        return ApplyVariant(path, core::Variant(days));
      }
      QString number = t;
      // A comma is read as a decimal point, so "12,5" gives 12.5. A length is then multiplied by
      // PixelsPerUnit of the current units before it is stored.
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

bool TqdrPropertyPanel::ApplyScriptLanguage(const std::string& language) {
  if (OnBeforeChange) OnBeforeChange();
  report::TqdrReport& rep = doc_.Report();
  const std::string old = rep.ScriptLanguage();
  // Choosing the current language changes nothing and still counts as done.
  if (old == language) return true;
  const std::string script = rep.ScriptText()->JoinedText();
  // Code of its own stays: it is the user's to rewrite; an empty program
  // of the old language would not compile in the new one.
  const bool empty =
      script.find_first_not_of(" \t\r\n") == std::string::npos || IsEmptyMainProgram(old, script);
  // An empty script, or the old language's empty main program, is replaced by the new language's
  // empty program in the same change. Any other script is kept, and OnError then reports that it
  // was kept.
  const bool done = Run("ScriptLanguage", [&](const std::vector<TqdrComponent*>&) {
    SetProperty({&rep}, "ScriptLanguage", core::Variant(language));
    if (empty) SetProperty({&rep}, "ScriptText", core::Variant(EmptyMainProgram(language)));
  });
  if (done && !empty && OnError) OnError(Text("dsScriptKept") + " " + old);
  return done;
}

bool TqdrPropertyPanel::LoadPicture(const std::string& path, const std::string& fileName) {
  auto refuse = [&](const char* key) {
    if (OnError) OnError(Text(key) + " " + fileName);
    return false;
  };
  // The file is opened at its end, so tellg gives its size. Files over 32 MiB (32 << 20 bytes) are
  // refused before anything is read.
  std::ifstream in(fileName, std::ios::binary | std::ios::ate);
  if (!in) return refuse("dsCannotReadPicture");
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxPictureBytes) return refuse("dsPictureTooLarge");
  in.seekg(0);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (!in.read(bytes.data(), size)) return refuse("dsCannotReadPicture");
  const std::string kind = report::TqdrPicture::DetectGraphicClass(bytes);
  QImage image;
  const bool decoded = image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                          static_cast<int>(bytes.size()));
  // The file must be a graphic class the report recognises, not a metafile or an icon, and one
  // that Qt can decode. The same bytes and class are then given to the picture at that path in
  // each target.
  if (kind.empty() || kind == "TMetafile" || kind == "TIcon" || !decoded || image.isNull())
    return refuse("dsNotPicture");
  return Run(path, [&](const std::vector<TqdrComponent*>& targets) {
    for (TqdrComponent* t : targets) {
      const TqdrPropertyRef ref = ResolveProperty(t, path);
      if (auto* p =
              ref ? dynamic_cast<report::TqdrPicture*>(ref.prop->Object(ref.holder)) : nullptr)
        p->SetGraphic(kind, bytes);
    }
  });
}

bool TqdrPropertyPanel::ClearPicture(const std::string& path) {
  // Each target's picture at that path is cleared in a single change; targets without one are
  // passed over.
  return Run(path, [&](const std::vector<TqdrComponent*>& targets) {
    for (TqdrComponent* t : targets) {
      const TqdrPropertyRef ref = ResolveProperty(t, path);
      if (auto* p =
              ref ? dynamic_cast<report::TqdrPicture*>(ref.prop->Object(ref.holder)) : nullptr)
        p->Clear();
    }
  });
}

}  // namespace designer
