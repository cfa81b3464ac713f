// The designer window.
#include "designer/designer_form.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <span>

#include "core/error.h"
#include "core/reflection.h"
#include "core/text_util.h"
#include "designer/band_editor.h"
#include "designer/data_tree.h"
#include "designer/design_document.h"
#include "designer/design_edits.h"
#include "designer/design_ruler.h"
#include "designer/design_workspace.h"
#include "designer/designer_texts.h"
#include "designer/event_procedure.h"
#include "designer/expression_check.h"
#include "designer/format_bars.h"
#include "designer/function_list.h"
#include "designer/memo_editor.h"
#include "designer/memo_format_panel.h"
#include "designer/name_completer.h"
#include "designer/preview_copy.h"
#include "designer/property_panel.h"
#include "designer/query_editor.h"
#include "designer/report_check.h"
#include "designer/report_tree.h"
#include "designer/report_wizard.h"
#include "designer/script_editor.h"
#include "designer/variable_dialog.h"
#include "preview/page_settings_form.h"
#include "report/band.h"
#include "report/collections.h"
#include "report/dataset.h"
#include "report/page.h"
#include "report/persistent.h"
#include "report/report.h"
#include "report/view.h"
#include "script/script.h"

namespace designer {

using report::TqdrComponent;

namespace {

// Copy stores a fragment both under this private format and as plain text; Paste prefers this
// format, falls back to the text, and still requires IsFragment to accept it.
constexpr const char* kFragmentMime = "application/x-qdr-fragment";
// Keys of the report's settings store; QSettings reads the slash as a group separator, so all four
// live in the "Form.TqdrDesignerForm" section. Units holds the integer value of TqdrUnits.
constexpr const char* kUnitsKey = "Form.TqdrDesignerForm/Units";
constexpr const char* kRecentKey = "Form.TqdrDesignerForm/RecentFiles";
constexpr const char* kGeometryKey = "Form.TqdrDesignerForm/Geometry";
constexpr const char* kStateKey = "Form.TqdrDesignerForm/State";
// RememberFile trims the recent list to this many paths, newest first.
constexpr int kRecentCount = 8;

// No settings store or an unknown stored value falls back to centimetres: 1 gives inches, 2
// pixels, and 0 or 5 centimetres.
TqdrUnits StoredUnits(report::TqdrReport& report) {
  std::unique_ptr<QSettings> ini = report.GetIniFile();
  const int units = ini ? ini->value(kUnitsKey, 0).toInt() : 0;
  if (units == 1) return TqdrUnits::Inches;
  if (units == 2) return TqdrUnits::Pixels;
  return TqdrUnits::Centimetres;
}

}  // namespace

// The build order matters: BuildCentral creates the workspace, rulers, tabs, stack and code editor
// that BuildDocks, WireParts and BuildActions use, and BuildActions must run before any Action
// lookup by name.
TqdrDesignerForm::TqdrDesignerForm(report::TqdrReport& report, std::string fileName,
                                   QWidget* parent)
    : QMainWindow(parent), doc_(std::make_unique<TqdrDesignDocument>(report, std::move(fileName))) {
  AddDesignerTexts();
  setObjectName("TqdrDesignerForm");
  // As large as it is useful, never larger than the screen it opens on.
  QSize size(1280, 900);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() * 0.95);
  resize(size);
  // Each Ask and ShowError member is a function object; the rest of the form only calls through
  // them, so these dialog-based defaults can be replaced.
  SetDefaultQuestions();
  setCentralWidget(BuildCentral(report));
  BuildDocks();
  WireParts();
  BuildActions();
  BuildPalette();
  addToolBarBreak();
  formatBars_ = new TqdrFormatBars(*doc_, this);
  formatBars_->OnError = [this](const std::string& e) { ShowError(e); };
  // The context menu is built fresh on each right click from the actions found by name; an empty
  // name stands for a separator.
  workspace_->OnContextMenu = [this](QPoint global) {
    QMenu menu(this);
    for (const char* name :
         {"actCut", "actCopy", "actPaste", "actDelete", "", "actFront", "actBack"}) {
      if (!*name)
        menu.addSeparator();
      else
        menu.addAction(Action(name));
    }
    menu.exec(global);
  };

  // Tabs before the last one are pages, the last one is the code; rebuildingTabs_ mutes the
  // signals that removing and adding tabs emit during RebuildTabs.
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    if (rebuildingTabs_ || index < 0) return;
    const int pages = static_cast<int>(doc_->Pages().size());
    if (index >= pages) {
      stack_->setCurrentWidget(code_);
      return;
    }
    // Leaving for a page tab first stores any pending script edit as its own change.
    CommitCode();
    stack_->setCurrentIndex(0);
    doc_->SetPageIndex(index);
  });
  // The destructor clears both callbacks again.
  doc_->OnChanged = [this] { Refresh(); };
  doc_->OnReloaded = [this] { dataTree_->Refresh(); };
  RebuildTabs();
  Refresh();
  inspector_->Refresh();
  RememberFile(doc_->FileName());
  statusBar()->showMessage(QText("dsReady"));
}

