// Streamed one-sheet workbook: sheet XML made by hand into a buffer, deflated
// into the zip package through zlib at a fast level whenever the buffer fills.
#include "grid/xlsx_writer.h"

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>

#include "core/atomic_file.h"
#include "core/error.h"
#include "core/utf8_text.h"

namespace grid {

namespace {

// Sheet XML is handed to the deflater only once the buffer holds at least this many bytes, and
// only at the end of a row, so a chunk can run past this size by up to one row.
constexpr size_t kSheetChunk = 256 * 1024;  // sheet XML deflated at a time
constexpr int kDeflateLevel = 1;            // three times faster than the default, a third larger
// The one worksheet's path in the package; the content types and the workbook relationships name
// the same part, so all three must change together.
constexpr char kSheetPath[] = "xl/worksheets/sheet1.xml";

// Zip fields are little-endian, low byte first: 20 is written as the bytes 14 00. Only the low 16
// bits of v are kept.
void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
// Two 16-bit halves, low half first, give the four little-endian bytes of a 32-bit field;
// 0x04034b50 comes out as 50 4b 03 04.
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Text inside an element or attribute: markup characters as entities, control
// characters XML cannot carry as the workbook's _xHHHH_ escapes.
void AppendEscaped(std::string& out, std::string_view text) {
  // Start of the run of bytes not yet copied; plain runs are appended in one piece rather than
  // byte by byte.
  size_t plain = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // These bytes pass through unchanged: anything above '>' (which covers every UTF-8 lead and
    // continuation byte), printable characters other than & < > and ", and tab and newline. Every
    // other byte is either a markup character or a control character.
    if (c > '>' || (c >= 0x20 && c != '&' && c != '<' && c != '>' && c != '"') || c == '\t' ||
        c == '\n')
      continue;
    // Copy the plain run that comes before the current byte, then move past that byte.
    out.append(text.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      // A control character below 0x20 other than tab or newline gets a hex escape. For example,
      // carriage return 0x0D becomes _x000D_: the high nibble picks the first hex digit and the
      // low nibble the second.
      default: {
        static const char kHex[] = "0123456789ABCDEF";
        out += "_x00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
        out.push_back('_');
      }
    }
  }
  // The tail after the last escaped byte; for text with nothing to escape, this is the whole text
  // in one append.
  out.append(text.data() + plain, text.size() - plain);
}

// Sixteen significant digits, as spreadsheet files have always held them: a
// sum such as 3391.1099999999997 is written 3391.11.
void AppendNumber(std::string& out, double v) {
  char digits[32];
  // General format with precision 16 chooses fixed or exponent form and drops trailing zeros.
  // Thirty-two bytes hold the longest result: a sign, sixteen digits, a point and an exponent such
  // as e+308.
  const auto r = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::general, 16);
  out.append(digits, static_cast<size_t>(r.ptr - digits));
}

// Decimal text of an integer, used for row numbers, counts and style indexes; 24 bytes hold any
// long long with its sign.
void AppendInt(std::string& out, long long v) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, v);
  out.append(digits, static_cast<size_t>(r.ptr - digits));
}

// Bijective base 26: col is 0-based, n counts from 1, and each step takes (n-1)%26 as the next
// letter from the right. Col 0 gives A and col 25 gives Z. Col 26 gives n 27, letter A, then n 1,
// letter A, so AA. Col 701 gives ZZ.
std::string ColumnLetters(int col) {
  std::string s;
  for (int n = col + 1; n > 0; n = (n - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (n - 1) % 26));
  return s;
}

// Column width in the workbook's character units for a width in pixels, as
// spreadsheet programs round it (seven pixels per digit).
std::string WidthText(int pixels) {
  // For 64 pixels: 64*256/7 = 2340.57, floored to 2340, divided by 256 gives 9.140625. Flooring to
  // a multiple of 1/256 keeps the value exact in binary, so AppendNumber writes it without
  // rounding noise.
  const double width = std::floor(pixels * 256.0 / 7.0) / 256.0;
  std::string s;
  AppendNumber(s, width);
  return s;
}

}  // namespace

