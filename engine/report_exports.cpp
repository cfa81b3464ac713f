// The spreadsheet, web page and image entries of the Export menu.
#include "engine/report_exports.h"

#include "engine/html_export.h"
#include "engine/png_export.h"
#include "engine/xlsx_export.h"

namespace engine {

namespace {

TqdrXlsxExport* Xlsx(bool sheetPerPage) {
  auto* filter = new TqdrXlsxExport;
  filter->SetSheetPerPage(sheetPerPage);
  return filter;
}

TqdrHtmlExport* Html(bool filePerPage) {
  auto* filter = new TqdrHtmlExport;
  filter->SetFilePerPage(filePerPage);
  return filter;
}

TqdrPngExport* Png(double dpi) {
  auto* filter = new TqdrPngExport;
  filter->SetResolution(dpi);
  return filter;
}

}  // namespace

const std::vector<TqdrExportFilterEntry>& ReportExportEntries() {
  // The filters live until the program ends, as the PDF filter does: the list
  // that holds them is never destroyed either.
  static const auto* entries = new std::vector<TqdrExportFilterEntry>{
      {Xlsx(true), TqdrXlsxExport::Description() + "（每页一个工作表）"},
      {Xlsx(false), TqdrXlsxExport::Description() + "（整个报表一个工作表）"},
      {Html(false), TqdrHtmlExport::Description()},
      {Html(true), TqdrHtmlExport::Description() + "（每页一个文件）"},
      {Png(96), TqdrPngExport::Description() + "（96 dpi）"},
      {Png(300), TqdrPngExport::Description() + "（300 dpi）"},
  };
  return *entries;
}

}  // namespace engine
