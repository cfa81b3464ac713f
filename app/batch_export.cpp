// Batch export: options, login and statistics (shared with batch printing),
// then the grid export over the survey columns.
#include "app/batch_export.h"

#include <cstdio>
#include <string>

#include "app/batch_session.h"
#include "app/data_module.h"
#include "app/survey_columns.h"
#include "core/error.h"
#include "grid/grid_export.h"
#include "platform/db/db_query.h"

namespace app {

// Shown on stdout for --help by ReadBatchOptions, and after the problem line on stderr by
// BatchUsage.
const char kBatchExportUsage[] =
    "usage: survey export --user BADGE --password TEXT --from YYYY-MM-DD --to YYYY-MM-DD\n"
    "                     [--dept CODE] [--record BAH] (--xlsx FILE | --csv FILE [--gbk])\n"
    "  Runs the statistics for the discharge dates --from to --to (both included),\n"
    "  for one department (--dept, default all) or one record number (--record),\n"
    "  and writes the rows with the grid's columns and titles: an Excel workbook\n"
    "  (--xlsx), or a CSV file in UTF-8 with a byte order mark (--csv), in GBK\n"
    "  with --gbk. An existing file of that name is replaced only when the new\n"
    "  one is complete.\n"
    "  Exit status: 0 written, 1 failed (the reason on stderr), 2 bad arguments.\n";

int RunBatchExport(int argc, char** argv) {
  TBatchOptions opt;
  // ReadBatchOptions returns -1 when every argument was read. Any code of 0 or more (0 after
  // --help, 2 for a mistake) ends the command with that exit status. ReadBatchSelection below
  // keeps the same convention.
  if (int code = ReadBatchOptions(
          argc, argv, {"user", "password", "from", "to", "dept", "record", "xlsx", "csv"}, {"gbk"},
          kBatchExportUsage, opt);
      code >= 0)
    return code;
  TSurveySelection selection;
  if (int code = ReadBatchSelection(opt, "export", kBatchExportUsage, selection); code >= 0)
    return code;
  // Equal presence means both or neither were given, so exactly one output kind must be chosen.
  // For example, --xlsx a.xlsx --csv b.csv compares true with true and exits 2.
  if (opt.Has("xlsx") == opt.Has("csv"))
    return BatchUsage("export", "give either --xlsx or --csv", kBatchExportUsage);
  if (opt.flags.count("gbk") && !opt.Has("csv"))
    return BatchUsage("export", "--gbk goes with --csv", kBatchExportUsage);

  // The session starts only after all argument checks, so bad arguments exit 2 without a GUI
  // application or settings. CheckOutput then refuses the output path before any database work.
  TBatchSession session(argc, argv);
  if (int code = session.CheckOutput("export", opt.values.at(opt.Has("xlsx") ? "xlsx" : "csv"));
      code != 0)
    return code;
  try {
    // Declared inside the try, so the query is destroyed before the session, whose destructor
    // closes DBHis.
    platform::DbQuery statistics(DataModule().DBHis);
    if (int code = session.LoginAndRunStatistics(opt, selection, statistics); code != 0)
      return code;
    // The rows the statistics left in the query are written with the survey columns. The two title
    // lines and the sheet name are set before either save.
    grid::TGridExport out(statistics.Data(), SurveyExportColumns());
    out.SetTitleLines(2);
    out.SetSheetName("出院病人调查表");
    std::string fileName;
    if (opt.Has("xlsx")) {
      fileName = opt.values.at("xlsx");
      out.SaveToXlsx(fileName);
    } else {
      fileName = opt.values.at("csv");
      out.SaveToCsv(fileName, opt.flags.count("gbk") ? grid::TCsvEncoding::ceGbk
                                                     : grid::TCsvEncoding::ceUtf8Bom);
    }
    // The count comes from the export itself, after the file was written.
    std::fprintf(stderr, "已导出 %d 条记录到 %s\n", out.RowCount(), fileName.c_str());
    return 0;
  } catch (const std::exception& e) {
    // Failures in the query, the statistics or either save all land here as exit 1 with a prefixed
    // message.
    return BatchFail("导出失败：" + core::MessageOf(e));
  }
}

}  // namespace app
