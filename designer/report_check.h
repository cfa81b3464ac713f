// The whole-report check: what would stop a run or print wrongly, each
// problem with the object it concerns, so that a click can select it. Group
// footers without their header and headers without a data band, bands lying
// on each other, objects reaching outside their band, datasets and fields
// nothing knows, and expressions that do not compile.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace report {
class TqdrReport;
}

namespace designer {

struct TqdrProblem {
  std::string object;  // the component's name
  std::string message;
};

struct TqdrCheckSources {
  // The fields of the dataset of that name; false when no dataset has it.
  // An empty list with true: a dataset whose fields cannot be told.
  std::function<bool(const std::string& dataSet, std::vector<std::string>& fields)> DataSetFields;
  // The first error of a memo's text between its delimiters, empty when sound.
  std::function<std::string(const std::string& text, const std::string& delimiters)> CheckText;
};

// Problems in the order of the pages, then the bands top to bottom.
std::vector<TqdrProblem> CheckReport(report::TqdrReport& report, const TqdrCheckSources& sources);

}  // namespace designer