// A zip package written front to back: each entry's sizes and checksum follow
// its data (a data descriptor), so nothing is written twice or sought back to.
class TXlsxWriter::Zip {
 public:
  // Every entry is stamped with the time the package was started, in the zip format's packed local
  // time and date.
  explicit Zip(core::AtomicFile& file) : file_(file) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // tm_year counts from 1900, but the packed date counts years from 1980, so an earlier clock
    // would give a negative year field. The fallback is the first day of that range: day 1, month
    // index 0, year 80.
    if (t.tm_year < 80) {  // before the zip format's first day
      t = std::tm{};
      t.tm_mday = 1;
      t.tm_year = 80;
    }
    // Seconds are stored halved in five bits; for example 14:35:47 packs as 14<<11 | 35<<5 | 23 =
    // 29815.
    dosTime_ = static_cast<uint32_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
    // Years since 1980 go in the top seven bits, the month 1 to 12 in the next four, and the day
    // in the low five.
    dosDate_ = static_cast<uint32_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
  }
  // An entry left open, for example when a write throws between Begin and End, still holds zlib's
  // state, which deflateEnd releases.
  ~Zip() {
    if (open_) deflateEnd(&z_);
  }

  // Starts a deflated entry: it records where the local header begins, writes that header with
  // zero checksum and sizes, and sets up a fresh deflate stream. Write calls and then End must
  // follow before the next Begin or Finish.
  void Begin(const std::string& name) {
    // The offset is taken before the header is written because the central directory points at the
    // header, not at the data.
    Entry e{name, offset_, 0, 0, 0};
    std::string header;
    Put32(header, 0x04034b50);
    Put16(header, 20);              // version needed
    // Bit 3 says the checksum and sizes follow the data in a descriptor; bit 11 marks the name as
    // UTF-8.
    Put16(header, 0x0808);          // sizes after the data; UTF-8 names
    Put16(header, 8);               // deflated
    Put16(header, dosTime_);
    Put16(header, dosDate_);
    Put32(header, 0);               // checksum and sizes: in the descriptor
    Put32(header, 0);
    Put32(header, 0);
    Put16(header, static_cast<uint32_t>(name.size()));
    Put16(header, 0);
    header += name;
    entries_.push_back(std::move(e));
    Out(header.data(), header.size());
    // Negative window bits give raw deflate with no zlib header or trailer, which is what a zip
    // entry holds. The window is the full 32 KiB and memory level 8 is zlib's default.
    z_ = z_stream{};
    if (deflateInit2(&z_, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw core::Error("Out of memory while compressing the workbook");
    open_ = true;
  }

  // Each chunk is added to the current entry's checksum and plain size and compressed as it
  // arrives; output goes to the file whenever deflate produces any.
  void Write(const char* data, size_t size) { Deflate(data, size, Z_NO_FLUSH); }

  // Z_FINISH drains what deflate still buffers. The descriptor then carries the final checksum,
  // compressed size and plain size as 32-bit fields, all of which have already been checked
  // against the 4 GiB limit.
  void End() {
    Deflate(nullptr, 0, Z_FINISH);
    deflateEnd(&z_);
    open_ = false;
    Entry& e = entries_.back();
    std::string d;
    Put32(d, 0x08074b50);
    Put32(d, e.crc);
    Put32(d, static_cast<uint32_t>(e.packed));
    Put32(d, static_cast<uint32_t>(e.size));
    Out(d.data(), d.size());
  }

  // Writes a whole small part from one string; used for the fixed XML parts that precede the
  // sheet.
  void Part(const std::string& name, std::string_view text) {
    Begin(name);
    Write(text.data(), text.size());
    End();
  }

  // Writes the central directory, one record per entry in the order the entries were begun, then
  // the end record that points back to where the directory starts. Call it once, after the last
  // entry has ended.
  void Finish() {
    const uint64_t start = offset_;
    std::string dir;
    for (const Entry& e : entries_) {
      Put32(dir, 0x02014b50);
      Put16(dir, 20);  // made by
      Put16(dir, 20);
      Put16(dir, 0x0808);
      Put16(dir, 8);
      Put16(dir, dosTime_);
      Put16(dir, dosDate_);
      Put32(dir, e.crc);
      Put32(dir, static_cast<uint32_t>(e.packed));
      Put32(dir, static_cast<uint32_t>(e.size));
      Put16(dir, static_cast<uint32_t>(e.name.size()));
      Put32(dir, 0);  // extra and comment lengths
      Put32(dir, 0);  // disk, internal attributes
      Put32(dir, 0);  // external attributes
      // The local header offset recorded by Begin, which lets readers find each entry without
      // scanning the file.
      Put32(dir, static_cast<uint32_t>(e.offset));
      dir += e.name;
    }
    // The end record stores the directory's start and size in 32 bits, so the position just past
    // the directory must also stay under the limit.
    CheckSize(start + dir.size());
    const uint32_t dirSize = static_cast<uint32_t>(dir.size());
    Put32(dir, 0x06054b50);
    Put32(dir, 0);  // disk numbers
    // Entries on this disk and entries in total: the same count in a single-file package.
    Put16(dir, static_cast<uint32_t>(entries_.size()));
    Put16(dir, static_cast<uint32_t>(entries_.size()));
    Put32(dir, dirSize);
    Put32(dir, static_cast<uint32_t>(start));
    Put16(dir, 0);
    Out(dir.data(), dir.size());
  }

 private:
  // One entry, finished or open: its name, the offset of its local header, and the running
  // checksum, plain size and compressed size that End and Finish write out.
  struct Entry {
    std::string name;
    uint64_t offset;
    uint32_t crc;
    uint64_t size;
    uint64_t packed;
  };

  // Without the zip format's 64-bit extension a package stays under 4 GiB;
  // a bigger one is refused rather than written damaged.
  static void CheckSize(uint64_t n) {
    // The value 0xFFFFFFFF is refused as well, because in zip records it signals the 64-bit
    // extension.
    if (n >= std::numeric_limits<uint32_t>::max())
      throw core::Error("The workbook would be larger than 4 GiB; export fewer rows");
  }

  // The checksum and plain size are updated before compressing, so they cover exactly the bytes
  // handed in. End passes a null pointer with size 0, which is replaced by an empty string before
  // it reaches crc32_z and deflate.
  void Deflate(const char* data, size_t size, int flush) {
    Entry& e = entries_.back();
    e.crc = static_cast<uint32_t>(
        crc32_z(e.crc, reinterpret_cast<const Bytef*>(data ? data : ""), size));
    e.size += size;
    CheckSize(e.size);
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data ? data : ""));
    z_.avail_in = static_cast<uInt>(size);
    // Deflate into a 64 KiB stack buffer until a pass leaves it partly empty. With Z_NO_FLUSH that
    // means all input was consumed; with Z_FINISH the loop instead runs until zlib reports the end
    // of the stream.
    for (;;) {
      unsigned char out[64 * 1024];
      z_.next_out = out;
      z_.avail_out = sizeof out;
      const int rc = deflate(&z_, flush);
      if (rc == Z_STREAM_ERROR) throw core::Error("Cannot compress the workbook");
      // Bytes produced in this pass count towards the compressed size written in the descriptor
      // and the directory.
      const size_t made = sizeof out - z_.avail_out;
      e.packed += made;
      Out(reinterpret_cast<const char*>(out), made);
      if (flush == Z_FINISH ? rc == Z_STREAM_END : z_.avail_out != 0) break;
    }
  }

  // Every byte of the package passes through here, so offset_ is always the position of the next
  // byte; empty writes return early.
  void Out(const char* data, size_t size) {
    if (size == 0) return;
    offset_ += size;
    CheckSize(offset_);
    // A failed write ends the export now: Commit throws with the reason.
    if (!file_.Write(data, size)) file_.Commit();
  }

  core::AtomicFile& file_;
  std::vector<Entry> entries_;
  uint64_t offset_ = 0;
  uint32_t dosTime_ = 0, dosDate_ = 0;
  z_stream z_{};
  bool open_ = false;
};

