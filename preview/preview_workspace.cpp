// Page list layout and the preview's scrolled page surface.
#include "preview/preview_workspace.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "engine/preview_pages.h"
#include "preview/preview.h"
#include "report/view.h"
#include "report/view_draw.h"

namespace engine {

namespace {

// Spacing in page units at zoom 1: above the first row, between rows, between pages of one row,
// and added once more at the right and bottom edges of the scroll range.
constexpr int kGap = 10;
// Page size used by PageRect when the index is outside the list, so callers still get a plausible
// rectangle on an empty list.
constexpr int kA4Width = 794, kA4Height = 1123;
constexpr int kPaintReach = 20;  // pages either side of the one at the scroll position

// std::lround rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
int Round(double v) {
  return static_cast<int>(std::lround(v));
}

// The library's zoom cursor: a magnifier.
QCursor ZoomCursor() {
  // A 4-pixel white stroke is drawn first and the 2-pixel black stroke over it, leaving a white
  // rim that keeps the magnifier visible on dark and light pages; the hot spot (10,10) is the
  // centre of the lens and of its plus sign.
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, 4));
  p.drawEllipse(QRectF(3, 3, 14, 14));
  p.drawLine(QPointF(15, 15), QPointF(24, 24));
  p.setPen(QPen(Qt::black, 2));
  p.drawEllipse(QRectF(3, 3, 14, 14));
  p.drawLine(QPointF(15, 15), QPointF(24, 24));
  p.drawLine(QPointF(7, 10), QPointF(13, 10));
  p.drawLine(QPointF(10, 7), QPointF(10, 13));
  return QCursor(pm, 10, 10);
}

// Cursor numbers of views (the platform's negative constants and the library's own).
QCursor CursorOf(int cursor) {
  // Several numbers share a cursor, and any number not listed, including 0, falls back to the
  // arrow.
  switch (cursor) {
    case report::crHand:
      return QCursor(Qt::OpenHandCursor);
    case report::crZoom:
      return ZoomCursor();
    case -2:
      return QCursor(Qt::ArrowCursor);
    case -3:
      return QCursor(Qt::CrossCursor);
    case -4:
      return QCursor(Qt::IBeamCursor);
    case -6:
      return QCursor(Qt::SizeBDiagCursor);
    case -7:
      return QCursor(Qt::SizeVerCursor);
    case -8:
      return QCursor(Qt::SizeFDiagCursor);
    case -9:
      return QCursor(Qt::SizeHorCursor);
    case -10:
      return QCursor(Qt::UpArrowCursor);
    case -11:
    case -17:
      return QCursor(Qt::WaitCursor);
    case -12:
    case -16:
      return QCursor(Qt::DragCopyCursor);
    case -13:
    case -18:
      return QCursor(Qt::ForbiddenCursor);
    case -14:
      return QCursor(Qt::SplitHCursor);
    case -15:
      return QCursor(Qt::SplitVCursor);
    case -19:
      return QCursor(Qt::BusyCursor);
    case -20:
      return QCursor(Qt::WhatsThisCursor);
    case -21:
      return QCursor(Qt::PointingHandCursor);
    case -22:
      return QCursor(Qt::SizeAllCursor);
    default:
      return QCursor(Qt::ArrowCursor);
  }
}

// Maps to Qt::PointingHandCursor in CursorOf; shown over objects that carry a URL.
constexpr int kHandPoint = -21;

}  // namespace

// ---------------------------------------------------------------------------
// TqdrPageList

void TqdrPageList::Clear() {
  // The column count is kept; widestRow_ is reset because ScrollRange takes its width from it.
  items_.clear();
  widestRow_ = 0;
}

void TqdrPageList::SetColumnCount(int count) {
  // Counts below 1 become 1. Existing items are dropped because their column and top were laid out
  // for the old count.
  columns_ = std::max(1, count);
  Clear();
}

// Pages with column > 0 continue the row, so the walk stops at the next column-0 page or at the
// end; columns [0,1,0] with start 0 give 2.
int TqdrPageList::RowEnd(int start) const {
  int end = start + 1;
  while (end < Count() && items_[static_cast<size_t>(end)].column > 0) ++end;
  return end;
}

