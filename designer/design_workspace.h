// The design workspace: one report page at its paper size with its margins,
// the bands as labelled strips, every object drawn by its own Draw (the code
// the preview and the printer use), the grid, the page's guides, selection
// handles, and mouse and keyboard editing. Each finished gesture is one
// change of the document.
#pragma once

#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace report {
class TqdrBand;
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
// A length of report pixels as the unit shows it: rounded to the unit's
// precision (0.01 cm, 0.001 in, 0.1 px), no trailing zeros.
QString LengthText(double pixels, TqdrUnits units);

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
  // Device rectangles of a band's strip (a vertical band's runs down the
  // printable area at its left and width) and of its label: the first of
  // the strip's top-left, top-right, bottom-right and bottom-left corners
  // that no object of the band covers (top-left when all are).
  QRectF BandStripRect(const report::TqdrBand* band) const;
  QRectF BandLabelRect(const report::TqdrBand* band) const;

  QPointF ToPage(QPointF device) const;
  // Widget position of the page's top-left paper corner.
  QPoint PaperOrigin() const { return {kBorder, kBorder}; }
  // The topmost view under a page point, else the band, else null.
  report::TqdrComponent* ObjectAt(QPointF pagePoint) const;
  // What a click at a widget point takes: a view, else a band's label, else
  // the band whose empty part it is. Where bands overlap, a click on the
  // band already selected takes the next band there, so each can be reached.
  report::TqdrComponent* ClickTarget(QPointF device) const;
  // A guide dragged out of a ruler: the draft follows `device` (workspace
  // coordinates); dropped inside the printable area it becomes a guide of
  // the page (horizontal: from the top ruler, a line at a height).
  void DragNewGuide(bool horizontal, QPointF device, bool drop);

  // Called on a double click on a memo (the form opens the text editor).
  std::function<void(report::TqdrView*)> OnEditText;
  // Called on a double click on a band outside its objects (the band editor).
  std::function<void(report::TqdrBand*)> OnEditBand;
  // Called when a field (dataset and field name) or a text from the data tree
  // is dropped at a page point.
  std::function<void(const std::string& dataSet, const std::string& field, const std::string& text,
                     QPointF pagePoint)>
      OnDropData;
  // Called after the zoom changed (rulers follow it).
  std::function<void()> OnZoomed;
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
  // Ctrl+wheel zooms; the plain wheel scrolls the page.
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  static constexpr int kBorder = 24;
  enum class Drag { None, Move, Resize, Rubber, Guide };

  report::TqdrReportPage* Page() const;
  QRectF DeviceRect(const report::TqdrComponent* c) const;
  QRectF PageRect(const report::TqdrComponent* c) const;  // page coordinates
  // The handle of a selected object under a point (-1: none) and its object.
  int HandleAt(QPointF device, report::TqdrComponent** object) const;
  // The guide under a point: false when none.
  bool GuideAt(QPointF device, bool& horizontal, int& index) const;
  QRectF PrintableRect() const;  // page coordinates
  double Snap(double v) const;
  // An edge position pulled onto a guide near it, else onto the grid; `x`
  // tells whether it is a left or right edge (vertical guides apply).
  double SnapEdge(double v, bool x) const;
  // How far the selection moves for the mouse so far, snapped.
  QPointF MoveDelta() const;
  // The dragged box of the selection, page coordinates.
  QRectF DraggedBox() const;
  // The grabbed object's rectangle after the resize so far, snapped.
  QRectF ResizedRect() const;
  // A selected object's rectangle after the resize: every edge the grabbed
  // object's handle moves moves by the same amount on each of them.
  QRectF ResizedRect(const report::TqdrComponent* c) const;
  std::vector<double> AlignmentLines(bool vertical) const;
  void FinishMove();
  void FinishResize();
  void FinishRubber();
  void FinishGuide();
  void PaintBands(QPainter& p, report::TqdrReportPage* page) const;
  // Labels go in a corner the objects leave free, over the objects; a label
  // with no free corner goes under them (`free` picks which are painted).
  void PaintBandLabels(QPainter& p, report::TqdrReportPage* page, bool free) const;
  bool LabelCovered(const report::TqdrBand* band) const;
  QFont LabelFont() const;
  report::TqdrBand* LabelAt(QPointF device) const;
  // Bands whose strip holds a page point, the topmost first.
  std::vector<report::TqdrBand*> BandsAt(QPointF pagePoint) const;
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
  report::TqdrComponent* handleObject_ = nullptr;  // while resizing
  bool guideHorizontal_ = false;
  int guideIndex_ = -1;  // the guide dragged; -1: a new one
  bool moved_ = false;
  report::TqdrComponent* pressBand_ = nullptr;  // an empty part of it was pressed
};

}  // namespace designer
