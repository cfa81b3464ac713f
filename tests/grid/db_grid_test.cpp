// The grid widget on the offscreen platform: column building, title height
// and wrapping (measured and rendered), footer sums, cursor tracking in both
// directions, date display, and a grid over a real SQLite query.
#include "grid/db_grid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QAbstractItemModel>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <vector>

#include "core/date_time.h"
#include "core/variant.h"
#include "platform/db/db_query.h"
#include "platform/db/db_session.h"
#include "platform/db/result_set.h"

using core::Variant;
using platform::DbResultSet;
using platform::FieldKind;

namespace grid {
namespace {

// ID, NAME, AMOUNT, BORN for `rows` rows; every third AMOUNT is NULL.
DbResultSet Patients(int rows) {
  // Cells are laid out row by row, four per row in field order, so row r's values sit at indices
  // 4r to 4r+3. With r % 3 == 2 giving NULL, three rows hold AMOUNT 0.1, 0.1, NULL.
  std::vector<Variant> cells;
  for (int r = 0; r < rows; ++r) {
    cells.emplace_back(int32_t{r + 1});
    cells.emplace_back("病人" + std::to_string(r + 1));
    cells.push_back(r % 3 == 2 ? Variant::MakeNull() : Variant(0.1));
    // BORN counts days from 2026-01-01, so row 31 is 2026-02-01, which
    // DatesUseTheProcessDateFormat checks.
    cells.push_back(Variant::MakeDate(core::EncodeDate(2026, 1, 1) + r));
  }
  return DbResultSet({{"ID", FieldKind::Integer, 0},
                      {"NAME", FieldKind::String, 20},
                      {"AMOUNT", FieldKind::Float, 0},
                      {"BORN", FieldKind::DateTime, 0}},
                     std::move(cells));
}

// The font is sized in pixels, so the QFontMetrics the tests build from it give the same heights
// and advances the grid uses for its titles.
QFont TitleFont() {
  QFont f(QString::fromUtf8("宋体"));
  f.setPixelSize(15);
  return f;
}

// Members are destroyed in reverse order: grid_ first, then source_, then data_. The result set
// therefore outlives both objects that point at it.
class GridTest : public testing::Test {
 protected:
  void SetUp() override {
    // This size fixes how many rows fit a page; KeysMoveTheDataSetsRecord reads that count back
    // through VisibleDataRowCount instead of assuming it.
    grid_.resize(600, 300);
    // The source is bound before it has any result set, so every test starts from a grid over an
    // empty source.
    grid_.SetDataSource(&source_);
  }
  void Open(int rows) {
    // data_ is reassigned in place, so the pointer handed to source_ stays valid for the rest of
    // the test.
    data_ = Patients(rows);
    source_.SetResultSet(&data_);
  }
  QImage Render() {
    QImage image(grid_.size(), QImage::Format_RGB32);
    // Magenta is not a palette color the tests compare with, so a pixel the grid leaves unpainted
    // never passes for background.
    image.fill(Qt::magenta);
    grid_.render(&image);
    return image;
  }
  // Pixels of `rect` that differ from `background`.
  static int Ink(const QImage& image, const QRect& rect, QColor background) {
    // Both loops run inclusive of QRect's bottom and right, which for a QRect are top + height - 1
    // and left + width - 1, so exactly the rect's pixels are counted. Zero means the area is plain
    // background.
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
      for (int x = rect.left(); x <= rect.right(); ++x)
        if (image.pixelColor(x, y) != background) ++n;
    return n;
  }
  // Title cell of a laid-out column, in grid coordinates.
  QRect TitleRect(int col) {
    QHeaderView* h = grid_.View()->horizontalHeader();
    // The header's own origin is added to the section's viewport position, so the rect is also
    // right after a horizontal scroll.
    QPoint origin = h->mapTo(&grid_, QPoint(0, 0));
    return QRect(origin.x() + h->sectionViewportPosition(col), origin.y(), h->sectionSize(col),
                 h->height());
  }

