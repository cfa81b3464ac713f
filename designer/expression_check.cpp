// Memo expressions checked by the report's own lookup and compiler.
#include "designer/expression_check.h"

#include <algorithm>
#include <vector>

#include "core/text_util.h"
#include "designer/data_tree.h"
#include "report/collections.h"
#include "report/dataset.h"
#include "report/expression_cache.h"
#include "report/find_expression.h"
#include "report/memo_format.h"
#include "report/report.h"
#include "report/resources.h"
#include "report/value_lookup.h"
#include "script/script.h"

namespace designer {

namespace {

// Returns an empty string when `s` holds only spaces, tabs, CR or LF; otherwise it cuts from the
// first to the last other character, so "  a b \r\n" gives "a b".
std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// `listed` is cleared first and set only on a case-insensitive name match, so callers judge by it
// and not by the returned pointer, which comes straight from the matching item.
report::TqdrDataSet* DataSetNamed(report::TqdrReport& rep, const std::string& alias, bool& listed) {
  listed = false;
  report::TqdrReportDatasets* list = rep.Datasets();
  for (int i = 0; i < list->Count(); ++i)
    if (auto* item = dynamic_cast<report::TqdrDatasetItem*>(list->Item(i)))
      if (core::EqualsNoCase(item->DataSetName(), alias)) {
        listed = true;
        return item->DataSet();
      }
  return nullptr;
}

// Alias."Field" (or Alias.Field of a listed dataset): true when it is one,
// with `error` set when the dataset lacks the field.
bool CheckField(report::TqdrReport& rep, const std::string& expr, std::string& error) {
  const size_t dot = expr.find('.');
  // No dot, or a dot at position 0 as in ".Field", means the text is not field-shaped and goes to
  // the compiler.
  if (dot == std::string::npos || dot == 0) return false;
  const std::string alias = Trimmed(expr.substr(0, dot));
  std::string field = Trimmed(expr.substr(dot + 1));
  const bool quoted = field.size() >= 2 && field.front() == '"' && field.back() == '"';
  if (quoted) field = field.substr(1, field.size() - 2);
  // A field part holding quotes, parentheses, operators or a space makes the whole text an
  // expression, so `Orders."Total"` is checked here while `a.b+1` and `Orders."Cust No"` are not.
  if (field.empty() || field.find_first_of("\"()+-*/ ") != std::string::npos) return false;
  bool listed = false;
  report::TqdrDataSet* ds = DataSetNamed(rep, alias, listed);
  // An alias not in the report's dataset list counts as a field only when the field part was
  // quoted.
  if (!listed) {
    if (!quoted) return false;  // Memo1.Left and the like: the compiler's part
    error = report::Resources().Lookup("dbFldNotFound") + " " + expr;
    return true;
  }
  const std::vector<std::string> fields = FieldsOf(ds);
  // A dataset that cannot say its fields here is answered when the report runs.
  if (!fields.empty() && std::none_of(fields.begin(), fields.end(), [&](const std::string& f) {
        return core::EqualsNoCase(f, field);
      }))
    error = report::Resources().Lookup("dbFldNotFound") + " " + expr;
  return true;
}

}  // namespace

std::string CheckMemoText(report::TqdrReport& runCopy, const std::string& text,
                          const std::string& delimiters) {
  std::string open, close;
  // Without delimiters the default "[,]" is split into the opening and closing marks.
  report::SplitExpressionDelimiters(delimiters.empty() ? "[,]" : delimiters, open, close);
  if (open.empty() || close.empty()) return {};
  // The script is prepared at most once, and only when some expression actually needs the
  // compiler.
  bool prepared = false;
  std::string error;
  // The loop ends at the first error, so only that error's text is returned.
  for (size_t at = text.find(open); at != std::string::npos && error.empty();
       at = text.find(open, at + 1)) {
    const report::FoundExpression found = report::FindExpression(text, open, close, at);
    // An end position not past `at` means no complete expression was found from here, so the
    // search stops.
    if (found.endPos <= at) break;
    std::string expr = Trimmed(found.inner);
    at = found.endPos;
    // "value #format": the value part is the expression.
    std::string valuePart;
    report::TqdrFormat suffix;
    if (report::SplitFormatSuffix(expr, valuePart, suffix)) expr = Trimmed(valuePart);
    // "TOTALPAGES#" is passed over and never compiled.
    if (core::EqualsNoCase(expr, "TOTALPAGES#")) continue;
    // Names the report answers itself skip compiling; when CheckField sets `error`, the loop
    // condition then ends the scan.
    if (expr.empty() || report::IsSystemVariable(expr) || runCopy.Variables()->IndexOf(expr) >= 0 ||
        CheckField(runCopy, expr, error))
      continue;
    if (!prepared) {
      prepared = true;
      // A script that fails to prepare makes its own error message the result.
      if (!runCopy.PrepareScript()) return runCopy.Script()->ErrorMsg();
    }
    runCopy.ExpressionCache()->Check(expr, runCopy.Script(), error);
  }
  return error;
}

}  // namespace designer
