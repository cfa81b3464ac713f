// Design workspace painting and mouse/keyboard editing.
#include "designer/design_workspace.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "designer/design_document.h"
#include "designer/design_edits.h"
#include "designer/designer_texts.h"
#include "report/band.h"
#include "report/page.h"
#include "report/persistent.h"
#include "report/report.h"
#include "report/view.h"

namespace designer {

using report::TqdrBand;
using report::TqdrComponent;
using report::TqdrView;

namespace {

constexpr double kMm = 3.77953;
constexpr double kHandle = 5;  // device pixels

// Handles clockwise from the top-left corner; a band has only the bottom one (5).
std::array<QPointF, 8> HandlePoints(const QRectF& r) {
  return {r.topLeft(),     QPointF(r.center().x(), r.top()),
          r.topRight(),    QPointF(r.right(), r.center().y()),
          r.bottomRight(), QPointF(r.center().x(), r.bottom()),
          r.bottomLeft(),  QPointF(r.left(), r.center().y())};
}

bool Selected(const std::vector<TqdrComponent*>& sel, const TqdrComponent* c) {
  return std::find(sel.begin(), sel.end(), c) != sel.end();
}

}  // namespace

double PixelsPerUnit(TqdrUnits units) {
  switch (units) {
    case TqdrUnits::Centimetres:
      return 37.7953;
    case TqdrUnits::Inches:
      return 96;
    case TqdrUnits::Pixels:
      return 1;
  }
  return 1;
}

double GridStep(TqdrUnits units) {
  switch (units) {
    case TqdrUnits::Centimetres:
      return kMm * 2.5;  // a quarter of a centimetre
    case TqdrUnits::Inches:
      return 9.6;  // a tenth of an inch
    case TqdrUnits::Pixels:
      return 8;
  }
  return 8;
}

TqdrDesignWorkspace::TqdrDesignWorkspace(TqdrDesignDocument& doc, QWidget* parent)
    : QWidget(parent), doc_(doc) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(128, 128, 128));
  setPalette(pal);
  setObjectName("workspace");
}

report::TqdrReportPage* TqdrDesignWorkspace::Page() const {
  return doc_.CurrentPage();
}

void TqdrDesignWorkspace::SetZoom(double zoom) {
  zoom_ = std::clamp(zoom, 0.25, 8.0);
  updateGeometry();
  resize(sizeHint());
  update();
}

void TqdrDesignWorkspace::SetUnits(TqdrUnits units) {
  units_ = units;
  update();
}

void TqdrDesignWorkspace::SetShowGrid(bool v) {
  showGrid_ = v;
  update();
}

QSize TqdrDesignWorkspace::sizeHint() const {
  report::TqdrReportPage* page = Page();
  if (!page) return {400, 300};
  double height = page->PaperHeight() * kMm;
  for (TqdrBand* b : BandsOf(page))
    height = std::max(height, page->TopMargin() * kMm + b->Top() + b->Height() + 20);
  return {static_cast<int>(std::ceil(page->PaperWidth() * kMm * zoom_)) + 2 * kBorder,
          static_cast<int>(std::ceil(height * zoom_)) + 2 * kBorder};
}

QPointF TqdrDesignWorkspace::ToDevice(double x, double y) const {
  report::TqdrReportPage* page = Page();
  const double lm = page ? page->LeftMargin() * kMm : 0, tm = page ? page->TopMargin() * kMm : 0;
  return {kBorder + (lm + x) * zoom_, kBorder + (tm + y) * zoom_};
}

QPointF TqdrDesignWorkspace::ToPage(QPointF device) const {
  const QPointF origin = ToDevice(0, 0);
  return {(device.x() - origin.x()) / zoom_, (device.y() - origin.y()) / zoom_};
}

QRectF TqdrDesignWorkspace::PageRect(const TqdrComponent* c) const {
  double x = 0, y = 0;
  for (const TqdrComponent* p = c; p && !p->AsPage(); p = p->Parent()) {
    x += p->Left();
    y += p->Top();
  }
  return {x, y, c->Width(), c->Height()};
}

