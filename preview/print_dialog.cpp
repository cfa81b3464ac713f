// The print dialog's window.
#include "preview/print_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <filesystem>

#include "core/error.h"
#include "engine/preview_pages.h"
#include "engine/printers.h"
#include "engine/resource_text.h"
#include "report/report.h"
#include "report/settings_store.h"
#include "report/resources.h"
#include "report/services.h"

namespace engine {

namespace {

// Drawn at run time and shared by every entry of the printer list.
QIcon PrinterIcon() {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawRect(4, 1, 8, 5);  // paper in
  p.setBrush(QColor(160, 160, 160));
  p.drawRect(1, 6, 14, 6);  // body
  p.setBrush(Qt::white);
  p.drawRect(4, 10, 8, 5);  // paper out
  return QIcon(pm);
}

// Three sheets per copy: stacked 1-2-3 twice when collated, 1-1 2-2 3-3 when not.
QPixmap CopiesPicture(bool collated) {
  // Collated: two stacks at x 4 and 50, each drawing 3, 2, 1 so sheet 1 ends on top. Not collated:
  // three stacks at x 4, 35 and 66 of two sheets with one number each.
  QPixmap pm(96, 40);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(Qt::black);
  QFont f = p.font();
  f.setPixelSize(9);
  p.setFont(f);
  auto sheet = [&](int x, int y, int n) {
    p.setBrush(Qt::white);
    p.drawRect(x, y, 14, 18);
    p.drawText(QRect(x, y, 14, 18), Qt::AlignCenter, QString::number(n));
  };
  if (collated) {
    for (int copy = 0; copy < 2; ++copy)
      for (int k = 0; k < 3; ++k) sheet(4 + copy * 46 + k * 5, 4 + k * 5, 3 - k);
  } else {
    for (int page = 0; page < 3; ++page)
      for (int k = 0; k < 2; ++k) sheet(4 + page * 31 + k * 5, 4 + k * 5, page + 1);
  }
  return pm;
}

}  // namespace

// The widgets are owned through Qt parents; the struct only holds pointers so the dialog's methods
// can reach them.
struct TqdrPrintDialog::Controls {
  QComboBox* printer = nullptr;
  QLabel* type = nullptr;
  QLabel* where = nullptr;
  QPushButton* properties = nullptr;
  QCheckBox* toFile = nullptr;
  QCheckBox* reverse = nullptr;
  QRadioButton* all = nullptr;
  QRadioButton* current = nullptr;
  QRadioButton* pages = nullptr;
  QLineEdit* pageNumbers = nullptr;
  QSpinBox* copies = nullptr;
  QCheckBox* collate = nullptr;
  QLabel* collatePicture = nullptr;
  QComboBox* range = nullptr;
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
};

namespace {
// Entering the page box selects the Pages choice.
class FocusSelects : public QObject {
 public:
  FocusSelects(QObject* parent, QRadioButton* radio) : QObject(parent), radio_(radio) {}
  // The base filter returns false, so the focus event still reaches the line edit.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) radio_->setChecked(true);
    return QObject::eventFilter(watched, event);
  }

 private:
  QRadioButton* radio_;
};
}  // namespace

