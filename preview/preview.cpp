// The preview control: paging, zoom, find, outline, files, page editing and
// preparation into the preview.
#include "preview/preview.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "core/file_guards.h"
#include "core/text_util.h"
#include "core/xml_document.h"
#include "engine/engine.h"
#include "engine/outline.h"
#include "engine/preview_pages.h"
#include "engine/printers.h"
#include "engine/report_runtime.h"
#include "engine/resource_text.h"
#include "preview/page_settings_form.h"
#include "preview/preview_workspace.h"
#include "preview/print_dialog.h"
#include "preview/search_dialog.h"
#include "preview/window_services.h"
#include "report/options.h"
#include "report/page.h"
#include "report/report.h"
#include "report/resources.h"
#include "report/services.h"
#include "report/settings_store.h"
#include "report/types.h"
#include "report/view.h"

namespace engine {

namespace {

// Fixed size of the floating message panel; PlaceMessagePanel centres it using kPanelWidth.
constexpr int kPanelWidth = 260, kPanelHeight = 75;
// Outline items pack the page and the top into one number: the page plus one goes below this bit,
// and half the top goes above it.
constexpr int64_t kPageBits = 1048576;  // 2^20

// Looks up a resource text by key for callers that need a std::string, such as message boxes and
// the progress panel.
std::string ResText(const char* key) {
  return report::Resources().Lookup(key);
}

// The first "%d" of a resource text replaced by n.
std::string FormatPage(const std::string& pattern, int n) {
  // Only the first "%d" is replaced: "%d / %d" with n 7 gives "7 / %d". A pattern without it comes
  // back unchanged.
  std::string out = pattern;
  const size_t at = out.find("%d");
  if (at != std::string::npos) out.replace(at, 2, std::to_string(n));
  return out;
}

int64_t NowMs() {
  using namespace std::chrono;
  // Monotonic milliseconds, used only for the interval between the first two prepared pages.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TqdrFindState& FindState() {
  // One search state for the whole process, built on first use. The text and the position of the
  // last hit are therefore shared by every preview and kept between searches.
  static TqdrFindState state;
  return state;
}

int64_t PackOutlineData(int page, int top) {
  // Example: page 3, top 501 gives 4 + 250 × 2^20. Because the page is stored plus one, page 0
  // with top 0 still packs to a non-zero value. An odd top loses one unit, and pages must stay
  // below 2^20 − 1.
  return (static_cast<int64_t>(page) + 1) + static_cast<int64_t>(top / 2) * kPageBits;
}

void UnpackOutlineData(int64_t data, int& page, int& top) {
  // Inverse of PackOutlineData: 4 + 250 × 2^20 gives page 4, which is one-based, and top 500.
  page = static_cast<int>(data % kPageBits);
  top = static_cast<int>((data / kPageBits) * 2);
}

// ---------------------------------------------------------------------------
// Construction and attachment

TqdrCustomPreview::TqdrCustomPreview(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The outline sits left of the workspace. All extra width goes to the workspace, which cannot be
  // collapsed. The outline starts hidden until Attach applies the report's options.
  splitter_ = new QSplitter(Qt::Horizontal, this);
  outline_ = new QTreeWidget(splitter_);
  outline_->setHeaderHidden(true);
  outline_->setColumnCount(1);
  workspace_ = new TqdrPreviewWorkspace(this, splitter_);
  splitter_->addWidget(outline_);
  splitter_->addWidget(workspace_);
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setCollapsible(1, false);
  outline_->hide();
  layout->addWidget(splitter_);

  // The panel is a child outside the layout, floated over the pages and placed by
  // PlaceMessagePanel; it stays hidden until ShowMessage.
  auto* panel = new QFrame(this);
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Raised);
  panel->setAutoFillBackground(true);
  panel->setFixedSize(kPanelWidth, kPanelHeight);
  messageLabel_ = new QLabel(panel);
  messageLabel_->setAlignment(Qt::AlignCenter);
  messageCancel_ = new QPushButton(Res(2), panel);
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->addWidget(messageLabel_);
  panelLayout->addWidget(messageCancel_, 0, Qt::AlignHCenter);
  panel->hide();
  messagePanel_ = panel;

  // Cancel acts only while busy with a report attached.
  connect(messageCancel_, &QPushButton::clicked, this, [this] { Cancel(); });
  connect(outline_, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item, int) { OutlineClicked(item); });
  setFocusProxy(workspace_);
}

TqdrCustomPreview::~TqdrCustomPreview() {
  // Detaching clears the report's preview link and the pages' URL callback, so neither calls into
  // a destroyed preview.
  Detach();
}

