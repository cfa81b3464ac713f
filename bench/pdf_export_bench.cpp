// PDF export benchmark: N survey pages prepared over a generated SQLite query
// (file cache on, as batch printing does), then written to one PDF through the
// export filter (--via export, the default) or the print loop on a file
// printer (--via print), or as an XLSX workbook (--via xlsx: one sheet with
// page breaks; --via xlsx-pages: a sheet per page) to set beside the PDF.
// Prints pages/s of each step and the peak RSS.
// --texts FILE writes the texts of page 1 as laid out for drawing (JSON: one
// entry per drawn line with its baseline position in points, font and size),
// for bench/reportlab_survey.py to draw the same page; --page FILE writes
// page 1 for bench/cairo_survey.c (texts with the faces the program draws
// them with, and every frame, line and fill).
// Run it through bench/pdf_export_bench.sh, or:
//   BUILD/bin/pdf_export_bench [--pages N] [--via export|print|xlsx|xlsx-pages] [--texts FILE] OUT
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "bench/survey_fixture.h"
#include "engine/pdf_export.h"
#include "engine/print_pages.h"
#include "engine/printers.h"
#include "engine/xlsx_export.h"
#include "report/font.h"
#include "report/html_tags.h"
#include "report/page.h"
#include "report/qt_text_measure.h"
#include "report/text_layout.h"
#include "report/types.h"
#include "report/view.h"
#include "report/view_draw.h"

namespace {

constexpr double kPt = 72.0 / 96.0;  // points per pixel

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// One line of text page 1 draws: its baseline's start on the paper in points.
struct DrawnText {
  double x, y;
  int size;
  std::string font;
  bool bold;
  std::string text;
};

// The lines page 1 draws, laid out the way memos lay themselves out when
// drawn at zoom 1, with their baselines on the paper.
std::vector<DrawnText> TextsOf(report::TqdrReportPage& page) {
  std::vector<DrawnText> texts;
  const double offsetX = page.LeftMargin() * report::qr01cm, offsetY = page.TopMargin() * report::qr01cm;
  report::TqdrQtTextMeasure measure;
  report::TqdrTextLayout layout(&measure);
  for (report::TqdrComponent* c : page.AllObjects()) {
    report::TqdrView* view = c->AsView();
    report::TqdrCustomMemoView* memo = view ? view->AsMemo() : nullptr;
    if (!memo || !memo->Printable() || memo->Rotation() != 0) continue;
    const report::TqdrFont* font =
        memo->Highlight()->Active() ? memo->Highlight()->Font() : memo->Font();
    const uint8_t style = static_cast<uint8_t>(font->Style() & 15);
    measure.SetFont(QString::fromStdString(font->Name()), font->Size(), style);
    report::TqdrHTMLTag defaults;
    defaults.size = font->Size();
    defaults.style = style;
    layout.SetDefaultState(defaults);
    layout.SetOptions(memo->WordWrap(), memo->AllowHTMLTags(), 0);
    layout.SetGaps(memo->LineSpacing(), memo->CharSpacing(), memo->ParagraphGap());
    const report::TqdrTextRect at1 =
        report::MemoTextRect(*memo, report::BeginDraw(*memo, 1, 1, 0, 0));
    layout.SetBounds(at1.right - at1.left, at1.bottom - at1.top);
    layout.SetLayoutText(memo->Memo()->Lines());
    const report::TqdrTextRect rect =
        report::MemoTextRect(*memo, report::BeginDraw(*memo, 1, 1, offsetX, offsetY));

    QFont qfont(QString::fromStdString(font->Name()));
    qfont.setPixelSize(std::max(1, static_cast<int>(std::lround(font->Size() * 96.0 / 72.0))));
    qfont.setBold(style & report::TqdrHTMLTag::Bold);
    const double ascent = QFontMetricsF(qfont).ascent();
    const double lineStep = layout.LineHeightPixels() + memo->LineSpacing();
    const double block = lineStep * static_cast<double>(layout.Lines().size());
    double top = rect.top;
    if (memo->VAlign() == report::TqdrVAlign::vaBottom) top = rect.bottom - block;
    if (memo->VAlign() == report::TqdrVAlign::vaCenter)
      top = rect.top + (rect.bottom - rect.top - block) / 2;
    for (size_t i = 0; i < layout.Lines().size(); ++i) {
      const report::TqdrLayoutLine& line = layout.Lines()[i];
      std::string text = line.Utf8();
      if (text.find_first_not_of(' ') == std::string::npos) continue;
      const double width = line.width / report::kReferenceRatio;
      double x = rect.left;
      switch (memo->HAlign()) {
        case report::TqdrHAlign::haLeft:
        case report::TqdrHAlign::haBlock:
          if (line.flags & report::TqdrLayoutLine::FirstOfParagraph) x += memo->ParagraphGap();
          break;
        case report::TqdrHAlign::haRight:
          x = rect.right - width;
          break;
        case report::TqdrHAlign::haCenter:
          x = rect.left + (rect.right - rect.left - width) / 2;
          break;
      }
      const double baseline = std::nearbyint(top + lineStep * static_cast<double>(i)) + ascent;
      texts.push_back({x * kPt, baseline * kPt, font->Size(), font->Name(),
                       (style & report::TqdrHTMLTag::Bold) != 0, std::move(text)});
    }
  }
  return texts;
}

// A filled polygon or a stroked segment page 1 draws, in points on the paper.
struct DrawnShape {
  bool line;
  QColor color;
  double width;  // of a line
  std::vector<QPointF> points;
};

// Records the frames, lines and fills of a page drawn on it (texts and
// pictures are left out), as they land on the paper.
class ShapeRecorder : public QPaintEngine {
 public:
  ShapeRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
  std::vector<DrawnShape> shapes;

  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }
  void updateState(const QPaintEngineState& state) override {
    if (state.state() & DirtyTransform) xf_ = state.transform();
    if (state.state() & DirtyPen) pen_ = state.pen();
    if (state.state() & DirtyBrush) brush_ = state.brush();
  }
  void drawRects(const QRectF* rects, int count) override {
    for (int i = 0; i < count; ++i) Outline(QPolygonF(rects[i]));
  }
  void drawLines(const QLineF* lines, int count) override {
    for (int i = 0; i < count; ++i) Stroke({lines[i].p1(), lines[i].p2()});
  }
  void drawPath(const QPainterPath& path) override {
    for (const QPolygonF& polygon : path.toSubpathPolygons()) Outline(polygon);
  }
  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
    QPolygonF polygon;
    for (int i = 0; i < count; ++i) polygon << points[i];
    if (mode == PolylineMode) {
      for (int i = 1; i < count; ++i) Stroke({points[i - 1], points[i]});
      return;
    }
    Outline(polygon);
  }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawTextItem(const QPointF&, const QTextItem&) override {}

 private:
  void Outline(const QPolygonF& polygon) {
    if (polygon.size() < 2) return;
    if (brush_.style() != Qt::NoBrush && brush_.color().alpha() > 0) {
      DrawnShape s{false, brush_.color(), 0, {}};
      for (const QPointF& p : polygon) s.points.push_back(xf_.map(p) * kPt);
      shapes.push_back(std::move(s));
    }
    for (int i = 1; i < polygon.size(); ++i) Stroke({polygon[i - 1], polygon[i]});
  }
  void Stroke(const std::vector<QPointF>& ends) {
    if (pen_.style() == Qt::NoPen || pen_.color().alpha() == 0) return;
    const double scale = std::sqrt(std::fabs(xf_.determinant()));
    shapes.push_back({true, pen_.color(), std::max(1.0, pen_.widthF()) * scale * kPt,
                      {xf_.map(ends[0]) * kPt, xf_.map(ends[1]) * kPt}});
  }
  QTransform xf_;
  QPen pen_;
  QBrush brush_;
};

