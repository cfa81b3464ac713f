// View drawing checked on the pixels of rendered images: frames, hatch,
// shadow, and memo text that keeps its breaks and widths at every scale.
#include "report/view_draw.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include "report/frame.h"
#include "report/qt_text_measure.h"
#include "report/view.h"

namespace report {
namespace {

// The font family used by every text drawing below.
const char* kMing = "AR PL UMing CN";

// A white RGB32 canvas, so any drawing shows up as a non-white pixel.
QImage White(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  return img;
}

// Pixels with a grey value below 160 count as ink; light anti-aliased edges do not.
bool IsInk(const QImage& img, int x, int y) {
  return qGray(img.pixel(x, y)) < 160;
}

// Bounding box of dark pixels, or an empty rect.
QRect InkBox(const QImage& img) {
  // The maxima start at -1, so when no pixel is ink maxX stays negative and the empty QRect is
  // returned.
  int minX = img.width(), minY = img.height(), maxX = -1, maxY = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (IsInk(img, x, y)) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  // The two-point QRect includes both corners, so a single ink pixel gives a 1 × 1 box.
  return maxX < 0 ? QRect() : QRect(QPoint(minX, minY), QPoint(maxX, maxY));
}

// Rows holding any dark pixel, merged into runs: one run per drawn text line.
int InkRowRuns(const QImage& img) {
  // A run starts at each ink row that follows a blank row, so lines whose ink touches would count
  // as one.
  int runs = 0;
  bool in = false;
  for (int y = 0; y < img.height(); ++y) {
    bool any = false;
    for (int x = 0; x < img.width() && !any; ++x) any = IsInk(img, x, y);
    if (any && !in) ++runs;
    in = any;
  }
  return runs;
}

// The memo box spans x 10 to 110 and y 10 to 40, with a black frame that each test shapes.
class ViewDrawTest : public testing::Test {
 protected:
  void SetUp() override {
    memo_.SetLeft(10);
    memo_.SetTop(10);
    memo_.SetWidth(100);
    memo_.SetHeight(30);
    memo_.Frame()->SetColor(clBlack);
  }
  // The canvas is 140 × 60 scaled. BeginDraw scales the memo and adds the offsets, here zero. The
  // background is drawn first so that the frame lies on top of it.
  QImage Render(double scale = 1) {
    QImage img = White(static_cast<int>(140 * scale), static_cast<int>(60 * scale));
    QPainter p(&img);
    TqdrDrawRect r = BeginDraw(memo_, scale, scale, 0, 0);
    DrawBackground(p, memo_, r);
    DrawFrame(p, memo_, r);
    return img;
  }
  TqdrMemoView memo_;
};

TEST_F(ViewDrawTest, BottomLineTwoPixelsAlongTheBottomEdge) {
  // A 2-pixel bottom line straddles the edge at y = 40, taking rows 39 and 40 only.
  memo_.Frame()->SetTyp(frame_typ::ftBottom);
  memo_.Frame()->SetWidth(2);
  QImage img = Render();
  // The saved image is only for inspection; nothing reads it back.
  img.save("/tmp/report_draw_bottom.png");
  // the box ends at y = 40
  for (int x = 12; x < 108; x += 7) {
    EXPECT_FALSE(IsInk(img, x, 38)) << x;
    EXPECT_TRUE(IsInk(img, x, 39)) << x;
    EXPECT_TRUE(IsInk(img, x, 40)) << x;
    EXPECT_FALSE(IsInk(img, x, 41)) << x;
  }
  EXPECT_FALSE(IsInk(img, 10, 20)) << "no left line";
  EXPECT_FALSE(IsInk(img, 60, 10)) << "no top line";
}

TEST_F(ViewDrawTest, AllLinesOnePixel) {
  // A 1-pixel frame on all four sides: columns 10 and 110, rows 10 and 40.
  memo_.Frame()->SetTyp(frame_typ::ftAll);
  QImage img = Render();
  EXPECT_TRUE(IsInk(img, 10, 25));
  EXPECT_TRUE(IsInk(img, 110, 25));
  EXPECT_TRUE(IsInk(img, 60, 10));
  EXPECT_TRUE(IsInk(img, 60, 40));
  EXPECT_TRUE(IsInk(img, 111, 40)) << "a 1-pixel bottom line is one pixel longer";
  EXPECT_FALSE(IsInk(img, 60, 25));
  // Only the bottom line's extra pixel pushes the box to x = 111.
  EXPECT_EQ(InkBox(img), QRect(QPoint(10, 10), QPoint(111, 40)));
}

// With a transparent colour only the cross hatch appears, in pure red; no other non-white pixel
// may exist, not even an anti-aliased one.
TEST_F(ViewDrawTest, TransparentCrossHatchDrawsOnlyTheHatch) {
  memo_.SetColor(clTransparent);
  memo_.SetBrushStyle(TBrushStyle::bsCross);
  memo_.Frame()->SetColor(clRed);
  QImage img = Render();
  img.save("/tmp/report_draw_hatch.png");
  int red = 0, other = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      QRgb px = img.pixel(x, y);
      if (px == qRgb(255, 0, 0))
        ++red;
      else if (px != qRgb(255, 255, 255))
        ++other;
      if (px == qRgb(255, 0, 0)) {
        // Red stays within the box, allowing one extra pixel to the right and below.
        EXPECT_TRUE(x >= 10 && x <= 111 && y >= 10 && y <= 41) << x << "," << y;
      }
    }
  EXPECT_GT(red, 300);
  // The box has about 101 × 31 pixels, so fewer than half of them red rules out a solid fill.
  EXPECT_LT(red, 101 * 31 / 2) << "a hatch, not a fill";
  EXPECT_EQ(other, 0);
}

TEST_F(ViewDrawTest, FilledBackgroundAndDropShadowInsideTheBox) {
  // Lime fill with a 4-pixel drop shadow. The fill shrinks by the shadow width, and black bands
  // run along the right and bottom, starting below the top edge.
  memo_.SetColor(0x00FF00);  // lime
  memo_.Frame()->SetDropShadow(true);
  memo_.Frame()->SetShadowWidth(4);
  QImage img = Render();
  img.save("/tmp/report_draw_shadow.png");
  EXPECT_EQ(img.pixel(20, 20), qRgb(0, 255, 0));
  EXPECT_EQ(img.pixel(106, 36), qRgb(0, 255, 0)) << "box reduced by the shadow width";
  EXPECT_EQ(img.pixel(108, 25), qRgb(0, 0, 0)) << "right shadow band";
  EXPECT_EQ(img.pixel(60, 38), qRgb(0, 0, 0)) << "bottom shadow band";
  EXPECT_EQ(img.pixel(108, 11), qRgb(255, 255, 255)) << "shadow starts s below the top";
}

TEST_F(ViewDrawTest, DoubleFrameDrawsTwoLinesPerSide) {
  // A 1-pixel double frame.
  memo_.Frame()->SetTyp(frame_typ::ftAll);
  memo_.Frame()->SetStyle(TqdrFrameStyle::fsDouble);
  memo_.Frame()->SetWidth(1);
  QImage img = Render();
  img.save("/tmp/report_draw_double.png");
  // left edge at x = 10: lines at 9 and 11, the edge itself left clear
  EXPECT_TRUE(IsInk(img, 9, 25));
  EXPECT_FALSE(IsInk(img, 10, 25));
  EXPECT_TRUE(IsInk(img, 11, 25));
  EXPECT_TRUE(IsInk(img, 60, 9));
  EXPECT_TRUE(IsInk(img, 60, 11));
  EXPECT_TRUE(IsInk(img, 60, 39));
  EXPECT_TRUE(IsInk(img, 60, 41));
}

// A dashed top line along 101 pixels at y = 10: more than 30 ink pixels show it is drawn, fewer
// than 95 show it has gaps.
TEST_F(ViewDrawTest, DashedFrameHasGaps) {
  memo_.Frame()->SetTyp(frame_typ::ftTop);
  memo_.Frame()->SetStyle(TqdrFrameStyle::fsDash);
  QImage img = Render();
  int ink = 0;
  for (int x = 10; x <= 110; ++x) ink += IsInk(img, x, 10);
  EXPECT_GT(ink, 30);
  EXPECT_LT(ink, 95);
}

// A memo with gaps 2 and 1 and a 3-pixel frame on all sides, at scale 2 with an x offset of 5. The
// insets on the left and top differ from those on the right and bottom, with one pixel added back
// on the far sides.
TEST(MemoTextRectTest, GapsAndFrameLines) {
  TqdrMemoView memo;
  memo.SetLeft(10);
  memo.SetTop(20);
  memo.SetWidth(100);
  memo.SetHeight(40);
  memo.SetGapX(2);
  memo.SetGapY(1);
  memo.Frame()->SetTyp(frame_typ::ftAll);
  memo.Frame()->SetWidth(3);
  TqdrTextRect t = MemoTextRect(memo, BeginDraw(memo, 2, 2, 5, 0));
  // X = 25, Y = 40, X1 = 225, Y1 = 120; rnd(4) + rnd(5 / 2) = 4 + 2, rnd(6 / 2) = 3
  EXPECT_EQ(t.left, 25 + 4 + 2);
  // The top inset is gapY 1 × 2 plus the same 2 as on the left.
  EXPECT_EQ(t.top, 40 + 2 + 2);
  EXPECT_EQ(t.right, 225 - 4 - 3 + 1);
  EXPECT_EQ(t.bottom, 120 - 2 - 3 + 1);
}

// Draws the memo text at a scale; returns the image.
QImage DrawText(const std::vector<std::string>& text, double width, double scale, TqdrHAlign align,
                std::vector<std::string>* lines = nullptr) {
  TqdrQtTextMeasure measure;
  measure.SetFont(kMing, 9, 0);
  TqdrTextLayout layout(&measure);
  TqdrHTMLTag defaults;
  defaults.size = 9;
  layout.SetDefaultState(defaults);
  layout.SetOptions(true, true, 0);
  layout.SetBounds(width, 100);
  layout.SetLayoutText(text);
  // When asked, the laid-out lines are returned for comparison across calls.
  if (lines)
    for (const TqdrLayoutLine& l : layout.Lines()) lines->push_back(l.Utf8());
  // The image is the memo width plus both margins wide and 80 pixels tall, scaled.
  QImage img = White(static_cast<int>((width + 20) * scale), static_cast<int>(80 * scale));
  QPainter p(&img);
  // Left, top, right, bottom in device pixels: 10 to 10 + width across and 10 to 70 down, each
  // times scale.
  TqdrTextRect rect{static_cast<int>(10 * scale), static_cast<int>(10 * scale),
                    static_cast<int>((10 + width) * scale), static_cast<int>(70 * scale)};
  TqdrTextDrawParams params;
  params.family = kMing;
  params.sizePoints = 9;
  params.scaleX = params.scaleY = scale;
  params.hAlign = align;
  DrawLayoutText(p, layout, rect, params);
  return img;
}

// The scale-1 lines and ink box are the reference. At 2 and 6.25 the ink box, divided by the
// scale, stays within about two pixels of it, and the number of ink row runs equals the number of
// lines.
TEST(DrawLayoutTextTest, SameLinesAndWidthsAtEveryScale) {
  const std::vector<std::string> text = {"患者姓名李\xF0\xA8\x8B\xA2性别女年龄三十五岁 ABC"};
  std::vector<std::string> reference;
  QImage base = DrawText(text, 100, 1, TqdrHAlign::haLeft, &reference);
  base.save("/tmp/report_text_scale1.png");
  const QRect baseBox = InkBox(base);
  ASSERT_FALSE(baseBox.isNull());
  EXPECT_EQ(InkRowRuns(base), static_cast<int>(reference.size()));
  // 6.25 is the 600-per-inch to 96-per-inch ratio that the PDF test uses.
  for (double scale : {0.5, 2.0, 6.25}) {
    std::vector<std::string> lines;
    QImage img = DrawText(text, 100, scale, TqdrHAlign::haLeft, &lines);
    img.save(("/tmp/report_text_scale" + std::to_string(scale) + ".png").c_str());
    EXPECT_EQ(lines, reference) << scale;
    if (scale < 1) continue;  // 6-pixel glyphs are too faint for the ink threshold
    QRect box = InkBox(img);
    // the ink spans the same part of the memo, in device pixels
    EXPECT_NEAR(box.left() / scale, baseBox.left(), 2.0) << scale;
    EXPECT_NEAR(box.right() / scale, baseBox.right(), 2.5) << scale;
    EXPECT_EQ(InkRowRuns(img), static_cast<int>(reference.size())) << scale;
  }
}

// With a 100-pixel memo starting at x = 10, the first line of the block text must reach x ≥ 107.
// The last line must end exactly where the left-aligned one does.
TEST(DrawLayoutTextTest, BlockJustifiesAllButTheLastLineOfAParagraph) {
  const std::vector<std::string> text = {"aa bb cc dd ee ff gg hh ii"};
  std::vector<std::string> lines;
  QImage left = DrawText(text, 100, 1, TqdrHAlign::haLeft, &lines);
  QImage block = DrawText(text, 100, 1, TqdrHAlign::haBlock);
  block.save("/tmp/report_text_block.png");
  ASSERT_GE(lines.size(), 2u);
  // right edge of the ink in the first line's rows
  auto rightInk = [](const QImage& img, int y0, int y1) {
    int right = -1;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < img.width(); ++x)
        if (IsInk(img, x, y)) right = std::max(right, x);
    return right;
  };
  EXPECT_GE(rightInk(block, 10, 22), 107) << "justified to the right edge at 110";
  EXPECT_LT(rightInk(left, 10, 22), rightInk(block, 10, 22));
  // Lines are 12 pixels apart from y = 10; with three lines, the last starts at 10 + 24 = 34.
  const int lastTop = 10 + 12 * static_cast<int>(lines.size() - 1);
  EXPECT_EQ(rightInk(block, lastTop, lastTop + 12), rightInk(left, lastTop, lastTop + 12))
      << "the last line stays left-aligned";
}

