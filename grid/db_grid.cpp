// The data grid: column building, geometry, cursor tracking, keyboard and
// footer values.
#include "grid/db_grid.h"

#include <QEvent>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "core/date_time.h"
#include "core/float_text.h"
#include "core/text_util.h"
#include "core/variant.h"
#include "grid/grid_model.h"
#include "grid/grid_view.h"
#include "platform/db/result_set.h"

namespace grid {

namespace {

// Treats the value as scaled by 10000. For example, 25000 becomes 30000 / 10000 = 3, -25000
// becomes -3, and 14999 becomes 19999 / 10000 = 1.
std::string WholeNumber(int64_t fixed) {
  // Round half away from zero, like the fixed-point values themselves.
  int64_t whole = fixed >= 0 ? (fixed + 5000) / 10000 : (fixed - 5000) / 10000;
  return std::to_string(whole);
}

}  // namespace

// Builds the model and the main view with its title and indicator headers and delegate, then
// stacks a footer bar and an outer horizontal scroll bar beneath the view.
TDBGridGv::TDBGridGv(QWidget* parent) : QWidget(parent), columns_(this) {
  model_ = new TGridModel(this);
  view_ = new TGridView(this, this);
  auto* titles = new TTitleHeader(this, view_);
  auto* indicator = new TIndicatorHeader(this, view_);
  view_->setHorizontalHeader(titles);
  view_->setVerticalHeader(indicator);
  view_->setItemDelegate(new TCellDelegate(this, view_));
  view_->setModel(model_);
  view_->setShowGrid(false);
  view_->setWordWrap(false);
  // Cells are never edited in place; KeyDown also consumes the editing keys.
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setTabKeyNavigation(false);
  view_->setCornerButtonEnabled(false);
  view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  view_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  indicator->setSectionResizeMode(QHeaderView::Fixed);
  // Focusing the grid widget puts the keyboard focus on the view.
  setFocusProxy(view_);

  footer_ = new TFooterBar(this, this);
  // The footer and the outer bar start hidden. ApplyGeometry shows them once footerRowCount_ is
  // above zero.
  footer_->hide();
  hbar_ = new QScrollBar(Qt::Horizontal, this);
  hbar_->hide();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(view_, 1);
  layout->addWidget(footer_);
  layout->addWidget(hbar_);

  connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) {
            // Each new current cell, whether set by the mouse or by MoveCursor, records its column
            // in col_ and passes its row to CurrentMoved, which may move the data source.
            if (!current.isValid()) return;
            col_ = current.column();
            CurrentMoved(current.row());
          });
  connect(titles, &QHeaderView::sectionResized, this,
          [this](int logical, int, int newSize) { SectionResized(logical, newSize); });
  connect(titles, &QHeaderView::sectionMoved, this,
          [this](int logical, int oldVisual, int newVisual) {
            SectionMoved(logical, oldVisual, newVisual);
          });
  connect(titles, &QHeaderView::sectionClicked, this, [this](int logical) {
    if (logical < 0 || logical >= VisibleColumnCount()) return;
    // Sorting happens only with dgvAutoSortMarking, and before the callback, so the handler
    // already sees the new marker.
    if (optionsGv_.Contains(dgvAutoSortMarking)) SortByColumn(logical);
    if (onTitleClick_) onTitleClick_(*VisibleColumn(logical));
  });
  QScrollBar* inner = view_->horizontalScrollBar();
  connect(inner, &QScrollBar::valueChanged, this, [this](int value) {
    // The footer repaints on each scroll so its cells stay under their columns.
    hbar_->setValue(value);
    footer_->update();
  });
  connect(inner, &QScrollBar::rangeChanged, this, [this, inner](int min, int max) {
    hbar_->setRange(min, max);
    hbar_->setPageStep(inner->pageStep());
    hbar_->setSingleStep(inner->singleStep());
    // While footers are shown the inner bar is turned off, so this outer bar below the footer is
    // what the user scrolls, and only when there is range to scroll.
    hbar_->setVisible(footerRowCount_ > 0 && max > min);
  });
  // Linked back to the inner bar. setValue emits only on a change, so the two connections do not
  // loop.
  connect(hbar_, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
  sumList_.SetOnSumListChanged([this] { footer_->update(); });

  // Without a data source, BuildColumns lays out a single empty column.
  LayoutChanged();
}

TDBGridGv::~TDBGridGv() {
  // With this flag set, LayoutChanged, ColumnChanged, ApplyGeometry and UpdateFrozen return at
  // once during teardown.
  destroying_ = true;
  // The view and its parts go with the QWidget base, after our members:
  // cut them off from the columns first.
  disconnect(view_->selectionModel(), nullptr, this, nullptr);
  // Cleared so a sum recalculation can no longer reach footer_.
  sumList_.SetOnSumListChanged(nullptr);
  // Unlinked so the data source stops calling back into this grid.
  if (dataSource_) dataSource_->RemoveLink(this);
  dataSource_ = nullptr;
  laidOut_.clear();
  // The model is emptied of columns and data before the views are deleted.
  model_->Reset(laidOut_, nullptr);
  // The views call back into the grid (geometry updates, title heights):
  // they go now, while this is still a grid, not under the QWidget base.
  delete view_;
  view_ = frozen_ = nullptr;
  delete footer_;
  footer_ = nullptr;
}