  DbResultSet data_;
  TDataSourceGv source_;
  TDBGridGv grid_;
};

// ---- column building ---------------------------------------------------

TEST_F(GridTest, PersistentColumnsBindByNameAndMissingFieldsShowEmpty) {
  // "born" and "Id" are written in other letter cases than the fields BORN and ID, yet still bind
  // (FieldIndex 3 for BORN). NOSUCH matches no field and gets -1.
  for (const char* name : {"born", "NOSUCH", "Id"}) grid_.Columns().Add()->SetFieldName(name);
  grid_.Columns()[1]->Title().SetCaption("无此字段");
  Open(3);
  ASSERT_EQ(grid_.VisibleColumnCount(), 3);
  EXPECT_EQ(grid_.View()->model()->columnCount(), 3);
  EXPECT_EQ(grid_.Columns()[0]->FieldIndex(), 3);
  EXPECT_EQ(grid_.Columns()[1]->FieldIndex(), -1);
  // CellText takes a record row and a visible column: row 1, column 2 is the ID of the second
  // record, 2.
  EXPECT_EQ(grid_.CellText(1, 2), "2");
  EXPECT_EQ(grid_.CellText(1, 1), "") << "missing field: empty cell";
  EXPECT_EQ(grid_.Columns()[1]->Title().Caption(), "无此字段");
  EXPECT_EQ(grid_.Columns()[2]->Title().Caption(), "ID") << "default caption: the field's name";
  // A column without a field has no declared size to go by, so it takes the grid's
  // DefaultColWidth.
  EXPECT_EQ(grid_.Columns()[1]->Width(), grid_.DefaultColWidth());
  EXPECT_EQ(grid_.Columns()[2]->Alignment(), Qt::AlignRight) << "numbers align right";

  // Once column 0 is hidden, visible index 0 is NOSUCH and visible 1 is ID, so CellText(0, 1)
  // reads the first record's ID, "1".
  grid_.Columns()[0]->SetVisible(false);  // hidden columns take no place
  ASSERT_EQ(grid_.VisibleColumnCount(), 2);
  EXPECT_EQ(grid_.VisibleColumn(0)->FieldName(), "NOSUCH");
  EXPECT_EQ(grid_.CellText(0, 1), "1");
}

// Widths follow the titles and the widest value of every row, up to a cap
// (the whole text then shows in a tooltip); a display format gives numbers
// their decimals.
TEST_F(GridTest, ColumnsFitTitlesAndEveryRowUpToACap) {
  grid_.SetTitleFont(TitleFont());
  grid_.SetTitleLines(2);
  struct Col {
    const char* field;
    const char* title;
    const char* format;
  } cols[] = {{"ID", "序", ""}, {"NAME", "病人姓名", ""}, {"AMOUNT", "金额", "0.00"}};
  for (const Col& c : cols) {
    TColumnGv* column = grid_.Columns().Add();
    column->SetFieldName(c.field);
    column->Title().SetCaption(c.title);
    column->SetDisplayFormat(c.format);
  }
  std::vector<Variant> cells;
  // 500 rows put the long name far past anything on screen, so the fit has to read every row, not
  // only the ones that are drawn.
  const int rows = 500;
  for (int r = 0; r < rows; ++r) {
    cells.emplace_back(int32_t{r + 1});
    // Only the last row, far below the first screenful, holds a long name.
    cells.emplace_back(r == rows - 1 ? std::string(60, 'W') : "林" + std::to_string(r));
    // Row 0 carries the widest amount, 1234.5, which shows as "1234.50" under the 0.00 format. Row
    // 1 is NULL.
    cells.push_back(r == 1 ? Variant::MakeNull() : Variant(r == 0 ? 1234.5 : 0.1));
  }
  data_ = DbResultSet({{"ID", FieldKind::Integer, 0},
                       {"NAME", FieldKind::String, 200},
                       {"AMOUNT", FieldKind::Float, 0}},
                      cells);
  source_.SetResultSet(&data_);
  // Before fitting, NAME's declared size 200 sets the width as 200 zero-widths plus padding, which
  // passes 1000 px.
  EXPECT_GT(grid_.VisibleColumn(1)->Width(), 1000) << "the declared size 200 sets the default";
  grid_.FitColumnWidthsToContent();

  EXPECT_EQ(grid_.CellText(0, 2), "1234.50");
  EXPECT_EQ(grid_.CellText(1, 2), "") << "null stays empty";
  EXPECT_EQ(grid_.CellText(2, 2), "0.10");
  EXPECT_EQ(grid_.CellText(2, 0), "3") << "no format: general text";
  const QFontMetrics title(TitleFont());
  const QFontMetrics cell(grid_.VisibleColumn(0)->Font());
  // The ID column must hold the wider of its one-character title and the widest ID text. The
  // three-digit "500" sits only in the last row.
  const int id = std::max(title.horizontalAdvance(QString::fromUtf8("序")), cell.horizontalAdvance("500"));
  // Each bound allows 4 to 11 px over the measured content. For example, content of 24 px must
  // give a width in [28, 36).
  struct Expect {
    int col;
    int atLeast, below;
  } expects[] = {
      {0, id + 4, id + 12},  // the last row's 500 counts
      {1, TDBGridGv::kMaxFitWidth, TDBGridGv::kMaxFitWidth + 1},  // the long name, capped
      {2, cell.horizontalAdvance("1234.50") + 4, cell.horizontalAdvance("1234.50") + 12},
  };
  for (const Expect& e : expects) {
    SCOPED_TRACE(e.col);
    EXPECT_GE(grid_.VisibleColumn(e.col)->Width(), e.atLeast);
    EXPECT_LT(grid_.VisibleColumn(e.col)->Width(), e.below);
    // The header section must be resized too, not only the column object.
    EXPECT_EQ(grid_.View()->horizontalHeader()->sectionSize(e.col),
              grid_.VisibleColumn(e.col)->Width());
  }
  EXPECT_LE(grid_.TitleTextLines(1, grid_.VisibleColumn(1)->Width()).size(), 2u)
      << "the title still fits its two lines";
  EXPECT_EQ(grid_.VisibleColumn(1)->Width(), TDBGridGv::kMaxFitWidth)
      << "the long name far below the first screenful counts, up to the cap";
  QAbstractItemModel* model = grid_.View()->model();
  // The last row's 60-character name is wider than the capped column, so its model tooltip holds
  // the whole text.
  EXPECT_EQ(model->data(model->index(rows - 1, 1), Qt::ToolTipRole).toString(), QString(60, 'W'))
      << "a cut value shows whole in its tooltip";
  EXPECT_FALSE(model->data(model->index(0, 1), Qt::ToolTipRole).isValid()) << "no tooltip when it fits";
}

// NaturalTitleBreak splits a caption in two at a word boundary: the first space ("Total" / "amount
// due"), a change from Latin or digits to CJK ("ICD10" / "编码"), or before a full-width bracket.
// Four- and eight-character CJK captions split in half. Two- and three-character captions stay
// whole, and the second part is then empty.
TEST(TitleBreak, NaturalPoints) {
  struct Case {
    const char* caption;
    const char* first;
    const char* second;  // empty: no break
  } cases[] = {
      {"病人性别", "病人", "性别"},
      {"主要诊断治疗效果", "主要诊断", "治疗效果"},
      {"全血", "全血", ""},
      {"总金额", "总金额", ""},
      {"Total amount due", "Total", "amount due"},
      {"ICD10编码", "ICD10", "编码"},
      {"费用（元）", "费用", "（元）"},
  };
  for (const Case& c : cases) {
    const auto [first, second] = TDBGridGv::NaturalTitleBreak(QString::fromUtf8(c.caption));
    EXPECT_EQ(first.toStdString(), c.first) << c.caption;
    EXPECT_EQ(second.toStdString(), c.second) << c.caption;
  }
}

// A two-line title narrower than one line breaks at its natural point, never
// a character a line; values as wide as the title keep it on one line.
TEST_F(GridTest, FittedTitlesBreakBetweenWords) {
  grid_.SetTitleFont(TitleFont());
  grid_.SetTitleLines(2);
  for (const char* caption : {"主要诊断治疗效果", "全血"}) {
    TColumnGv* c = grid_.Columns().Add();
    c->SetFieldName("NAME");
    c->Title().SetCaption(caption);
  }
  Open(3);  // names 病人1 .. 病人3: narrower than either title on one line
  grid_.FitColumnWidthsToContent();
  // The lines are measured at the column width less 5 px of cell padding. The first title is wider
  // than its values, so it wraps, and it wraps at the four-character boundary.
  const int inner0 = grid_.VisibleColumn(0)->Width() - 5;
  EXPECT_EQ(grid_.TitleTextLines(0, inner0), (std::vector<std::string>{"主要诊断", "治疗效果"}));
  const int inner1 = grid_.VisibleColumn(1)->Width() - 5;
  EXPECT_EQ(grid_.TitleTextLines(1, inner1), std::vector<std::string>{"全血"})
      << "the values are wider than the title: one line";
}

// A click on a title sorts by its column, a second click reverses; the
// sort marker shows the order and the current record stays current.
TEST_F(GridTest, TitleClickSortsAndReverses) {
  // With() returns a changed copy of the option set, so the result has to be set back onto the
  // grid.
  grid_.SetOptionsGv(grid_.OptionsGv().With(dgvAutoSortMarking));
  Open(5);
  grid_.show();
  // Record 1 holds ID 2. After each sort, the test checks that the current row still shows 2: row
  // 1 when ascending, row 3 when descending.
  source_.MoveTo(1);  // ID 2
  QHeaderView* header = grid_.View()->horizontalHeader();
  const QPoint idTitle(header->sectionViewportPosition(0) + header->sectionSize(0) / 2,
                       header->height() / 2);
  struct Step {
    std::vector<int> ids;
    TSortMarkerGv marker;
  } steps[] = {{{1, 2, 3, 4, 5}, smUpGv}, {{5, 4, 3, 2, 1}, smDownGv}, {{1, 2, 3, 4, 5}, smUpGv}};
  for (const Step& s : steps) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, idTitle);
    std::vector<int> ids;
    for (int r = 0; r < 5; ++r) ids.push_back(std::stoi(grid_.CellText(r, 0)));
    EXPECT_EQ(ids, s.ids);
    EXPECT_EQ(grid_.VisibleColumn(0)->Title().SortMarker(), s.marker);
    EXPECT_EQ(grid_.VisibleColumn(1)->Title().SortMarker(), smNoneGv);
    EXPECT_EQ(grid_.CellText(grid_.Row(), 0), "2") << "the current record follows its row";
  }
}

