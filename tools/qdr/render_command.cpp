// qdr render and qdr pages.
#include "render_command.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>

#include "core/error.h"
#include "engine/html_export.h"
#include "engine/pdf_export.h"
#include "engine/png_export.h"
#include "engine/preview_pages.h"
#include "engine/report_runtime.h"
#include "engine/xlsx_export.h"
#include "platform/db/db_query.h"
#include "platform/db/db_session.h"
#include "report/collections.h"
#include "report/db/query_datasets.h"
#include "report/db/query_source.h"
#include "report/db_dataset.h"
#include "report/font_substitutions.h"
#include "report/options.h"
#include "report/report.h"

namespace qdr {

const char kRenderUsage[] =
    "usage: qdr render TEMPLATE.qr3 [--sqlite DB | --odbc CONNECTION] [--dataset NAME=SQL]...\n"
    "                  [--var NAME=VALUE]... OUTPUT\n"
    "       qdr pages IN.qp3 OUTPUT\n"
    "  OUTPUT is one of: --pdf OUT.pdf | --qp3 OUT.qp3 (render only)\n"
    "                  | --xlsx OUT.xlsx [--one-sheet] | --html OUT.html [--page-files]\n"
    "                  | --png DIR [--zoom Z]\n"
    "  render: each --dataset NAME=SQL becomes a dataset of that name over the rows of SQL\n"
    "  on the database (--sqlite file, or --odbc DSN or connection string); --var sets a\n"
    "  report variable. The report is prepared and written as PDF, as a prepared-report\n"
    "  file, as an Excel workbook (one sheet per page, or --one-sheet), as HTML (one\n"
    "  file, or --page-files: OUT-1.html ...), or as PNG pages page-1.png ... at 96 dpi\n"
    "  times --zoom (default 1).\n"
    "  pages: writes a prepared-report file in any of these forms but --qp3.\n"
    "  Exit status: 0 written, 1 the report's errors on stderr, 3 usage or file error.\n";

std::unique_ptr<QGuiApplication> MakeApplication() {
  if (QGuiApplication::instance()) return nullptr;
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "qdr";
  static char* argv[] = {name, nullptr};
  auto app = std::make_unique<QGuiApplication>(argc, argv);
  report::InstallFontSubstitutions();
  return app;
}

namespace {

struct Output {
  std::string pdf, qp3, png, xlsx, html;
  double zoom = 1;
  bool oneSheet = false, pageFiles = false;
  int Count() const {
    return !pdf.empty() + !qp3.empty() + !png.empty() + !xlsx.empty() + !html.empty();
  }
};

// Reads an output option at args[i]; false when it is not one of them.
bool ReadOutput(const std::vector<std::string>& args, size_t& i, Output& out, bool& bad) {
  const std::string& a = args[i];
  if (a == "--one-sheet" || a == "--page-files") {
    (a == "--one-sheet" ? out.oneSheet : out.pageFiles) = true;
    return true;
  }
  std::string* file = a == "--pdf"    ? &out.pdf
                      : a == "--qp3"  ? &out.qp3
                      : a == "--png"  ? &out.png
                      : a == "--xlsx" ? &out.xlsx
                      : a == "--html" ? &out.html
                                      : nullptr;
  if (!file && a != "--zoom") return false;
  if (i + 1 >= args.size()) {
    bad = true;
    return true;
  }
  const std::string& v = args[++i];
  if (file) {
    *file = v;
  } else {
    out.zoom = std::atof(v.c_str());
    bad = !(out.zoom > 0 && out.zoom <= 25);
  }
  return true;
}

// A modifier that belongs to another output is a mistake.
bool OutputConsistent(const Output& out) {
  return out.Count() == 1 && (!out.oneSheet || !out.xlsx.empty()) &&
         (!out.pageFiles || !out.html.empty()) && (out.zoom == 1 || !out.png.empty());
}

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
      xlsx.SetSheetPerPage(!out.oneSheet);
      filter = &xlsx;
    } else if (!out.html.empty()) {
      html.SetFileName(name = out.html);
      html.SetFilePerPage(out.pageFiles);
      filter = &html;
    } else {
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

int RunRenderCommand(const std::vector<std::string>& args, std::ostream& err) {
  std::string templateFile, sqlite, odbc;
  std::vector<std::pair<std::string, std::string>> datasets, vars;
  Output out;
  bool bad = false;
  for (size_t i = 0; i < args.size() && !bad; ++i) {
    const std::string& a = args[i];
    if (ReadOutput(args, i, out, bad)) continue;
    const bool pair = a == "--dataset" || a == "--var";
    if (a == "--sqlite" || a == "--odbc" || pair) {
      if (i + 1 >= args.size()) {
        bad = true;
        break;
      }
      const std::string& v = args[++i];
      if (a == "--sqlite") sqlite = v;
      if (a == "--odbc") odbc = v;
      if (pair) {
        const size_t eq = v.find('=');
        if (eq == std::string::npos || eq == 0) {
          bad = true;
          break;
        }
        (a == "--dataset" ? datasets : vars).emplace_back(v.substr(0, eq), v.substr(eq + 1));
      }
    } else if (a.rfind("--", 0) != 0 && templateFile.empty()) {
      templateFile = a;
    } else {
      bad = true;
    }
  }
  if (bad || templateFile.empty() || !OutputConsistent(out) || (!sqlite.empty() && !odbc.empty()) ||
      (!datasets.empty() && sqlite.empty() && odbc.empty())) {
    err << kRenderUsage;
    return 3;
  }
  auto app = MakeApplication();

  // Datasets exist before the template loads, so its names bind to them.
  platform::DbSession session("qdr");
  std::vector<report::TqdrQueryDataset> bound;
  try {
    bound = report::BindQueryDatasets(session, sqlite, odbc, datasets);
  } catch (const std::exception& e) {
    err << "qdr: " << core::MessageOf(e) << "\n";
    return 3;
  }
  report::TqdrReport report;
  report.EngineOptions()->SetNewSilentMode(report::TqdrSilentMode::simSilent);
  try {
    if (!report.LoadFromFile(templateFile)) {
      err << "qdr: cannot open " << templateFile << "\n";
      return 3;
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

int RunPagesCommand(const std::vector<std::string>& args, std::ostream& err) {
  std::string input;
  Output out;
  bool bad = false;
  for (size_t i = 0; i < args.size() && !bad; ++i) {
    if (ReadOutput(args, i, out, bad)) continue;
    if (args[i].rfind("--", 0) != 0 && input.empty())
      input = args[i];
    else
      bad = true;
  }
  if (bad || input.empty() || !OutputConsistent(out) || !out.qp3.empty()) {
    err << kRenderUsage;
    return 3;
  }
  auto app = MakeApplication();
  report::TqdrReport report;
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
