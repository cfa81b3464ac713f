// The preview window: toolbar, status bar, caption, keys and full screen,
// and the entry points that show a report's prepared pages in it.
#include "preview/preview_form.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "core/error.h"
#include "core/file_guards.h"
#include "engine/export_filter.h"
#include "engine/export_filters.h"
#include "engine/preview_pages.h"
#include "engine/report_runtime.h"
#include "engine/resource_text.h"
#include "preview/preview.h"
#include "preview/progress_window.h"
#include "preview/window_placement.h"
#include "preview/window_services.h"
#include "report/options.h"
#include "report/report.h"
#include "report/settings_store.h"
#include "report/resources.h"
#include "report/services.h"

namespace engine {

namespace pb = report::preview_button;

namespace {

// Registry of open preview windows, one per report. The constructor registers each form, the
// destructor unregisters it, and PreviewWindow, ShowPreviewWindow and ClosePreviewWindow look
// windows up here. As a function-local static, the map is built on first use.
std::map<report::TqdrReport*, TqdrPreviewForm*>& Windows() {
  static std::map<report::TqdrReport*, TqdrPreviewForm*> windows;
  return windows;
}

// "页 %d / %d" with the page number and the page count.
QString PageOf(int page, int count) {
  // The resource text carries up to two "%d" placeholders, which are filled in order with page and
  // then count.
  std::string text = report::Resources().Lookup("clPageOf");
  for (int n : {page, count}) {
    // Each pass replaces the first "%d" still left. The inserted digits cannot contain "%d", so
    // the second pass finds the second original placeholder. For example, "%d / %d" with page 3 of
    // 12 gives "3 / 12". If the text has fewer placeholders, the remaining values are dropped.
    const size_t at = text.find("%d");
    if (at == std::string::npos) break;
    text.replace(at, 2, std::to_string(n));
  }
  return QString::fromStdString(text);
}

// ---------------------------------------------------------------------------
// Toolbar pictures, drawn at 20 x 20.

enum class Glyph {
  Print,
  Open,
  Save,
  Export,
  Pdf,
  EMail,
  Find,
  WholePage,
  PageWidth,
  Zoom100,
  TwoPages,
  FullScreen,
  Margins,
  Outline,
  Hand,
  ZoomTool,
  AddPage,
  DeletePage,
  EditPage,
  First,
  Prior,
  Next,
  Last
};

// A white page with a dark 1-pixel outline. The callers use .5 coordinates so the 1-pixel pen lies
// on pixel centres and the edges stay sharp.
void Sheet(QPainter& p, const QRectF& r) {
  p.setPen(QPen(QColor(60, 60, 60), 1));
  p.setBrush(Qt::white);
  p.drawRect(r);
}

// A lens of diameter `size` at (x, y), with a handle running diagonally from 0.85 to 1.4 times
// `size`. For the Find glyph at (8, 8, 7), the handle runs from about 13.95 to 17.8, which stays
// inside the 20-pixel icon.
void Magnifier(QPainter& p, double x, double y, double size) {
  p.setPen(QPen(QColor(40, 40, 40), 2));
  p.setBrush(QColor(200, 225, 255));
  p.drawEllipse(QRectF(x, y, size, size));
  p.drawLine(QPointF(x + size * 0.85, y + size * 0.85), QPointF(x + size * 1.4, y + size * 1.4));
}

// `x` is the left edge of a 6-pixel-wide, 12-pixel-tall triangle (y 4 to 16). `left` decides which
// way the tip points; the four navigation glyphs combine it with a bar for first and last.
void Triangle(QPainter& p, double x, bool left) {
  QPainterPath path;
  if (left) {
    path.moveTo(x + 6, 4);
    path.lineTo(x, 10);
    path.lineTo(x + 6, 16);
  } else {
    path.moveTo(x, 4);
    path.lineTo(x + 6, 10);
    path.lineTo(x, 16);
  }
  path.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(30, 80, 160));
  p.drawPath(path);
}

// Paints on a transparent 20 x 20 pixmap with antialiasing. The 7-pixel bold font is set up once
// and used only by the text glyphs (PDF and 1:1).
QIcon MakeIcon(Glyph glyph) {
  QPixmap pm(20, 20);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QFont small = p.font();
  small.setPixelSize(7);
  small.setBold(true);
  switch (glyph) {
    case Glyph::Print:
      Sheet(p, QRectF(5.5, 1.5, 9, 6));
      p.setBrush(QColor(150, 150, 150));
      p.drawRoundedRect(QRectF(1.5, 7.5, 17, 7), 1, 1);
      Sheet(p, QRectF(5.5, 12.5, 9, 6));
      break;
    case Glyph::Open:
      p.setPen(QPen(QColor(120, 90, 20), 1));
      p.setBrush(QColor(240, 200, 80));
      p.drawRect(QRectF(1.5, 5.5, 15, 11));
      p.drawRect(QRectF(1.5, 3.5, 6, 2));
      p.setBrush(QColor(250, 225, 120));
      p.drawPolygon(QPolygonF(
          {QPointF(4.5, 8.5), QPointF(18.5, 8.5), QPointF(16.5, 16.5), QPointF(1.5, 16.5)}));
      break;
    case Glyph::Save:
      p.setPen(QPen(QColor(20, 40, 90), 1));
      p.setBrush(QColor(50, 90, 170));
      p.drawRect(QRectF(2.5, 2.5, 15, 15));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(5.5, 2.5, 9, 6));
      p.setBrush(QColor(200, 200, 200));
      p.drawRect(QRectF(5.5, 11.5, 9, 6));
      break;
    case Glyph::Export:
      Sheet(p, QRectF(2.5, 1.5, 11, 16));
      p.setPen(QPen(QColor(0, 130, 0), 2));
      p.drawLine(QPointF(8, 10), QPointF(17, 10));
      p.drawLine(QPointF(14, 7), QPointF(17, 10));
      p.drawLine(QPointF(14, 13), QPointF(17, 10));
      break;
    case Glyph::Pdf:
      Sheet(p, QRectF(3.5, 1.5, 13, 17));
      p.setFont(small);
      p.setPen(QColor(200, 0, 0));
      p.drawText(QRectF(3, 6, 14, 9), Qt::AlignCenter, "PDF");
      break;
    case Glyph::EMail:
      Sheet(p, QRectF(1.5, 4.5, 17, 11));
      p.drawLine(QPointF(1.5, 4.5), QPointF(10, 11));
      p.drawLine(QPointF(18.5, 4.5), QPointF(10, 11));
      break;
    case Glyph::Find:
      Sheet(p, QRectF(2.5, 1.5, 12, 16));
      Magnifier(p, 8, 8, 7);
      break;
    case Glyph::WholePage:
      Sheet(p, QRectF(5.5, 1.5, 9, 17));
      p.setPen(QPen(QColor(30, 80, 160), 1));
      p.drawLine(QPointF(10, 4), QPointF(10, 16));
      break;
    case Glyph::PageWidth:
      Sheet(p, QRectF(1.5, 3.5, 17, 13));
      p.setPen(QPen(QColor(30, 80, 160), 1.5));
      p.drawLine(QPointF(4, 10), QPointF(16, 10));
      p.drawLine(QPointF(4, 10), QPointF(7, 7));
      p.drawLine(QPointF(4, 10), QPointF(7, 13));
      p.drawLine(QPointF(16, 10), QPointF(13, 7));
      p.drawLine(QPointF(16, 10), QPointF(13, 13));
      break;
    case Glyph::Zoom100:
      Sheet(p, QRectF(2.5, 2.5, 15, 15));
      p.setFont(small);
      p.setPen(QColor(30, 80, 160));
      p.drawText(QRectF(2, 5, 16, 10), Qt::AlignCenter, "1:1");
      break;
    case Glyph::TwoPages:
      Sheet(p, QRectF(1.5, 3.5, 8, 13));
      Sheet(p, QRectF(10.5, 3.5, 8, 13));
      break;
    case Glyph::FullScreen:
      p.setPen(QPen(QColor(30, 80, 160), 2));
      // Each tuple is a corner plus the inward direction. Two 5-pixel strokes from every corner
      // draw the four brackets of the full-screen picture.
      for (const auto& [x, y, dx, dy] : {std::tuple{2, 2, 1, 1}, std::tuple{18, 2, -1, 1},
                                         std::tuple{2, 18, 1, -1}, std::tuple{18, 18, -1, -1}}) {
        p.drawLine(QPointF(x, y), QPointF(x + 5 * dx, y));
        p.drawLine(QPointF(x, y), QPointF(x, y + 5 * dy));
      }
      break;
    case Glyph::Margins:
      Sheet(p, QRectF(3.5, 1.5, 13, 17));
      p.setPen(QPen(QColor(30, 80, 160), 1, Qt::DotLine));
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(6.5, 4.5, 7, 11));
      break;
    case Glyph::Outline:
      p.setPen(QPen(QColor(60, 60, 60), 1));
      p.drawLine(QPointF(4.5, 4), QPointF(4.5, 16));
      for (double y : {4.5, 10.5, 16.5}) {
        p.drawLine(QPointF(4.5, y), QPointF(8, y));
        p.fillRect(QRectF(9, y - 1.5, 9, 3), QColor(30, 80, 160));
      }
      break;
    case Glyph::Hand: {
      p.setPen(QPen(QColor(60, 40, 20), 1));
      p.setBrush(QColor(250, 220, 180));
      // Four fingers 3 pixels apart, starting at x 4.5. Their tops are offset by f % 3 (0, 1, 2,
      // 0), so the middle fingers stand lower.
      for (int f = 0; f < 4; ++f)
        p.drawRoundedRect(QRectF(4.5 + f * 3, 2.5 + (f % 3), 3, 9), 1.5, 1.5);
      p.drawRoundedRect(QRectF(4.5, 8.5, 12, 9), 3, 3);
      p.drawRoundedRect(QRectF(1.5, 8.5, 4, 6), 2, 2);
      break;
    }
    case Glyph::ZoomTool:
      Magnifier(p, 2, 2, 11);
      p.setPen(QPen(QColor(40, 40, 40), 1.5));
      p.drawLine(QPointF(5, 7.5), QPointF(10, 7.5));
      p.drawLine(QPointF(7.5, 5), QPointF(7.5, 10));
      break;
    case Glyph::AddPage:
      Sheet(p, QRectF(2.5, 1.5, 12, 16));
      p.setPen(QPen(QColor(0, 140, 0), 2.5));
      p.drawLine(QPointF(14, 10), QPointF(14, 18));
      p.drawLine(QPointF(10, 14), QPointF(18, 14));
      break;
    case Glyph::DeletePage:
      Sheet(p, QRectF(2.5, 1.5, 12, 16));
      p.setPen(QPen(QColor(200, 0, 0), 2.5));
      p.drawLine(QPointF(10.5, 10.5), QPointF(17.5, 17.5));
      p.drawLine(QPointF(17.5, 10.5), QPointF(10.5, 17.5));
      break;
    case Glyph::EditPage:
      Sheet(p, QRectF(2.5, 1.5, 12, 16));
      p.setPen(QPen(QColor(180, 120, 0), 3));
      p.drawLine(QPointF(9, 16), QPointF(17, 8));
      break;
    case Glyph::First:
      p.fillRect(QRectF(3, 4, 2, 12), QColor(30, 80, 160));
      Triangle(p, 7, true);
      break;
    case Glyph::Prior:
      Triangle(p, 7, true);
      break;
    case Glyph::Next:
      Triangle(p, 7, false);
      break;
    case Glyph::Last:
      Triangle(p, 7, false);
      p.fillRect(QRectF(15, 4, 2, 12), QColor(30, 80, 160));
      break;
  }
  return QIcon(pm);
}