QTableView* TDBGridGv::View() const {
  return view_;
}

void TDBGridGv::SetDataSource(TDataSourceGv* source) {
  // Setting the same source again neither relinks nor relays out.
  if (source == dataSource_) return;
  if (dataSource_) dataSource_->RemoveLink(this);
  dataSource_ = source;
  // The sum list follows the same source as the grid, so footer sums are taken from the shown
  // data.
  sumList_.SetDataSource(source);
  if (dataSource_) dataSource_->AddLink(this);
  LayoutChanged();
}

platform::DbResultSet* TDBGridGv::Data() const {
  // Null when there is no source; callers treat that as a closed data set.
  return dataSource_ ? dataSource_->Data() : nullptr;
}

// ---- properties --------------------------------------------------------

QFont TDBGridGv::TitleFont() const {
  return titleFont_ ? *titleFont_ : font();
}

void TDBGridGv::SetTitleFont(const QFont& font) {
  titleFont_ = font;
  ApplyGeometry();
}

void TDBGridGv::SetTitleLines(int lines) {
  // A negative value becomes 0. With both titleLines_ and titleHeight_ at 0, the title height
  // follows the row height.
  titleLines_ = std::max(lines, 0);
  ApplyGeometry();
}

void TDBGridGv::SetTitleHeight(int pixels) {
  titleHeight_ = std::max(pixels, 0);
  ApplyGeometry();
}

void TDBGridGv::SetFooterRowCount(int rows) {
  // A negative count is ignored. A valid count reruns the full layout, since SyncFooterSums only
  // looks at footer rows below this count.
  if (rows < 0) return;
  footerRowCount_ = rows;
  LayoutChanged();
}

void TDBGridGv::SetOptions(TDBGridOptions options) {
  options_ = options;
  // options_ may switch titles and row lines and so needs the full layout, whereas SetOptionsGv
  // below only reapplies geometry.
  LayoutChanged();
}

void TDBGridGv::SetOptionsGv(TDBGridOptionsGv options) {
  optionsGv_ = options;
  ApplyGeometry();
}

void TDBGridGv::SetRowHeight(int pixels) {
  rowHeight_ = std::max(pixels, 0);
  ApplyGeometry();
}

void TDBGridGv::SetRowLines(int lines) {
  rowLines_ = std::max(lines, 0);
  ApplyGeometry();
}

void TDBGridGv::SetFrozenCols(int count) {
  // The frozen count actually used is capped by the visible column count in UpdateFrozen.
  frozenCols_ = std::max(count, 0);
  ApplyGeometry();
}

QTableView* TDBGridGv::FrozenView() const {
  // Null both when no overlay was made and when it is hidden.
  return frozen_ && frozen_->isVisibleTo(view_) ? frozen_ : nullptr;
}

void TDBGridGv::UpdateFrozen() {
  if (destroying_) return;
  const int count = std::min(frozenCols_, VisibleColumnCount());
  // With no frozen columns the overlay is only hidden, so it is reused later.
  if (count <= 0) {
    if (frozen_) frozen_->hide();
    return;
  }
  if (!frozen_) {
    // A second view over the same model and selection, laid over the left
    // columns; it scrolls with the main view vertically only.
    frozen_ = new TGridView(this, view_);
    frozen_->SetOverlay(true);
    frozen_->setHorizontalHeader(new TTitleHeader(this, frozen_));
    frozen_->setModel(model_);
    // Sharing the selection model keeps the current cell and its highlight the same in both views.
    frozen_->setSelectionModel(view_->selectionModel());
    frozen_->setItemDelegate(view_->itemDelegate());
    frozen_->verticalHeader()->hide();
    frozen_->setShowGrid(false);
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->setFrameShape(QFrame::NoFrame);
    frozen_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    frozen_->setSelectionMode(QAbstractItemView::SingleSelection);
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Vertical scrolling is linked both ways. Since setValue emits only on a change, the pair does
    // not loop.
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, frozen_->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(frozen_->verticalScrollBar(), &QScrollBar::valueChanged, view_->verticalScrollBar(),
            &QScrollBar::setValue);
  }
  QHeaderView* titles = view_->horizontalHeader();
  QHeaderView* frozenTitles = frozen_->horizontalHeader();
  frozenTitles->setVisible(titles->isVisible());
  // The overlay's titles take the main titles' height so that both views' rows line up.
  frozenTitles->setFixedHeight(titles->height());
  frozen_->verticalHeader()->setMinimumSectionSize(1);
  frozen_->verticalHeader()->setDefaultSectionSize(view_->verticalHeader()->defaultSectionSize());
  int width = 0;
  for (int c = 0; c < model_->columnCount(); ++c) {
    // Columns at or past count are hidden in the overlay. Widths are copied from the main titles;
    // for example, two frozen columns of 80 and 120 pixels give an overlay 200 pixels wide.
    frozen_->setColumnHidden(c, c >= count);
    if (c < count) {
      frozenTitles->resizeSection(c, titles->sectionSize(c));
      width += titles->sectionSize(c);
    }
  }
  const QRect viewport = view_->viewport()->geometry();
  const int top = titles->isVisible() ? titles->geometry().top() : viewport.top();
  // The overlay is capped at the viewport width. It starts at the top of the titles, so the frozen
  // titles cover the main ones.
  frozen_->setGeometry(viewport.left(), top, std::min(width, viewport.width()),
                       viewport.bottom() - top + 1);
  // Starts at the main view's position so that a newly shown overlay is not one page off.
  frozen_->verticalScrollBar()->setValue(view_->verticalScrollBar()->value());
  frozen_->show();
  // Raised so it is drawn above the main viewport.
  frozen_->raise();
}