void TqdrCustomPreview::Attach(report::TqdrReport* report, TqdrPreviewPages* pages) {
  // Drops any earlier report and pages first, so they no longer point at this preview.
  Detach();
  report_ = report;
  pages_ = pages;
  if (report_) {
    report_->SetPreviewLink(this);
    const report::TqdrPreviewOptions* options = report_->PreviewOptions();
    buttons_ = options->Buttons();
    // The outline keeps its configured width, and the pages get the rest, at least 100 px.
    splitter_->setSizes(
        {options->OutlineWidth(), std::max(100, width() - options->OutlineWidth())});
    SetOutlineVisible(options->OutlineVisible());
  }
  if (pages_) pages_->OnFollowURL = [this](const std::string& url) { FollowURL(url); };
  pageNo_ = 1;
  // The page list and outline are built before UpdateZoom and ShowPage, which read page rectangles
  // from that list.
  RebuildPageList();
  RebuildOutline();
  UpdateZoom();
  ShowPage(1);
}

void TqdrCustomPreview::Detach() {
  // The link is cleared only while it still names this preview, so a preview that has taken the
  // report over keeps it.
  if (report_ && report_->PreviewLink() == this) report_->SetPreviewLink(nullptr);
  if (pages_) pages_->OnFollowURL = nullptr;
  report_ = nullptr;
  pages_ = nullptr;
}

int TqdrCustomPreview::PageCount() const {
  return pages_ ? pages_->PageCount() : 0;
}

bool TqdrCustomPreview::AllowEdit() const {
  return report_ && report_->PreviewOptions()->AllowEdit();
}

void TqdrCustomPreview::SetTool(TqdrPreviewTool tool) {
  tool_ = tool;
  workspace_->UpdateToolCursor();
}

void TqdrCustomPreview::Lock() {
  locked_ = true;
  workspace_->viewport()->update();
}

void TqdrCustomPreview::Unlock() {
  locked_ = false;
  // Unlocking also hides the message panel shown for the locked work.
  HideMessage();
  workspace_->viewport()->update();
}

void TqdrCustomPreview::SetBusy(bool busy) {
  busy_ = busy;
  if (OnBusyChanged) OnBusyChanged(busy);
}

void TqdrCustomPreview::PageChanged() {
  if (OnPageChanged) OnPageChanged();
}

// ---------------------------------------------------------------------------
// Paging and zoom

void TqdrCustomPreview::ShowPage(int n) {
  const int count = PageCount();
  // Clamps to the pages there are: 0 gives 1, count + 5 gives count, and an empty store gives 1.
  pageNo_ = std::clamp(n, 1, std::max(1, count));
  if (pages_) pages_->SetPreviewPageNo(pageNo_);
  if (workspace_->PageList().Count() > 0) {
    // showing_ keeps PositionChanged from deriving a page from the scroll made here; the view
    // stops 10 px above the page.
    showing_ = true;
    const QRect r = workspace_->PageRect(pageNo_ - 1);
    workspace_->SetPosition(workspace_->Position().x(), r.top() - 10);
    showing_ = false;
  }
  PageChanged();
}

void TqdrCustomPreview::FirstPage() {
  ShowPage(1);
}

void TqdrCustomPreview::PriorPage() {
  ShowPage(pageNo_ - 1);
}

void TqdrCustomPreview::NextPage() {
  ShowPage(pageNo_ + 1);
}

void TqdrCustomPreview::LastPage() {
  ShowPage(PageCount());
}

void TqdrCustomPreview::PositionChanged() {
  // Runs after the user scrolls. The page at the view's position becomes current, and listeners
  // hear of it only when it differs.
  if (showing_ || workspace_->PageList().Count() == 0) return;
  const int page = workspace_->PageAtPosition() + 1;
  if (page == pageNo_) return;
  pageNo_ = page;
  if (pages_) pages_->SetPreviewPageNo(pageNo_);
  PageChanged();
}

void TqdrCustomPreview::SetZoom(double zoom) {
  // Zooms below 0.25 are raised to 0.25. The position is scaled by the zoom ratio, so (400, 1000)
  // at zoom 1 becomes (800, 2000) at zoom 2; the old zoom must be read before zoom_ changes.
  if (zoom < 0.25) zoom = 0.25;
  // The view stays over the same part of the pages.
  const QPoint pos = workspace_->Position();
  const double ratio = zoom_ > 0 ? zoom / zoom_ : 1;
  // Leaving the many-pages mode needs the list rebuilt with one column before the new zoom lays it
  // out.
  if (zoomMode_ == report::TqdrZoomMode::zmManyPages) {
    zoomMode_ = report::TqdrZoomMode::zmDefault;
    RebuildPageList();
  }
  zoomMode_ = report::TqdrZoomMode::zmDefault;
  zoom_ = zoom;
  UpdateZoom();
  showing_ = true;
  workspace_->SetPosition(static_cast<int>(std::lround(pos.x() * ratio)),
                          static_cast<int>(std::lround(pos.y() * ratio)));
  showing_ = false;
}

void TqdrCustomPreview::SetZoomMode(report::TqdrZoomMode mode) {
  zoomMode_ = mode;
  RebuildPageList();
  UpdateZoom();
}

