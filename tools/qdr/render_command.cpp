// qdr render and qdr pages.
#include "render_command.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>

#include "core/command_line.h"
#include "core/error.h"
#include "core/file_guards.h"
#include "engine/html_export.h"
#include "engine/pdf_export.h"
#include "engine/png_export.h"
#include "engine/preview_pages.h"
#include "engine/printers.h"
#include "engine/report_runtime.h"
#include "engine/xlsx_export.h"
#include "platform/db/db_query.h"
#include "platform/db/db_session.h"
#include "report/collections.h"
#include "report/db/query_datasets.h"
#include "report/db/query_source.h"
#include "report/db/session_connection.h"
#include "report/db_dataset.h"
#include "report/font_substitutions.h"
#include "report/options.h"
#include "report/query.h"
#include "report/report.h"

namespace qdr {

const char kRenderUsage[] =
    "usage: qdr render TEMPLATE.qr3 [--sqlite DB | --odbc CONNECTION] [--dataset NAME=SQL]...\n"
    "                  [--var NAME=VALUE]... OUTPUT\n"
    "       qdr pages IN.qp3 OUTPUT\n"
    "  OUTPUT is one of: --pdf OUT.pdf | --qp3 OUT.qp3 (render only)\n"
    "                  | --xlsx OUT.xlsx [--sheet-per-page] | --html OUT.html [--page-files]\n"
    "                  | --png DIR [--zoom Z]\n"
    "  render: each --dataset NAME=SQL becomes a dataset of that name over the rows of SQL\n"
    "  on the database (--sqlite file, or --odbc DSN or connection string), where the\n"
    "  template's own SQL datasets run too (read only: one SELECT each); --var sets a\n"
    "  report variable. The report is prepared and written as PDF, as a prepared-report\n"
    "  file, as an Excel workbook (the pages on one sheet with page breaks, or a sheet\n"
    "  per page with --sheet-per-page), as HTML (one\n"
    "  file, or --page-files: OUT-1.html ...), or as PNG pages page-1.png ... at 96 dpi\n"
    "  times --zoom (default 1).\n"
    "  pages: writes a prepared-report file in any of these forms but --qp3.\n"
    "  Exit status: 0 written, 1 the report's errors on stderr, 3 usage or file error.\n";

// Returns null when an application already exists, so the caller keeps using that one. Otherwise
// it sets QT_QPA_PLATFORM to offscreen when neither DISPLAY nor WAYLAND_DISPLAY is set; setenv
// with overwrite 0 keeps a value already present. It then creates the application and installs
// font substitutions and the engine's report services.
std::unique_ptr<QGuiApplication> MakeApplication() {
  if (QGuiApplication::instance()) return nullptr;
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // These are static because QGuiApplication keeps referring to argc and argv for its whole
  // lifetime, which outlasts this function.
  static int argc = 1;
  static char name[] = "qdr";
  static char* argv[] = {name, nullptr};
  auto app = std::make_unique<QGuiApplication>(argc, argv);
  report::InstallFontSubstitutions();
  report::InstallServices(engine::ReportServices());
  return app;
}

namespace {

// The outputs gathered from the command line. OutputProblem requires exactly one of the five paths
// to be set and checks each flag against that path.
struct Output {
  std::string pdf, qp3, png, xlsx, html;
  double zoom = 1;
  bool oneSheet = false, sheetPerPage = false, pageFiles = false;
  int Count() const {
    return !pdf.empty() + !qp3.empty() + !png.empty() + !xlsx.empty() + !html.empty();
  }
  // Returns the first non-empty path in the order pdf, qp3, png, xlsx, html. With none set, it
  // returns the empty pdf.
  const std::string& Path() const {
    for (const std::string* p : {&pdf, &qp3, &png, &xlsx, &html})
      if (!p->empty()) return *p;
    return pdf;
  }
};

// Reads an output option at args[i]; false when it is not one of them.
// `problem` says what is wrong with it.
bool ReadOutput(const std::vector<std::string>& args, size_t& i, Output& out,
                std::string& problem) {
  // The three bare flags take no value and only set their bool.
  const std::string& a = args[i];
  if (a == "--one-sheet" || a == "--sheet-per-page" || a == "--page-files") {
    (a == "--one-sheet"        ? out.oneSheet
     : a == "--sheet-per-page" ? out.sheetPerPage
                               : out.pageFiles) = true;
    return true;
  }
  // file stays null for anything but the five output options. Then only --zoom goes on to the
  // value read, and every other argument is left to the caller.
  std::string* file = a == "--pdf"    ? &out.pdf
                      : a == "--qp3"  ? &out.qp3
                      : a == "--png"  ? &out.png
                      : a == "--xlsx" ? &out.xlsx
                      : a == "--html" ? &out.html
                                      : nullptr;
  if (!file && a != "--zoom") return false;
  std::string v;
  // Returning true with a problem still marks the argument as an output option, so the caller's
  // loop stops and reports it instead of treating the argument as a template.
  problem = core::TakeOptionValue(args, i, v);
  if (!problem.empty()) return true;
  if (file) {
    if (!file->empty()) problem = a + " is given twice";
    *file = v;
    return true;
  }
  // The whole value must parse. "2" gives zoom 2, while "2x" leaves end at 'x' and "" parses
  // nothing, so both are refused. The negated range test also refuses NaN, and 25 is the largest
  // accepted value.
  char* end = nullptr;
  out.zoom = std::strtod(v.c_str(), &end);
  if (v.empty() || *end != '\0' || !(out.zoom > 0 && out.zoom <= 25))
    problem = "--zoom " + v + ": a number above 0, at most 25";
  return true;
}

// What is wrong with the outputs asked for; empty when they go together.
std::string OutputProblem(const Output& out) {
  // The checks run in order, so a count error is reported before any flag mismatch. For example,
  // --pdf a.pdf --page-files gives "--page-files goes with --html".
  if (out.Count() == 0) return "no output given";
  if (out.Count() > 1) return "give one output only";
  if ((out.oneSheet || out.sheetPerPage) && out.xlsx.empty())
    return std::string(out.oneSheet ? "--one-sheet" : "--sheet-per-page") + " goes with --xlsx";
  if (out.oneSheet && out.sheetPerPage) return "--one-sheet and --sheet-per-page exclude each other";
  if (out.pageFiles && out.html.empty()) return "--page-files goes with --html";
  // zoom defaults to 1, so an explicit "--zoom 1" passes with any output.
  if (out.zoom != 1 && out.png.empty()) return "--zoom goes with --png";
  return {};
}

// Usage errors always exit 3 and print the full render usage after the problem line; pages uses
// this too.
int Usage(std::ostream& err, const char* command, const std::string& problem) {
  err << "qdr " << command << ": " << problem << "\n" << kRenderUsage;
  return 3;
}

// Returns 1 for a report without pages or a cancelled export, 3 when saving or exporting throws,
// and 0 otherwise. qp3 is saved straight from the pages; every other form goes through the single
// export filter chosen by which path is set.
int Write(engine::TqdrPreviewPages& pages, const Output& out, std::ostream& err) {
  if (pages.PageCount() == 0) {
    err << "qdr: the report has no pages; nothing written\n";
    return 1;
  }
  try {
    if (!out.qp3.empty()) {
      pages.SaveToFile(out.qp3);
      return 0;
    }
    engine::TqdrPdfExport pdf;
    engine::TqdrXlsxExport xlsx;
    engine::TqdrHtmlExport html;
    engine::TqdrPngExport png;
    engine::TqdrExportFilter* filter = nullptr;
    std::string name;
    if (!out.pdf.empty()) {
      pdf.SetFileName(name = out.pdf);
      filter = &pdf;
    } else if (!out.xlsx.empty()) {
      xlsx.SetFileName(name = out.xlsx);
      xlsx.SetSheetPerPage(out.sheetPerPage);
      filter = &xlsx;
    } else if (!out.html.empty()) {
      html.SetFileName(name = out.html);
      html.SetFilePerPage(out.pageFiles);
      filter = &html;
    } else {
      // Creates the PNG directory if needed and exports with the base name page.png in it. The
      // resolution is 96 scaled by zoom, so --zoom 2 gives 192.
      std::filesystem::create_directories(out.png);
      png.SetFileName((std::filesystem::path(name = out.png) / "page.png").string());
      png.SetResolution(96 * out.zoom);
      filter = &png;
    }
    if (!pages.ExportTo(*filter)) {
      err << "qdr: export of " << name << " was cancelled\n";
      return 1;
    }
  } catch (const std::exception& e) {
    err << "qdr: " << core::MessageOf(e) << "\n";
    return 3;
  }
  return 0;
}

}  // namespace

// Parses arguments up to the first problem, checks their combination and refuses an output that
// clashes with the inputs. Then it binds datasets, loads and checks the template, adds datasets
// and variables, prepares the report and writes it. Exit 3 means a usage, file or database error;
// exit 1 means the report's own errors or no pages.
int RunRenderCommand(const std::vector<std::string>& args, std::ostream& err) {
  std::string templateFile, sqlite, odbc;
  std::vector<std::pair<std::string, std::string>> datasets, vars;
  Output out;
  std::string problem;
  for (size_t i = 0; i < args.size() && problem.empty(); ++i) {
    const std::string a = args[i];
    if (ReadOutput(args, i, out, problem)) continue;
    const bool pair = a == "--dataset" || a == "--var";
    if (a == "--sqlite" || a == "--odbc" || pair) {
      std::string v;
      problem = core::TakeOptionValue(args, i, v);
      if (!problem.empty()) break;
      if (a == "--sqlite") sqlite = v;
      if (a == "--odbc") odbc = v;
      if (pair) {
        // Splits at the first '=', so the SQL or value may itself contain '='. A missing '=' or an
        // empty name ("=x") is refused, but an empty value ("NAME=") is accepted.
        const size_t eq = v.find('=');
        if (eq == std::string::npos || eq == 0)
          problem = a + " " + v + ": write NAME=" + (a == "--dataset" ? "SQL" : "VALUE");
        else
          (a == "--dataset" ? datasets : vars).emplace_back(v.substr(0, eq), v.substr(eq + 1));
      }
    } else if (a.rfind("--", 0) == 0) {
      problem = "unknown option " + a;
    } else if (templateFile.empty()) {
      templateFile = a;
    } else {
      problem = "one template only: " + templateFile + ", " + a;
    }
  }
  if (problem.empty() && templateFile.empty()) problem = "no template given";
  if (problem.empty()) problem = OutputProblem(out);
  if (problem.empty() && !sqlite.empty() && !odbc.empty())
    problem = "give either --sqlite or --odbc";
  // A --dataset needs a database to run on, and --sqlite with --odbc together were refused just
  // above.
  if (problem.empty() && !datasets.empty() && sqlite.empty() && odbc.empty())
    problem = "--dataset needs a database (--sqlite or --odbc)";
  if (!problem.empty()) return Usage(err, "render", problem);
  // The output path is checked against the template and the database file before anything is
  // opened; a refusal exits 3.
  if (std::string refusal = core::OutputRefusal(
          out.Path(), {{templateFile, "the template"}, {sqlite, "the database"}});
      !refusal.empty()) {
    err << "qdr render: " << refusal << "\n";
    return 3;
  }
  // Created before the session and the report, so it is destroyed after them.
  auto app = MakeApplication();

  // Datasets exist before the template loads, so its names bind to them.
  platform::DbSession session("qdr");
  // The report keeps raw pointers to the datasets in bound and to connection. Both are declared
  // before the report, so they are destroyed after it.
  std::vector<report::TqdrQueryDataset> bound;
  try {
    bound = report::BindQueryDatasets(session, sqlite, odbc, datasets);
  } catch (const std::exception& e) {
    err << "qdr: " << core::MessageOf(e) << "\n";
    return 3;
  }
  report::TqdrSessionConnection connection(session);
  report::TqdrReport report;
  report.EngineOptions()->SetNewSilentMode(report::TqdrSilentMode::simSilent);
  // Without a database, the report gets no query connection, and any SQL dataset in the template
  // is reported just below rather than failing during preparation.
  if (session.Connected()) report.SetQueryConnection(&connection);
  try {
    if (!report.LoadFromFile(templateFile)) {
      err << "qdr: cannot open " << templateFile << "\n";
      return 3;
    }
    // Collects every TqdrQuery of the template by user name, joined as "Q1, Q2", and exits 3 when
    // there is any.
    if (!session.Connected()) {
      std::string queries;
      for (report::TqdrComponent* c : report.AllObjects())
        if (auto* q = dynamic_cast<report::TqdrQuery*>(c))
          queries += (queries.empty() ? "" : ", ") + q->UserName();
      if (!queries.empty()) {
        err << "qdr render: " << templateFile << " needs a database: its dataset " << queries
            << " runs SQL; give --sqlite DB or --odbc CONNECTION\n";
        return 3;
      }
    }
    // A template that did not load as written is not rendered as if it had.
    if (!report.Errors().empty()) {
      for (const std::string& e : report.Errors()) err << e << "\n";
      return 1;
    }
  } catch (const std::exception& e) {
    err << "qdr: " << core::MessageOf(e) << "\n";
    return 3;
  }
  // Expressions read fields of the report's own dataset list.
  for (const report::TqdrQueryDataset& b : bound)
    if (!report.Datasets()->Find(b.dataset.get())) report.Datasets()->AddDataSet(b.dataset.get());
  for (const auto& [name, value] : vars)
    report.Variables()->SetVariables(name, core::Variant(value));
  // Printed as the survey program and the designer's preview print it.
  if (report::BandWalksReportDataSet(report)) report.SetDataSet(nullptr);
  // The prepared pages are taken even when preparation fails. Any error after Prepare exits 1
  // before anything is written.
  const bool prepared = report.Prepare(true);
  engine::TqdrPreviewPages& pages = *engine::PreparedPages(report);
  if (!prepared || !report.Errors().empty()) {
    for (const std::string& e : report.Errors()) err << e << "\n";
    return 1;
  }
  const int code = Write(pages, out, err);
  session.Close();
  return code;
}

// Takes the same output options as render except --qp3. It loads a prepared-report file into the
// pages of an empty report and writes them through Write.
int RunPagesCommand(const std::vector<std::string>& args, std::ostream& err) {
  std::string input;
  Output out;
  std::string problem;
  for (size_t i = 0; i < args.size() && problem.empty(); ++i) {
    if (ReadOutput(args, i, out, problem)) continue;
    if (args[i].rfind("--", 0) == 0)
      problem = "unknown option " + args[i];
    else if (input.empty())
      input = args[i];
    else
      problem = "one prepared-report file only: " + input + ", " + args[i];
  }
  if (problem.empty() && input.empty()) problem = "no prepared-report file given";
  if (problem.empty()) problem = OutputProblem(out);
  // --qp3 is refused only after OutputProblem, so with several outputs the count error is reported
  // first.
  if (problem.empty() && !out.qp3.empty()) problem = "--qp3 is an output of render only";
  if (!problem.empty()) return Usage(err, "pages", problem);
  if (std::string refusal = core::OutputRefusal(out.Path(), {{input, "the prepared report"}});
      !refusal.empty()) {
    err << "qdr pages: " << refusal << "\n";
    return 3;
  }
  auto app = MakeApplication();
  report::TqdrReport report;
  // The report is never loaded; the prepared file fills its pages directly.
  engine::TqdrPreviewPages& pages = *engine::PreparedPages(report);
  try {
    if (!pages.LoadFromFile(input, true)) {
      err << "qdr: cannot open " << input << "\n";
      return 3;
    }
  } catch (const std::exception& e) {
    err << "qdr: " << core::MessageOf(e) << "\n";
    return 3;
  }
  return Write(pages, out, err);
}

}  // namespace qdr
