// XLSX workbook over the export walk. Each page's items (texts, lines,
// images) are gathered while the walk hands them over; when the page is
// finished its edges become its grid, every text takes cells of its own,
// rows grow to fit their texts, and the rows are written at once through
// libxlsxwriter in constant-memory mode into the atomic file's temporary name.
#include "engine/xlsx_export.h"

#include <xlsxwriter.h>

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>

#include "core/atomic_file.h"
#include "core/code_page.h"
#include "core/error.h"
#include "core/text_util.h"
#include "engine/export_support.h"
#include "engine/page_ranges.h"
#include "engine/preview_pages.h"
#include "report/font.h"
#include "report/frame.h"
#include "report/memo_text.h"
#include "report/options.h"
#include "report/page.h"
#include "report/report.h"
#include "report/types.h"
#include "report/view.h"

namespace engine {

namespace {

enum Side { sLeft, sRight, sTop, sBottom };

constexpr double kImageScale = 2;  // pictures drawn at 192 dpi
constexpr double kSnap = 1.0;      // edges closer than this are one
// Excel keeps at most 1,023 manual page breaks and counts merged ranges in
// 16 bits; a sheet takes fewer pages and merges than that.
constexpr int kMaxPagesPerSheet = 1000;
constexpr int kMaxMergesPerSheet = 65000;
// Every sheet keeps a temporary file open until the workbook is closed: a
// sheet per page stops well below the open-file limit.
constexpr int kMaxSheetsPerPage = 250;
// Cells one page may claim; a page beyond it is refused, not exhausting memory.
constexpr int64_t kMaxCellsPerPage = int64_t{1} << 22;

// What one cell format holds. Font names and number patterns are numbers
// into the writer's tables, so a style is plain data: cheap to copy and hash.
struct CellStyle {
  int font = 0;
  int numFormat = 0;  // 0: general
  int size = 10;
  uint32_t fontStyle = 0;
  int32_t color = 0;  // RGB
  int32_t fill = -1;  // RGB, -1 none
  uint8_t border[4] = {0, 0, 0, 0};
  int32_t borderColor[4] = {0, 0, 0, 0};
  uint8_t hAlign = LXW_ALIGN_LEFT;
  uint8_t vAlign = LXW_ALIGN_VERTICAL_TOP;
  bool wrap = false;

