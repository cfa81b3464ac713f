// The chart view: published properties and where its points come from.
#include "report/chart_view.h"

#include <algorithm>
#include <cmath>

#include "core/error.h"
#include "core/float_text.h"
#include "core/text_util.h"
#include "report/band.h"
#include "report/dataset.h"
#include "report/find_expression.h"
#include "report/memo_format.h"
#include "report/publish.h"
#include "report/report.h"
#include "report/resources.h"
#include "report/serializer.h"

namespace report {

// The names under which ChartKind values are published and stored.
const core::EnumType kChartKindType{"TqdrChartKind", {"ckBar", "ckLine", "ckPie"}};

namespace {

using C = TqdrChartView;

// The owner may be any object; one that is not a TqdrComponent becomes nullptr through the
// dynamic_cast.
core::TObject* MakeChart(core::TObject* owner) {
  return new C(dynamic_cast<TqdrComponent*>(owner));
}

// Office-like colours that stay apart in grey print (platform numbers, BGR).
constexpr int32_t kPalette[] = {0xB0804F, 0x3B8BF2, 0x5E9E59, 0x4F57E1, 0xB2B776,
                                0x4FC9ED, 0xA17AB0, 0xA79DFF, 0x5F7D9C, 0xACB0BA};

// A label of at most kMaxLabelBytes, cut at a character boundary: the
// chart has no room for more, and measuring megabytes would take long.
constexpr size_t kMaxLabelBytes = 256;
// Longer text is cut, stepping back over UTF-8 continuation bytes (10xxxxxx) so a character is
// never split; text[cut] is the first byte dropped. For example, if byte 256 continues a character
// that starts at byte 255, the cut becomes 255.
std::string ShortText(std::string_view text) {
  if (text.size() <= kMaxLabelBytes) return std::string(text);
  size_t cut = kMaxLabelBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut));
}

// Any '[' counts, even one that is never closed.
bool IsExpression(const std::string& s) {
  return s.find('[') != std::string::npos;
}

// The inner text of a source written as one bracketed expression, else empty.
std::string WholeExpression(const std::string& source) {
  const std::string_view t = core::TrimView(source);
  if (t.size() < 2 || t.front() != '[') return {};
  const FoundExpression found = FindExpression(t, "[", "]", 0);
  // Only a source that is one expression from its first to its last trimmed character qualifies.
  // For example, "[a]+[b]" ends its first expression early and yields empty.
  if (found.endPos + 1 != t.size()) return {};
  return found.inner;
}

// Null, empty, non-numeric and non-finite values all count as 0, so one bad value cannot turn a
// whole sum into NaN.
double NumberOf(const core::Variant& v) {
  if (v.IsNull() || v.IsEmpty()) return 0;
  try {
    const double d = v.ToDouble();
    return std::isfinite(d) ? d : 0;
  } catch (const std::exception&) {
    return 0;  // a text that is no number adds nothing
  }
}

}  // namespace

// The range is widened to include 0, and to at least 1 when it is flat. The step is the first of
// 1, 2 or 5 times a power of ten that reaches a fifth of the range, else 10 times that power. For
// example, 0 to 37 gives raw 7.4, step 10 and axis 0 to 40. -3 to 12 gives raw 3, step 5 and axis
// -5 to 15.
TqdrChartAxis ChartValueAxis(double low, double high) {
  if (!std::isfinite(low) || !std::isfinite(high)) low = high = 0;
  low = std::min(low, 0.0);
  high = std::max(high, 0.0);
  if (high - low < 1e-12) high = low + 1;
  const double raw = (high - low) / 5;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = 10 * power;
  for (double m : {1.0, 2.0, 5.0})
    if (m * power >= raw * (1 - 1e-9)) {
      step = m * power;
      break;
    }
  // Rounded outwards to whole steps; a bound already on a step stays.
  return {std::floor(low / step + 1e-9) * step, std::ceil(high / step - 1e-9) * step, step};
}