TEST_F(GridTest, ColumnsFollowTheFieldsWhenNoneArePersistent) {
  // With no result set at all, the grid still shows one empty column and zero rows.
  ASSERT_EQ(grid_.VisibleColumnCount(), 1) << "no fields, no columns: one empty column";
  EXPECT_EQ(grid_.View()->model()->rowCount(), 0);
  Open(2);
  ASSERT_EQ(grid_.VisibleColumnCount(), 4);
  EXPECT_EQ(grid_.VisibleColumn(1)->Title().Caption(), "NAME");
  EXPECT_EQ(grid_.CellText(1, 1), "病人2");
  // The width is set before rebinding, so the check below shows that a column built from a field
  // keeps its width when the same field comes back.
  grid_.VisibleColumn(1)->SetWidth(123);

  // Reopen with fewer fields: the NAME column survives with its width.
  DbResultSet other({{"NAME", FieldKind::String, 10}}, {Variant("甲")});
  // The new set has only NAME, so the ID, AMOUNT and BORN columns go and NAME becomes visible
  // column 0.
  source_.SetResultSet(&other);
  ASSERT_EQ(grid_.VisibleColumnCount(), 1);
  EXPECT_EQ(grid_.VisibleColumn(0)->Width(), 123);
  EXPECT_EQ(grid_.View()->horizontalHeader()->sectionSize(0), 123);
  EXPECT_EQ(grid_.CellText(0, 0), "甲");
}

