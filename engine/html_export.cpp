// HTML pages over the export walk. Every text that reaches the file is
// escaped for where it goes (element text, attribute value, CSS string), so
// report data can never become markup.
#include "engine/html_export.h"

#include <charconv>
#include <cmath>

#include "core/atomic_file.h"
#include "core/code_page.h"
#include "core/error.h"
#include "engine/export_support.h"
#include "engine/preview_pages.h"
#include "report/barcode_view.h"
#include "report/font.h"
#include "report/frame.h"
#include "report/html_tags.h"
#include "report/memo_text.h"
#include "report/options.h"
#include "report/report.h"
#include "report/view.h"

namespace engine {

namespace {

// A length in CSS pixels: at most two decimals, no locale.
std::string Px(double v) {
  // Rounds to hundredths first, then trims trailing zeros and a bare dot, so 12.50 gives "12.5px"
  // and 3.00 gives "3px". A tiny negative that rounds to zero prints as "-0.00", which the
  // trimming turns into "-0" and then into plain "0".
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, std::round(v * 100) / 100,
                               std::chars_format::fixed, 2);
  std::string s(buffer, r.ptr);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s + "px";
}

// Six lowercase hex digits from bits 23 to 0, four bits per digit, most significant first. Bits
// above 23 are ignored, so 0xFF0000 gives "#ff0000".
std::string Hex(int32_t rgb) {
  static const char digits[] = "0123456789abcdef";
  std::string s = "#";
  for (int shift = 20; shift >= 0; shift -= 4) s.push_back(digits[(rgb >> shift) & 0xF]);
  return s;
}

// Text for element content and attribute values: markup characters become
// entities, invalid UTF-8 becomes U+FFFD, control characters are dropped.
void AppendEscaped(std::string& out, std::string_view text) {
  // Holds the repaired copy when the input is not valid UTF-8. It must outlive the loop because
  // `text` is re-pointed at it.
  std::string valid;
  if (!core::IsValidUtf8(text)) {
    core::AppendValidUtf8(valid, text);
    text = valid;
  }
  for (char c : text) {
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
      case '\'':
        out += "&#39;";
        break;
      default:
        // Bytes below 0x20 other than tab are dropped. Newlines are dropped too, so line breaks in
        // text must come from markup such as the memo's per-line paragraphs.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') break;
        out.push_back(c);
    }
  }
}

// A CSS string in single quotes (then escaped again as an attribute value).
std::string CssString(std::string_view text) {
  std::string s = "'";
  for (char c : text) {
    // A quote or backslash gets a backslash before it, so a font name cannot end the CSS string.
    // The result is later escaped again as part of the style attribute.
    if (c == '\'' || c == '\\') s.push_back('\\');
    if (static_cast<unsigned char>(c) < 0x20) continue;
    s.push_back(c);
  }
  return s + "'";
}

// Only the low four style bits are checked. Underline and strike-out share one text-decoration
// value, so both give "underline line-through". A negative RgbOf result leaves the colour to the
// page.
std::string FontCss(const std::string& name, int points, uint32_t style, int32_t color) {
  std::string css =
      "font-family:" + CssString(name) + ";font-size:" + std::to_string(points) + "pt";
  if (style & report::font_style::fsBold) css += ";font-weight:bold";
  if (style & report::font_style::fsItalic) css += ";font-style:italic";
  const bool underline = style & report::font_style::fsUnderline;
  const bool strike = style & report::font_style::fsStrikeOut;
  if (underline || strike)
    css += std::string(";text-decoration:") + (underline ? "underline" : "") +
           (underline && strike ? " " : "") + (strike ? "line-through" : "");
  if (const int32_t rgb = RgbOf(color); rgb >= 0) css += ";color:" + Hex(rgb);
  return css;
}

