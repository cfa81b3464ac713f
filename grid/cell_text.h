// The text a grid cell shows, made from the typed column without a variant:
// shared by the grid's item model and the CSV export, so the file holds what
// the clerk saw.
#pragma once

#include <cstddef>
#include <string>

namespace platform {
class DbColumn;
}

namespace grid {

// Dates in the process date format, numbers in `displayFormat` when it is not
// empty, the rest as their variant text; a null cell is empty.
std::string CellDisplayText(const platform::DbColumn& column, size_t row,
                            const std::string& displayFormat);

}  // namespace grid