  bool operator==(const CellStyle& o) const {
    return font == o.font && numFormat == o.numFormat && size == o.size &&
           fontStyle == o.fontStyle && color == o.color && fill == o.fill &&
           std::memcmp(border, o.border, sizeof border) == 0 &&
           std::memcmp(borderColor, o.borderColor, sizeof borderColor) == 0 &&
           hAlign == o.hAlign && vAlign == o.vAlign && wrap == o.wrap;
  }
  bool Plain() const {
    return fill < 0 && !border[0] && !border[1] && !border[2] && !border[3];
  }
};

struct CellStyleHash {
  size_t operator()(const CellStyle& s) const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(static_cast<uint64_t>(s.font));
    mix(static_cast<uint64_t>(s.numFormat));
    mix(static_cast<uint64_t>(s.size));
    mix(s.fontStyle);
    mix(static_cast<uint32_t>(s.color));
    mix(static_cast<uint32_t>(s.fill));
    for (int i = 0; i < 4; ++i) mix((uint64_t{s.border[i]} << 32) | static_cast<uint32_t>(s.borderColor[i]));
    mix((uint64_t{s.hAlign} << 16) | (uint64_t{s.vAlign} << 8) | (s.wrap ? 1 : 0));
    return static_cast<size_t>(h);
  }
};

struct Item {
  enum Kind { kText, kImage, kHLine, kVLine } kind = kText;
  double left = 0, top = 0, right = 0, bottom = 0;  // page units inside the margins
  std::string text;
  int lines = 1;
  bool isNumber = false;
  double number = 0;
  CellStyle style;
  uint8_t lineBorder = LXW_BORDER_THIN;
  int32_t lineColor = 0;
  QByteArray png;
};

uint8_t BorderOf(report::TqdrFrameStyle style, double width) {
  switch (style) {
    case report::TqdrFrameStyle::fsSolid:
      return width <= 1.5 ? LXW_BORDER_THIN : width <= 2.5 ? LXW_BORDER_MEDIUM : LXW_BORDER_THICK;
    case report::TqdrFrameStyle::fsDash:
      return LXW_BORDER_DASHED;
    case report::TqdrFrameStyle::fsDot:
      return LXW_BORDER_DOTTED;
    case report::TqdrFrameStyle::fsDashDot:
      return LXW_BORDER_DASH_DOT;
    case report::TqdrFrameStyle::fsDashDotDot:
      return LXW_BORDER_DASH_DOT_DOT;
    case report::TqdrFrameStyle::fsDouble:
      return LXW_BORDER_DOUBLE;
  }
  return LXW_BORDER_THIN;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A plain number as written: optional minus, no leading zero (a code like
// 0012 stays text), at most 15 digits (longer ones, such as identity
// numbers, would lose digits), thousands separators in groups of three
// allowed. Read by hand: a pattern matcher per memo cost more than the rest
// of the export.
bool ReadNumber(const std::string& text, double& value, std::string& format) {
  size_t i = 0;
  const size_t n = text.size();
  if (i < n && text[i] == '-') ++i;
  const size_t intStart = i;
  int groups = 0, digits = 0, sinceComma = 0;
  bool thousands = false;
  while (i < n && (IsDigit(text[i]) || text[i] == ',')) {
    if (text[i] == ',') {
      // Groups of three after a first group of one to three digits.
      if ((!thousands && (sinceComma < 1 || sinceComma > 3)) || (thousands && sinceComma != 3))
        return false;
      thousands = true;
      ++groups;
      sinceComma = 0;
    } else {
      ++digits;
      ++sinceComma;
    }
    ++i;
  }
  if (digits == 0 || (thousands && sinceComma != 3)) return false;
  if (text[intStart] == '0' && (digits > 1 || thousands)) return false;
  if (thousands && groups > 4) return false;
  size_t decimals = 0;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && IsDigit(text[i])) {
      ++decimals;
      ++i;
    }
    if (decimals == 0 || decimals > (thousands ? 10u : 14u)) return false;
  }
  if (i != n || digits + decimals > 15) return false;
  std::string plain;
  plain.reserve(n);
  for (char c : text)
    if (c != ',') plain.push_back(c);
  value = std::strtod(plain.c_str(), nullptr);
  format = thousands ? "#,##0" : "0";
  if (decimals) format += "." + std::string(decimals, '0');
  return true;
}

uint8_t HAlignOf(report::TqdrHAlign a) {
  switch (a) {
    case report::TqdrHAlign::haLeft:
      return LXW_ALIGN_LEFT;
    case report::TqdrHAlign::haRight:
      return LXW_ALIGN_RIGHT;
    case report::TqdrHAlign::haCenter:
      return LXW_ALIGN_CENTER;
    case report::TqdrHAlign::haBlock:
      return LXW_ALIGN_JUSTIFY;
  }
  return LXW_ALIGN_LEFT;
}

uint8_t VAlignOf(report::TqdrVAlign a) {
  switch (a) {
    case report::TqdrVAlign::vaTop:
      return LXW_ALIGN_VERTICAL_TOP;
    case report::TqdrVAlign::vaCenter:
      return LXW_ALIGN_VERTICAL_CENTER;
    case report::TqdrVAlign::vaBottom:
      return LXW_ALIGN_VERTICAL_BOTTOM;
  }
  return LXW_ALIGN_VERTICAL_TOP;
}

// Sorted edges with near ones folded together; Index finds the nearest.
class Edges {
 public:
  void Add(double v) { raw_.push_back(v); }
  void Build() {
    std::sort(raw_.begin(), raw_.end());
    for (double v : raw_)
      if (edges_.empty() || v - edges_.back() > kSnap) edges_.push_back(v);
    raw_.clear();
  }
  int Count() const { return static_cast<int>(edges_.size()); }
  double At(int i) const { return edges_[static_cast<size_t>(i)]; }
  int Index(double v) const {
    auto it = std::lower_bound(edges_.begin(), edges_.end(), v - kSnap);
    if (it == edges_.end()) return Count() - 1;
    if (it != edges_.begin() && std::abs(*(it - 1) - v) < std::abs(*it - v)) --it;
    return static_cast<int>(it - edges_.begin());
  }
  // The last edge at or before v.
  int Floor(double v) const {
    auto it = std::upper_bound(edges_.begin(), edges_.end(), v + kSnap / 2);
    return it == edges_.begin() ? 0 : static_cast<int>(it - edges_.begin()) - 1;
  }
  // Every edge of `other` lies on one of these.
  bool Covers(const Edges& other) const {
    for (double v : other.edges_)
      if (edges_.empty() || std::abs(At(Index(v)) - v) > kSnap) return false;
    return true;
  }
  bool operator==(const Edges& o) const { return edges_ == o.edges_; }

