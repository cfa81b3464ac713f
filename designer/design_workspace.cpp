// Design workspace painting and mouse/keyboard editing.
#include "designer/design_workspace.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "designer/band_editor.h"
#include "designer/data_tree.h"
#include "designer/design_document.h"
#include "designer/design_edits.h"
#include "designer/design_guides.h"
#include "designer/designer_texts.h"
#include "report/band.h"
#include "report/page.h"
#include "report/persistent.h"
#include "report/report.h"
#include "report/types.h"
#include "report/view.h"

namespace designer {

using report::TqdrBand;
using report::TqdrComponent;
using report::TqdrView;

namespace {

// These tolerances are divided by zoom_ wherever they are compared with page coordinates, so they
// keep their on-screen size at every zoom.
constexpr double kHandle = 5;     // device pixels
constexpr double kGuideHit = 3;   // device pixels either side of a guide
constexpr double kGuideSnap = 6;  // device pixels within which an edge meets a guide

// Handles clockwise from the top-left corner; a band has only the bottom one (5).
std::array<QPointF, 8> HandlePoints(const QRectF& r) {
  // Indices are 0 top-left, 1 top middle, 2 top-right, 3 right middle, 4 bottom-right, 5 bottom
  // middle, 6 bottom-left and 7 left middle; ResizedRect picks the edges it moves by these
  // numbers.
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
      return report::qr1cm;
    case TqdrUnits::Inches:
      // Inches are taken as 96 report pixels.
      return 96;
    case TqdrUnits::Pixels:
      return 1;
  }
  return 1;
}

double GridStep(TqdrUnits units) {
  switch (units) {
    case TqdrUnits::Centimetres:
      return report::qr01cm * 2.5;  // a quarter of a centimetre
    case TqdrUnits::Inches:
      return 9.6;  // a tenth of an inch
    case TqdrUnits::Pixels:
      return 8;
  }
  return 8;
}

QString LengthText(double pixels, TqdrUnits units) {
  int decimals = 1;
  switch (units) {
    case TqdrUnits::Centimetres:
      decimals = 2;
      break;
    case TqdrUnits::Inches:
      decimals = 3;
      break;
    case TqdrUnits::Pixels:
      decimals = 1;
      break;
  }
  // Trailing zeros and a bare point are cut, so 1.50 becomes "1.5" and 2.00 becomes "2". A small
  // negative such as -0.001 cm rounds to "-0.00", which is cut to "-0" and shown as "0".
  QString text = QString::number(pixels / PixelsPerUnit(units), 'f', decimals);
  while (text.contains('.') && (text.endsWith('0') || text.endsWith('.'))) text.chop(1);
  return text == "-0" ? QString("0") : text;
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
  setAcceptDrops(true);
}

report::TqdrReportPage* TqdrDesignWorkspace::Page() const {
  return doc_.CurrentPage();
}

void TqdrDesignWorkspace::SetZoom(double zoom) {
  // The zoom stays between 0.25 and 8. The widget is resized to its new hint so the surrounding
  // scroll area adapts, and OnZoomed lets listeners redraw.
  zoom_ = std::clamp(zoom, 0.25, 8.0);
  updateGeometry();
  resize(sizeHint());
  update();
  if (OnZoomed) OnZoomed();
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
  // The height is normally the paper's, but it grows to the lowest band bottom plus 20 pixels, so
  // bands that run past the paper can still be reached.
  double height = page->PaperHeight() * report::qr01cm;
  for (TqdrBand* b : BandsOf(page))
    height = std::max(height, page->TopMargin() * report::qr01cm + b->Top() + b->Height() + 20);
  return {static_cast<int>(std::ceil(page->PaperWidth() * report::qr01cm * zoom_)) + 2 * kBorder,
          static_cast<int>(std::ceil(height * zoom_)) + 2 * kBorder};
}

QPointF TqdrDesignWorkspace::ToDevice(double x, double y) const {
  report::TqdrReportPage* page = Page();
  const double lm = page ? page->LeftMargin() * report::qr01cm : 0,
               tm = page ? page->TopMargin() * report::qr01cm : 0;
  // Page coordinates start at the printable corner. The margin is added first, then zoom is
  // applied, then the fixed kBorder is added; ToPage undoes these steps in reverse.
  return {kBorder + (lm + x) * zoom_, kBorder + (tm + y) * zoom_};
}

QPointF TqdrDesignWorkspace::ToPage(QPointF device) const {
  const QPointF origin = ToDevice(0, 0);
  return {(device.x() - origin.x()) / zoom_, (device.y() - origin.y()) / zoom_};
}

QRectF TqdrDesignWorkspace::PageRect(const TqdrComponent* c) const {
  double x = 0, y = 0;
  // Adds Left/Top up the parent chain and stops at the page. A view at top 12 in a band at top 100
  // therefore lies at y 112 in page coordinates.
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
  // Three device pixels of slack lets zero-width or zero-height lines be hit.
  const double slack = 3 / zoom_;  // lines have no width or no height
  // Later objects are painted later and so lie on top; searching backwards hits the topmost view
  // first.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    TqdrView* v = (*it)->AsView();
    if (!v) continue;
    const QRectF r = PageRect(v).adjusted(-slack, -slack, slack, slack);
    if (r.contains(pt)) return v;
  }
  // When no view is hit, the band under y is returned, or whatever BandAt gives.
  return BandAt(page, pt.y());
}

