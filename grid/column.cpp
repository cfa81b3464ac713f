// Grid columns: defaults that follow the grid and the bound field.
#include "grid/column.h"

#include <QFontMetrics>
#include <QPalette>
#include <algorithm>

#include "core/date_time.h"
#include "grid/db_grid.h"
#include "platform/db/result_set.h"

namespace grid {

// ---- title -------------------------------------------------------------

std::string TColumnTitleGv::Caption() const {
  // Any stored caption wins. Otherwise the title uses the name of the field resolved in the grid's
  // open data set. If no field resolves, it falls back to the column's FieldName text, so an
  // unbound column still has a title.
  if (caption_) return *caption_;
  if (const platform::FieldDef* f = column_->Field()) return f->name;
  return column_->FieldName();
}

void TColumnTitleGv::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  // Changed(false) only reapplies the grid's geometry and repaints. The caption does not affect
  // which columns exist, so the model and footer sums are left alone.
  column_->Changed(false);
}

void TColumnTitleGv::SetAlignment(Qt::Alignment alignment) {
  // Only the horizontal bits are kept. For example, AlignRight | AlignVCenter is stored as
  // AlignRight.
  alignment_ = alignment & Qt::AlignHorizontal_Mask;
  column_->Changed(false);
}

QFont TColumnTitleGv::Font() const {
  if (font_) return *font_;
  // Without a font of its own, the title follows the grid's TitleFont, which itself falls back to
  // the grid's widget font.
  if (column_->Grid()) return column_->Grid()->TitleFont();
  return QFont();
}

void TColumnTitleGv::SetFont(const QFont& font) {
  font_ = font;
  // Passing true makes the grid run LayoutChanged, which also recomputes the title height through
  // LargestTitleFont.
  column_->Changed(true);  // the title height may change
}

QColor TColumnTitleGv::Color() const {
  if (color_) return *color_;
  if (column_->Grid()) return column_->Grid()->palette().color(QPalette::Button);
  // Used only for a title whose column has no grid.
  return QColor(Qt::lightGray);
}

void TColumnTitleGv::SetColor(const QColor& color) {
  color_ = color;
  column_->Changed(false);
}

void TColumnTitleGv::SetEndEllipsis(bool value) {
  endEllipsis_ = value;
  column_->Changed(false);
}

void TColumnTitleGv::SetSortMarker(TSortMarkerGv marker) {
  sortMarker_ = marker;
  column_->Changed(false);
}

void TColumnTitleGv::SetSortIndex(int index) {
  // The index is only stored here. Changed(false) repaints so a drawn marker can follow it.
  sortIndex_ = index;
  column_->Changed(false);
}

// ---- footer ------------------------------------------------------------

void TColumnFooterGv::SetValueType(TFooterValueType type) {
  valueType_ = type;
  // Changed(true) leads to SyncFooterSums, which adds or drops the grid-owned sum items that match
  // this footer's type.
  column_->Changed(true);  // sums are made per footer
}

void TColumnFooterGv::SetFieldName(std::string name) {
  // The field name is part of the sum key (operation plus field), so a rename must also pass
  // through SyncFooterSums.
  fieldName_ = std::move(name);
  column_->Changed(true);
}

void TColumnFooterGv::SetValue(std::string value) {
  // FooterText shows this value only for fvtStaticText, so no sum work is needed and a repaint
  // suffices.
  value_ = std::move(value);
  column_->Changed(false);
}

Qt::Alignment TColumnFooterGv::Alignment() const {
  // An unset footer alignment follows the column's, which follows the field kind. For example, a
  // footer under a Float column is right-aligned by default.
  return alignment_ ? *alignment_ : column_->Alignment();
}

void TColumnFooterGv::SetAlignment(Qt::Alignment alignment) {
  alignment_ = alignment & Qt::AlignHorizontal_Mask;
  column_->Changed(false);
}