void TqdrDesignerForm::SetDefaultQuestions() {
  AskSave = [this] {
    const auto answer = QMessageBox::question(
        this, QText("dsTitle"), QText("dsSaveChanges"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    // AskToSaveChanges relies on this mapping: 0 saves, 1 discards, and 2 (Cancel or any other
    // answer) keeps the window open.
    return answer == QMessageBox::Save ? 0 : answer == QMessageBox::Discard ? 1 : 2;
  };
  // The list is not editable and starts on the first name; chosen is written whatever the answer,
  // and only the return value tells whether the user confirmed.
  AskDataSet = [this](const std::vector<std::string>& names, std::string& chosen) {
    QStringList items;
    for (const std::string& n : names) items << QString::fromStdString(n);
    bool ok = false;
    const QString item = QInputDialog::getItem(this, QText("dsInsertBand"),
                                               QText("dsChooseDataSet"), items, 0, false, &ok);
    chosen = item.toStdString();
    return ok;
  };
  AskFileName = [this] {
    // The dialog title is the menu text without its mnemonic and ellipsis; the current file name
    // is the starting point.
    return QFileDialog::getSaveFileName(this, QText("dsSaveAs").remove("(&A)").remove("..."),
                                        QString::fromStdString(doc_->FileName()), QText("dsFilter"))
        .toStdString();
  };
  AskOpenFileName = [this] {
    return QFileDialog::getOpenFileName(this, QText("dsOpen").remove("(&O)").remove("..."),
                                        QString::fromStdString(doc_->FileName()), QText("dsFilter"))
        .toStdString();
  };
  // The remaining defaults just run the dialog modally and report whether it was accepted.
  AskPageSettings = [](QDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
  AskYesNo = [this](const std::string& question) {
    return QMessageBox::question(this, QText("dsTitle"), QString::fromStdString(question)) ==
           QMessageBox::Yes;
  };
  AskWizard = [](TqdrReportWizard& wizard) { return wizard.exec() == QDialog::Accepted; };
  AskVariableDialog = [](TqdrVariableDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
  AskBand = [](TqdrBandEditor& editor) { return editor.exec() == QDialog::Accepted; };
  ShowError = [this](const std::string& text) {
    QMessageBox::warning(this, QText("dsTitle"), QString::fromStdString(text));
  };
}

QWidget* TqdrDesignerForm::BuildCentral(report::TqdrReport& report) {
  // Page tabs and a code tab over the workspace (with rulers) or the code editor.
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tabs_ = new QTabBar(central);
  tabs_->setObjectName("pageTabs");
  // The tab bar is added below the stack, so page tabs sit under the page, with their tabs facing
  // down.
  tabs_->setShape(QTabBar::RoundedSouth);
  stack_ = new QStackedWidget(central);
  layout->addWidget(stack_, 1);
  layout->addWidget(tabs_);

  auto* designArea = new QWidget(stack_);
  auto* grid = new QGridLayout(designArea);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  workspace_ = new TqdrDesignWorkspace(*doc_);
  workspace_->SetUnits(StoredUnits(report));
  scroll_ = new QScrollArea(designArea);
  scroll_->setWidget(workspace_);
  // Not resizable: the workspace keeps its own size, which Refresh sets from its sizeHint, and the
  // scroll area scrolls it.
  scroll_->setWidgetResizable(false);
  scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  hRuler_ = new TqdrDesignRuler(Qt::Horizontal, designArea);
  vRuler_ = new TqdrDesignRuler(Qt::Vertical, designArea);
  auto* corner = new QWidget(designArea);
  // The corner takes the rulers' thickness, so the horizontal ruler starts exactly above the
  // scroll area and the vertical one beside it.
  corner->setFixedSize(vRuler_->sizeHint().width(), hRuler_->sizeHint().height());
  hRuler_->setFixedHeight(hRuler_->sizeHint().height());
  vRuler_->setFixedWidth(vRuler_->sizeHint().width());
  grid->addWidget(corner, 0, 0);
  grid->addWidget(hRuler_, 0, 1);
  grid->addWidget(vRuler_, 1, 0);
  grid->addWidget(scroll_, 1, 1);
  for (TqdrDesignRuler* ruler : {hRuler_, vRuler_}) {
    const bool h = ruler == hRuler_;
    // A ruler's origin is the page origin in ruler coordinates: its workspace position plus the
    // offset between workspace and ruler in form coordinates. A page origin at workspace x 40, a
    // workspace scrolled to form x 20 and a ruler at form x 60 give 40 + 20 − 60 = 0.
    ruler->Origin = [this, ruler, h] {
      const QPointF o = workspace_->ToDevice(0, 0);
      const QPoint at = workspace_->mapTo(this, QPoint(0, 0)) - ruler->mapTo(this, QPoint(0, 0));
      return h ? o.x() + at.x() : o.y() + at.y();
    };
    ruler->Zoom = [this] { return workspace_->Zoom(); };
    // The top ruler drags horizontal guides; the global position is turned into workspace
    // coordinates for DragNewGuide.
    ruler->OnGuideDrag = [this, h](QPoint global, bool drop) {
      workspace_->DragNewGuide(h, workspace_->mapFromGlobal(global), drop);
    };
    ruler->Units = [this] { return workspace_->Units(); };
  }
  // Scrolling moves the workspace under the rulers, which changes their Origin, so they repaint.
  connect(scroll_->horizontalScrollBar(), &QScrollBar::valueChanged, hRuler_,
          [this] { hRuler_->update(); });
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, vRuler_,
          [this] { vRuler_->update(); });
  stack_->addWidget(designArea);

  code_ = new TqdrScriptEditor(stack_);
  code_->setObjectName("code");
  // The style hint picks another monospace font when this family is missing.
  QFont mono("DejaVu Sans Mono");
  mono.setStyleHint(QFont::Monospace);
  code_->setFont(mono);
  // The script is stored with CRLF line ends; the editor holds LF ones.
  code_->setPlainText(
      QString::fromStdString(report.ScriptText()->JoinedText()).replace("\r\n", "\n"));
  // Loading the text is not an edit, so CommitCode must not write it back.
  code_->document()->setModified(false);
  code_->SetLanguage(report.ScriptLanguage());
  stack_->addWidget(code_);
  // Ctrl+Space in the code: the language's words, the report's objects, the
  // script's procedures and the runtime functions.
  new TqdrNameCompleter(code_, [this] {
    QStringList names;
    report::TqdrReport& rep = doc_->Report();
    for (const std::string& k : LanguageLexis(rep.ScriptLanguage()).keywords)
      names << QString::fromStdString(k);
    for (TqdrComponent* c : rep.AllObjects())
      if (!c->Name().empty()) names << QString::fromStdString(c->Name());
    for (const std::string& p :
         ScriptProcedures(rep.ScriptLanguage(), code_->toPlainText().toStdString()))
      names << QString::fromStdString(p);
    for (const TqdrFunctionInfo& f : ExpressionFunctions()) names << QString::fromStdString(f.name);
    return names;
  });
  return central;
}

void TqdrDesignerForm::BuildDocks() {
  inspector_ = new TqdrPropertyPanel(*doc_);
  // The inspector shows lengths in the units BuildCentral already read from the settings.
  inspector_->SetUnits(workspace_->Units());
  dataTree_ = new TqdrDataTree(*doc_);
  reportTree_ = new TqdrReportTree(*doc_);
  checkList_ = new QListWidget;
  checkList_->setObjectName("checkList");
  const struct {
    const char* name;
    QString title;
    QWidget* widget;
    Qt::DockWidgetArea area;
    int width;  // 0: as laid out
    bool closable;
  } docks[] = {
      {"inspectorDock", QText("dsInspector"), inspector_, Qt::LeftDockWidgetArea, 300, false},
      {"dataDock", QText("dsData"), dataTree_, Qt::RightDockWidgetArea, 220, false},
      {"treeDock", QText("dsReportTree"), reportTree_, Qt::RightDockWidgetArea, 0, false},
      {"checkDock", QText("dsCheckReport").remove("(&K)"), checkList_, Qt::BottomDockWidgetArea, 0,
       true},
  };
  std::vector<QDockWidget*> made;
  for (const auto& d : docks) {
    auto* dock = new QDockWidget(d.title, this);
    dock->setObjectName(d.name);
    dock->setWidget(d.widget);
    dock->setFeatures(
        QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
        (d.closable ? QDockWidget::DockWidgetClosable : QDockWidget::NoDockWidgetFeatures));
    addDockWidget(d.area, dock);
    // Only docks with a width are resized; the others keep their laid-out width.
    if (d.width) resizeDocks({dock}, {d.width}, Qt::Horizontal);
    made.push_back(dock);
  }
  // The indices follow the order of the docks array: 2 is the report tree and 1 the data tree, so
  // reordering the array changes what is split.
  splitDockWidget(made[2], made[1], Qt::Vertical);  // the report tree above the data
  checkDock_ = made[3];
  // The check list stays hidden until CheckReport shows it.
  checkDock_->hide();
}

void TqdrDesignerForm::WireParts() {
  inspector_->OnError = [this](const std::string& e) { ShowError(e); };
  // A pending script edit becomes its own change before any property change from the inspector.
  inspector_->OnBeforeChange = [this] { CommitCode(); };
  inspector_->OnEditLines = [this](const std::string& path) { EditLines(path); };
  inspector_->OnHandler = [this](const std::string& event, const std::string& name) {
    // Guard turns an exception from the handler into an error message instead of letting it leave
    // the slot.
    Guard([&] { ShowHandler(event, name); });
  };
  dataTree_->OnError = [this](const std::string& e) { ShowError(e); };
  reportTree_->OnError = [this](const std::string& e) { ShowError(e); };
  reportTree_->OnPageShown = [this] {
    // The last tab is the code, so only an index below it is a page tab to switch to.
    if (doc_->PageIndex() < tabs_->count() - 1) tabs_->setCurrentIndex(doc_->PageIndex());
  };
  connect(checkList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // The item's user data holds the object name; the summary line CheckReport adds on a sound
    // report carries none.
    const std::string name = item->data(Qt::UserRole).toString().toStdString();
    if (doc_->ShowAndSelect(doc_->Report().FindObject(name)) &&
        doc_->PageIndex() < tabs_->count() - 1) {
      stack_->setCurrentIndex(0);
      tabs_->setCurrentIndex(doc_->PageIndex());
    }
  });
  // A variable's expression is checked as a memo's expression would be.
  dataTree_->CheckExpression = [this](const std::string& expression) {
    // The expression is wrapped in brackets and checked with "[,]" delimiters, so "Sum(x)" is
    // checked as the memo text "[Sum(x)]".
    return CheckText("[" + expression + "]", "[,]");
  };
  dataTree_->AskQuery = [](TqdrQueryEditor& editor) { return editor.exec() == QDialog::Accepted; };
  // On cancel the name and expression stay as they were; on accept the name is trimmed and the
  // expression kept as typed.
  dataTree_->AskVariable = [this](std::string& name, std::string& expression) {
    TqdrVariableDialog dialog(
        name, expression, [this] { return ExpressionNames(*dataTree_); }, this);
    if (!AskVariableDialog(dialog)) return false;
    name = dialog.NameEdit()->text().trimmed().toStdString();
    expression = dialog.ExpressionEdit()->text().toStdString();
    return true;
  };
  workspace_->OnDropData = [this](const std::string& dataSet, const std::string& field,
                                  const std::string& text, QPointF at) {
    Guard([&] { DropData(dataSet, field, text, at); });
  };

  workspace_->OnZoomed = [this] {
    hRuler_->update();
    vRuler_->update();
  };
  workspace_->OnEditBand = [this](report::TqdrBand* band) { Guard([&] { EditBand(band); }); };
  // The view is selected first, then the "Memo" editor opens on the inspector's first target.
  workspace_->OnEditText = [this](report::TqdrView* view) {
    doc_->Select({view});
    EditLines("Memo");
  };
}

// Clears the callbacks that point back into this form, so nothing the document does from now on
// calls Refresh or the data tree.
TqdrDesignerForm::~TqdrDesignerForm() {
  doc_->OnChanged = nullptr;
  doc_->OnReloaded = nullptr;
}

// A linear search by object name; null when no action has it. Refresh checks for null, while the
// menus and toolbars pass the result on directly.
QAction* TqdrDesignerForm::Action(const QString& name) const {
  for (QAction* a : actions_)
    if (a->objectName() == name) return a;
  return nullptr;
}

// Only std::exception is caught and shown; any other exception keeps propagating.
void TqdrDesignerForm::Guard(const std::function<void()>& run) {
  try {
    run();
  } catch (const std::exception& e) {
    ShowError(core::MessageOf(e));
  }
}

QAction* TqdrDesignerForm::AddAction(const QString& name, const QString& text,
                                     const QKeySequence& key, std::function<void()> run) {
  auto* action = new QAction(text, this);
  action->setObjectName(name);
  // Toolbars show the text without its mnemonic and ellipsis.
  action->setIconText(QString(text).remove(QRegularExpression("\\(&.\\)|\\.\\.\\.")));
  if (!key.isEmpty()) action->setShortcut(key);
  // Checkable actions may only act on toggled: an empty run is no error.
  if (run) connect(action, &QAction::triggered, this, [this, run] { Guard(run); });
  // Added to the form itself, so its shortcut works even when no visible menu or toolbar holds it.
  addAction(action);
  actions_.push_back(action);
  return action;
}

namespace {

// One entry of a menu: an action (object name, text key, shortcut and what it
// runs, or a checkable state), a separator or the recent files submenu.
struct MenuEntry {
  enum class Kind { Action, Separator, RecentFiles };
  Kind kind = Kind::Action;
  const char* name = "";
  const char* text = "";
  // A standard key wins over a combination; UnknownKey together with an empty combination means no
  // shortcut.
  QKeySequence::StandardKey standard = QKeySequence::UnknownKey;
  QKeyCombination combo{};
  // Plain function pointers taking the form, so capture-free lambdas fit and the tables can be
  // static constants.
  void (*run)(TqdrDesignerForm&) = nullptr;
  // Checkable entries: the state shown at first and what a toggle changes.
  bool (*checked)(const TqdrDesignWorkspace&) = nullptr;
  void (*toggled)(TqdrDesignWorkspace&, bool) = nullptr;
};

// Every field but the kind keeps its default; only the kind matters to fill.
constexpr MenuEntry kSeparator{.kind = MenuEntry::Kind::Separator};

}  // namespace

// Edit must be filled before the align menu, which reuses actFront and actBack by name, and View
// before the main toolbar, which takes the zoom actions.
void TqdrDesignerForm::BuildActions() {
  using F = TqdrDesignerForm;
  using W = TqdrDesignWorkspace;
  static const MenuEntry kFile[] = {
      {.name = "actNew",
       .text = "dsNew",
       .standard = QKeySequence::New,
       .run = [](F& f) { f.NewReport(); }},
      {.name = "actOpen",
       .text = "dsOpen",
       .standard = QKeySequence::Open,
       .run =
           [](F& f) {
             // An empty name means the dialog was cancelled.
             const std::string name = f.AskOpenFileName();
             if (!name.empty()) f.OpenFile(name);
           }},
      {.name = "actWizard", .text = "dsWizard", .run = [](F& f) { f.NewFromWizard(); }},
      {.name = "actSave",
       .text = "dsSave",
       .standard = QKeySequence::Save,
       .run = [](F& f) { f.Save(); }},
      {.name = "actSaveAs", .text = "dsSaveAs", .run = [](F& f) { f.SaveAs(); }},
      {.kind = MenuEntry::Kind::RecentFiles, .text = "dsRecentFiles"},
      kSeparator,
      {.name = "actPageSetup", .text = "dsPageSetup", .run = [](F& f) { f.PageSetup(); }},
      {.name = "actAddPage", .text = "dsAddPage", .run = [](F& f) { f.AddPage(); }},
      {.name = "actDeletePage", .text = "dsDeletePage", .run = [](F& f) { f.DeletePage(); }},
      kSeparator,
      {.name = "actPreview",
       .text = "dsPreview",
       .combo = Qt::CTRL | Qt::Key_P,
       .run = [](F& f) { f.Preview(); }},
      {.name = "actCheckReport",
       .text = "dsCheckReport",
       .combo = QKeyCombination(Qt::Key_F7),
       .run = [](F& f) { f.CheckReport(); }},
      {.name = "actCheckScript",
       .text = "dsCheckScript",
       .combo = Qt::CTRL | Qt::Key_F9,
       .run = [](F& f) { f.CheckScript(); }},
      {.name = "actFind",
       .text = "dsFind",
       .standard = QKeySequence::Find,
       .run = [](F& f) { f.FindInScript(); }},
      {.name = "actReplace",
       .text = "dsReplace",
       .combo = Qt::CTRL | Qt::Key_H,
       .run = [](F& f) { f.ReplaceInScript(); }},
      kSeparator,
      {.name = "actClose", .text = "dsClose", .run = [](F& f) { f.close(); }},
  };
  static const MenuEntry kEdit[] = {
      {.name = "actUndo",
       .text = "dsUndo",
       .standard = QKeySequence::Undo,
       .run =
           [](F& f) {
             // A pending script edit is committed first, so it becomes the step that Undo takes
             // back; Redo needs no such step.
             f.CommitCode();
             f.doc_->Undo();
           }},
      {.name = "actRedo",
       .text = "dsRedo",
       .combo = Qt::CTRL | Qt::Key_Y,
       .run = [](F& f) { f.doc_->Redo(); }},
      kSeparator,
      {.name = "actCut",
       .text = "dsCut",
       .standard = QKeySequence::Cut,
       .run = [](F& f) { f.Cut(); }},
      {.name = "actCopy",
       .text = "dsCopy",
       .standard = QKeySequence::Copy,
       .run = [](F& f) { f.Copy(); }},
      {.name = "actPaste",
       .text = "dsPaste",
       .standard = QKeySequence::Paste,
       .run = [](F& f) { f.Paste(); }},
      {.name = "actDelete",
       .text = "dsDelete",
       .standard = QKeySequence::Delete,
       .run = [](F& f) { f.DeleteSelected(); }},
      {.name = "actSelectAll",
       .text = "dsSelectAll",
       .standard = QKeySequence::SelectAll,
       .run = [](F& f) { f.SelectAllViews(); }},
      {.name = "actReport",
       .text = "dsReportProperties",
       .run = [](F& f) { f.doc_->Select({&f.doc_->Report()}); }},
      kSeparator,
      {.name = "actFront",
       .text = "dsBringToFront",
       .run =
           [](F& f) {
             // The reordering of the whole selection is one named change.
             f.doc_->Change(Text("dsBringToFront"), [&] { BringToFront(f.doc_->Selection()); });
           }},
      {.name = "actBack",
       .text = "dsSendToBack",
       .run =
           [](F& f) {
             f.doc_->Change(Text("dsSendToBack"), [&] { SendToBack(f.doc_->Selection()); });
           }},
  };
  static const MenuEntry kView[] = {
      {.name = "actZoomIn",
       .text = "dsZoomIn",
       .standard = QKeySequence::ZoomIn,
       .run = [](F& f) { f.workspace_->SetZoom(f.workspace_->Zoom() * 1.25); }},
      {.name = "actZoomOut",
       .text = "dsZoomOut",
       .standard = QKeySequence::ZoomOut,
       .run = [](F& f) { f.workspace_->SetZoom(f.workspace_->Zoom() / 1.25); }},
      {.name = "actGrid",
       .text = "dsGrid",
       .checked = [](const W& w) { return w.ShowGrid(); },
       .toggled = [](W& w, bool on) { w.SetShowGrid(on); }},
      {.name = "actSnap",
       .text = "dsSnap",
       .checked = [](const W& w) { return w.SnapToGrid(); },
       .toggled = [](W& w, bool on) { w.SetSnapToGrid(on); }},
  };
  // Adds each table entry to the menu in order, creating and registering the actions as it goes.
  auto fill = [this](QMenu* menu, std::span<const MenuEntry> entries) {
    for (const MenuEntry& e : entries) {
      switch (e.kind) {
        case MenuEntry::Kind::Separator:
          menu->addSeparator();
          continue;
        case MenuEntry::Kind::RecentFiles:
          // The recent list is read from the settings each time the submenu opens, so files
          // remembered by any designer show.
          recentMenu_ = menu->addMenu(QText(e.text));
          recentMenu_->setObjectName("recentMenu");
          connect(recentMenu_, &QMenu::aboutToShow, this, [this] { FillRecentMenu(); });
          continue;
        case MenuEntry::Kind::Action:
          break;
      }
      const QKeySequence key = e.standard != QKeySequence::UnknownKey ? QKeySequence(e.standard)
                               : e.combo != QKeyCombination()         ? QKeySequence(e.combo)
                                                                      : QKeySequence();
      std::function<void()> run;
      // The function pointer is bound to this form; entries without one get an empty run, which
      // AddAction does not connect.
      if (e.run) run = [this, fn = e.run] { fn(*this); };
      QAction* action = AddAction(e.name, QText(e.text), key, std::move(run));
      if (e.checked) {
        action->setCheckable(true);
        // The initial state is set before toggled is connected, so building the menu changes
        // nothing in the workspace.
        action->setChecked(e.checked(*workspace_));
        connect(action, &QAction::toggled, this,
                [this, fn = e.toggled](bool on) { fn(*workspace_, on); });
      }
      menu->addAction(action);
    }
  };
  fill(menuBar()->addMenu(QText("dsFile")), kFile);
  fill(menuBar()->addMenu(QText("dsEdit")), kEdit);

  QToolBar* main = addToolBar(QText("dsFile"));
  main->setObjectName("mainBar");
  QMenu* align = menuBar()->addMenu(QText("dsAlign"));
  QToolBar* alignBar = addToolBar(QText("dsAlign"));
  alignBar->setObjectName("alignBar");
  const struct {
    const char* name;
    const char* text;
    TqdrAlignTool tool;
  } tools[] = {{"actAlignLeft", "dsAlignLeft", TqdrAlignTool::Left},
               {"actAlignRight", "dsAlignRight", TqdrAlignTool::Right},
               {"actAlignTop", "dsAlignTop", TqdrAlignTool::Top},
               {"actAlignBottom", "dsAlignBottom", TqdrAlignTool::Bottom},
               {"actAlignHCenter", "dsAlignHCenter", TqdrAlignTool::HCenter},
               {"actAlignVCenter", "dsAlignVCenter", TqdrAlignTool::VCenter},
               {"actSameWidth", "dsSameWidth", TqdrAlignTool::SameWidth},
               {"actSameHeight", "dsSameHeight", TqdrAlignTool::SameHeight},
               {"actSpreadH", "dsSpreadH", TqdrAlignTool::SpreadHorizontally},
               {"actSpreadV", "dsSpreadV", TqdrAlignTool::SpreadVertically}};
  // Each alignment tool is one change named by its own text, applied to the current selection.
  for (const auto& t : tools) {
    const TqdrAlignTool tool = t.tool;
    // The name is translated once, when the menus are built.
    const std::string what = Text(t.text);
    QAction* a = AddAction(t.name, QText(t.text), {}, [this, tool, what] {
      doc_->Change(what, [&] { AlignObjects(doc_->Selection(), tool); });
    });
    align->addAction(a);
    alignBar->addAction(a);
  }
  align->addSeparator();
  // The same QAction objects from the Edit menu, so their enabled state and shortcut are shared.
  align->addAction(Action("actFront"));
  align->addAction(Action("actBack"));

  QMenu* view = menuBar()->addMenu(QText("dsView"));
  fill(view, kView);
  QMenu* units = view->addMenu(QText("dsUnits"));
  // The group makes the three unit actions exclusive, so one of them is always checked.
  auto* unitGroup = new QActionGroup(this);
  const struct {
    const char* name;
    QString text;
    TqdrUnits units;
  } unitChoices[] = {{"actUnitsCm", QText("uCm"), TqdrUnits::Centimetres},
                     {"actUnitsInch", QText("uInch"), TqdrUnits::Inches},
                     {"actUnitsPixels", "px", TqdrUnits::Pixels}};
  for (const auto& u : unitChoices) {
    const TqdrUnits chosen = u.units;
    QAction* a = AddAction(u.name, u.text, {}, [this, chosen] { SetUnits(chosen); });
    a->setCheckable(true);
    // Checked from the workspace, whose units BuildCentral read from the settings.
    a->setChecked(workspace_->Units() == chosen);
    unitGroup->addAction(a);
    units->addAction(a);
  }

  // The main toolbar takes existing actions by name; an empty name is a separator.
  for (const char* name :
       {"actNew", "actOpen", "actSave", "actPreview", "", "actUndo", "actRedo", "", "actCut",
        "actCopy", "actPaste", "actDelete", "", "actZoomIn", "actZoomOut"}) {
    if (!*name)
      main->addSeparator();
    else
      main->addAction(Action(name));
  }
  // The next toolbar, the palette, starts a new row.
  addToolBarBreak();
}

void TqdrDesignerForm::BuildPalette() {
  QToolBar* palette = addToolBar(QText("dsPalette"));
  palette->setObjectName("paletteBar");
  QMenu* insert = menuBar()->addMenu(QText("dsInsert"));
  for (const TqdrPaletteEntry& entry : ViewPalette()) {
    const std::string cls = entry.className;
    const int flags = entry.flags;
    // Object names are "ins_" followed by the class; the palette's flags are passed on to
    // InsertView.
    QAction* a = AddAction(QString::fromStdString("ins_" + cls), QText(entry.textKey), {},
                           [this, cls, flags] { InsertView(cls, flags); });
    palette->addAction(a);
    insert->addAction(a);
  }
  palette->addSeparator();
  auto* bandMenu = new QMenu(QText("dsBands"), this);
  for (const std::string& cls : BandKindsInOrder()) {
    // Every band kind except TqdrNullBand gets an action named "band_" followed by the class.
    if (cls == "TqdrNullBand") continue;
    QAction* a = AddAction(QString::fromStdString("band_" + cls), QText(cls.c_str()), {},
                           [this, cls] { InsertBand(cls); });
    bandMenu->addAction(a);
  }
  insert->addMenu(bandMenu);
  auto* bandButton = new QToolButton(palette);
  bandButton->setText(QText("dsInsertBand"));
  bandButton->setMenu(bandMenu);
  // A click on the button opens the band menu at once.
  bandButton->setPopupMode(QToolButton::InstantPopup);
  palette->addWidget(bandButton);
}

void TqdrDesignerForm::DeleteSelected() {
  auto objects = doc_->Selection();
  if (objects.empty()) return;
  // A group header takes its footer along: a footer without its header
  // stops every run.
  QStringList footers;
  // The loop reads the selection again while extending the copy, so footers added here are not
  // examined themselves.
  for (TqdrComponent* c : doc_->Selection()) {
    // Only a band placed directly on a page can have a group footer there.
    report::TqdrBand* footer =
        c->AsBand() && c->Parent() && c->Parent()->AsPage()
            ? GroupFooterOf(dynamic_cast<report::TqdrReportPage*>(c->Parent()), c->AsBand())
            : nullptr;
    // A footer already selected or already added is not added twice.
    if (!footer || std::find(objects.begin(), objects.end(), footer) != objects.end()) continue;
    objects.push_back(footer);
    footers << QString::fromStdString(footer->Name());
  }
  // The deletion is one change; the selection is cleared after it.
  doc_->Change(Text("dsDelete"), [&] { DeleteObjects(objects); });
  doc_->ClearSelection();
  if (!footers.isEmpty())
    statusBar()->showMessage(QText("dsFooterDeleted") + " " + footers.join(", "));
}

void TqdrDesignerForm::SelectAllViews() {
  std::vector<TqdrComponent*> all;
  // Only views of the current page; with no page the selection becomes empty.
  if (auto* page = doc_->CurrentPage())
    for (TqdrComponent* c : page->AllObjects())
      if (c->AsView()) all.push_back(c);
  doc_->Select(all);
}

void TqdrDesignerForm::RebuildTabs() {
  rebuildingTabs_ = true;
  while (tabs_->count() > 0) tabs_->removeTab(0);
  for (report::TqdrReportPage* page : doc_->Pages())
    tabs_->addTab(QString::fromStdString(page->Name()));
  tabs_->addTab(QText("dsCode"));
  const bool onCode = stack_->currentWidget() == code_;
  // Stays on the code tab when the code is shown; otherwise the page index is clamped to the last
  // page tab, so with 3 pages an index of 5 selects tab 2.
  tabs_->setCurrentIndex(onCode ? tabs_->count() - 1
                                : std::min(doc_->PageIndex(), tabs_->count() - 2));
  rebuildingTabs_ = false;
}

void TqdrDesignerForm::Refresh() {
  // A changed page count rebuilds the tabs; otherwise each page tab is renamed from its page.
  if (tabs_->count() != static_cast<int>(doc_->Pages().size()) + 1) RebuildTabs();
  for (int i = 0; i + 1 < tabs_->count(); ++i)
    tabs_->setTabText(i, QString::fromStdString(doc_->Pages()[static_cast<size_t>(i)]->Name()));
  workspace_->updateGeometry();
  // The scroll area does not resize the workspace, so its size follows its sizeHint here after
  // each change.
  workspace_->resize(workspace_->sizeHint());
  workspace_->update();
  hRuler_->update();
  vRuler_->update();
  inspector_->ScheduleRefresh();
  reportTree_->ScheduleRefresh();
  if (formatBars_) formatBars_->Refresh();
  const std::string& file = doc_->FileName();
  setWindowTitle(QText("dsTitle") + " - " +
                 (file.empty() ? QText("dsUntitled") : QString::fromStdString(file)) + "[*]");
  setWindowModified(doc_->Modified());
  if (QAction* undo = Action("actUndo")) {
    undo->setEnabled(doc_->CanUndo());
    // The tooltip names the step that Undo would take back.
    undo->setToolTip(QText("dsUndo").remove("(&U)") + " " +
                     QString::fromStdString(doc_->UndoText()));
  }
  if (QAction* redo = Action("actRedo")) redo->setEnabled(doc_->CanRedo());
  const QString script =
      QString::fromStdString(doc_->Report().ScriptText()->JoinedText()).replace("\r\n", "\n");
  code_->SetLanguage(doc_->Report().ScriptLanguage());
  // The editor is reloaded only when it holds no uncommitted typing and its text differs after
  // CRLF is turned into LF, so an undo of a script change shows up without discarding what the
  // user is typing.
  if (!code_->document()->isModified() && code_->toPlainText() != script) {
    code_->setPlainText(script);
    code_->document()->setModified(false);
  }
  QStringList names;
  for (const std::string& n : doc_->SelectedNames()) names << QString::fromStdString(n);
  statusBar()->showMessage((doc_->Modified() ? QText("dsModified") + "  " : QString()) +
                           names.join(", "));
}

void TqdrDesignerForm::CommitCode() {
  // Only a modified editor is written back; clearing the flag first means a second call with no
  // new typing does nothing.
  if (!code_->document()->isModified()) return;
  code_->document()->setModified(false);
  const std::string text = code_->toPlainText().toStdString();
  // A failing change is shown as an error instead of being thrown to the caller.
  Guard([&] {
    doc_->Change(Text("dsChange") + " ScriptText",
                 [&] { SetProperty({&doc_->Report()}, "ScriptText", core::Variant(text)); });
  });
}

// Checks on a run copy built from a snapshot, with BeforePreview applied so the datasets match a
// preview; a failure to build the copy comes back as the message text.
std::string TqdrDesignerForm::CheckText(const std::string& text, const std::string& delimiters) {
  std::unique_ptr<report::TqdrReport> copy;
  try {
    copy = PreviewCopy(doc_->Report(), doc_->Snapshot());
    if (BeforePreview) BeforePreview(*copy);
    return CheckMemoText(*copy, text, delimiters);
  } catch (const std::exception& e) {
    return core::MessageOf(e);
  }
}

void TqdrDesignerForm::EditLines(const std::string& path) {
  const auto targets = inspector_->Targets();
  if (targets.empty()) return;
  // Only the first target is edited; the memo editor is used only for the "Memo" path of a memo.
  report::TqdrCustomMemoView* memo = targets[0]->AsMemo();
  if (path == "Memo" && memo) {
    // Memo text: expressions highlighted and checked before the editor closes.
    const std::string delimiters = memo->AllowExpressions() ? memo->ExpressionDelimiters() : "";
    auto check = [this, delimiters, allow = memo->AllowExpressions()](const std::string& text) {
      return allow ? CheckText(text, delimiters) : std::string();
    };
    TqdrMemoEditor editor(*doc_,
                          QString::fromStdString(memo->Memo()->JoinedText()).replace("\r\n", "\n"),
                          delimiters, check, this, memo);
    if (editor.exec() != QDialog::Accepted) return;
    // The editor's LF line ends become CRLF again.
    const std::string text = editor.Text().replace("\n", "\r\n").toStdString();
    // The memo is found again by name inside the change; if it is gone the change does nothing.
    const std::string name = memo->Name();
    // Text, format and highlight together: one step.
    Guard([&] {
      doc_->Change(Text("dsChange") + " " + name, [&] {
        auto* target = doc_->Report().FindObject(name);
        report::TqdrCustomMemoView* m = target ? target->AsMemo() : nullptr;
        if (!m) return;
        m->SetText(text);
        editor.FormatPanel()->ApplyTo(*m);
      });
    });
    return;
  }
  // Any other lines property is edited as plain text and written back through the inspector with
  // CRLF line ends.
  QDialog dialog(this);
  dialog.setWindowTitle(QText("dsEditText").remove("..."));
  auto* layout = new QVBoxLayout(&dialog);
  auto* edit = new QPlainTextEdit(&dialog);
  edit->setObjectName("linesEditor");
  edit->setPlainText(
      QString::fromStdString(GetPropertyValue(targets[0], path).ToString()).replace("\r\n", "\n"));
  layout->addWidget(edit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.resize(420, 260);
  if (dialog.exec() != QDialog::Accepted) return;
  inspector_->Apply(path, edit->toPlainText().replace("\n", "\r\n"));
}

// The band of the first selected object that has one, else the current page's first band, else
// null.
report::TqdrBand* TqdrDesignerForm::TargetBand() const {
  for (TqdrComponent* c : doc_->Selection())
    if (report::TqdrBand* b = BandOf(c)) return b;
  const auto bands = BandsOf(doc_->CurrentPage());
  return bands.empty() ? nullptr : bands.front();
}

void TqdrDesignerForm::InsertView(const std::string& className, int flags) {
  report::TqdrBand* band = TargetBand();
  if (!band) {
    ShowError(Text("dsNoBand"));
    return;
  }
  // The grid step of the current units is passed to FitIntoBand.
  const double step = GridStep(workspace_->Units());
  report::TqdrView* view = nullptr;
  Guard([&] {
    doc_->Change(Text("dsInsertObject") + " " + className, [&] {
      view = designer::InsertView(band, className, 0, 0, flags);
      FitIntoBand(view, step);
    });
  });
  // view stays null when the change failed, so nothing is selected then.
  if (view) doc_->Select({view});
}

void TqdrDesignerForm::InsertBand(const std::string& className) {
  report::TqdrReportPage* page = doc_->CurrentPage();
  if (!page) {
    ShowError(Text("dsNoPage"));
    return;
  }
  std::string dataSet;
  const core::ClassInfo* info = core::FindClass(className);
  // Data bands need a dataset: the report's and the bound ones are offered, empty names skipped
  // and duplicates dropped ignoring case; cancelling inserts nothing. Other bands keep an empty
  // dataset name.
  if (info && info->InheritsFrom(report::TqdrDataBand::StaticClass())) {
    // The report's datasets and those the program bound.
    std::vector<std::string> names;
    auto offer = [&names](const std::string& name) {
      if (name.empty()) return;
      for (const std::string& n : names)
        if (core::EqualsNoCase(n, name)) return;
      names.push_back(name);
    };
    report::TqdrReportDatasets* datasets = doc_->Report().Datasets();
    for (int i = 0; i < datasets->Count(); ++i)
      if (auto* item = dynamic_cast<report::TqdrDatasetItem*>(datasets->Item(i)))
        offer(item->DataSetName());
    for (report::TqdrDataSet* ds : dataTree_->BoundDataSets()) offer(ds->UserName());
    if (!AskDataSet(names, dataSet)) return;
  }
  // A dataset the program bound joins the report's list once a band uses it.
  report::TqdrDataSet* boundSet = nullptr;
  // The last bound dataset whose name matches wins; an empty name matches none.
  for (report::TqdrDataSet* ds : dataTree_->BoundDataSets())
    if (!dataSet.empty() && core::EqualsNoCase(ds->UserName(), dataSet)) boundSet = ds;
  report::TqdrBand* band = nullptr;
  Guard([&] {
    doc_->Change(Text("dsInsertBand") + " " + className, [&] {
      report::TqdrReportDatasets* datasets = doc_->Report().Datasets();
      // Listing the bound dataset inside the same change lets Undo remove it together with the
      // band.
      if (boundSet && !datasets->Find(boundSet)) datasets->AddDataSet(boundSet);
      band = designer::InsertBand(page, className, dataSet);
    });
  });
  if (band) doc_->Select({band});
}

void TqdrDesignerForm::DropData(const std::string& dataSet, const std::string& field,
                                const std::string& text, QPointF at) {
  report::TqdrReportPage* page = doc_->CurrentPage();
  // A drop without text does nothing.
  if (!page || text.empty()) return;
  report::TqdrBand* band = BandAt(page, at.y());
  // With no band at the drop height, a data band is created only when a dataset is named and the
  // user agrees.
  if (!band && (dataSet.empty() || !AskYesNo(Text("dsAddDataBand") + " " + dataSet + "?"))) return;
  report::TqdrDataSet* ds = nullptr;
  for (report::TqdrDataSet* b : dataTree_->BoundDataSets())
    if (core::EqualsNoCase(b->UserName(), dataSet)) ds = b;
  report::TqdrReportDatasets* datasets = doc_->Report().Datasets();
  // A dataset the report lists overrides a bound one of the same name.
  for (int i = 0; i < datasets->Count(); ++i)
    if (auto* item = dynamic_cast<report::TqdrDatasetItem*>(datasets->Item(i)))
      if (core::EqualsNoCase(item->DataSetName(), dataSet)) ds = item->DataSet();
  // Wide enough for the field's name or its display width, whichever is more.
  size_t chars = QString::fromStdString(field.empty() ? text : field).size();
  if (ds && !field.empty()) chars = std::max<size_t>(chars, ds->DisplayWidth(field));
  const double width =
      std::clamp(static_cast<double>(chars) * 7.5 + 8, 30.0, PrintableWidth(*page));
  const double step = GridStep(workspace_->Units());
  // With a step of 10, 37 snaps to 40 and −4 to 0.
  auto snap = [step](double v) { return std::max(0.0, std::round(v / step) * step); };
  report::TqdrView* view = nullptr;
  doc_->Change(Text("dsInsertObject") + " " + (field.empty() ? text : field), [&] {
    // A field of a dataset the report does not list yet: the report uses it now.
    if (ds && !datasets->Find(ds)) datasets->AddDataSet(ds);
    // The master data band is created inside the change, so it is undone together with the memo.
    if (!band) band = designer::InsertBand(page, "TqdrMasterData", dataSet);
    // The left edge is pulled in so the memo fits the printable width: width 158, printable width
    // 700 and a drop at x 600 give min(600, 542) = 542.
    const double left = std::min(snap(at.x()), std::max(0.0, PrintableWidth(*page) - width));
    // The top is measured from the band's top and kept at most 18.89765 above its bottom, never
    // below 0.
    const double top = std::min(snap(std::max(0.0, at.y() - band->Top())),
                                std::max(0.0, band->Height() - 18.89765));
    view = designer::InsertView(band, "TqdrMemoView", left, top);
    if (auto* memo = view->AsMemo()) memo->SetText(text);
    view->SetWidth(width);
  });
  // The report's dataset list may have grown, so the data tree reloads.
  dataTree_->Refresh();
  if (view) doc_->Select({view});
}

void TqdrDesignerForm::Copy() {
  const auto sel = doc_->Selection();
  if (sel.empty()) return;
  const std::string fragment = CopyFragment(sel);
  auto* data = new QMimeData;
  // The clipboard takes ownership of the QMimeData.
  data->setData(kFragmentMime, QByteArray::fromStdString(fragment));
  data->setText(QString::fromStdString(fragment));
  QGuiApplication::clipboard()->setMimeData(data);
}

void TqdrDesignerForm::Cut() {
  const auto sel = doc_->Selection();
  if (sel.empty()) return;
  // The clipboard gets the fragment before the deletion, which is one change.
  Copy();
  doc_->Change(Text("dsCut"), [&] { DeleteObjects(sel); });
  doc_->ClearSelection();
}

void TqdrDesignerForm::Paste() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return;
  std::string fragment = data->hasFormat(kFragmentMime) ? data->data(kFragmentMime).toStdString()
                                                        : data->text().toStdString();
  // Clipboard text that is not a fragment is ignored.
  if (!IsFragment(fragment)) return;
  std::vector<TqdrComponent*> pasted;
  // The target band is chosen before the change, from the current selection.
  report::TqdrBand* band = TargetBand();
  const double step = GridStep(workspace_->Units());
  doc_->Change(Text("dsPaste"), [&] {
    pasted = PasteFragment(fragment, doc_->CurrentPage(), band);
    OffsetPasted(pasted, step);
  });
  doc_->Select(pasted);
}

bool TqdrDesignerForm::Save() {
  CommitCode();
  // A new report not yet saved asks for a file name; an empty name on a document that is not new
  // is a page from the preview.
  if (untitled_ && doc_->FileName().empty()) return SaveAs();
  if (doc_->FileName().empty()) {
    // A page from the preview: saving hands the design back.
    doc_->MarkSaved();
    accepted_ = true;
    return true;
  }
  // SaveTo is given no new file name.
  return SaveTo({});
}

bool TqdrDesignerForm::SaveAs() {
  CommitCode();
  const std::string name = AskFileName();
  // A cancelled dialog returns false without saving.
  return !name.empty() && SaveTo(name);
}

bool TqdrDesignerForm::SaveTo(const std::string& fileName) {
  try {
    doc_->Save(fileName);
  } catch (const std::exception& e) {
    ShowError(core::MessageOf(e));
    return false;
  }
  // A successful save accepts the design, ends the untitled state and records the document's file
  // name, which after Save As is the new one.
  accepted_ = true;
  untitled_ = false;
  RememberFile(doc_->FileName());
  return true;
}

std::vector<std::string> TqdrDesignerForm::RecentFiles() const {
  std::vector<std::string> files;
  // Without a settings store the list is empty.
  if (std::unique_ptr<QSettings> ini = doc_->Report().GetIniFile())
    for (const QString& f : ini->value(kRecentKey).toStringList()) files.push_back(f.toStdString());
  return files;
}

void TqdrDesignerForm::RememberFile(const std::string& fileName) {
  if (fileName.empty()) return;
  std::unique_ptr<QSettings> ini = doc_->Report().GetIniFile();
  if (!ini) return;
  // Paths are stored absolute and moved to the front: remembering b in [a, b, c] gives [b, a, c];
  // beyond eight the oldest drop off.
  const QString path = QFileInfo(QString::fromStdString(fileName)).absoluteFilePath();
  QStringList files = ini->value(kRecentKey).toStringList();
  files.removeAll(path);
  files.prepend(path);
  while (files.size() > kRecentCount) files.removeLast();
  ini->setValue(kRecentKey, files);
}

void TqdrDesignerForm::FillRecentMenu() {
  recentMenu_->clear();
  for (const std::string& f : RecentFiles()) {
    QAction* a = recentMenu_->addAction(QString::fromStdString(f));
    connect(a, &QAction::triggered, this, [this, f] { OpenFile(f); });
  }
  // An empty submenu is disabled.
  recentMenu_->setEnabled(!recentMenu_->isEmpty());
}

// True means the caller may go on: nothing changed, the save succeeded, or the changes were
// discarded by reverting to the saved state.
bool TqdrDesignerForm::AskToSaveChanges() {
  CommitCode();
  if (!doc_->Modified()) return true;
  switch (AskSave()) {
    case 0:
      return Save();
    case 1:
      doc_->RevertToSaved();
      return true;
    default:
      return false;
  }
}

bool TqdrDesignerForm::OpenFile(const std::string& fileName) {
  // The current document is offered for saving first; cancelling that leaves it open.
  if (!AskToSaveChanges()) return false;
  try {
    doc_->Open(fileName);
  } catch (const std::exception& e) {
    ShowError(core::MessageOf(e));
    return false;
  }
  // A file opened from disk saves to itself, not through Save As.
  untitled_ = false;
  ShowNewDocument();
  RememberFile(fileName);
  return true;
}

// The editor is loaded from the new report and marked unmodified before the tabs and views are
// rebuilt.
void TqdrDesignerForm::ShowNewDocument() {
  code_->setPlainText(
      QString::fromStdString(doc_->Report().ScriptText()->JoinedText()).replace("\r\n", "\n"));
  code_->document()->setModified(false);
  RebuildTabs();
  Refresh();
}

bool TqdrDesignerForm::NewReport() {
  if (!AskToSaveChanges()) return false;
  try {
    doc_->NewReport();
  } catch (const std::exception& e) {
    ShowError(core::MessageOf(e));
    return false;
  }
  // The first Save of a new report goes through Save As.
  untitled_ = true;
  ShowNewDocument();
  return true;
}

void TqdrDesignerForm::PageSetup() {
  report::TqdrReportPage* page = doc_->CurrentPage();
  if (!page) return;
  CommitCode();
  const std::string name = page->Name();
  // The dialog runs inside the change, so whatever it writes is recorded as one step; the page is
  // found again by name.
  doc_->Change(QText("dsPageSetup").remove("...").toStdString(), [&] {
    auto* target = dynamic_cast<report::TqdrReportPage*>(doc_->Report().FindObject(name));
    if (!target) return;
    engine::TqdrPageSettingsForm dialog(target, &doc_->Report(), this);
    AskPageSettings(dialog);  // accepting writes the page (or every page)
  });
}

void TqdrDesignerForm::AddPage() {
  CommitCode();
  std::string name;
  // The new page gets a unique name, which is used afterwards to find its index.
  doc_->Change(Text("dsAddPage"), [&] {
    report::TqdrReportPage* page = NewPage(doc_->Report());
    page->CreateUniqueName();
    name = page->Name();
  });
  const std::vector<report::TqdrReportPage*> pages = doc_->Pages();
  for (size_t i = 0; i < pages.size(); ++i)
    if (pages[i]->Name() == name) {
      RebuildTabs();
      // Selecting the new tab runs the tab handler, which makes it the current page.
      tabs_->setCurrentIndex(static_cast<int>(i));
    }
}

bool TqdrDesignerForm::DeletePage() {
  const std::vector<report::TqdrReportPage*> pages = doc_->Pages();
  report::TqdrReportPage* page = doc_->CurrentPage();
  // The last page cannot be deleted.
  if (!page || pages.size() < 2) {
    ShowError(Text("dsLastPage"));
    return false;
  }
  for (TqdrComponent* c : doc_->Report().AllObjects())
    if (auto* sub = dynamic_cast<report::TqdrSubreport*>(c); sub && sub->Page() == page) {
      ShowError(Text("dsPageOfSubreport") + " " + sub->Name());
      return false;
    }
  const std::string name = page->Name();
  if (!AskYesNo(Text("dsDeletePageQuestion") + " " + name + "?")) return false;
  CommitCode();
  doc_->Change(Text("dsDeletePage") + " " + name,
               [&] { std::unique_ptr<TqdrComponent> doomed(doc_->Report().FindObject(name)); });
  // pages holds the count before deletion: with 3 pages, deleting the last (index 2) gives min(2,
  // 1) = 1.
  doc_->SetPageIndex(std::max(0, std::min(doc_->PageIndex(), static_cast<int>(pages.size()) - 2)));
  RebuildTabs();
  Refresh();
  return true;
}

void TqdrDesignerForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The saved layout is restored only on the first show.
  if (layoutRestored_) return;
  layoutRestored_ = true;
  if (std::unique_ptr<QSettings> ini = doc_->Report().GetIniFile()) {
    restoreGeometry(ini->value(kGeometryKey).toByteArray());
    restoreState(ini->value(kStateKey).toByteArray());
  }
}

void TqdrDesignerForm::Preview() {
  CommitCode();
  // The run works on a copy: a script or the engine may change objects while
  // it runs, and the design stays exactly as edited.
  previewReport_.reset();  // also closes the last preview's window
  std::unique_ptr<report::TqdrReport> copy;
  std::string failure;
  bool prepared = false;
  try {
    copy = PreviewCopy(doc_->Report(), doc_->Snapshot());
    // The copy prepares silently and its errors are read from ErrorsText afterwards; the design's
    // own mode is set on the copy again before it is shown.
    copy->EngineOptions()->SetNewSilentMode(report::TqdrSilentMode::simSilent);
    copy->ClearErrors();
    if (BeforePreview) BeforePreview(*copy);
    // The survey form names QDDBBRXX for the report and for its band; the
    // main window prints it with the report's own dataset cleared, and the
    // preview shows what prints.
    if (report::BandWalksReportDataSet(*copy)) copy->SetDataSet(nullptr);
    prepared = copy->Prepare(true);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // An exception's message comes first, then the collected errors, joined by CRLF.
  std::string errors = copy ? copy->ErrorsText() : std::string();
  if (!failure.empty()) errors = failure + (errors.empty() ? "" : "\r\n" + errors);
  // Any error, even after a successful prepare, shows the message instead of the preview.
  if (!prepared || !errors.empty()) {
    ShowError(Text("dsPreviewFailed") + "\r\n" + errors);
    return;
  }
  copy->EngineOptions()->SetNewSilentMode(doc_->Report().EngineOptions()->NewSilentMode());
  previewReport_ = std::move(copy);
  previewReport_->ShowPrepared();
  // A modal preview has closed by now: its pages are not needed any more.
  if (previewReport_->PreviewOptions()->Modal()) previewReport_.reset();
}

void TqdrDesignerForm::EditBand(report::TqdrBand* band) {
  report::TqdrReportPage* page = doc_->CurrentPage();
  if (!band || !page) return;
  std::vector<std::string> dataSets, fields;
  report::TqdrReportDatasets* list = doc_->Report().Datasets();
  std::vector<report::TqdrDataSet*> sources;
  // dataSets and sources run in parallel: the report's datasets first, then bound ones it does not
  // list.
  for (int i = 0; i < list->Count(); ++i)
    if (auto* item = dynamic_cast<report::TqdrDatasetItem*>(list->Item(i))) {
      dataSets.push_back(item->DataSetName());
      sources.push_back(item->DataSet());
    }
  for (report::TqdrDataSet* ds : dataTree_->BoundDataSets())
    if (std::find(sources.begin(), sources.end(), ds) == sources.end()) {
      dataSets.push_back(ds->UserName());
      sources.push_back(ds);
    }
  for (size_t i = 0; i < sources.size(); ++i) {
    const std::vector<std::string> names = FieldsOf(sources[i]);
    // Fields are given as dataset and quoted field name: Orders with field Total gives
    // Orders."Total".
    for (const std::string& f : names) fields.push_back(dataSets[i] + ".\"" + f + "\"");
  }
  // This header's own footer (another group's footer is not its).
  const bool hasFooter = GroupFooterOf(page, band) != nullptr;
  const std::string name = band->Name();
  TqdrBandEditor editor(*band, dataSets, fields, hasFooter, this,
                        PixelsPerUnit(workspace_->Units()));
  if (!AskBand(editor)) return;
  // The band is found again by name inside the change; if it is gone nothing is written.
  doc_->Change(Text("dsChange") + " " + name, [&] {
    report::TqdrComponent* b = doc_->Report().FindObject(name);
    if (!b) return;
    const bool vertical = editor.Vertical()->isChecked();
    SetProperty({b}, "Vertical", core::Variant(vertical));
    if (vertical) {
      SetProperty({b}, "Left", core::Variant(editor.Left()->value() * editor.PixelsPerUnit()));
      SetProperty({b}, "Width", core::Variant(editor.Width()->value() * editor.PixelsPerUnit()));
    }
    // Dataset and condition controls are written only when the editor has them for this kind of
    // band.
    if (editor.DataSet()) {
      SetProperty({b}, "DataSetName", core::Variant(editor.DataSet()->currentText().toStdString()));
      SetProperty({b}, "RowCount", core::Variant(int32_t{editor.RowCount()->value()}));
    }
    if (editor.Condition()) {
      SetProperty({b}, "Condition", core::Variant(editor.Condition()->currentText().toStdString()));
      SetProperty({b}, "KeepTogether", core::Variant(editor.KeepTogether()->isChecked()));
      // A footer is added only when asked for and the header has none; unchecking removes nothing.
      if (editor.Footer()->isChecked() && !hasFooter)
        designer::InsertBand(doc_->CurrentPage(), "TqdrGroupFooter");
    }
  });
}

void TqdrDesignerForm::NewFromWizard() {
  std::vector<report::TqdrDataSet*> dataSets;
  report::TqdrReportDatasets* list = doc_->Report().Datasets();
  for (int i = 0; i < list->Count(); ++i)
    if (auto* item = dynamic_cast<report::TqdrDatasetItem*>(list->Item(i)))
      if (item->DataSet()) dataSets.push_back(item->DataSet());
  for (report::TqdrDataSet* ds : dataTree_->BoundDataSets())
    if (std::find(dataSets.begin(), dataSets.end(), ds) == dataSets.end()) dataSets.push_back(ds);
  report::TqdrQueryConnection* connection = doc_->Report().QueryConnection();
  // The wizard needs a dataset or a query connection to build from.
  if (dataSets.empty() && !connection) {
    ShowError(Text("dsWizardNoDataSet"));
    return;
  }
  TqdrReportWizard wizard(dataSets, this, connection);
  if (!AskWizard(wizard)) return;
  const TqdrWizardChoice choice = wizard.Choice();
  if (choice.fields.empty()) {
    ShowError(Text("dsWizardNoFields"));
    return;
  }
  CommitCode();
  bool built = false;
  // built stays false when the change throws, so a failed build neither refreshes nor previews.
  Guard([&] {
    doc_->Change(QText("dsWizard").remove("...").toStdString(),
                 [&] { BuildWizardReport(doc_->Report(), wizard.DataSet(), choice); });
    built = true;
  });
  if (!built) return;
  // The wizard's report is shown from its first page, and the preview runs at once.
  doc_->SetPageIndex(0);
  RebuildTabs();
  dataTree_->Refresh();
  Refresh();
  Preview();
}

bool TqdrDesignerForm::CheckScript() {
  CommitCode();
  scriptErrorPos_.clear();
  std::unique_ptr<report::TqdrReport> copy;
  std::string message;
  try {
    copy = PreviewCopy(doc_->Report(), doc_->Snapshot());
    // The script is prepared on a run copy, so the design is never touched by the check.
    if (copy->PrepareScript()) {
      statusBar()->showMessage(QText("dsCheckPassed"));
      return true;
    }
    message = copy->Script()->ErrorMsg();
    scriptErrorPos_ = copy->Script()->ErrorPos();
  } catch (const std::exception& e) {
    message = e.what();
  }
  // The position reads "line:column".
  int line = 1, column = 1;
  // A position such as "12:5" switches to the code tab and moves there; otherwise only the message
  // is shown.
  if (std::sscanf(scriptErrorPos_.c_str(), "%d:%d", &line, &column) == 2) {
    tabs_->setCurrentIndex(tabs_->count() - 1);
    code_->GoTo(line, column);
  }
  ShowError(Text("dsScriptError") + " " + scriptErrorPos_ + ": " + message);
  return false;
}

std::vector<TqdrProblem> TqdrDesignerForm::CheckReport() {
  CommitCode();
  // Expressions compile on one run copy, with the datasets a preview gets.
  std::unique_ptr<report::TqdrReport> copy;
  try {
    // When the copy cannot be built, expressions are not compiled but the other checks still run.
    copy = PreviewCopy(doc_->Report(), doc_->Snapshot());
    if (BeforePreview) BeforePreview(*copy);
  } catch (const std::exception& e) {
    ShowError(core::MessageOf(e));
    copy.reset();
  }
  // The report's datasets come before the bound ones, and the first name match, ignoring case,
  // supplies the fields.
  std::vector<std::pair<std::string, report::TqdrDataSet*>> known;
  report::TqdrReportDatasets* list = doc_->Report().Datasets();
  for (int i = 0; i < list->Count(); ++i)
    if (auto* item = dynamic_cast<report::TqdrDatasetItem*>(list->Item(i)))
      if (item->DataSet()) known.emplace_back(item->DataSetName(), item->DataSet());
  for (report::TqdrDataSet* ds : dataTree_->BoundDataSets()) known.emplace_back(ds->UserName(), ds);
  TqdrCheckSources sources;
  sources.DataSetFields = [&known](const std::string& name, std::vector<std::string>& fields) {
    for (const auto& [n, ds] : known)
      if (core::EqualsNoCase(n, name)) {
        fields = FieldsOf(ds);
        return true;
      }
    return false;
  };
  if (copy)
    sources.CheckText = [&copy](const std::string& text, const std::string& delimiters) {
      return CheckMemoText(*copy, text, delimiters);
    };
  std::vector<TqdrProblem> problems;
  try {
    problems = designer::CheckReport(doc_->Report(), sources);
  } catch (const std::exception& e) {
    ShowError(core::MessageOf(e));
  }
  checkList_->clear();
  for (const TqdrProblem& p : problems) {
    auto* item =
        new QListWidgetItem(QString::fromStdString(p.object + ": " + p.message), checkList_);
    item->setData(Qt::UserRole, QString::fromStdString(p.object));
  }
  // A sound report still gets one line in the list.
  if (problems.empty()) new QListWidgetItem(QText("dsReportSound"), checkList_);
  // Opened as tall as its lines (two to eight), not a third of the window:
  // the page stays in view. A height the user gave it stays while it is open.
  const bool opening = checkDock_->isHidden();
  checkDock_->show();
  if (opening) {
    // With 5 problems, rows of 18 and a frame of 1 the dock opens 5 × 18 + 2 + 8 = 100 high; one
    // problem still gets two lines.
    const int lines = std::clamp(checkList_->count(), 2, 8);
    const int row = std::max(checkList_->sizeHintForRow(0), checkList_->fontMetrics().height());
    resizeDocks({checkDock_}, {lines * row + 2 * checkList_->frameWidth() + 8}, Qt::Vertical);
  }
  statusBar()->showMessage(problems.empty() ? QText("dsReportSound")
                                            : QText("dsProblemsFound").arg(problems.size()));
  return problems;
}

void TqdrDesignerForm::ShowHandler(const std::string& event, const std::string& name) {
  CommitCode();
  // The sender's type: the selection's class when all share it.
  std::string senderClass;
  for (TqdrComponent* c : inspector_->Targets()) {
    const std::string cls(c->ClassName());
    // Two memos of one class give that class, mixed classes give TqdrComponent, no targets an
    // empty name.
    senderClass = senderClass.empty() || senderClass == cls ? cls : "TqdrComponent";
  }
  // A qualified event name uses only the part after its last dot.
  const size_t dot = event.rfind('.');
  const TqdrHandlerPlace place =
      EnsureHandler(doc_->Report().ScriptLanguage(), code_->toPlainText().toStdString(), name,
                    dot == std::string::npos ? event : event.substr(dot + 1), senderClass);
  // A newly added handler is stored as one change and loaded into the editor unmodified, so
  // CommitCode does not store it twice.
  if (place.added) {
    doc_->Change(Text("dsChange") + " ScriptText", [&] {
      SetProperty({&doc_->Report()}, "ScriptText", core::Variant(place.script));
    });
    code_->setPlainText(QString::fromStdString(place.script));
    code_->document()->setModified(false);
  }
  tabs_->setCurrentIndex(tabs_->count() - 1);
  // The cursor goes to column 3 of the handler's body line.
  code_->GoTo(place.bodyLine, 3);
}

void TqdrDesignerForm::FindInScript() {
  bool ok = false;
  const QString text = QInputDialog::getText(this, QText("dsFind"), QText("dsFindWhat"),
                                             QLineEdit::Normal, findText_, &ok);
  if (!ok || text.isEmpty()) return;
  // The search text is remembered as the default of the next Find or Replace.
  findText_ = text;
  tabs_->setCurrentIndex(tabs_->count() - 1);
  if (!code_->FindNext(text, false)) statusBar()->showMessage(QText("dsNotFound"));
}

void TqdrDesignerForm::ReplaceInScript() {
  bool ok = false;
  const QString text = QInputDialog::getText(this, QText("dsReplace"), QText("dsFindWhat"),
                                             QLineEdit::Normal, findText_, &ok);
  if (!ok || text.isEmpty()) return;
  findText_ = text;
  const QString with = QInputDialog::getText(this, QText("dsReplace"), QText("dsReplaceWith"),
                                             QLineEdit::Normal, QString(), &ok);
  // Cancelling the second dialog replaces nothing; an empty replacement is allowed.
  if (!ok) return;
  tabs_->setCurrentIndex(tabs_->count() - 1);
  const int count = code_->ReplaceAll(text, with, false);
  statusBar()->showMessage(QText("dsReplaced").arg(count));
}

void TqdrDesignerForm::SetUnits(TqdrUnits units) {
  workspace_->SetUnits(units);
  inspector_->SetUnits(units);
  hRuler_->update();
  vRuler_->update();
  // The units are stored as their integer, as StoredUnits reads them.
  if (std::unique_ptr<QSettings> ini = doc_->Report().GetIniFile())
    ini->setValue(kUnitsKey, static_cast<int>(units));
}

void TqdrDesignerForm::closeEvent(QCloseEvent* event) {
  // Cancelling the save question keeps the window open.
  if (!AskToSaveChanges()) {
    event->ignore();
    return;
  }
  // The window's size, docks and toolbars for the next designer.
  if (std::unique_ptr<QSettings> ini = doc_->Report().GetIniFile()) {
    ini->setValue(kGeometryKey, saveGeometry());
    ini->setValue(kStateKey, saveState());
  }
  event->accept();
  // OnClosed ends the event loop of ShowDesigner.
  if (OnClosed) OnClosed();
}

}  // namespace designer
