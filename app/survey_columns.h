// The result columns of the statistics procedure as the main window's grid
// shows them; `survey export` writes the same columns without a grid.
#pragma once

#include <vector>

#include "grid/grid_export.h"

namespace app {

struct TSurveyColumn {
  const char* field;
  const char* title;
  bool amount = false;  // money: shown with two decimals
};

// In display order, JFFS00 first.
const std::vector<TSurveyColumn>& SurveyColumns();

// The number pattern of amount columns.
inline constexpr char kAmountFormat[] = "0.00";

// The columns for an export without a grid: widths from the texts.
std::vector<grid::TExportColumn> SurveyExportColumns();

}  // namespace app
