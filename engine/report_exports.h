// The XLSX, HTML and PNG export filters the Export menu lists beside PDF,
// one process-wide filter for each form a user can pick: a sheet per page or
// one sheet, one web page or a file per page, and two image resolutions.
#pragma once

#include <vector>

#include "engine/export_filters.h"

namespace engine {

// The entries in menu order, their filters living until the program ends.
const std::vector<TqdrExportFilterEntry>& ReportExportEntries();

}  // namespace engine
