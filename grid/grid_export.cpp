// Grid export: XLSX through our streamed sheet writer (rows deflated as they
// are made), CSV written directly. Fields are resolved once; each cell is read
// from its typed column by tag, without a variant.
#include "grid/grid_export.h"

#include <algorithm>
#include <cmath>

#include "core/atomic_file.h"
#include "core/code_page.h"
#include "core/error.h"
#include "grid/cell_text.h"
#include "grid/xlsx_writer.h"
#include "platform/db/result_set.h"

namespace grid {

namespace {

using Tag = platform::DbColumn::Tag;

constexpr size_t kMaxCellChars = 32767;  // what one spreadsheet cell holds
constexpr int kWidthSampleRows = 50;

// Columns of a fixed-width font: CJK and other wide characters count two.
int DisplayColumns(std::string_view text) {
  int n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) == 0x80) continue;
    n += c >= 0xE0 ? 2 : 1;
  }
  return n;
}

// A cell's text as the workbook may hold it: valid UTF-8 without NUL, line
// breaks as LF (a CR would go out as the escape _x000D_, which not every
// reader undoes), at most one cell's length. Most texts need none of it and
// are passed through as they are.
std::string_view CellString(std::string_view text, std::string& buffer) {
  std::string valid;
  text = core::ExportText(text, valid);
  if (text.size() <= kMaxCellChars && text.find('\r') == std::string_view::npos) {
    if (text.data() != valid.data()) return text;
    buffer.swap(valid);
    return buffer;
  }
  buffer.assign(text);
  if (buffer.find('\r') != std::string::npos) {
    size_t out = 0;
    for (size_t i = 0; i < buffer.size(); ++i) {
      if (buffer[i] == '\r' && i + 1 < buffer.size() && buffer[i + 1] == '\n') continue;
      buffer[out++] = buffer[i] == '\r' ? '\n' : buffer[i];
    }
    buffer.resize(out);
  }
  if (buffer.size() > kMaxCellChars && core::Utf8Length(buffer) > kMaxCellChars)
    buffer.resize(core::Utf8Prefix(buffer, kMaxCellChars).size());
  return buffer;
}

// A CSV text field: quoted with quotes doubled, valid UTF-8 without NUL. A
// text a spreadsheet would take for a formula (or, after its leading tab or
// CR, for a number or formula) starts with an apostrophe, which spreadsheets
// show as text.
void AppendQuoted(std::string& out, std::string_view text, std::string& buffer) {
  text = core::ExportText(text, buffer);
  out.push_back('"');
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
    out.push_back('\'');
  for (char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

// Whether a number's display text reads back as that number where it stands
// bare in a CSV line: an optional minus, digits with at most one point, an
// optional exponent. INF, NAN and patterns with separators or words do not.
bool IsPlainNumber(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  const size_t first = i;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (text[i] == '.' && !point) {
      point = true;
    } else if (text[i] < '0' || text[i] > '9') {
      break;
    }
  }
  if (i == first || (point && i == first + 1)) return false;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digits) return false;
  }
  return i == text.size();
}

size_t CountQuestionMarks(std::string_view s) {
  return static_cast<size_t>(std::count(s.begin(), s.end(), '?'));
}

}  // namespace

TGridExport::TGridExport(const platform::DbResultSet& data, std::vector<TExportColumn> columns)
    : data_(data), columns_(std::move(columns)) {
  for (const TExportColumn& c : columns_) fields_.push_back(data_.FieldIndex(c.fieldName));
}

int TGridExport::RowCount() const {
  return data_.RecordCount();
}

int TGridExport::ColumnWidth(int c) const {
  const TExportColumn& column = columns_[static_cast<size_t>(c)];
  if (column.width > 0) return column.width;
  // Wrapped titles share their width over the title lines.
  int chars = (DisplayColumns(column.title) + titleLines_ - 1) / titleLines_;
  const int field = fields_[static_cast<size_t>(c)];
  if (field >= 0) {
    const platform::DbColumn& cells = data_.Column(field);
    const size_t rows = std::min<size_t>(cells.Size(), kWidthSampleRows);
    for (size_t r = 0; r < rows; ++r)
      chars = std::max(chars, DisplayColumns(CellDisplayText(cells, r, column.displayFormat)));
  }
  return std::clamp(chars * 8 + 10, 24, 600);
}