void TDBGridGv::SetDefaultColWidth(int pixels) {
  defaultColWidth_ = std::max(pixels, 0);
  ApplyGeometry();
}

void TDBGridGv::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A font change alters row heights and the widths computed from a '0', so geometry is reapplied.
  if (event->type() == QEvent::FontChange) ApplyGeometry();
}

// ---- heights -----------------------------------------------------------

int TDBGridGv::CalcRowHeight() const {
  QFontMetrics fm(font(), this);
  if (rowHeight_ == 0 && rowLines_ == 0)
    return fm.height() + 3 + (options_.Contains(dgRowLines) ? 1 : 0);
  // Otherwise the height is rowHeight_ plus lines times (height + leading). For example, 2 + 2 *
  // (16 + 1) = 36.
  return rowHeight_ + rowLines_ * (fm.height() + fm.leading());
}

QFont TDBGridGv::LargestTitleFont() const {
  // With no columns, the grid's own title font is used.
  if (laidOut_.empty()) return TitleFont();
  QFont best = laidOut_.front()->Title().Font();
  int bestHeight = QFontMetrics(best, this).height();
  for (const TColumnGv* column : laidOut_) {
    QFont f = column->Title().Font();
    int h = QFontMetrics(f, this).height();
    // A strict comparison, so among equally tall fonts the first column's wins.
    if (h > bestHeight) {
      best = f;
      bestHeight = h;
    }
  }
  return best;
}

int TDBGridGv::CalcTitleHeight() const {
  if (!options_.Contains(dgTitles)) return 0;
  // Without title settings the title is as tall as a row.
  if (titleLines_ == 0 && titleHeight_ == 0) return CalcRowHeight();
  QFontMetrics fm(LargestTitleFont(), this);
  // For example, 2 lines with height 16 and leading 1 and no extra pixels give 32 + 1 + 0 + 2 =
  // 35, or 36 with dgRowLines.
  return titleLines_ * fm.height() + fm.leading() + titleHeight_ + 2 +
         (options_.Contains(dgRowLines) ? 1 : 0);
}

std::pair<QString, QString> TDBGridGv::NaturalTitleBreak(const QString& caption) {
  const QString text = caption.trimmed();
  const int n = static_cast<int>(text.size());
  // A break between two ASCII letters or digits would fall inside a word.
  auto latin = [](QChar ch) { return ch.unicode() < 0x80 && ch.isLetterOrNumber(); };
  static const QString closing = QString::fromUtf8("，。、：；）」』》】%)]}.,:;!?！？");
  static const QString opening = QString::fromUtf8("（「『《【([{");
  // Candidate points: spaces, or any point between two characters that is
  // not inside a Latin word and leaves no mark on the wrong side.
  const bool spaced = text.contains(' ');
  int best = -1, bestScore = 0;
  for (int at = 1; at < n; ++at) {
    int leftEnd = at, rightStart = at;
    if (spaced) {
      if (text[at] != ' ') continue;
      rightStart = at + 1;
    } else {
      // An unspaced caption shorter than 4 characters ends the loop without a candidate, so it
      // stays whole.
      if (n < 4) break;
      if (latin(text[at - 1]) && latin(text[at])) continue;
      // No break is allowed before a closing mark or after an opening one, so each mark stays with
      // its word.
      if (closing.contains(text[at]) || opening.contains(text[at - 1])) continue;
    }
    // The score is how unequal the two sides are. For "Unit price", n = 10 and the space at 4
    // leaves 4 on the left and 10 - 5 = 5 on the right, a score of 1.
    const int score = std::abs(leftEnd - (n - rightStart));
    // A strict comparison, so on equal scores the earlier point wins.
    if (best < 0 || score < bestScore) {
      best = at;
      bestScore = score;
    }
  }
  // With no candidate the whole text comes back with an empty second part, which callers treat as
  // no break.
  if (best < 0) return {text, QString()};
  return {text.left(best).trimmed(), text.mid(best).trimmed()};
}