 private:
  std::vector<double> raw_, edges_;
};

// A worksheet name the workbook accepts: invalid characters replaced, cut to 31.
std::string SheetName(std::string name) {
  for (char& c : name)
    if (std::string_view("[]:*?/\\").find(c) != std::string_view::npos) c = '_';
  name = std::string(core::Utf8Prefix(name, 31));
  if (name.empty() || name.front() == '\'' || name.back() == '\'') name = "报表";
  return name;
}

// Excel's paper numbers are the printer paper numbers for the standard
// sizes. A custom size (templates that give width and height say 256) is
// matched by its sides; an unknown one leaves the printer's default.
uint8_t ExcelPaper(int paperSize, double widthMm, double heightMm) {
  if (paperSize > 0 && paperSize < 256) return static_cast<uint8_t>(paperSize);
  struct Paper {
    uint8_t number;
    double shortSide, longSide;
  } static const papers[] = {{9, 210, 297},     {8, 297, 420},     {11, 148, 210},
                             {13, 182, 257},    {1, 215.9, 279.4}, {5, 215.9, 355.6},
                             {70, 105, 148},    {12, 250, 354},    {7, 184.2, 266.7}};
  const double a = std::min(widthMm, heightMm), b = std::max(widthMm, heightMm);
  for (const Paper& p : papers)
    if (std::abs(a - p.shortSide) < 1 && std::abs(b - p.longSide) < 1) return p.number;
  return 0;
}

struct PagePaper {
  double contentWidth = 0, contentHeight = 0;  // inside the margins, report units
  double widthMm = 210, heightMm = 297;
  int paperSize = 9;
  bool landscape = false;
  double left = 0, right = 0, top = 0, bottom = 0;  // millimetres
};

}  // namespace

// The workbook being written and the page being gathered.
class TqdrXlsxWriter {
 public:
  TqdrXlsxWriter(const std::string& target, std::string sheetName, bool sheetPerPage);
  ~TqdrXlsxWriter();

  void StartPage(report::TqdrPage* page, int index);
  void Add(report::TqdrView& view, int totalPages);
  void FinishPage();
  void Close();

 private:
  struct Placed {
    int item, row0, col0, row1, col1;  // last row and column excluded
  };
  struct Cell {
    CellStyle style;
    int placed = -1;  // the text whose first cell this is
  };
  struct Sheet {
    lxw_worksheet* ws = nullptr;
    Edges xs;
    int nextRow = 0;
    int pages = 0;
    int merges = 0;
    int lastCol = 0;
    std::vector<lxw_row_t> breaks;
  };

  void Check(lxw_error e) const {
    if (e != LXW_NO_ERROR)
      throw core::Error("Cannot write file \"" + target_ + "\". " + lxw_strerror(e));
  }
  int Intern(std::vector<std::string>& table, const std::string& s);
  CellStyle MemoStyle(const report::TqdrCustomMemoView& memo, bool multiLine);
  lxw_format* FormatFor(const CellStyle& style);
  void NewSheet(Edges xs);
  void EndSheet();
  void Place(const Edges& xs, const Edges& ys);
  void AddLine(const Item& line, const Edges& xs, const Edges& ys);
  static bool Merged(const Placed& p, const Item& it);
  void AddMerge(const Placed& p, int rowBase);

  std::string target_, sheetName_;
  bool sheetPerPage_;
  core::AtomicFile file_;
  lxw_workbook* book_ = nullptr;
  std::vector<std::string> fonts_{"宋体"}, numFormats_{""};
  std::unordered_map<CellStyle, lxw_format*, CellStyleHash> formats_;
  Sheet sheet_;
  int sheets_ = 0;
  int pagesWritten_ = 0;

  // The page being gathered and laid out.
  int pageIndex_ = 0;
  PagePaper paper_, sheetPaper_;
  double offsetX_ = 0, offsetY_ = 0;
  std::vector<Item> items_;
  std::vector<Placed> placed_;
  std::unordered_map<int64_t, int> owner_;  // cell -> placed text
  std::map<int64_t, Cell> cells_;           // row-major: what the page writes
};

namespace {
int64_t Key(int row, int col) {
  return (static_cast<int64_t>(row) << 16) | col;
}
}  // namespace

TqdrXlsxWriter::TqdrXlsxWriter(const std::string& target, std::string sheetName,
                               bool sheetPerPage)
    : target_(target), sheetName_(std::move(sheetName)), sheetPerPage_(sheetPerPage), file_(target) {
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;  // rows go to a temporary file as they are written
  options.use_zip64 = LXW_TRUE;        // a year of forms passes 4 GB of sheet data
  book_ = workbook_new_opt(file_.WritePath().c_str(), &options);
  if (!book_) throw core::Error("Cannot write file \"" + target_ + "\". Out of memory");
}

TqdrXlsxWriter::~TqdrXlsxWriter() {
  // Not closed: the workbook is dropped and the temporary file removed.
  if (book_) lxw_workbook_free(book_);
}

int TqdrXlsxWriter::Intern(std::vector<std::string>& table, const std::string& s) {
  auto it = std::find(table.begin(), table.end(), s);
  if (it != table.end()) return static_cast<int>(it - table.begin());
  table.push_back(s);
  return static_cast<int>(table.size()) - 1;
}

