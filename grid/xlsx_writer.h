// A workbook of one sheet written as it goes: rows are turned into sheet XML
// and deflated into the zip package straight away, so memory stays the same
// however many rows there are. Texts go inline in their cells (no table of
// shared strings to keep). Only what the grid export needs: number formats,
// a bold wrapped header style, column widths, frozen rows and row heights.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace core {
class AtomicFile;
}

namespace grid {

class TXlsxWriter {
 public:
  static constexpr int kMaxRows = 1048576;  // what one sheet holds
  static constexpr int kMaxColumns = 16384;
  // Cell styles every workbook has; NumberStyle adds more.
  static constexpr int kGeneral = 0;
  static constexpr int kHeader = 1;  // bold, centred, wrapped
  static constexpr int kDate = 2;    // yyyy.mm.dd

  // Writes into `file` (the caller commits it after Finish). An empty or
  // invalid sheet name gives "Sheet1".
  TXlsxWriter(core::AtomicFile& file, const std::string& sheetName);
  ~TXlsxWriter();
  TXlsxWriter(const TXlsxWriter&) = delete;
  TXlsxWriter& operator=(const TXlsxWriter&) = delete;

  // Whether `name` may name a sheet: 1 to 31 characters, none of []:*?/\,
  // not starting or ending with an apostrophe.
  static bool ValidSheetName(std::string_view name);

  // Set up before the first row.
  int NumberStyle(const std::string& pattern);  // one style per pattern
  void SetColumnWidth(int col, int pixels);
  void SetFrozenRows(int rows);

  // Rows in order from the first; cells in column order within a row.
  // Throws core::Error past the sheet's rows or columns or when the file
  // cannot be written.
  void StartRow(int heightPixels = 0);
  void Number(int col, double value, int style = kGeneral);  // must be finite
  // Valid UTF-8 without NUL, at most a cell's length (the caller sees to it).
  void Text(int col, std::string_view text, int style = kGeneral);
  void Boolean(int col, bool value);
  void EndRow();

  // The rest of the package; the file is complete when this returns.
  void Finish();

 private:
  class Zip;
  void WriteParts();
  void BeginSheet();
  void CellStart(int col, int style, const char* type);
  void FlushSheet(bool force);

  std::unique_ptr<Zip> zip_;
  std::string sheetName_;
  std::vector<std::string> patterns_;  // style kDate + 1 + i
  std::vector<int> widths_;            // pixels per column, 0: default
  int frozenRows_ = 0;
  bool started_ = false;
  bool inRow_ = false;
  int row_ = 0;  // rows started so far
  std::string rowNumber_;
  std::vector<std::string> letters_;  // column letters, made as columns are used
  std::string xml_;                   // sheet XML not yet deflated
};

}  // namespace grid