std::vector<std::string> TDBGridGv::TitleTextLines(int col, int width) const {
  if (col < 0 || col >= VisibleColumnCount()) return {};
  const TColumnGv* column = laidOut_[static_cast<size_t>(col)];
  const std::string caption = column->Title().Caption();
  // With automatic title height the caption always stays on one line, even when it is too wide.
  if (titleLines_ == 0 && titleHeight_ == 0) return {caption};
  const QString text = QString::fromStdString(caption);
  const QFontMetrics metrics(column->Title().Font(), const_cast<TDBGridGv*>(this));
  if (metrics.horizontalAdvance(text) <= width) return {caption};
  // The natural two-part break is tried first and is used only when both halves fit the width.
  if (titleLines_ >= 2) {
    const auto [first, second] = NaturalTitleBreak(text);
    if (!second.isEmpty() && metrics.horizontalAdvance(first) <= width &&
        metrics.horizontalAdvance(second) <= width)
      return {first.toStdString(), second.toStdString()};
  }
  // Otherwise Qt word-wraps the caption at the width. This may give more lines than titleLines_.
  QTextLayout layout(text, column->Title().Font(), const_cast<TDBGridGv*>(this));
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  std::vector<std::string> lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // The width is kept at 1 or more, so a narrow column still gets lines.
    line.setLineWidth(std::max(width, 1));
    lines.push_back(text.mid(line.textStart(), line.textLength()).trimmed().toStdString());
  }
  layout.endLayout();
  // Keeps at least one entry, even when the layout produced no line.
  if (lines.empty()) lines.emplace_back();
  return lines;
}

namespace {

// Width of a text in half-width cells: the grid's faces draw CJK characters
// exactly twice as wide as Latin ones, so this orders texts by their width
// without measuring each.
int HalfWidthCells(const QString& text) {
  int cells = 0;
  // Code points at or above 0x2E80 count as two cells and all others as one.
  for (QChar ch : text) cells += ch.unicode() >= 0x2E80 ? 2 : 1;
  return cells;
}

}  // namespace

void TDBGridGv::FitColumnWidthsToContent(int maxWidth) {
  // Cells are drawn inset by two pixels on each side, plus the column line.
  constexpr int kPadding = 2 * 2 + 1;
  constexpr size_t kMeasured = 8;  // widest candidates measured exactly per column
  const int rows = model_->rowCount();
  std::vector<int> widths;
  for (int c = 0; c < VisibleColumnCount(); ++c) {
    const TColumnGv* column = laidOut_[static_cast<size_t>(c)];
    // Widths the user chose are skipped. The -1 keeps widths aligned with laidOut_ indexes.
    if (column->WidthByUser()) {
      widths.push_back(-1);
      continue;
    }
    const QFontMetrics titleMetrics(column->Title().Font(), this);
    const QString caption = QString::fromStdString(column->Title().Caption());
    const int oneLine = titleMetrics.horizontalAdvance(caption);
    int twoLines = oneLine;
    if (titleLines_ >= 2) {
      const auto [first, second] = NaturalTitleBreak(caption);
      if (!second.isEmpty())
        twoLines = std::max(titleMetrics.horizontalAdvance(first),
                            titleMetrics.horizontalAdvance(second));
    }
    // The widest values by cell count, then measured; a column whose values
    // already pass the cap needs no more rows read.
    const QFontMetrics cellMetrics(column->Font(), this);
    // The width of a '0' stands for one half cell, and it is at least 1 so the estimate is never
    // zero.
    const int halfCell = std::max(1, cellMetrics.horizontalAdvance(QLatin1Char('0')));
    std::vector<std::pair<int, QString>> widest;
    for (int r = 0; r < rows; ++r) {
      QString text = model_->Text(r, c);
      const int cells = HalfWidthCells(text);
      // Once eight texts are kept, a text with no more cells than the narrowest kept is skipped
      // without inserting.
      if (widest.size() == kMeasured && cells <= widest.back().first) continue;
      // Inserts in descending cell order ahead of the first narrower entry, so equal counts keep
      // earlier rows first.
      auto at = std::find_if(widest.begin(), widest.end(),
                             [cells](const auto& w) { return w.first < cells; });
      widest.insert(at, {cells, std::move(text)});
      if (widest.size() > kMeasured) widest.pop_back();
      // Rows stop being read once eight texts are kept and even the narrowest is estimated past
      // twice maxWidth.
      if (widest.back().first * halfCell > 2 * maxWidth && widest.size() == kMeasured) break;
    }
    int values = 0;
    for (const auto& w : widest) values = std::max(values, cellMetrics.horizontalAdvance(w.second));
    // Values are capped so that values plus padding stays within maxWidth, and never below 1.
    values = std::min(values, std::max(maxWidth - kPadding, 1));
    // If the values are at least as wide as the one-line title, the title fits on one line.
    // Otherwise it may use its two-line break. For example, oneLine 120, twoLines 70 and values 50
    // give max(70, 50) + 5 = 75.
    const int title = values >= oneLine ? oneLine : std::max(twoLines, values);
    widths.push_back(std::max(title, values) + kPadding);
  }
  // SetWidth re-lays the grid out once per column: collect first, then apply.
  for (size_t c = 0; c < widths.size(); ++c)
    if (widths[c] >= 0) laidOut_[c]->SetWidth(widths[c]);
}