void TqdrCustomPreview::UpdateZoom() {
  int width = 0, height = 0;
  // Sizes come from the current page, so the fit modes fit that page.
  if (pages_) pages_->PageSizeAt(pageNo_ - 1, width, height);
  // An empty store lays out as an A4 page.
  if (width <= 0 || height <= 0) {
    width = 794;
    height = 1123;
  }
  const QSize client = workspace_->viewport()->size();
  bool scrollToPage = false;
  switch (zoomMode_) {
    case report::TqdrZoomMode::zmWholePage:
      // Whole page fits the page height to the view less 20 px; for example, a 1143 px high view
      // and a 1123 px page give zoom 1.
      zoom_ = (client.height() - 20.0) / height;
      scrollToPage = true;
      break;
    case report::TqdrZoomMode::zmPageWidth:
      // Page width uses the workspace's full width, not the viewport's, less 52 px.
      zoom_ = (workspace_->width() - 52.0) / width;
      break;
    case report::TqdrZoomMode::zmManyPages:
      // Shows two pages side by side: a 1620 px view and 794 px pages give (1620 − 32) / 1588 = 1.
      zoom_ = (client.width() - 32.0) / (2.0 * width);
      scrollToPage = true;
      break;
    // The default mode keeps zoom_ as SetZoom left it.
    case report::TqdrZoomMode::zmDefault:
      break;
  }
  // A window too small for the mode still shows something.
  zoom_ = std::max(zoom_, 0.05);
  workspace_->UpdateScrollRange();
  // The modes that fit whole pages also scroll the current page to the top of the view.
  if (scrollToPage && workspace_->PageList().Count() > 0) {
    showing_ = true;
    const QRect r = workspace_->PageRect(pageNo_ - 1);
    workspace_->SetPosition(workspace_->Position().x(), r.top() - 10);
    showing_ = false;
  }
  workspace_->viewport()->update();
  if (OnZoomChanged) OnZoomChanged();
}

void TqdrCustomPreview::RebuildPageList() {
  TqdrPageList& list = workspace_->PageList();
  // Uses two columns only in the many-pages mode. The loop touches pages_ only when PageCount is
  // above 0, which it never is without pages_.
  list.SetColumnCount(zoomMode_ == report::TqdrZoomMode::zmManyPages ? 2 : 1);
  const int count = PageCount();
  for (int i = 0; i < count; ++i) {
    int w = 0, h = 0;
    pages_->PageSizeAt(i, w, h);
    list.AddPage(w, h);
  }
  workspace_->UpdateScrollRange();
}

void TqdrCustomPreview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only a shown panel is moved; ShowMessage places the panel when it appears.
  if (messagePanel_->isVisible()) PlaceMessagePanel();
}

// ---------------------------------------------------------------------------
// Keys

bool TqdrCustomPreview::HandleKey(int key, Qt::KeyboardModifiers modifiers) {
  namespace pb = report::preview_button;
  // Keys whose button is turned off are still consumed. Without Ctrl, PageUp and PageDown scroll
  // 300 px; with it they change page.
  const bool ctrl = modifiers & Qt::ControlModifier;
  switch (key) {
    case Qt::Key_PageUp:
      ctrl ? PriorPage() : workspace_->ScrollBy(0, -300);
      return true;
    case Qt::Key_PageDown:
      ctrl ? NextPage() : workspace_->ScrollBy(0, 300);
      return true;
    case Qt::Key_Home:
      FirstPage();
      return true;
    case Qt::Key_End:
      LastPage();
      return true;
    case Qt::Key_Left:
      workspace_->ScrollBy(-8, 0);
      return true;
    case Qt::Key_Right:
      workspace_->ScrollBy(8, 0);
      return true;
    case Qt::Key_Up:
      workspace_->ScrollBy(0, -8);
      return true;
    case Qt::Key_Down:
      workspace_->ScrollBy(0, 8);
      return true;
    case Qt::Key_F3:
      if (buttons_ & pb::pbFind) FindNext();
      return true;
    default:
      break;
  }
  // Only Ctrl combinations remain; any other key is left to the parent.
  if (!ctrl) return false;
  switch (key) {
    case Qt::Key_P:
      if (buttons_ & pb::pbPrint) Print();
      return true;
    case Qt::Key_S:
      if (buttons_ & pb::pbSave) SaveReport();
      return true;
    case Qt::Key_F:
      if (buttons_ & pb::pbFind) Find();
      return true;
    case Qt::Key_O:
      if (buttons_ & pb::pbLoad) LoadReport();
      return true;
    default:
      return false;
  }
}

void TqdrCustomPreview::keyPressEvent(QKeyEvent* event) {
  // An ignored event goes on to the parent widget.
  if (HandleKey(event->key(), event->modifiers()))
    event->accept();
  else
    event->ignore();
}