QRectF TqdrDesignWorkspace::DeviceRect(const TqdrComponent* c) const {
  const QRectF r = PageRect(c);
  const QPointF a = ToDevice(r.left(), r.top());
  return {a.x(), a.y(), r.width() * zoom_, r.height() * zoom_};
}

TqdrComponent* TqdrDesignWorkspace::ObjectAt(QPointF pt) const {
  report::TqdrReportPage* page = Page();
  if (!page) return nullptr;
  const auto& all = page->AllObjects();
  const double slack = 3 / zoom_;  // lines have no width or no height
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    TqdrView* v = (*it)->AsView();
    if (!v) continue;
    const QRectF r = PageRect(v).adjusted(-slack, -slack, slack, slack);
    if (r.contains(pt)) return v;
  }
  return BandAt(page, pt.y());
}

int TqdrDesignWorkspace::HandleAt(QPointF device) const {
  const auto sel = doc_.Selection();
  if (sel.size() != 1 || !(sel[0]->AsView() || sel[0]->AsBand())) return -1;
  const QRectF r = DeviceRect(sel[0]);
  const std::array<QPointF, 8> points = HandlePoints(r);
  for (int i = 0; i < 8; ++i) {
    if (sel[0]->AsBand() && i != 5) continue;  // a band changes only its height
    if (std::abs(device.x() - points[i].x()) <= kHandle &&
        std::abs(device.y() - points[i].y()) <= kHandle)
      return i;
  }
  return -1;
}

double TqdrDesignWorkspace::Snap(double v) const {
  if (!snap_) return v;
  const double step = GridStep(units_);
  return std::round(v / step) * step;
}

QRectF TqdrDesignWorkspace::DraggedBox() const {
  const auto sel = doc_.Selection();
  if (sel.empty()) return {};
  QRectF box;
  for (TqdrComponent* c : sel) box = box.isNull() ? PageRect(c) : box.united(PageRect(c));
  const QRectF first = PageRect(sel[0]);
  const double dx = Snap(first.left() + currentPage_.x() - pressPage_.x()) - first.left();
  const double dy = Snap(first.top() + currentPage_.y() - pressPage_.y()) - first.top();
  return box.translated(sel[0]->AsBand() ? 0 : dx, dy);
}

std::vector<double> TqdrDesignWorkspace::AlignmentLines(bool vertical) const {
  std::vector<double> lines;
  report::TqdrReportPage* page = Page();
  if (!page || drag_ != Drag::Move || !moved_) return lines;
  const auto sel = doc_.Selection();
  const QRectF box = DraggedBox();
  const double mine[3] = {vertical ? box.left() : box.top(), vertical ? box.right() : box.bottom(),
                          vertical ? box.center().x() : box.center().y()};
  for (TqdrComponent* c : page->AllObjects()) {
    if (!c->AsView() || Selected(sel, c)) continue;
    const QRectF r = PageRect(c);
    const double theirs[3] = {vertical ? r.left() : r.top(), vertical ? r.right() : r.bottom(),
                              vertical ? r.center().x() : r.center().y()};
    for (double a : mine)
      for (double b : theirs)
        if (std::abs(a - b) < 0.5 && std::find(lines.begin(), lines.end(), b) == lines.end())
          lines.push_back(b);
  }
  return lines;
}

// ---------------------------------------------------------------------------
// Painting

void TqdrDesignWorkspace::PaintGrid(QPainter& p, report::TqdrReportPage* page) const {
  const double step = GridStep(units_);
  if (!showGrid_ || step * zoom_ < 4) return;
  const double w = PrintableWidth(*page);
  const double h = (page->PaperHeight() - page->TopMargin() - page->BottomMargin()) * kMm;
  p.setPen(QPen(QColor(190, 190, 200), 1));
  for (double y = 0; y <= h; y += step)
    for (double x = 0; x <= w; x += step) p.drawPoint(ToDevice(x, y));
}