void TDBGridGv::SortByColumn(int col) {
  platform::DbResultSet* data = Data();
  if (!data || col < 0 || col >= VisibleColumnCount()) return;
  TColumnGv* column = laidOut_[static_cast<size_t>(col)];
  if (column->FieldIndex() < 0) return;
  // Toggles the order: a column marked Up sorts descending and gets Down, and any other state
  // sorts ascending and gets Up.
  const bool descending = column->Title().SortMarker() == smUpGv;
  data->SortBy(column->FieldIndex(), descending);
  // Clears every marker before setting this one, so at most one laid-out column shows a marker.
  ClearSortMarkers();
  column->Title().SetSortMarker(descending ? smDownGv : smUpGv);
  // Room for the marker beside the title.
  constexpr int kMarker = 16;
  const QFontMetrics metrics(column->Title().Font(), this);
  int titleWide = 0;
  // The lines are taken at the cell's inner width, which is the column width minus 5.
  for (const std::string& line : TitleTextLines(col, column->Width() - 2 * 2 - 1))
    titleWide = std::max(titleWide, metrics.horizontalAdvance(QString::fromStdString(line)));
  // Widens to fit the marker. For example, a 60-pixel title line needs 60 + 16 + 5 = 81 pixels,
  // unless the user chose the width.
  if (column->Width() < titleWide + kMarker + 5 && !column->WidthByUser())
    column->SetWidth(titleWide + kMarker + 5);
  // Going through the data source refreshes every grid linked to it; without a source, only this
  // grid relays out.
  if (dataSource_)
    dataSource_->DataSetChanged();
  else
    DataSetChanged();
}

void TDBGridGv::ClearSortMarkers() {
  for (TColumnGv* c : laidOut_)
    if (c->Title().SortMarker() != smNoneGv) c->Title().SetSortMarker(smNoneGv);
}

// ---- layout ------------------------------------------------------------

void TDBGridGv::BuildColumns() {
  const platform::DbResultSet* data = Data();
  laidOut_.clear();
  // Once persistent columns exist they are used alone, and the columns built from fields are
  // dropped.
  if (columns_.Count() > 0) {
    autoColumns_.clear();
    for (int i = 0; i < columns_.Count(); ++i) {
      TColumnGv* column = columns_.Items(i);
      column->fieldIndex_ =
          data && !column->FieldName().empty() ? data->FieldIndex(column->FieldName()) : -1;
      // Hidden columns keep their resolved index but are not laid out.
      if (column->Visible()) laidOut_.push_back(column);
    }
    return;
  }
  // Columns built from the fields: keep the ones whose field is still there,
  // in field order, so widths the user set survive a reopen.
  std::vector<std::unique_ptr<TColumnGv>> built;
  if (data) {
    for (int f = 0; f < data->FieldCount(); ++f) {
      const std::string& name = data->Field(f).name;
      // Matching ignores case. A matched column is moved out and leaves a null slot, so the null
      // check sends a later duplicate name to a new column.
      auto it = std::find_if(autoColumns_.begin(), autoColumns_.end(), [&](const auto& c) {
        return c && core::EqualsNoCase(c->FieldName(), name);
      });
      std::unique_ptr<TColumnGv> column;
      if (it != autoColumns_.end()) {
        column = std::move(*it);
      } else {
        column = std::make_unique<TColumnGv>(this);
        // Set directly, because SetFieldName would call Changed(true) and re-enter LayoutChanged
        // from inside BuildColumns.
        column->fieldName_ = name;
      }
      column->fieldIndex_ = f;
      built.push_back(std::move(column));
    }
  }
  // Previously built columns whose field has gone are destroyed here.
  autoColumns_ = std::move(built);
  for (const auto& column : autoColumns_)
    if (column->Visible()) laidOut_.push_back(column.get());
  // With no fields, one empty placeholder column is laid out. It is kept across layouts.
  if (autoColumns_.empty()) {
    if (!emptyColumn_) emptyColumn_ = std::make_unique<TColumnGv>(this);
    laidOut_.push_back(emptyColumn_.get());
  }
}

