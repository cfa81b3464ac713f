// XLSX workbook over the export walk. Pages are gathered as positioned items
// (texts, lines, images); Finish turns each sheet's edges into its grid and
// writes it through libxlsxwriter into the atomic file's temporary name.
#include "engine/xlsx_export.h"

#include <xlsxwriter.h>

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <unordered_map>

#include "core/atomic_file.h"
#include "core/code_page.h"
#include "core/error.h"
#include "core/text_util.h"
#include "engine/export_support.h"
#include "engine/preview_pages.h"
#include "report/font.h"
#include "report/frame.h"
#include "report/memo_text.h"
#include "report/options.h"
#include "report/report.h"
#include "report/view.h"

namespace engine {

namespace {

enum Side { sLeft, sRight, sTop, sBottom };

// What one cell format holds; the key finds an equal format already made.
struct CellStyle {
  std::string font = "宋体";
  int size = 10;
  uint32_t fontStyle = 0;
  int32_t color = 0;  // RGB
  int32_t fill = -1;  // RGB, -1 none
  uint8_t border[4] = {0, 0, 0, 0};
  int32_t borderColor[4] = {0, 0, 0, 0};
  uint8_t hAlign = LXW_ALIGN_LEFT;
  uint8_t vAlign = LXW_ALIGN_VERTICAL_TOP;
  bool wrap = false;
  std::string numFormat;

  std::string Key() const {
    std::string k = font + '\x1f' + std::to_string(size) + ',' + std::to_string(fontStyle) + ',' +
                    std::to_string(color) + ',' + std::to_string(fill) + ',' +
                    std::to_string(hAlign) + ',' + std::to_string(vAlign) + ',' +
                    (wrap ? '1' : '0') + '\x1f' + numFormat;
    for (int s = 0; s < 4; ++s)
      k += ',' + std::to_string(border[s]) + ':' + std::to_string(borderColor[s]);
    return k;
  }
};

}  // namespace

struct TqdrXlsxItem {
  enum Kind { kText, kImage, kHLine, kVLine } kind = kText;
  double left = 0, top = 0, right = 0, bottom = 0;  // page units on the sheet
  std::string text;
  bool isNumber = false;
  double number = 0;
  CellStyle style;
  uint8_t lineBorder = LXW_BORDER_THIN;
  int32_t lineColor = 0;
  QByteArray png;
  double imageScale = 1;
};

struct TqdrXlsxPage {
  int index = 0;
  double width = 0, height = 0;
  std::vector<TqdrXlsxItem> items;
};

namespace {

constexpr double kImageScale = 2;  // pictures drawn at 192 dpi
constexpr double kSnap = 1.0;      // edges closer than this are one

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

// A plain number as written: optional minus, no leading zero (a code like
// 0012 stays text), at most 15 digits (longer ones, such as identity
// numbers, would lose digits), thousands separators allowed.
bool ReadNumber(const std::string& text, double& value, std::string& format) {
  static const std::regex plain(R"(-?(0|[1-9][0-9]{0,14})(\.([0-9]{1,14}))?)");
  static const std::regex grouped(R"(-?[1-9][0-9]{0,2}(,[0-9]{3}){1,4}(\.([0-9]{1,10}))?)");
  std::smatch m;
  bool thousands = false;
  if (std::regex_match(text, m, plain)) {
  } else if (std::regex_match(text, m, grouped)) {
    thousands = true;
  } else {
    return false;
  }
  std::string digits;
  for (char c : text)
    if (c != ',') digits.push_back(c);
  if (digits.size() - (digits[0] == '-') - (digits.find('.') != std::string::npos) > 15)
    return false;
  value = std::strtod(digits.c_str(), nullptr);
  const size_t point = digits.find('.');
  const size_t decimals = point == std::string::npos ? 0 : digits.size() - point - 1;
  format = thousands ? "#,##0" : "0";
  if (decimals) format += "." + std::string(decimals, '0');
  return true;
}

CellStyle MemoStyle(const report::TqdrCustomMemoView& memo, bool multiLine) {
  CellStyle s;
  const report::TqdrFont& font = *memo.Font();
  s.font = font.Name();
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
  switch (memo.HAlign()) {
    case report::TqdrHAlign::haLeft:
      s.hAlign = LXW_ALIGN_LEFT;
      break;
    case report::TqdrHAlign::haRight:
      s.hAlign = LXW_ALIGN_RIGHT;
      break;
    case report::TqdrHAlign::haCenter:
      s.hAlign = LXW_ALIGN_CENTER;
      break;
    case report::TqdrHAlign::haBlock:
      s.hAlign = LXW_ALIGN_JUSTIFY;
      break;
  }
  switch (memo.VAlign()) {
    case report::TqdrVAlign::vaTop:
      s.vAlign = LXW_ALIGN_VERTICAL_TOP;
      break;
    case report::TqdrVAlign::vaCenter:
      s.vAlign = LXW_ALIGN_VERTICAL_CENTER;
      break;
    case report::TqdrVAlign::vaBottom:
      s.vAlign = LXW_ALIGN_VERTICAL_BOTTOM;
      break;
  }
  s.wrap = memo.WordWrap() || multiLine;
  return s;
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

 private:
  std::vector<double> raw_, edges_;
};

class SheetWriter {
 public:
  SheetWriter(lxw_workbook* book, lxw_worksheet* sheet, const std::string& fileName)
      : book_(book), sheet_(sheet), fileName_(fileName) {}