void TqdrDesignWorkspace::PaintBands(QPainter& p, report::TqdrReportPage* page) const {
  QFont label = font();
  label.setPointSizeF(7.5);
  p.setFont(label);
  for (TqdrBand* b : BandsOf(page)) {
    const QRectF r = DeviceRect(b);
    p.fillRect(r, QColor(244, 244, 250));
    p.setPen(QPen(QColor(150, 150, 180), 1, Qt::DotLine));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.bottomLeft(), r.bottomRight());
    const QString text =
        QString::fromStdString(b->Name()) + ": " + QText(std::string(b->ClassName()).c_str());
    const QRectF tab(r.left(), r.top(), p.fontMetrics().horizontalAdvance(text) + 8,
                     p.fontMetrics().height() + 2);
    p.fillRect(tab, QColor(210, 214, 236, 200));
    p.setPen(QColor(40, 40, 90));
    p.drawText(tab, Qt::AlignCenter, text);
  }
}

void TqdrDesignWorkspace::PaintGuides(QPainter& p, report::TqdrReportPage* page) const {
  const double w = PrintableWidth(*page);
  const double h = (page->PaperHeight() - page->TopMargin() - page->BottomMargin()) * kMm;
  p.setPen(QPen(QColor(0, 150, 220), 1, Qt::DashLine));
  for (const std::string& s : page->HGuides()->Lines()) {
    const double y = std::strtod(s.c_str(), nullptr);
    p.drawLine(ToDevice(0, y), ToDevice(w, y));
  }
  for (const std::string& s : page->VGuides()->Lines()) {
    const double x = std::strtod(s.c_str(), nullptr);
    p.drawLine(ToDevice(x, 0), ToDevice(x, h));
  }
}

void TqdrDesignWorkspace::PaintSelection(QPainter& p) const {
  const auto sel = doc_.Selection();
  p.setBrush(QColor(0, 0, 0));
  p.setPen(Qt::NoPen);
  for (TqdrComponent* c : sel) {
    if (!(c->AsView() || c->AsBand())) continue;
    const QRectF r = DeviceRect(c);
    const std::array<QPointF, 8> points = HandlePoints(r);
    for (int i = 0; i < 8; ++i) {
      if (c->AsBand() && i != 5) continue;
      p.drawRect(QRectF(points[i].x() - 2.5, points[i].y() - 2.5, 5, 5));
    }
  }
  p.setBrush(Qt::NoBrush);
  if (drag_ == Drag::Move && moved_ && !sel.empty()) {
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    const QRectF first = PageRect(sel[0]);
    const QRectF box = DraggedBox();
    QRectF all;
    for (TqdrComponent* c : sel) all = all.isNull() ? PageRect(c) : all.united(PageRect(c));
    const QPointF d = box.topLeft() - all.topLeft();
    (void)first;
    for (TqdrComponent* c : sel) {
      const QRectF r = PageRect(c).translated(d);
      const QPointF a = ToDevice(r.left(), r.top());
      p.drawRect(QRectF(a.x(), a.y(), r.width() * zoom_, r.height() * zoom_));
    }
    report::TqdrReportPage* page = Page();
    const double w = PrintableWidth(*page);
    const double h = (page->PaperHeight() - page->TopMargin() - page->BottomMargin()) * kMm;
    p.setPen(QPen(QColor(230, 40, 160), 1));
    for (double x : AlignmentLines(true)) p.drawLine(ToDevice(x, 0), ToDevice(x, h));
    for (double y : AlignmentLines(false)) p.drawLine(ToDevice(0, y), ToDevice(w, y));
  }
  if (drag_ == Drag::Rubber && moved_) {
    p.setPen(QPen(QColor(0, 90, 200), 1, Qt::DashLine));
    p.drawRect(QRectF(ToDevice(pressPage_.x(), pressPage_.y()),
                      ToDevice(currentPage_.x(), currentPage_.y()))
                   .normalized());
  }
  if (drag_ == Drag::Resize && moved_ && sel.size() == 1) {
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    const QRectF r = PageRect(sel[0]);
    const double dx = currentPage_.x() - pressPage_.x(), dy = currentPage_.y() - pressPage_.y();
    QRectF n = r;
    if (handle_ == 0 || handle_ == 6 || handle_ == 7) n.setLeft(Snap(r.left() + dx));
    if (handle_ == 2 || handle_ == 3 || handle_ == 4) n.setRight(Snap(r.right() + dx));
    if (handle_ == 0 || handle_ == 1 || handle_ == 2) n.setTop(Snap(r.top() + dy));
    if (handle_ == 4 || handle_ == 5 || handle_ == 6) n.setBottom(Snap(r.bottom() + dy));
    const QPointF a = ToDevice(n.left(), n.top());
    p.drawRect(QRectF(a.x(), a.y(), n.width() * zoom_, n.height() * zoom_));
  }
}