QFont TColumnFooterGv::Font() const {
  if (font_) return *font_;
  // Unlike the title, a footer falls back to the grid's widget font rather than to the title font.
  if (column_->Grid()) return column_->Grid()->font();
  return QFont();
}

void TColumnFooterGv::SetFont(const QFont& font) {
  font_ = font;
  // The footer bar's height comes from CalcRowHeight with the grid font, so a footer font does not
  // call for a full relayout.
  column_->Changed(false);
}

QColor TColumnFooterGv::Color() const {
  if (color_) return *color_;
  if (column_->Grid()) return column_->Grid()->palette().color(QPalette::Button);
  return QColor(Qt::lightGray);
}

void TColumnFooterGv::SetColor(const QColor& color) {
  color_ = color;
  column_->Changed(false);
}

void TColumnFooterGv::SetWordWrap(bool value) {
  wordWrap_ = value;
  column_->Changed(false);
}

void TColumnFooterGv::SetEndEllipsis(bool value) {
  endEllipsis_ = value;
  column_->Changed(false);
}

// ---- column ------------------------------------------------------------

TColumnGv::TColumnGv(TDBGridGv* grid) : grid_(grid), title_(this) {
  // A column always has at least one footer, so the const Footer() can use footers_.front()
  // without a check.
  footers_.push_back(std::make_unique<TColumnFooterGv>(this));
}

void TColumnGv::SetFieldName(std::string name) {
  fieldName_ = std::move(name);
  Changed(true);
}

const platform::FieldDef* TColumnGv::Field() const {
  // The grid's BuildColumns sets fieldIndex_. After the data set changes, the index may lie past
  // the current fields, which is why the range is checked again here.
  if (!grid_ || fieldIndex_ < 0) return nullptr;
  const platform::DbResultSet* data = grid_->Data();
  if (!data || fieldIndex_ >= data->FieldCount()) return nullptr;
  return &data->Field(fieldIndex_);
}

TColumnFooterGv& TColumnGv::Footers(int row) {
  // A negative row maps to row 0. Asking for row 3 of a column that has one footer creates rows 1,
  // 2 and 3, each tied to this column.
  row = std::max(row, 0);
  while (static_cast<int>(footers_.size()) <= row)
    footers_.push_back(std::make_unique<TColumnFooterGv>(this));
  return *footers_[static_cast<size_t>(row)];
}

const TColumnFooterGv* TColumnGv::FooterAt(int row) const {
  // Unlike Footers, this never creates a footer, so SyncFooterSums and FooterText can read footers
  // without growing the list.
  if (row < 0 || row >= static_cast<int>(footers_.size())) return nullptr;
  return footers_[static_cast<size_t>(row)].get();
}

int TColumnGv::DisplayWidth(const platform::FieldDef& field) {
  switch (field.kind) {
    case platform::FieldKind::String:
      // A String field with a size of zero or less counts as 20 characters.
      return field.size > 0 ? field.size : 20;
    case platform::FieldKind::Integer:
      return 11;
    case platform::FieldKind::Float:
      return 10;
    case platform::FieldKind::DateTime:
      // Takes at least 10 characters, or the length of the short date pattern if that is longer; a
      // 12-character pattern gives 12.
      return std::max<int>(10, static_cast<int>(core::FormatSettings().ShortDateFormat.size()));
    case platform::FieldKind::Boolean:
      return 5;
    case platform::FieldKind::Blob:
      return 10;
  }
  // Reached only when field.kind holds a value outside the enumerators listed above.
  return 10;
}

int TColumnGv::Width() const {
  // A stored width is returned as is and no longer follows font changes.
  if (width_) return *width_;
  // For a column with no grid the width is 64 pixels.
  if (!grid_) return 64;
  const platform::FieldDef* f = Field();
  if (!f) return grid_->DefaultColWidth();
  QFontMetrics fm(Font(), grid_);
  // The width is the width of a '0' in the column font times the display width, plus 4. For
  // example, an Integer field with a 7-pixel '0' gives 7 * 11 + 4 = 81.
  return fm.horizontalAdvance(QLatin1Char('0')) * DisplayWidth(*f) + 4;
}