std::string BorderCss(const report::TqdrFrame& frame) {
  const int32_t rgb = RgbOf(frame.Color());
  // No frame sides, no usable colour or no width gives an empty string, and the box then gets no
  // border at all.
  if (frame.Typ() == 0 || rgb < 0 || frame.Width() <= 0) return {};
  const char* style = "solid";
  double width = frame.Width();
  switch (frame.Style()) {
    case report::TqdrFrameStyle::fsSolid:
      break;
    case report::TqdrFrameStyle::fsDash:
    case report::TqdrFrameStyle::fsDashDot:
      style = "dashed";
      break;
    case report::TqdrFrameStyle::fsDot:
    case report::TqdrFrameStyle::fsDashDotDot:
      style = "dotted";
      break;
    case report::TqdrFrameStyle::fsDouble:
      style = "double";
      // CSS draws a double border inside the given width. Tripling it keeps each line as wide as
      // the frame, so a 1-wide double frame becomes "3px double".
      width *= 3;  // two lines and the gap between them
      break;
  }
  const std::string line = ":" + Px(width) + " " + style + " " + Hex(rgb);
  std::string css;
  const struct {
    uint32_t bit;
    const char* side;
  } sides[] = {{report::frame_typ::ftLeft, "left"},
               {report::frame_typ::ftRight, "right"},
               {report::frame_typ::ftTop, "top"},
               {report::frame_typ::ftBottom, "bottom"}};
  // Each side set in the frame's bits gets its own border declaration with the same width, style
  // and colour.
  for (const auto& s : sides)
    if (frame.Typ() & s.bit) css += std::string(";border-") + s.side + line;
  return css;
}

std::string BoxCss(double left, double top, double width, double height) {
  return "left:" + Px(left) + ";top:" + Px(top) + ";width:" + Px(width) + ";height:" + Px(height);
}

const char kHead[] = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
// Pages are positioned relatively and their objects absolutely, with border-box sizing so padding
// and borders stay inside the report bounds. The column flex box on .m is what lets
// justify-content do vertical alignment in WriteMemo.
const char kStyle[] =
    "</title>\n<style>\n"
    "body{margin:0;background:#808080}\n"
    ".page{position:relative;margin:10px auto;background:#fff;overflow:hidden}\n"
    ".page>div,.page>img{position:absolute;box-sizing:border-box;margin:0}\n"
    ".m{display:flex;flex-direction:column;overflow:hidden;line-height:1.15}\n"
    ".m>p{margin:0}\n"
    "</style>\n</head>\n<body>\n";
const char kTail[] = "</body>\n</html>\n";

// One HTML export: the file open, the page being built, the page files written.
class HtmlRun : public TqdrExportRun {
 public:
  HtmlRun(const TqdrHtmlExport& options, report::TqdrReport* report, int totalPages);

  void StartPage(report::TqdrPage* page, int index) override;
  void ExportObject(report::TqdrComponent* object) override;
  void FinishPage(report::TqdrPage* page, int index) override;
  void Finish() override;

 private:
  void Open(const std::string& name);
  void Commit();
  void WriteMemo(report::TqdrCustomMemoView& memo);
  void WriteImage(report::TqdrView& view, bool background);
  // A barcode as inline SVG: its bars stay sharp at any zoom and in print.
  void WriteBarCode(report::TqdrBarCodeView& barcode);

  // The file the user chose. With one file per page it is only the base for PageFileName.
  const std::string target_;
  // Already HTML-escaped, so it is written as it stands into every file's title.
  std::string title_;
  const bool filePerPage_;
  const double imageScale_;
  const int totalPages_;
  std::unique_ptr<core::AtomicFile> file_;  // an uncommitted file leaves nothing behind
  std::string page_;                        // the page being built
  // The paper placement of the current page, added to every object's absolute bounds.
  double offsetX_ = 0, offsetY_ = 0;
  // Records each page file as it is committed, so a run destroyed before Finish deletes them
  // again.
  TqdrPageFiles files_;
};

