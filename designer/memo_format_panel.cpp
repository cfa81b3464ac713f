// The memo editor's format page.
#include "designer/memo_format_panel.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/date_time.h"
#include "designer/designer_texts.h"
#include "designer/font_choice.h"
#include "report/font.h"
#include "report/frame.h"
#include "report/memo_format.h"
#include "report/types.h"
#include "report/view.h"

namespace designer {

namespace {

using report::TqdrFormatKind;

// The order must match TqdrFormatKind's values: the combo index is cast to the kind and the kind
// back to the index when the panel starts, refills its list and updates.
const char* const kKindNames[] = {"fkText", "fkNumeric", "fkDateTime", "fkBoolean"};

// The usual format texts of each kind, as the format languages write them.
std::vector<const char*> UsualFormats(TqdrFormatKind kind) {
  // The text kind has no usual formats, so its list stays empty and Update disables the format box
  // for it.
  switch (kind) {
    case TqdrFormatKind::fkText:
      return {};
    case TqdrFormatKind::fkNumeric:
      return {"%2.2f", "%g", "%2.2n", "%2.2m", "#,##0.00", "0.00", "0", "%2.0f"};
    case TqdrFormatKind::fkDateTime:
      return {"yyyy-mm-dd", "dd.mm.yyyy", "yyyy年m月d日", "hh:mm", "hh:mm:ss", "yyyy-mm-dd hh:mm"};
    case TqdrFormatKind::fkBoolean:
      return {"否,是", "No,Yes", "False,True", "0,1"};
  }
  // This return is reached only for a value outside the enumeration, such as the cast of an index
  // of -1.
  return {};
}

// Values shown in the example, per kind.
std::vector<core::Variant> Samples(TqdrFormatKind kind) {
  // The text and numeric lists include a zero so that ticking HideZeros visibly changes the
  // example. The date-time sample carries a time of day so that time formats show something too.
  switch (kind) {
    case TqdrFormatKind::fkText:
      return {core::Variant(std::string("文本")), core::Variant(int32_t{0})};
    case TqdrFormatKind::fkNumeric:
      return {core::Variant(1234.5678), core::Variant(int32_t{0})};
    case TqdrFormatKind::fkDateTime:
      return {
          core::Variant::MakeDate(core::EncodeDate(2024, 3, 9) + core::EncodeTime(14, 5, 0, 0))};
    case TqdrFormatKind::fkBoolean:
      return {core::Variant(true), core::Variant(false)};
  }
  return {};
}

// Colours are stored with red in the low byte; 0x0000FF gives pure red and 0xFF0000 pure blue.
QColor FromBgr(int bgr) {
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

}  // namespace

// The panel edits its own format and highlight objects, filled from the memo, so the memo itself
// changes only in ApplyTo. The format text is set after FillFormats, because filling with an empty
// current text would otherwise leave the kind's first usual format in place of the memo's own.
TqdrMemoFormatPanel::TqdrMemoFormatPanel(const report::TqdrCustomMemoView& memo, QWidget* parent)
    : QWidget(parent),
      format_(std::make_unique<report::TqdrFormat>()),
      highlight_(std::make_unique<report::TqdrHighlight>()) {
  setObjectName("memoFormat");
  format_->Assign(memo.DisplayFormat());
  highlight_->Assign(memo.Highlight());
  auto* layout = new QVBoxLayout(this);

  auto* formatBox = new QGroupBox(QText("dsDisplayFormat"), this);
  auto* form = new QFormLayout(formatBox);
  kind_ = new QComboBox(formatBox);
  kind_->setObjectName("formatKind");
  for (const char* k : kKindNames) kind_->addItem(QText(k), QString(k));
  // The kind combo is filled in enumeration order, so the kind's value doubles as its index.
  kind_->setCurrentIndex(static_cast<int>(format_->Kind()));
  form->addRow(QText("dsFormatKind"), kind_);
  formatStr_ = new QComboBox(formatBox);
  formatStr_->setObjectName("formatString");
  formatStr_->setEditable(true);
  // Typed formats are used but never added to the list, which keeps holding only the usual ones.
  formatStr_->setInsertPolicy(QComboBox::NoInsert);
  form->addRow(QText("dsFormatString"), formatStr_);
  separator_ = new QLineEdit(QString::fromStdString(format_->DecimalSeparator()), formatBox);
  separator_->setObjectName("decimalSeparator");
  // The decimal separator is a single character.
  separator_->setMaxLength(1);
  form->addRow(QText("dsDecimalSeparator"), separator_);
  hideZeros_ = new QCheckBox(QText("dsHideZeros"), formatBox);
  hideZeros_->setObjectName("hideZeros");
  hideZeros_->setChecked(memo.HideZeros());
  form->addRow(QString(), hideZeros_);
  example_ = new QLabel(formatBox);
  example_->setObjectName("formatExample");
  form->addRow(QText("dsExample"), example_);
  layout->addWidget(formatBox);

  auto* highlightBox = new QGroupBox(QText("dsHighlight"), this);
  auto* hform = new QFormLayout(highlightBox);
  condition_ = new QLineEdit(QString::fromStdString(highlight_->Condition()), highlightBox);
  condition_->setObjectName("highlightCondition");
  condition_->setPlaceholderText("<QDDBBRXX.\"BRNL00\"> > 60");
  hform->addRow(QText("dsCondition"), condition_);
  auto* fontButton = new QToolButton(highlightBox);
  fontButton->setObjectName("highlightFont");
  fontButton->setText(QText("dsChooseFont"));
  auto* colorButton = new QToolButton(highlightBox);
  colorButton->setObjectName("highlightColor");
  colorButton->setText(QText("dsChooseColor"));
  auto* buttons = new QWidget(highlightBox);
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(fontButton);
  row->addWidget(colorButton);
  row->addStretch();
  hform->addRow(QText("dsFont"), buttons);
  highlightSample_ = new QLabel(QText("dsHighlightSample"), highlightBox);
  highlightSample_->setObjectName("highlightSample");
  highlightSample_->setAutoFillBackground(true);
  hform->addRow(QText("dsExample"), highlightSample_);
  layout->addWidget(highlightBox);
  layout->addStretch();

  FillFormats();
  formatStr_->setEditText(QString::fromStdString(format_->FormatStr()));
  // The signals are connected only after the initial filling, so building the widgets does not run
  // Update over half-set values.
  connect(kind_, &QComboBox::currentIndexChanged, this, [this] {
    FillFormats();
    Update();
  });
  connect(formatStr_, &QComboBox::currentTextChanged, this, [this] { Update(); });
  connect(separator_, &QLineEdit::textChanged, this, [this] { Update(); });
  connect(hideZeros_, &QCheckBox::toggled, this, [this] { Update(); });
  connect(condition_, &QLineEdit::textChanged, this, [this] { Update(); });
  connect(fontButton, &QToolButton::clicked, this, [this] {
    TqdrFontChoice choice;
    // AskFont returning false means the choice was cancelled, and the font is left as it was.
    if (!AskFont(this, *highlight_->Font(), choice)) return;
    ApplyFontChoice(*highlight_->Font(), choice);
    Update();
  });
  connect(colorButton, &QToolButton::clicked, this, [this] {
    const QColor c = QColorDialog::getColor(FromBgr(highlight_->Font()->Color()), this);
    if (c.isValid()) {
      // The chosen colour is packed back with red in the low byte, the same layout that FromBgr
      // reads.
      highlight_->Font()->SetColor(c.red() | (c.green() << 8) | (c.blue() << 16));
      Update();
    }
  });
  // One Update at the end makes the working copies, the example and the sample match the starting
  // widgets.
  Update();
}

TqdrMemoFormatPanel::~TqdrMemoFormatPanel() = default;

bool TqdrMemoFormatPanel::HideZeros() const {
  return hideZeros_->isChecked();
}

// Signals are blocked so that clearing and refilling the list does not call Update with a
// half-built list; callers run Update themselves.
void TqdrMemoFormatPanel::FillFormats() {
  const QString text = formatStr_->currentText();
  formatStr_->blockSignals(true);
  formatStr_->clear();
  for (const char* f : UsualFormats(static_cast<TqdrFormatKind>(kind_->currentIndex())))
    formatStr_->addItem(QString::fromUtf8(f));
  // A typed text stays; a new kind starts with its first usual format.
  formatStr_->setEditText(
      formatStr_->count() > 0 && formatStr_->findText(text) < 0 ? formatStr_->itemText(0) : text);
  formatStr_->blockSignals(false);
}

void TqdrMemoFormatPanel::SetHighlightFont(const QFont& font, int color) {
  report::TqdrFont* f = highlight_->Font();
  f->SetName(font.family().toStdString());
  // A font sized in pixels reports a point size of -1, so the old size is kept. The style bits are
  // rebuilt from scratch, so any flag not set here is cleared.
  if (font.pointSize() > 0) f->SetSize(font.pointSize());
  uint32_t style = 0;
  if (font.bold()) style |= report::font_style::fsBold;
  if (font.italic()) style |= report::font_style::fsItalic;
  if (font.underline()) style |= report::font_style::fsUnderline;
  if (font.strikeOut()) style |= report::font_style::fsStrikeOut;
  f->SetStyle(style);
  f->SetColor(color);
  Update();
}

void TqdrMemoFormatPanel::Update() {
  // With no kind selected, currentIndex is -1; the max turns that into index 0, fkText.
  const auto kind = static_cast<TqdrFormatKind>(std::max(0, kind_->currentIndex()));
  // Each call copies every widget into the working objects, so Format() and Highlight() always
  // reflect the widgets after any change signal.
  format_->SetKind(kind);
  format_->SetFormatStr(formatStr_->currentText().toStdString());
  format_->SetDecimalSeparator(separator_->text().toStdString());
  highlight_->SetCondition(condition_->text().trimmed().toStdString());
  formatStr_->setEnabled(kind != TqdrFormatKind::fkText);
  QStringList shown;
  for (const core::Variant& v : Samples(kind)) {
    const std::string text =
        HideZeros() && report::IsHiddenZero(v) ? std::string() : report::FormatData(v, *format_);
    const std::string plain = v.ToString();
    shown << QString::fromStdString(plain) + " → " + QString::fromStdString(text);
  }
  example_->setText(shown.join("；  "));
  highlightSample_->setFont(highlight_->Font()->ToQFont());
  QPalette palette = highlightSample_->palette();
  palette.setColor(QPalette::WindowText, FromBgr(highlight_->Font()->Color()));
  // A transparent highlight leaves the label's own background; any other colour is converted from
  // BGR.
  if (highlight_->Color() != report::clTransparent)
    palette.setColor(QPalette::Window, FromBgr(highlight_->Color()));
  highlightSample_->setPalette(palette);
  // The sample is greyed out while the condition is blank, since there is then no highlight to
  // apply.
  highlightSample_->setEnabled(!condition_->text().trimmed().isEmpty());
}

// The memo's own format and highlight objects are given the panel's copies through Assign. The
// panel keeps ownership of its objects, so it can go on editing after this call.
void TqdrMemoFormatPanel::ApplyTo(report::TqdrCustomMemoView& memo) const {
  memo.DisplayFormat()->Assign(format_.get());
  memo.SetHideZeros(HideZeros());
  memo.Highlight()->Assign(highlight_.get());
}

}  // namespace designer
