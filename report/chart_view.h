// TqdrChartView: a bar, line or pie chart whose points come from a dataset
// walked when the chart prints, from values collected each time another band
// prints, or from the data stored in the template. Drawn by our painter
// (chart_draw.cpp), so preview, print, PDF and every export agree.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "report/frame.h"
#include "report/view.h"

namespace report {

class TqdrBand;
class TqdrReport;

enum class TqdrChartKind { ckBar, ckLine, ckPie };
extern const core::EnumType kChartKindType;

// Bounds on what one chart holds: a hostile or mistaken source (a category
// per row of a large table) stops growing there, with an error.
inline constexpr size_t kMaxChartCategories = 500;
inline constexpr size_t kMaxChartSeries = 16;

// One category of a chart and its value in each series.
struct TqdrChartPoint {
  std::string category;
  std::vector<double> values;
};

// What a chart draws: its points and the series' titles and colours.
struct TqdrChartData {
  std::vector<std::string> seriesTitles;
  std::vector<TqdrChartPoint> points;
  size_t SeriesCount() const { return seriesTitles.size(); }
};

// The value axis of a bar or line chart over values from `low` to `high`
// (zero included): bounds on whole steps of 1, 2 or 5 times a power of ten,
// about five steps.
struct TqdrChartAxis {
  double low = 0, high = 1, step = 1;
};
TqdrChartAxis ChartValueAxis(double low, double high);

class TqdrChartView : public TqdrView {
  CORE_DECLARE_CLASS()
 public:
  explicit TqdrChartView(TqdrComponent* owner = nullptr);
  ~TqdrChartView() override;
  void Draw(QPainter& canvas, double scaleX, double scaleY, double offsetX,
            double offsetY) override;
  // Takes the points: those collected over SourceBand since the chart last
  // printed, else every record of DataSet (its position is restored), else
  // the stored Data. Bracketed expressions in Title are replaced.
  void GetData(TqdrReport& report) override;
  // Data and Title are the template: each printing starts from them again.
  void BeforePrint() override;
  void AfterPrint() override;
  TqdrBand* CollectsFrom() const override { return sourceBand_; }
  // One point from the current record: the category and each series' value.
  // Points of the same category add up.
  void CollectData(TqdrReport& report) override;
  void ResetCollected() override;

  TqdrChartKind ChartKind() const { return kind_; }
  void SetChartKind(TqdrChartKind v) { kind_ = v; }
  bool Horizontal() const { return horizontal_; }
  void SetHorizontal(bool v) { horizontal_ = v; }
  bool Stacked() const { return stacked_; }
  void SetStacked(bool v) { stacked_ = v; }
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& v) { title_ = v; }
  bool ShowLegend() const { return showLegend_; }
  void SetShowLegend(bool v) { showLegend_ = v; }
  bool ShowValues() const { return showValues_; }
  void SetShowValues(bool v) { showValues_ = v; }
  // A field of DataSet, or a bracketed expression.
  const std::string& Category() const { return category_; }
  void SetCategory(const std::string& v) { category_ = v; }
  // One series per line: "TITLE=" (optional), then a field of DataSet or a
  // bracketed expression.
  TqdrStringList* Series() const { return series_.get(); }
  void SetSeries(TqdrStringList* v) { series_->Assign(v); }
  // Colour numbers of the series (pie: of the slices), separated by commas;
  // series beyond the list take the built-in palette.
  const std::string& SeriesColors() const { return seriesColors_; }
  void SetSeriesColors(const std::string& v) { seriesColors_ = v; }
  TqdrBand* SourceBand() const { return sourceBand_; }
  void SetSourceBand(TqdrBand* v);
  // The points as lines "CATEGORY<TAB>VALUE<TAB>VALUE...", values as float text.
  TqdrStringList* Data() const { return data_.get(); }
  void SetData(TqdrStringList* v) { data_->Assign(v); }
  TqdrFormat* ValueFormat() const { return valueFormat_.get(); }
  void SetValueFormat(TqdrFormat* v) { valueFormat_->Assign(v); }
  TqdrFormat* CategoryFormat() const { return categoryFormat_.get(); }
  void SetCategoryFormat(TqdrFormat* v) { categoryFormat_->Assign(v); }
  const std::string& CategoryTitle() const { return categoryTitle_; }
  void SetCategoryTitle(const std::string& v) { categoryTitle_ = v; }
  const std::string& ValueTitle() const { return valueTitle_; }
  void SetValueTitle(const std::string& v) { valueTitle_ = v; }

  // Data read back: titles from Series, points from Data, both bounded.
  TqdrChartData ChartData() const;
  // The colour of series (or pie slice) `index`.
  int32_t SeriesColor(size_t index) const;
  std::string GetDescription() const override;

 protected:
  void Notification(TqdrComponent* removed) override;

 private:
  struct SeriesSource {
    std::string title, source;
  };
  std::vector<SeriesSource> ParsedSeries() const;
  void StoreCollected();
  void WalkDataSet(TqdrReport& report);

  TqdrChartKind kind_ = TqdrChartKind::ckBar;
  bool horizontal_ = false;
  bool stacked_ = false;
  std::string title_;
  bool showLegend_ = true;
  bool showValues_ = false;
  std::string category_;
  std::unique_ptr<TqdrStringList> series_;
  std::string seriesColors_;
  TqdrBand* sourceBand_ = nullptr;
  std::unique_ptr<TqdrStringList> data_;
  std::unique_ptr<TqdrFormat> valueFormat_, categoryFormat_;
  std::string categoryTitle_, valueTitle_;

  // Collected points, in the order their categories first came.
  std::vector<TqdrChartPoint> collected_;
  std::map<std::string, size_t> collectedIndex_;
  bool overflowReported_ = false;
  std::vector<std::string> savedData_;
  std::string savedTitle_;
  bool saved_ = false;
};

}  // namespace report