// Toolbar groups, in order; the right-click menu repeats the first two.
enum Group { gFile, gView, gPage, gTools, gEdit, gNavigate, gClose };

}  // namespace

// One record per toolbar entry, kept in items_ in toolbar order. UpdateSeparators reads group and
// wanted, BuildPopupMenu reads inMenu, and BusyChanged and ApplyOptions read busyDisabled and
// editButton to enable actions.
struct TqdrPreviewForm::Item {
  std::string name;
  QAction* action = nullptr;
  int group = 0;
  bool wanted = false;  // shown by the options
  bool busyDisabled = false;
  bool editButton = false;  // enabled only with AllowEdit
  bool inMenu = false;
};

// ---------------------------------------------------------------------------
// The window

TqdrPreviewForm::TqdrPreviewForm(report::TqdrReport& report, TqdrPreviewPages& pages,
                                 QWidget* parent)
    : QMainWindow(parent), report_(report) {
  // Overwrites any earlier entry for the same report, so PreviewWindow finds the newest window.
  Windows()[&report_] = this;
  // The preview is a child of this window, so Qt frees it together with the window.
  preview_ = new TqdrPreview(this);
  setCentralWidget(preview_);
  // Panel 0 holds the page text from UpdateStatus. Panel 1 gets stretch 1 so it takes the
  // remaining width, and it receives the preview's status text.
  status_[0] = new QLabel(this);
  status_[0]->setMinimumWidth(160);
  status_[1] = new QLabel(this);
  statusBar()->addWidget(status_[0]);
  statusBar()->addWidget(status_[1], 1);

  preview_->OnPageChanged = [this] { UpdateStatus(); };
  preview_->OnZoomChanged = [this] { UpdateZoomBox(); };
  preview_->OnBusyChanged = [this](bool busy) { BusyChanged(busy); };
  preview_->OnStatus = [this](const std::string& text) {
    status_[1]->setText(QString::fromStdString(text));
  };
  // Page 0 is the first page of a preparation, so the close button turns into a cancel button.
  // BusyChanged restores its close caption when the preview stops being busy.
  preview_->OnPagePrepared = [this](int page) {
    if (page == 0 && closeButton_) closeButton_->setText(Res("clCancel"));
  };
  // A double click only leaves full screen; it never enters it.
  preview_->OnDoubleClick = [this] {
    if (fullScreen_) ToggleFullScreen();
  };
  preview_->OnContextMenu = [this](QPoint at) {
    // A new menu is built for each right click, so it reflects the buttons' current enabled state.
    // The menu is freed when the lambda returns after exec.
    std::unique_ptr<QMenu> menu = BuildPopupMenu();
    if (!menu->isEmpty()) menu->exec(at);
  };

  // Order matters here. The toolbar must exist before ApplyOptions touches the buttons and
  // zoomBox_. The preview is attached before the zoom is set, so the zoom of a mode is worked out
  // with the pages in place.
  BuildToolbar();
  preview_->Attach(&report_, &pages);
  ApplyOptions();
  UpdateStatus();
}