HtmlRun::HtmlRun(const TqdrHtmlExport& options, report::TqdrReport* report, int totalPages)
    : target_(options.FileName()),
      filePerPage_(options.FilePerPage()),
      imageScale_(options.ImageScale()),
      totalPages_(totalPages) {
  // A run without a report gets an empty title.
  if (report) AppendEscaped(title_, report->ReportOptions()->Name());
  // In single-file mode the file and its head are written at once. Per-page mode opens a file in
  // each FinishPage instead.
  if (!filePerPage_) Open(target_);
}

void HtmlRun::Open(const std::string& name) {
  file_ = std::make_unique<core::AtomicFile>(name);
  file_->Stream() << kHead << title_ << kStyle;
}

void HtmlRun::Commit() {
  file_->Stream() << kTail;
  // `file_` is emptied before committing. If Commit throws, the local pointer destroys the
  // uncommitted file, and a later Finish sees no file and does not commit again.
  std::unique_ptr<core::AtomicFile> file = std::move(file_);
  file->Commit();
}

void HtmlRun::StartPage(report::TqdrPage* page, int index) {
  const TqdrPaperPlacement paper = PaperPlacement(page, index);
  offsetX_ = paper.offsetX;
  offsetY_ = paper.offsetY;
  // Page ids count from 1, giving "page1", "page2", so they can serve as link anchors.
  page_ = "<div class=\"page\" id=\"page" + std::to_string(index + 1) +
          "\" style=\"width:" + Px(paper.width) + ";height:" + Px(paper.height) + "\">\n";
}

void HtmlRun::ExportObject(report::TqdrComponent* object) {
  auto* view = dynamic_cast<report::TqdrView*>(object);
  // Anything that is not a view adds nothing to the page.
  if (!view) return;
  if (IsPageBackground(*view)) {
    // A page background is drawn with zero offsets (see WriteImage), and a blank one is left out
    // entirely.
    if (!IsBlankBackground(*view)) WriteImage(*view, true);
    return;
  }
  auto* memo = view->AsMemo();
  // Only unrotated memos become HTML text. A rotated memo falls through to the image path.
  if (memo && memo->Rotation() == 0) return WriteMemo(*memo);
  if (auto* barcode = dynamic_cast<report::TqdrBarCodeView*>(view)) return WriteBarCode(*barcode);
  WriteImage(*view, false);
}

void HtmlRun::WriteMemo(report::TqdrCustomMemoView& memo) {
  const report::TqdrRect r = memo.GetAbsoluteBounds();
  const report::TqdrFont& font = *memo.Font();
  std::string css =
      BoxCss(offsetX_ + r.Left, offsetY_ + r.Top, r.Right - r.Left, r.Bottom - r.Top) +
      ";padding:" + Px(memo.GapY()) + " " + Px(memo.GapX()) + ";" +
      FontCss(font.Name(), font.Size(), font.Style(), font.Color()) + BorderCss(*memo.Frame());
  // A negative RgbOf for the fill leaves the box transparent.
  if (const int32_t rgb = RgbOf(memo.Color()); rgb >= 0) css += ";background:" + Hex(rgb);
  switch (memo.VAlign()) {
    case report::TqdrVAlign::vaTop:
      break;
    case report::TqdrVAlign::vaCenter:
      css += ";justify-content:center";
      break;
    case report::TqdrVAlign::vaBottom:
      css += ";justify-content:flex-end";
      break;
  }
  switch (memo.HAlign()) {
    case report::TqdrHAlign::haLeft:
      break;
    case report::TqdrHAlign::haRight:
      css += ";text-align:right";
      break;
    case report::TqdrHAlign::haCenter:
      css += ";text-align:center";
      break;
    case report::TqdrHAlign::haBlock:
      css += ";text-align:justify";
      break;
  }
  // Both modes keep the memo's spaces. Only pre-wrap lets long lines wrap inside the box.
  css += memo.WordWrap() ? ";white-space:pre-wrap" : ";white-space:pre";
  page_ += "<div class=\"m\" style=\"";
  // The whole style string is entity-escaped, because the font name inside it can hold quotes.
  AppendEscaped(page_, css);
  page_ += "\">";

  report::TqdrHTMLTag defaults;
  defaults.color = font.Color();
  defaults.size = font.Size();
  // Only the four style bits the tags track are copied. Runs whose state equals these defaults are
  // written as plain text.
  defaults.style = static_cast<uint8_t>(font.Style() & 0xF);
  std::u32string chars;
  std::vector<report::TqdrHTMLTag> states;
  for (const std::string& line : report::MemoDrawnLines(memo, totalPages_)) {
    page_ += "<p>";
    if (!memo.AllowHTMLTags()) {
      AppendEscaped(page_, line);
    } else {
      // Runs of one tag state become spans of that style.
      report::ParseTags(report::DecodeUtf8(line), true, defaults, chars, states);
      // States are compared element by element. For "a<b>bc</b>d" the runs are "a", "bc" and "d",
      // and only the middle one becomes a span.
      for (size_t i = 0; i < chars.size();) {
        size_t end = i;
        while (end < chars.size() && states[end] == states[i]) ++end;
        const std::string text = report::EncodeUtf8(chars.substr(i, end - i));
        const report::TqdrHTMLTag& s = states[i];
        if (s == defaults) {
          AppendEscaped(page_, text);
        } else {
          std::string span = FontCss(font.Name(), s.size, s.style, s.color);
          // Any nonzero offset factor is written as subscript; the factor's size is not carried
          // over.
          if (s.offsetFactor) span += ";vertical-align:sub";
          page_ += "<span style=\"";
          AppendEscaped(page_, span);
          page_ += "\">";
          AppendEscaped(page_, text);
          page_ += "</span>";
        }
        i = end;
      }
    }
    if (line.empty()) page_ += "<br>";  // an empty line keeps its height
    page_ += "</p>";
  }
  page_ += "</div>\n";
}

