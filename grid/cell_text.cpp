// Display text of a typed cell.
#include "grid/cell_text.h"

#include "core/date_time.h"
#include "core/format_float.h"
#include "core/variant.h"
#include "platform/db/db_column.h"

namespace grid {

std::string CellDisplayText(const platform::DbColumn& column, size_t row,
                            const std::string& displayFormat) {
  // Branches on the cell's tag so that nulls, texts, dates and formatted numbers are built from
  // the column's typed accessors without making a variant.
  switch (column.TagAt(row)) {
    case platform::DbColumn::Tag::Null:
      return {};
    case platform::DbColumn::Tag::Text:
      return std::string(column.TextAt(row));
    case platform::DbColumn::Tag::Date:
      return core::DateToStr(column.NumberAt(row));
    case platform::DbColumn::Tag::Integer:
    case platform::DbColumn::Tag::Float:
      // With an empty format the number breaks out of the switch and uses the variant's text
      // instead.
      if (!displayFormat.empty()) return core::FormatFloat(displayFormat, column.NumberAt(row));
      break;
    case platform::DbColumn::Tag::Boolean:
      break;
  }
  // Reached only by Boolean cells and by numbers when no display format is given.
  return column.ValueAt(row).ToString();
}

}  // namespace grid