CellStyle TqdrXlsxWriter::MemoStyle(const report::TqdrCustomMemoView& memo, bool multiLine) {
  CellStyle s;
  const report::TqdrFont& font = *memo.Font();
  s.font = Intern(fonts_, font.Name());
  s.size = font.Size();
  s.fontStyle = font.Style();
  s.color = std::max(RgbOf(font.Color()), 0);
  s.fill = RgbOf(memo.Color());
  const report::TqdrFrame& frame = *memo.Frame();
  const int32_t frameColor = RgbOf(frame.Color());
  if (frameColor >= 0 && frame.Width() > 0) {
    const uint32_t bits[4] = {report::frame_typ::ftLeft, report::frame_typ::ftRight,
                              report::frame_typ::ftTop, report::frame_typ::ftBottom};
    for (int side = 0; side < 4; ++side)
      if (frame.Typ() & bits[side]) {
        s.border[side] = BorderOf(frame.Style(), frame.Width());
        s.borderColor[side] = frameColor;
      }
  }
  s.hAlign = HAlignOf(memo.HAlign());
  s.vAlign = VAlignOf(memo.VAlign());
  s.wrap = memo.WordWrap() || multiLine;
  return s;
}

lxw_format* TqdrXlsxWriter::FormatFor(const CellStyle& s) {
  if (auto it = formats_.find(s); it != formats_.end()) return it->second;
  lxw_format* f = workbook_add_format(book_);
  if (!f) Check(LXW_ERROR_MEMORY_MALLOC_FAILED);
  format_set_font_name(f, fonts_[static_cast<size_t>(s.font)].c_str());
  format_set_font_size(f, s.size);
  format_set_font_color(f, static_cast<lxw_color_t>(s.color));
  if (s.fontStyle & report::font_style::fsBold) format_set_bold(f);
  if (s.fontStyle & report::font_style::fsItalic) format_set_italic(f);
  if (s.fontStyle & report::font_style::fsUnderline) format_set_underline(f, LXW_UNDERLINE_SINGLE);
  if (s.fontStyle & report::font_style::fsStrikeOut) format_set_font_strikeout(f);
  if (s.fill >= 0) {
    format_set_pattern(f, LXW_PATTERN_SOLID);
    format_set_bg_color(f, static_cast<lxw_color_t>(s.fill));
  }
  void (*const setBorder[4])(lxw_format*, uint8_t) = {format_set_left, format_set_right,
                                                      format_set_top, format_set_bottom};
  void (*const setColor[4])(lxw_format*, lxw_color_t) = {
      format_set_left_color, format_set_right_color, format_set_top_color, format_set_bottom_color};
  for (int side = 0; side < 4; ++side) {
    if (!s.border[side]) continue;
    setBorder[side](f, s.border[side]);
    setColor[side](f, static_cast<lxw_color_t>(s.borderColor[side]));
  }
  format_set_align(f, s.hAlign);
  format_set_align(f, s.vAlign);
  if (s.wrap) format_set_text_wrap(f);
  if (s.numFormat) format_set_num_format(f, numFormats_[static_cast<size_t>(s.numFormat)].c_str());
  formats_.emplace(s, f);
  return f;
}

void TqdrXlsxWriter::StartPage(report::TqdrPage* page, int index) {
  const TqdrPaperPlacement placement = PaperPlacement(page, index);
  pageIndex_ = index;
  offsetX_ = placement.offsetX;
  offsetY_ = placement.offsetY;
  paper_ = PagePaper();
  paper_.left = offsetX_ / report::qr01cm;
  paper_.top = offsetY_ / report::qr01cm;
  paper_.widthMm = placement.width / report::qr01cm;
  paper_.heightMm = placement.height / report::qr01cm;
  if (auto* rp = dynamic_cast<report::TqdrReportPage*>(page)) {
    paper_.paperSize = rp->PaperSize();
    paper_.landscape = rp->Orientation() == report::TPrinterOrientation::poLandscape;
    paper_.right = (rp->MirrorMargins() && index % 2 == 1 ? rp->LeftMargin() : rp->RightMargin());
    paper_.bottom = rp->BottomMargin();
  }
  paper_.contentWidth = std::max(1.0, placement.width - offsetX_ - paper_.right * report::qr01cm);
  paper_.contentHeight =
      std::max(1.0, placement.height - offsetY_ - paper_.bottom * report::qr01cm);
  items_.clear();
}