TEST_F(GridTest, DefaultWidthFollowsTheFieldsDisplayWidth) {
  Open(1);
  QFontMetrics fm(grid_.font(), &grid_);
  const int zero = fm.horizontalAdvance(QLatin1Char('0'));
  // NAME's declared size 20 gives 20 widths of '0' plus 4 px of padding. For example, a 7 px zero
  // gives 144.
  EXPECT_EQ(grid_.VisibleColumn(1)->Width(), zero * 20 + 4);  // NAME: 20 characters
  EXPECT_EQ(grid_.View()->horizontalHeader()->sectionSize(1), zero * 20 + 4);
  TColumnGv loose;
  // A column that belongs to no grid has no font or field to size from and falls back to 64.
  EXPECT_EQ(loose.Width(), 64) << "a column outside a grid";
}

// ---- titles ------------------------------------------------------------

TEST_F(GridTest, TitleHeightForTwoLines) {
  grid_.SetTitleFont(TitleFont());
  grid_.Columns().Add()->SetFieldName("NAME");
  const int rowHeight = grid_.CalcRowHeight();
  EXPECT_EQ(grid_.CalcTitleHeight(), rowHeight) << "single-line title: the default row height";
  grid_.SetTitleLines(2);
  QFontMetrics fm(TitleFont());
  // The title height is two font heights, the leading between the lines, 2 px of padding and 1 px
  // for the row line. For example, height 17 and leading 0 give 37.
  const int expected = 2 * fm.height() + fm.leading() + 2 + 1;  // +1: dgRowLines
  EXPECT_EQ(grid_.CalcTitleHeight(), expected);
  // The header must take the computed height once it is shown.
  grid_.show();
  EXPECT_EQ(grid_.View()->horizontalHeader()->height(), expected);

  // The tallest title font decides; extra pixels and no row lines count too.
  QFont big = TitleFont();
  big.setPixelSize(30);
  grid_.Columns().Add()->Title().SetFont(big);
  grid_.SetTitleHeight(5);
  grid_.SetOptions(grid_.Options().Without(dgRowLines));
  QFontMetrics bigFm(big);
  // The tallest title font decides: two lines of the 30 px font plus its leading. With title
  // height 5 and no row lines, the checked sum adds 5 + 2.
  EXPECT_EQ(grid_.CalcTitleHeight(), 2 * bigFm.height() + bigFm.leading() + 5 + 2);
  // With dgTitles off, there is no title row and so no height.
  grid_.SetOptions(grid_.Options().Without(dgTitles));
  EXPECT_EQ(grid_.CalcTitleHeight(), 0);
}

TEST_F(GridTest, DataRowHeightRule) {
  QFontMetrics fm(grid_.font(), &grid_);
  // The default data row is one font height plus 3 px plus 1 px for the row line.
  EXPECT_EQ(grid_.CalcRowHeight(), fm.height() + 3 + 1);
  grid_.SetRowHeight(10);
  grid_.SetRowLines(2);
  // After SetRowHeight(10) and SetRowLines(2), the height is 10 plus two lines of font height and
  // leading. For example, height 16 and leading 1 give 44.
  EXPECT_EQ(grid_.CalcRowHeight(), 10 + 2 * (fm.height() + fm.leading()));
  Open(5);
  // Each row section of the view takes the computed height.
  EXPECT_EQ(grid_.View()->verticalHeader()->sectionSize(3), grid_.CalcRowHeight());
}