TqdrPreviewForm::~TqdrPreviewForm() {
  // The entry is erased only while it still points at this window, so a newer window registered
  // for the same report stays findable.
  auto it = Windows().find(&report_);
  if (it != Windows().end() && it->second == this) Windows().erase(it);
  // The base destructor hides the children before freeing them: the focus
  // leaves the zoom box, whose typed entry then comes as activated, and the
  // preview resizes. Neither may reach this window, which is gone by then.
  for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
  // The preview outlives this destructor body until the base class frees it. Clearing every
  // callback keeps the preview from calling back into a form that is being torn down.
  preview_->OnPageChanged = nullptr;
  preview_->OnZoomChanged = nullptr;
  preview_->OnBusyChanged = nullptr;
  preview_->OnStatus = nullptr;
  preview_->OnPagePrepared = nullptr;
  preview_->OnDoubleClick = nullptr;
  preview_->OnContextMenu = nullptr;
  // Leaves the report, so the report no longer has this preview as its preview link.
  preview_->Detach();
}

// One entry of the toolbar: a button (caption and hint are resource
// numbers), or a widget when `widget` is set. Entries come in group order.
namespace {

// One row of the static toolbar table. Groups must appear in Group order and each group must be
// contiguous, because separators are inserted at every change of group.
struct ToolEntry {
  const char* name;
  int group;
  uint32_t option;  // the Buttons option that shows it
  // Besides the option: a filter to run, the designer, or the option unset.
  enum class Needs { Nothing, Filters, PdfFilter, EMailFilter, Designer, OptionUnset };
  Needs needs = Needs::Nothing;
  int caption = 0;  // 0: the hint is the caption too
  int hint = 0;
  Glyph glyph = Glyph::Print;
  enum Trait : unsigned { kBusyDisabled = 1, kEditButton = 2, kTool = 4, kChecked = 8 };
  unsigned traits = 0;
  void (*run)(TqdrPreviewForm&) = nullptr;              // on triggered
  QWidget* (*widget)(TqdrPreviewForm&) = nullptr;       // made and wired
  void (*setup)(TqdrPreviewForm&, QAction*) = nullptr;  // further wiring of a button
};

// Right-click on the edit button: the template's own pages.
void OfferTemplatePages(TqdrPreviewForm& form, QToolBar* bar, QAction* action,
                        const std::function<void()>& editTemplate) {
  // widgetForAction returns the button the toolbar made for the action; anything other than a
  // QToolButton gets no menu.
  auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
  if (!button) return;
  button->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(button, &QWidget::customContextMenuRequested, &form,
                   [&form, button, editTemplate](QPoint at) {
                     QMenu menu(&form);
                     QObject::connect(menu.addAction(Res(153)), &QAction::triggered, &form,
                                      editTemplate);
                     menu.exec(button->mapToGlobal(at));
                   });
}

}  // namespace

