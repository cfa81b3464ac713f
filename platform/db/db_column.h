// One fetched column kept typed: a tag and an 8-byte slot per row, the bytes
// of text and blob cells together in one buffer. A 100,000-row result then
// costs a few allocations per column instead of one per text cell; variants
// are made only for the cells that are read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/variant.h"

namespace platform {

class DbColumn {
 public:
  enum class Tag : uint8_t { Null, Integer, Float, Date, Boolean, Text };

  void Reserve(size_t rows);
  void AppendNull() { Push(Tag::Null, Slot{}); }
  void AppendInteger(int64_t v) { Push(Tag::Integer, Slot{.i = v}); }
  void AppendFloat(double v) { Push(Tag::Float, Slot{.d = v}); }
  void AppendDate(double days) { Push(Tag::Date, Slot{.d = days}); }
  void AppendBoolean(bool v) { Push(Tag::Boolean, Slot{.i = v ? 1 : 0}); }
  // Text and blob bytes alike; raises core::Error past 4 GiB in one column.
  void AppendText(std::string_view bytes);
  // Any variant, stored by its kind (strings as text, other kinds as text of their value).
  void Append(const core::Variant& v);

  size_t Size() const { return tags_.size(); }
  Tag TagAt(size_t row) const { return tags_[row]; }
  bool IsNull(size_t row) const { return tags_[row] == Tag::Null; }
  // The bytes of a Text cell; empty for other kinds.
  std::string_view TextAt(size_t row) const {
    if (tags_[row] != Tag::Text) return {};
    const Slot& s = slots_[row];
    return std::string_view(bytes_).substr(s.text.offset, s.text.length);
  }
  double NumberAt(size_t row) const;  // Integer, Float, Date, Boolean; 0 otherwise
  core::Variant ValueAt(size_t row) const;
  // Puts the rows in the order given: row i becomes the old row order[i]
  // (`order` is a permutation of 0 .. Size()-1).
  void Permute(const std::vector<uint32_t>& order);

 private:
  struct TextRef {
    uint32_t offset;
    uint32_t length;
  };
  union Slot {
    int64_t i;
    double d;
    TextRef text;
  };
  void Push(Tag tag, Slot slot) {
    tags_.push_back(tag);
    slots_.push_back(slot);
  }

  std::vector<Tag> tags_;
  std::vector<Slot> slots_;
  std::string bytes_;
};

}  // namespace platform