TEST_F(GridTest, LongCaptionWrapsOntoTheSecondLine) {
  grid_.SetTitleFont(TitleFont());
  grid_.SetTitleLines(2);
  for (const char* caption : {"出院科别代码", "性别", "入院前经外院诊治情况及其他说明"}) {
    TColumnGv* c = grid_.Columns().Add();
    // NONE binds no field, so the cells stay empty and only the titles draw ink.
    c->SetFieldName("NONE");
    c->Title().SetCaption(caption);
    c->Title().SetAlignment(Qt::AlignCenter);
    c->SetWidth(70);
  }
  grid_.show();
  QFontMetrics fm(TitleFont());
  const int inner = 70 - 4;
  // This guard makes sure the six-character caption really is wider than the 66 px inner width;
  // otherwise no wrapping would be tested.
  ASSERT_GT(fm.horizontalAdvance(QString::fromUtf8("出院科别代码")), inner);

  std::vector<std::string> wrapped = grid_.TitleTextLines(0, inner);
  ASSERT_EQ(wrapped.size(), 2u);
  // Joined, the two lines give back the caption, so wrapping neither drops nor adds a character.
  EXPECT_EQ(wrapped[0] + wrapped[1], "出院科别代码");
  EXPECT_EQ(grid_.TitleTextLines(1, inner), std::vector<std::string>{"性别"});
  // The 15-character caption needs more than two lines at this width. The render below shows it
  // still stays inside its cell.
  EXPECT_GT(grid_.TitleTextLines(2, inner).size(), 2u);

  // Rendered: the wrapped title inks both line bands, the short one only the
  // middle, and the overlong one stays inside its cell.
  QImage image = Render();
  // Title cells are filled with the Button color, so any other pixel counts as ink.
  const QColor face = grid_.palette().color(QPalette::Button);
  const QRect wrap = TitleRect(0).adjusted(2, 2, -2, -2);
  const int mid = wrap.center().y();
  // The upper band ends 2 px above the middle and the lower band starts 2 px below it. Both must
  // hold over 20 ink pixels, so both lines were drawn.
  EXPECT_GT(Ink(image, QRect(wrap.left(), wrap.top(), wrap.width(), mid - wrap.top() - 2), face),
            20);
  EXPECT_GT(Ink(image, QRect(wrap.left(), mid + 2, wrap.width(), wrap.bottom() - mid - 2), face),
            20);
  const QRect shortCell = TitleRect(1).adjusted(2, 2, -2, -2);
  // A single centered line starts half a font height above the cell's center. The strip above it
  // must be blank, so the short title is centered, not drawn on the first line.
  const int lineTop = shortCell.center().y() - fm.height() / 2;
  EXPECT_EQ(Ink(image,
                QRect(shortCell.left(), shortCell.top(), shortCell.width(),
                      lineTop - shortCell.top() - 1),
                face),
            0);
  EXPECT_GT(Ink(image, shortCell, face), 20);
  // Nothing leaks out of the title cell: the grid has no rows, so under the
  // titles is the empty view.
  const QRect below(TitleRect(2).left() + 1, TitleRect(2).bottom() + 2, 66, 20);
  const QColor empty = image.pixelColor(below.center());
  EXPECT_EQ(Ink(image, below, empty), 0);
}

TEST_F(GridTest, FrozenColumnsStayWhileTheRestScrolls) {
  Open(30);
  // Four columns of 250 px make 1000 px, more than the 600 px grid, so the view can scroll
  // sideways.
  for (int i = 0; i < grid_.VisibleColumnCount(); ++i) grid_.VisibleColumn(i)->SetWidth(250);
  grid_.SetFrozenCols(1);
  grid_.show();
  QTableView* frozen = grid_.FrozenView();
  ASSERT_NE(frozen, nullptr);
  // The frozen view shows only the first column and is exactly that column's width.
  EXPECT_EQ(frozen->width(), 250);
  EXPECT_FALSE(frozen->isColumnHidden(0));
  EXPECT_TRUE(frozen->isColumnHidden(1));

  const int left = grid_.View()->viewport()->mapTo(&grid_, QPoint(0, 0)).x();
  // The moving part starts 10 px past the frozen edge, so it only covers scrolled columns.
  const QRect frozenPart(left, 0, 250, grid_.height() / 2);
  const QRect movingPart(left + 260, 0, 200, grid_.height() / 2);
  QImage before = Render();
  grid_.View()->horizontalScrollBar()->setValue(grid_.View()->horizontalScrollBar()->maximum());
  QImage after = Render();
  // After scrolling to the maximum, the frozen area is the same pixel for pixel while the scrolled
  // area changes.
  EXPECT_EQ(before.copy(frozenPart), after.copy(frozenPart));
  EXPECT_NE(before.copy(movingPart), after.copy(movingPart));

  // Rows scroll together, and clicking the frozen part moves the record.
  grid_.View()->verticalScrollBar()->setValue(10);
  // Scrolling the main view vertically carries the frozen view along to the same value.
  EXPECT_EQ(frozen->verticalScrollBar()->value(), 10);
  // Clicking row 12 in the frozen view sets the result set to record 12, the same row index the
  // view shows.
  QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {},
                    frozen->visualRect(frozen->model()->index(12, 0)).center());
  EXPECT_EQ(data_.RecNo(), 12);
  grid_.SetFrozenCols(0);
  // Zero frozen columns removes the frozen view altogether.
  EXPECT_EQ(grid_.FrozenView(), nullptr);
}

// ---- footers and sums --------------------------------------------------