// Pages must be added in display order: each new page is placed only against the last one.
void TqdrPageList::AddPage(int width, int height) {
  Item item;
  item.width = width;
  item.height = height;
  if (items_.empty()) {
    // The first page sits one gap below the top of the surface.
    item.top = kGap;
  } else {
    const Item& last = items_.back();
    if (last.column + 1 < columns_) {
      item.column = last.column + 1;
      item.top = last.top;
    } else {
      // New row: it starts below the tallest page of the previous row; heights 1123 and 800 in a
      // row at top 10 put the next row at 10 + 1123 + 10 = 1143.
      const int start = RowStart(Count() - 1);
      int tallest = 0;
      for (int i = start; i < Count(); ++i)
        tallest = std::max(tallest, items_[static_cast<size_t>(i)].height);
      item.top = last.top + tallest + kGap;
    }
  }
  items_.push_back(item);
  // Only the new page's row can have grown, so only that row is summed; two 794-wide pages give 2
  // × (794 + 10) = 1608.
  const int start = RowStart(Count() - 1);
  int row = 0;
  for (int i = start; i < Count(); ++i) row += items_[static_cast<size_t>(i)].width + kGap;
  widestRow_ = std::max(widestRow_, row);
}

QRect TqdrPageList::PageRect(int index, double zoom, int clientWidth) const {
  if (index < 0 || index >= Count()) {
    // Centred horizontally, with the left edge clamped at 0 when the page is wider than the client
    // area.
    const int left = std::max(0, Round((clientWidth - zoom * kA4Width) / 2));
    return QRect(left, Round(zoom * kGap), Round(zoom * kA4Width), Round(zoom * kA4Height));
  }
  const Item& item = items_[static_cast<size_t>(index)];
  const int start = RowStart(index);
  int rowWidth = item.width;
  // With one column the row holds only this page, so RowEnd is not needed.
  if (columns_ > 1) {
    rowWidth = 0;
    const int end = RowEnd(start);
    for (int i = start; i < end; ++i) rowWidth += items_[static_cast<size_t>(i)].width;
    rowWidth += kGap * (end - start - 1);
  }
  int before = 0;
  // Widths plus gaps of the pages left of this one in the same row.
  for (int i = start; i < index; ++i) before += items_[static_cast<size_t>(i)].width + kGap;
  // Half the unused width centres the row; when the row is wider than the client, the left margin
  // is an unscaled kGap instead. Client 1000 at zoom 1 with two 794 pages: rowWidth 1598, free
  // -299, so the pages start at 10 and 10 + 804 = 814.
  const double free = (clientWidth - zoom * rowWidth) / 2;
  const int left = (free >= 0 ? Round(free) : kGap) + Round(zoom * before);
  return QRect(left, Round(zoom * item.top), Round(zoom * item.width), Round(zoom * item.height));
}

int TqdrPageList::FindPage(int y, double zoom, bool byScroll) const {
  // Tops grow row by row, so the pages at or above y form a prefix.
  auto above = [&](int i) {
    const Item& item = items_[static_cast<size_t>(i)];
    // With byScroll a page counts once its top is within a fifth of its scaled height below y:
    // height 1123 at zoom 1 gives 224.6, so a page at top 1143 counts from y = 919.
    const double d = byScroll ? zoom * item.height / 5 : 0;
    return Round(zoom * item.top) <= y + d;
  };
  // found starts at 0, so an empty list or a y above the first page yields page 0. Pages of one
  // row share a top, so the search lands on the row's last page.
  int lo = 0, hi = Count() - 1, found = 0;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    if (above(mid)) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return found;
}

QSize TqdrPageList::ScrollRange(double zoom, int clientWidth) const {
  // The height comes from the last row's tallest page; the width is the scaled widest row plus one
  // unscaled gap, so one 794-wide page at zoom 1 gives 804 + 10 = 814.
  if (items_.empty()) return QSize(0, 0);
  const int start = RowStart(Count() - 1);
  int bottom = 0;
  for (int i = start; i < Count(); ++i) {
    const QRect r = PageRect(i, zoom, clientWidth);
    bottom = std::max(bottom, r.y() + r.height());
  }
  return QSize(Round(zoom * widestRow_ + kGap), bottom + kGap);
}

// ---------------------------------------------------------------------------
// TqdrPreviewWorkspace

