// `survey export ...`: the statistics rows of a selection written to an XLSX
// workbook or a CSV file without a window, as the grid's menu writes them.
#pragma once

namespace app {

extern const char kBatchExportUsage[];

// argv[1] is "export". Returns the process exit code: 0 written, 1 a failure
// (the system's message on stderr), 2 bad arguments.
int RunBatchExport(int argc, char** argv);

}  // namespace app