TEST_F(GridTest, FooterSumsAndCountsOverNulls) {
  // Each case builds its own source and grid, so footer settings never carry from one case into
  // the next.
  struct FooterCase {
    const char* name;
    int rows;
    TFooterValueType type;
    const char* field;
    std::string expected;
  };
  // The expected values follow from Patients. 15 rows hold ten values of 0.1, and the text is "1",
  // not a binary rounding residue. IDs 1 to 4 sum to 10. The count covers every row, NULL or not.
  const std::vector<FooterCase> cases = {
      // Every third AMOUNT is NULL: 3 rows hold two 0.1 values, 4 rows three.
      {"SumOfTwoTenths", 3, fvtSum, "AMOUNT", "0.2"},
      {"SumOfThreeTenths", 4, fvtSum, "AMOUNT", "0.3"},
      {"TenTenthsAreOne", 15, fvtSum, "AMOUNT", "1"},
      {"IntegerSum", 4, fvtSum, "ID", "10"},
      {"CountIncludesNullRows", 5, fvtCount, "AMOUNT", "5"},
      {"StringFieldHasNoSum", 5, fvtSum, "NAME", ""},
      {"FieldValueOfCurrentRecord", 2, fvtFieldValue, "NAME", "病人1"},
  };
  for (const FooterCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDataSourceGv source;
    TDBGridGv grid;
    TColumnGv* column = grid.Columns().Add();
    column->SetFieldName(c.field);
    column->Footer().SetValueType(c.type);
    grid.SetFooterRowCount(1);
    // The sum list must be active, or the footers are never computed.
    grid.SumList().SetActive(true);
    grid.SetDataSource(&source);
    DbResultSet data = Patients(c.rows);
    source.SetResultSet(&data);
    EXPECT_EQ(grid.FooterText(0, 0), c.expected);
    source.SetResultSet(nullptr);  // closed: sums are zero, nothing to show
    // With the set closed, a count shows "0" and every other footer type shows nothing.
    EXPECT_EQ(grid.FooterText(0, 0), c.type == fvtCount ? "0" : "");
  }
}

TEST_F(GridTest, FooterRowsArePaintedUnderTheData) {
  TColumnGv* column = grid_.Columns().Add();
  column->SetFieldName("AMOUNT");
  column->SetWidth(120);
  column->Footer().SetValueType(fvtSum);
  grid_.SetFooterRowCount(1);
  grid_.SumList().SetActive(true);
  Open(3);
  grid_.show();
  QImage withSum = Render();
  // The footer row sits right under the view.
  const int rowH = grid_.CalcRowHeight();
  const int left = grid_.View()->viewport()->mapTo(&grid_, QPoint(0, 0)).x();
  // The footer row starts 3 px below the view's bottom. The rect is inset 2 px inside the 120 px
  // column and is rowH - 4 tall, so it holds only the cell's text.
  const QRect footer(left + 2, grid_.View()->geometry().bottom() + 3, 116, rowH - 4);
  const QColor face = grid_.palette().color(QPalette::Button);
  // Three rows give two values of 0.1, so the sum 0.2.
  EXPECT_GT(Ink(withSum, footer, face), 10) << "the sum 0.2 is drawn";
  // With the footer type set to fvtNon, the next render leaves the same area blank.
  column->Footer().SetValueType(fvtNon);
  EXPECT_EQ(Ink(Render(), footer, face), 0);
}

TEST_F(GridTest, SumListWithoutFooterColumnsDoesNotWalk) {
  for (const char* name : {"ID", "NAME", "AMOUNT"}) grid_.Columns().Add()->SetFieldName(name);
  // walks counts full passes over the data; changes counts change notifications.
  int walks = 0, changes = 0;
  grid_.SumList().SetOnRecalcAll([&] { ++walks; });
  grid_.SumList().SetActive(true);
  grid_.SumList().SetOnSumListChanged([&] { ++changes; });
  Open(1000);
  // 1000 rows are opened while no column has a footer, and the list does not walk. Its change
  // callback still fires.
  EXPECT_EQ(walks, 0);
  EXPECT_GE(changes, 1) << "recalculation still happened (zeroing)";
  grid_.Columns()[2]->Footer().SetValueType(fvtSum);
  grid_.SetFooterRowCount(1);
  EXPECT_EQ(walks, 1) << "a footer sum makes the list walk once";
  // Of the 1000 rows, r % 3 == 2 nulls 333 amounts, which leaves 667 values of 0.1, so 66.7.
  EXPECT_EQ(grid_.FooterText(0, 2), "66.7");
}

// ---- current record ----------------------------------------------------

