// The PDF paint device's short ways, each against its long way on a page of
// its own: filled boxes handed to the document sink against QPainter's
// fillRect, and texts sharing one text object against texts each in their
// own. The two pages of a pair must render to the same pixels.
#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "engine/pdf_document.h"
#include "engine/pdf_paint_device.h"
#include "tests/engine/print_test_util.h"

namespace {

using print_test::Quote;

constexpr int kResolution = 600;

// Draws pages into a PDF file one at a time and renders them back.
class PdfDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    file = dir.filePath("drawn.pdf").toStdString();
    doc.Open(file);
  }

  // One page drawn by `draw`; its content stream.
  std::string Page(const std::function<void(QPainter&, engine::TqdrPdfPaintDevice&)>& draw) {
    engine::TqdrPdfPaintDevice device(doc, kResolution);
    device.SetPageSize(300, 200);
    device.BeginPage();
    QPainter painter;
    EXPECT_TRUE(painter.begin(&device));
    draw(painter, device);
    painter.end();
    std::string content = device.TakePage();
    doc.AddPage(300, 200, content);
    return content;
  }

  // Page n (1-based) of the closed file at 150 dpi.
  QImage Render(int n) {
    const std::string base = dir.filePath("page" + QString::number(n)).toStdString();
    const std::string command = "pdftoppm -r 150 -png -singlefile -f " + std::to_string(n) +
                                " -l " + std::to_string(n) + " " + Quote(file) + " " +
                                Quote(base);
    EXPECT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
    return QImage(QString::fromStdString(base + ".png")).convertToFormat(QImage::Format_RGB32);
  }

  static int Ink(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) != qRgb(255, 255, 255);
    return n;
  }

  QTemporaryDir dir;
  std::string file;
  engine::TqdrPdfDocument doc;
};

// Filled boxes under the transforms and clips views draw with: the sink's
// box where the transform keeps it one, the painter's path where it turns it.
TEST_F(PdfDrawingTest, SinkFillsMatchThePainter) {
  struct Case {
    const char* name;
    QTransform transform;
    QRectF clip;  // empty: none
    QColor color;
    bool sinkTakesIt;
  };
  const Case cases[] = {
      {"device pixels", QTransform(), {}, QColor(200, 20, 20), true},
      {"translated by fractions", QTransform::fromTranslate(30.25, 17.5), {}, Qt::black, true},
      {"scaled unevenly", QTransform::fromScale(2, 0.5), {}, QColor(0, 128, 0), true},
      {"mirrored", QTransform(-1, 0, 0, 1, 2000, 0), {}, QColor(0, 0, 255), true},
      {"clipped", QTransform(), QRectF(150, 150, 200, 120), QColor(90, 90, 90), true},
      {"translucent colour", QTransform(), {}, QColor(255, 0, 0, 128), true},
      {"turned a quarter", QTransform().translate(1200, 100).rotate(90), {}, Qt::black, false},
      {"turned at a slant", QTransform().translate(600, 300).rotate(30), {}, Qt::black, false},
  };
  const QRectF boxes[] = {{100, 100, 400, 200}, {700, 120, 6, 500}, {100, 900, 1500, 6}};
  for (const Case& c : cases) {
    bool taken = true;
    auto draw = [&](bool viaSink) {
      return [&, viaSink](QPainter& p, engine::TqdrPdfPaintDevice& device) {
        p.setWorldTransform(c.transform);
        if (!c.clip.isEmpty()) p.setClipRect(c.clip);
        for (const QRectF& box : boxes) {
          // As views do: the painter draws what the sink leaves.
          const bool sunk = viaSink && device.FillRect(p, box, c.color);
          if (viaSink) taken = sunk && taken;
          if (!sunk) p.fillRect(box, c.color);
        }
        // Whatever the painter draws next still gets its own state.
        p.setPen(QPen(QColor(10, 10, 200), 4));
        p.drawLine(QPointF(100, 1200), QPointF(1800, 1200));
      };
    };
    const std::string sink = Page(draw(true));
    Page(draw(false));
    EXPECT_EQ(taken, c.sinkTakesIt) << c.name;
    if (c.sinkTakesIt) {
      EXPECT_NE(sink.find(" re\nf*\n"), std::string::npos) << c.name << sink;
    }
  }
  doc.Close();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const QImage sink = Render(static_cast<int>(2 * i + 1)), painter = Render(2 * i + 2);
    ASSERT_FALSE(sink.isNull());
    EXPECT_GT(Ink(sink), 500) << cases[i].name;
    EXPECT_TRUE(sink == painter) << cases[i].name;
  }
}

