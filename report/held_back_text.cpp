/*
 * Holds a split memo's source lines, a cursor to the first line left, and wrapped line counts
 * summed from the end.
 */
#include "report/held_back_text.h"

#include <utility>

#include "report/persistent.h"

namespace report {

void TqdrHeldBackText::Assign(std::string_view text) {
  lines_ = SplitTextLines(text);
  suffix_.clear();
  next_ = 0;
}

void TqdrHeldBackText::ResumeAt(size_t index, std::string rest) {
  if (index >= lines_.size()) {
    TakeAll();
    return;
  }
  lines_[index] = std::move(rest);
  next_ = index;
}

void TqdrHeldBackText::SetCounts(double width, const std::vector<uint32_t>& counts) {
  suffix_.assign(lines_.size() + 1, 0);
  // Three lines, next_ 0, counts {5,2,4}: suffix_[2]=4, suffix_[1]=6; suffix_[0] stays 0.
  for (size_t i = lines_.size(); i-- > next_ + 1;)
    suffix_[i] = suffix_[i + 1] + (i < counts.size() ? counts[i] : 0);
  countsWidth_ = width;
}

}  // namespace report
