// Typed column storage of fetched result sets.
#include "platform/db/db_column.h"

#include <limits>

#include "core/error.h"

namespace platform {

// Reserves only the per-row vectors; text bytes grow as they are appended.
void DbColumn::Reserve(size_t rows) {
  tags_.reserve(rows);
  slots_.reserve(rows);
}

void DbColumn::AppendText(std::string_view bytes) {
  // TextRef holds offset and length in 32 bits, so both the cell and the column's total bytes must
  // fit in uint32. The second test is written as a subtraction so that it cannot overflow.
  constexpr size_t kLimit = std::numeric_limits<uint32_t>::max();
  if (bytes.size() > kLimit || bytes_.size() > kLimit - bytes.size())
    throw core::Error("The result set is too large: one column holds more than 4 GiB of text");
  Slot s;
  s.text = TextRef{static_cast<uint32_t>(bytes_.size()), static_cast<uint32_t>(bytes.size())};
  bytes_.append(bytes);
  Push(Tag::Text, s);
}

// Empty and Null both become null cells and dates keep their day number. Other ordinal kinds
// become 64-bit integers, and anything left is stored as its text.
void DbColumn::Append(const core::Variant& v) {
  switch (v.Type()) {
    case core::VarType::Empty:
    case core::VarType::Null:
      return AppendNull();
    case core::VarType::Boolean:
      return AppendBoolean(v.RawBool());
    case core::VarType::Date:
      return AppendDate(v.RawDouble());
    case core::VarType::Single:
    case core::VarType::Double:
    case core::VarType::Currency:
      return AppendFloat(v.ToDouble());
    case core::VarType::String:
    case core::VarType::OleStr:
      return AppendText(v.RawString());
    default:
      if (v.IsOrdinal()) return AppendInteger(v.RawInt());
      return AppendText(v.ToString());
  }
}

// Works on copies so that reading order[i] never sees an entry that has already moved; text
// offsets into bytes_ stay valid because the bytes are not touched.
void DbColumn::Permute(const std::vector<uint32_t>& order) {
  // Text cells keep their bytes where they are; only tags and slots move.
  std::vector<Tag> tags(order.size());
  std::vector<Slot> slots(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    tags[i] = tags_[order[i]];
    slots[i] = slots_[order[i]];
  }
  tags_ = std::move(tags);
  slots_ = std::move(slots);
}

double DbColumn::NumberAt(size_t row) const {
  switch (tags_[row]) {
    case Tag::Integer:
    case Tag::Boolean:
      // Booleans are stored as 0 or 1, so true reads as 1.
      return static_cast<double>(slots_[row].i);
    case Tag::Float:
    case Tag::Date:
      return slots_[row].d;
    case Tag::Null:
    case Tag::Text:
      return 0;
  }
  return 0;
}

core::Variant DbColumn::ValueAt(size_t row) const {
  const Slot& s = slots_[row];
  switch (tags_[row]) {
    case Tag::Null:
      return core::Variant::MakeNull();
    case Tag::Integer:
      // Integers that fit in 32 bits come back as a 32-bit variant and larger ones as 64-bit;
      // 3000000000, for example, stays 64-bit.
      if (s.i >= std::numeric_limits<int32_t>::min() && s.i <= std::numeric_limits<int32_t>::max())
        return core::Variant(static_cast<int32_t>(s.i));
      return core::Variant(s.i);
    case Tag::Float:
      return core::Variant(s.d);
    case Tag::Date:
      return core::Variant::MakeDate(s.d);
    case Tag::Boolean:
      return core::Variant(s.i != 0);
    case Tag::Text:
      return core::Variant(std::string_view(bytes_).substr(s.text.offset, s.text.length));
  }
  return core::Variant::MakeNull();
}

}  // namespace platform