  void Write(std::vector<TqdrXlsxItem>& items, double width, double height);

 private:
  struct Placed {
    int item, row0, col0, row1, col1;  // last row and column excluded
  };
  lxw_format* FormatFor(const CellStyle& style);
  void Check(lxw_error e) {
    if (e != LXW_NO_ERROR)
      throw core::Error("Cannot write file \"" + fileName_ + "\". " + lxw_strerror(e));
  }
  static int64_t Key(int row, int col) { return (static_cast<int64_t>(row) << 16) | col; }
  void AddLine(std::vector<TqdrXlsxItem>& items, const TqdrXlsxItem& line);

  lxw_workbook* book_;
  lxw_worksheet* sheet_;
  std::string fileName_;
  Edges xs_, ys_;
  std::unordered_map<std::string, lxw_format*> formats_;
  std::unordered_map<int64_t, int> owner_;  // cell -> placed text
  std::vector<Placed> placed_;
  std::map<int64_t, CellStyle> blanks_;  // borders of cells without text
};

lxw_format* SheetWriter::FormatFor(const CellStyle& s) {
  const std::string key = s.Key();
  if (auto it = formats_.find(key); it != formats_.end()) return it->second;
  lxw_format* f = workbook_add_format(book_);
  if (!f) Check(LXW_ERROR_MEMORY_MALLOC_FAILED);
  format_set_font_name(f, s.font.c_str());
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
  if (!s.numFormat.empty()) format_set_num_format(f, s.numFormat.c_str());
  formats_.emplace(key, f);
  return f;
}

void SheetWriter::AddLine(std::vector<TqdrXlsxItem>& items, const TqdrXlsxItem& line) {
  const bool horizontal = line.kind == TqdrXlsxItem::kHLine;
  const int rows = ys_.Count() - 1, cols = xs_.Count() - 1;
  int at = horizontal ? ys_.Index(line.top) : xs_.Index(line.left);
  Side side = horizontal ? sTop : sLeft;
  // A line on the last edge borders the cells before it.
  if (at >= (horizontal ? rows : cols)) {
    --at;
    side = horizontal ? sBottom : sRight;
  }
  if (at < 0) return;
  const int from = horizontal ? xs_.Index(line.left) : ys_.Index(line.top);
  const int to = horizontal ? xs_.Index(line.right) : ys_.Index(line.bottom);
  for (int k = from; k < std::max(to, from + 1); ++k) {
    const int row = horizontal ? at : k, col = horizontal ? k : at;
    if (row >= rows || col >= cols) break;
    auto owner = owner_.find(Key(row, col));
    if (owner == owner_.end()) {
      CellStyle& blank = blanks_[Key(row, col)];
      blank.border[side] = line.lineBorder;
      blank.borderColor[side] = line.lineColor;
      continue;
    }
    // Inside a text's cells only its own edge takes the line.
    const Placed& p = placed_[static_cast<size_t>(owner->second)];
    const bool onEdge = side == sTop      ? p.row0 == row
                        : side == sBottom ? p.row1 == row + 1
                        : side == sLeft   ? p.col0 == col
                                          : p.col1 == col + 1;
    CellStyle& style = items[static_cast<size_t>(p.item)].style;
    if (onEdge && !style.border[side]) {
      style.border[side] = line.lineBorder;
      style.borderColor[side] = line.lineColor;
    }
  }
}

void SheetWriter::Write(std::vector<TqdrXlsxItem>& items, double width, double height) {
  xs_.Add(0);
  xs_.Add(width);
  ys_.Add(0);
  ys_.Add(height);
  for (const TqdrXlsxItem& it : items) {
    if (it.kind == TqdrXlsxItem::kImage) continue;
    xs_.Add(it.left);
    ys_.Add(it.top);
    if (it.kind != TqdrXlsxItem::kVLine) xs_.Add(it.right);
    if (it.kind != TqdrXlsxItem::kHLine) ys_.Add(it.bottom);
  }
  xs_.Build();
  ys_.Build();
  const int cols = xs_.Count() - 1, rows = ys_.Count() - 1;
  if (cols > static_cast<int>(LXW_COL_MAX) || rows >= static_cast<int>(LXW_ROW_MAX))
    throw core::Error("The report has too many cells for one worksheet");
  for (int c = 0; c < cols; ++c)
    Check(worksheet_set_column_pixels(
        sheet_, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
        static_cast<uint32_t>(std::max(1L, std::lround(xs_.At(c + 1) - xs_.At(c)))), nullptr));
  for (int r = 0; r < rows; ++r)
    Check(worksheet_set_row_pixels(
        sheet_, static_cast<lxw_row_t>(r),
        static_cast<uint32_t>(std::max(1L, std::lround(ys_.At(r + 1) - ys_.At(r)))), nullptr));

  // Texts take their cells in the order the walk gave them; a text whose
  // cells are taken joins the text that holds its first cell.
  for (size_t i = 0; i < items.size(); ++i) {
    TqdrXlsxItem& it = items[i];
    if (it.kind != TqdrXlsxItem::kText) continue;
    Placed p{static_cast<int>(i), ys_.Index(it.top), xs_.Index(it.left), ys_.Index(it.bottom),
             xs_.Index(it.right)};
    p.row0 = std::min(p.row0, rows - 1);
    p.col0 = std::min(p.col0, cols - 1);
    p.row1 = std::clamp(p.row1, p.row0 + 1, rows);
    p.col1 = std::clamp(p.col1, p.col0 + 1, cols);
    int taken = -1;
    for (int r = p.row0; r < p.row1 && taken < 0; ++r)
      for (int c = p.col0; c < p.col1 && taken < 0; ++c)
        if (auto o = owner_.find(Key(r, c)); o != owner_.end()) taken = o->second;
    if (taken >= 0) {
      TqdrXlsxItem& holder = items[static_cast<size_t>(placed_[static_cast<size_t>(taken)].item)];
      if (it.text.empty()) continue;
      holder.text += holder.text.empty() ? it.text : "\n" + it.text;
      holder.isNumber = false;
      holder.style.numFormat.clear();
      holder.style.wrap = true;
      continue;
    }
    const int index = static_cast<int>(placed_.size());
    placed_.push_back(p);
    for (int r = p.row0; r < p.row1; ++r)
      for (int c = p.col0; c < p.col1; ++c) owner_[Key(r, c)] = index;
  }
  for (const TqdrXlsxItem& it : items)
    if (it.kind == TqdrXlsxItem::kHLine || it.kind == TqdrXlsxItem::kVLine) AddLine(items, it);

  for (const Placed& p : placed_) {
    const TqdrXlsxItem& it = items[static_cast<size_t>(p.item)];
    lxw_format* format = FormatFor(it.style);
    const auto r0 = static_cast<lxw_row_t>(p.row0), r1 = static_cast<lxw_row_t>(p.row1 - 1);
    const auto c0 = static_cast<lxw_col_t>(p.col0), c1 = static_cast<lxw_col_t>(p.col1 - 1);
    if (r0 != r1 || c0 != c1) Check(worksheet_merge_range(sheet_, r0, c0, r1, c1, "", format));
    if (it.isNumber)
      Check(worksheet_write_number(sheet_, r0, c0, it.number, format));
    else if (!it.text.empty())
      Check(worksheet_write_string(sheet_, r0, c0, it.text.c_str(), format));
    else if (r0 == r1 && c0 == c1)
      Check(worksheet_write_blank(sheet_, r0, c0, format));
  }
  for (const auto& [key, style] : blanks_)
    Check(worksheet_write_blank(sheet_, static_cast<lxw_row_t>(key >> 16),
                                static_cast<lxw_col_t>(key & 0xFFFF), FormatFor(style)));

  for (TqdrXlsxItem& it : items) {
    if (it.kind != TqdrXlsxItem::kImage || it.png.isEmpty()) continue;
    const int row = ys_.Floor(it.top), col = xs_.Floor(it.left);
    lxw_image_options options{};
    options.x_offset = static_cast<int32_t>(std::lround(std::max(0.0, it.left - xs_.At(col))));
    options.y_offset = static_cast<int32_t>(std::lround(std::max(0.0, it.top - ys_.At(row))));
    options.x_scale = options.y_scale = 1 / it.imageScale;
    options.object_position = LXW_OBJECT_DONT_MOVE_DONT_SIZE;
    Check(worksheet_insert_image_buffer_opt(
        sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col),
        reinterpret_cast<const unsigned char*>(it.png.constData()),
        static_cast<size_t>(it.png.size()), &options));
  }
}

struct WorkbookFree {
  void operator()(lxw_workbook* wb) const { lxw_workbook_free(wb); }
};

// A worksheet name the workbook accepts: invalid characters replaced, cut to 31.
std::string SheetName(std::string name) {
  for (char& c : name)
    if (std::string_view("[]:*?/\\").find(c) != std::string_view::npos) c = '_';
  name = std::string(core::Utf8Prefix(name, 31));
  if (name.empty() || name.front() == '\'' || name.back() == '\'') name = "报表";
  return name;
}

}  // namespace

