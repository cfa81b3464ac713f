// Export of a result set the way the grid shows it: its columns in grid order
// with their titles, as an XLSX workbook or a CSV file. Headless (no widgets),
// so the grid's right-click menu and `survey export` write the same files.
#pragma once

#include <string>
#include <vector>

namespace platform {
class DbResultSet;
}

namespace grid {

// One exported column.
struct TExportColumn {
  std::string fieldName;      // a missing field exports empty cells
  std::string title;          // the header row's text
  std::string displayFormat;  // number pattern ("0.00"); empty: general
  int width = 0;              // pixels; 0: from the title and the first rows' texts
};

enum class TCsvEncoding { ceUtf8Bom, ceGbk };

class TGridExport {
 public:
  TGridExport(const platform::DbResultSet& data, std::vector<TExportColumn> columns);

  // Lines of the header row in the workbook (the grid's title lines).
  void SetTitleLines(int lines) { titleLines_ = lines < 1 ? 1 : lines; }
  void SetSheetName(std::string name) { sheetName_ = std::move(name); }

  // Numbers as numbers in the column's pattern (an overflowed one, which a
  // workbook cannot hold, as its text INF), dates as dates shown
  // yyyy.mm.dd, texts as texts (so codes keep their leading zeros), nulls
  // blank; column widths, a frozen header row. Written to a temporary file
  // and renamed into place; throws core::Error when it cannot be written.
  void SaveToXlsx(const std::string& fileName) const;
  // RFC 4180 with CRLF line ends: the cells' display texts, texts quoted and
  // numbers and dates bare. A text that begins with =, +, -, @, tab or CR
  // starts with an apostrophe so that spreadsheets show it rather than run
  // it; a number whose text is no plain number (INF) is quoted text. Texts
  // are valid UTF-8 (damaged bytes U+FFFD, NUL dropped). UTF-8 with a byte
  // order mark, or GBK, where a character GBK cannot hold is an error rather
  // than a silent "?".
  void SaveToCsv(const std::string& fileName, TCsvEncoding encoding) const;

  int RowCount() const;
  // Pixel width of column `c` as exported.
  int ColumnWidth(int c) const;

 private:
  const platform::DbResultSet& data_;
  std::vector<TExportColumn> columns_;
  std::vector<int> fields_;  // field index per column, -1 when missing
  int titleLines_ = 1;
  std::string sheetName_;
};

}  // namespace grid