// ---------------------------------------------------------------------------
// Files, printing and export

std::string TqdrCustomPreview::AskFileName(bool save) {
  // OnAskFileName, when set, replaces the file dialog.
  if (OnAskFileName) return OnAskFileName(save);
  const QString filter = QString::fromStdString(ResText("clQP3files")) + " (*.qp3)";
  // The folder prepared reports went to last, and the report's suggested name.
  const std::string store = report_ ? report_->IniFile() : std::string();
  QString start = report::RememberedFolder(store, "Prepared");
  if (save && report_ && !report_->FileBaseName().empty())
    start += "/" + QString::fromStdString(report_->FileBaseName()) + ".qp3";
  const QString name = save ? QFileDialog::getSaveFileName(this, QString(), start, filter)
                            : QFileDialog::getOpenFileName(this, QString(), start, filter);
  // The folder is remembered under the same "Prepared" entry it was read from.
  report::RememberFolder(store, "Prepared", name);
  return name.toStdString();
}

void TqdrCustomPreview::Print() {
  Printers().Refresh();  // a queue may have been set up while the program ran
  if (!Printers().HasPhysicalPrinters()) {
    report::SharedMessageBoxes()->ErrorBox(ResText("clNoPrinters"), ResText("mbError"));
    return;
  }
  PrintReport();
}

void TqdrCustomPreview::PrintReport() {
  // Printing is ignored while busy or without pages. The current page is stored in the pages
  // before the dialog opens.
  if (busy_ || !pages_) return;
  pages_->SetPreviewPageNo(pageNo_);
  Locked([this] { return PrintWithDialog(*pages_); });
}

void TqdrCustomPreview::SaveReport() {
  if (busy_ || !pages_) return;
  std::string name = AskFileName(true);
  if (name.empty()) return;
  // The extension is forced: "out.txt" becomes "out.qp3", and a name without an extension gets it.
  const std::string file = std::filesystem::path(name).replace_extension(".qp3").string();
  // core::OutputRefusal is given the template's file as a path to guard. A non-empty answer is
  // shown as the error, and nothing is written.
  if (std::string refusal = core::OutputRefusal(
          file, {{report_ ? report_->FileName() : std::string(), "the template"}});
      !refusal.empty()) {
    report::SharedMessageBoxes()->ErrorBox(refusal, ResText("mbError"));
    return;
  }
  SaveToFile(file);
}

void TqdrCustomPreview::SaveToFile(const std::string& fileName) {
  if (busy_ || !pages_) return;
  Locked([&] {
    ShowMessage(ResText("clSaving"), false);
    pages_->SaveToFile(fileName);
  });
}

void TqdrCustomPreview::LoadReport() {
  if (busy_ || !pages_) return;
  const std::string name = AskFileName(false);
  if (!name.empty()) LoadFromFile(name);
}

void TqdrCustomPreview::LoadFromFile(const std::string& fileName) {
  if (busy_ || !pages_) return;
  Lock();
  ShowMessage(ResText("clLoading"), false);
  // A hit in the old pages is dropped, and F3 stays off until a new search.
  FindState().found = false;
  findNextEnabled_ = false;
  try {
    pages_->LoadFromFile(fileName);
    if (report_) SetOutlineVisible(report_->PreviewOptions()->OutlineVisible());
    RebuildPageList();
    RebuildOutline();
  } catch (...) {
    RebuildPageList();
    Unlock();
    throw;
  }
  Unlock();
  UpdateZoom();
  ShowPage(1);
}

bool TqdrCustomPreview::ExportReport(TqdrExportFilter& filter) {
  if (busy_ || !pages_) return false;
  pages_->SetPreviewPageNo(pageNo_);
  // Returns the filter's result, or false when busy or without pages.
  return Locked([&] { return pages_->ExportTo(filter); });
}

void TqdrCustomPreview::ClearPages() {
  if (busy_ || !pages_) return;
  Lock();
  pages_->ClearAll();
  RebuildPageList();
  Unlock();
  RebuildOutline();
  ShowPage(1);
  // Returns the view to the top-left corner, horizontal offset included, which ShowPage does not
  // touch.
  workspace_->SetPosition(0, 0);
}

void TqdrCustomPreview::Cancel() {
  // Sets the report's terminated flag only while busy with a report; at other times Cancel does
  // nothing.
  if (busy_ && report_) report_->SetTerminated(true);
}

// ---------------------------------------------------------------------------
// Finding text

void TqdrCustomPreview::Find() {
  if (busy_ || !pages_) return;
  TqdrFindState& state = FindState();
  // The dialog starts with the last text searched; cancelling it leaves the search state as it
  // was.
  TqdrSearchDialog dialog(state.lastText, this);
  if (dialog.exec() != QDialog::Accepted) return;
  state.lastText = dialog.Text();
  FindText(dialog.Text(), dialog.CaseSensitive(), dialog.FromFirstPage());
}