void HtmlRun::WriteImage(report::TqdrView& view, bool background) {
  // The memo is given the run's page total before drawing, so rotated memos see the same total as
  // text memos.
  if (auto* memo = view.AsMemo()) memo->SetTotalPages(totalPages_);
  QPointF origin;
  const QImage image =
      RenderView(view, imageScale_, background ? 0 : offsetX_, background ? 0 : offsetY_, origin);
  // A view that draws nothing adds no img element.
  if (image.isNull()) return;
  page_ +=
      "<img alt=\"\" style=\"" +
      BoxCss(origin.x(), origin.y(), image.width() / imageScale_, image.height() / imageScale_) +
      "\" src=\"data:image/png;base64,";
  // The PNG is inlined as a data URI, so each file stands alone.
  page_ += PngBytes(image).toBase64().toStdString();
  page_ += "\">\n";
}

void HtmlRun::WriteBarCode(report::TqdrBarCodeView& barcode) {
  report::TqdrBarPlacement place;
  const report::TqdrBarSymbol& symbol = barcode.FittedSymbol(place);
  // The symbol's own error wins over a placement error. Either one replaces the bars with a text
  // box.
  const std::string error = symbol.error.empty() ? place.error : symbol.error;
  const report::TqdrRect r = barcode.GetAbsoluteBounds();
  const double width = r.Right - r.Left, height = r.Bottom - r.Top;
  std::string css =
      BoxCss(offsetX_ + r.Left, offsetY_ + r.Top, width, height) + BorderCss(*barcode.Frame());
  if (const int32_t rgb = RgbOf(barcode.Color()); rgb >= 0) css += ";background:" + Hex(rgb);
  const report::TqdrFont& font = *barcode.Font();
  if (!error.empty()) {
    // The library's words in the box, as on paper.
    css +=
        ";display:flex;align-items:center;justify-content:center;text-align:center;"
        "overflow:hidden;" +
        FontCss(font.Name(), 9, 0, report::clRed);
    page_ += "<div style=\"";
    AppendEscaped(page_, css);
    page_ += "\">";
    AppendEscaped(page_, error);
    page_ += "</div>\n";
    return;
  }
  // SVG attributes take unitless numbers, so the "px" suffix is cut off: Px(12.5) gives "12.5px"
  // and this gives "12.5".
  auto number = [](double v) {
    const std::string s = Px(v);
    return s.substr(0, s.size() - 2);
  };
  page_ += "<div style=\"";
  AppendEscaped(page_, css);
  page_ +=
      "\"><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100%\" height=\"100%\" "
      "viewBox=\"0 0 " +
      number(width) + " " + number(height) + "\" shape-rendering=\"crispEdges\">";
  const int32_t bars = RgbOf(barcode.BarColor());
  // Bars with no usable colour are drawn black.
  page_ += "<g fill=\"" + Hex(bars < 0 ? 0 : bars) + "\">";
  for (const report::TqdrBarSymbol::Bar& bar : symbol.bars) {
    const QPointF a = barcode.LocalPoint(place, bar.x, bar.y);
    const QPointF b = barcode.LocalPoint(place, bar.x + bar.width, bar.y + bar.height);
    // LocalPoint can flip the corners of a bar under rotation. Taking the minimum corner and
    // absolute sizes keeps every rect's width and height positive.
    page_ += "<rect x=\"" + number(std::min(a.x(), b.x())) + "\" y=\"" +
             number(std::min(a.y(), b.y())) + "\" width=\"" + number(std::fabs(b.x() - a.x())) +
             "\" height=\"" + number(std::fabs(b.y() - a.y())) + "\"/>";
  }
  page_ += "</g>";
  for (const report::TqdrBarSymbol::Text& t : symbol.texts) {
    const QPointF at = barcode.LocalPoint(place, t.x, t.y);
    // Text alignment 1 maps to start, 2 to end and any other value to middle.
    const char* anchor = t.halign == 1 ? "start" : t.halign == 2 ? "end" : "middle";
    page_ += "<text x=\"" + number(at.x()) + "\" y=\"" + number(at.y()) + "\" font-size=\"" +
             number(t.size * place.scale) + "\" text-anchor=\"" + anchor + "\" font-family=\"";
    AppendEscaped(page_, font.Name());
    page_ += "\"";
    if (const int32_t rgb = RgbOf(font.Color()); rgb >= 0) page_ += " fill=\"" + Hex(rgb) + "\"";
    // SVG rotation turns clockwise for positive angles, so the barcode's angle is negated and the
    // text is turned about its own anchor point.
    if (barcode.Rotation() != 0)
      page_ += " transform=\"rotate(" + std::to_string(-barcode.Rotation()) + " " + number(at.x()) +
               " " + number(at.y()) + ")\"";
    page_ += ">";
    AppendEscaped(page_, t.text);
    page_ += "</text>";
  }
  page_ += "</svg></div>\n";
}