TqdrPrintDialog::TqdrPrintDialog(QWidget* parent)
    : QDialog(parent), c_(std::make_unique<Controls>()) {
  setWindowTitle(Res(200));
  TqdrPrinters& printers = Printers();
  // Refreshed before the index and the name list are read, so both describe the same list.
  printers.Refresh();  // queues set up since the last dialog
  // Kept so reject can put back the printer that was current when the dialog opened.
  originalPrinter_ = printers.PrinterIndex();

  // Printer group.
  auto* printerGroup = new QGroupBox(Res(201), this);
  c_->printer = new QComboBox(printerGroup);
  c_->printer->setObjectName("cbPrinter");
  const QIcon icon = PrinterIcon();
  for (const std::string& name : printers.Printers())
    c_->printer->addItem(icon, QString::fromStdString(name));
  // Set before currentIndexChanged is connected below, so it does not call PrinterChosen; the
  // explicit call at the end fills the labels instead.
  c_->printer->setCurrentIndex(originalPrinter_);
  c_->type = new QLabel(printerGroup);
  c_->type->setObjectName("lblType");
  c_->where = new QLabel(printerGroup);
  c_->where->setObjectName("lblWhere");
  c_->properties = new QPushButton(Res(209), printerGroup);
  c_->properties->setObjectName("btnProperties");
  c_->toFile = new QCheckBox(Res(210), printerGroup);
  c_->toFile->setObjectName("chkToFile");
  c_->reverse = new QCheckBox(Res(211), printerGroup);
  c_->reverse->setObjectName("chkReverse");
  auto* pg = new QGridLayout(printerGroup);
  pg->addWidget(c_->printer, 0, 0, 1, 2);
  pg->addWidget(c_->properties, 0, 2);
  pg->addWidget(new QLabel(Res(207), printerGroup), 1, 0);
  pg->addWidget(c_->type, 1, 1, 1, 2);
  pg->addWidget(new QLabel(Res(208), printerGroup), 2, 0);
  pg->addWidget(c_->where, 2, 1, 1, 2);
  pg->addWidget(c_->toFile, 3, 0, 1, 2);
  pg->addWidget(c_->reverse, 4, 0, 1, 2);

  // Pages group.
  auto* pagesGroup = new QGroupBox(Res(202), this);
  c_->all = new QRadioButton(Res(3), pagesGroup);
  c_->all->setObjectName("rbAll");
  c_->current = new QRadioButton(Res(4), pagesGroup);
  c_->current->setObjectName("rbCurrent");
  c_->pages = new QRadioButton(Res(5), pagesGroup);
  c_->pages->setObjectName("rbPages");
  c_->pageNumbers = new QLineEdit(pagesGroup);
  c_->pageNumbers->setObjectName("edPages");
  // The filter is owned by the dialog, so it lives as long as the box it watches.
  c_->pageNumbers->installEventFilter(new FocusSelects(this, c_->pages));
  // textEdited fires only on user edits, so setText in SetSettings does not select Pages.
  connect(c_->pageNumbers, &QLineEdit::textEdited, this, [this] { c_->pages->setChecked(true); });
  c_->all->setChecked(true);
  auto* help = new QLabel(Res(9), pagesGroup);
  help->setWordWrap(true);
  auto* pl = new QGridLayout(pagesGroup);
  pl->addWidget(c_->all, 0, 0, 1, 2);
  pl->addWidget(c_->current, 1, 0, 1, 2);
  pl->addWidget(c_->pages, 2, 0);
  pl->addWidget(c_->pageNumbers, 2, 1);
  pl->addWidget(help, 3, 0, 1, 2);

  // Copies group.
  auto* copiesGroup = new QGroupBox(Res(205), this);
  c_->copies = new QSpinBox(copiesGroup);
  c_->copies->setObjectName("edCopies");
  // The same range the stored copy count is clamped to in PrintWithDialog.
  c_->copies->setRange(1, 9999);
  c_->collate = new QCheckBox(Res(204), copiesGroup);
  c_->collate->setObjectName("chkCollate");
  c_->collate->setChecked(true);
  c_->collatePicture = new QLabel(copiesGroup);
  c_->collatePicture->setObjectName("imgCollate");
  connect(c_->collate, &QCheckBox::toggled, this, [this] { UpdateCollatePicture(); });
  auto* copiesLabel = new QLabel(Res(203), copiesGroup);
  copiesLabel->setBuddy(c_->copies);
  auto* cl = new QGridLayout(copiesGroup);
  cl->addWidget(copiesLabel, 0, 0);
  cl->addWidget(c_->copies, 0, 1);
  cl->addWidget(c_->collatePicture, 1, 0);
  cl->addWidget(c_->collate, 1, 1);

  // Odd/even selector and the buttons.
  c_->range = new QComboBox(this);
  c_->range->setObjectName("cbRange");
  // The item order must match TqdrPrintPages, because Settings and SetSettings convert between
  // index and value with a plain cast.
  c_->range->addItems({Res("ppAll"), Res("ppOdd"), Res("ppEven")});
  c_->ok = new QPushButton(Res(1), this);
  c_->ok->setObjectName("btnOK");
  c_->ok->setDefault(true);
  c_->cancel = new QPushButton(Res(2), this);
  c_->cancel->setObjectName("btnCancel");
  connect(c_->ok, &QPushButton::clicked, this, &TqdrPrintDialog::accept);
  connect(c_->cancel, &QPushButton::clicked, this, &TqdrPrintDialog::reject);

  auto* middle = new QHBoxLayout;
  middle->addWidget(pagesGroup, 1);
  middle->addWidget(copiesGroup, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(Res(206), this));
  bottom->addWidget(c_->range);
  bottom->addStretch(1);
  bottom->addWidget(c_->ok);
  bottom->addWidget(c_->cancel);
  auto* root = new QVBoxLayout(this);
  root->addWidget(printerGroup);
  root->addLayout(middle);
  root->addLayout(bottom);

  connect(c_->printer, &QComboBox::currentIndexChanged, this,
          [this](int index) { PrinterChosen(index); });
  // Acts on whatever printer is current, which PrinterChosen switches as soon as the list changes.
  connect(c_->properties, &QPushButton::clicked, this, [this] {
    if (TqdrCustomPrinter* p = Printers().CurrentPrinter()) PrinterPropertiesDialog(*p, this);
  });
  PrinterChosen(originalPrinter_);
  UpdateCollatePicture();
}