// Texts drawn one after another share a text object and move from one run
// to the next with Td; drawn with other drawing between them each has its
// own object and absolute matrix. Both must put every glyph in one place,
// through fractional origins, turned and scaled painters, underlines, a clip
// that changes between texts, and colours set inside the object.
TEST_F(PdfDrawingTest, TextsSharingATextObjectKeepTheirPlaces) {
  QFont font("AR PL UMing CN");
  font.setPixelSize(83);
  const QRawFont raw = QRawFont::fromFont(font);
  ASSERT_TRUE(raw.isValid());
  struct Text {
    const char* name;
    QString text;
    QPointF origin;
    QTransform transform;
    QColor color;
    bool underline = false;
    QRectF clip = {};
  };
  const std::vector<Text> texts = {
      {"first", "出院病人", {200, 300}, {}, Qt::black},
      {"next line", "调查表 2026", {200, 420}, {}, Qt::black},
      {"left and up", "住院号", {90, 250}, {}, QColor(200, 0, 0)},
      {"fractional origin", "年龄", {410.5, 560.25}, {}, Qt::black},
      {"whole again", "性别", {800, 560}, {}, Qt::black},
      {"after the fraction", "婚姻", {1100, 700}, {}, Qt::black},
      {"underlined", "Discharge", {200, 800}, {}, QColor(0, 0, 160), true},
      {"after the underline", "职业", {900, 800}, {}, Qt::black},
      {"turned", "入院", {0, 0}, QTransform().translate(1800, 300).rotate(90), Qt::black},
      {"scaled", "出院", {100, 100}, QTransform::fromScale(2, 2), Qt::black},
      {"translated by a fraction", "科别", {300, 500}, QTransform::fromTranslate(0.5, 0.25),
       Qt::black},
      {"clipped", "诊断编码", {200, 1100}, {}, Qt::black, false, QRectF(200, 1000, 150, 200)},
      {"clip gone", "治疗结果", {700, 1100}, {}, Qt::black},
      {"last", "费用", {200, 1250}, {}, QColor(0, 120, 0)},
  };
  auto draw = [&](bool apart) {
    return [&, apart](QPainter& p, engine::TqdrPdfPaintDevice& device) {
      for (const Text& t : texts) {
        p.setWorldTransform(t.transform);
        p.setClipRect(t.clip, t.clip.isEmpty() ? Qt::NoClip : Qt::ReplaceClip);
        const std::u32string chars = t.text.toStdU32String();
        std::vector<uint32_t> glyphs;
        std::vector<QPointF> positions;
        double x = 0;
        for (char32_t c : chars) {
          const QVector<quint32> g = raw.glyphIndexesForString(QString::fromUcs4(&c, 1));
          glyphs.push_back(g.value(0));
          positions.emplace_back(x, 0);
          // Whole-pixel steps a little off the advances: adjustments in the TJ.
          x += std::round(raw.advancesForGlyphIndexes(QVector<quint32>{g.value(0)}).value(0).x() +
                          (c % 3 == 0 ? 1 : 0));
        }
        device.DrawGlyphs(p, t.origin, raw, glyphs.data(), positions.data(), chars.data(),
                          static_cast<int>(glyphs.size()), t.color, t.underline, false);
        // A box of nothing between texts ends the text object.
        if (apart) device.FillRect(p, QRectF(0, 0, 0, 0), Qt::white);
      }
    };
  };
  const std::string shared = Page(draw(false)), apart = Page(draw(true));
  auto count = [](const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_GE(count(shared, " Td\n"), 3u) << shared;
  EXPECT_EQ(count(apart, " Td\n"), 0u) << apart;
  EXPECT_LT(count(shared, "BT\n"), count(apart, "BT\n"));
  EXPECT_EQ(count(shared, "BT\n"), count(shared, "ET\n"));
  doc.Close();
  EXPECT_EQ(std::system(("qpdf --check " + Quote(file) + " >/dev/null 2>&1").c_str()), 0);
  const QImage one = Render(1), two = Render(2);
  EXPECT_GT(Ink(one), 2000);
  EXPECT_TRUE(one == two) << "the same glyphs in the same places";
  const std::string text1 = print_test::Run("pdftotext -f 1 -l 1 " + Quote(file) + " -");
  const std::string text2 = print_test::Run("pdftotext -f 2 -l 2 " + Quote(file) + " -");
  EXPECT_EQ(text1, text2);
  EXPECT_NE(text1.find("调查表 2026"), std::string::npos) << text1;
}

// The first page's objects kept as forms are bounded: of a first page of
// 5,000 texts the first 4,096 become forms, and a second page drawing the
// same refers to those and draws the rest in place. (That the pages look
// the same is what the other tests check, on pages a reader renders fast.)
TEST_F(PdfDrawingTest, FormsOfAFirstPageOfManyObjectsAreBounded) {
  QFont font("AR PL UMing CN");
  font.setPixelSize(20);
  const QRawFont raw = QRawFont::fromFont(font);
  ASSERT_TRUE(raw.isValid());
  const char32_t chars[] = {U'\u75c5', U'\u6848'};
  const QVector<quint32> found = raw.glyphIndexesForString(QString::fromUcs4(chars, 2));
  ASSERT_EQ(found.size(), 2);
  const uint32_t glyphs[] = {found[0], found[1]};
  const QPointF positions[] = {{0, 0}, {20, 0}};
  auto draw = [&](QPainter& p, engine::TqdrPdfPaintDevice& device) {
    for (int i = 0; i < 5000; ++i) {
      device.BeginObject(p);
      device.DrawGlyphs(p, QPointF(40 + 48 * (i % 50), 40 + 24 * (i / 50)), raw, glyphs,
                        positions, chars, 2, Qt::black, false, false);
      device.EndObject();
    }
  };
  const std::string first = Page(draw), second = Page(draw);
  EXPECT_EQ(first.find(" Do\n"), std::string::npos) << "the first page draws in place";
  size_t references = 0;
  for (size_t at = second.find(" Do\n"); at != std::string::npos; at = second.find(" Do\n", at + 1))
    ++references;
  EXPECT_EQ(references, 4096u);
  doc.Close();
  const std::string bytes = print_test::Run("cat " + Quote(file));
  size_t forms = 0;
  for (size_t at = bytes.find("/Subtype /Form"); at != std::string::npos;
       at = bytes.find("/Subtype /Form", at + 1))
    ++forms;
  EXPECT_EQ(forms, 4096u);
  EXPECT_EQ(std::system(("qpdf --check " + Quote(file) + " >/dev/null 2>&1").c_str()), 0);
}

}  // namespace