// Walks kEntries once. For each entry it adds a button or widget, records an Item, wires run and
// setup, and hides entries the options or available services rule out.
void TqdrPreviewForm::BuildToolbar() {
  using E = ToolEntry;
  using F = TqdrPreviewForm;
  // Built once. Every run, widget and setup is a captureless lambda, so it converts to the plain
  // function pointer the row stores.
  static const ToolEntry kEntries[] = {
      {.name = "btnPrint",
       .group = gFile,
       .option = pb::pbPrint,
       .caption = 101,
       .hint = 102,
       .glyph = Glyph::Print,
       .traits = E::kBusyDisabled,
       .run = [](F& f) { f.preview_->Print(); }},
      {.name = "btnOpen",
       .group = gFile,
       .option = pb::pbLoad,
       .caption = 103,
       .hint = 104,
       .glyph = Glyph::Open,
       .traits = E::kBusyDisabled,
       .run = [](F& f) { f.preview_->LoadReport(); }},
      {.name = "btnSave",
       .group = gFile,
       .option = pb::pbSave,
       .caption = 105,
       .hint = 106,
       .glyph = Glyph::Save,
       .traits = E::kBusyDisabled,
       .run = [](F& f) { f.preview_->SaveReport(); }},
      {.name = "btnExport",
       .group = gFile,
       .option = pb::pbExport,
       .needs = E::Needs::Filters,
       .caption = 107,
       .hint = 108,
       .glyph = Glyph::Export,
       .traits = E::kBusyDisabled,
       .setup =
           [](F& f, QAction* action) {
             // One menu entry per registered export filter, each capturing the filter pointer by
             // value. The menu is parented to the form, so it is freed with the form.
             auto* menu = new QMenu(&f);
             for (const TqdrExportFilterEntry& e : ExportFilters()) {
               TqdrExportFilter* filter = e.filter;
               connect(menu->addAction(QString::fromStdString(e.description) + "..."),
                       &QAction::triggered, &f, [&f, filter] { f.Export(filter); });
             }
             action->setMenu(menu);
             // This entry has no run, so InstantPopup makes a click open the filter list straight
             // away.
             if (auto* button = qobject_cast<QToolButton*>(f.toolbar_->widgetForAction(action)))
               button->setPopupMode(QToolButton::InstantPopup);
           }},
      {.name = "btnPdf",
       .group = gFile,
       .option = pb::pbExportQuick,
       .needs = E::Needs::PdfFilter,
       .hint = 151,
       .glyph = Glyph::Pdf,
       .traits = E::kBusyDisabled,
       .run = [](F& f) { f.Export(QuickExportFilter(TqdrQuickExport::qePDF)); }},
      {.name = "btnEmail",
       .group = gFile,
       .option = pb::pbExportQuick,
       .needs = E::Needs::EMailFilter,
       .hint = 152,
       .glyph = Glyph::EMail,
       .traits = E::kBusyDisabled,
       .run = [](F& f) { f.Export(QuickExportFilter(TqdrQuickExport::qeEMail)); }},

      {.name = "btnFind",
       .group = gView,
       .option = pb::pbFind,
       .caption = 109,
       .hint = 110,
       .glyph = Glyph::Find,
       .traits = E::kBusyDisabled,
       .run = [](F& f) { f.preview_->Find(); }},
      {.name = "btnWholePage",
       .group = gView,
       .option = pb::pbZoom,
       .caption = 111,
       .hint = 112,
       .glyph = Glyph::WholePage,
       .run = [](F& f) { f.ChooseZoomMode(report::TqdrZoomMode::zmWholePage); }},
      {.name = "btnPageWidth",
       .group = gView,
       .option = pb::pbZoom,
       .caption = 113,
       .hint = 114,
       .glyph = Glyph::PageWidth,
       .run = [](F& f) { f.ChooseZoomMode(report::TqdrZoomMode::zmPageWidth); }},
      {.name = "btn100",
       .group = gView,
       .option = pb::pbZoom,
       .caption = 115,
       .hint = 116,
       .glyph = Glyph::Zoom100,
       .run =
           [](F& f) {
             // Marks the zoom as picked by the user. Only then does closeEvent store it for the
             // next window.
             f.zoomChosen_ = true;
             f.preview_->SetZoom(1);
           }},
      {.name = "btnTwoPages",
       .group = gView,
       .option = pb::pbZoom,
       .caption = 117,
       .hint = 118,
       .glyph = Glyph::TwoPages,
       .run = [](F& f) { f.ChooseZoomMode(report::TqdrZoomMode::zmManyPages); }},
      {.name = "cmbZoom",
       .group = gView,
       .option = pb::pbZoom,
       .widget = [](F& f) -> QWidget* { return f.MakeZoomBox(); }},
      {.name = "btnFullScreen",
       .group = gView,
       .option = pb::pbZoom,
       .hint = 150,
       .glyph = Glyph::FullScreen,
       .run = [](F& f) { f.ToggleFullScreen(); }},

      {.name = "btnMargins",
       .group = gPage,
       .option = pb::pbPageSetup,
       .caption = 120,
       .hint = 121,
       .glyph = Glyph::Margins,
       .traits = E::kBusyDisabled,
       .run = [](F& f) { f.preview_->PageSetup(); }},
      {.name = "btnOutline",
       .group = gPage,
       .option = pb::pbOutline,
       .caption = 122,
       .hint = 123,
       .glyph = Glyph::Outline,
       .setup =
           [](F& f, QAction* action) {
             // Checkable so the button shows the outline state. ApplyOptions sets the checked
             // state with signals blocked, so that sync does not call SetOutlineVisible.
             action->setCheckable(true);
             connect(action, &QAction::toggled, &f,
                     [&f](bool on) { f.preview_->SetOutlineVisible(on); });
           }},

      {.name = "btnHand",
       .group = gTools,
       .option = pb::pbTools,
       .caption = 124,
       .hint = 125,
       .glyph = Glyph::Hand,
       .traits = E::kTool | E::kChecked,
       .run = [](F& f) { f.preview_->SetTool(TqdrPreviewTool::ptHand); }},
      {.name = "btnZoomTool",
       .group = gTools,
       .option = pb::pbTools,
       .caption = 126,
       .hint = 127,
       .glyph = Glyph::ZoomTool,
       .traits = E::kTool,
       .run = [](F& f) { f.preview_->SetTool(TqdrPreviewTool::ptZoom); }},

      {.name = "btnAddPage",
       .group = gEdit,
       .option = pb::pbEdit,
       .caption = 128,
       .hint = 129,
       .glyph = Glyph::AddPage,
       .traits = E::kBusyDisabled | E::kEditButton,
       .run = [](F& f) { f.preview_->AddPage(); }},
      {.name = "btnDeletePage",
       .group = gEdit,
       .option = pb::pbEdit,
       .caption = 130,
       .hint = 131,
       .glyph = Glyph::DeletePage,
       .traits = E::kBusyDisabled | E::kEditButton,
       .run =
           [](F& f) {
             // The page may be a form of the clerk's batch: ask first.
             constexpr int kYesNo = 4, kOk = 1, kYes = 6;
             // The box is asked with kYesNo. Both kYes and kOk count as consent, and any other
             // answer keeps the page.
             const int answer = report::SharedMessageBoxes()->ConfirmBox(
                 Res("clDeletePage").toStdString(), Res("mbConfirm").toStdString(), kYesNo);
             if (answer == kYes || answer == kOk) f.preview_->DeletePage();
           }},
      {.name = "btnEditPage",
       .group = gEdit,
       .option = pb::pbEdit,
       .needs = E::Needs::Designer,
       .caption = 132,
       .hint = 133,
       .glyph = Glyph::EditPage,
       .traits = E::kBusyDisabled | E::kEditButton,
       .run = [](F& f) { f.preview_->EditPage(); },
       .setup =
           [](F& f, QAction* action) {
             OfferTemplatePages(f, f.toolbar_, action, [&f] { f.preview_->EditTemplate(); });
           }},

      {.name = "btnFirst",
       .group = gNavigate,
       .option = pb::pbNavigator,
       .caption = 134,
       .hint = 135,
       .glyph = Glyph::First,
       .run = [](F& f) { f.preview_->FirstPage(); }},
      {.name = "btnPrior",
       .group = gNavigate,
       .option = pb::pbNavigator,
       .caption = 136,
       .hint = 137,
       .glyph = Glyph::Prior,
       .run = [](F& f) { f.preview_->PriorPage(); }},
      {.name = "edtPage",
       .group = gNavigate,
       .option = pb::pbNavigator,
       .widget = [](F& f) -> QWidget* { return f.MakePageBox(); }},
      {.name = "btnNext",
       .group = gNavigate,
       .option = pb::pbNavigator,
       .caption = 138,
       .hint = 139,
       .glyph = Glyph::Next,
       .run = [](F& f) { f.preview_->NextPage(); }},
      {.name = "btnLast",
       .group = gNavigate,
       .option = pb::pbNavigator,
       .caption = 140,
       .hint = 141,
       .glyph = Glyph::Last,
       .run = [](F& f) { f.preview_->LastPage(); }},

      {.name = "btnClose",
       .group = gClose,
       .option = pb::pbNoClose,
       .needs = E::Needs::OptionUnset,
       .widget = [](F& f) -> QWidget* { return f.MakeCloseButton(); }},
  };

  // A fixed, unnamed toolbar with 20-pixel icons to match MakeIcon.
  toolbar_ = addToolBar(QString());
  toolbar_->setMovable(false);
  toolbar_->setIconSize(QSize(20, 20));
  // The Buttons bit mask from the report's preview options decides which entries are wanted.
  const uint32_t buttons = report_.PreviewOptions()->Buttons();
  QActionGroup* tools = nullptr;
  int group = -1;
  for (const ToolEntry& e : kEntries) {
    // A separator goes in at each change of group, one between each pair of neighbouring groups in
    // table order. UpdateSeparators decides later which of them show.
    if (group >= 0 && e.group != group) separators_.push_back(toolbar_->addSeparator());
    group = e.group;
    // The option bit is the first condition. `needs` can add a requirement or, for OptionUnset,
    // invert it: the close button shows only while pbNoClose is clear.
    bool wanted = (buttons & e.option) != 0;
    switch (e.needs) {
      case E::Needs::Nothing:
        break;
      case E::Needs::Filters:
        wanted = wanted && !ExportFilters().empty();
        break;
      case E::Needs::PdfFilter:
        // A quick-export button is wanted only when QuickExportFilter returns a filter for its
        // kind.
        wanted = wanted && QuickExportFilter(TqdrQuickExport::qePDF);
        break;
      case E::Needs::EMailFilter:
        wanted = wanted && QuickExportFilter(TqdrQuickExport::qeEMail);
        break;
      case E::Needs::Designer:
        wanted = wanted && static_cast<bool>(PreviewDesigner());
        break;
      case E::Needs::OptionUnset:
        wanted = !wanted;
        break;
    }
    QAction* action;
    // Widgets are created even when unwanted, so zoomBox_, pageBox_ and closeButton_ always exist
    // after this loop and their users need not check for them. Only the action is hidden.
    if (e.widget) {
      action = toolbar_->addWidget(e.widget(*this));
      action->setObjectName(e.name);
    } else {
      // A caption of 0 means the hint text doubles as the button's label.
      action = toolbar_->addAction(MakeIcon(e.glyph), e.caption ? Res(e.caption) : Res(e.hint));
      action->setObjectName(e.name);
      action->setToolTip(Res(e.hint));
    }
    auto item = std::make_unique<Item>();
    item->name = e.name;
    item->action = action;
    item->group = e.group;
    item->wanted = wanted;
    // Widgets have no menu form.
    item->inMenu = !e.widget && (e.group == gFile || e.group == gView);
    // The trait bits map onto the Item flags that BusyChanged and ApplyOptions use to enable
    // actions.
    item->busyDisabled = e.traits & E::kBusyDisabled;
    item->editButton = e.traits & E::kEditButton;
    items_.push_back(std::move(item));
    // The tool buttons share one exclusive QActionGroup, so checking one unchecks the other. The
    // hand tool starts checked, matching the preview's default tool.
    if (e.traits & E::kTool) {
      if (!tools) tools = new QActionGroup(this);
      action->setCheckable(true);
      tools->addAction(action);
      action->setChecked(e.traits & E::kChecked);
    }
    // The function pointer is copied into the lambda, so the static table entry is not referenced
    // after this loop.
    if (e.run) connect(action, &QAction::triggered, this, [this, run = e.run] { run(*this); });
    if (e.setup) e.setup(*this, action);
    // Unwanted entries stay in the toolbar hidden rather than being left out. Button() can still
    // find them, and UpdateSeparators and BuildPopupMenu skip them through `wanted`.
    action->setVisible(wanted);
  }
  UpdateSeparators();
}