void TqdrXlsxWriter::Add(report::TqdrView& view, int totalPages) {
  // Positions inside the margins: the sheet's cells are the printable area.
  const bool background = IsPageBackground(view);
  const double ox = background ? -offsetX_ : 0, oy = background ? -offsetY_ : 0;
  const report::TqdrRect r = view.GetAbsoluteBounds();
  Item it;
  it.left = ox + r.Left;
  it.top = oy + r.Top;
  it.right = ox + r.Right;
  it.bottom = oy + r.Bottom;
  auto* memo = view.AsMemo();
  if (memo && memo->Rotation() == 0) {
    const std::vector<std::string> lines = report::MemoDrawnLines(*memo, totalPages);
    // Valid UTF-8 without NUL: the library takes C strings.
    std::string text, buffer;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i) text += "\n";
      text += core::ExportText(lines[i], buffer);
    }
    it.lines = std::max<int>(1, static_cast<int>(lines.size()));
    it.style = MemoStyle(*memo, lines.size() > 1);
    std::string format;
    it.isNumber = lines.size() == 1 && ReadNumber(core::Trim(text), it.number, format);
    if (it.isNumber) it.style.numFormat = Intern(numFormats_, format);
    // One cell holds at most 32767 characters.
    if (core::Utf8Length(text) > 32767) text = std::string(core::Utf8Prefix(text, 32767));
    it.text = std::move(text);
    items_.push_back(std::move(it));
    return;
  }
  auto* line = dynamic_cast<report::TqdrCustomLineView*>(&view);
  if (line && !line->Diagonal() && (r.Right - r.Left < 1 || r.Bottom - r.Top < 1)) {
    const report::TqdrFrame& frame = *view.Frame();
    if (RgbOf(frame.Color()) < 0 || frame.Width() <= 0) return;
    it.kind = r.Right - r.Left < 1 ? Item::kVLine : Item::kHLine;
    it.lineBorder = BorderOf(frame.Style(), frame.Width());
    it.lineColor = RgbOf(frame.Color());
    items_.push_back(std::move(it));
    return;
  }
  if (background && IsBlankBackground(view)) return;
  QPointF origin;
  const QImage image = RenderView(view, kImageScale, offsetX_ + ox, offsetY_ + oy, origin);
  if (image.isNull()) return;
  it.kind = Item::kImage;
  it.left = origin.x() - offsetX_;
  it.top = origin.y() - offsetY_;
  it.png = PngBytes(image);
  items_.push_back(std::move(it));
}

void TqdrXlsxWriter::NewSheet(Edges xs) {
  EndSheet();
  ++sheets_;
  const std::string name =
      sheetPerPage_ ? "第" + std::to_string(pageIndex_ + 1) + "页"
                    : SheetName(sheetName_.empty() ? "报表" : sheetName_) +
                          (sheets_ > 1 ? " (" + std::to_string(sheets_) + ")" : "");
  lxw_worksheet* ws = workbook_add_worksheet(book_, SheetName(name).c_str());
  if (!ws) throw core::Error("Cannot write file \"" + target_ + "\". Out of memory");
  sheet_ = Sheet();
  sheet_.ws = ws;
  sheet_.xs = std::move(xs);
  const Edges& edges = sheet_.xs;
  const int cols = edges.Count() - 1;
  for (int c = 0; c < cols; ++c)
    Check(worksheet_set_column_pixels(
        ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
        static_cast<uint32_t>(std::max(1L, std::lround(edges.At(c + 1) - edges.At(c)))), nullptr));
  sheet_.lastCol = std::max(0, cols - 1);
  // The sheet prints like the report: its paper, orientation and margins.
  sheetPaper_ = paper_;
  worksheet_set_paper(ws, ExcelPaper(paper_.paperSize, paper_.widthMm, paper_.heightMm));
  if (paper_.landscape)
    worksheet_set_landscape(ws);
  else
    worksheet_set_portrait(ws);
  worksheet_set_margins(ws, paper_.left / 25.4, paper_.right / 25.4, paper_.top / 25.4,
                        paper_.bottom / 25.4);
  worksheet_fit_to_pages(ws, 1, 0);
}

void TqdrXlsxWriter::EndSheet() {
  if (!sheet_.ws) return;
  if (sheet_.nextRow > 0)
    Check(worksheet_print_area(sheet_.ws, 0, 0, static_cast<lxw_row_t>(sheet_.nextRow - 1),
                               static_cast<lxw_col_t>(sheet_.lastCol)));
  if (!sheet_.breaks.empty()) {
    std::vector<lxw_row_t> breaks = sheet_.breaks;
    breaks.push_back(0);  // the list ends with 0
    Check(worksheet_set_h_pagebreaks(sheet_.ws, breaks.data()));
  }
  sheet_ = Sheet();
}