std::vector<TqdrBand*> TqdrDesignWorkspace::BandsAt(QPointF pt) const {
  std::vector<TqdrBand*> found;
  const std::vector<TqdrBand*> bands = BandsOf(Page());
  for (auto it = bands.rbegin(); it != bands.rend(); ++it) {
    TqdrBand* b = *it;
    // A vertical band is tested by its x extent and a horizontal band by its y extent.
    const bool inside = b->Vertical() ? pt.x() >= b->Left() && pt.x() < b->Left() + b->Width()
                                      : pt.y() >= b->Top() && pt.y() < b->Top() + b->Height();
    if (inside) found.push_back(b);
  }
  // Horizontal bands before vertical ones, as ObjectAt finds them.
  std::stable_partition(found.begin(), found.end(), [](TqdrBand* b) { return !b->Vertical(); });
  return found;
}

TqdrComponent* TqdrDesignWorkspace::ClickTarget(QPointF device) const {
  const QPointF pt = ToPage(device);
  TqdrComponent* hit = ObjectAt(pt);
  if (hit && hit->AsView()) return hit;
  if (TqdrBand* labelled = LabelAt(device)) return labelled;
  const std::vector<TqdrBand*> bands = BandsAt(pt);
  if (bands.empty()) return nullptr;
  const auto sel = doc_.Selection();
  // Repeated clicks cycle through overlapping bands: with bands [A, B] and A selected the click
  // gives B, and with B selected it wraps to A.
  if (sel.size() == 1) {
    const auto at = std::find(bands.begin(), bands.end(), sel[0]);
    if (at != bands.end()) return *(at + 1 == bands.end() ? bands.begin() : at + 1);
  }
  return bands.front();
}

int TqdrDesignWorkspace::HandleAt(QPointF device, TqdrComponent** object) const {
  for (TqdrComponent* c : doc_.Selection()) {
    if (!(c->AsView() || c->AsBand())) continue;
    const std::array<QPointF, 8> points = HandlePoints(DeviceRect(c));
    for (int i = 0; i < 8; ++i) {
      // A band changes only its height, so only handle 5 (bottom middle) is offered for it.
      if (c->AsBand() && i != 5) continue;  // a band changes only its height
      if (std::abs(device.x() - points[i].x()) <= kHandle &&
          std::abs(device.y() - points[i].y()) <= kHandle) {
        *object = c;
        // The first selected object with a handle within kHandle of the point wins; the handle
        // object is returned through `object`.
        return i;
      }
    }
  }
  return -1;
}

QRectF TqdrDesignWorkspace::PrintableRect() const {
  report::TqdrReportPage* page = Page();
  if (!page) return {};
  // The rect lies in page coordinates with its origin at the printable corner, which is where
  // guides and the grid are measured from.
  return {0, 0, PrintableWidth(*page),
          (page->PaperHeight() - page->TopMargin() - page->BottomMargin()) * report::qr01cm};
}

