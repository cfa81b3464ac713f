// Drawing of charts: title, legend, value axis with nice steps and display
// formats, category labels, and bars, lines or pie slices, all from the view's
// box at the device's scale.
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

#include "core/float_text.h"
#include "report/chart_view.h"
#include "report/memo_format.h"
#include "report/view_draw.h"

namespace report {

namespace {

// The tick loop stops once the list holds more than kMaxTicks values, so at most 21 ticks are made
// even if the step is tiny next to the range.
constexpr int kMaxTicks = 20;
constexpr int kMaxTitle = 256;  // characters measured of a title; no box shows more
const QColor kGrid(217, 217, 217);
const QColor kAxis(96, 96, 96);

// Keeps the real series titles, or one untitled series if there are none, and makes four
// categories A to D. Category i of series s takes values[(i + 3*s) % 12]. For example, series 0
// gets 3, 5, 2, 4 and series 1 gets 4, 4, 2, 6.
TqdrChartData SampleData(const TqdrChartData& real) {
  TqdrChartData d;
  d.seriesTitles = real.seriesTitles;
  if (d.seriesTitles.empty()) d.seriesTitles.push_back({});
  const char* names[] = {"A", "B", "C", "D"};
  const double values[] = {3, 5, 2, 4, 4, 2, 6, 3, 5, 3, 4, 2};
  for (size_t i = 0; i < 4; ++i) {
    TqdrChartPoint p;
    p.category = names[i];
    for (size_t s = 0; s < d.seriesTitles.size(); ++s) p.values.push_back(values[(i + 3 * s) % 12]);
    d.points.push_back(std::move(p));
  }
  return d;
}

// Keeps a free area that shrinks as parts are drawn: the title takes its top and the legend its
// right side. The pie or plot gets what remains, so Paint must call them in that order.
class ChartPainter {
 public:
  ChartPainter(QPainter& p, const TqdrChartView& chart, const TqdrChartData& data, QRectF box,
               double scaleX, double scaleY)
      : p_(p), chart_(chart), data_(data), area_(box), sx_(scaleX), sy_(scaleY) {
    // Converts the font size in points to device pixels as points × scaleY × 96/72, with a minimum
    // of 1. For example, 10 pt at scale 1 gives lround(13.33) = 13 px. The small font is 85% of
    // that, lround(11.05) = 11 px.
    const int px = std::max(1, static_cast<int>(std::lround(chart.Font()->Size() * sy_ * 96 / 72)));
    font_ = QFont(QString::fromStdString(chart.Font()->Name()));
    font_.setPixelSize(px);
    small_ = font_;
    small_.setPixelSize(std::max(1, static_cast<int>(std::lround(px * 0.85))));
    // The main font's line height on the painter's device. It is the unit for legend rows, axis
    // titles and the legend swatch.
    line_ = QFontMetricsF(font_, p.device()).height();
    const double pad = 4 * sx_;
    // A margin of 4 units at the current scale on every side.
    area_.adjust(pad, 4 * sy_, -pad, -4 * sy_);
  }

  void Paint() {
    p_.setPen(ToQColor(chart_.Font()->Color()));
    PaintTitle();
    PaintLegend();
    // The title and legend are drawn even when there are no points or the area is too small; only
    // the chart body is skipped.
    if (area_.width() < 4 || area_.height() < 4 || data_.points.empty()) return;
    if (chart_.ChartKind() == TqdrChartKind::ckPie)
      PaintPie();
    else
      PaintAxesAndSeries();
  }