// At scale 2 in a 200-pixel memo, the bold word must leave at least 10% more ink in x 20 to 70
// than the plain one.
TEST(DrawLayoutTextTest, BoldTagDrawsHeavierText) {
  QImage plain = DrawText({"bold normal"}, 200, 2, TqdrHAlign::haLeft);
  QImage bold = DrawText({"<b>bold</b> normal"}, 200, 2, TqdrHAlign::haLeft);
  bold.save("/tmp/report_text_bold.png");
  auto inkIn = [](const QImage& img, int x0, int x1) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = x0; x < x1; ++x) n += IsInk(img, x, y);
    return n;
  };
  // "bold" spans about 4 x 6 pixels at scale 2 from x = 20
  EXPECT_GT(inkIn(bold, 20, 70), inkIn(plain, 20, 70) * 11 / 10);
}

// A PDF device draws the same lines; the text comes back out of the file.
TEST(DrawLayoutTextTest, PdfDeviceKeepsTheText) {
  // The PDF goes to a temporary directory that is removed with dir.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath("memo.pdf");
  TqdrQtTextMeasure measure;
  measure.SetFont(kMing, 9, 0);
  TqdrTextLayout layout(&measure);
  TqdrHTMLTag defaults;
  defaults.size = 9;
  layout.SetDefaultState(defaults);
  layout.SetBounds(100, 100);
  layout.SetLayoutText({"患者姓名张三性别女年龄三十五岁"});
  // Fifteen characters at eight per line make two lines: eight and seven.
  ASSERT_EQ(layout.Lines().size(), 2u);
  {
    QPdfWriter pdf(file);
    pdf.setResolution(600);
    QPainter p(&pdf);
    // 600 / 96 = 6.25 device units per memo pixel, so the 100-pixel memo spans 625 units from 60.
    const double scale = 600.0 / 96.0;
    TqdrTextRect rect{60, 60, 60 + static_cast<int>(100 * scale),
                      60 + static_cast<int>(100 * scale)};
    TqdrTextDrawParams params;
    params.family = kMing;
    params.sizePoints = 9;
    params.scaleX = params.scaleY = scale;
    DrawLayoutText(p, layout, rect, params);
  }
  QProcess text;
  // Needs pdftotext on the path; -layout keeps each drawn line together in the output.
  text.start("pdftotext", {"-layout", file, "-"});
  // Waits up to 20 seconds.
  ASSERT_TRUE(text.waitForFinished(20000));
  const QString out = QString::fromUtf8(text.readAllStandardOutput());
  EXPECT_TRUE(out.contains(QString::fromUtf8("患者姓名张三性别"))) << out.toStdString();
  EXPECT_TRUE(out.contains(QString::fromUtf8("女年龄三十五岁"))) << out.toStdString();
}

