// Batch printing: arguments, a terminal stand-in for the message boxes,
// login, statistics, preparation with progress, and output to PDF or a printer.
#include "app/batch_print.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "app/batch_session.h"
#include "app/data_module.h"
#include "app/messages.h"
#include "app/survey_print.h"
#include "core/error.h"
#include "engine/preview_pages.h"
#include "engine/print_pages.h"
#include "engine/printers.h"
#include "engine/report_runtime.h"
#include "platform/db/db_query.h"
#include "report/options.h"
#include "report/report.h"

namespace app {

// Shown on stdout for --help, and after each argument problem on stderr.
const char kBatchPrintUsage[] =
    "usage: survey print --user BADGE --password TEXT --from YYYY-MM-DD --to YYYY-MM-DD\n"
    "                    [--dept CODE] [--record BAH]\n"
    "                    (--pdf FILE | --printer NAME [--pages RANGE] [--copies N])\n"
    "  Runs the statistics for the discharge dates --from to --to (both included),\n"
    "  for one department (--dept, default all) or one record number (--record),\n"
    "  and prints one survey form per row: to a PDF file, or to a printer queue\n"
    "  (--pages like 1-5,8; --copies default 1). The print template\n"
    "  \"医院出院病人调查表(病案).qr3\" is read from the current directory, else from\n"
    "  ~/.local/share/his-survey/, else from the installed templates.\n"
    "  Exit status: 0 printed, 1 failed or nothing to print (the reason on stderr),\n"
    "  2 bad arguments.\n";

namespace {

// Sends the already prepared pages to a PDF file or to the named CUPS queue. Returns 0, or exit 1
// when the queue is not found. RunBatchPrint has already ensured that exactly one of "pdf" and
// "printer" is present and that "copies" is 1 to 999.
int PrintPrepared(report::TqdrReport& report, const std::map<std::string, std::string>& opt) {
  engine::TqdrPreviewPages* pages = engine::PreparedPages(report);
  engine::TqdrPrintSettings settings;
  // The range text, such as 1-5,8, is handed on as typed; it is not checked here.
  if (auto it = opt.find("pages"); it != opt.end()) settings.pageNumbers = it->second;
  if (auto it = opt.find("copies"); it != opt.end())
    settings.copies = std::atoi(it->second.c_str());
  engine::TqdrCustomPrinter* printer = nullptr;
  // `file` owns the PDF printer, keeping it alive through PrintPages. `printer` only points at it,
  // or at the registry's current printer.
  std::unique_ptr<engine::TqdrPrinter> file;
  if (auto it = opt.find("pdf"); it != opt.end()) {
    file = engine::TqdrPrinter::CreateFilePrinter("PDF");
    file->SetFileName(it->second);
    file->Initialize();
    printer = file.get();
  } else {
    engine::TqdrPrinters& printers = engine::Printers();
    const int index = printers.IndexOfPrinter(opt.at("printer"));
    // An unknown name gives index -1. When CUPS lists no real queue, a listed name is refused as
    // well.
    if (index < 0 || !printers.HasPhysicalPrinters())
      return BatchFail("打印机 \"" + opt.at("printer") + "\" 不存在");
    // Selecting the index makes it the printer that CurrentPrinter returns on the next line.
    printers.SelectPrinter(index);
    printer = printers.CurrentPrinter();
  }
  pages->PrintPages(*printer, settings);
  std::fprintf(stderr, "已打印 %d 页\n", pages->PageCount());
  return 0;
}

}  // namespace

// Order of work: arguments, output check, login and statistics, the form rows, the template,
// preparation, then output. Each failure returns before the later steps.
int RunBatchPrint(int argc, char** argv) {
  TBatchOptions opt;
  if (int code = ReadBatchOptions(
          argc, argv,
          {"user", "password", "from", "to", "dept", "record", "pdf", "printer", "pages", "copies"},
          {}, kBatchPrintUsage, opt);
      code >= 0)
    return code;
  TSurveySelection selection;
  if (int code = ReadBatchSelection(opt, "print", kBatchPrintUsage, selection); code >= 0)
    return code;
  if (opt.Has("pdf") == opt.Has("printer"))
    return BatchUsage("print", "give either --pdf or --printer", kBatchPrintUsage);
  // Examples: "0" fails the at-least-1 test, "1000" fails on length, "1x" fails the digit test,
  // and "007" passes as 7.
  if (auto it = opt.values.find("copies"); it != opt.values.end()) {
    const std::string& text = it->second;
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos ||
        std::atoi(text.c_str()) < 1)
      return BatchUsage("print", "--copies " + text + ": a number from 1 to 999", kBatchPrintUsage);
  }

  TBatchSession session(argc, argv);
  // Only a PDF path is checked up front. A printer name is checked in PrintPrepared, after
  // preparation.
  if (opt.Has("pdf"))
    if (int code = session.CheckOutput("print", opt.values.at("pdf")); code != 0) return code;
  try {
    platform::DbQuery statistics(DataModule().DBHis);
    if (int code = session.LoginAndRunStatistics(opt, selection, statistics); code != 0)
      return code;
    // The forms come from a query of their own: the statistics rows are let
    // go first rather than held beside a second copy through the whole run.
    statistics.Close();

    // The form rows are read through DBHis, the same connection the statistics used.
    TSurveyPrint print(DataModule().DBHis);
    print.OpenRows("", "1");
    // An empty row set and a missing template are both failures with exit 1. Both are found before
    // the template is loaded.
    if (print.qryQr3Print().RecordCount() == 0) return BatchFail(kNothingToPrintMessage);
    if (!TSurveyPrint::TemplateExists()) return BatchFail(kNoTemplateMessage);
    report::TqdrReport& report = print.QDReport();
    try {
      // A load failure reports only the general print-failed message; the exception text is not
      // shown.
      print.LoadTemplate();
    } catch (const std::exception&) {
      return BatchFail(kPrintFailedMessage);
    }
    // There is no window in this run, so the engine is put in its silent mode.
    report.EngineOptions()->SetNewSilentMode(report::TqdrSilentMode::simSilent);
    // Thousands of forms: prepared pages beyond 10 MB wait in a temporary file.
    report.EngineOptions()->SetUseFileCache(true);
    report.EngineOptions()->SetMaxMemSize(10);
    report.OnProgress = [](report::TqdrReport*, int kind, int page) {
      if (kind == report::pkPreparing && page % 100 == 0) std::fprintf(stderr, "\r第 %d 页", page);
    };
    // A false result carries the engine's collected errors before the general message.
    if (!report.Prepare(true)) return BatchFail(report.ErrorsText() + "\n" + kPrintFailedMessage);
    std::fprintf(stderr, "\r共 %d 页\n", engine::PreparedPages(report)->PageCount());
    return PrintPrepared(report, opt.values);
  } catch (const std::exception& e) {
    // This catches anything thrown while the forms are opened, prepared or printed, and reports
    // the library's message after the general one.
    return BatchFail(std::string(kPrintFailedMessage) + "\n" + core::MessageOf(e));
  }
}

}  // namespace app