void TqdrDesignWorkspace::paintEvent(QPaintEvent*) {
  report::TqdrReportPage* page = Page();
  if (!page) return;
  QPainter p(this);
  const QRectF paper(
      kBorder, kBorder, page->PaperWidth() * kMm * zoom_,
      std::max(page->PaperHeight() * kMm, sizeHint().height() / zoom_ - 2.0 * kBorder / zoom_) *
          zoom_);
  p.fillRect(paper.translated(3, 3), QColor(70, 70, 70));
  p.fillRect(paper, Qt::white);
  const QPointF m0 = ToDevice(0, 0);
  const QPointF m1 =
      ToDevice(PrintableWidth(*page),
               (page->PaperHeight() - page->TopMargin() - page->BottomMargin()) * kMm);
  p.setPen(QPen(QColor(170, 170, 170), 1, Qt::DashLine));
  p.drawRect(QRectF(m0, m1));
  PaintGrid(p, page);
  PaintBands(p, page);
  // Objects draw themselves, as in the preview and on paper.
  for (TqdrComponent* c : page->AllObjects()) {
    TqdrView* v = c->AsView();
    if (!v) continue;
    v->SetDesigning(true);
    const QRectF r = PageRect(v);
    const QPointF at = ToDevice(r.left(), r.top());
    p.save();
    v->Draw(p, zoom_, zoom_, at.x() - v->AbsLeft() * zoom_, at.y() - v->AbsTop() * zoom_);
    p.restore();
    if (v->AsMemo() && v->Frame()->Typ() == 0) {
      // Frameless memos get a faint outline so they can be found.
      p.setPen(QPen(QColor(200, 200, 200), 1, Qt::DotLine));
      p.setBrush(Qt::NoBrush);
      p.drawRect(DeviceRect(v));
    }
  }
  PaintGuides(p, page);
  PaintSelection(p);
}

// ---------------------------------------------------------------------------
// Mouse and keys

void TqdrDesignWorkspace::mousePressEvent(QMouseEvent* event) {
  setFocus();
  if (event->button() != Qt::LeftButton) return;
  const QPointF pt = ToPage(event->position());
  pressPage_ = currentPage_ = pt;
  moved_ = false;
  const int handle = HandleAt(event->position());
  if (handle >= 0) {
    drag_ = Drag::Resize;
    handle_ = handle;
    return;
  }
  std::vector<TqdrComponent*> sel = doc_.Selection();
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  TqdrComponent* hit = ObjectAt(pt);
  const bool onBandLabel = hit && hit->AsBand() && pt.y() - hit->Top() < 14 / zoom_;
  if (hit && (hit->AsView() || onBandLabel)) {
    if (shift) {
      if (Selected(sel, hit))
        sel.erase(std::remove(sel.begin(), sel.end(), hit), sel.end());
      else
        sel.push_back(hit);
      doc_.Select(sel);
      drag_ = Selected(sel, hit) ? Drag::Move : Drag::None;
    } else {
      if (!Selected(sel, hit)) doc_.Select({hit});
      drag_ = Drag::Move;
    }
  } else {
    if (!shift) doc_.ClearSelection();
    drag_ = Drag::Rubber;
  }
  update();
}

void TqdrDesignWorkspace::mouseMoveEvent(QMouseEvent* event) {
  if (drag_ == Drag::None) return;
  currentPage_ = ToPage(event->position());
  const QPointF d = (currentPage_ - pressPage_) * zoom_;
  if (std::abs(d.x()) + std::abs(d.y()) >= 2) moved_ = true;
  update();
}

void TqdrDesignWorkspace::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || drag_ == Drag::None) return;
  currentPage_ = ToPage(event->position());
  const Drag drag = drag_;
  drag_ = Drag::None;
  if (moved_) {
    if (drag == Drag::Move) FinishMove();
    if (drag == Drag::Resize) FinishResize();
    if (drag == Drag::Rubber) FinishRubber();
  }
  moved_ = false;
  updateGeometry();
  update();
}