// Shared by the zoom-mode buttons. It marks the choice as the user's so closeEvent saves it.
void TqdrPreviewForm::ChooseZoomMode(report::TqdrZoomMode mode) {
  zoomChosen_ = true;
  preview_->SetZoomMode(mode);
}

QWidget* TqdrPreviewForm::MakeZoomBox() {
  // Items 0 to 5 are percentages, item 6 is page width and item 7 is whole page. The activated
  // handler relies on these indices, and ApplyZoomText relies on the texts of items 6 and 7.
  zoomBox_ = new QComboBox(toolbar_);
  zoomBox_->setEditable(true);
  zoomBox_->setInsertPolicy(QComboBox::NoInsert);
  zoomBox_->setCompleter(nullptr);  // typing "10" must mean 10%, not complete to "100%"
  zoomBox_->addItems(
      {"25%", "50%", "75%", "100%", "150%", "200%", Res("zmPageWidth"), Res("zmWholePage")});
  zoomBox_->setToolTip(Res(119));
  zoomBox_->setMinimumContentsLength(5);
  // Indices 6 and 7 pick a mode. Anything else, including typed text confirmed with Enter, goes
  // through ApplyZoomText. The box then shows the zoom actually applied, and focus returns to the
  // preview so keys navigate the pages again.
  connect(zoomBox_, &QComboBox::activated, this, [this](int index) {
    zoomChosen_ = true;
    if (index == 6)
      preview_->SetZoomMode(report::TqdrZoomMode::zmPageWidth);
    else if (index == 7)
      preview_->SetZoomMode(report::TqdrZoomMode::zmWholePage);
    else
      ApplyZoomText();
    UpdateZoomBox();
    preview_->setFocus();
  });
  // Enter in the editor applies the typed text directly as well.
  connect(zoomBox_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
    zoomChosen_ = true;
    ApplyZoomText();
  });
  return zoomBox_;
}