// Properties are registered once, on the first call. The inherited properties are published here
// through TqdrView's own accessors.
const core::ClassInfo* TqdrChartView::StaticClass() {
  static const core::ClassInfo* info = [] {
    core::ClassBuilder<C> b("TqdrChartView", TqdrView::StaticClass());
    b.Factory(&MakeChart);
    b.String<&C::Category, &C::SetCategory>("Category").Flags(pfUtf8Text);
    b.Object<&C::CategoryFormat, &C::SetCategoryFormat>("CategoryFormat",
                                                        TqdrFormat::StaticClass());
    b.String<&C::CategoryTitle, &C::SetCategoryTitle>("CategoryTitle").Flags(pfUtf8Text);
    b.Enum<&C::ChartKind, &C::SetChartKind>("ChartKind", &kChartKindType).Default(0);
    b.Integer<&TqdrView::Color, &TqdrView::SetColor>("Color").Default(clWhite);
    b.Integer<&TqdrView::Cursor, &TqdrView::SetCursor>("Cursor").Default(0);
    b.Object<&C::Data, &C::SetData>("Data", TqdrStringList::StaticClass(),
                                    core::pfStringList | pfUtf8Text);
    publish::DataSet(b);
    publish::Font(b);
    b.Object<&TqdrView::Frame, &TqdrView::SetFrame>("Frame", TqdrFrame::StaticClass());
    b.Boolean<&C::Horizontal, &C::SetHorizontal>("Horizontal").Default(0);
    publish::ParentFont(b);
    b.Object<&C::Series, &C::SetSeries>("Series", TqdrStringList::StaticClass(),
                                        core::pfStringList | pfUtf8Text);
    b.String<&C::SeriesColors, &C::SetSeriesColors>("SeriesColors");
    b.Boolean<&C::ShowLegend, &C::SetShowLegend>("ShowLegend").Default(1);
    b.Boolean<&C::ShowValues, &C::SetShowValues>("ShowValues").Default(0);
    b.Reference<&C::SourceBand, &C::SetSourceBand>("SourceBand", TqdrBand::StaticClass());
    b.Boolean<&C::Stacked, &C::SetStacked>("Stacked").Default(0);
    b.String<&TqdrView::TagStr, &TqdrView::SetTagStr>("TagStr");
    b.String<&C::Title, &C::SetTitle>("Title").Flags(pfUtf8Text);
    b.String<&TqdrView::URL, &TqdrView::SetURL>("URL");
    b.Object<&C::ValueFormat, &C::SetValueFormat>("ValueFormat", TqdrFormat::StaticClass());
    b.String<&C::ValueTitle, &C::SetValueTitle>("ValueTitle").Flags(pfUtf8Text);
    return b.Done();
  }();
  return info;
}

TqdrChartView::TqdrChartView(TqdrComponent* owner)
    : TqdrView(owner),
      series_(std::make_unique<TqdrStringList>()),
      data_(std::make_unique<TqdrStringList>()),
      valueFormat_(std::make_unique<TqdrFormat>()),
      categoryFormat_(std::make_unique<TqdrFormat>()) {
  // The background starts white, matching the published Default(clWhite) for Color.
  SetColor(clWhite);
}

TqdrChartView::~TqdrChartView() = default;

std::string TqdrChartView::GetDescription() const {
  return Resources().Lookup("obChart");
}

void TqdrChartView::SetSourceBand(TqdrBand* v) {
  SetReference(sourceBand_, v);
}

void TqdrChartView::Notification(TqdrComponent* removed) {
  TqdrView::Notification(removed);
  // This drops the pointer to a removed source band, so GetData no longer treats the view as fed
  // by that band.
  if (removed == sourceBand_) sourceBand_ = nullptr;
}