TqdrPrintDialog::~TqdrPrintDialog() = default;

void TqdrPrintDialog::PrinterChosen(int index) {
  TqdrPrinters& printers = Printers();
  // Selecting changes the shared printer list at once, not only on OK; reject restores the
  // original.
  if (index != printers.PrinterIndex()) {
    try {
      printers.SelectPrinter(index);
    } catch (const std::exception& e) {
      // On failure the error is shown and the labels describe the printer that stayed current,
      // while the list keeps showing the entry picked.
      report::SharedMessageBoxes()->ErrorBox(core::MessageOf(e), report::Resources().Lookup("mbError"));
    }
  }
  const TqdrCustomPrinter* p = printers.CurrentPrinter();
  // With no current printer both labels are cleared.
  c_->type->setText(p ? QString::fromStdString(p->Name()) : QString());
  c_->where->setText(p ? QString::fromStdString(p->Port()) : QString());
}

void TqdrPrintDialog::UpdateCollatePicture() {
  c_->collatePicture->setPixmap(CopiesPicture(c_->collate->isChecked()));
}

void TqdrPrintDialog::SetSettings(const TqdrPrintSettings& s) {
  // A stored count below 1 is shown as 1.
  c_->copies->setValue(std::max(1, s.copies));
  c_->collate->setChecked(s.collate);
  c_->pageNumbers->setText(QString::fromStdString(s.pageNumbers));
  (s.pageNumbers.empty() ? c_->all : c_->pages)->setChecked(true);
  c_->range->setCurrentIndex(static_cast<int>(s.printPages));
  c_->reverse->setChecked(s.reverse);
}

TqdrPageChoice TqdrPrintDialog::PageChoice() const {
  // The radios are exclusive, so at most one test succeeds; All is the fallback.
  if (c_->current->isChecked()) return TqdrPageChoice::pcCurrent;
  if (c_->pages->isChecked()) return TqdrPageChoice::pcPages;
  return TqdrPageChoice::pcAll;
}

TqdrPrintSettings TqdrPrintDialog::Settings(int currentPage) const {
  TqdrPrintSettings s;
  s.copies = c_->copies->value();
  s.collate = c_->collate->isChecked();
  switch (PageChoice()) {
    case TqdrPageChoice::pcAll:
      break;
    case TqdrPageChoice::pcCurrent:
      // Current is passed on as a page list holding only the number the caller gives.
      s.pageNumbers = std::to_string(currentPage);
      break;
    case TqdrPageChoice::pcPages:
      // The text is passed as typed; it is not checked here.
      s.pageNumbers = c_->pageNumbers->text().toStdString();
      break;
  }
  s.printPages = static_cast<report::TqdrPrintPages>(c_->range->currentIndex());
  s.reverse = c_->reverse->isChecked();
  return s;
}

bool TqdrPrintDialog::PrintToFile() const {
  return c_->toFile->isChecked();
}

void TqdrPrintDialog::accept() {
  TqdrCustomPrinter* printer = Printers().CurrentPrinter();
  // Cleared first so a file chosen in an earlier print does not stay the target when printing to a
  // device.
  if (printer) printer->SetFileName("");
  if (PrintToFile()) {
    std::string name;
    bool chosen = false;
    // A caller-supplied OnAskFileName replaces the file dialog.
    if (OnAskFileName) {
      chosen = OnAskFileName(name);
    } else {
      const QString folder = report::RememberedFolder(settingsStore_, "PrintToFile");
      const QString file = QFileDialog::getSaveFileName(this, QString::fromUtf8("输出至文件"), folder,
                                                        QString::fromUtf8("PDF 文件 (*.pdf)"));
      name = file.toStdString();
      chosen = !file.isEmpty();
      report::RememberFolder(settingsStore_, "PrintToFile", file);
    }
    // Cancelling the file choice cancels the whole dialog through reject, which also restores the
    // original printer.
    if (!chosen || name.empty()) {
      reject();
      return;
    }
    std::filesystem::path path(name);
    // The extension is forced: out.txt becomes out.pdf, out becomes out.pdf.
    path.replace_extension(".pdf");
    if (printer) printer->SetFileName(path.string());
  }
  QDialog::accept();
}