// A page-sized device at 96 dpi whose drawing ShapeRecorder records.
class ShapeDevice : public QPaintDevice {
 public:
  ShapeDevice(int width, int height) : width_(width), height_(height) {}
  QPaintEngine* paintEngine() const override { return &recorder; }
  mutable ShapeRecorder recorder;

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return width_;
      case PdmHeight: return height_;
      case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
      case PdmDepth: return 32;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  int width_, height_;
};

std::vector<DrawnShape> ShapesOf(report::TqdrReportPage& page) {
  ShapeDevice device(static_cast<int>(page.PaperWidth() * report::qr01cm) + 1,
                     static_cast<int>(page.PaperHeight() * report::qr01cm) + 1);
  QPainter painter(&device);
  engine::TqdrPreviewPages::DrawPage(&page, 0, 1, painter, 1, 1, 0, 0, true);
  painter.end();
  return std::move(device.recorder.shapes);
}

// Page 1 for bench/reportlab_survey.py (texts, JSON) and for cairo_survey
// (texts, shapes and the faces the program draws the texts with; see its
// header for the format). False when a file cannot be written.
bool DumpPage(engine::TqdrPreviewPages& pages, const std::string& json, const std::string& plain,
              int& textCount, int& shapeCount) {
  auto* page = dynamic_cast<report::TqdrReportPage*>(pages.PageAt(0));
  if (!page) return false;
  const std::vector<DrawnText> texts = TextsOf(*page);
  const double widthPt = page->PaperWidth() * report::qr01cm * kPt, heightPt = page->PaperHeight() * report::qr01cm * kPt;
  textCount = static_cast<int>(texts.size());
  if (!json.empty()) {
    std::ofstream out(json);
    out << "{\"width_pt\": " << widthPt << ", \"height_pt\": " << heightPt << ", \"texts\": [\n";
    for (size_t i = 0; i < texts.size(); ++i) {
      const DrawnText& t = texts[i];
      out << (i ? ",\n" : "") << "{\"x\": " << t.x << ", \"y\": " << t.y
          << ", \"size\": " << t.size << ", \"font\": " << JsonString(t.font)
          << ", \"bold\": " << (t.bold ? "true" : "false") << ", \"text\": " << JsonString(t.text)
          << "}";
    }
    out << "\n]}\n";
    if (!out.flush()) return false;
  }
  if (!plain.empty()) {
    const std::vector<DrawnShape> shapes = ShapesOf(*page);
    shapeCount = static_cast<int>(shapes.size());
    std::ofstream out(plain);
    out << "size " << widthPt << ' ' << heightPt << '\n';
    std::vector<std::string> fonts;
    for (const DrawnText& t : texts) {
      auto at = std::find(fonts.begin(), fonts.end(), t.font);
      if (at == fonts.end()) {
        // The face the program draws with: the family after its substitutions.
        out << "font " << fonts.size() << ' '
            << QFont::substitute(QString::fromStdString(t.font)).toStdString() << '\n';
        at = fonts.insert(fonts.end(), t.font);
      }
      out << "text " << (at - fonts.begin()) << ' ' << t.size << ' ' << (t.bold ? 1 : 0) << ' '
          << t.x << ' ' << t.y << ' ' << t.text << '\n';
    }
    for (const DrawnShape& s : shapes) {
      const QColor& c = s.color;
      if (s.line) {
        out << "line " << c.red() << ' ' << c.green() << ' ' << c.blue() << ' ' << s.width << ' '
            << s.points[0].x() << ' ' << s.points[0].y() << ' ' << s.points[1].x() << ' '
            << s.points[1].y() << '\n';
        continue;
      }
      if (s.points.size() > 64) continue;  // cairo_survey's bound; the survey page has none
      out << "fill " << c.red() << ' ' << c.green() << ' ' << c.blue() << ' ' << s.points.size();
      for (const QPointF& p : s.points) out << ' ' << p.x() << ' ' << p.y();
      out << '\n';
    }
    if (!out.flush()) return false;
  }
  return true;
}