// Reads entry index of the comma-separated SeriesColors, trimmed and cut to 16 characters. strtoll
// with base 0 accepts decimal, 0x hex or leading-0 octal. The entry must be wholly a number in
// 0..0xFFFFFF; anything else, or too few entries, falls back to the palette by index. For example,
// "255, 0x00FF00" gives 255 for series 0, 0xFF00 for series 1 and palette entry 2 for series 2.
int32_t TqdrChartView::SeriesColor(size_t index) const {
  // The index-th part only: the text before it is skipped, not split.
  const std::string_view colors = seriesColors_;
  size_t start = 0;
  for (size_t i = 0; i < index && start != std::string_view::npos; ++i) {
    start = colors.find(',', start);
    if (start != std::string_view::npos) ++start;
  }
  if (start != std::string_view::npos) {
    const size_t end = colors.find(',', start);
    const std::string text(core::TrimView(colors.substr(start, end - start)).substr(0, 16));
    char* rest = nullptr;
    const long long v = std::strtoll(text.c_str(), &rest, 0);
    if (!text.empty() && rest && *rest == 0 && v >= 0 && v <= 0xFFFFFF)
      return static_cast<int32_t>(v);
  }
  return kPalette[index % std::size(kPalette)];
}

// Blank lines are skipped, and at most kMaxChartSeries series are kept. "Sales = [Amount]" gives
// the title Sales and the source [Amount]. "[a=b]" has its '=' after a bracket, so the whole line
// is the source. An untitled series is named by a whole expression's inner text, or by the source
// itself.
std::vector<TqdrChartView::SeriesSource> TqdrChartView::ParsedSeries() const {
  std::vector<SeriesSource> out;
  for (const std::string& line : series_->Lines()) {
    if (core::TrimView(line).empty()) continue;
    if (out.size() == kMaxChartSeries) break;
    SeriesSource s;
    // A title ends at the first '=' that comes before any bracket.
    const size_t eq = line.find('=');
    const size_t bracket = line.find('[');
    if (eq != std::string::npos && (bracket == std::string::npos || eq < bracket)) {
      s.title = std::string(core::TrimView(std::string_view(line).substr(0, eq)));
      s.source = std::string(core::TrimView(std::string_view(line).substr(eq + 1)));
    } else {
      s.source = std::string(core::TrimView(line));
    }
    if (s.title.empty()) s.title = IsExpression(s.source) ? WholeExpression(s.source) : s.source;
    out.push_back(std::move(s));
  }
  return out;
}

// Each data line is a category followed by tab-separated values. Cells that are not finite numbers
// become 0. The series count is the larger of the series lines and the widest row, and shorter
// rows are padded with zeros. For example, "North\t3\tx" gives North with 3 and 0.
TqdrChartData TqdrChartView::ChartData() const {
  TqdrChartData d;
  for (const SeriesSource& s : ParsedSeries()) d.seriesTitles.push_back(ShortText(s.title));
  size_t widest = 0;
  for (const std::string& line : data_->Lines()) {
    if (d.points.size() == kMaxChartCategories) break;
    // Cells read one by one up to the bound: a line of a million tabs costs nothing.
    const std::string_view text = line;
    size_t end = text.find('\t');
    TqdrChartPoint p;
    p.category = ShortText(text.substr(0, end));
    while (end != std::string_view::npos && p.values.size() < kMaxChartSeries) {
      const size_t start = end + 1;
      end = text.find('\t', start);
      double v = 0;
      const std::string_view cell = core::TrimView(text.substr(start, end - start));
      if (!core::TextToFloatAnySeparator(cell, v) || !std::isfinite(v)) v = 0;
      p.values.push_back(v);
    }
    widest = std::max(widest, p.values.size());
    d.points.push_back(std::move(p));
  }
  // Stored data without series lines still draws, with untitled series.
  while (d.seriesTitles.size() < widest) d.seriesTitles.push_back({});
  for (TqdrChartPoint& p : d.points) p.values.resize(d.seriesTitles.size(), 0);
  return d;
}

// The data and title are saved because GetData overwrites them with the expanded title and the
// collected points. AfterPrint restores them, so each printing starts again from the design-time
// contents.
void TqdrChartView::BeforePrint() {
  TqdrView::BeforePrint();
  savedData_ = data_->Lines();
  savedTitle_ = title_;
  saved_ = true;
}

void TqdrChartView::AfterPrint() {
  if (saved_) {
    data_->SetLines(std::move(savedData_));
    savedData_.clear();
    title_ = savedTitle_;
    saved_ = false;
  }
  TqdrView::AfterPrint();
}

