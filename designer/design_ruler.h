// A ruler beside the design workspace, marked in the designer's unit from
// the printable area's corner.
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
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Qt::Orientation orientation_;
};

}  // namespace designer
