// Memo printing text over the expression finder, the display formats and the
// reference text layout. Each thread has one layout object that serves every
// memo it measures or draws, so drawing takes no process-wide lock.
#include "report/memo_text.h"

#include <QPainter>
#include <QPen>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text_util.h"
#include "report/bound_text.h"
#include "report/dataset.h"
#include "report/find_expression.h"
#include "report/font.h"
#include "report/frame.h"
#include "report/memo_format.h"
#include "report/memo_lines.h"
#include "report/persistent.h"
#include "report/qt_text_measure.h"
#include "report/report.h"
#include "report/text_layout.h"
#include "report/view.h"
#include "report/view_draw.h"

namespace report {
namespace {

struct SharedLayout {
  TqdrQtTextMeasure measure;
  TqdrTextLayout layout{&measure};
};

SharedLayout& Shared() {
  // Kept past the font database's end: fonts must not be freed after the application.
  thread_local SharedLayout* shared = new SharedLayout;
  return *shared;
}

// The page count of a layout that leaves "[TOTALPAGES#]" as it is (heights, widths).
constexpr int kTextAsItStands = std::numeric_limits<int>::min();

uint8_t StyleBits(uint32_t fontStyle) {
  return static_cast<uint8_t>(fontStyle & 15);  // bold, italic, underline, strike-out
}

const TqdrFont& LayoutFont(const TqdrCustomMemoView& memo) {
  return memo.Highlight()->Active() ? *memo.Highlight()->Font() : *memo.Font();
}

// Sets font, options, gaps and bounds; width/height at scale 1 in pixels.
void Prepare(SharedLayout& s, const TqdrCustomMemoView& memo, double width, double height) {
  const TqdrFont* font = &LayoutFont(memo);
  s.measure.SetFont(QString::fromStdString(font->Name()), font->Size(), StyleBits(font->Style()));
  TqdrHTMLTag defaults;
  defaults.size = font->Size();
  defaults.color = font->Color();
  defaults.style = StyleBits(font->Style());
  s.layout.SetDefaultState(defaults);
  s.layout.SetOptions(memo.WordWrap(), memo.AllowHTMLTags(), memo.Rotation());
  s.layout.SetGaps(memo.LineSpacing(), memo.CharSpacing(), memo.ParagraphGap());
  s.layout.SetBounds(width, height);
}

TqdrTextRect TextRectAtScale1(const TqdrCustomMemoView& memo) {
  return MemoTextRect(memo, BeginDraw(memo, 1, 1, 0, 0));
}

// Bounds of the layout that measures the height: the text rectangle, or
// unbounded with AutoWidth.
void HeightBounds(const TqdrCustomMemoView& memo, double& width, double& height) {
  if (memo.AutoWidth()) {
    width = height = 10000;
    return;
  }
  const TqdrTextRect r = TextRectAtScale1(memo);
  width = r.right - r.left;
  height = r.bottom - r.top;
}

void PrepareForHeight(SharedLayout& s, const TqdrCustomMemoView& memo) {
  double width, height;
  HeightBounds(memo, width, height);
  Prepare(s, memo, width, height);
}

double VerticalExtra(const TqdrCustomMemoView& memo) {
  const TqdrFrame& f = *memo.Frame();
  double extra = 2 * memo.GapY();
  if (f.Typ() & frame_typ::ftTop) extra += (f.Width() - 1) / 2;
  if (f.Typ() & frame_typ::ftBottom) extra += f.Width() / 2;
  if (f.DropShadow()) extra += f.ShadowWidth();
  return extra;
}

double HorizontalExtra(const TqdrCustomMemoView& memo) {
  const TqdrFrame& f = *memo.Frame();
  double extra = 2 * memo.GapX();
  if (f.Typ() & frame_typ::ftLeft) extra += (f.Width() - 1) / 2;
  if (f.Typ() & frame_typ::ftRight) extra += f.Width() / 2;
  if (f.DropShadow()) extra += f.ShadowWidth();
  return extra;
}

std::string ExpandBrackets(const std::string& text, const TqdrCalcFunction& calc) {
  return ExpandExpressions(text, "[", "]",
                           [&](const std::string& expr) { return calc(expr).ToString(); });
}

// GetData's steps around the two that evaluate: `expand` fills the text of
// a memo that is not a data field, `condition` answers the highlight.
// Step 2, a data field, read through `slot` (-1: by name).
void FillDataField(TqdrCustomMemoView& memo, TqdrDataSet& ds, int slot) {
  const std::string& field = memo.DataField();
  if (ds.SlotIsBlob(slot, field)) {
    ds.AssignBlobTo(field, memo.Memo());
    return;
  }
  memo.SetValue(ds.SlotValue(slot, field));
  std::string text = memo.DisplayFormat()->Kind() != TqdrFormatKind::fkText
                         ? FormatData(memo.Value(), *memo.DisplayFormat())
                         : ds.SlotDisplayText(slot, field);
  if (memo.HideZeros() && IsHiddenZero(memo.Value())) text.clear();
  memo.SetText(text);
}

template <class Expand, class Condition>
void GetData(TqdrCustomMemoView& memo, const TqdrCalcFunction& calc, TqdrReport* report,
             bool bound, Expand expand, Condition condition) {
  if (!memo.TagStr().empty()) memo.SetTagStr(ExpandBrackets(memo.TagStr(), calc));
  if (!memo.URL().empty()) memo.SetURL(ExpandBrackets(memo.URL(), calc));
  TqdrDataSet* ds = memo.DataSet();
  if (ds && !memo.DataField().empty()) {
    FillDataField(memo, *ds, bound ? memo.Binding().DataFieldSlot(*ds, memo.DataField()) : -1);
  } else if (memo.AllowExpressions()) {
    expand();
  }
  if (report) report->SetScriptValue(memo.Value());
  TqdrHighlight& hl = *memo.Highlight();
  hl.SetActive(false);
  if (!hl.Condition().empty()) hl.SetActive(condition(hl.Condition()));
  if (memo.SuppressRepeated()) {
    const std::string text = memo.Text();
    if (!memo.LastPrinted().IsNull() && memo.LastPrinted().ToString() == text)
      memo.SetText("");
    else
      memo.SetLastPrinted(core::Variant(text));
  }
  if (TqdrCustomMemoView* next = memo.FlowTo()) {
    MemoPrepareSplit(memo);
    MemoTakeFittingPart(memo);
    next->SetText(memo.HeldBack());
    next->SetAllowExpressions(false);
  }
}

// Step 3 over the memo's bound parts: each expression's value comes through
// its name binding, formatted as CalcAndFormat does.
void ExpandBound(TqdrCustomMemoView& memo, TqdrReport& report) {
  TqdrMemoBinding& b = memo.Binding();
  const uint64_t stamp = memo.TemplateStamp();
  if (!b.Matches(stamp, memo.ExpressionDelimiters()))
    b.Build(memo.Text(), memo.ExpressionDelimiters(), stamp);
  if (!b.Expands()) return;
  core::Variant value = memo.Value();
  std::string& out = b.buffer;
  out.clear();
  for (TqdrMemoBinding::Part& part : b.Parts()) {
    if (!part.expression) {
      out += part.literal;
      continue;
    }
    value = part.totalPages ? core::Variant("[TotalPages#]")
                            : report.CalcBound(part.value, part.binding);
    if (memo.HideZeros() && IsHiddenZero(value)) continue;
    const TqdrFormat& format = part.format ? *part.format : *memo.DisplayFormat();
    // A text in the text format is itself: appended without a copy.
    if (format.Kind() == TqdrFormatKind::fkText && value.IsString())
      out += value.RawString();
    else
      out += FormatData(value, format);
  }
  memo.SetValue(value);
  memo.SetText(out);
}

// Where "[TOTALPAGES#]" starts in `line`, in any case; no copy of the line,
// since every drawn memo asks.
size_t FindTotalPages(std::string_view line) {
  constexpr std::string_view kToken = "[TOTALPAGES#]";
  for (size_t at = line.find('['); at != std::string_view::npos; at = line.find('[', at + 1)) {
    if (line.size() - at < kToken.size()) break;
    if (core::EqualsNoCase(line.substr(at, kToken.size()), kToken)) return at;
  }
  return std::string_view::npos;
}

// Whether `kept` is what laying out the memo's text now gives: every input
// of the layout compared, the text by its stamp (or, from another copy of
// the prototype, by content). No allocation: this runs for every drawn memo.
bool Fits(const TqdrMemoLines& kept, const TqdrCustomMemoView& memo, double width, double height,
          int totalPages) {
  const TqdrMemoLayoutKey& k = kept.key;
  const TqdrFont& font = LayoutFont(memo);
  if (k.width != width || k.height != height || k.fontSize != font.Size() ||
      k.fontStyle != StyleBits(font.Style()) || k.fontColor != font.Color() ||
      k.wordWrap != memo.WordWrap() || k.allowTags != memo.AllowHTMLTags() ||
      k.rotation != memo.Rotation() || k.charSpacing != memo.CharSpacing() ||
      k.paragraphGap != memo.ParagraphGap() || k.fontName != font.Name())
    return false;
  const TqdrStringList& text = *memo.Memo();
  if (k.textStamp != text.Stamp() && kept.source != text.Lines()) return false;
  return !kept.hasTotalPages || k.totalPages == totalPages;
}

// The memo's text laid out in bounds width x height (scale 1, pixels), with
// the page count in "[TOTALPAGES#]" unless it is kTextAsItStands: the kept lines
// when they fit, else those another copy of the prototype laid out, else a
// fresh layout, which is kept and offered to the other copies.
const TqdrMemoLines& LaidOut(TqdrCustomMemoView& memo, double width, double height,
                             int totalPages) {
  if (const auto& kept = memo.LaidOutLines(); kept && Fits(*kept, memo, width, height, totalPages))
    return *kept;
  TqdrMemoLinesSlot* slot = memo.SharedLines();
  if (slot) {
    if (auto shared = slot->Load(); shared && Fits(*shared, memo, width, height, totalPages)) {
      memo.KeepLaidOutLines(std::move(shared));
      return *memo.LaidOutLines();
    }
  }
  SharedLayout& s = Shared();
  Prepare(s, memo, width, height);
  auto made = std::make_shared<TqdrMemoLines>();
  const TqdrFont& font = LayoutFont(memo);
  TqdrMemoLayoutKey& k = made->key;
  k.textStamp = memo.Memo()->Stamp();
  k.totalPages = totalPages;
  k.fontName = font.Name();
  k.fontSize = font.Size();
  k.fontStyle = StyleBits(font.Style());
  k.fontColor = font.Color();
  k.wordWrap = memo.WordWrap();
  k.allowTags = memo.AllowHTMLTags();
  k.rotation = memo.Rotation();
  k.charSpacing = memo.CharSpacing();
  k.paragraphGap = memo.ParagraphGap();
  k.width = width;
  k.height = height;
  made->source = memo.Memo()->Lines();
  for (const std::string& line : made->source)
    if (FindTotalPages(line) != std::string_view::npos) made->hasTotalPages = true;
  if (made->hasTotalPages && totalPages != kTextAsItStands)
    s.layout.SetLayoutText(MemoDrawnLines(memo, totalPages));
  else
    s.layout.SetLayoutText(made->source);
  made->lines = s.layout.TakeLines();
  made->lineHeightPixels = s.layout.LineHeightPixels();
  std::shared_ptr<const TqdrMemoLines> kept = std::move(made);
  if (slot) slot->Store(kept);
  memo.KeepLaidOutLines(std::move(kept));
  return *memo.LaidOutLines();
}

}  // namespace

void TqdrCustomMemoView::OfferLaidOutLinesToCopies() {
  if (!sharedLines_) sharedLines_ = std::make_shared<TqdrMemoLinesSlot>();
}

void MemoGetData(TqdrCustomMemoView& memo, const TqdrCalcFunction& calc) {
  GetData(
      memo, calc, memo.Report(), false,
      [&] {
        std::string open, close;
        SplitExpressionDelimiters(memo.ExpressionDelimiters(), open, close);
        core::Variant value = memo.Value();
        std::string text =
            ExpandExpressions(memo.Text(), open, close, [&](const std::string& expr) {
              return CalcAndFormat(expr, *memo.DisplayFormat(), memo.HideZeros(), calc, value);
            });
        memo.SetValue(value);
        memo.SetText(text);
      },
      [&](const std::string& condition) { return calc(condition).ToBool(); });
}

void MemoGetData(TqdrCustomMemoView& memo, TqdrReport& report) {
  const TqdrCalcFunction calc = [&report](const std::string& expr) { return report.Calc(expr); };
  GetData(
      memo, calc, &report, true, [&] { ExpandBound(memo, report); },
      [&](const std::string& condition) {
        return report.CalcBound(condition, memo.Binding().ConditionBinding(condition)).ToBool();
      });
}

int MemoCalcHeight(TqdrCustomMemoView& memo) {
  double width, height;
  HeightBounds(memo, width, height);
  const TqdrMemoLines& laid = LaidOut(memo, width, height, kTextAsItStands);
  return static_cast<int>(std::lround(
      LinesHeight(laid.lines, laid.lineHeightPixels, memo.LineSpacing()) + VerticalExtra(memo)));
}

namespace {

// The width of the text with "[TotalPages#]" filled in with `totalPages`
// (kTextAsItStands: left as it stands).
int CalcWidthWith(TqdrCustomMemoView& memo, int totalPages) {
  const TqdrMemoLines& laid = LaidOut(memo, 10000, 10000, totalPages);
  return static_cast<int>(
      std::lround(LinesWidth(laid.lines, memo.ParagraphGap()) + HorizontalExtra(memo)));
}

}  // namespace

int MemoCalcWidth(TqdrCustomMemoView& memo) {
  return CalcWidthWith(memo, kTextAsItStands);
}

void MemoPrepareSplit(TqdrCustomMemoView& memo) {
  memo.HeldBackText().Assign(memo.Text());
}

double MemoTakeFittingPart(TqdrCustomMemoView& memo) {
  SharedLayout& s = Shared();
  TqdrHeldBackText& held = memo.HeldBackText();
  TqdrTextRect r = TextRectAtScale1(memo);
  const double height = r.bottom - r.top;
  Prepare(s, memo, r.right - r.left, height);
  const double lineHeight = s.layout.LineHeightPixels() + memo.LineSpacing();
  size_t fit = 0;
  if (lineHeight > 0 && height > 0)
    fit = static_cast<size_t>(std::min(std::floor(height / lineHeight), 1e15));
  // Only the lines that can show and the first one left are laid out: the
  // rest of a long text is not touched by this part.
  const std::vector<std::string>& lines = held.Lines();
  s.layout.BeginLayout();
  for (size_t p = held.Next(); p < lines.size() && s.layout.Lines().size() <= fit; ++p)
    s.layout.AddSourceLine(lines[p]);
  const size_t n = std::min(fit, s.layout.Lines().size());
  memo.Memo()->SetLines(s.layout.SourceLinesBefore(n));
  if (n < s.layout.Lines().size())
    held.ResumeAt(held.Next() + s.layout.Lines()[n].paragraph, s.layout.SourceLineFrom(n));
  else
    held.TakeAll();
  if (n == 0) return memo.Height();
  const double free = height - static_cast<double>(n) * lineHeight;
  return free == 0 ? 0.0001 : free;
}

void TqdrCustomMemoView::Draw(QPainter& canvas, double scaleX, double scaleY, double offsetX,
                              double offsetY) {
  if (AutoWidth() && !IsDesigning()) {
    // Sized as drawn, after the page count is filled in. A right-aligned
    // memo keeps its right edge, a centred one its centre.
    const double before = Width(), after = CalcWidthWith(*this, TotalPages());
    SetWidth(after);
    if (HAlign() == TqdrHAlign::haRight) SetLeft(Left() + before - after);
    if (HAlign() == TqdrHAlign::haCenter) SetLeft(Left() + (before - after) / 2);
    if (Parent()) Parent()->AlignChildren();
  }
  const int ownColor = Color();
  const TqdrHighlight& hl = *Highlight();
  if (hl.Active()) SetColor(hl.Color());
  const TqdrDrawRect r = BeginDraw(*this, scaleX, scaleY, offsetX, offsetY);
  const TqdrTextRect text = MemoTextRect(*this, r);
  {
    const TqdrTextRect at1 = TextRectAtScale1(*this);
    const double width = at1.right - at1.left, height = at1.bottom - at1.top;
    // The designer shows the text as it stands (or the field's reference);
    // what it draws is laid out on the spot and not kept.
    std::optional<TqdrMemoLines> designed;
    if (IsDesigning()) {
      SharedLayout& s = Shared();
      Prepare(s, *this, width, height);
      if (DataSet() && !DataField().empty())
        s.layout.SetLayoutText({"[" + DataSet()->UserName() + ".\"" + DataField() + "\"]"});
      else
        s.layout.SetLayoutText(Memo()->Lines());
      designed.emplace();
      designed->lines = s.layout.TakeLines();
      designed->lineHeightPixels = s.layout.LineHeightPixels();
    }
    const TqdrMemoLines& laid = designed ? *designed : LaidOut(*this, width, height, TotalPages());
    DrawBackground(canvas, *this, r);
    DrawFrame(canvas, *this, r);
    const TqdrFrame& f = *Frame();
    if (Underlines() && Rotation() == 0 && f.Color() != clTransparent) {
      const double step = (laid.lineHeightPixels + LineSpacing()) * scaleY;
      canvas.save();
      canvas.setPen(QPen(ToQColor(f.Color()), std::max(1, r.frameWidth)));
      for (double y = r.y + step; step > 0 && y < r.y1; y += step)
        canvas.drawLine(r.x, static_cast<int>(std::lround(y)), r.x1,
                        static_cast<int>(std::lround(y)));
      canvas.restore();
    }
    const TqdrFont* font = hl.Active() ? hl.Font() : Font();
    TqdrTextDrawParams params;
    params.family = QString::fromStdString(font->Name());
    params.sizePoints = font->Size();
    params.scaleX = scaleX;
    params.scaleY = scaleY;
    params.lineSpacing = LineSpacing();
    params.paragraphGap = ParagraphGap();
    params.hAlign = HAlign();
    params.vAlign = VAlign();
    params.rotation = Rotation();
    DrawLayoutText(canvas, laid.lines, laid.lineHeightPixels, text, params);
  }
  SetColor(ownColor);
}

// The memo's stretch and split interface over the functions above.

double TqdrCustomMemoView::CalcHeight() {
  return MemoCalcHeight(*this);
}

void TqdrCustomMemoView::PrepareSplit() {
  MemoPrepareSplit(*this);
}

double TqdrCustomMemoView::TakeFittingPart() {
  if (heldBack_.Empty()) {
    Memo()->SetLines({});
    return 0;
  }
  return MemoTakeFittingPart(*this);
}

double TqdrCustomMemoView::HeldBackHeight() {
  if (heldBack_.Empty()) return 0;
  SharedLayout& s = Shared();
  PrepareForHeight(s, *this);
  // Counted once per split for all lines; only the first line left, which a
  // part may have cut, is wrapped again.
  const std::vector<std::string>& lines = heldBack_.Lines();
  if (!heldBack_.HasCountsFor(s.layout.WrapWidth())) {
    std::vector<uint32_t> counts(lines.size(), 0);
    for (size_t p = heldBack_.Next() + 1; p < lines.size(); ++p) {
      s.layout.BeginLayout();
      s.layout.AddSourceLine(lines[p]);
      counts[p] = static_cast<uint32_t>(s.layout.Lines().size());
    }
    heldBack_.SetCounts(s.layout.WrapWidth(), counts);
  }
  s.layout.BeginLayout();
  s.layout.AddSourceLine(lines[heldBack_.Next()]);
  const double count = static_cast<double>(s.layout.Lines().size() + heldBack_.CountAfterNext());
  return static_cast<int>(
      std::lround(count * (s.layout.LineHeightPixels() + LineSpacing()) + VerticalExtra(*this)));
}

std::string TqdrCustomMemoView::HeldBack() const {
  std::string out;
  const std::vector<std::string>& lines = heldBack_.Lines();
  for (size_t p = heldBack_.Next(); p < lines.size(); ++p) {
    if (p > heldBack_.Next()) out += "\r\n";
    out += EncodeUtf8(DecodeUtf8(lines[p].empty() ? " " : lines[p]));
  }
  return out;
}

std::vector<std::string> MemoDrawnLines(const TqdrCustomMemoView& memo, int totalPages) {
  std::vector<std::string> lines = memo.Memo()->Lines();
  for (std::string& line : lines) {
    const size_t at = FindTotalPages(line);
    if (at == std::string::npos) continue;
    line.replace(at, 13, std::to_string(totalPages));
    break;
  }
  return lines;
}

}  // namespace report