void TqdrChartView::ResetCollected() {
  collected_.clear();
  collectedIndex_.clear();
  overflowReported_ = false;
}

// Called once per record. The category comes from an expression, a dataset field (formatted unless
// its format is text-kind), or a running number. Records with the same category text add their
// values into one point. New categories past kMaxChartCategories are dropped, and the error is
// added only once until ResetCollected.
void TqdrChartView::CollectData(TqdrReport& report) {
  const std::vector<SeriesSource> series = ParsedSeries();
  TqdrDataSet* ds = DataSet();
  auto calc = [&report](const std::string& e) { return report.Calc(e); };
  std::string category;
  if (IsExpression(category_)) {
    category = ExpandAndFormat(category_, *categoryFormat_, calc);
  } else if (ds && !category_.empty()) {
    category = categoryFormat_->Kind() == TqdrFormatKind::fkText
                   ? ds->DisplayText(category_)
                   : FormatData(ds->Value(category_), *categoryFormat_);
  } else {
    // Each call in this branch makes a new category, 1, 2, 3 and so on, so every record becomes
    // its own point.
    category = std::to_string(collected_.size() + 1);  // points numbered in order
  }
  category = ShortText(category);
  // Tabs and line breaks would split the stored line.
  std::replace_if(
      category.begin(), category.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; },
      ' ');
  auto it = collectedIndex_.find(category);
  if (it == collectedIndex_.end()) {
    if (collected_.size() >= kMaxChartCategories) {
      if (!overflowReported_)
        report.AddError(Name() + ": " + Resources().Lookup("chTooMany") + " (" +
                        std::to_string(kMaxChartCategories) + ")");
      overflowReported_ = true;
      return;
    }
    it = collectedIndex_.emplace(category, collected_.size()).first;
    collected_.push_back({category, std::vector<double>(series.size(), 0)});
  }
  TqdrChartPoint& point = collected_[it->second];
  for (size_t i = 0; i < series.size(); ++i) {
    // A source that is one whole bracketed expression is calculated. Otherwise it is read as a
    // dataset field name. With neither, the value stays empty and adds 0.
    const std::string inner = WholeExpression(series[i].source);
    core::Variant v;
    if (!inner.empty())
      v = report.Calc(inner);
    else if (ds)
      v = ds->Value(series[i].source);
    point.values[i] += NumberOf(v);
  }
}

// Writes each point as a data line in the form ChartData reads, with '.' as decimal separator. It
// then clears the collection so the next gathering starts empty.
void TqdrChartView::StoreCollected() {
  std::vector<std::string> lines;
  lines.reserve(collected_.size());
  for (const TqdrChartPoint& p : collected_) {
    std::string line = p.category;
    for (double v : p.values) line += "\t" + core::FloatToStrSep(v, '.');
    lines.push_back(std::move(line));
  }
  data_->SetLines(std::move(lines));
  ResetCollected();
}

// Needs a dataset; GetData checks for one before calling. The old position is found again by
// stepping from the first record up to the saved record number.
void TqdrChartView::WalkDataSet(TqdrReport& report) {
  TqdrDataSet& ds = *DataSet();
  const int recNo = ds.RecNo();
  ResetCollected();
  ds.First();
  // Bounded by the dataset's own range; every step moves on or ends.
  while (!ds.Eof() && !report.Terminated()) {
    CollectData(report);
    ds.Next();
  }
  // Back where the band engine had it.
  ds.First();
  while (ds.RecNo() < recNo && !ds.Eof()) ds.Next();
}

// The title is expanded with a plain text format. With a source band, the points collected so far
// are stored. Otherwise, with a dataset and series lines, the whole dataset is walked now. With
// neither, the stored Data lines are drawn as they are.
void TqdrChartView::GetData(TqdrReport& report) {
  if (IsExpression(title_)) {
    static const TqdrFormat kText;
    title_ = ExpandAndFormat(title_, kText, [&](const std::string& e) { return report.Calc(e); });
  }
  if (sourceBand_) {
    StoreCollected();
  } else if (DataSet() && !series_->Lines().empty()) {
    WalkDataSet(report);
    StoreCollected();
  }
}

}  // namespace report