TqdrPreviewWorkspace::TqdrPreviewWorkspace(TqdrCustomPreview* preview, QWidget* parent)
    : QAbstractScrollArea(parent), preview_(preview) {
  // StrongFocus lets key presses reach keyPressEvent after a click or tab.
  setFocusPolicy(Qt::StrongFocus);
  // An always-shown vertical bar keeps viewport()->width(), against which PageRect centres pages,
  // from changing when the range starts or stops needing it.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Tracking delivers moves with no button held, which drive the hover cursor and URL in
  // mouseMoveEvent.
  viewport()->setMouseTracking(true);
  // paintEvent fills every dirty pixel itself, either as background or as a page, so Qt need not
  // erase first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  verticalScrollBar()->setSingleStep(8);
  horizontalScrollBar()->setSingleStep(8);
  // preview_ must be valid from construction: the tool is read here already.
  UpdateToolCursor();
}

QPoint TqdrPreviewWorkspace::Position() const {
  return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void TqdrPreviewWorkspace::SetPosition(int x, int y) {
  // QScrollBar clamps the values to its range, and each change calls scrollContentsBy.
  horizontalScrollBar()->setValue(x);
  verticalScrollBar()->setValue(y);
}

void TqdrPreviewWorkspace::ScrollBy(int dx, int dy) {
  const QPoint p = Position();
  SetPosition(p.x() + dx, p.y() + dy);
}

// Must run after pages are added or the zoom changes, because the scroll bars only learn the
// surface size here.
void TqdrPreviewWorkspace::UpdateScrollRange() {
  const QSize range = pageList_.ScrollRange(preview_->Zoom(), viewport()->width());
  const QSize view = viewport()->size();
  // The maximum is surface size minus viewport size, clamped at 0, so a surface smaller than the
  // view does not scroll.
  horizontalScrollBar()->setRange(0, std::max(0, range.width() - view.width()));
  horizontalScrollBar()->setPageStep(view.width());
  verticalScrollBar()->setRange(0, std::max(0, range.height() - view.height()));
  verticalScrollBar()->setPageStep(view.height());
  viewport()->update();
}

QRect TqdrPreviewWorkspace::PageRect(int index) const {
  return pageList_.PageRect(index, preview_->Zoom(), viewport()->width());
}

int TqdrPreviewWorkspace::PageAtPosition() const {
  // byScroll makes a page current before its top reaches the viewport's top edge.
  return pageList_.FindPage(Position().y(), preview_->Zoom(), true);
}

void TqdrPreviewWorkspace::UpdateToolCursor() {
  viewport()->setCursor(
      CursorOf(preview_->Tool() == TqdrPreviewTool::ptHand ? report::crHand : report::crZoom));
}

// The deltas are ignored: paintEvent recomputes every page position from the scroll bars, so the
// whole viewport is repainted.
void TqdrPreviewWorkspace::scrollContentsBy(int, int) {
  viewport()->update();
  preview_->PositionChanged();
}

void TqdrPreviewWorkspace::resizeEvent(QResizeEvent* event) {
  // The base class runs first so the viewport has its new size when the preview reacts.
  QAbstractScrollArea::resizeEvent(event);
  preview_->UpdateZoom();
}

void TqdrPreviewWorkspace::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QColor back = report::ToQColor(preview_->BackColor());
  TqdrPreviewPages* pages = preview_->Pages();
  // Locked, without pages or with an empty list, only the background is painted.
  if (preview_->Locked() || !pages || pageList_.Count() == 0) {
    painter.fillRect(event->rect(), back);
    return;
  }
  const QPoint pos = Position();
  const QRect dirty = event->rect();
  const int center = PageAtPosition();
  // At most 2 × 20 + 1 = 41 pages around the current one are tested, so painting cost does not
  // grow with document length.
  const int first = std::max(0, center - kPaintReach);
  const int last = std::min(pageList_.Count() - 1, center + kPaintReach);
  std::vector<std::pair<int, QRect>> visible;
  QRegion background(dirty);
  for (int i = first; i <= last; ++i) {
    const QRect r = PageRect(i).translated(-pos);
    // One extra pixel right and below covers the shadow DrawPage draws outside the rectangle.
    const QRect withShadow = r.adjusted(0, 0, 1, 1);
    if (!withShadow.intersects(dirty)) continue;
    visible.push_back({i, r});
    // What is left of the region after removing page areas is the only background filled, so pages
    // are not overdrawn by it.
    background -= withShadow;
  }
  for (const QRect& r : background) painter.fillRect(r, back);
  for (const auto& [index, rect] : visible) DrawPage(painter, index, rect);
}

