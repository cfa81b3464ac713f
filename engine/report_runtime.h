// The run-time parts a report owns: its prepared pages store and its band
// engine (linked to each other), created on the report's first run by the
// report services a program installs (report/services.h).
#pragma once

#include <memory>

#include "report/services.h"

namespace engine {

class TqdrEngine;
class TqdrPreviewPages;

// The report's store and engine (created on first use).
TqdrPreviewPages* PreparedPages(report::TqdrReport& report);
TqdrEngine* ReportEngine(report::TqdrReport& report);

// A report's store and engine: what the report services' newRuntime makes.
std::unique_ptr<report::TqdrReportRuntime> NewReportRuntime(report::TqdrReport& report);

// The services of a program that runs reports: this engine for every report,
// the current printer's default paper for new pages, and `windows` (null:
// none, as in the programs without windows).
report::TqdrServices ReportServices(std::shared_ptr<report::TqdrReportWindows> windows = nullptr);

}  // namespace engine
