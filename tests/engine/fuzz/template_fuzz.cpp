// Fuzz target for templates: any bytes are loaded as a template, prepared
// over a small dataset and exported as PDF, XLSX and HTML. Each step may
// refuse with an error; none may crash, hang or exhaust memory.
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <sstream>
#include <string>

#include "engine/html_export.h"
#include "engine/pdf_export.h"
#include "engine/preview_pages.h"
#include "engine/report_runtime.h"
#include "engine/xlsx_export.h"
#include "report/dataset.h"
#include "report/font_substitutions.h"
#include "report/options.h"
#include "report/report.h"

namespace {

// Three rows of fields N (a number) and S (a text), named "Rows".
class Rows : public report::TqdrUserDataSet {
 public:
  Rows() {
    SetName("Rows");
    SetUserName("Rows");
    SetRangeEnd(report::TqdrRangeEnd::reCount);
    SetRangeEndCount(3);
    Fields()->SetLines({"N", "S"});
    OnGetValue = [this](const std::string& field, core::Variant& v) {
      v = field == "N" ? core::Variant(int32_t{RecNo() + 1})
                       : core::Variant("行" + std::to_string(RecNo()));
    };
  }
};

struct World {
  World() {
    static int argc = 1;
    static char name[] = "template_fuzz";
    static char* argv[] = {name, nullptr};
    app = new QGuiApplication(argc, argv);
    report::InstallFontSubstitutions();
  }
  QGuiApplication* app;
  Rows rows;
  QTemporaryDir dir;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* world = new World;  // lives until the process ends
  report::TqdrReport report;
  report.EngineOptions()->SetNewSilentMode(report::TqdrSilentMode::simSilent);
  std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
  try {
    report.LoadFromStream(stream);
    if (!report.Datasets()->Find(&world->rows)) report.Datasets()->AddDataSet(&world->rows);
    if (!report.Prepare(true)) return 0;
  } catch (const std::exception&) {
    return 0;  // refused with a message: the expected outcome for damaged input
  }
  engine::TqdrPdfExport pdf;
  engine::TqdrXlsxExport xlsx;
  engine::TqdrHtmlExport html;
  for (engine::TqdrExportFilter* filter :
       {static_cast<engine::TqdrExportFilter*>(&pdf), static_cast<engine::TqdrExportFilter*>(&xlsx),
        static_cast<engine::TqdrExportFilter*>(&html)}) {
    filter->SetFileName(
        world->dir.filePath("out." + QString::fromStdString(filter->FileExtension()))
            .toStdString());
    try {
      engine::PreparedPages(report)->ExportTo(*filter);
    } catch (const std::exception&) {
    }
  }
  return 0;
}