bool TqdrCustomPreview::FindText(const std::string& text, bool caseSensitive, bool fromFirstPage) {
  TqdrFindState& state = FindState();
  state.text = text;
  state.caseSensitive = caseSensitive;
  state.found = false;
  state.lastRecord = -1;
  findNextEnabled_ = true;
  // Starts on the first page or the current one, counted from zero. F3 is enabled even when
  // nothing is found.
  const bool found = SearchFrom(fromFirstPage ? 0 : pageNo_ - 1);
  workspace_->viewport()->update();
  return found;
}

void TqdrCustomPreview::FindNext() {
  if (!findNextEnabled_ || busy_ || !pages_) return;
  // Continues on the page of the last hit, after its object. After the last page it finds nothing
  // until a new search starts.
  SearchFrom(FindState().page);
}

// Searches the objects' texts from `page` on, after the last match on it.
bool TqdrCustomPreview::SearchFrom(int page) {
  TqdrFindState& state = FindState();
  if (!pages_ || state.text.empty()) return false;
  QString needle = QString::fromStdString(state.text);
  // A case-insensitive search upper-cases both the needle and each text.
  if (!state.caseSensitive) needle = needle.toUpper();
  // A search starting on a page other than the last hit's begins at that page's first object.
  if (page != state.page) state.lastRecord = -1;
  const int count = PageCount();
  for (int p = std::max(0, page); p < count; ++p) {
    if (p != state.page) {
      state.page = p;
      state.lastRecord = -1;
    }
    auto* rp = dynamic_cast<report::TqdrReportPage*>(pages_->PageAt(p));
    if (!rp) continue;
    const std::vector<report::TqdrComponent*> objects = rp->AllObjects();
    // Each object is matched on its own text, so a needle split over two objects is not found.
    for (int i = state.lastRecord + 1; i < static_cast<int>(objects.size()); ++i) {
      auto* view = dynamic_cast<report::TqdrView*>(objects[static_cast<size_t>(i)]);
      if (!view) continue;
      QString text = QString::fromStdString(view->GetComponentText());
      if (text.isEmpty()) continue;
      if (!state.caseSensitive) text = text.toUpper();
      if (!text.contains(needle)) continue;
      const report::TqdrRect r = view->GetAbsoluteBounds();
      // With mirrored margins, zero-based odd pages (the 2nd, 4th, …) use the right margin as
      // their left one. Margins are scaled by qr01cm and added to the view's absolute bounds.
      const double left = rp->MirrorMargins() && p % 2 == 1 ? rp->RightMargin() : rp->LeftMargin();
      state.rect = QRectF(left * report::qr01cm + r.Left, rp->TopMargin() * report::qr01cm + r.Top,
                          r.Right - r.Left, r.Bottom - r.Top);
      // Records the hit's index, so the next search on this page starts after this object.
      state.lastRecord = i;
      state.found = true;
      ScrollToFound();
      return true;
    }
  }
  // Past the last page: nothing more to find, and the view stays as it is.
  state.page = count;
  // With state.page set to the page count, FindNext searches an empty range until FindText starts
  // anew.
  state.lastRecord = -1;
  return false;
}

void TqdrCustomPreview::ScrollToFound() {
  const TqdrFindState& state = FindState();
  const QRect page = workspace_->PageRect(state.page);
  // Gives the hit in workspace coordinates: the page's rectangle plus the found rectangle scaled
  // by zoom_.
  const QRect hit(page.x() + static_cast<int>(std::lround(state.rect.left() * zoom_)),
                  page.y() + static_cast<int>(std::lround(state.rect.top() * zoom_)),
                  static_cast<int>(std::lround(state.rect.width() * zoom_)),
                  static_cast<int>(std::lround(state.rect.height() * zoom_)));
  const QSize view = workspace_->viewport()->size();
  QPoint pos = workspace_->Position();
  constexpr int kSpare = 20;
  // Scrolls only when the hit is not inside the view with 20 px to spare. A hit too large for the
  // view, or above it, goes 20 px below the top edge; one below goes 20 px above the bottom edge.
  // With a view 600 high at y 1000 and a hit bottom of 1720, y becomes 1740 − 600 = 1140.
  if (hit.top() - kSpare < pos.y() || hit.bottom() + kSpare > pos.y() + view.height())
    pos.setY(hit.height() + 2 * kSpare > view.height() ? hit.top() - kSpare
             : hit.top() - kSpare < pos.y()            ? hit.top() - kSpare
                                                       : hit.bottom() + kSpare - view.height());
  if (hit.left() - kSpare < pos.x() || hit.right() + kSpare > pos.x() + view.width())
    pos.setX(hit.width() + 2 * kSpare > view.width() ? hit.left() - kSpare
             : hit.left() - kSpare < pos.x()         ? hit.left() - kSpare
                                                     : hit.right() + kSpare - view.width());
  showing_ = true;
  workspace_->SetPosition(pos.x(), pos.y());
  showing_ = false;
  // The found page becomes the current one, as ShowPage would make it.
  pageNo_ = state.page + 1;
  if (pages_) pages_->SetPreviewPageNo(pageNo_);
  PageChanged();
  workspace_->viewport()->update();
}

