// Stand-ins for the datasets a template names when nothing in the program
// supplies them (qdrdesign without --dataset): an empty dataset of that name
// keeps the template's references bound, so a template saved without changes
// keeps its bytes.
#pragma once

#include <memory>
#include <vector>

namespace report {
class TqdrDataSet;
class TqdrReport;
}  // namespace report

namespace designer {

// Binds every dataset name of the report that no dataset answers to a new
// empty dataset of that name; the caller keeps them while the report lives.
std::vector<std::unique_ptr<report::TqdrDataSet>> BindMissingDataSets(report::TqdrReport& report);

}  // namespace designer