TEST_F(GridTest, KeysMoveTheDataSetsRecord) {
  Open(100);
  grid_.show();
  QTableView* view = grid_.View();
  view->setFocus();
  // page is the number of rows on screen, which PageDown and PageUp move by.
  const int page = grid_.VisibleDataRowCount();
  ASSERT_GT(page, 3);
  struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    int row, col;
  };
  // Steps run in order, each from where the last one left off. Tab past the last column wraps to
  // column 0 of the next row, and Backtab wraps back to column 3 of the row before. Ctrl+End goes
  // to the last record, 99, and keeps the column. Down on the last record and Up on the first
  // record stay put. Insert and Ctrl+Delete change nothing.
  const std::vector<KeyCase> steps = {
      {"Down", Qt::Key_Down, Qt::NoModifier, 1, 0},
      {"Right", Qt::Key_Right, Qt::NoModifier, 1, 1},
      {"PageDown", Qt::Key_PageDown, Qt::NoModifier, 1 + page, 1},
      {"Up", Qt::Key_Up, Qt::NoModifier, page, 1},
      {"End", Qt::Key_End, Qt::NoModifier, page, 3},
      {"TabPastLastColumn", Qt::Key_Tab, Qt::NoModifier, page + 1, 0},
      {"BacktabBeforeFirst", Qt::Key_Backtab, Qt::ShiftModifier, page, 3},
      {"Home", Qt::Key_Home, Qt::NoModifier, page, 0},
      {"CtrlEnd", Qt::Key_End, Qt::ControlModifier, 99, 0},
      {"DownOnLastStays", Qt::Key_Down, Qt::NoModifier, 99, 0},
      {"InsertDoesNothing", Qt::Key_Insert, Qt::NoModifier, 99, 0},
      {"CtrlDeleteDoesNothing", Qt::Key_Delete, Qt::ControlModifier, 99, 0},
      {"PageUp", Qt::Key_PageUp, Qt::NoModifier, 99 - page, 0},
      {"CtrlHome", Qt::Key_Home, Qt::ControlModifier, 0, 0},
      {"UpOnFirstStays", Qt::Key_Up, Qt::NoModifier, 0, 0},
  };
  for (const KeyCase& s : steps) {
    SCOPED_TRACE(s.name);
    QTest::keyClick(view, static_cast<Qt::Key>(s.key), s.mods);
    EXPECT_EQ(grid_.Row(), s.row);
    EXPECT_EQ(grid_.Col(), s.col);
    // Each key that moves the grid also moves the result set to the same record.
    EXPECT_EQ(data_.RecNo(), s.row) << "the data set follows the grid";
  }
  // A mouse click on row 2, column 1 moves both the record and the column.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                    view->visualRect(view->model()->index(2, 1)).center());
  EXPECT_EQ(data_.RecNo(), 2);
  EXPECT_EQ(grid_.Col(), 1);
}

TEST_F(GridTest, MovingTheDataSetMovesTheCursor) {
  Open(500);
  grid_.show();
  int heard = 0;
  // A second link on the same source counts RecordChanged calls, to show that the grid's own moves
  // reach the other links.
  struct Listener : TDataLinkGv {
    int* heard;
    void DataSetChanged() override {}
    void RecordChanged() override { ++*heard; }
    void DataSourceDestroyed(TDataSourceGv*) override {}
  } listener;
  listener.heard = &heard;
  source_.AddLink(&listener);

  data_.MoveTo(321);
  // The result set is moved directly, then the source is told with RecordChanged, and the grid's
  // row follows.
  source_.RecordChanged();
  EXPECT_EQ(grid_.Row(), 321);
  QTableView* view = grid_.View();
  // Row 321 of 500 is far below the first page, so the grid must have scrolled to show it.
  EXPECT_TRUE(view->viewport()->rect().intersects(view->visualRect(view->model()->index(321, 0))))
      << "the current row is scrolled into view";
  // The count is reset because the RecordChanged call above also reached the listener.
  heard = 0;
  QTest::keyClick(view, Qt::Key_Down);
  EXPECT_EQ(data_.RecNo(), 322);
  EXPECT_EQ(heard, 1) << "other links hear the grid's move";
  // The listener is a local that dies at the end of this test while source_ lives on, so it is
  // unlinked here.
  source_.RemoveLink(&listener);

  // Re-binding to an open set shows its current record.
  DbResultSet other = Patients(50);
  // The set is positioned before it is bound, and the grid opens on that record, not on row 0.
  other.MoveTo(7);
  source_.SetResultSet(&other);
  EXPECT_EQ(grid_.Row(), 7);
}

TEST_F(GridTest, DatesUseTheProcessDateFormat) {
  // FormatSettings() is process-wide. A copy is taken here and put back at the end so that later
  // tests see the original date format.
  core::FormatSettingsData saved = core::FormatSettings();
  core::FormatSettings().ShortDateFormat = "YYYY.MM.DD";
  Open(40);
  EXPECT_EQ(grid_.CellText(0, 3), "2026.01.01");
  // Row 31 is 31 days after 2026-01-01, which is 2026-02-01.
  EXPECT_EQ(grid_.CellText(31, 3), "2026.02.01");
  EXPECT_EQ(grid_.CellText(2, 2), "") << "NULL shows empty";
  // AMOUNT has no display format here, so 0.1 shows as general text.
  EXPECT_EQ(grid_.CellText(0, 2), "0.1");
  core::FormatSettings() = saved;
}

// ---- over a real query -------------------------------------------------