void TqdrXlsxWriter::Place(const Edges& xs, const Edges& ys) {
  const int rows = ys.Count() - 1, cols = xs.Count() - 1;
  placed_.clear();
  owner_.clear();
  // Smaller texts first: a value lying on its caption's box takes its own
  // cells and the caption keeps the free part of its box.
  std::vector<Placed> wanted;
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& it = items_[i];
    if (it.kind != Item::kText) continue;
    Placed p{static_cast<int>(i), ys.Index(it.top), xs.Index(it.left), ys.Index(it.bottom),
             xs.Index(it.right)};
    p.row0 = std::clamp(p.row0, 0, rows - 1);
    p.col0 = std::clamp(p.col0, 0, cols - 1);
    p.row1 = std::clamp(p.row1, p.row0 + 1, rows);
    p.col1 = std::clamp(p.col1, p.col0 + 1, cols);
    wanted.push_back(p);
  }
  auto area = [](const Placed& p) {
    return static_cast<int64_t>(p.row1 - p.row0) * (p.col1 - p.col0);
  };
  std::stable_sort(wanted.begin(), wanted.end(),
                   [&area](const Placed& a, const Placed& b) { return area(a) < area(b); });
  int64_t claimed = 0;
  auto isFree = [this](int r, int c) { return owner_.find(Key(r, c)) == owner_.end(); };
  for (const Placed& want : wanted) {
    Placed p = want;
    bool clear = true;
    for (int r = p.row0; r < p.row1 && clear; ++r)
      for (int c = p.col0; c < p.col1 && clear; ++c) clear = isFree(r, c);
    if (!clear) {
      // The first free cell, then as far right and down as the cells stay free.
      int ar = -1, ac = -1;
      for (int r = p.row0; r < p.row1 && ar < 0; ++r)
        for (int c = p.col0; c < p.col1; ++c)
          if (isFree(r, c)) {
            ar = r;
            ac = c;
            break;
          }
      Item& it = items_[static_cast<size_t>(p.item)];
      if (ar < 0) {
        // No cell left: the text joins the one holding its first cell.
        if (it.text.empty()) continue;
        const int holderIndex = owner_[Key(p.row0, p.col0)];
        Item& holder = items_[static_cast<size_t>(placed_[static_cast<size_t>(holderIndex)].item)];
        holder.text += holder.text.empty() ? it.text : "\n" + it.text;
        holder.lines += it.lines;
        holder.isNumber = false;
        holder.style.numFormat = 0;
        holder.style.wrap = true;
        continue;
      }
      // Two candidates from there: wide first, then tall first; the larger
      // on paper wins (a caption beside its value keeps its whole height).
      auto grow = [&](bool wideFirst) {
        Placed q{p.item, ar, ac, ar + 1, ac + 1};
        auto rowFree = [&](int r, int c0, int c1) {
          for (int c = c0; c < c1; ++c)
            if (!isFree(r, c)) return false;
          return true;
        };
        auto colFree = [&](int c, int r0, int r1) {
          for (int r = r0; r < r1; ++r)
            if (!isFree(r, c)) return false;
          return true;
        };
        for (int pass = 0; pass < 2; ++pass) {
          if ((pass == 0) == wideFirst)
            while (q.col1 < p.col1 && colFree(q.col1, q.row0, q.row1)) ++q.col1;
          else
            while (q.row1 < p.row1 && rowFree(q.row1, q.col0, q.col1)) ++q.row1;
        }
        return q;
      };
      auto paper = [&xs, &ys](const Placed& q) {
        return (xs.At(q.col1) - xs.At(q.col0)) * (ys.At(q.row1) - ys.At(q.row0));
      };
      const Placed wide = grow(true), tall = grow(false);
      p = paper(tall) > paper(wide) ? tall : wide;
    }
    claimed += area(p);
    if (claimed > kMaxCellsPerPage)
      throw core::Error("Page " + std::to_string(pageIndex_ + 1) +
                        " has too many cells for a worksheet");
    const int index = static_cast<int>(placed_.size());
    placed_.push_back(p);
    for (int r = p.row0; r < p.row1; ++r)
      for (int c = p.col0; c < p.col1; ++c) owner_[Key(r, c)] = index;
  }
}

void TqdrXlsxWriter::AddLine(const Item& line, const Edges& xs, const Edges& ys) {
  const bool horizontal = line.kind == Item::kHLine;
  const int rows = ys.Count() - 1, cols = xs.Count() - 1;
  int at = horizontal ? ys.Index(line.top) : xs.Index(line.left);
  Side side = horizontal ? sTop : sLeft;
  // A line on the last edge borders the cells before it.
  if (at >= (horizontal ? rows : cols)) {
    --at;
    side = horizontal ? sBottom : sRight;
  }
  if (at < 0) return;
  const int from = horizontal ? xs.Index(line.left) : ys.Index(line.top);
  const int to = horizontal ? xs.Index(line.right) : ys.Index(line.bottom);
  for (int k = from; k < std::max(to, from + 1); ++k) {
    const int row = horizontal ? at : k, col = horizontal ? k : at;
    if (row >= rows || col >= cols) break;
    auto owner = owner_.find(Key(row, col));
    if (owner != owner_.end()) {
      // Inside a text's cells only its own edge takes the line.
      const Placed& p = placed_[static_cast<size_t>(owner->second)];
      const bool onEdge = side == sTop      ? p.row0 == row
                          : side == sBottom ? p.row1 == row + 1
                          : side == sLeft   ? p.col0 == col
                                            : p.col1 == col + 1;
      if (!onEdge) continue;
    }
    CellStyle& style = cells_[Key(row, col)].style;
    if (!style.border[side]) {
      style.border[side] = line.lineBorder;
      style.borderColor[side] = line.lineColor;
    }
  }
}

bool TqdrXlsxWriter::Merged(const Placed& p, const Item& it) {
  // A single line at the top left overflows into its own empty cells; other
  // texts need their cells merged to show aligned or wrapped.
  const bool several = p.row1 - p.row0 > 1 || p.col1 - p.col0 > 1;
  const bool plainLine = p.row1 - p.row0 == 1 && it.style.hAlign == LXW_ALIGN_LEFT &&
                         !it.style.wrap && it.lines == 1;
  return several && !it.text.empty() && !plainLine;
}