// ---------------------------------------------------------------------------
// Outline

void TqdrCustomPreview::RebuildOutline() {
  outline_->clear();
  if (!pages_) return;
  TqdrOutline* outline = pages_->Outline();
  // The outline's level cursor is reset before the walk and again after it, so later readers start
  // at the root.
  outline->LevelRoot();
  AddOutlineItems(nullptr);
  outline->LevelRoot();
  // Expanded when there is no report or the options ask for it.
  if (!report_ || report_->PreviewOptions()->OutlineExpand()) outline_->expandAll();
  if (outline_->topLevelItemCount() > 0) outline_->scrollToItem(outline_->topLevelItem(0));
}

// Recursively adds the items of the outline's current level; each LevelDown(i) is matched by
// LevelUp before the next sibling is read.
void TqdrCustomPreview::AddOutlineItems(QTreeWidgetItem* parent) {
  TqdrOutline* outline = pages_->Outline();
  const int count = outline->ItemCount();
  for (int i = 0; i < count; ++i) {
    std::string text;
    int page = 0, top = 0;
    outline->GetItem(i, text, page, top);
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(outline_);
    node->setText(0, QString::fromStdString(text));
    node->setData(0, Qt::UserRole, QVariant::fromValue<qint64>(PackOutlineData(page, top)));
    outline->LevelDown(i);
    AddOutlineItems(node);
    outline->LevelUp();
  }
}

void TqdrCustomPreview::OutlineClicked(QTreeWidgetItem* item) {
  if (!item) return;
  int page = 0, top = 0;
  UnpackOutlineData(item->data(0, Qt::UserRole).value<qint64>(), page, top);
  // The unpacked page is already one-based; it is capped at the page count.
  ShowPage(std::min(page, PageCount()));
  // A top of 0 leaves the view at the page's start. Otherwise the view goes to the top margin plus
  // the item's top, scaled, 10 px above.
  if (top != 0 && pages_ && workspace_->PageList().Count() > 0) {
    auto* rp = dynamic_cast<report::TqdrReportPage*>(pages_->PageAt(pageNo_ - 1));
    const double margin = rp ? rp->TopMargin() * report::qr01cm : 0;
    const QRect r = workspace_->PageRect(pageNo_ - 1);
    showing_ = true;
    workspace_->SetPosition(workspace_->Position().x(),
                            r.top() + static_cast<int>(std::lround((margin + top) * zoom_)) - 10);
    showing_ = false;
  }
  // Focus returns to the pages so keys act on them after the click.
  workspace_->setFocus();
}

void TqdrCustomPreview::SetOutlineVisible(bool visible) {
  outline_->setVisible(visible);
}

bool TqdrCustomPreview::OutlineVisible() const {
  // isHidden reports the setting even while the preview itself is not shown, unlike isVisible.
  return !outline_->isHidden();
}

// ---------------------------------------------------------------------------
// URLs