TqdrXlsxExport::TqdrXlsxExport() = default;
TqdrXlsxExport::~TqdrXlsxExport() = default;

std::string TqdrXlsxExport::Description() {
  return "Excel 工作簿";
}

bool TqdrXlsxExport::Start(report::TqdrReport* report) {
  pages_.clear();
  target_ = ResolveFileName();
  if (target_.empty()) return false;
  sheetName_ = report ? report->ReportOptions()->Name() : std::string();
  totalPages_ = Pages() ? Pages()->PageCount() : 0;
  return true;
}

void TqdrXlsxExport::StartPage(report::TqdrPage* page, int index) {
  const TqdrPaperPlacement paper = PaperPlacement(page, index);
  auto p = std::make_unique<TqdrXlsxPage>();
  p->index = index;
  p->width = paper.width;
  p->height = paper.height;
  pages_.push_back(std::move(p));
  offsetX_ = paper.offsetX;
  offsetY_ = paper.offsetY;
}

void TqdrXlsxExport::ExportObject(report::TqdrComponent* object) {
  auto* view = dynamic_cast<report::TqdrView*>(object);
  if (!view || pages_.empty()) return;
  TqdrXlsxPage& page = *pages_.back();
  const bool background = IsPageBackground(*view);
  const double ox = background ? 0 : offsetX_, oy = background ? 0 : offsetY_;
  const report::TqdrRect r = view->GetAbsoluteBounds();
  TqdrXlsxItem it;
  it.left = ox + r.Left;
  it.top = oy + r.Top;
  it.right = ox + r.Right;
  it.bottom = oy + r.Bottom;
  auto* memo = view->AsMemo();
  if (memo && memo->Rotation() == 0) {
    const std::vector<std::string> lines = report::MemoDrawnLines(*memo, totalPages_);
    // Valid UTF-8 without NUL: the library takes C strings.
    std::string text, buffer;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i) text += "\n";
      text += core::ExportText(lines[i], buffer);
    }
    it.style = MemoStyle(*memo, lines.size() > 1);
    it.isNumber = lines.size() == 1 && ReadNumber(core::Trim(text), it.number, it.style.numFormat);
    // One cell holds at most 32767 characters.
    if (core::Utf8Length(text) > 32767) text = std::string(core::Utf8Prefix(text, 32767));
    it.text = std::move(text);
    page.items.push_back(std::move(it));
    return;
  }
  auto* line = dynamic_cast<report::TqdrCustomLineView*>(view);
  if (line && !line->Diagonal() && (r.Right - r.Left < 1 || r.Bottom - r.Top < 1)) {
    const report::TqdrFrame& frame = *view->Frame();
    if (RgbOf(frame.Color()) < 0 || frame.Width() <= 0) return;
    it.kind = r.Right - r.Left < 1 ? TqdrXlsxItem::kVLine : TqdrXlsxItem::kHLine;
    it.lineBorder = BorderOf(frame.Style(), frame.Width());
    it.lineColor = RgbOf(frame.Color());
    page.items.push_back(std::move(it));
    return;
  }
  if (background && IsBlankBackground(*view)) return;
  QPointF origin;
  const QImage image = RenderView(*view, kImageScale, ox, oy, origin);
  if (image.isNull()) return;
  it.kind = TqdrXlsxItem::kImage;
  it.left = origin.x();
  it.top = origin.y();
  it.png = PngBytes(image);
  it.imageScale = kImageScale;
  page.items.push_back(std::move(it));
}

