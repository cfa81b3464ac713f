// Registry of export filters.
#include "engine/export_filters.h"

#include <algorithm>

#include "engine/pdf_export.h"
#include "engine/report_exports.h"

namespace engine {

namespace {
// Built once, on first use: the PDF filter comes first, then the report export entries in their
// given order, so list order here is the order of the Export menu and of quick-key lookup.
std::vector<TqdrExportFilterEntry>& Entries() {
  static std::vector<TqdrExportFilterEntry> entries = [] {
    std::vector<TqdrExportFilterEntry> e{
        {&PdfExport(), TqdrPdfExport::Description(), TqdrQuickExport::qePDF}};
    const std::vector<TqdrExportFilterEntry>& more = ReportExportEntries();
    e.insert(e.end(), more.begin(), more.end());
    return e;
  }();
  return entries;
}
}  // namespace

// A null filter is ignored. A filter already listed keeps its position and only takes the new
// description and quick key; any other filter is appended at the end.
void RegisterExportFilter(TqdrExportFilter* filter, const std::string& description,
                          TqdrQuickExport quick) {
  if (!filter) return;
  for (TqdrExportFilterEntry& e : Entries())
    if (e.filter == filter) {
      e.description = description;
      e.quick = quick;
      return;
    }
  Entries().push_back({filter, description, quick});
}

// Drops every entry holding this filter; a filter that was never registered leaves the list
// unchanged.
void UnregisterExportFilter(TqdrExportFilter* filter) {
  auto& entries = Entries();
  entries.erase(
      std::remove_if(entries.begin(), entries.end(),
                     [filter](const TqdrExportFilterEntry& e) { return e.filter == filter; }),
      entries.end());
}

const std::vector<TqdrExportFilterEntry>& ExportFilters() {
  return Entries();
}

// qeNone never selects a filter. Otherwise the first entry in list order with the key wins, so a
// later registration reusing a key stays unreachable here.
TqdrExportFilter* QuickExportFilter(TqdrQuickExport quick) {
  if (quick == TqdrQuickExport::qeNone) return nullptr;
  for (const TqdrExportFilterEntry& e : Entries())
    if (e.quick == quick) return e.filter;
  return nullptr;
}

}  // namespace engine
