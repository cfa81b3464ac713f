// Empty stand-in datasets for unbound names.
#include "designer/design_datasets.h"

#include <set>
#include <string>

#include "core/text_util.h"
#include "report/collections.h"
#include "report/dataset.h"
#include "report/report.h"

namespace designer {

// For each dataset name that is referenced but not bound, makes one empty user dataset, with names
// matched without regard to case. The returned vector owns these datasets. The names are looked
// for in dataset list entries, in the report and in every component.
std::vector<std::unique_ptr<report::TqdrDataSet>> BindMissingDataSets(report::TqdrReport& report) {
  std::vector<std::unique_ptr<report::TqdrDataSet>> made;
  auto standIn = [&made](const std::string& name) {
    for (const auto& d : made)
      if (core::EqualsNoCase(d->UserName(), name)) return;
    auto ds = std::make_unique<report::TqdrUserDataSet>();
    ds->SetName(name);
    ds->SetUserName(name);
    made.push_back(std::move(ds));
  };
  report::TqdrReportDatasets* list = report.Datasets();
  for (int i = 0; i < list->Count(); ++i)
    if (auto* item = dynamic_cast<report::TqdrDatasetItem*>(list->Item(i)))
      if (!item->DataSet() && !item->DataSetName().empty()) standIn(item->DataSetName());
  if (!report.DataSet() && !report.DataSetName().empty()) standIn(report.DataSetName());
  for (report::TqdrComponent* c : report.AllObjects())
    if (!c->DataSet() && !c->DataSetName().empty()) standIn(c->DataSetName());
  // When nothing was made, no name is set again.
  if (made.empty()) return made;
  // Once the new datasets exist, every unbound list entry, the report and each unbound component
  // have their own dataset name set again.
  for (int i = 0; i < list->Count(); ++i)
    if (auto* item = dynamic_cast<report::TqdrDatasetItem*>(list->Item(i)))
      if (!item->DataSet()) item->SetDataSetName(item->DataSetName());
  if (!report.DataSet()) report.SetDataSetName(report.DataSetName());
  for (report::TqdrComponent* c : report.AllObjects())
    if (!c->DataSet() && !c->DataSetName().empty()) c->SetDataSetName(c->DataSetName());
  return made;
}

}  // namespace designer