QWidget* TqdrPreviewForm::MakePageBox() {
  pageBox_ = new QLineEdit(toolbar_);
  // Accepts digits only, and also the empty text, which ApplyPageText ignores.
  pageBox_->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d*"), pageBox_));
  pageBox_->setMaximumWidth(48);
  pageBox_->setAlignment(Qt::AlignCenter);
  pageBox_->setToolTip(Res(142));
  connect(pageBox_, &QLineEdit::returnPressed, this, [this] { ApplyPageText(); });
  return pageBox_;
}

QWidget* TqdrPreviewForm::MakeCloseButton() {
  closeButton_ = new QToolButton(toolbar_);
  closeButton_->setText(Res(2));
  closeButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // While a preparation runs, the button cancels it; otherwise it closes the window.
  connect(closeButton_, &QToolButton::clicked, this, [this] {
    if (preview_->Busy())
      preview_->Cancel();
    else
      close();
  });
  return closeButton_;
}

void TqdrPreviewForm::UpdateSeparators() {
  // A separator shows only between two groups that both show something.
  size_t next = 0;
  // `before` becomes true once any earlier group shows at least one wanted entry.
  bool before = false;
  // Every group appears in the table in order, so separators_[g - 1] sits in front of group g.
  for (int g = gFile; g <= gClose; ++g) {
    bool shown = false;
    for (const auto& item : items_)
      if (item->group == g && item->wanted) shown = true;
    // Entries are only counted here, so an entry made wanted afterwards needs this run again.
    if (g > gFile && next < separators_.size()) separators_[next++]->setVisible(before && shown);
    before = before || shown;
  }
}

// Applies the report's preview options to the window: title, caption style, outline check, edit
// buttons and zoom. An empty report name falls back to a resource title.
void TqdrPreviewForm::ApplyOptions() {
  const report::TqdrPreviewOptions* options = report_.PreviewOptions();
  const std::string& name = report_.ReportOptions()->Name();
  setWindowTitle(name.empty() ? Res(100) : QString::fromStdString(name));
  toolbar_->setToolButtonStyle(options->ShowCaptions() ? Qt::ToolButtonTextUnderIcon
                                                       : Qt::ToolButtonIconOnly);
  // The signal blocker keeps this sync from toggling the outline through the button's handler.
  if (QAction* outline = Button("btnOutline")) {
    const QSignalBlocker block(outline);
    outline->setChecked(options->OutlineVisible());
  }
  for (const auto& item : items_)
    if (item->editButton) item->action->setEnabled(options->AllowEdit());
  // zmDefault means an explicit zoom factor; any other mode lets the preview compute the zoom.
  if (options->ZoomMode() == report::TqdrZoomMode::zmDefault)
    preview_->SetZoom(options->Zoom());
  else
    preview_->SetZoomMode(options->ZoomMode());
  // The zoom the user picked last, unless the report asks for one of its own.
  if (options->ZoomMode() == report::TqdrZoomMode::zmDefault && options->Zoom() == 1) {
    // Only when the report keeps the default zoom (zmDefault at 1) is the last stored choice
    // restored. closeEvent writes that choice under the same group and keys.
    std::unique_ptr<QSettings> store = report_.GetIniFile();
    store->beginGroup("Form.TqdrPreviewForm");
    bool modeOk = false, zoomOk = false;
    const int mode = store->value("ZoomMode").toInt(&modeOk);
    const double zoom = store->value("Zoom").toDouble(&zoomOk);
    // Stored modes 1 to 3 are restored as modes. Mode 0 restores a stored factor only within 0.25
    // to 20, and any other or unreadable value keeps the report's zoom.
    if (modeOk && mode >= 1 && mode <= 3)
      preview_->SetZoomMode(static_cast<report::TqdrZoomMode>(mode));
    else if (modeOk && mode == 0 && zoomOk && zoom >= 0.25 && zoom <= 20)
      preview_->SetZoom(zoom);
  }
  UpdateZoomBox();
}

// A linear search over items_ by entry name, hidden entries included. Returns nullptr for an
// unknown name.
QAction* TqdrPreviewForm::Button(const std::string& name) const {
  for (const auto& item : items_)
    if (item->name == name) return item->action;
  return nullptr;
}

// Object names in toolbar order of the entries whose actions are visible, skipping separators.
std::vector<std::string> TqdrPreviewForm::VisibleButtons() const {
  std::vector<std::string> names;
  for (QAction* action : toolbar_->actions())
    if (!action->isSeparator() && action->isVisible())
      names.push_back(action->objectName().toStdString());
  return names;
}

// Only panels 0 and 1 exist; any other index gives nullptr.
QLabel* TqdrPreviewForm::StatusPanel(int index) const {
  return index >= 0 && index < 2 ? status_[index] : nullptr;
}