void TColumnGv::SetWidth(int width) {
  // A negative width is stored as 0. Once stored, WidthStored turns true and Width stops computing
  // from the field.
  width_ = std::max(width, 0);
  Changed(false);
}

void TColumnGv::SetWidthByUser(int width) {
  // Once set, the flag makes FitColumnWidthsToContent and SortByColumn leave this column's width
  // alone.
  widthByUser_ = true;
  SetWidth(width);
}

void TColumnGv::SetDisplayFormat(std::string pattern) {
  displayFormat_ = std::move(pattern);
  Changed(false);
}

void TColumnGv::SetVisible(bool visible) {
  visible_ = visible;
  // Visibility decides whether BuildColumns puts the column in the laid-out list, so the columns
  // and the model must be rebuilt.
  Changed(true);
}

Qt::Alignment TColumnGv::Alignment() const {
  if (alignment_) return *alignment_;
  // Integer and Float fields align right. Every other kind, and an unbound column, aligns left.
  if (const platform::FieldDef* f = Field())
    if (f->kind == platform::FieldKind::Integer || f->kind == platform::FieldKind::Float)
      return Qt::AlignRight;
  return Qt::AlignLeft;
}

void TColumnGv::SetAlignment(Qt::Alignment alignment) {
  alignment_ = alignment & Qt::AlignHorizontal_Mask;
  Changed(false);
}

QFont TColumnGv::Font() const {
  if (font_) return *font_;
  // Until a font is set here, the column follows later changes to the grid's font.
  if (grid_) return grid_->font();
  return QFont();
}

void TColumnGv::SetFont(const QFont& font) {
  font_ = font;
  Changed(false);
}

QColor TColumnGv::Color() const {
  if (color_) return *color_;
  // Falls back to the palette's Base role.
  if (grid_) return grid_->palette().color(QPalette::Base);
  return QColor(Qt::white);
}

void TColumnGv::SetColor(const QColor& color) {
  color_ = color;
  Changed(false);
}

void TColumnGv::SetWordWrap(bool value) {
  wordWrap_ = value;
  Changed(false);
}

void TColumnGv::SetEndEllipsis(bool value) {
  endEllipsis_ = value;
  Changed(false);
}

void TColumnGv::Changed(bool layout) const {
  // A column without a grid accepts every setting silently. With a grid, true rebuilds columns,
  // model, sums and cursor, while false only reapplies geometry.
  if (grid_) grid_->ColumnChanged(layout);
}

// ---- collection --------------------------------------------------------

TColumnGv* TDBGridColumnsGv::Add() {
  // The first Add switches the grid from columns built from fields to this collection, since
  // BuildColumns checks Count.
  items_.push_back(std::make_unique<TColumnGv>(grid_));
  if (grid_) grid_->ColumnChanged(true);
  return items_.back().get();
}

void TDBGridColumnsGv::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  // The erase destroys the column. The grid's laid-out list must therefore be rebuilt at once,
  // which the ColumnChanged(true) below does.
  items_.erase(items_.begin() + index);
  if (grid_) grid_->ColumnChanged(true);
}

void TDBGridColumnsGv::Clear() {
  items_.clear();
  if (grid_) grid_->ColumnChanged(true);
}

void TDBGridColumnsGv::Move(int from, int to) {
  // Bad or equal indices leave both the list and the grid untouched. For example, Move(0, 2) on
  // [A, B, C] takes A out to give [B, C] and inserts it at 2 to give [B, C, A].
  if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) return;
  auto item = std::move(items_[static_cast<size_t>(from)]);
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, std::move(item));
  if (grid_) grid_->ColumnChanged(true);
}

int TDBGridColumnsGv::IndexOf(const TColumnGv* column) const {
  // Compares pointers linearly. A column that is not in this collection, such as one built from
  // fields, gives -1.
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<size_t>(i)].get() == column) return i;
  return -1;
}

}  // namespace grid