bool TqdrDesignWorkspace::GuideAt(QPointF device, bool& horizontal, int& index) const {
  report::TqdrReportPage* page = Page();
  if (!page) return false;
  const QPointF pt = ToPage(device);
  const QRectF area = PrintableRect();
  const double slack = kGuideHit / zoom_;
  // Horizontal guides are tested first, so where two guides cross the horizontal one is taken. NaN
  // positions never pass the `<=` test.
  for (const bool h : {true, false}) {
    const std::vector<double> guides = GuidePositions(h ? *page->HGuides() : *page->VGuides());
    for (size_t i = 0; i < guides.size(); ++i) {
      // A guide is hit only beside its drawn length, that is within the printable area along it.
      const bool near = h ? std::abs(pt.y() - guides[i]) <= slack && pt.x() >= area.left() &&
                                pt.x() <= area.right()
                          : std::abs(pt.x() - guides[i]) <= slack && pt.y() >= area.top() &&
                                pt.y() <= area.bottom();
      if (!near) continue;
      horizontal = h;
      index = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

double TqdrDesignWorkspace::Snap(double v) const {
  if (!snap_) return v;
  const double step = GridStep(units_);
  // The value is rounded to the nearest grid multiple: with a step of 8, 13 gives 2 × 8 = 16.
  return std::round(v / step) * step;
}

double TqdrDesignWorkspace::SnapEdge(double v, bool x) const {
  if (report::TqdrReportPage* page = Page()) {
    bool snapped = false;
    // A vertical guide holds an x position, so x edges are compared with VGuides; a guide within
    // reach beats the grid.
    const double g = SnapToGuide(v, GuidePositions(x ? *page->VGuides() : *page->HGuides()),
                                 kGuideSnap / zoom_, snapped);
    if (snapped) return g;
  }
  return Snap(v);
}

QPointF TqdrDesignWorkspace::MoveDelta() const {
  const auto sel = doc_.Selection();
  report::TqdrReportPage* page = Page();
  if (sel.empty() || !page) return {};
  QRectF box;
  // The first rectangle starts the box, since uniting with a null box is skipped.
  for (TqdrComponent* c : sel) box = box.isNull() ? PageRect(c) : box.united(PageRect(c));
  const QRectF first = PageRect(sel[0]);
  const double rawX = currentPage_.x() - pressPage_.x(), rawY = currentPage_.y() - pressPage_.y();
  // An axis the pointer has not left (by half a grid step) keeps its
  // position: a sideways drag does not pull an object off its row.
  const double half = snap_ ? GridStep(units_) / 2 : 0;
  // The first selected object's left edge lands on the grid, and the others move by the same
  // amount, keeping their offsets from it.
  double dx = std::abs(rawX) < half ? 0 : Snap(first.left() + rawX) - first.left();
  double dy = std::abs(rawY) < half ? 0 : Snap(first.top() + rawY) - first.top();
  // A guide near an edge of the moved box wins over the grid.
  const double within = kGuideSnap / zoom_;
  bool snapped = false;
  const std::vector<double> vertical = GuidePositions(*page->VGuides());
  // The first edge (left, then right) that comes near a guide decides dx; SnapToGuide resets
  // `snapped` on each call.
  for (const double edge : {box.left(), box.right()}) {
    const double g = SnapToGuide(edge + rawX, vertical, within, snapped);
    if (snapped) {
      dx = g - edge;
      break;
    }
  }
  const std::vector<double> horizontal = GuidePositions(*page->HGuides());
  for (const double edge : {box.top(), box.bottom()}) {
    const double g = SnapToGuide(edge + rawY, horizontal, within, snapped);
    if (snapped) {
      dy = g - edge;
      break;
    }
  }
  // Bands move along their run only: a vertical band across the page.
  if (sel[0]->AsBand() && sel[0]->AsBand()->Vertical())
    dy = 0;
  else if (sel[0]->AsBand())
    dx = 0;
  return {dx, dy};
}

QRectF TqdrDesignWorkspace::DraggedBox() const {
  const auto sel = doc_.Selection();
  if (sel.empty()) return {};
  QRectF box;
  for (TqdrComponent* c : sel) box = box.isNull() ? PageRect(c) : box.united(PageRect(c));
  return box.translated(MoveDelta());
}

QRectF TqdrDesignWorkspace::ResizedRect() const {
  if (!handleObject_) return {};
  const QRectF r = PageRect(handleObject_);
  const double dx = currentPage_.x() - pressPage_.x(), dy = currentPage_.y() - pressPage_.y();
  QRectF n = r;
  // Each handle moves the edges it touches: 0, 6 and 7 the left; 2, 3 and 4 the right; 0, 1 and 2
  // the top; 4, 5 and 6 the bottom. Each moved edge snaps to a guide or the grid.
  if (handle_ == 0 || handle_ == 6 || handle_ == 7) n.setLeft(SnapEdge(r.left() + dx, true));
  if (handle_ == 2 || handle_ == 3 || handle_ == 4) n.setRight(SnapEdge(r.right() + dx, true));
  if (handle_ == 0 || handle_ == 1 || handle_ == 2) n.setTop(SnapEdge(r.top() + dy, false));
  if (handle_ == 4 || handle_ == 5 || handle_ == 6) n.setBottom(SnapEdge(r.bottom() + dy, false));
  return n;
}

QRectF TqdrDesignWorkspace::ResizedRect(const TqdrComponent* c) const {
  if (!handleObject_) return PageRect(c);
  // The other selected objects take the handle object's edge changes; a horizontal change applied
  // to a band is ignored.
  const QRectF from = PageRect(handleObject_), to = ResizedRect();
  const QRectF r = PageRect(c);
  if (c->AsBand())
    return {r.left(), r.top(), r.width(), std::max(0.0, r.height() + to.bottom() - from.bottom())};
  return QRectF(QPointF(r.left() + to.left() - from.left(), r.top() + to.top() - from.top()),
                QPointF(r.right() + to.right() - from.right(),
                        r.bottom() + to.bottom() - from.bottom()))
      .normalized();
}

std::vector<double> TqdrDesignWorkspace::AlignmentLines(bool vertical) const {
  std::vector<double> lines;
  report::TqdrReportPage* page = Page();
  if (!page || drag_ != Drag::Move || !moved_) return lines;
  const auto sel = doc_.Selection();
  const QRectF box = DraggedBox();
  // The dragged box's two edges and its centre are compared with each unselected view's. Any pair
  // within half a pixel adds that view's line, and each position is added once.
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
  // Grid dots are skipped when they would lie under 4 device pixels apart.
  if (!showGrid_ || step * zoom_ < 4) return;
  const double w = PrintableWidth(*page);
  const double h =
      (page->PaperHeight() - page->TopMargin() - page->BottomMargin()) * report::qr01cm;
  p.setPen(QPen(QColor(190, 190, 200), 1));
  for (double y = 0; y <= h; y += step)
    for (double x = 0; x <= w; x += step) p.drawPoint(ToDevice(x, y));
}

void TqdrDesignWorkspace::PaintBands(QPainter& p, report::TqdrReportPage* page) const {
  QFont label = font();
  label.setPointSizeF(7.5);
  p.setFont(label);
  for (TqdrBand* b : BandsOf(page)) {
    const QRectF r = BandStripRect(b);
    // A vertical band is filled translucently so the horizontal bands it crosses still show
    // through.
    p.fillRect(r, b->Vertical() ? QColor(236, 246, 236, 150) : QColor(244, 244, 250));
    p.setPen(QPen(QColor(150, 150, 180), 1, Qt::DotLine));
    if (b->Vertical()) {
      p.drawLine(r.topLeft(), r.bottomLeft());
      p.drawLine(r.topRight(), r.bottomRight());
    } else {
      p.drawLine(r.topLeft(), r.topRight());
      p.drawLine(r.bottomLeft(), r.bottomRight());
    }
  }
}

bool TqdrDesignWorkspace::LabelCovered(const TqdrBand* band) const {
  const QRectF label = BandLabelRect(band);
  report::TqdrReportPage* page = Page();
  if (!page) return false;
  for (TqdrComponent* c : page->AllObjects())
    if (c->AsView() && DeviceRect(c).intersects(label)) return true;
  return false;
}

void TqdrDesignWorkspace::PaintBandLabels(QPainter& p, report::TqdrReportPage* page,
                                          bool free) const {
  p.setFont(LabelFont());
  for (TqdrBand* b : BandsOf(page)) {
    // With free false, only covered labels are painted, before the views, which then draw over
    // them. With free true, only uncovered labels are painted, after the views.
    if (LabelCovered(b) == free) continue;
    const QRectF tab = BandLabelRect(b);
    p.fillRect(tab, QColor(210, 214, 236, 220));
    p.setPen(QColor(40, 40, 90));
    p.drawText(tab, Qt::AlignCenter, QString::fromStdString(BandLabel(*b)));
  }
}

QFont TqdrDesignWorkspace::LabelFont() const {
  QFont label = font();
  label.setPointSizeF(7.5);
  return label;
}

TqdrBand* TqdrDesignWorkspace::LabelAt(QPointF device) const {
  report::TqdrReportPage* page = Page();
  if (!page) return nullptr;
  // The label painted last (topmost) wins.
  const std::vector<TqdrBand*> bands = BandsOf(page);
  for (auto it = bands.rbegin(); it != bands.rend(); ++it)
    if (BandLabelRect(*it).contains(device)) return *it;
  return nullptr;
}

QRectF TqdrDesignWorkspace::BandStripRect(const TqdrBand* band) const {
  // A vertical band's strip runs the full printable height, whatever its own Top and Height hold.
  if (!band->Vertical()) return DeviceRect(band);
  const QRectF area = PrintableRect();
  const QPointF a = ToDevice(band->Left(), area.top());
  return {a.x(), a.y(), band->Width() * zoom_, area.height() * zoom_};
}

QRectF TqdrDesignWorkspace::BandLabelRect(const TqdrBand* band) const {
  const QFontMetricsF fm(LabelFont());
  const QRectF strip = BandStripRect(band);
  const QString text = QString::fromStdString(BandLabel(*band));
  // The label is as wide as its text plus 8, but no wider than the strip, and at least 8.
  const QSizeF size(std::min(fm.horizontalAdvance(text) + 8, std::max(8.0, strip.width())),
                    fm.height() + 2);
  const QRectF corners[] = {
      {strip.topLeft(), size},
      {QPointF(strip.right() - size.width(), strip.top()), size},
      {QPointF(strip.right() - size.width(), strip.bottom() - size.height()), size},
      {QPointF(strip.left(), strip.bottom() - size.height()), size}};
  // Objects of a vertical band sit in the horizontal bands it crosses.
  std::vector<QRectF> taken;
  if (report::TqdrReportPage* page = Page())
    for (TqdrComponent* c : page->AllObjects())
      if (c->AsView() && DeviceRect(c).intersects(strip)) taken.push_back(DeviceRect(c));
  // The corners are tried top-left, top-right, bottom-right, then bottom-left; when every corner
  // touches a view, the top-left one is used.
  for (const QRectF& corner : corners)
    if (std::none_of(taken.begin(), taken.end(),
                     [&](const QRectF& r) { return r.intersects(corner); }))
      return corner;
  return corners[0];
}

void TqdrDesignWorkspace::PaintGuides(QPainter& p, report::TqdrReportPage* page) const {
  const QRectF area = PrintableRect();
  p.setPen(QPen(QColor(0, 150, 220), 1, Qt::DashLine));
  const std::vector<double> hGuides = GuidePositions(*page->HGuides());
  const std::vector<double> vGuides = GuidePositions(*page->VGuides());
  for (size_t i = 0; i < hGuides.size(); ++i) {
    // While a guide is dragged it is hidden at its old place and drawn at the pointer below.
    if (std::isnan(hGuides[i]) ||
        (drag_ == Drag::Guide && guideHorizontal_ && guideIndex_ == static_cast<int>(i) && moved_))
      continue;
    p.drawLine(ToDevice(area.left(), hGuides[i]), ToDevice(area.right(), hGuides[i]));
  }
  for (size_t i = 0; i < vGuides.size(); ++i) {
    if (std::isnan(vGuides[i]) ||
        (drag_ == Drag::Guide && !guideHorizontal_ && guideIndex_ == static_cast<int>(i) && moved_))
      continue;
    p.drawLine(ToDevice(vGuides[i], area.top()), ToDevice(vGuides[i], area.bottom()));
  }
  if (drag_ != Drag::Guide || !moved_) return;
  // The guide being dragged; outside the printable area it would be dropped.
  const bool inside = area.contains(currentPage_);
  p.setPen(QPen(inside ? QColor(0, 110, 200) : QColor(200, 60, 60), 1, Qt::DashDotLine));
  if (guideHorizontal_) {
    const double y = Snap(currentPage_.y());
    p.drawLine(ToDevice(area.left(), y), ToDevice(area.right(), y));
  } else {
    const double x = Snap(currentPage_.x());
    p.drawLine(ToDevice(x, area.top()), ToDevice(x, area.bottom()));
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
    const QPointF d = MoveDelta();
    for (TqdrComponent* c : sel) {
      // Dashed outlines show each selected object where MoveDelta would put it.
      const QRectF r = PageRect(c).translated(d);
      const QPointF a = ToDevice(r.left(), r.top());
      p.drawRect(QRectF(a.x(), a.y(), r.width() * zoom_, r.height() * zoom_));
    }
    report::TqdrReportPage* page = Page();
    const double w = PrintableWidth(*page);
    const double h =
        (page->PaperHeight() - page->TopMargin() - page->BottomMargin()) * report::qr01cm;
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
  if (drag_ == Drag::Resize && moved_ && handleObject_) {
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    for (TqdrComponent* c : sel) {
      if (!(c->AsView() || c->AsBand())) continue;
      const QRectF n = ResizedRect(c);
      const QPointF a = ToDevice(n.left(), n.top());
      p.drawRect(QRectF(a.x(), a.y(), n.width() * zoom_, n.height() * zoom_));
    }
  }
}

void TqdrDesignWorkspace::paintEvent(QPaintEvent*) {
  report::TqdrReportPage* page = Page();
  if (!page) return;
  QPainter p(this);
  // The paper is drawn at least as tall as sizeHint allows, so bands past the paper's end still
  // lie on white.
  const QRectF paper(kBorder, kBorder, page->PaperWidth() * report::qr01cm * zoom_,
                     std::max(page->PaperHeight() * report::qr01cm,
                              sizeHint().height() / zoom_ - 2.0 * kBorder / zoom_) *
                         zoom_);
  p.fillRect(paper.translated(3, 3), QColor(70, 70, 70));
  p.fillRect(paper, Qt::white);
  const QPointF m0 = ToDevice(0, 0);
  const QPointF m1 =
      ToDevice(PrintableWidth(*page),
               (page->PaperHeight() - page->TopMargin() - page->BottomMargin()) * report::qr01cm);
  p.setPen(QPen(QColor(170, 170, 170), 1, Qt::DashLine));
  p.drawRect(QRectF(m0, m1));
  PaintGrid(p, page);
  PaintBands(p, page);
  PaintBandLabels(p, page, false);
  // Objects draw themselves, as in the preview and on paper.
  for (TqdrComponent* c : page->AllObjects()) {
    TqdrView* v = c->AsView();
    if (!v) continue;
    // Designing mode is switched on before each draw.
    v->SetDesigning(true);
    const QRectF r = PageRect(v);
    const QPointF at = ToDevice(r.left(), r.top());
    p.save();
    // The offset is chosen so that the view's own AbsLeft/AbsTop scaled by zoom lands on the
    // device point computed here.
    v->Draw(p, zoom_, zoom_, at.x() - v->AbsLeft() * zoom_, at.y() - v->AbsTop() * zoom_);
    p.restore();
    if (v->AsMemo() && v->Frame()->Typ() == 0) {
      // Frameless memos get a faint outline so they can be found.
      p.setPen(QPen(QColor(200, 200, 200), 1, Qt::DotLine));
      p.setBrush(Qt::NoBrush);
      p.drawRect(DeviceRect(v));
    }
  }
  // Paint order: grid, bands, covered labels, views, free labels, guides, then selection on top.
  PaintBandLabels(p, page, true);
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
  TqdrComponent* grabbed = nullptr;
  // A press is taken, in order, as a handle of a selected object, a guide, a view or band label,
  // and otherwise an empty band area.
  const int handle = HandleAt(event->position(), &grabbed);
  if (handle >= 0) {
    drag_ = Drag::Resize;
    handle_ = handle;
    handleObject_ = grabbed;
    return;
  }
  if (GuideAt(event->position(), guideHorizontal_, guideIndex_)) {
    drag_ = Drag::Guide;
    return;
  }
  std::vector<TqdrComponent*> sel = doc_.Selection();
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  TqdrComponent* hit = ClickTarget(event->position());
  // A view, or a band by its label: selected and dragged.
  const bool onBandLabel =
      hit && hit->AsBand() && BandLabelRect(hit->AsBand()).contains(event->position());
  pressBand_ = nullptr;
  if (hit && (hit->AsView() || onBandLabel)) {
    if (shift) {
      // Shift toggles the hit object; a drag starts only when the object is selected afterwards.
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
    // An empty part of a band: a click selects the band, a drag a frame.
    pressBand_ = hit;
    if (!shift) doc_.ClearSelection();
    drag_ = Drag::Rubber;
  }
  update();
}

void TqdrDesignWorkspace::mouseMoveEvent(QMouseEvent* event) {
  if (drag_ == Drag::None) return;
  currentPage_ = ToPage(event->position());
  const QPointF d = (currentPage_ - pressPage_) * zoom_;
  // The pointer counts as moved once it has gone 2 device pixels (|dx| + |dy|) from the press;
  // until then a release is a click.
  if (std::abs(d.x()) + std::abs(d.y()) >= 2) moved_ = true;
  update();
}

void TqdrDesignWorkspace::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || drag_ == Drag::None) return;
  currentPage_ = ToPage(event->position());
  const Drag drag = drag_;
  drag_ = Drag::None;
  // Each finishing step runs only after real movement, so a plain click never moves, resizes or
  // changes a guide.
  if (moved_) {
    if (drag == Drag::Move) FinishMove();
    if (drag == Drag::Resize) FinishResize();
    if (drag == Drag::Rubber) FinishRubber();
    if (drag == Drag::Guide) FinishGuide();
  } else if (drag == Drag::Rubber && pressBand_) {
    std::vector<TqdrComponent*> sel;
    if (event->modifiers() & Qt::ShiftModifier) sel = doc_.Selection();
    // A click on an empty band area selects the band; Shift adds it to the current selection.
    if (!Selected(sel, pressBand_)) sel.push_back(pressBand_);
    doc_.Select(sel);
  }
  pressBand_ = nullptr;
  moved_ = false;
  handleObject_ = nullptr;
  updateGeometry();
  update();
}

void TqdrDesignWorkspace::FinishMove() {
  const auto sel = doc_.Selection();
  if (sel.empty()) return;
  const QPointF d = MoveDelta();
  report::TqdrReportPage* page = Page();
  // The move and the change of band happen in the same document change.
  doc_.Change(Text("dsMove"), [&] {
    MoveBy(sel, d.x(), d.y());
    DropIntoBands(sel, page);
  });
}

void TqdrDesignWorkspace::FinishResize() {
  const auto sel = doc_.Selection();
  if (!handleObject_) return;
  // Rectangles first: each change below moves the objects it is given.
  std::vector<std::pair<TqdrComponent*, QRectF>> sized;
  for (TqdrComponent* c : sel)
    if (c->AsView() || c->AsBand()) sized.emplace_back(c, ResizedRect(c));
  doc_.Change(Text("dsResize"), [&] {
    for (const auto& [c, n] : sized) {
      if (c->AsBand()) {
        c->SetHeight(n.height());
        continue;
      }
      const QRectF r = PageRect(c);
      // The new page rectangle is turned back into parent-relative values by adding the
      // page-position change to Left/Top.
      c->SetBounds(c->Left() + n.left() - r.left(), c->Top() + n.top() - r.top(), n.width(),
                   n.height());
    }
  });
}

void TqdrDesignWorkspace::FinishGuide() {
  report::TqdrReportPage* page = Page();
  if (!page) return;
  const bool inside = PrintableRect().contains(currentPage_);
  // guideIndex_ below 0 marks a new guide pulled from a ruler; an existing guide dropped outside
  // the area is removed below.
  if (!inside && guideIndex_ < 0) return;  // a new guide let go outside: none
  const double at = Snap(guideHorizontal_ ? currentPage_.y() : currentPage_.x());
  const char* what = !inside ? "dsRemoveGuide" : guideIndex_ < 0 ? "dsAddGuide" : "dsMoveGuide";
  doc_.Change(Text(what), [&] {
    if (!inside)
      RemoveGuide(*page, guideHorizontal_, guideIndex_);
    else if (guideIndex_ < 0)
      AddGuide(*page, guideHorizontal_, at);
    else
      MoveGuide(*page, guideHorizontal_, guideIndex_, at);
  });
}

void TqdrDesignWorkspace::DragNewGuide(bool horizontal, QPointF device, bool drop) {
  // The first call of a ruler drag starts a new guide; later calls only update its position.
  if (drag_ != Drag::Guide || guideIndex_ >= 0) {
    drag_ = Drag::Guide;
    guideHorizontal_ = horizontal;
    guideIndex_ = -1;
  }
  currentPage_ = ToPage(device);
  moved_ = true;
  if (drop) {
    drag_ = Drag::None;
    FinishGuide();
    moved_ = false;
  }
  update();
}

void TqdrDesignWorkspace::FinishRubber() {
  report::TqdrReportPage* page = Page();
  if (!page) return;
  const QRectF area = QRectF(pressPage_, currentPage_).normalized();
  std::vector<TqdrComponent*> sel;
  // Shift is read from the application state because this step gets no event.
  if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) sel = doc_.Selection();
  for (TqdrComponent* c : page->AllObjects())
    if (c->AsView() && area.intersects(PageRect(c).adjusted(-0.5, -0.5, 0.5, 0.5)) &&
        !Selected(sel, c))
      sel.push_back(c);
  doc_.Select(sel);
}

void TqdrDesignWorkspace::mouseDoubleClickEvent(QMouseEvent* event) {
  TqdrComponent* hit = ObjectAt(ToPage(event->position()));
  if (!(hit && hit->AsView())) {
    // The band the first click selected.
    const auto sel = doc_.Selection();
    // The first click may already have cycled to a band, so a single selected band is used instead
    // of searching again.
    hit = sel.size() == 1 && sel[0]->AsBand() ? sel[0] : ClickTarget(event->position());
  }
  if (hit && hit->AsMemo() && OnEditText) {
    drag_ = Drag::None;
    OnEditText(hit->AsView());
  } else if (hit && hit->AsBand() && OnEditBand) {
    drag_ = Drag::None;
    OnEditBand(hit->AsBand());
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
  // Shift moves by one pixel and otherwise by one grid step; Ctrl resizes instead of moving.
  const double step = (event->modifiers() & Qt::ShiftModifier) ? 1 : GridStep(units_);
  if (event->modifiers() & Qt::ControlModifier) {
    doc_.Change(Text("dsResize"), [&] { ResizeBy(sel, kx * step, ky * step); });
  } else {
    doc_.Change(Text("dsMove"), [&] { MoveBy(sel, kx * step, ky * step); });
  }
  updateGeometry();
  update();
}

void TqdrDesignWorkspace::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) {
    event->ignore();  // the scroll area scrolls
    return;
  }
  // One wheel notch is 120 units and zooms by 1.25 (two notches by 1.5625). At most 4 notches
  // count per event, and part notches are dropped.
  const int steps = event->angleDelta().y() / 120;
  if (steps != 0) SetZoom(zoom_ * std::pow(1.25, std::clamp(steps, -4, 4)));
  event->accept();
}

void TqdrDesignWorkspace::contextMenuEvent(QContextMenuEvent* event) {
  TqdrComponent* hit = ObjectAt(ToPage(event->pos()));
  // A right-click on an unselected object selects it alone first, so the menu acts on it.
  if (hit && !Selected(doc_.Selection(), hit)) doc_.Select({hit});
  if (OnContextMenu) OnContextMenu(event->globalPos());
}

void TqdrDesignWorkspace::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* data = event->mimeData();
  if (data->hasFormat(kFieldMime) || data->hasText()) event->acceptProposedAction();
}

void TqdrDesignWorkspace::dragMoveEvent(QDragMoveEvent* event) {
  event->acceptProposedAction();
}

void TqdrDesignWorkspace::dropEvent(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  std::string dataSet, field;
  if (data->hasFormat(kFieldMime)) {
    // The field payload is "dataset\nfield"; any other shape leaves both empty, and the text is
    // still dropped.
    const QStringList parts = QString::fromUtf8(data->data(kFieldMime)).split('\n');
    if (parts.size() == 2) {
      dataSet = parts[0].toStdString();
      field = parts[1].toStdString();
    }
  }
  const std::string text = data->text().toStdString();
  // A drop is taken only when it carries text and OnDropData is set.
  if (text.empty() || !OnDropData) return;
  event->acceptProposedAction();
  OnDropData(dataSet, field, text, ToPage(event->position()));
}

}  // namespace designer