// A rotated memo draws its lines along the turned direction, starting at the
// corner the rotation names: 90 reads upwards from the bottom left, 180 runs
// leftwards from the bottom right, 270 reads downwards from the top right.
TEST(DrawLayoutTextTest, RotatedMemosDrawTurned) {
  // One rotation row: the angle, the memo size, whether the ink must be tall, and which corner it
  // must start from.
  struct Case {
    const char* name;
    int rotation;
    int width, height;  // the memo
    bool tall;          // the ink runs up or down rather than across
    bool atRight, atBottom;
  };
  const Case cases[] = {
      {"unturned", 0, 200, 40, false, false, false},
      {"90", 90, 40, 200, true, false, true},
      {"180", 180, 200, 40, false, true, true},
      {"270", 270, 40, 200, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TqdrMemoView memo;
    memo.SetBounds(0, 0, c.width, c.height);
    memo.Font()->SetName(kMing);
    memo.Font()->SetSize(9);
    memo.SetText("一二三四");
    memo.SetRotation(c.rotation);
    QImage img = White(c.width + 20, c.height + 20);
    {
      QPainter p(&img);
      // Drawn at scale 1 and offset by 10 on both axes, so the memo occupies 10 to width + 10 and
      // 10 to height + 10.
      memo.Draw(p, 1, 1, 10, 10);
    }
    const QRect ink = InkBox(img);
    ASSERT_FALSE(ink.isNull());
    // Tall means the ink is more than twice as high as it is wide.
    EXPECT_EQ(c.tall, ink.height() > 2 * ink.width()) << ink.width() << "x" << ink.height();
    // Four 12-pixel glyphs: the ink stays within 60 pixels of its starting corner.
    const int fromLeft = ink.left() - 10, fromRight = c.width + 10 - ink.right();
    const int fromTop = ink.top() - 10, fromBottom = c.height + 10 - ink.bottom();
    // Traced for 90 (40 × 200): the ink is within 20 of the left edge and more than 10 from the
    // right. It is within 60 of the bottom, since the text runs upwards from there, and more than
    // 100 from the top. For the unturned 200 × 40 memo the far-side limit across is 100 instead.
    EXPECT_LT(c.atRight ? fromRight : fromLeft, 20);
    EXPECT_GT(c.atRight ? fromLeft : fromRight, c.tall ? 10 : 100);
    EXPECT_LT(c.atBottom ? fromBottom : fromTop, c.tall ? 60 : 20);
    EXPECT_GT(c.atBottom ? fromTop : fromBottom, c.tall ? 100 : 10);
  }
}

}  // namespace
}  // namespace report