void TqdrPreviewWorkspace::DrawPage(QPainter& painter, int index, const QRect& rect) {
  painter.save();
  painter.setPen(report::ToQColor(preview_->FrameColor()));
  painter.setBrush(Qt::white);
  // With a 1-pixel pen drawRect covers one pixel more than the rectangle, so shrinking by one
  // keeps the frame inside rect.
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
  // One-pixel shadow along the bottom and right edges.
  painter.drawLine(rect.left() + 1, rect.bottom() + 1, rect.right() + 1, rect.bottom() + 1);
  painter.drawLine(rect.right() + 1, rect.top() + 1, rect.right() + 1, rect.bottom() + 1);
  painter.restore();
  const double zoom = preview_->Zoom();
  // The same zoom is used horizontally and vertically, with the page origin at the rectangle's top
  // left in viewport pixels.
  preview_->Pages()->DrawPageAt(index, painter, zoom, zoom, rect.x(), rect.y());
  const TqdrFindState& find = FindState();
  if (find.found && find.page == index) {
    // The found rectangle is in page units; it is scaled and widened by one pixel on each side.
    // Left 100 and width 50 at zoom 1.5 give x = rect.x() + 149 and width 77.
    const QRect hit(rect.x() + Round(find.rect.left() * zoom) - 1,
                    rect.y() + Round(find.rect.top() * zoom), Round(find.rect.width() * zoom) + 2,
                    Round(find.rect.height() * zoom));
    painter.save();
    // XOR with white inverts the pixels under the hit, so the text stays readable inside the mark.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(hit, Qt::white);
    painter.restore();
  }
}

void TqdrPreviewWorkspace::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  // A horizontal-only wheel also counts, and only its sign is used, so each event moves one step
  // whatever its size.
  const int amount = delta.y() != 0 ? delta.y() : delta.x();
  if (amount == 0) return;
  const int direction = amount > 0 ? 1 : -1;
  if (event->modifiers() & Qt::ControlModifier) {
    const double zoom = preview_->Zoom();
    double next = zoom + 0.1 * direction;
    // Zooming out stops at 0.3, but a zoom already below 0.3 is kept rather than raised: 0.35 goes
    // to 0.3, 0.2 stays 0.2.
    if (direction < 0 && next < 0.3) next = std::min(zoom, 0.3);
    preview_->SetZoom(next);
  } else {
    // 20 pixels per event, always vertical, up for a forward turn.
    ScrollBy(0, -20 * direction);
  }
  event->accept();
}

void TqdrPreviewWorkspace::keyPressEvent(QKeyEvent* event) {
  // Ignored keys propagate to the parent widget as Qt does for ignored events.
  if (preview_->HandleKey(event->key(), event->modifiers()))
    event->accept();
  else
    event->ignore();
}

int TqdrPreviewWorkspace::PageUnder(QPoint point, QRect& rect) const {
  const QPoint content = point + Position();
  // Without byScroll this is the last page whose top is at or above the point, which in a
  // two-column row is the right-hand page.
  int index = pageList_.FindPage(content.y(), preview_->Zoom(), false);
  rect = PageRect(index);
  // A point left of that page belongs to the previous one, the row's left page; only one step back
  // is taken.
  if (pageList_.ColumnCount() > 1 && content.x() < rect.left() && index > 0) {
    --index;
    rect = PageRect(index);
  }
  // PageRect gives content pixels; HitTest callers expect viewport pixels.
  rect.translate(-Position());
  return index;
}

void TqdrPreviewWorkspace::mousePressEvent(QMouseEvent* event) {
  if (preview_->Locked() || pageList_.Count() == 0) return;
  // Taking focus here sends later key presses to keyPressEvent.
  setFocus();
  if (event->button() == Qt::LeftButton) {
    // Only the left button starts a drag; lastPoint_ is the reference for the next move.
    dragging_ = true;
    lastPoint_ = event->position().toPoint();
  }
}