void TqdrDesignWorkspace::FinishMove() {
  const auto sel = doc_.Selection();
  if (sel.empty()) return;
  const QRectF first = PageRect(sel[0]);
  const double dx = Snap(first.left() + currentPage_.x() - pressPage_.x()) - first.left();
  const double dy = Snap(first.top() + currentPage_.y() - pressPage_.y()) - first.top();
  report::TqdrReportPage* page = Page();
  doc_.Change(Text("dsMove"), [&] {
    MoveBy(sel, dx, dy);
    DropIntoBands(sel, page);
  });
}

void TqdrDesignWorkspace::FinishResize() {
  const auto sel = doc_.Selection();
  if (sel.size() != 1) return;
  TqdrComponent* c = sel[0];
  const QRectF r = PageRect(c);
  const double dx = currentPage_.x() - pressPage_.x(), dy = currentPage_.y() - pressPage_.y();
  QRectF n = r;
  if (handle_ == 0 || handle_ == 6 || handle_ == 7) n.setLeft(Snap(r.left() + dx));
  if (handle_ == 2 || handle_ == 3 || handle_ == 4) n.setRight(Snap(r.right() + dx));
  if (handle_ == 0 || handle_ == 1 || handle_ == 2) n.setTop(Snap(r.top() + dy));
  if (handle_ == 4 || handle_ == 5 || handle_ == 6) n.setBottom(Snap(r.bottom() + dy));
  n = n.normalized();
  doc_.Change(Text("dsResize"), [&] {
    if (c->AsBand()) {
      c->SetHeight(n.height());
      return;
    }
    c->SetBounds(c->Left() + n.left() - r.left(), c->Top() + n.top() - r.top(), n.width(),
                 n.height());
  });
}

void TqdrDesignWorkspace::FinishRubber() {
  report::TqdrReportPage* page = Page();
  if (!page) return;
  const QRectF area = QRectF(pressPage_, currentPage_).normalized();
  std::vector<TqdrComponent*> sel;
  if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) sel = doc_.Selection();
  for (TqdrComponent* c : page->AllObjects())
    if (c->AsView() && area.intersects(PageRect(c).adjusted(-0.5, -0.5, 0.5, 0.5)) &&
        !Selected(sel, c))
      sel.push_back(c);
  doc_.Select(sel);
}

void TqdrDesignWorkspace::mouseDoubleClickEvent(QMouseEvent* event) {
  TqdrComponent* hit = ObjectAt(ToPage(event->position()));
  if (hit && hit->AsMemo() && OnEditText) {
    drag_ = Drag::None;
    OnEditText(hit->AsView());
  }
}

void TqdrDesignWorkspace::keyPressEvent(QKeyEvent* event) {
  const auto sel = doc_.Selection();
  int kx = 0, ky = 0;
  switch (event->key()) {
    case Qt::Key_Left:
      kx = -1;
      break;
    case Qt::Key_Right:
      kx = 1;
      break;
    case Qt::Key_Up:
      ky = -1;
      break;
    case Qt::Key_Down:
      ky = 1;
      break;
    case Qt::Key_Escape:
      doc_.ClearSelection();
      update();
      return;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  if (sel.empty()) return;
  const double step = (event->modifiers() & Qt::ShiftModifier) ? 1 : GridStep(units_);
  if (event->modifiers() & Qt::ControlModifier) {
    doc_.Change(Text("dsResize"), [&] { ResizeBy(sel, kx * step, ky * step); });
  } else {
    doc_.Change(Text("dsMove"), [&] { MoveBy(sel, kx * step, ky * step); });
  }
  updateGeometry();
  update();
}

void TqdrDesignWorkspace::contextMenuEvent(QContextMenuEvent* event) {
  TqdrComponent* hit = ObjectAt(ToPage(event->pos()));
  if (hit && !Selected(doc_.Selection(), hit)) doc_.Select({hit});
  if (OnContextMenu) OnContextMenu(event->globalPos());
}

}  // namespace designer