void TqdrPrintDialog::reject() {
  // Runs on Cancel, Escape and closing the window, so a printer picked and then abandoned does not
  // stay current.
  if (Printers().PrinterIndex() != originalPrinter_) {
    try {
      Printers().SelectPrinter(originalPrinter_);
    } catch (const std::exception&) {
      // It was usable when the dialog opened.
    }
  }
  QDialog::reject();
}

void TqdrPrintDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    // F1 is consumed even when no OnHelp handler is set.
    if (OnHelp) OnHelp();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool PrintWithDialog(TqdrPreviewPages& pages) {
  return pages.PrintAll([&pages](TqdrPrintSettings& settings) {
    // Without a QApplication no dialog can be shown: the callback returns true with the settings
    // unchanged.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return true;
    report::TqdrReport* report = pages.Report();
    std::unique_ptr<QSettings> store = report ? report->GetIniFile() : nullptr;
    if (store) {
      store->beginGroup("Form.TqdrPrintDialog");
      TqdrPrinters& printers = Printers();
      // The last printer is stored by name, so it is found again even if its position in the list
      // has changed.
      const int last = printers.IndexOfPrinter(store->value("Printer").toString().toStdString());
      if (last >= 0 && last != printers.PrinterIndex()) {
        try {
          printers.SelectPrinter(last);
        } catch (const std::exception&) {
          // Gone or broken since: the current printer stays.
        }
      }
      // A template that asks for several copies keeps asking for them.
      bool ok = false;
      const int copies = store->value("Copies").toInt(&ok);
      if (ok && settings.copies <= 1) {
        // A stored 0 becomes 1; the collate flag is taken only together with the stored copy
        // count.
        settings.copies = std::clamp(copies, 1, 9999);
        if (store->contains("Collate")) settings.collate = store->value("Collate").toBool();
      }
    }
    TqdrPrintDialog dialog(QApplication::activeWindow());
    // Lets the dialog remember the print-to-file folder in the report's settings.
    if (report) dialog.SetSettingsStore(report->IniFile());
    dialog.SetSettings(settings);
    // Cancelling makes the callback return false, and nothing is stored.
    if (dialog.exec() != QDialog::Accepted) return false;
    // The Current choice uses the preview's page number.
    settings = dialog.Settings(pages.PreviewPageNo());
    if (store) {
      const TqdrPrinters& printers = Printers();
      const int index = printers.PrinterIndex();
      // Bounds are checked because the printer index may be outside the list.
      if (index >= 0 && index < static_cast<int>(printers.Printers().size()))
        store->setValue("Printer", QString::fromStdString(printers.Printers()[index]));
      store->setValue("Copies", settings.copies);
      store->setValue("Collate", settings.collate);
    }
    return true;
  });
}

bool PrinterPropertiesDialog(TqdrCustomPrinter& printer, QWidget* parent) {
  // The virtual printer has no device to set up.
  if (dynamic_cast<TqdrVirtualPrinter*>(&printer) || !printer.Initialized()) return false;
  QPrinter device(QPrinter::HighResolution);
  device.setPrinterName(QString::fromStdString(printer.Name()));
  const bool landscape = printer.Orientation() == report::TPrinterOrientation::poLandscape;
  // Width and height are passed swapped for landscape.
  const QSizeF mm = landscape ? QSizeF(printer.PaperHeight(), printer.PaperWidth())
                              : QSizeF(printer.PaperWidth(), printer.PaperHeight());
  device.setPageSize(QPageSize(mm, QPageSize::Millimeter));
  device.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  QPageSetupDialog dialog(&device, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QPageLayout layout = device.pageLayout();
  const QPageSize size = layout.pageSize();
  const QSizeF chosen = size.size(QPageSize::Millimeter);
  const auto orientation = layout.orientation() == QPageLayout::Landscape
                               ? report::TPrinterOrientation::poLandscape
                               : report::TPrinterOrientation::poPortrait;
  // For a landscape result the chosen size's height becomes the width and its width the height.
  const double width =
      orientation == report::TPrinterOrientation::poLandscape ? chosen.height() : chosen.width();
  const double height =
      orientation == report::TPrinterOrientation::poLandscape ? chosen.width() : chosen.height();
  // windowsId() is 0 for sizes without a Windows paper id; those get 256.
  printer.SetViewParams(size.windowsId() > 0 ? size.windowsId() : 256, orientation, width, height);
  return true;
}

}  // namespace engine
