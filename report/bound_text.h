// A memo's printing text bound once: its template split into literal and
// expression parts (the walk of ExpandExpressions), each expression with its
// format suffix read and its name binding, and the highlight condition's
// binding. Rebuilt when the template's lines or the delimiters change, so a
// script that changes a memo's text still gets its new text expanded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "report/frame.h"
#include "report/name_binding.h"

namespace report {

class TqdrMemoBinding {
 public:
  struct Part {
    std::string literal;  // a run of text (expression == false)
    bool expression = false;
    std::string value;                   // the expression without its " #" format suffix
    bool totalPages = false;             // [TOTALPAGES#]: filled in when the page count is known
    std::unique_ptr<TqdrFormat> format;  // the suffix's format; null: the memo's
    TqdrNameBinding binding;
  };

  // True when the parts were built from the lines with this stamp and these delimiters.
  bool Matches(uint64_t stamp, const std::string& delimiters) const {
    return built_ && stamp == stamp_ && delimiters == delimiters_;
  }
  void Build(const std::string& text, const std::string& delimiters, uint64_t stamp);
  // False when the opening delimiter does not occur: the text stays as it is.
  bool Expands() const { return expands_; }
  std::vector<Part>& Parts() { return parts_; }

  // The binding of the highlight condition `condition` (bound anew when it changed).
  TqdrNameBinding& ConditionBinding(const std::string& condition);
  // The slot of the memo's data field in `dataset`, found again when the
  // dataset, the field's name or the dataset's fields change.
  int DataFieldSlot(TqdrDataSet& dataset, const std::string& field);

  // Reused for the expanded text, so that no buffer is allocated per record.
  std::string buffer;

 private:
  std::vector<Part> parts_;
  std::string delimiters_;
  uint64_t stamp_ = 0;
  bool built_ = false, expands_ = false;
  std::string condition_;
  TqdrNameBinding conditionBinding_;
  TqdrDataSet* fieldDataset_ = nullptr;
  std::string field_;
  int fieldSlot_ = -1;
  uint64_t fieldStamp_ = 0;
};

}  // namespace report
