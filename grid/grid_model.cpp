// Item model over the result set.
#include "grid/grid_model.h"

#include <QFontMetrics>

#include "grid/cell_text.h"
#include "grid/column.h"
#include "platform/db/result_set.h"

namespace grid {

// Rebuilds the model inside begin/endResetModel so attached views drop their indexes. It caches
// the row count and each column's field index; with null data every field is -1 and every cell
// reads empty.
void TGridModel::Reset(const std::vector<TColumnGv*>& columns, const platform::DbResultSet* data) {
  beginResetModel();
  columns_ = columns;
  data_ = data;
  rows_ = data ? data->RecordCount() : 0;
  fields_.clear();
  for (TColumnGv* c : columns_) fields_.push_back(data ? c->FieldIndex() : -1);
  endResetModel();
}

// A flat table: only the invisible root has rows.
int TGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int TGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QString TGridModel::Text(int row, int col) const {
  // Out-of-range columns read empty rather than indexing past fields_.
  if (!data_ || col < 0 || col >= static_cast<int>(fields_.size())) return QString();
  int field = fields_[static_cast<size_t>(col)];
  // A null cell, or a row outside a set closed behind our back, reads empty.
  if (field < 0 || data_->CellIsNull(row, field)) return QString();
  // Only painted cells come here: the text is made from the typed column now.
  const platform::DbColumn& column = data_->Column(field);
  const size_t at = static_cast<size_t>(row);
  // Text cells are taken straight from their UTF-8 bytes; other tags are formatted with the
  // column's display format.
  if (column.TagAt(at) == platform::DbColumn::Tag::Text) {
    const std::string_view text = column.TextAt(at);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  }
  return QString::fromStdString(CellDisplayText(column, at, Column(col)->DisplayFormat()));
}

QVariant TGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return QVariant();
  switch (role) {
    case Qt::DisplayRole:
      return Text(index.row(), index.column());
    case Qt::ToolTipRole: {
      // The whole text where the column cuts it.
      QString text = Text(index.row(), index.column());
      const TColumnGv* column = Column(index.column());
      // Five pixels of cell padding. A 100-pixel text fits a 105-pixel column (no tooltip), but a
      // 104-pixel one shows it.
      constexpr int kPadding = 2 * 2 + 1;
      if (QFontMetrics(column->Font()).horizontalAdvance(text) + kPadding <= column->Width())
        return QVariant();
      return text;
    }
    case Qt::TextAlignmentRole:
      // The column's horizontal alignment, always vertically centred.
      return QVariant::fromValue(Column(index.column())->Alignment() | Qt::AlignVCenter);
    default:
      return QVariant();
  }
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only horizontal captions are given, so row headers get no text from here.
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return QVariant();
  if (section < 0 || section >= static_cast<int>(columns_.size())) return QVariant();
  return QString::fromStdString(Column(section)->Title().Caption());
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Cells can be selected but not edited, since ItemIsEditable is never set.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace grid