int Usage() {
  std::fputs(
      "usage: pdf_export_bench [--pages N] [--via export|print|xlsx|xlsx-pages] [--texts FILE]\n"
      "                        [--page FILE] OUT\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int rows = 10000;
  std::string via = "export", texts, plainPage, pdf;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--pages" && hasValue)
      rows = std::atoi(argv[++i]);
    else if (arg == "--via" && hasValue)
      via = argv[++i];
    else if (arg == "--texts" && hasValue)
      texts = argv[++i];
    else if (arg == "--page" && hasValue)
      plainPage = argv[++i];
    else if (!arg.empty() && arg[0] != '-' && pdf.empty())
      pdf = arg;
    else
      return Usage();
  }
  if (rows < 1 || pdf.empty() ||
      (via != "export" && via != "print" && via != "xlsx" && via != "xlsx-pages"))
    return Usage();

  bench::EnsureApp("pdf_export_bench");
  try {
    bench::SurveyReport survey(rows, true);
    auto t0 = std::chrono::steady_clock::now();
    if (!survey.Prepare() || survey.pages->PageCount() != rows) {
      std::fprintf(stderr, "preparation failed: %d pages for %d records\n",
                   survey.pages->PageCount(), rows);
      return 1;
    }
    const double prepare = Seconds(t0);
    const long rssPrepared = bench::PeakRssMb();
    std::printf("prepare: %d pages in %.3f s = %.0f pages/s, peak RSS %ld MB\n", rows, prepare,
                rows / prepare, rssPrepared);
    if (!texts.empty() || !plainPage.empty()) {
      int textCount = 0, shapeCount = 0;
      if (!DumpPage(*survey.pages, texts, plainPage, textCount, shapeCount)) {
        std::fprintf(stderr, "cannot write %s\n", (texts.empty() ? plainPage : texts).c_str());
        return 1;
      }
      std::printf("page 1: %d lines of text, %d shapes\n", textCount, shapeCount);
    }

    t0 = std::chrono::steady_clock::now();
    if (via == "export") {
      engine::TqdrPdfExport filter;
      filter.SetFileName(pdf);
      if (!survey.pages->ExportTo(filter)) return 1;
    } else if (via == "xlsx" || via == "xlsx-pages") {
      // The same pages as a workbook, for the time and memory beside the PDF's.
      engine::TqdrXlsxExport filter;
      filter.SetFileName(pdf);
      filter.SetSheetPerPage(via == "xlsx-pages");
      if (!survey.pages->ExportTo(filter)) return 1;
    } else {
      std::unique_ptr<engine::TqdrPrinter> printer = engine::TqdrPrinter::CreateFilePrinter("PDF");
      printer->SetFileName(pdf);
      printer->Initialize();
      survey.pages->PrintPages(*printer, engine::TqdrPrintSettings{});
    }
    const double write = Seconds(t0);
    std::ifstream size(pdf, std::ios::binary | std::ios::ate);
    std::printf("%s (%s): %d pages in %.3f s = %.1f pages/s, %.1f MB, peak RSS %ld MB\n",
                via.compare(0, 4, "xlsx") == 0 ? "xlsx" : "pdf", via.c_str(), rows, write,
                rows / write,
                static_cast<double>(size.tellg()) / 1048576.0, bench::PeakRssMb());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "failed: %s\n", e.what());
    return 1;
  }
  return 0;
}