void TqdrPreviewWorkspace::mouseMoveEvent(QMouseEvent* event) {
  if (preview_->Locked() || pageList_.Count() == 0) return;
  const QPoint point = event->position().toPoint();
  if (dragging_) {
    // The hand tool scrolls opposite to the mouse movement so the page follows the pointer; the
    // zoom tool only tracks the point.
    if (preview_->Tool() == TqdrPreviewTool::ptHand) {
      const QPoint d = point - lastPoint_;
      ScrollBy(-d.x(), -d.y());
    }
    // Updated every move so each scroll uses only the movement since the last event.
    lastPoint_ = point;
    return;
  }
  // A non-left button held without a drag changes neither cursor nor hover URL.
  if (event->buttons() != Qt::NoButton) return;
  QRect rect;
  const int index = PageUnder(point, rect);
  int cursor = preview_->Tool() == TqdrPreviewTool::ptHand ? report::crHand : report::crZoom;
  const int toolCursor = cursor;
  // The hit test is made with false as the click argument and may change cursor through the
  // reference; cursor starts as the tool's cursor.
  report::TqdrView* view = preview_->Pages()->HitTest(index, point.x(), point.y(), false, cursor,
                                                      preview_->Zoom(), rect.x(), rect.y());
  const std::string url = view ? view->URL() : std::string();
  if (!url.empty()) cursor = kHandPoint;
  // No object under the pointer, or an object that sets cursor to 0, leaves the tool cursor.
  if (!view || cursor == 0) cursor = toolCursor;
  // Called on every hover move, with an empty string when no object with a URL is under the
  // pointer.
  preview_->ShowHoverURL(url);
  viewport()->setCursor(CursorOf(cursor));
}

void TqdrPreviewWorkspace::mouseReleaseEvent(QMouseEvent* event) {
  const bool wasDragging = dragging_;
  // Cleared before the early return so a drag cannot stay active once the preview is locked or
  // emptied.
  dragging_ = false;
  if (preview_->Locked() || pageList_.Count() == 0) return;
  if (preview_->Tool() == TqdrPreviewTool::ptZoom) {
    // Each click changes the zoom by 0.25 without a limit here; SetZoom receives the raw value.
    if (event->button() == Qt::LeftButton) preview_->SetZoom(preview_->Zoom() + 0.25);
    if (event->button() == Qt::RightButton) preview_->SetZoom(preview_->Zoom() - 0.25);
    return;
  }
  // Left releases pass only after a left press that went through mousePressEvent; right and middle
  // releases always pass.
  if (event->button() == Qt::LeftButton && !wasDragging) return;
  const QPoint point = event->position().toPoint();
  QRect rect;
  const int index = PageUnder(point, rect);
  int cursor = 0;
  // Buttons are passed as 0 left, 1 right, 2 any other.
  const int button = event->button() == Qt::LeftButton    ? 0
                     : event->button() == Qt::RightButton ? 1
                                                          : 2;
  // Modifier bits Shift 1, Alt 2, Control 4: Control+Shift gives 5.
  int shift = 0;
  if (event->modifiers() & Qt::ShiftModifier) shift |= 1;
  if (event->modifiers() & Qt::AltModifier) shift |= 2;
  if (event->modifiers() & Qt::ControlModifier) shift |= 4;
  report::TqdrView* view =
      preview_->Pages()->HitTest(index, point.x(), point.y(), true, cursor, preview_->Zoom(),
                                 rect.x(), rect.y(), button, shift);
  // The whole viewport is repainted after the click hit test.
  viewport()->update();
  // OnClick receives the view even when it is null, so handlers must accept a click outside any
  // object.
  if (preview_->OnClick) preview_->OnClick(view, button);
}

void TqdrPreviewWorkspace::mouseDoubleClickEvent(QMouseEvent* event) {
  if (preview_->OnDoubleClick) preview_->OnDoubleClick();
  QAbstractScrollArea::mouseDoubleClickEvent(event);
}

// The menu is offered only for the hand tool: with the zoom tool a right-button release zooms out.
void TqdrPreviewWorkspace::contextMenuEvent(QContextMenuEvent* event) {
  if (preview_->Tool() == TqdrPreviewTool::ptHand && preview_->OnContextMenu)
    preview_->OnContextMenu(event->globalPos());
}

}  // namespace engine