void TDBGridGv::ApplyGeometry() {
  if (destroying_) return;
  // Set so that the sectionResized signals caused by resizeSection below are not taken for user
  // drags.
  applying_ = true;
  QHeaderView* titles = view_->horizontalHeader();
  QHeaderView* indicator = view_->verticalHeader();
  titles->setVisible(options_.Contains(dgTitles));
  indicator->setVisible(options_.Contains(dgIndicator));
  const bool resize = options_.Contains(dgColumnResize);
  titles->setSectionResizeMode(resize ? QHeaderView::Interactive : QHeaderView::Fixed);
  // Titles can be moved only with persistent columns, since SectionMoved reorders columns_.
  titles->setSectionsMovable(resize && columns_.Count() > 0);
  titles->setSectionsClickable(true);  // a click raises OnTitleClick (and sorts)
  // Also bounded by the header's section count, in case the model has fewer columns.
  for (int i = 0; i < VisibleColumnCount() && i < titles->count(); ++i)
    titles->resizeSection(i, laidOut_[static_cast<size_t>(i)]->Width());
  const int rowH = CalcRowHeight();
  indicator->setMinimumSectionSize(1);
  indicator->setDefaultSectionSize(rowH);
  view_->setSelectionBehavior(options_.Contains(dgRowSelect) ? QAbstractItemView::SelectRows
                                                             : QAbstractItemView::SelectItems);
  // The footer is footerRowCount_ rows of the grid's row height.
  footer_->setFixedHeight(footerRowCount_ * rowH);
  footer_->setVisible(footerRowCount_ > 0);
  // While footers show, the inner bar is turned off and the outer bar below the footer takes over.
  view_->setHorizontalScrollBarPolicy(footerRowCount_ > 0 ? Qt::ScrollBarAlwaysOff
                                                          : Qt::ScrollBarAsNeeded);
  QScrollBar* inner = view_->horizontalScrollBar();
  hbar_->setVisible(footerRowCount_ > 0 && inner->maximum() > inner->minimum());
  titles->updateGeometry();
  view_->Relayout();
  titles->viewport()->update();
  view_->viewport()->update();
  footer_->update();
  // The overlay is updated last because it copies section sizes and the viewport geometry set
  // above.
  UpdateFrozen();
  applying_ = false;
}

void TDBGridGv::LayoutChanged() {
  if (destroying_) return;
  // The order matters: columns first, then the model over them, then geometry on its sections,
  // then sums for the laid-out footers, and the cursor last, once rows exist.
  BuildColumns();
  model_->Reset(laidOut_, Data());
  ApplyGeometry();
  SyncFooterSums();
  SyncCursorFromData();
}

void TDBGridGv::ColumnChanged(bool layout) {
  if (destroying_) return;
  // A true value rebuilds everything, while false only reapplies geometry.
  if (layout) {
    LayoutChanged();
    return;
  }
  ApplyGeometry();
}

void TDBGridGv::SyncFooterSums() {
  struct Want {
    TGroupOperation op;
    std::string field;
  };
  std::vector<Want> wants;
  for (const TColumnGv* column : laidOut_) {
    // Only footer rows below footerRowCount_ that were ever made count toward sums.
    for (int row = 0; row < footerRowCount_; ++row) {
      const TColumnFooterGv* footer = column->FooterAt(row);
      if (!footer) continue;
      if (footer->ValueType() == fvtSum)
        wants.push_back(
            {goSum, footer->FieldName().empty() ? column->FieldName() : footer->FieldName()});
      else if (footer->ValueType() == fvtCount)
        wants.push_back({goCount, std::string()});
    }
  }
  auto wanted = [&](const TDBSum& item) {
    return std::any_of(wants.begin(), wants.end(), [&](const Want& w) {
      return w.op == item.GroupOperation() && core::EqualsNoCase(w.field, item.FieldName());
    });
  };
  TDBSumCollection& items = sumList_.SumCollection();
  bool changed = false;
  auto& list = items.items_;
  const size_t before = list.size();
  // Removes only the grid-owned items that are no longer wanted. Items added by other code stay.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const auto& item) { return item->gridOwned_ && !wanted(*item); }),
             list.end());
  changed = list.size() != before;
  for (const Want& w : wants) {
    // An existing item with the same key is reused, even one the grid does not own.
    if (items.Find(w.op, w.field)) continue;
    items.Add(w.op, w.field)->gridOwned_ = true;
    changed = true;
  }
  // Recalculates only when the list changed and the sum list is active.
  if (changed && sumList_.Active()) sumList_.RecalcAll();
}

// ---- cursor ------------------------------------------------------------

