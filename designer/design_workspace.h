// The design workspace: one report page at its paper size with its margins,
// the bands as labelled strips, every object drawn by its own Draw (the code
// the preview and the printer use), the grid, the page's guides, selection
// handles, and mouse and keyboard editing. Each finished gesture is one
// change of the document.
#pragma once

#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <vector>

namespace report {
class TqdrComponent;
class TqdrReportPage;
class TqdrView;
}  // namespace report

namespace designer {

class TqdrDesignDocument;

// Length units of the settings store (section "Form.TqdrDesignerForm", key "Units").
enum class TqdrUnits { Centimetres = 0, Inches = 1, Pixels = 2 };
// Report pixels per unit, and the grid step of each unit in report pixels.
double PixelsPerUnit(TqdrUnits units);
double GridStep(TqdrUnits units);

class TqdrDesignWorkspace : public QWidget {
 public:
  explicit TqdrDesignWorkspace(TqdrDesignDocument& doc, QWidget* parent = nullptr);

  double Zoom() const { return zoom_; }
  void SetZoom(double zoom);
  TqdrUnits Units() const { return units_; }
  void SetUnits(TqdrUnits units);
  bool ShowGrid() const { return showGrid_; }
  void SetShowGrid(bool v);
  bool SnapToGrid() const { return snap_; }
  void SetSnapToGrid(bool v) { snap_ = v; }

  // Widget position of a point in page coordinates (inside the margins) and back.
  QPointF ToDevice(double x, double y) const;
  QPointF ToPage(QPointF device) const;
  // Widget position of the page's top-left paper corner.
  QPoint PaperOrigin() const { return {kBorder, kBorder}; }
  // The topmost view under a page point, else the band, else null.
  report::TqdrComponent* ObjectAt(QPointF pagePoint) const;

  // Called on a double click on a memo (the form opens the text editor).
  std::function<void(report::TqdrView*)> OnEditText;
  // Called with the global position of a right click.
  std::function<void(QPoint global)> OnContextMenu;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  static constexpr int kBorder = 24;
  enum class Drag { None, Move, Resize, Rubber };

  report::TqdrReportPage* Page() const;
  QRectF DeviceRect(const report::TqdrComponent* c) const;
  QRectF PageRect(const report::TqdrComponent* c) const;  // page coordinates
  int HandleAt(QPointF device) const;                     // -1: none
  double Snap(double v) const;
  // The dragged box of the selection, page coordinates.
  QRectF DraggedBox() const;
  std::vector<double> AlignmentLines(bool vertical) const;
  void FinishMove();
  void FinishResize();
  void FinishRubber();
  void PaintBands(QPainter& p, report::TqdrReportPage* page) const;
  void PaintGrid(QPainter& p, report::TqdrReportPage* page) const;
  void PaintGuides(QPainter& p, report::TqdrReportPage* page) const;
  void PaintSelection(QPainter& p) const;

  TqdrDesignDocument& doc_;
  double zoom_ = 1;
  TqdrUnits units_ = TqdrUnits::Centimetres;
  bool showGrid_ = true, snap_ = true;
  Drag drag_ = Drag::None;
  QPointF pressPage_, currentPage_;
  int handle_ = -1;
  bool moved_ = false;
};

}  // namespace designer
