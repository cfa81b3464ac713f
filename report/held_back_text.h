// The text a split memo still has to place. The source lines of the whole
// text stay where they are and a cursor marks the first line left, so taking
// a part copies and lays out only what that part shows. Wrapped line counts
// of the lines, kept for one wrapping width and summed from the end, give the
// height of what is left without laying it out again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace report {

class TqdrHeldBackText {
 public:
  // Splits at line breaks as a memo's text does; an empty text holds nothing.
  void Assign(std::string_view text);
  bool Empty() const { return next_ >= lines_.size(); }
  const std::vector<std::string>& Lines() const { return lines_; }
  // Index of the first line left.
  size_t Next() const { return next_; }
  // Line `index` (not before Next()) becomes the first line left, its text
  // replaced by `rest`, the part of it that did not show.
  void ResumeAt(size_t index, std::string rest);
  void TakeAll() { next_ = lines_.size(); }

  // Wrapped line counts for `width`, one per line; lines before Next() and the
  // first line left are not counted (the first may still be cut again).
  bool HasCountsFor(double width) const { return !suffix_.empty() && countsWidth_ == width; }
  void SetCounts(double width, const std::vector<uint32_t>& counts);
  // Wrapped lines of the lines after the first one left.
  uint64_t CountAfterNext() const { return next_ + 1 < suffix_.size() ? suffix_[next_ + 1] : 0; }

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
  std::vector<uint64_t> suffix_;  // suffix_[i]: wrapped lines of lines_[i..]
  double countsWidth_ = 0;
};

}  // namespace report