void TqdrXlsxExport::FinishPage(report::TqdrPage*, int) {}

void TqdrXlsxExport::Finish() {
  if (pages_.empty()) return;
  core::AtomicFile file(target_);
  std::unique_ptr<lxw_workbook, WorkbookFree> book(workbook_new(file.WritePath().c_str()));
  if (!book) throw core::Error("Cannot write file \"" + target_ + "\". Out of memory");
  auto addSheet = [&](const std::string& name) {
    lxw_worksheet* sheet = workbook_add_worksheet(book.get(), SheetName(name).c_str());
    if (!sheet) throw core::Error("Cannot write file \"" + target_ + "\". Out of memory");
    return sheet;
  };
  if (sheetPerPage_) {
    for (auto& page : pages_) {
      SheetWriter writer(book.get(), addSheet("第" + std::to_string(page->index + 1) + "页"),
                         target_);
      writer.Write(page->items, page->width, page->height);
    }
  } else {
    // The pages one below the other on one sheet.
    std::vector<TqdrXlsxItem> all;
    double top = 0, width = 0;
    for (auto& page : pages_) {
      for (TqdrXlsxItem& it : page->items) {
        it.top += top;
        it.bottom += top;
        all.push_back(std::move(it));
      }
      top += page->height;
      width = std::max(width, page->width);
    }
    SheetWriter writer(book.get(), addSheet(sheetName_), target_);
    writer.Write(all, width, top);
  }
  pages_.clear();
  const lxw_error closed = workbook_close(book.release());  // frees the workbook too
  if (closed != LXW_NO_ERROR)
    throw core::Error("Cannot write file \"" + target_ + "\". " + lxw_strerror(closed));
  file.Commit();
}

void TqdrXlsxExport::Abort() {
  pages_.clear();
}

}  // namespace engine