void HtmlRun::FinishPage(report::TqdrPage*, int index) {
  page_ += "</div>\n";
  if (filePerPage_) {
    // Report page index 0 becomes file "NAME-1.html" beside the chosen name.
    const std::string name = TqdrFileExportFilter::PageFileName(target_, index + 1, ".html");
    Open(name);
    file_->Stream() << page_;
    // Each page file is committed before it is noted, so the list holds only files that exist on
    // disk.
    Commit();
    files_.Note(name);
  } else {
    file_->Stream() << page_;
  }
  // Each page's markup is held only until its page is finished.
  page_.clear();
}

void HtmlRun::Finish() {
  // Keep comes first so the page files already committed stay even if the final commit throws.
  files_.Keep();
  // Only single-file mode still has an open file here, because per-page mode empties `file_` in
  // each Commit.
  if (file_) Commit();
}

}  // namespace

std::string TqdrHtmlExport::Description() {
  return "HTML 网页";
}

std::unique_ptr<TqdrExportRun> TqdrHtmlExport::Start(report::TqdrReport* report,
                                                     TqdrPreviewPages* pages) const {
  // Without a file name no run starts and nothing is written.
  if (FileName().empty()) return nullptr;
  // Without preview pages the total is 0, and that total is what memos are given as the page
  // count.
  return std::make_unique<HtmlRun>(*this, report, pages ? pages->PageCount() : 0);
}

}  // namespace engine