// A name rejected by ValidSheetName falls back to Sheet1. Nothing is written to the file until the
// first row or Finish.
TXlsxWriter::TXlsxWriter(core::AtomicFile& file, const std::string& sheetName)
    : zip_(std::make_unique<Zip>(file)),
      sheetName_(ValidSheetName(sheetName) ? sheetName : "Sheet1") {
  // Room for a full chunk plus the row that crosses the threshold, so that row can usually be
  // added without the buffer growing.
  xml_.reserve(kSheetChunk + 64 * 1024);
}

TXlsxWriter::~TXlsxWriter() = default;

// Length is counted in UTF-8 characters, not bytes. The empty check comes first because front()
// and back() need at least one character.
bool TXlsxWriter::ValidSheetName(std::string_view name) {
  if (name.empty() || core::Utf8Length(name) > 31) return false;
  if (name.find_first_of("[]:*?/\\") != std::string_view::npos) return false;
  return name.front() != '\'' && name.back() != '\'';
}

// Repeated patterns share one style. The first new pattern gets style 3 (kDate + 1), the next gets
// 4, and asking for the first again returns 3. Style 3 + i matches the cellXfs entry with format
// id 165 + i. Patterns added after the sheet has begun are never written, because styles.xml goes
// out at that point.
int TXlsxWriter::NumberStyle(const std::string& pattern) {
  for (size_t i = 0; i < patterns_.size(); ++i)
    if (patterns_[i] == pattern) return kDate + 1 + static_cast<int>(i);
  patterns_.push_back(pattern);
  return kDate + static_cast<int>(patterns_.size());
}