 private:
  double Width(const QFont& f, const QString& s) const {
    return QFontMetricsF(f, p_.device()).horizontalAdvance(s);
  }
  QString Elided(const QFont& f, const QString& s, double width) const {
    return QFontMetricsF(f, p_.device()).elidedText(s, Qt::ElideRight, std::max(0.0, width));
  }
  // Values within 1e-12 of zero print as 0, so sums of tick steps that miss zero by rounding do
  // not print as tiny numbers. A text-kind format prints the raw number with FloatToStr; any other
  // kind goes through FormatData.
  QString ValueText(double v) const {
    const TqdrFormat& f = *chart_.ValueFormat();
    if (std::fabs(v) < 1e-12) v = 0;
    if (f.Kind() == TqdrFormatKind::fkText) return QString::fromStdString(core::FloatToStr(v, 10));
    return QString::fromStdString(FormatData(core::Variant(v), f));
  }
  QColor SeriesColor(size_t i) const { return ToQColor(chart_.SeriesColor(i)); }
  bool Pie() const { return chart_.ChartKind() == TqdrChartKind::ckPie; }

  // Bold and 1.25 times the main font, centred on one line and elided to the area width. The
  // area's top then moves below the title plus a 4-unit gap.
  void PaintTitle() {
    if (chart_.Title().empty()) return;
    QFont f = font_;
    f.setBold(true);
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(font_.pixelSize() * 1.25))));
    const double h = QFontMetricsF(f, p_.device()).height();
    const QString title =
        Elided(f, QString::fromStdString(chart_.Title()).left(kMaxTitle), area_.width());
    p_.setFont(f);
    p_.drawText(QRectF(area_.left(), area_.top(), area_.width(), h), Qt::AlignCenter, title);
    area_.setTop(area_.top() + h + 4 * sy_);
  }

  // Legend at the right: series, or the slices of a pie.
  void PaintLegend() {
    // A pie gets one entry per point, named by its category. Other charts get one entry per
    // series, but only when some series has a title or there are at least two series. Untitled
    // series show their 1-based number.
    if (!chart_.ShowLegend()) return;
    std::vector<QString> names;
    if (Pie()) {
      for (const TqdrChartPoint& pt : data_.points)
        names.push_back(QString::fromStdString(pt.category));
    } else {
      bool titled = false;
      for (const std::string& t : data_.seriesTitles) titled = titled || !t.empty();
      if (!titled && data_.SeriesCount() < 2) return;
      for (size_t i = 0; i < data_.SeriesCount(); ++i)
        names.push_back(data_.seriesTitles[i].empty()
                            ? QString::number(i + 1)
                            : QString::fromStdString(data_.seriesTitles[i]));
    }
    if (names.empty()) return;
    const double swatch = line_ * 0.7, gap = 4 * sx_;
    double widest = 0;
    for (const QString& n : names) widest = std::max(widest, Width(small_, n));
    // The legend is as wide as the swatch, a gap and the widest name, but never more than 35% of
    // the area.
    const double width = std::min(swatch + gap + widest, area_.width() * 0.35);
    const double left = area_.right() - width;
    const double step = line_ * 1.1;
    p_.setFont(small_);
    for (size_t i = 0; i < names.size(); ++i) {
      const double top = area_.top() + step * static_cast<double>(i);
      // Rows that would pass the area's bottom are dropped, not shrunk.
      if (top + step > area_.bottom()) break;
      p_.fillRect(QRectF(left, top + (step - swatch) / 2, swatch, swatch), SeriesColor(i));
      p_.drawText(QRectF(left + swatch + gap, top, width - swatch - gap, step),
                  Qt::AlignLeft | Qt::AlignVCenter, Elided(small_, names[i], width - swatch - gap));
    }
    // The rest of the chart stays left of the legend, two gaps away.
    area_.setRight(left - 2 * gap);
  }

  // Only each point's first value is used, and only positive values count. If no value is
  // positive, nothing is drawn. For example, values 1, 3 and -2 give a total of 4 and slices of
  // 90° and 270°; the -2 gets no slice.
  void PaintPie() {
    double total = 0;
    for (const TqdrChartPoint& pt : data_.points)
      if (!pt.values.empty() && pt.values[0] > 0) total += pt.values[0];
    if (!(total > 0)) return;
    // The circle is the largest square centred in the area.
    const double d = std::min(area_.width(), area_.height());
    const QRectF circle(area_.center().x() - d / 2, area_.center().y() - d / 2, d, d);
    p_.save();
    p_.setRenderHint(QPainter::Antialiasing, true);
    p_.setPen(QPen(Qt::white, std::max(1.0, sx_)));
    double start = 90;  // degrees, counterclockwise from three o'clock: start at twelve
    std::vector<std::pair<double, QString>> labels;
    for (size_t i = 0; i < data_.points.size(); ++i) {
      const double v = data_.points[i].values.empty() ? 0 : data_.points[i].values[0];
      if (!(v > 0)) continue;
      const double span = -360 * v / total;  // clockwise
      p_.setBrush(SeriesColor(i));
      // QPainter takes angles in sixteenths of a degree, hence the factor 16. The negative span
      // turns clockwise.
      p_.drawPie(circle, static_cast<int>(std::lround(start * 16)),
                 static_cast<int>(std::lround(span * 16)));
      // Labels are collected with the slice's middle angle and drawn after restore. This way the
      // text uses the chart's font colour instead of the white slice border pen.
      if (chart_.ShowValues())
        labels.emplace_back(start + span / 2,
                            ValueText(v) + QString(" (%1%)").arg(100 * v / total, 0, 'f', 1));
      start += span;
    }
    p_.restore();
    p_.setFont(small_);
    // Each label is centred at 0.32 of the diameter from the centre along its middle angle. The
    // sine term is subtracted because device y grows downwards.
    for (const auto& [angle, text] : labels) {
      const double rad = angle * M_PI / 180;
      const QPointF at(circle.center().x() + std::cos(rad) * d * 0.32,
                       circle.center().y() - std::sin(rad) * d * 0.32);
      const double w = Width(small_, text) + 2, h = QFontMetricsF(small_, p_.device()).height();
      p_.drawText(QRectF(at.x() - w / 2, at.y() - h / 2, w, h), Qt::AlignCenter, text);
    }
  }

  // Horizontal and Stacked apply to bar charts only; a line chart always runs its values upwards.
  void PaintAxesAndSeries() {
    const bool horizontal = chart_.Horizontal() && chart_.ChartKind() == TqdrChartKind::ckBar;
    const bool stacked = chart_.Stacked() && chart_.ChartKind() == TqdrChartKind::ckBar;
    const size_t series = data_.SeriesCount(), n = data_.points.size();
    if (series == 0) return;
    // Value range, zero included.
    double lo = 0, hi = 0;
    // Stacked charts sum positive and negative values separately per point, so values 3, -2 and 4
    // reach 7 above zero and -2 below. Unstacked charts take single values. lo and hi start at 0,
    // so zero is always inside the range.
    for (const TqdrChartPoint& pt : data_.points) {
      double pos = 0, neg = 0;
      for (double v : pt.values) {
        if (stacked) {
          (v >= 0 ? pos : neg) += v;
        } else {
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
      }
      if (stacked) {
        lo = std::min(lo, neg);
        hi = std::max(hi, pos);
      }
    }
    const TqdrChartAxis axis = ChartValueAxis(lo, hi);
    const double step = axis.step, axisLo = axis.low, axisHi = axis.high;
    std::vector<double> ticks;
    // The tolerance of a millionth of a step keeps the top tick when repeated adding lands just
    // above axisHi.
    for (double t = axisLo; t <= axisHi + step * 1e-6 && ticks.size() <= kMaxTicks; t += step)
      ticks.push_back(t);
    std::vector<QString> tickTexts;
    double tickWidth = 0;
    for (double t : ticks) {
      tickTexts.push_back(ValueText(t));
      tickWidth = std::max(tickWidth, Width(small_, tickTexts.back()));
    }
    std::vector<QString> categories;
    double categoryWidth = 0;
    for (const TqdrChartPoint& pt : data_.points) {
      categories.push_back(QString::fromStdString(pt.category));
      categoryWidth = std::max(categoryWidth, Width(small_, categories.back()));
    }
    const double gap = 4 * sx_;
    const double smallLine = QFontMetricsF(small_, p_.device()).height();
    QRectF plot = area_;
    // Axis titles take a line each: the category title below, the value
    // title turned along the left edge (below for horizontal bars).
    const QString categoryTitle = QString::fromStdString(chart_.CategoryTitle()).left(kMaxTitle);
    const QString valueTitle = QString::fromStdString(chart_.ValueTitle()).left(kMaxTitle);
    const QString bottomTitle = horizontal ? valueTitle : categoryTitle;
    const QString leftTitle = horizontal ? categoryTitle : valueTitle;
    if (!bottomTitle.isEmpty()) plot.setBottom(plot.bottom() - line_ - gap / 2);
    if (!leftTitle.isEmpty()) plot.setLeft(plot.left() + line_ + gap / 2);
    // The left labels are category names for horizontal bars, capped at 30% of the area width, and
    // tick texts otherwise.
    const double leftLabels = horizontal ? std::min(categoryWidth, area_.width() * 0.3) : tickWidth;
    plot.setLeft(plot.left() + leftLabels + gap);
    plot.setBottom(plot.bottom() - smallLine - gap / 2);
    // Half a line at the top lets the highest tick label, which is centred on its grid line, stay
    // inside the area. For horizontal bars, the right side gives up half the widest tick text for
    // the same reason.
    plot.setTop(plot.top() + smallLine / 2);
    if (horizontal) plot.setRight(plot.right() - tickWidth / 2);
    if (plot.width() < 4 || plot.height() < 4) return;

    // Maps a value linearly onto the plot: rightwards for horizontal bars, upwards otherwise. For
    // example, on a 0 to 10 axis with a plot 200 high whose bottom is at 300, the value 5 lands at
    // y = 200.
    auto valuePos = [&](double v) {
      const double k = (v - axisLo) / (axisHi - axisLo);
      return horizontal ? plot.left() + k * plot.width() : plot.bottom() - k * plot.height();
    };
    // Each point gets an equal slot along the category direction. n is not zero, because Paint
    // returns early when there are no points.
    const double slot = (horizontal ? plot.height() : plot.width()) / static_cast<double>(n);
    auto slotStart = [&](size_t i) {
      return (horizontal ? plot.top() : plot.left()) + slot * static_cast<double>(i);
    };

    // Grid and tick labels.
    p_.setFont(small_);
    for (size_t i = 0; i < ticks.size(); ++i) {
      const double at = valuePos(ticks[i]);
      if (horizontal) {
        p_.fillRect(QRectF(at, plot.top(), std::max(1.0, sx_ * 0.5), plot.height()), kGrid);
        const double w = Width(small_, tickTexts[i]) + 2;
        p_.drawText(QRectF(at - w / 2, plot.bottom() + gap / 2, w, smallLine), Qt::AlignCenter,
                    tickTexts[i]);
      } else {
        p_.fillRect(QRectF(plot.left(), at, plot.width(), std::max(1.0, sy_ * 0.5)), kGrid);
        p_.drawText(
            QRectF(area_.left(), at - smallLine / 2, plot.left() - gap - area_.left(), smallLine),
            Qt::AlignRight | Qt::AlignVCenter, tickTexts[i]);
      }
    }
    // Category labels: as many as have room.
    const double labelRoom = horizontal ? smallLine : categoryWidth + gap;
    // When a slot is narrower than a label needs, only every k-th point is labelled. For example,
    // labels needing 50 units in slots 20 wide give every = ceil(50/20) = 3.
    const size_t every = std::max<size_t>(1, static_cast<size_t>(std::ceil(labelRoom / slot)));
    for (size_t i = 0; i < n; i += every) {
      if (horizontal) {
        p_.drawText(QRectF(plot.left() - gap - leftLabels, slotStart(i), leftLabels, slot),
                    Qt::AlignRight | Qt::AlignVCenter, Elided(small_, categories[i], leftLabels));
      } else {
        // A thinned label may use the width of all the slots it stands for, centred on its own
        // slot.
        const double room = slot * static_cast<double>(every);
        p_.drawText(
            QRectF(slotStart(i) + slot / 2 - room / 2, plot.bottom() + gap / 2, room, smallLine),
            Qt::AlignHCenter | Qt::AlignTop, Elided(small_, categories[i], room));
      }
    }
    // Axis titles.
    p_.setFont(font_);
    if (!bottomTitle.isEmpty())
      p_.drawText(QRectF(plot.left(), area_.bottom() - line_, plot.width(), line_), Qt::AlignCenter,
                  Elided(font_, bottomTitle, plot.width()));
    if (!leftTitle.isEmpty()) {
      p_.save();
      // The frame is moved to the area's left edge at the plot's middle height and turned a
      // quarter turn counterclockwise, so the title reads from bottom to top.
      p_.translate(area_.left(), plot.center().y());
      p_.rotate(-90);
      p_.drawText(QRectF(-plot.height() / 2, 0, plot.height(), line_), Qt::AlignCenter,
                  Elided(font_, leftTitle, plot.height()));
      p_.restore();
    }

    // Series are drawn after the grid so bars and lines cover the grid lines.
    if (chart_.ChartKind() == TqdrChartKind::ckLine)
      PaintLines(plot, valuePos, slotStart, slot);
    else
      PaintBars(horizontal, stacked, valuePos, slotStart, slot);

    // The zero line and the category axis over the bars.
    const double zero = valuePos(std::clamp(0.0, axisLo, axisHi));
    // The zero line is at least one device pixel thick, whatever the scale.
    if (horizontal)
      p_.fillRect(QRectF(zero, plot.top(), std::max(1.0, sx_), plot.height()), kAxis);
    else
      p_.fillRect(QRectF(plot.left(), zero, plot.width(), std::max(1.0, sy_)), kAxis);
  }

  // Unstacked bars share 80% of a slot side by side. For example, three series in a slot 30 wide
  // give a group of 24 and bars 8 wide. Stacked bars form one column 60% of the slot wide.
  template <class ValuePos, class SlotStart>
  void PaintBars(bool horizontal, bool stacked, ValuePos valuePos, SlotStart slotStart,
                 double slot) {
    const size_t series = data_.SeriesCount();
    const double group = slot * (stacked ? 0.6 : 0.8);
    const double bar = stacked ? group : group / static_cast<double>(series);
    std::vector<std::pair<QRectF, QString>> labels;
    for (size_t i = 0; i < data_.points.size(); ++i) {
      const TqdrChartPoint& pt = data_.points[i];
      double pos = 0, neg = 0;
      for (size_t s = 0; s < series; ++s) {
        const double v = pt.values[s];
        double from = 0, to = v;
        if (stacked) {
          // Positive and negative values pile on separate bases, so 3 and -2 become the pieces 0
          // to 3 and 0 to -2 instead of overlapping.
          double& base = v >= 0 ? pos : neg;
          from = base;
          to = base + v;
          base = to;
        }
        // The group is centred in the slot. Unstacked bars are offset by their series index,
        // stacked pieces are not.
        const double across = slotStart(i) + (slot - group) / 2 + (stacked ? 0 : bar * s);
        // min and max are needed because the vertical mapping is inverted (larger values give
        // smaller y) and negative bars run the other way.
        const double a = valuePos(from), b = valuePos(to);
        const QRectF r =
            horizontal
                ? QRectF(QPointF(std::min(a, b), across), QPointF(std::max(a, b), across + bar))
                : QRectF(QPointF(across, std::min(a, b)), QPointF(across + bar, std::max(a, b)));
        p_.fillRect(r, SeriesColor(s));
        // Zero values get no label.
        if (chart_.ShowValues() && v != 0) labels.emplace_back(r, ValueText(v));
      }
    }
    PaintValueLabels(labels, horizontal, stacked);
  }

  // With inside set, labels are centred in their rectangle; stacked bars use this. Otherwise a
  // label goes right of a horizontal bar, or above a vertical bar or a line marker.
  void PaintValueLabels(const std::vector<std::pair<QRectF, QString>>& labels, bool horizontal,
                        bool inside) {
    p_.setFont(small_);
    p_.setPen(ToQColor(chart_.Font()->Color()));
    const double h = QFontMetricsF(small_, p_.device()).height();
    for (const auto& [r, text] : labels) {
      const double w = Width(small_, text) + 2;
      QRectF at = inside       ? QRectF(r.center().x() - w / 2, r.center().y() - h / 2, w, h)
                  : horizontal ? QRectF(r.right() + 2 * sx_, r.center().y() - h / 2, w, h)
                               : QRectF(r.center().x() - w / 2, r.top() - h, w, h);
      p_.drawText(at, Qt::AlignCenter, text);
    }
  }

  template <class ValuePos, class SlotStart>
  void PaintLines(const QRectF&, ValuePos valuePos, SlotStart slotStart, double slot) {
    // Marker squares have a half-side of 3 units at scale, but at least 2 device pixels.
    const double mark = std::max(2.0, 3 * sx_);
    std::vector<std::pair<QRectF, QString>> labels;
    p_.save();
    p_.setRenderHint(QPainter::Antialiasing, true);
    for (size_t s = 0; s < data_.SeriesCount(); ++s) {
      QPolygonF line;
      for (size_t i = 0; i < data_.points.size(); ++i)
        line << QPointF(slotStart(i) + slot / 2, valuePos(data_.points[i].values[s]));
      p_.setPen(
          QPen(SeriesColor(s), std::max(1.0, 2 * sx_), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p_.setBrush(Qt::NoBrush);
      p_.drawPolyline(line);
      for (int i = 0; i < line.size(); ++i) {
        const QRectF m(line[i].x() - mark, line[i].y() - mark, 2 * mark, 2 * mark);
        p_.fillRect(m, SeriesColor(s));
        if (chart_.ShowValues()) labels.emplace_back(m, ValueText(data_.points[i].values[s]));
      }
    }
    p_.restore();
    PaintValueLabels(labels, false, false);
  }

  QPainter& p_;
  const TqdrChartView& chart_;
  const TqdrChartData& data_;
  QRectF area_;
  double sx_, sy_;
  QFont font_, small_;
  double line_ = 0;
};

}  // namespace

// The chart body is clipped to the view's box, so long texts and markers cannot paint outside it.
// The frame is drawn after the clip is restored and on top of the chart.
void TqdrChartView::Draw(QPainter& canvas, double scaleX, double scaleY, double offsetX,
                         double offsetY) {
  const TqdrDrawRect r = BeginDraw(*this, scaleX, scaleY, offsetX, offsetY);
  DrawBackground(canvas, *this, r);
  TqdrChartData data = ChartData();
  // The designer shows the look of a chart whose points come at run time.
  if (IsDesigning() && data.points.empty()) data = SampleData(data);
  canvas.save();
  canvas.setClipRect(QRect(QPoint(r.x, r.y), QPoint(r.x1, r.y1)), Qt::IntersectClip);
  ChartPainter(canvas, *this, data, QRectF(r.x, r.y, r.x1 - r.x, r.y1 - r.y), scaleX, scaleY)
      .Paint();
  canvas.restore();
  DrawFrame(canvas, *this, r);
}

}  // namespace report
