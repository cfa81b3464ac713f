// Memo text bound once for printing.
#include "report/bound_text.h"

#include "core/text_util.h"
#include "report/dataset.h"
#include "report/find_expression.h"
#include "report/memo_format.h"

namespace report {

// Rebuilds every part from scratch. The text is split at the delimiters, and literals are kept as
// they are. Each expression has its format suffix read into value and format. When no suffix is
// found, format stays null. Delimiters and stamp are recorded last, so Matches only reports true
// after a complete build.
void TqdrMemoBinding::Build(const std::string& text, const std::string& delimiters,
                            uint64_t stamp) {
  parts_.clear();
  std::string open, close;
  SplitExpressionDelimiters(delimiters, open, close);
  std::vector<ExpressionPart> split;
  expands_ = SplitExpressionParts(text, open, close, split);
  parts_.reserve(split.size());
  for (ExpressionPart& s : split) {
    Part& part = parts_.emplace_back();
    part.expression = s.expression;
    if (!s.expression) {
      part.literal = std::move(s.text);
      continue;
    }
    auto format = std::make_unique<TqdrFormat>();
    if (SplitFormatSuffix(s.text, part.value, *format)) part.format = std::move(format);
    // The TOTALPAGES# check ignores case and is made on the value after the suffix is removed.
    part.totalPages = core::EqualsNoCase(part.value, "TOTALPAGES#");
  }
  delimiters_ = delimiters;
  stamp_ = stamp;
  built_ = true;
}

// A changed condition text drops the old binding, since that binding belongs to the old text. The
// same text keeps its binding across records.
TqdrNameBinding& TqdrMemoBinding::ConditionBinding(const std::string& condition) {
  if (condition != condition_) {
    condition_ = condition;
    conditionBinding_ = TqdrNameBinding();
  }
  return conditionBinding_;
}

// The slot is cached on three keys: dataset address, field name and the dataset's fields stamp. A
// change in any of them looks the slot up again. The first call always looks it up, because
// fieldDataset_ starts null.
int TqdrMemoBinding::DataFieldSlot(TqdrDataSet& dataset, const std::string& field) {
  if (&dataset != fieldDataset_ || dataset.FieldsStamp() != fieldStamp_ || field != field_) {
    fieldDataset_ = &dataset;
    field_ = field;
    fieldStamp_ = dataset.FieldsStamp();
    fieldSlot_ = dataset.FieldSlot(field);
  }
  return fieldSlot_;
}

}  // namespace report