int TDBGridGv::Row() const {
  QModelIndex current = view_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

int TDBGridGv::Col() const {
  QModelIndex current = view_->currentIndex();
  // With no current cell, the remembered column is capped at the last visible one; with no columns
  // this gives -1.
  return current.isValid() ? current.column() : std::min(col_, VisibleColumnCount() - 1);
}

void TDBGridGv::SetCol(int col) {
  if (Row() < 0) {
    // Without a current row the column is only remembered. For example, 7 with 3 columns is kept
    // as 2.
    col_ = std::clamp(col, 0, std::max(0, VisibleColumnCount() - 1));
    return;
  }
  MoveCursor(Row(), col);
}

int TDBGridGv::VisibleDataRowCount() const {
  // Counts the rows that fit in the viewport, at least 1. For example, 200 pixels at 19 per row
  // give 10.
  return std::max(1, view_->viewport()->height() / std::max(1, CalcRowHeight()));
}

void TDBGridGv::SyncCursorFromData() {
  auto* indicator = static_cast<TIndicatorHeader*>(view_->verticalHeader());
  const platform::DbResultSet* data = Data();
  const int rows = model_->rowCount();
  const int cols = model_->columnCount();
  if (!data || rows == 0) {
    indicator->SetCurrentRow(-1);
    footer_->update();
    return;
  }
  // The data set's record number is clamped into the model's rows.
  const int row = std::clamp(data->RecNo(), 0, rows - 1);
  indicator->SetCurrentRow(row);
  if (cols > 0) {
    const int col = std::clamp(col_, 0, cols - 1);
    QModelIndex index = model_->index(row, col);
    // The current index is set only when it differs, so no needless change signal is sent.
    if (view_->currentIndex() != index) {
      // With syncing_ set, CurrentMoved does not send the row back to the data source it came
      // from.
      syncing_ = true;
      view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
      syncing_ = false;
    }
    view_->scrollTo(index);
  }
  footer_->update();
}

void TDBGridGv::CurrentMoved(int row) {
  static_cast<TIndicatorHeader*>(view_->verticalHeader())->SetCurrentRow(row);
  footer_->update();
  // The indicator and footer always follow. The data source is moved only for moves that did not
  // come from the data source.
  if (syncing_ || !dataSource_) return;
  const platform::DbResultSet* data = Data();
  if (!data || data->RecNo() == row) return;
  dataSource_->MoveTo(row, this);
}

void TDBGridGv::MoveCursor(int row, int col) {
  const int rows = model_->rowCount();
  const int cols = model_->columnCount();
  if (rows == 0) return;
  row = std::clamp(row, 0, rows - 1);
  // With no columns no model index exists, so the record is moved directly.
  if (cols == 0) {
    static_cast<TIndicatorHeader*>(view_->verticalHeader())->SetCurrentRow(row);
    if (dataSource_) dataSource_->MoveTo(row, this);
    return;
  }
  col = std::clamp(col, 0, cols - 1);
  QModelIndex index = model_->index(row, col);
  view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  view_->scrollTo(index);
}

void TDBGridGv::DataSetChanged() {
  // A change to the whole data set rebuilds the layout, while a record change only moves the
  // cursor.
  LayoutChanged();
}

void TDBGridGv::RecordChanged() {
  SyncCursorFromData();
}

void TDBGridGv::DataSourceDestroyed(TDataSourceGv* source) {
  // Notices from other sources are ignored.
  if (source != dataSource_) return;
  dataSource_ = nullptr;
  LayoutChanged();
}

void TDBGridGv::SectionResized(int logical, int newSize) {
  if (applying_ || logical < 0 || logical >= VisibleColumnCount()) return;
  // Written directly instead of through SetWidth, so the header is not resized again during a
  // drag, and marked as chosen by the user.
  laidOut_[static_cast<size_t>(logical)]->width_ = newSize;
  laidOut_[static_cast<size_t>(logical)]->widthByUser_ = true;
  // The frozen overlay copies widths, so it must follow a resize of a frozen column.
  if (logical < frozenCols_) UpdateFrozen();
  footer_->update();
}

void TDBGridGv::SectionMoved(int logical, int oldVisual, int newVisual) {
  if (applying_ || logical < 0 || logical >= VisibleColumnCount()) return;
  if (newVisual < 0 || newVisual >= VisibleColumnCount()) return;
  // laidOut_ is in model order, and since the header is always put back, visual positions match
  // laid-out positions.
  TColumnGv* moved = laidOut_[static_cast<size_t>(oldVisual)];
  TColumnGv* target = laidOut_[static_cast<size_t>(newVisual)];
  // The header keeps sections in model order; the move goes into Columns and
  // the header is put back once it has finished its own bookkeeping.
  QMetaObject::invokeMethod(
      this,
      [this, moved, target, oldVisual, newVisual] {
        applying_ = true;
        // Put back under applying_, so this moveSection does not call SectionMoved again.
        view_->horizontalHeader()->moveSection(newVisual, oldVisual);
        applying_ = false;
        const int from = columns_.IndexOf(moved);
        const int to = columns_.IndexOf(target);
        // Moves to the target's place in columns_, and Move triggers a full relayout. Either index
        // is -1 for a column not in the collection, and then nothing moves.
        if (from >= 0 && to >= 0) columns_.Move(from, to);
      },
      Qt::QueuedConnection);
}

// ---- keyboard ----------------------------------------------------------

bool TDBGridGv::ColumnAcceptsTab(int col) const {
  if (col < 0 || col >= VisibleColumnCount() || !Data()) return false;
  const TColumnGv* column = laidOut_[static_cast<size_t>(col)];
  // Tab stops only at bound columns that are not read-only, and only while data is open.
  return !column->ReadOnly() && column->FieldIndex() >= 0;
}

bool TDBGridGv::KeyDown(int key, Qt::KeyboardModifiers modifiers) {
  const platform::DbResultSet* data = Data();
  if (!data) return false;
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool shift = modifiers & Qt::ShiftModifier;
  switch (key) {
    // Editing keys: our result sets are read-only, so they do nothing.
    case Qt::Key_Escape:
    case Qt::Key_F2:
    case Qt::Key_Insert:
    case Qt::Key_Delete:
      // Returning true marks the key as handled.
      return true;
    default:
      break;
  }
  const int rows = model_->rowCount();
  const int cols = model_->columnCount();
  // With no current cell, navigation starts at the data set's record.
  int row = Row() >= 0 ? Row() : std::clamp(data->RecNo(), 0, std::max(rows - 1, 0));
  int col = Col();
  const int page = VisibleDataRowCount();
  // rowAt returns -1 for an empty view, which is clamped to 0.
  const int firstVisible = std::max(0, view_->rowAt(0));
  const int lastVisible = std::min(rows - 1, firstVisible + page - 1);
  // With one column or whole-row selection, Home and End move between records instead of columns.
  const bool recordKeys = cols <= 1 || options_.Contains(dgRowSelect);
  switch (key) {
    case Qt::Key_Up:
      row = ctrl ? firstVisible : row - 1;
      break;
    case Qt::Key_Down:
      row = ctrl ? lastVisible : row + 1;
      break;
    case Qt::Key_PageUp:
      row = ctrl ? firstVisible : row - page;
      break;
    case Qt::Key_PageDown:
      row = ctrl ? lastVisible : row + page;
      break;
    case Qt::Key_Home:
      if (ctrl || recordKeys)
        row = 0;
      else
        col = 0;
      break;
    case Qt::Key_End:
      if (ctrl || recordKeys)
        row = rows - 1;
      else
        col = cols - 1;
      break;
    case Qt::Key_Left:
      col = ctrl ? 0 : col - 1;
      break;
    case Qt::Key_Right:
      col = ctrl ? cols - 1 : col + 1;
      break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
      if (!options_.Contains(dgTabs)) return false;
      // Shift+Tab moves backwards, just like Backtab.
      const int step = (key == Qt::Key_Backtab || shift) ? -1 : 1;
      int next = -1;
      for (int c = col + step; c >= 0 && c < cols; c += step)
        if (ColumnAcceptsTab(c)) {
          next = c;
          break;
        }
      if (next < 0) {
        // Past the end: the next record's first column, or the previous record's last.
        const int wrapRow = row + step;
        // At the first or last record a Tab that goes past the edge is consumed without moving.
        if (wrapRow < 0 || wrapRow >= rows) return true;
        for (int c = step > 0 ? 0 : cols - 1; c >= 0 && c < cols; c += step)
          if (ColumnAcceptsTab(c)) {
            next = c;
            break;
          }
        if (next < 0) return true;
        row = wrapRow;
      }
      col = next;
      break;
    }
    default:
      // Keys not listed here are left to the caller.
      return false;
  }
  // MoveCursor clamps, so Up on row 0 stays there and PageDown past the end lands on the last row.
  MoveCursor(row, col);
  return true;
}