// Columns outside the sheet's range are ignored. The vector grows with zeros, which BeginSheet
// skips as default widths.
void TXlsxWriter::SetColumnWidth(int col, int pixels) {
  if (col < 0 || col >= kMaxColumns) return;
  if (widths_.size() <= static_cast<size_t>(col)) widths_.resize(static_cast<size_t>(col) + 1);
  widths_[static_cast<size_t>(col)] = pixels;
}

// A negative count means no frozen rows; the value is read only when the sheet begins.
void TXlsxWriter::SetFrozenRows(int rows) {
  frozenRows_ = rows < 0 ? 0 : rows;
}

// The parts that say what the package holds come first, the sheet last.
void TXlsxWriter::WriteParts() {
  // Declares the content type of each part; the sheet and styles paths listed here must match the
  // parts actually written.
  zip_->Part("[Content_Types].xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
             "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" "
             "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Override PartName=\"/xl/workbook.xml\" "
             "ContentType=\"application/"
             "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
             "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
             "ContentType=\"application/"
             "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
             "<Override PartName=\"/xl/styles.xml\" "
             "ContentType=\"application/"
             "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/></Types>");
  zip_->Part("_rels/.rels",
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
             "<Relationships "
             "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" "
             "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
             "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
  // Number format ids from 164 up are free for custom formats. The date format takes 164 and each
  // pattern takes 165 + i.
  std::string styles =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<numFmts count=\"";
  // One custom format per pattern, plus the date format.
  AppendInt(styles, static_cast<long long>(patterns_.size()) + 1);
  styles += "\"><numFmt numFmtId=\"164\" formatCode=\"yyyy.mm.dd\"/>";
  for (size_t i = 0; i < patterns_.size(); ++i) {
    styles += "<numFmt numFmtId=\"";
    AppendInt(styles, 165 + static_cast<long long>(i));
    styles += "\" formatCode=\"";
    AppendEscaped(styles, patterns_[i]);
    styles += "\"/>";
  }
  styles +=
      "</numFmts><fonts count=\"2\">"
      "<font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
      "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
      "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
      "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
      "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
      "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
      "</cellStyleXfs><cellXfs count=\"";
  // Three fixed cell formats (general, header, date) plus one per pattern; style numbers are
  // indexes into these xf elements, in this order.
  AppendInt(styles, static_cast<long long>(patterns_.size()) + 3);
  styles +=
      "\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
      "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" "
      "applyAlignment=\"1\"><alignment horizontal=\"center\" vertical=\"center\" "
      "wrapText=\"1\"/></xf>"
      "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
      "applyNumberFormat=\"1\"/>";
  for (size_t i = 0; i < patterns_.size(); ++i) {
    styles += "<xf numFmtId=\"";
    AppendInt(styles, 165 + static_cast<long long>(i));
    styles += "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>";
  }
  styles +=
      "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
      "</cellStyles></styleSheet>";
  zip_->Part("xl/styles.xml", styles);
  // The workbook lists its one sheet by name. The name is escaped because ValidSheetName still
  // allows characters such as & and ".
  std::string book =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<bookViews><workbookView/></bookViews><sheets><sheet name=\"";
  AppendEscaped(book, sheetName_);
  book += "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  zip_->Part("xl/workbook.xml", book);
  // rId1 must stay the worksheet, matching the r:id on the sheet element in the workbook.
  zip_->Part("xl/_rels/workbook.xml.rels",
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
             "<Relationships "
             "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" "
             "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
             "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
             "<Relationship Id=\"rId2\" "
             "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
             "Target=\"styles.xml\"/></Relationships>");

}

// Runs once, on the first row or on Finish. The fixed parts go out first, then the sheet entry is
// opened and its header written, so number styles, widths and frozen rows must be set before this
// point.
void TXlsxWriter::BeginSheet() {
  started_ = true;
  WriteParts();
  zip_->Begin(kSheetPath);
  xml_ +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\">";
  // Freezing n rows puts the split below row n and the first scrolling cell at A(n+1); one header
  // row gives ySplit 1 and topLeftCell A2.
  if (frozenRows_ > 0) {
    xml_ += "<pane ySplit=\"";
    AppendInt(xml_, frozenRows_);
    xml_ += "\" topLeftCell=\"A";
    AppendInt(xml_, frozenRows_ + 1);
    xml_ += "\" activePane=\"bottomLeft\" state=\"frozen\"/><selection pane=\"bottomLeft\"/>";
  }
  xml_ += "</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
  bool cols = false;
  // Only columns with a positive width get a col element, and the cols wrapper is written only
  // when at least one column has one.
  for (size_t c = 0; c < widths_.size(); ++c) {
    if (widths_[c] <= 0) continue;
    if (!cols) xml_ += "<cols>";
    cols = true;
    xml_ += "<col min=\"";
    AppendInt(xml_, static_cast<long long>(c) + 1);
    xml_ += "\" max=\"";
    AppendInt(xml_, static_cast<long long>(c) + 1);
    xml_ += "\" width=\"" + WidthText(widths_[c]) + "\" customWidth=\"1\"/>";
  }
  if (cols) xml_ += "</cols>";
  xml_ += "<sheetData>";
}

// Any open row is ended first, so callers may start rows without ending them. Row numbers are
// 1-based and come from row_, which counts the rows started.
void TXlsxWriter::StartRow(int heightPixels) {
  if (!started_) BeginSheet();
  if (inRow_) EndRow();
  // row_ still holds the previous count here, so the 1,048,577th row is the one refused.
  if (row_ >= kMaxRows)
    throw core::Error("Too many rows for one worksheet: " + std::to_string(row_ + 1));
  ++row_;
  inRow_ = true;
  // The row number text is kept for the whole row because every cell reference repeats it.
  rowNumber_.clear();
  AppendInt(rowNumber_, row_);
  xml_ += "<row r=\"";
  xml_ += rowNumber_;
  if (heightPixels > 0) {
    // Heights are in points: three quarters of a pixel at 96 dpi.
    xml_ += "\" ht=\"";
    // 20 pixels give a height of 15 points.
    AppendNumber(xml_, heightPixels * 0.75);
    xml_ += "\" customHeight=\"1";
  }
  xml_ += "\">";
}

// Opens a row if none is open, checks the column, and writes the cell reference, such as C12. The
// style and type attributes are added only when they differ from the defaults.
void TXlsxWriter::CellStart(int col, int style, const char* type) {
  if (!inRow_) StartRow();
  if (col < 0 || col >= kMaxColumns)
    throw core::Error("Too many columns for one worksheet: " + std::to_string(col + 1));
  // Letters are built for every column up to the one used and then kept, so later rows reuse them.
  while (letters_.size() <= static_cast<size_t>(col))
    letters_.push_back(ColumnLetters(static_cast<int>(letters_.size())));
  xml_ += "<c r=\"";
  xml_ += letters_[static_cast<size_t>(col)];
  xml_ += rowNumber_;
  if (style != kGeneral) {
    xml_ += "\" s=\"";
    AppendInt(xml_, style);
  }
  if (type) {
    xml_ += "\" t=\"";
    xml_ += type;
  }
  xml_ += "\">";
}

void TXlsxWriter::Number(int col, double value, int style) {
  // Checked before CellStart, so nothing is appended for a refused number.
  if (!std::isfinite(value)) throw core::Error("A workbook cannot hold a number that is not finite");
  CellStart(col, style, nullptr);
  xml_ += "<v>";
  AppendNumber(xml_, value);
  xml_ += "</v></c>";
}

void TXlsxWriter::Text(int col, std::string_view text, int style) {
  // Inline string cells carry their text inside the cell, which is why no shared string table is
  // needed.
  CellStart(col, style, "inlineStr");
  // Readers may drop spaces at the ends of a text unless told to keep them.
  const bool keep = !text.empty() && (text.front() == ' ' || text.back() == ' ' ||
                                      text.front() == '\t' || text.back() == '\t' ||
                                      text.front() == '\n' || text.back() == '\n');
  xml_ += keep ? "<is><t xml:space=\"preserve\">" : "<is><t>";
  AppendEscaped(xml_, text);
  xml_ += "</t></is></c>";
}

// Boolean cells hold 1 or 0 with type b and always use the general style.
void TXlsxWriter::Boolean(int col, bool value) {
  CellStart(col, kGeneral, "b");
  xml_ += value ? "<v>1</v></c>" : "<v>0</v></c>";
}

// This is the only place where the buffer is checked against the chunk size during the rows.
void TXlsxWriter::EndRow() {
  if (!inRow_) return;
  inRow_ = false;
  xml_ += "</row>";
  FlushSheet(false);
}

// Without force, only a buffer at or past the chunk size is handed over; Finish forces out the
// last piece, however small.
void TXlsxWriter::FlushSheet(bool force) {
  if (xml_.size() < kSheetChunk && !force) return;
  zip_->Write(xml_.data(), xml_.size());
  xml_.clear();
}

// Works even with no rows, because BeginSheet then writes the parts and an empty sheet. The order
// is fixed: close the row, finish the sheet XML, end the sheet entry, then write the directory.
void TXlsxWriter::Finish() {
  if (!started_) BeginSheet();
  EndRow();
  xml_ +=
      "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
      "header=\"0.3\" footer=\"0.3\"/></worksheet>";
  FlushSheet(true);
  zip_->End();
  zip_->Finish();
}

}  // namespace grid