void TqdrCustomPreview::FollowURL(const std::string& url) {
  if (url.empty()) return;
  // "@12" shows page 12; std::stoi also takes "12abc" as 12, and a failed parse does nothing.
  // "#name" shows an anchor, and anything else goes to OnOpenURL or the desktop.
  if (url[0] == '@') {
    int page = 1;
    try {
      page = std::stoi(url.substr(1));
    } catch (...) {
      return;
    }
    ShowPage(page);
    return;
  }
  if (url[0] == '#') {
    ShowAnchor(url.substr(1));
    return;
  }
  if (OnOpenURL) {
    OnOpenURL(url);
    return;
  }
  QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

void TqdrCustomPreview::ShowAnchor(const std::string& name) {
  if (!pages_) return;
  // The last anchor of that name, as GetAnchorPage finds it, gives the top too.
  int top = 0;
  // Every "anchors" block of the root is searched from its end, so each block's last match wins
  // and a later block overrides an earlier one. Names compare without case, and without a root the
  // top stays 0.
  if (core::TqdrXMLItem* root = pages_->Document()->Root()) {
    for (int i = 0; i < root->Count(); ++i) {
      core::TqdrXMLItem* anchors = root->Items(i);
      if (!core::EqualsNoCase(anchors->Name, "anchors")) continue;
      for (int k = anchors->Count() - 1; k >= 0; --k)
        if (core::EqualsNoCase(anchors->Items(k)->Prop("text"), name)) {
          top = IntProp(anchors->Items(k), "top");
          break;
        }
    }
  }
  // The page itself comes from GetAnchorPage; ShowPage clamps it.
  ShowPage(pages_->GetAnchorPage(name));
  if (workspace_->PageList().Count() == 0) return;
  // Scrolls as for an outline item: top margin plus the anchor's top, scaled, 10 px above.
  auto* rp = dynamic_cast<report::TqdrReportPage*>(pages_->PageAt(pageNo_ - 1));
  const double margin = rp ? rp->TopMargin() * report::qr01cm : 0;
  const QRect r = workspace_->PageRect(pageNo_ - 1);
  showing_ = true;
  workspace_->SetPosition(workspace_->Position().x(),
                          r.top() + static_cast<int>(std::lround((margin + top) * zoom_)) - 10);
  showing_ = false;
}

void TqdrCustomPreview::ShowHoverURL(const std::string& url) {
  // Only a change is reported, so OnStatus is not called for every move over the same link.
  if (url == hoverURL_) return;
  hoverURL_ = url;
  if (OnStatus) OnStatus(url);
}

// ---------------------------------------------------------------------------
// Page settings and editing

void TqdrCustomPreview::PageSetup() {
  if (busy_ || !pages_) return;
  const int index = pageNo_ - 1;
  auto* page = dynamic_cast<report::TqdrReportPage*>(pages_->PageAt(index));
  if (!page) return;
  // The form writes its changes straight into the prepared page when accepted.
  TqdrPageSettingsForm form(page, report_, this);
  if (form.exec() != QDialog::Accepted) return;
  if (form.ApplyToAllPages() && report_) {
    // For all pages, the edited page's values are copied to every page object of the template, the
    // paper number only when not custom. The report is then prepared again.
    for (report::TqdrComponent* c : report_->Objects()) {
      auto* target = dynamic_cast<report::TqdrReportPage*>(c);
      if (!target) continue;
      target->SetOrientation(page->Orientation());
      target->SetPaperWidth(page->PaperWidth());
      target->SetPaperHeight(page->PaperHeight());
      if (page->PaperSize() != report::kCustomPaper) target->SetPaperSize(page->PaperSize());
      target->SetLeftMargin(page->LeftMargin());
      target->SetTopMargin(page->TopMargin());
      target->SetRightMargin(page->RightMargin());
      target->SetBottomMargin(page->BottomMargin());
      target->AlignChildren();
    }
    // Prepared again into this preview, which stays the report's preview link.
    report_->Prepare();
    return;
  }
  Lock();
  // Otherwise the changed page is stored back at its index; its size may differ, so the list and
  // zoom are rebuilt.
  pages_->ReplacePage(index, page);
  RebuildPageList();
  Unlock();
  UpdateZoom();
  ShowPage(pageNo_);
}

void TqdrCustomPreview::AddPage() {
  // Like the other editing calls, this needs both AllowEdit and the Edit button.
  if (busy_ || !pages_ || !AllowEdit() || !(buttons_ & report::preview_button::pbEdit)) return;
  pages_->InsertEmptyPage(pageNo_ - 1);
  RebuildPageList();
  UpdateZoom();
  ShowPage(pageNo_);
}

void TqdrCustomPreview::DeletePage() {
  if (busy_ || !pages_ || !AllowEdit() || !(buttons_ & report::preview_button::pbEdit)) return;
  pages_->RemovePage(pageNo_ - 1);
  // Deleting the last page steps back one, but never below 1.
  if (pageNo_ > PageCount()) pageNo_ = std::max(1, pageNo_ - 1);
  RebuildPageList();
  PageChanged();
  UpdateZoom();
}

void TqdrCustomPreview::EditPage() {
  if (busy_ || !pages_ || !AllowEdit() || !(buttons_ & report::preview_button::pbEdit)) return;
  const TqdrDesignerCall designer = PreviewDesigner();
  // Without a designer hooked up, editing does nothing.
  if (!designer) return;
  const int index = pageNo_ - 1;
  auto* page = dynamic_cast<report::TqdrReportPage*>(pages_->PageAt(index));
  if (!page) return;
  // The page's views, placed absolutely on a bare page of a new report.
  report::TqdrReport edited;
  auto* copy = new report::TqdrReportPage(&edited);
  copy->Assign(page);
  copy->SetName(page->Name());
  const std::vector<report::TqdrComponent*> objects = page->AllObjects();
  for (report::TqdrComponent* c : objects) {
    auto* view = dynamic_cast<report::TqdrView*>(c);
    // Only views whose class can be created are carried over; the others are left out of the copy.
    if (!view || !view->ClassType() || !view->ClassType()->CanCreate()) continue;
    auto* v = static_cast<report::TqdrView*>(view->ClassType()->Create(copy));
    v->Assign(view);
    try {
      // A name the new report refuses is replaced by a unique one.
      v->SetName(view->Name());
    } catch (const std::exception&) {
      v->CreateUniqueName();
    }
    // Each view is placed at its absolute position and cut off from data, and bottom or client
    // alignment is cleared, so the designer shows it where it was printed.
    v->SetLeft(view->AbsLeft());
    v->SetTop(view->AbsTop());
    v->SetDataField("");
    v->SetDataSet(nullptr);
    if (v->Align() == report::TqdrAlign::baBottom || v->Align() == report::TqdrAlign::baClient)
      v->SetAlign(report::TqdrAlign::baNone);
  }
  // A designer returning false discards the copy; otherwise the copy's first page replaces the
  // shown one.
  if (!designer(edited)) return;
  for (report::TqdrComponent* c : edited.Objects())
    if (auto* designed = dynamic_cast<report::TqdrReportPage*>(c)) {
      Lock();
      pages_->ReplacePage(index, designed);
      RebuildPageList();
      Unlock();
      UpdateZoom();
      break;
    }
}

void TqdrCustomPreview::EditTemplate() {
  if (busy_ || !report_ || !AllowEdit() || !(buttons_ & report::preview_button::pbEdit)) return;
  const TqdrDesignerCall designer = PreviewDesigner();
  // The designer edits the template itself; on success the template is prepared again.
  if (!designer || !designer(*report_)) return;
  // Prepared again into this preview, which stays the report's preview link.
  report_->Prepare();
}

// ---------------------------------------------------------------------------
// Message panel

void TqdrCustomPreview::PlaceMessagePanel() {
  // Centred horizontally, a third of the way down.
  messagePanel_->move((width() - kPanelWidth) / 2, height() / 3);
}

void TqdrCustomPreview::ShowMessage(const std::string& text, bool withCancel) {
  messageLabel_->setText(QString::fromStdString(text));
  messageCancel_->setVisible(withCancel);
  PlaceMessagePanel();
  messagePanel_->show();
  messagePanel_->raise();
  // repaint, unlike update, paints the panel at once, before the long work that follows returns to
  // the event loop.
  messagePanel_->repaint();
}

void TqdrCustomPreview::HideMessage() {
  messagePanel_->hide();
}

// ---------------------------------------------------------------------------
// Preparation into the preview

void TqdrCustomPreview::PrepareStarted() {
  // ClearPages runs before SetBusy, because it does nothing while busy.
  ClearPages();
  finalPass_ = true;
  FindState().found = false;
  findNextEnabled_ = false;
  SetBusy(true);
  // Shows an empty text with Cancel visible; PagePrepared fills in the progress.
  ShowMessage(std::string(), true);
}

void TqdrCustomPreview::PagePrepared(int page) {
  if (!pages_) return;
  // Pages reach the list only on the engine's final pass; without a preparing engine, every page
  // counts as final.
  finalPass_ = true;
  if (report_)
    if (TqdrEngine* engine = ReportEngine(*report_); engine && engine->Preparing())
      finalPass_ = engine->FinalPass();
  if (finalPass_) {
    int w = 0, h = 0;
    pages_->PageSizeAt(page, w, h);
    workspace_->PageList().AddPage(w, h);
  }
  // The panel shows the one-based page number with the text for the first or the final pass.
  if (busy_)
    messageLabel_->setText(QString::fromStdString(
        FormatPage(ResText(finalPass_ ? "prRunning" : "prRunningFirst"), page + 1)));
  if (page == 0) {
    outline_->clear();
    ShowPage(1);
    UpdateZoom();
    firstPageTime_ = NowMs();
  } else if (page == 1) {
    const int64_t elapsed = NowMs() - firstPageTime_;
    // The interval between the first two pages sets how often the view is refreshed: 4 ms or less
    // refreshes every 50 pages, over 9 ms every 5, and anything between (say 7 ms) every 20.
    refreshInterval_ = elapsed <= 4 ? 50 : elapsed > 9 ? 5 : 20;
    ShowPage(1);
    UpdateZoom();
  } else if (page % refreshInterval_ == 0) {
    // Page indices divisible by the interval update the page display and the scroll range.
    PageChanged();
    workspace_->UpdateScrollRange();
  }
  if (OnPagePrepared) OnPagePrepared(page);
}

void TqdrCustomPreview::PrepareEnded() {
  SetBusy(false);
  finalPass_ = true;
  HideMessage();
  // The whole list again: a cancelled first pass leaves pages the list never got.
  RebuildPageList();
  // The current page is pulled back when preparation ended with fewer pages.
  if (pageNo_ > PageCount()) pageNo_ = std::max(1, PageCount());
  PageChanged();
  UpdateZoom();
  RebuildOutline();
  // Hover state is reset, so the next hover is reported even over the same link.
  hoverURL_.clear();
  if (OnStatus) OnStatus(std::string());
}

void TqdrCustomPreview::SetStatusText(const std::string& text) {
  // While busy, a non-empty status also replaces the panel's text.
  if (busy_ && !text.empty()) messageLabel_->setText(QString::fromStdString(text));
  if (OnStatus) OnStatus(text);
}

}  // namespace engine
