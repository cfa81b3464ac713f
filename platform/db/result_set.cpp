// Navigation and typed field access over a fetched result set.
#include "platform/db/result_set.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

#include "core/atomic_file.h"
#include "core/error.h"
#include "core/text_util.h"

namespace platform {

// DbField reads each cell through its result set at the set's current record, so one field object
// follows navigation instead of holding a value. The result set keeps one DbColumn per field and
// looks names up upper-cased, so lookup ignores case. It tracks a current row with bof and eof
// flags that First, Last, Next, Prior and MoveTo move. SortBy permutes every column by one shared
// order and then finds the current record again.
const std::string& DbField::FieldName() const {
  return set_->Field(index_).name;
}
FieldKind DbField::Kind() const {
  return set_->Field(index_).kind;
}
core::Variant DbField::Value() const {
  return set_->Value(index_);
}
bool DbField::IsNull() const {
  return set_->CellIsNull(set_->RecNo(), index_);
}
std::string DbField::AsString() const {
  return Value().ToString();
}
// Null cells and positions outside the rows give 0 without converting the variant.
int32_t DbField::AsInteger() const {
  return IsNull() ? 0 : Value().ToInt32();
}
double DbField::AsFloat() const {
  return IsNull() ? 0.0 : Value().ToDouble();
}

std::string DbField::AsBytes() const {
  if (set_->CellIsNull(set_->RecNo(), index_)) return std::string();
  const DbColumn& c = set_->Column(index_);
  const size_t row = static_cast<size_t>(set_->RecNo());
  // Text cells are copied straight from column storage; every other tag goes through the variant's
  // text form.
  if (c.TagAt(row) == DbColumn::Tag::Text) return std::string(c.TextAt(row));
  return Value().ToString();
}

void DbField::SaveToFile(const std::string& path) const {
  core::AtomicFile out(path);
  const std::string bytes = AsBytes();
  out.Write(bytes.data(), bytes.size());
  // Commit runs only after the whole value has been written.
  out.Commit();
}

DbResultSet::DbResultSet(std::vector<FieldDef> fields, std::vector<DbColumn> columns)
    : fields_(std::move(fields)), columns_(std::move(columns)) {
  // Each field gets a column even when fewer were passed, and extra columns are dropped.
  columns_.resize(fields_.size());
  for (size_t i = 0; i < fields_.size(); ++i)
    index_.emplace(core::UpperCase(fields_[i].name), static_cast<int>(i));
  // The row count is the shortest column's length, so InRange never reads past any column.
  rows_ = columns_.empty() ? 0 : static_cast<int>(columns_[0].Size());
  for (const DbColumn& c : columns_)
    if (static_cast<int>(c.Size()) < rows_)
      rows_ = static_cast<int>(c.Size());  // NEVER: same length
  First();
}

namespace {
std::vector<DbColumn> ColumnsOf(size_t fieldCount, const std::vector<core::Variant>& cells) {
  std::vector<DbColumn> columns(fieldCount);
  if (fieldCount == 0) return columns;
  // Cells beyond the last full row are ignored: 3 fields and 7 cells give 2 rows.
  const size_t rows = cells.size() / fieldCount;
  for (size_t f = 0; f < fieldCount; ++f) {
    columns[f].Reserve(rows);
    for (size_t r = 0; r < rows; ++r) columns[f].Append(cells[r * fieldCount + f]);
  }
  return columns;
}
}  // namespace

DbResultSet::DbResultSet(std::vector<FieldDef> fields, const std::vector<core::Variant>& cells)
    : DbResultSet(fields, ColumnsOf(fields.size(), cells)) {}

int DbResultSet::FieldIndex(std::string_view name) const {
  auto it = index_.find(core::UpperCase(name));
  return it == index_.end() ? -1 : it->second;
}

DbField DbResultSet::FieldByName(std::string_view name) const {
  int i = FieldIndex(name);
  if (i < 0) throw core::Error("Field '" + std::string(name) + "' not found");
  return DbField(*this, i);
}

void DbResultSet::First() {
  current_ = 0;
  bof_ = true;
  eof_ = rows_ == 0;
}

void DbResultSet::Last() {
  // On an empty set both flags end up true and the current row stays 0.
  current_ = rows_ > 0 ? rows_ - 1 : 0;
  eof_ = true;
  bof_ = rows_ == 0;
}

void DbResultSet::Next() {
  bof_ = false;
  // At the last row Next only sets eof; the current row stays on the last record.
  if (current_ + 1 < rows_)
    ++current_;
  else
    eof_ = true;
}

void DbResultSet::Prior() {
  eof_ = false;
  if (current_ > 0)
    --current_;
  else
    bof_ = true;
  // An empty set keeps eof true even after Prior.
  if (rows_ == 0) eof_ = true;
}

void DbResultSet::MoveTo(int row) {
  if (rows_ == 0) return;
  if (row < 0) row = 0;
  // Clamped into the rows: with 5 rows, MoveTo(9) lands on row 4.
  if (row >= rows_) row = rows_ - 1;
  current_ = row;
  bof_ = eof_ = false;
}

void DbResultSet::SortBy(int field, bool descending) {
  // With fewer than two rows there is no order to change.
  if (field < 0 || field >= FieldCount() || rows_ < 2) return;
  struct Key {
    int kind;  // 0 empty, 1 number, 2 text
    double number;
    uint32_t text;  // index into texts
  };
  const DbColumn& column = Column(field);
  std::vector<Key> keys(static_cast<size_t>(rows_));
  // Texts in the order a Chinese reader expects (pinyin: 男 before 女, 甲 before
  // 乙), not by their bytes; one collation key per text, so the sort compares keys.
  const QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
  std::vector<QCollatorSortKey> texts;
  for (size_t r = 0; r < keys.size(); ++r) {
    Key& k = keys[r];
    if (column.IsNull(r)) {
      k = {0, 0, 0};
    } else if (column.TagAt(r) != DbColumn::Tag::Text) {
      k = {1, column.NumberAt(r), 0};
    } else {
      const std::string_view t = column.TextAt(r);
      double v = 0;
      const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
      // Only a whole, finite parse counts as a number: "12.5" does, "12a" and "" stay text.
      if (!t.empty() && ec == std::errc() && end == t.data() + t.size() && std::isfinite(v)) {
        k = {1, v, 0};
      } else {
        // Texts that are not numbers are compared through their collation keys, stored by index.
        k = {2, 0, static_cast<uint32_t>(texts.size())};
        texts.push_back(collator.sortKey(QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()))));
      }
    }
  }
  auto less = [&keys, &texts](uint32_t a, uint32_t b) {
    const Key &x = keys[a], &y = keys[b];
    if (x.kind != y.kind) return x.kind < y.kind;
    if (x.kind == 1) return x.number < y.number;
    // Two empty cells compare equal, so the stable sort keeps their order.
    return x.kind == 2 && texts[x.text].compare(texts[y.text]) < 0;
  };
  std::vector<uint32_t> order(keys.size());
  std::iota(order.begin(), order.end(), 0u);
  // Reversing the comparison keeps equal values in their original order and puts texts first and
  // empty cells last.
  if (descending)
    std::stable_sort(order.begin(), order.end(), [&less](uint32_t a, uint32_t b) { return less(b, a); });
  else
    std::stable_sort(order.begin(), order.end(), less);
  // order[i] is the old row that now sits at position i, applied the same way to every column.
  for (DbColumn& c : columns_) c.Permute(order);
  // The current record's new position is where its old row number appears in the order.
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] == static_cast<uint32_t>(current_)) {
      current_ = static_cast<int>(i);
      break;
    }
}

}  // namespace platform