// ---- texts -------------------------------------------------------------

std::vector<TExportColumn> TDBGridGv::ExportColumns() const {
  std::vector<TExportColumn> out;
  // Exports in laid-out order, so hidden columns are left out.
  for (const TColumnGv* c : laidOut_)
    out.push_back({c->FieldName(), c->Title().Caption(), c->DisplayFormat(), c->Width()});
  return out;
}

std::string TDBGridGv::CellText(int row, int col) const {
  return model_->Text(row, col).toStdString();
}

std::string TDBGridGv::FooterText(int footerRow, int col) const {
  if (footerRow < 0 || footerRow >= footerRowCount_ || col < 0 || col >= VisibleColumnCount())
    return {};
  const TColumnGv* column = laidOut_[static_cast<size_t>(col)];
  const TColumnFooterGv* footer = column->FooterAt(footerRow);
  if (!footer) return {};
  const platform::DbResultSet* data = Data();
  const std::string& fieldName =
      footer->FieldName().empty() ? column->FieldName() : footer->FieldName();
  switch (footer->ValueType()) {
    case fvtNon:
      return {};
    case fvtSum: {
      const TDBSum* item = sumList_.SumCollection().Find(goSum, fieldName);
      const int field = data ? data->FieldIndex(fieldName) : -1;
      // Without a matching sum item or a known field, the footer is empty.
      if (!item || field < 0) return {};
      switch (data->Field(field).kind) {
        case platform::FieldKind::Integer:
          // Integer sums pass through WholeNumber, and Float sums through FloatToStr.
          return WholeNumber(item->SumValue());
        case platform::FieldKind::Float:
          return core::FloatToStr(item->Value());
        case platform::FieldKind::String:
        case platform::FieldKind::DateTime:
        case platform::FieldKind::Boolean:
        case platform::FieldKind::Blob:
          return {};
      }
      return {};
    }
    case fvtCount: {
      // Uses the same empty-name key that SyncFooterSums adds for counts.
      const TDBSum* item = sumList_.SumCollection().Find(goCount, std::string());
      return item ? WholeNumber(item->SumValue()) : std::string();
    }
    case fvtFieldValue: {
      const int field = data ? data->FieldIndex(fieldName) : -1;
      // Shows the current record's value; an empty data set shows nothing.
      if (field < 0 || data->IsEmpty()) return {};
      const core::Variant& v = data->Value(field);
      if (v.IsNull() || v.IsEmpty()) return {};
      // Dates are formatted from their raw value through DateToStr, and every other type through
      // ToString.
      if (v.Type() == core::VarType::Date) return core::DateToStr(v.RawDouble());
      return v.ToString();
    }
    case fvtStaticText:
      return footer->Value();
  }
  return {};
}

}  // namespace grid
