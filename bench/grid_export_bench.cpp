// Grid export of 100,000 statistics rows in the survey's 39 columns (22
// texts and dates, 17 numbers; codes, Chinese names, nulls): the XLSX
// workbook and the CSV file in both encodings, written to a temporary folder.
// Goal: each under 3 s.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/variant.h"
#include "grid/grid_export.h"
#include "platform/db/result_set.h"

namespace {

// Each benchmark exports this many rows of 39 columns.
constexpr int kRows = 100000;

// The field kind of one column and its export number format. An empty format leaves the exporter's
// default.
struct Shape {
  platform::FieldKind kind;
  const char* format;
};

// Column kinds in the survey's order: 22 texts (two of them dates), 10
// amounts, 7 more (texts and numbers).
std::vector<Shape> Shapes() {
  std::vector<Shape> s;
  // Columns 7 and 9 hold dates and columns 1 and 4 integers; the other 20 of the first 22 are
  // strings.
  for (int c = 0; c < 22; ++c)
    s.push_back({c == 7 || c == 9   ? platform::FieldKind::DateTime
                 : c == 1 || c == 4 ? platform::FieldKind::Integer
                                    : platform::FieldKind::String,
                 ""});
  // Columns 22 to 31 are amounts written with two decimals.
  for (int c = 0; c < 10; ++c) s.push_back({platform::FieldKind::Float, "0.00"});
  // Columns 32 and 33 are strings; columns 34 to 38 are unformatted numbers.
  for (int c = 0; c < 7; ++c)
    s.push_back({c < 2 ? platform::FieldKind::String : platform::FieldKind::Float, ""});
  return s;
}

const platform::DbResultSet& Data() {
  // The data is built once per process and shared by every benchmark and iteration, so generation
  // time is not measured.
  static const platform::DbResultSet data = [] {
    const std::vector<Shape> shapes = Shapes();
    std::vector<platform::FieldDef> fields;
    for (size_t f = 0; f < shapes.size(); ++f)
      fields.push_back({"F" + std::to_string(f), shapes[f].kind, 0});
    std::vector<core::Variant> cells;
    cells.reserve(static_cast<size_t>(kRows) * shapes.size());
    const double day = core::EncodeDate(2026, 1, 1);
    for (int r = 0; r < kRows; ++r)
      for (size_t f = 0; f < shapes.size(); ++f) {
        // Nulls fall on a diagonal, about one cell in 13. For example, row 0 field 0 is null, then
        // row 1 field 12, then row 2 field 11.
        if ((r + f) % 13 == 0) {
          cells.push_back(core::Variant::MakeNull());
          continue;
        }
        switch (shapes[f].kind) {
          case platform::FieldKind::Integer:
            cells.emplace_back(int32_t{r % 90});
            break;
          case platform::FieldKind::Float:
            // Amounts repeat every 5000 rows. For example, row 5001 gives 1 × 1.37 = 1.37.
            cells.emplace_back((r % 5000) * 1.37);
            break;
          case platform::FieldKind::DateTime:
            // Adding 0.375 of a day gives each date a time of 09:00.
            cells.push_back(core::Variant::MakeDate(day + r % 365 + 0.375));
            break;
          default:
            // Every third column holds digit-only codes such as "100005" for row 5; the rest hold
            // Chinese text.
            cells.emplace_back(f % 3 == 0 ? std::to_string(100000 + r)
                                          : "城镇职工医保" + std::to_string(f));
        }
      }
    return platform::DbResultSet(std::move(fields), cells);
  }();
  return data;
}

grid::TGridExport Export() {
  std::vector<grid::TExportColumn> columns;
  const std::vector<Shape> shapes = Shapes();
  for (size_t f = 0; f < shapes.size(); ++f)
    columns.push_back({"F" + std::to_string(f), "字段" + std::to_string(f), shapes[f].format, 80});
  return grid::TGridExport(Data(), std::move(columns));
}

void BM_ExportXlsx(benchmark::State& state) {
  core::ApplyProcessDateFormats();
  const grid::TGridExport out = Export();
  QTemporaryDir dir;
  // Each iteration overwrites the same file. The temporary folder is removed when `dir` goes out
  // of scope.
  for (auto _ : state) out.SaveToXlsx(dir.filePath("rows.xlsx").toStdString());
}
BENCHMARK(BM_ExportXlsx)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportCsv(benchmark::State& state) {
  core::ApplyProcessDateFormats();
  const grid::TGridExport out = Export();
  QTemporaryDir dir;
  // Argument 0 writes UTF-8 with a BOM; argument 1 writes GBK.
  const auto encoding = state.range(0) ? grid::TCsvEncoding::ceGbk : grid::TCsvEncoding::ceUtf8Bom;
  for (auto _ : state) out.SaveToCsv(dir.filePath("rows.csv").toStdString(), encoding);
}
BENCHMARK(BM_ExportCsv)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