void TGridExport::SaveToXlsx(const std::string& fileName) const {
  const int rows = RowCount();
  if (rows >= TXlsxWriter::kMaxRows)
    throw core::Error("Too many rows for one worksheet: " + std::to_string(rows));
  if (columns_.size() > static_cast<size_t>(TXlsxWriter::kMaxColumns))
    throw core::Error("Too many columns for one worksheet: " + std::to_string(columns_.size()));
  core::AtomicFile file(fileName);
  TXlsxWriter sheet(file, sheetName_);
  std::vector<int> numberStyle(columns_.size(), TXlsxWriter::kGeneral);
  for (size_t c = 0; c < columns_.size(); ++c) {
    if (!columns_[c].displayFormat.empty())
      numberStyle[c] = sheet.NumberStyle(columns_[c].displayFormat);
    sheet.SetColumnWidth(static_cast<int>(c), ColumnWidth(static_cast<int>(c)));
  }
  sheet.SetFrozenRows(1);

  const int lineHeight = 20;
  std::string text;
  sheet.StartRow(lineHeight * titleLines_ + 4);
  for (size_t c = 0; c < columns_.size(); ++c)
    sheet.Text(static_cast<int>(c), CellString(columns_[c].title, text), TXlsxWriter::kHeader);
  for (int r = 0; r < rows; ++r) {
    sheet.StartRow();
    const size_t at = static_cast<size_t>(r);
    for (size_t c = 0; c < columns_.size(); ++c) {
      const int field = fields_[c];
      if (field < 0) continue;
      const platform::DbColumn& cells = data_.Column(field);
      const int col = static_cast<int>(c);
      switch (cells.TagAt(at)) {
        case Tag::Null:
          break;
        case Tag::Text:
          sheet.Text(col, CellString(cells.TextAt(at), text));
          break;
        case Tag::Integer:
        case Tag::Float:
          // An overflowed amount goes out as the text the grid shows (INF):
          // a workbook holding a non-finite number is refused as damaged.
          if (std::isfinite(cells.NumberAt(at)))
            sheet.Number(col, cells.NumberAt(at), numberStyle[c]);
          else
            sheet.Text(col, CellString(CellDisplayText(cells, at, columns_[c].displayFormat), text));
          break;
        case Tag::Date:
          // Our day numbers count from 1899-12-30 like the workbook's serial dates.
          if (std::isfinite(cells.NumberAt(at)))
            sheet.Number(col, cells.NumberAt(at), TXlsxWriter::kDate);
          break;
        case Tag::Boolean:
          sheet.Boolean(col, cells.NumberAt(at) != 0);
          break;
      }
    }
  }
  sheet.Finish();
  file.Commit();
}

void TGridExport::SaveToCsv(const std::string& fileName, TCsvEncoding encoding) const {
  core::AtomicFile file(fileName);
  const bool gbk = encoding == TCsvEncoding::ceGbk;
  if (!gbk) file.Write("\xEF\xBB\xBF", 3);
  std::string line, encoded, buffer;
  // A line goes out whole: GBK is converted a line at a time, and a
  // character it cannot hold is found by the "?" it turned into (GBK's
  // trail bytes never take the value of "?").
  auto put = [&](int row) {
    line += "\r\n";
    if (!gbk) {
      file.Write(line.data(), line.size());
    } else {
      encoded = core::Utf8ToGbk(line);
      if (CountQuestionMarks(encoded) != CountQuestionMarks(line))
        throw core::Error((row == 0 ? std::string("The titles") : "Row " + std::to_string(row)) +
                          " holds characters that GBK cannot encode; export as UTF-8 instead");
      file.Write(encoded.data(), encoded.size());
    }
    line.clear();
  };
  for (size_t c = 0; c < columns_.size(); ++c) {
    if (c) line.push_back(',');
    AppendQuoted(line, columns_[c].title, buffer);
  }
  put(0);
  const int rows = RowCount();
  for (int r = 0; r < rows; ++r) {
    const size_t at = static_cast<size_t>(r);
    for (size_t c = 0; c < columns_.size(); ++c) {
      if (c) line.push_back(',');
      const int field = fields_[c];
      if (field < 0) continue;
      const platform::DbColumn& cells = data_.Column(field);
      switch (cells.TagAt(at)) {
        case Tag::Null:
          break;
        case Tag::Text:
          AppendQuoted(line, cells.TextAt(at), buffer);
          break;
        case Tag::Integer:
        case Tag::Float: {
          // Bare only when a reader takes it back as the number; otherwise
          // (INF, a pattern with separators) it is text.
          const std::string shown = CellDisplayText(cells, at, columns_[c].displayFormat);
          if (std::isfinite(cells.NumberAt(at)) && IsPlainNumber(shown))
            line += shown;
          else
            AppendQuoted(line, shown, buffer);
          break;
        }
        case Tag::Date:
        case Tag::Boolean:
          line += CellDisplayText(cells, at, columns_[c].displayFormat);
          break;
      }
    }
    put(r + 1);
  }
  file.Commit();
}

}  // namespace grid