// Mirrors the wanted File and View buttons, copying each one's icon, tooltip and enabled state at
// build time. A separator goes between the two groups.
std::unique_ptr<QMenu> TqdrPreviewForm::BuildPopupMenu() {
  auto menu = std::make_unique<QMenu>(this);
  int lastGroup = -1;
  for (const auto& item : items_) {
    if (!item->inMenu || !item->wanted) continue;
    // Widgets (the zoom box) have no menu form.
    if (item->name == "cmbZoom") continue;
    if (lastGroup >= 0 && item->group != lastGroup) menu->addSeparator();
    lastGroup = item->group;
    QAction* source = item->action;
    // The export button carries a filter menu. Its actions are added to a submenu as they are, so
    // they run the same exports, and the submenu takes the button's enabled state.
    if (source->menu()) {
      QMenu* sub = menu->addMenu(source->icon(), source->toolTip());
      for (QAction* a : source->menu()->actions()) sub->addAction(a);
      sub->setEnabled(source->isEnabled());
      continue;
    }
    QAction* entry = menu->addAction(source->icon(), source->toolTip());
    entry->setEnabled(source->isEnabled());
    // Triggering the entry triggers the toolbar action, so the button's run lambda does the work.
    connect(entry, &QAction::triggered, source, &QAction::trigger);
  }
  return menu;
}

void TqdrPreviewForm::UpdateStatus() {
  // During a first pass the final page count is not known yet, so the status shows the prefix and
  // the pages made so far. Otherwise it shows "page of count".
  const int count = preview_->PageCount();
  if (preview_->FirstPass())
    status_[0]->setText(Res("clFirstPass") + " " + QString::number(count));
  else
    status_[0]->setText(PageOf(preview_->PageNo(), count));
  if (pageBox_) pageBox_->setText(QString::number(preview_->PageNo()));
}

void TqdrPreviewForm::UpdateZoomBox() {
  if (!zoomBox_) return;
  // Blocks the box's signals while the text is rewritten, so the rewrite calls none of its
  // handlers. A zoom of 0.333 shows as "33%".
  const QSignalBlocker block(zoomBox_);
  zoomBox_->setEditText(QString::number(std::lround(preview_->Zoom() * 100)) + "%");
}

// Turns the box text into a zoom. The localized texts of items 6 and 7 select modes; anything else
// is read as a percentage.
void TqdrPreviewForm::ApplyZoomText() {
  QString text = zoomBox_->currentText();
  if (text == zoomBox_->itemText(6)) {
    preview_->SetZoomMode(report::TqdrZoomMode::zmPageWidth);
  } else if (text == zoomBox_->itemText(7)) {
    preview_->SetZoomMode(report::TqdrZoomMode::zmWholePage);
  } else {
    // "150 %" becomes 150, giving zoom 1.5, and "12,5%" becomes 12.5, giving 0.125, which SetZoom
    // raises to 0.25.
    text.remove('%').remove(' ').replace(',', '.');
    bool ok = false;
    const double percent = text.toDouble(&ok);
    // Text that is no number leaves the zoom as it is.
    if (ok && std::isfinite(percent)) preview_->SetZoom(percent / 100);
  }
  // Restores the shown text to the zoom in effect, which also undoes rejected input.
  UpdateZoomBox();
}

void TqdrPreviewForm::ApplyPageText() {
  const QString text = pageBox_->text();
  // An empty box leaves the page unchanged.
  if (text.isEmpty()) return;
  bool ok = false;
  // The validator admits only digits, so `ok` fails only when the number is too large for
  // qlonglong.
  const qlonglong n = text.toLongLong(&ok);
  // Capping at 2^30 keeps the cast to int from overflowing; ShowPage then clamps to the pages. A
  // 25-digit entry fails to parse, becomes 1073741824 and shows the last page.
  preview_->ShowPage(ok ? static_cast<int>(std::min<qlonglong>(n, 1 << 30)) : 1 << 30);
  UpdateStatus();
}

// Called on each change of Busy. Busy-disabled entries are turned off while busy; afterwards edit
// buttons come back only if the options allow editing.
void TqdrPreviewForm::BusyChanged(bool busy) {
  const bool allowEdit = report_.PreviewOptions()->AllowEdit();
  for (const auto& item : items_) {
    if (!item->busyDisabled) continue;
    item->action->setEnabled(!busy && (!item->editButton || allowEdit));
  }
  if (!busy) {
    // closeButton_ always exists, since BuildToolbar makes the widget even when it is hidden.
    closeButton_->setText(Res("clClose"));
    // closeWhenDone_ is set by CloseWindow when a close was asked for during preparation; the
    // close happens here once the preview is idle.
    if (closeWhenDone_) close();
  }
}

namespace {

// What an export wrote, for the message that ends it: the file, or for a
// filter writing a file per page, where those files are.
std::string ExportedFileName(const TqdrExportFilter& filter, const std::string& name) {
  // The error_code overload reports problems without throwing.
  std::error_code error;
  // A name that exists as a file was written as given.
  if (std::filesystem::is_regular_file(name, error)) return name;
  const std::filesystem::path path(name);
  // Otherwise the filter wrote a file per page, so the message names the folder, the stem and the
  // page suffix in the code with the filter's extension.
  return path.parent_path().string() + "/" + path.stem().string() + "-页码." +
         filter.FileExtension();
}

}  // namespace