void TqdrXlsxWriter::AddMerge(const Placed& p, int rowBase) {
  // The merged range is listed without writing its cells: in constant-memory
  // mode the library's merge call writes the range's blank cells at once,
  // which ends the first row before the texts right of it are written. The
  // list belongs to the worksheet and is freed with it.
  auto* range = static_cast<lxw_merged_range*>(std::calloc(1, sizeof(lxw_merged_range)));
  if (!range) Check(LXW_ERROR_MEMORY_MALLOC_FAILED);
  range->first_row = static_cast<lxw_row_t>(rowBase + p.row0);
  range->last_row = static_cast<lxw_row_t>(rowBase + p.row1 - 1);
  range->first_col = static_cast<lxw_col_t>(p.col0);
  range->last_col = static_cast<lxw_col_t>(p.col1 - 1);
  STAILQ_INSERT_TAIL(sheet_.ws->merged_ranges, range, list_pointers);
  ++sheet_.ws->merged_range_count;
  ++sheet_.merges;
}

void TqdrXlsxWriter::FinishPage() {
  Edges xs, ys;
  xs.Add(0);
  xs.Add(paper_.contentWidth);
  ys.Add(0);
  ys.Add(paper_.contentHeight);
  for (const Item& it : items_) {
    if (it.kind == Item::kImage) continue;
    xs.Add(std::max(0.0, it.left));
    ys.Add(std::max(0.0, it.top));
    if (it.kind != Item::kVLine) xs.Add(std::max(0.0, it.right));
    if (it.kind != Item::kHLine) ys.Add(std::max(0.0, it.bottom));
  }
  xs.Build();
  ys.Build();
  // The page joins the sheet when its columns are the sheet's and the sheet
  // has room; otherwise a new sheet starts with the page's columns.
  const bool join = sheet_.ws && !sheetPerPage_ && sheet_.pages < kMaxPagesPerSheet &&
                    sheet_.xs.Covers(xs) && std::abs(paper_.widthMm - sheetPaper_.widthMm) < 1 &&
                    std::abs(paper_.heightMm - sheetPaper_.heightMm) < 1 &&
                    paper_.landscape == sheetPaper_.landscape;
  const Edges columns = join ? sheet_.xs : xs;  // a copy: a new sheet replaces sheet_
  const int cols = columns.Count() - 1, rows = ys.Count() - 1;
  if (cols > static_cast<int>(LXW_COL_MAX) || rows >= static_cast<int>(LXW_ROW_MAX))
    throw core::Error("The report has too many cells for one worksheet");
  Place(columns, ys);
  int merges = 0;
  for (const Placed& p : placed_) merges += Merged(p, items_[static_cast<size_t>(p.item)]);
  if (!join || sheet_.nextRow + rows >= static_cast<int>(LXW_ROW_MAX) ||
      sheet_.merges + merges > kMaxMergesPerSheet) {
    NewSheet(columns);
  } else {
    sheet_.breaks.push_back(static_cast<lxw_row_t>(sheet_.nextRow));
  }
  const int rowBase = sheet_.nextRow;

  // Rows as on the page, grown where a text needs more room than its rows give.
  std::vector<double> heights(static_cast<size_t>(rows));
  for (int r = 0; r < rows; ++r) heights[static_cast<size_t>(r)] = ys.At(r + 1) - ys.At(r);
  cells_.clear();
  for (size_t i = 0; i < placed_.size(); ++i) {
    const Placed& p = placed_[i];
    const Item& it = items_[static_cast<size_t>(p.item)];
    if (!it.text.empty()) {
      const double line = std::ceil(it.style.size * 96.0 / 72.0 * 1.2);
      const double need = it.lines * line + 2;
      double have = 0;
      for (int r = p.row0; r < p.row1; ++r) have += heights[static_cast<size_t>(r)];
      if (need > have) heights[static_cast<size_t>(p.row1 - 1)] += need - have;
    }
    // A merged range carries the text's whole style in every cell, as the
    // spreadsheet programs expect; otherwise each cell has the text's fill and
    // the part of its frame on the range's edges.
    const bool merged = Merged(p, it);
    for (int r = p.row0; r < p.row1; ++r)
      for (int c = p.col0; c < p.col1; ++c) {
        CellStyle s = it.style;
        if (!merged) {
          if (r != p.row0) s.border[sTop] = 0;
          if (r != p.row1 - 1) s.border[sBottom] = 0;
          if (c != p.col0) s.border[sLeft] = 0;
          if (c != p.col1 - 1) s.border[sRight] = 0;
        }
        const bool first = r == p.row0 && c == p.col0;
        if (!first && s.Plain()) continue;
        Cell& cell = cells_[Key(r, c)];
        cell.style = s;
        if (first) cell.placed = static_cast<int>(i);
      }
  }
  for (const Item& it : items_)
    if (it.kind == Item::kHLine || it.kind == Item::kVLine) AddLine(it, columns, ys);

  // Rows strictly in order: each is written once and leaves memory.
  lxw_worksheet* ws = sheet_.ws;
  int nextHeight = 0;
  auto setHeights = [&](int upTo) {
    for (; nextHeight <= upTo && nextHeight < rows; ++nextHeight)
      Check(worksheet_set_row_pixels(
          ws, static_cast<lxw_row_t>(rowBase + nextHeight),
          static_cast<uint32_t>(std::max(1L, std::lround(heights[static_cast<size_t>(nextHeight)]))),
          nullptr));
  };
  for (const auto& [key, cell] : cells_) {
    const int r = static_cast<int>(key >> 16), c = static_cast<int>(key & 0xFFFF);
    setHeights(r);
    const auto row = static_cast<lxw_row_t>(rowBase + r);
    const auto col = static_cast<lxw_col_t>(c);
    lxw_format* format = FormatFor(cell.style);
    const Item* it =
        cell.placed >= 0 ? &items_[static_cast<size_t>(placed_[static_cast<size_t>(cell.placed)].item)]
                         : nullptr;
    if (it && it->isNumber)
      Check(worksheet_write_number(ws, row, col, it->number, format));
    else if (it && !it->text.empty())
      Check(worksheet_write_string(ws, row, col, it->text.c_str(), format));
    else
      Check(worksheet_write_blank(ws, row, col, format));
  }
  setHeights(rows - 1);
  for (const Placed& p : placed_)
    if (Merged(p, items_[static_cast<size_t>(p.item)])) AddMerge(p, rowBase);

  for (Item& it : items_) {
    if (it.kind != Item::kImage || it.png.isEmpty()) continue;
    const double left = std::max(0.0, it.left), top = std::max(0.0, it.top);
    const int row = ys.Floor(top), col = columns.Floor(left);
    lxw_image_options options{};
    options.x_offset = static_cast<int32_t>(std::lround(std::max(0.0, left - columns.At(col))));
    options.y_offset = static_cast<int32_t>(std::lround(std::max(0.0, top - ys.At(row))));
    options.x_scale = options.y_scale = 1 / kImageScale;
    options.object_position = LXW_OBJECT_DONT_MOVE_DONT_SIZE;
    Check(worksheet_insert_image_buffer_opt(
        ws, static_cast<lxw_row_t>(rowBase + row), static_cast<lxw_col_t>(col),
        reinterpret_cast<const unsigned char*>(it.png.constData()),
        static_cast<size_t>(it.png.size()), &options));
  }
  sheet_.nextRow = rowBase + rows;
  ++sheet_.pages;
  ++pagesWritten_;
  items_.clear();
  placed_.clear();
  owner_.clear();
  cells_.clear();
}

