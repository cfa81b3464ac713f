// The page settings dialog of the preview.
#include "preview/page_settings_form.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "engine/printers.h"
#include "engine/resource_text.h"
#include "report/page.h"
#include "report/paper_sizes.h"
#include "report/report.h"
#include "report/resources.h"

namespace engine {

namespace {

// A sheet with lines of text, upright or lying.
QPixmap OrientationPicture(bool landscape) {
  // Draws on a transparent 40x40 pixmap. The grey lines start 5 px below the sheet's top and stop
  // short of its bottom: the portrait sheet (bottom 34) gets lines at y 8, 12, …, 28, six in all;
  // the landscape one (top 10, bottom 31) gets four, at 15, 19, 23 and 27.
  QPixmap pm(40, 40);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  const QRect sheet = landscape ? QRect(4, 10, 32, 22) : QRect(9, 3, 22, 32);
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawRect(sheet);
  p.setPen(QColor(90, 90, 90));
  for (int y = sheet.top() + 5; y < sheet.bottom() - 3; y += 4)
    p.drawLine(sheet.left() + 4, y, sheet.right() - 4, y);
  return pm;
}

// Lengths are shown with at most two decimals, and read with a point or a comma.
QString LengthText(double v) {
  // Rounds to two decimals, then strips trailing zeros and a bare point: 2.1 gives "2.10" then
  // "2.1", and 21.0 gives "21". QString::number always writes a point, so the check for '.' works
  // whatever the locale.
  QString s = QString::number(std::round(v * 100) / 100, 'f', 2);
  while (s.contains('.') && (s.endsWith('0') || s.endsWith('.'))) s.chop(1);
  return s;
}

}  // namespace

// A missing report, a missing settings store or a missing value each give 0; only a stored 1
// selects inches.
int DesignerUnits(report::TqdrReport* report) {
  if (!report) return 0;
  std::unique_ptr<QSettings> ini = report->GetIniFile();
  const int units = ini ? ini->value("Form.TqdrDesignerForm/Units", 0).toInt() : 0;
  return units == 1 ? 1 : 0;
}

// Holds the dialog's widgets so the header needs no Qt widget types; the widgets are owned by
// their Qt parents, and the struct only points at them.
struct TqdrPageSettingsForm::Controls {
  QComboBox* paper = nullptr;
  QLineEdit* width = nullptr;
  QLineEdit* height = nullptr;
  QRadioButton* portrait = nullptr;
  QRadioButton* landscape = nullptr;
  QLineEdit* margins[4] = {};
  QRadioButton* current = nullptr;
  QRadioButton* all = nullptr;
};

TqdrPageSettingsForm::TqdrPageSettingsForm(report::TqdrReportPage* page, report::TqdrReport* report,
                                           QWidget* parent)
    : QDialog(parent), page_(page), c_(std::make_unique<Controls>()) {
  setWindowTitle(Res(400));
  // All lengths in the page are millimetres; the fields show them divided by unitMm_, so 210 mm
  // reads "21" in centimetres and "8.27" in inches.
  unitMm_ = DesignerUnits(report) == 1 ? 25.4 : 10;
  const QString unit = Res(unitMm_ == 10 ? "uCm" : "uInch");

  // Paper.
  auto* paperGroup = new QGroupBox(Res(403), this);
  c_->paper = new QComboBox(paperGroup);
  c_->width = new QLineEdit(paperGroup);
  c_->height = new QLineEdit(paperGroup);
  auto* paperLayout = new QGridLayout(paperGroup);
  paperLayout->addWidget(c_->paper, 0, 0, 1, 3);
  paperLayout->addWidget(new QLabel(Res(401), paperGroup), 1, 0);
  paperLayout->addWidget(c_->width, 1, 1);
  paperLayout->addWidget(new QLabel(unit, paperGroup), 1, 2);
  paperLayout->addWidget(new QLabel(Res(402), paperGroup), 2, 0);
  paperLayout->addWidget(c_->height, 2, 1);
  paperLayout->addWidget(new QLabel(unit, paperGroup), 2, 2);

  // Orientation.
  auto* orientationGroup = new QGroupBox(Res(404), this);
  c_->portrait = new QRadioButton(Res(410), orientationGroup);
  c_->landscape = new QRadioButton(Res(411), orientationGroup);
  auto* portraitPicture = new QLabel(orientationGroup);
  portraitPicture->setPixmap(OrientationPicture(false));
  auto* landscapePicture = new QLabel(orientationGroup);
  landscapePicture->setPixmap(OrientationPicture(true));
  auto* orientationLayout = new QGridLayout(orientationGroup);
  orientationLayout->addWidget(portraitPicture, 0, 0);
  orientationLayout->addWidget(c_->portrait, 0, 1);
  orientationLayout->addWidget(landscapePicture, 1, 0);
  orientationLayout->addWidget(c_->landscape, 1, 1);

  // Margins.
  auto* marginGroup = new QGroupBox(Res(409), this);
  auto* marginLayout = new QGridLayout(marginGroup);
  for (int side = 0; side < 4; ++side) {
    c_->margins[side] = new QLineEdit(marginGroup);
    // Gives two rows of label, field and unit: left (0) and top (1) fill columns 0 to 2 of rows 0
    // and 1, while right (2) and bottom (3) fill columns 3 to 5.
    const int row = side % 2, column = (side / 2) * 3;
    marginLayout->addWidget(new QLabel(Res(405 + side), marginGroup), row, column);
    marginLayout->addWidget(c_->margins[side], row, column + 1);
    marginLayout->addWidget(new QLabel(unit, marginGroup), row, column + 2);
  }

  // Where the settings go.
  auto* otherGroup = new QGroupBox(Res(412), this);
  c_->current = new QRadioButton(Res(413), otherGroup);
  c_->all = new QRadioButton(Res(414), otherGroup);
  // Only this page changes unless the user picks the other button; ApplyToAllPages reads that
  // choice.
  c_->current->setChecked(true);
  auto* otherLayout = new QVBoxLayout(otherGroup);
  otherLayout->addWidget(c_->current);
  otherLayout->addWidget(c_->all);

  auto* ok = new QPushButton(Res(1), this);
  ok->setDefault(true);
  auto* cancel = new QPushButton(Res(2), this);
  // Connected to the overriding accept, so the page is written before the dialog closes.
  connect(ok, &QPushButton::clicked, this, &TqdrPageSettingsForm::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* grid = new QGridLayout;
  grid->addWidget(paperGroup, 0, 0);
  grid->addWidget(orientationGroup, 0, 1);
  grid->addWidget(marginGroup, 1, 0);
  grid->addWidget(otherGroup, 1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  // Fill from the page.
  filling_ = true;
  // The paper list comes from the current printer, and each entry carries its paper number as
  // data. With no printer, or no papers, the list holds only a custom entry.
  TqdrCustomPrinter* printer = Printers().CurrentPrinter();
  if (printer)
    for (const TqdrPrinterChoice& choice : printer->Papers())
      c_->paper->addItem(QString::fromStdString(choice.name), choice.number);
  if (c_->paper->count() == 0) c_->paper->addItem(Res("prCustom"), report::kCustomPaper);
  // An unknown paper (-1) falls back to the first entry.
  c_->paper->setCurrentIndex(std::max(0, KnownPaperIndex()));
  if (page_) {
    ShowLength(c_->width, page_->PaperWidth());
    ShowLength(c_->height, page_->PaperHeight());
    const bool landscape = page_->Orientation() == report::TPrinterOrientation::poLandscape;
    (landscape ? c_->landscape : c_->portrait)->setChecked(true);
    ShowLength(c_->margins[0], page_->LeftMargin());
    ShowLength(c_->margins[1], page_->TopMargin());
    ShowLength(c_->margins[2], page_->RightMargin());
    ShowLength(c_->margins[3], page_->BottomMargin());
  } else {
    // Without a page the length fields stay empty and portrait is checked.
    c_->portrait->setChecked(true);
  }
  filling_ = false;

  // Connected only after filling, and to signals fired by user action (activated, clicked,
  // textEdited), so setting the controls above triggers none of these handlers.
  connect(c_->paper, &QComboBox::activated, this, [this](int) { PaperChosen(); });
  connect(c_->portrait, &QRadioButton::clicked, this, [this] { PaperChosen(); });
  connect(c_->landscape, &QRadioButton::clicked, this, [this] { PaperChosen(); });
  // Typing a size makes it a custom one.
  auto typed = [this] {
    if (!filling_) c_->paper->setCurrentIndex(0);
  };
  connect(c_->width, &QLineEdit::textEdited, this, typed);
  connect(c_->height, &QLineEdit::textEdited, this, typed);
}

TqdrPageSettingsForm::~TqdrPageSettingsForm() = default;

// Returns a combo index: the entry whose data equals the page's paper number, else the entry of
// the standard paper matching the page's width and height. A null page, or a paper the printer
// lacks, gives -1.
int TqdrPageSettingsForm::KnownPaperIndex() const {
  if (!page_) return -1;
  if (page_->PaperSize() != report::kCustomPaper) {
    const int byNumber = c_->paper->findData(page_->PaperSize());
    if (byNumber >= 0) return byNumber;
  }
  // A page whose size was given in millimetres still has a paper the printer
  // knows when its size is one of the standard ones.
  const report::TqdrPaperSize* standard =
      report::FindPaperBySize(page_->PaperWidth(), page_->PaperHeight());
  return standard ? c_->paper->findData(standard->number) : -1;
}

bool TqdrPageSettingsForm::ApplyToAllPages() const {
  return c_->all->isChecked();
}

QComboBox* TqdrPageSettingsForm::PaperBox() const {
  return c_->paper;
}
QLineEdit* TqdrPageSettingsForm::WidthEdit() const {
  return c_->width;
}
QLineEdit* TqdrPageSettingsForm::HeightEdit() const {
  return c_->height;
}
// Any side outside 0 to 3 gives nullptr.
QLineEdit* TqdrPageSettingsForm::MarginEdit(int side) const {
  return side >= 0 && side < 4 ? c_->margins[side] : nullptr;
}
QRadioButton* TqdrPageSettingsForm::PortraitButton() const {
  return c_->portrait;
}
QRadioButton* TqdrPageSettingsForm::LandscapeButton() const {
  return c_->landscape;
}
QRadioButton* TqdrPageSettingsForm::AllPagesButton() const {
  return c_->all;
}

void TqdrPageSettingsForm::ShowLength(QLineEdit* edit, double mm) {
  // Sets filling_ around setText and restores its previous value rather than clearing it, so a
  // call made during construction leaves the flag set.
  const bool was = filling_;
  filling_ = true;
  edit->setText(LengthText(mm / unitMm_));
  filling_ = was;
}

double TqdrPageSettingsForm::ReadLength(const QLineEdit* edit, double fallbackMm) const {
  bool ok = false;
  // A comma is read as a decimal point: "8,27" in inches gives 8.27 × 25.4 ≈ 210.06 mm. Empty,
  // non-numeric or negative text returns fallbackMm unchanged.
  const double v = edit->text().trimmed().replace(',', '.').toDouble(&ok);
  return ok && v >= 0 ? v * unitMm_ : fallbackMm;
}

void TqdrPageSettingsForm::PaperChosen() {
  const int paper = c_->paper->currentData().toInt();
  const auto orientation = c_->landscape->isChecked() ? report::TPrinterOrientation::poLandscape
                                                      : report::TPrinterOrientation::poPortrait;
  // Unreadable fields count as 210 by 297 mm.
  double width = ReadLength(c_->width, 210), height = ReadLength(c_->height, 297);
  if (paper == report::kCustomPaper) {
    // A custom size keeps its numbers; turning the sheet swaps them.
    const bool wide = width > height;
    // The sides are swapped when the longer one disagrees with the orientation: 297 by 210 with
    // portrait checked becomes 210 by 297. Swapping a square sheet changes nothing.
    if (wide != (orientation == report::TPrinterOrientation::poLandscape)) std::swap(width, height);
  } else if (TqdrCustomPrinter* printer = Printers().CurrentPrinter()) {
    // The printer is handed the paper, the orientation and the typed size, and then supplies the
    // dimensions shown.
    printer->SetViewParams(paper, orientation, width, height);
    width = printer->PaperWidth();
    height = printer->PaperHeight();
  } else if (const report::TqdrPaperSize* known = report::FindPaperSize(paper)) {
    // Without a printer, the built-in table gives the portrait size, turned for landscape. A paper
    // number found in neither keeps the typed values, only reformatted.
    width = known->width;
    height = known->height;
    if (orientation == report::TPrinterOrientation::poLandscape) std::swap(width, height);
  }
  ShowLength(c_->width, width);
  ShowLength(c_->height, height);
}

void TqdrPageSettingsForm::accept() {
  if (page_) {
    const auto orientation = c_->landscape->isChecked() ? report::TPrinterOrientation::poLandscape
                                                        : report::TPrinterOrientation::poPortrait;
    // All fields are read before the first setter runs, so every fallback is the page's value as
    // it stood when OK was pressed.
    const double width = ReadLength(c_->width, page_->PaperWidth());
    const double height = ReadLength(c_->height, page_->PaperHeight());
    const double margins[4] = {
        ReadLength(c_->margins[0], page_->LeftMargin()),
        ReadLength(c_->margins[1], page_->TopMargin()),
        ReadLength(c_->margins[2], page_->RightMargin()),
        ReadLength(c_->margins[3], page_->BottomMargin()),
    };
    page_->SetOrientation(orientation);
    page_->SetPaperWidth(width);
    page_->SetPaperHeight(height);
    const int paper = c_->paper->currentData().toInt();
    // A custom choice leaves the page's paper number as it was; only the width and height carry
    // the new size.
    if (paper != report::kCustomPaper) page_->SetPaperSize(paper);
    page_->SetLeftMargin(margins[0]);
    page_->SetTopMargin(margins[1]);
    page_->SetRightMargin(margins[2]);
    page_->SetBottomMargin(margins[3]);
    // Realigns the page's children to the new size and margins.
    page_->AlignChildren();
  }
  // Closes with Accepted even when there is no page to write.
  QDialog::accept();
}

}  // namespace engine
