// A ruler beside the design workspace, marked in the designer's unit from
// the printable area's corner; guides are pulled out of it with the mouse.
#pragma once

#include <QWidget>
#include <functional>

#include "designer/design_workspace.h"

namespace designer {

class TqdrDesignRuler : public QWidget {
 public:
  TqdrDesignRuler(Qt::Orientation orientation, QWidget* parent = nullptr);
  // Where the printable area starts, in this ruler's coordinates, and the zoom.
  std::function<double()> Origin;
  std::function<double()> Zoom;
  std::function<TqdrUnits()> Units;
  // A press on the ruler pulls out a guide: told at each move with the
  // global position, and once more with `drop` set when the button is let go.
  std::function<void(QPoint global, bool drop)> OnGuideDrag;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Qt::Orientation orientation_;
  bool dragging_ = false;
};

}  // namespace designer