TEST(GridQueryTest, ShowsASqliteQueryAndFollowsOpenAndClose) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string file = dir.filePath("grid.db").toStdString();
  // An empty file is created first, so the session opens an existing database file at that path.
  std::ofstream(file).close();
  platform::DbSession session("His_DB");
  session.SetParam("SERVER NAME", "");
  session.SetParam("DATABASE NAME", file);
  session.Open();
  platform::DbQuery exec(session);
  for (const char* sql :
       {"CREATE TABLE BR (BAH000 VARCHAR(10), XM0000 VARCHAR(20), ZYTS00 INTEGER, CYRQ00 DATE)",
        "INSERT INTO BR VALUES ('A001', '张三', 12, '2026-03-05')",
        "INSERT INTO BR VALUES ('A002', '李四', NULL, '2026-03-07')",
        "INSERT INTO BR VALUES ('A003', '王五', 3, NULL)"}) {
    // Each statement is cleared before the next is added, so ExecSql runs one statement at a time.
    exec.ClearSql();
    exec.AddSql(sql);
    exec.ExecSql();
  }

  // The query and source are held in unique_ptr so they can be destroyed before the grid; the last
  // checks rely on that order.
  auto query = std::make_unique<platform::DbQuery>(session);
  // This query is never opened. Binding the source to it shows the column titles with no rows.
  platform::DbQuery never(session);
  auto source = std::make_unique<TDataSourceGv>();
  source->SetDataSet(&never);
  TDBGridGv grid;
  for (const char* name : {"BAH000", "XM0000", "ZYTS00", "CYRQ00"}) {
    TColumnGv* c = grid.Columns().Add();
    c->SetFieldName(name);
    c->Title().SetCaption(std::string("标题") + name);
    // Every column is given a sum footer, but only ZYTS00 is an integer column whose sum is
    // checked.
    c->Footer().SetValueType(fvtSum);
  }
  grid.SetFooterRowCount(1);
  grid.SumList().SetActive(true);
  grid.SetDataSource(source.get());
  EXPECT_EQ(grid.VisibleColumnCount(), 4) << "never-opened data set: titles, no rows";
  EXPECT_EQ(grid.View()->model()->rowCount(), 0);
  EXPECT_EQ(grid.VisibleColumn(3)->Title().Caption(), "标题CYRQ00");

  core::FormatSettingsData saved = core::FormatSettings();
  core::FormatSettings().ShortDateFormat = "YYYY.MM.DD";
  query->AddSql("SELECT BAH000, XM0000, ZYTS00, CYRQ00 FROM BR ORDER BY BAH000");
  query->Open();
  source->SetDataSet(query.get());
  ASSERT_EQ(grid.View()->model()->rowCount(), 3);
  EXPECT_EQ(grid.CellText(0, 3), "2026.03.05");
  EXPECT_EQ(grid.CellText(1, 2), "");
  // ZYTS00 holds 12, NULL and 3. NULL is skipped, which gives 15.
  EXPECT_EQ(grid.FooterText(0, 2), "15");
  EXPECT_EQ(grid.Row(), 0);
  QTest::keyClick(grid.View(), Qt::Key_Down);
  // Down moves the query itself to row 1, so reading the field through the query returns the
  // second patient.
  EXPECT_EQ(query->FieldByName("XM0000").AsString(), "李四") << "the caller reads the grid's row";
  core::FormatSettings() = saved;

  query->Close();
  // After Close, the source is told with DataSetChanged, and the grid drops its rows and zeroes
  // its sums.
  source->DataSetChanged();
  EXPECT_EQ(grid.View()->model()->rowCount(), 0);
  EXPECT_EQ(grid.FooterText(0, 2), "");
  EXPECT_EQ(grid.SumList().SumCollection().Find(goSum, "ZYTS00")->SumValue(), 0);

  // The window drops its queries and data source before its child widgets.
  query.reset();
  source.reset();
  // Once the source is destroyed, both the grid and its sum list report no data source.
  EXPECT_EQ(grid.DataSource(), nullptr);
  EXPECT_EQ(grid.SumList().DataSource(), nullptr);
  grid.show();
  QImage image(grid.size(), QImage::Format_RGB32);
  grid.render(&image);  // paints without touching the dead query
}

// The views call back into the grid while they go: they must go while the
// grid is still whole, not under the QWidget base when it is a grid no more.
TEST(GridLifetime, ViewsGoWhileTheGridIsWhole) {
  // The grid is on the heap so that its deletion can be watched through the view's destroyed
  // signal.
  auto* grid = new TDBGridGv;
  for (const char* name : {"Id", "NAME"}) grid->Columns().Add()->SetFieldName(name);
  grid->SetFrozenCols(1);
  grid->resize(300, 200);
  grid->show();
  QApplication::processEvents();
  // The grid is held as a QWidget* so the cast inside the slot reports its dynamic type at the
  // moment the view dies. Once TDBGridGv's destructor has finished, the cast gives null.
  QWidget* widget = grid;
  std::vector<bool> whole;
  QObject::connect(grid->View(), &QObject::destroyed,
                   [&] { whole.push_back(dynamic_cast<TDBGridGv*>(widget) != nullptr); });
  delete grid;
  // Exactly one call is recorded, and it happened while the object was still a TDBGridGv.
  EXPECT_EQ(whole, std::vector<bool>{true});
}

}  // namespace
}  // namespace grid