void TqdrXlsxWriter::Close() {
  if (pagesWritten_ == 0) return;  // nothing exported: no file, the temporary one removed
  EndSheet();
  lxw_workbook* book = std::exchange(book_, nullptr);
  const lxw_error closed = workbook_close(book);  // frees the workbook too
  if (closed != LXW_NO_ERROR)
    throw core::Error("Cannot write file \"" + target_ + "\". " + lxw_strerror(closed));
  file_.Commit();
}

namespace {

// One workbook export.
class XlsxRun : public TqdrExportRun {
 public:
  XlsxRun(const std::string& target, const std::string& sheetName, bool sheetPerPage,
          int totalPages)
      : writer_(target, sheetName, sheetPerPage), totalPages_(totalPages) {}

  void StartPage(report::TqdrPage* page, int index) override { writer_.StartPage(page, index); }
  void ExportObject(report::TqdrComponent* object) override {
    if (auto* view = dynamic_cast<report::TqdrView*>(object)) writer_.Add(*view, totalPages_);
  }
  void FinishPage(report::TqdrPage*, int) override { writer_.FinishPage(); }
  void Finish() override { writer_.Close(); }

 private:
  TqdrXlsxWriter writer_;
  const int totalPages_;
};

}  // namespace

std::string TqdrXlsxExport::Description() {
  return "Excel 工作簿";
}

std::unique_ptr<TqdrExportRun> TqdrXlsxExport::Start(report::TqdrReport* report,
                                                     TqdrPreviewPages* pages) const {
  if (FileName().empty()) return nullptr;
  const int total = pages ? pages->PageCount() : 0;
  if (sheetPerPage_ &&
      ParsePageNumbers(PageNumbers(), total).size() > static_cast<size_t>(kMaxSheetsPerPage))
    throw core::Error("A sheet per page takes at most " + std::to_string(kMaxSheetsPerPage) +
                      " pages; export the report to one sheet");
  return std::make_unique<XlsxRun>(
      FileName(), report ? report->ReportOptions()->Name() : std::string(), sheetPerPage_, total);
}

}  // namespace engine