// A null filter does nothing. A filter with no file extension writes no file chosen here and runs
// at once.
void TqdrPreviewForm::Export(TqdrExportFilter* filter) {
  if (!filter) return;
  const std::string extension = filter->FileExtension();
  if (extension.empty()) {
    Run(*filter);
    return;
  }
  std::string name;
  // A host callback replaces the file dialog; returning an empty name cancels.
  if (OnAskExportFileName) {
    name = OnAskExportFileName(extension);
  } else {
    // The report's suggested name in the folder this kind of export used last.
    const QString kind = QString::fromStdString(extension);
    const std::string folderKey = "Export." + extension;
    const std::string& base = report_.FileBaseName();
    // The dialog starts in the folder last used for this extension, with the report's base name as
    // the suggested file name.
    QString start = report::RememberedFolder(report_.IniFile(), folderKey);
    if (!base.empty())
      start += "/" + QString::fromStdString(base) + "." + kind;
    const QString chosen =
        QFileDialog::getSaveFileName(this, QString(), start, kind.toUpper() + " (*." + kind + ")");
    report::RememberFolder(report_.IniFile(), folderKey, chosen);
    name = chosen.toStdString();
    // Adds the extension when the user typed none, so "out" becomes "out.pdf" for a filter whose
    // extension is "pdf".
    if (!name.empty() && std::filesystem::path(name).extension().empty()) name += "." + extension;
  }
  // An empty name means the dialog was cancelled.
  if (name.empty()) return;
  // A mistaken name must not replace the template or a database.
  if (std::string refusal = core::OutputRefusal(name, {{report_.FileName(), "the template"}});
      !refusal.empty()) {
    // A non-empty refusal text means the name is rejected: the text is shown and nothing is
    // exported.
    report::SharedMessageBoxes()->ErrorBox(refusal, report::Resources().Lookup("mbError"));
    return;
  }
  // The name is set only for this run and cleared afterwards, so the filter object keeps no file
  // name from this export.
  filter->SetFileName(name);
  if (Run(*filter))
    report::SharedMessageBoxes()->InfoBox("已导出到 " + ExportedFileName(*filter, name), Res(100).toStdString());
  filter->SetFileName({});
}

// Returns ExportReport's result: false when the filter refused to start or when an exception was
// caught and shown as an error box.
bool TqdrPreviewForm::Run(TqdrExportFilter& filter) {
  // A file that cannot be written is said, not thrown through the event loop.
  try {
    return preview_->ExportReport(filter);
  } catch (const std::exception& e) {
    report::SharedMessageBoxes()->ErrorBox(core::MessageOf(e), report::Resources().Lookup("mbError"));
    return false;
  }
}

void TqdrPreviewForm::ToggleFullScreen() {
  // Each call flips the state. Entering hides the toolbar and status bar and remembers whether the
  // window was maximized, so leaving can restore it.
  fullScreen_ = !fullScreen_;
  if (fullScreen_) {
    wasMaximized_ = isMaximized();
    toolbar_->hide();
    statusBar()->hide();
    showFullScreen();
    return;
  }
  toolbar_->show();
  statusBar()->show();
  if (wasMaximized_)
    ShowMaximizedOnScreen(*this);
  else
    showNormal();
}

// Used by ClosePreviewWindow. While busy it cancels the preparation and defers the close to
// BusyChanged(false).
void TqdrPreviewForm::CloseWindow() {
  if (preview_->Busy()) {
    closeWhenDone_ = true;
    preview_->Cancel();
    return;
  }
  close();
}

void TqdrPreviewForm::closeEvent(QCloseEvent* event) {
  // A busy preview refuses the close; Escape, the close button or CloseWindow cancel the
  // preparation first.
  if (preview_->Busy()) {
    event->ignore();
    return;
  }
  // The zoom is stored only when the user picked one. ApplyOptions reads it back through the same
  // group and keys.
  if (zoomChosen_) {
    std::unique_ptr<QSettings> store = report_.GetIniFile();
    store->beginGroup("Form.TqdrPreviewForm");
    store->setValue("ZoomMode", static_cast<int>(preview_->ZoomMode()));
    store->setValue("Zoom", preview_->Zoom());
  }
  // The window leaves the report before it closes.
  preview_->Detach();
  event->accept();
  // Ends the modal loop ShowPreviewWindow is waiting in.
  if (loop_) loop_->quit();
}

void TqdrPreviewForm::keyPressEvent(QKeyEvent* event) {
  // Escape and F11 are handled by the window before the preview sees them.
  switch (event->key()) {
    case Qt::Key_Escape:
      // Escape cancels a running preparation, otherwise it closes the window.
      if (preview_->Busy())
        preview_->Cancel();
      else
        close();
      return;
    case Qt::Key_F11:
      ToggleFullScreen();
      return;
    default:
      break;
  }
  // Other keys go to the preview first, and only keys it does not handle reach the base class.
  if (!preview_->HandleKey(event->key(), event->modifiers())) QMainWindow::keyPressEvent(event);
}

// ---------------------------------------------------------------------------
// Entry points

TqdrPreviewForm* PreviewWindow(report::TqdrReport& report) {
  // The window registered for `report`, or nullptr when none is open.
  auto it = Windows().find(&report);
  return it == Windows().end() ? nullptr : it->second;
}

void ShowPreviewWindow(report::TqdrReport& report, TqdrPreviewPages& pages) {
  // At most one window per report. A second call brings the existing window forward, re-attaching
  // it only when the pages differ.
  if (TqdrPreviewForm* open = PreviewWindow(report)) {
    // One window per report: a second show brings it forward.
    if (open->Preview()->Pages() != &pages) open->Preview()->Attach(&report, &pages);
    open->raise();
    open->activateWindow();
    return;
  }
  const report::TqdrPreviewOptions* options = report.PreviewOptions();
  auto* form = new TqdrPreviewForm(report, pages);
  // A non-maximized window opens at 900 x 700.
  if (!options->Maximized()) form->resize(900, 700);
  if (!options->Modal()) {
    // A non-modal window deletes itself when closed and this call returns at once.
    form->setAttribute(Qt::WA_DeleteOnClose);
    options->Maximized() ? ShowMaximizedOnScreen(*form) : form->show();
    return;
  }
  // The modal window is guarded by a QPointer, which becomes null if the form is deleted during
  // the loop, so the delete below cannot hit a freed form.
  QPointer<TqdrPreviewForm> guard(form);
  QEventLoop loop;
  form->SetEventLoop(&loop);
  form->setWindowModality(Qt::ApplicationModal);
  options->Maximized() ? ShowMaximizedOnScreen(*form) : form->show();
  // closeEvent quits the loop. The loop runs only if the window actually showed; otherwise nothing
  // could end it.
  if (form->isVisible()) loop.exec();
  if (guard) {
    // The loop pointer is cleared before the form is deleted, because the loop goes out of scope
    // when this call returns.
    guard->SetEventLoop(nullptr);
    delete guard.data();
  }
}

void ClosePreviewWindow(report::TqdrReport& report) {
  // Goes through CloseWindow, so a running preparation is cancelled first and the window closes
  // once it is done.
  if (TqdrPreviewForm* form = PreviewWindow(report)) form->CloseWindow();
}

}  // namespace engine
