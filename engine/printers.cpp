// Printers over libcups: the queues, their paper sizes and printable borders
// (Qt's print support would load the widget library into headless programs).
#include "engine/printers.h"

#include <cups/cups.h>

#include <QDir>
#include <QFile>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QProcess>
#include <QTemporaryFile>
#include <algorithm>
#include <cmath>

#include "core/atomic_file.h"
#include "core/error.h"
#include "core/float_text.h"
#include "core/text_util.h"
#include "core/unfinished_files.h"
#include "engine/pdf_paint_device.h"
#include "report/page.h"
#include "report/paper_sizes.h"
#include "report/resources.h"

namespace engine {

using report::TPrinterOrientation;

namespace {

// The paper number that PageSizeOf never looks up: ApplyPaper then builds the size from the width
// and height it is given, and JobOptions names the media by its millimetres.
constexpr int kCustomPaper = 256;
// The one paper source offered; SetPrintParams leaves source_ unchanged when asked for it.
constexpr int kAutoBin = 7;
// Caps how many media entries are read from one queue.
constexpr int kMaxDeviceEntries = 256;
// Our PDF writer draws at this resolution whatever the queue.
constexpr int kPrinterDpi = 1200;

// A paper size a queue offers, millimetres, portrait, with its printable borders.
struct QueueMedia {
  // Portrait millimetres, converted from the hundredths of a millimetre that CUPS reports.
  double width = 0, height = 0;
  QMarginsF borders;
};

// CUPS sizes and borders are in hundredths of a millimetre; for example, a width of 21000 becomes
// 210 mm.
QueueMedia MediaOf(const cups_size_t& size) {
  QueueMedia m;
  m.width = size.width / 100.0;
  m.height = size.length / 100.0;
  m.borders =
      QMarginsF(size.left / 100.0, size.top / 100.0, size.right / 100.0, size.bottom / 100.0);
  return m;
}

// A queue as CUPS lists it.
struct QueueEntry {
  std::string name, location;
  bool isDefault = false;
};

// Returns the queues in the order CUPS lists them; DefaultPrinterName calls this again so that it
// reads the current default.
std::vector<QueueEntry> ListQueues() {
  cups_dest_t* dests = nullptr;
  // A count of zero or less leaves the loop unentered, and the free below is still called.
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  std::vector<QueueEntry> out;
  for (int i = 0; i < count; ++i) {
    const cups_dest_t& d = dests[i];
    if (d.instance) continue;  // lpoptions instances are settings of a queue, not queues
    const char* location = cupsGetOption("printer-location", d.num_options, d.options);
    // The strings are copied into the entry here because cupsFreeDests below frees the CUPS memory
    // they came from.
    out.push_back({d.name, location ? location : "", d.is_default != 0});
  }
  cupsFreeDests(count, dests);
  return out;
}

// The queue's default paper and the papers it offers; false when there is no such queue.
bool ReadQueueMedia(const std::string& name, QueueMedia& byDefault, bool& hasDefault,
                    std::vector<QueueMedia>& media) {
  // The caller's byDefault is written only when a default is found; hasDefault says whether it
  // was.
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
  if (!dest) return false;
  hasDefault = false;
  media.clear();
  // Without destination info the queue still counts as found, with no media and no default.
  if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
    cups_size_t size;
    const int count =
        std::min(cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest, info, 0), kMaxDeviceEntries);
    for (int i = 0; i < count; ++i)
      if (cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, dest, info, i, 0, &size))
        media.push_back(MediaOf(size));
    // The default by name, the user's own choice (lpoptions) first, else the
    // queue's media-default; a PWG name carries its size. CUPS's own default
    // and by-name lookups answer Letter or 17x11in for the A4 and A5 of a
    // driver that rounds them (cups-pdf's A4 is 209.9 x 297.04 mm).
    const char* named = cupsGetOption("media", dest->num_options, dest->options);
    // The user's option is read first; only when it is absent is the queue's media-default
    // consulted.
    if (!named)
      if (ipp_attribute_t* attr = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "media"))
        named = ippGetString(attr, 0, nullptr);
    const pwg_media_t* pwg = nullptr;
    // A name is tried as a PWG name, then a legacy name, then a PPD name; if none matches, the
    // CUPS default size is used.
    if (named && !(pwg = pwgMediaForPWG(named)) && !(pwg = pwgMediaForLegacy(named)))
      pwg = pwgMediaForPPD(named);  // lpoptions may hold "A4" or "Letter"
    if (pwg) {
      byDefault = QueueMedia{pwg->width / 100.0, pwg->length / 100.0, {}};
      // Entries within 1 mm count as the same size, so a 209.9 mm entry lends its borders to a 210
      // mm default.
      for (const QueueMedia& m : media)  // the device's borders for that size
        if (std::abs(m.width - byDefault.width) < 1 && std::abs(m.height - byDefault.height) < 1)
          byDefault.borders = m.borders;
    } else if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, 0, &size)) {
      byDefault = MediaOf(size);
    }
    // A zero size from every path leaves hasDefault false, and Initialize then falls back to A4.
    hasDefault = byDefault.width > 0 && byDefault.height > 0;
    cupsFreeDestInfo(info);
  }
  // The destination from cupsGetNamedDest is a single entry and is freed as a list of one.
  cupsFreeDests(1, dest);
  return true;
}

QPageSize QtSizeOf(const QueueMedia& m) {
  // FuzzyMatch lets a size that is slightly off, such as a rounded A4, map to the standard Qt size
  // and its Windows id.
  return QPageSize(QSizeF(m.width, m.height), QPageSize::Millimeter, QString(),
                   QPageSize::FuzzyMatch);
}

QPageLayout::Orientation ToQt(TPrinterOrientation o) {
  return o == TPrinterOrientation::poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// The Qt page size of a paper number, invalid when neither Qt nor our table knows it.
QPageSize PageSizeOf(int paper) {
  // The custom number is never passed to Qt's lookup, so it can never be taken for a standard
  // size.
  if (paper == kCustomPaper) return {};
  // The number is read as a Windows paper id; Qt answers Custom when it knows none.
  const QPageSize::PageSizeId id = QPageSize::id(paper);
  if (id != QPageSize::Custom) return QPageSize(id);
  if (const report::TqdrPaperSize* p = report::FindPaperSize(paper))
    return QPageSize(QSizeF(p->width, p->height), QPageSize::Millimeter);
  return {};
}

// The dot separator keeps the text the same in any locale, as needed for CUPS media names and
// paper labels.
std::string Mm(double v) {
  return core::FloatToStrSep(v, '.');
}

// Falls back from Qt's name to a "W x H mm" label from the table, and then to the bare number.
std::string PaperName(int number) {
  const QPageSize::PageSizeId id = QPageSize::id(number);
  if (id != QPageSize::Custom) return QPageSize::name(id).toStdString();
  const report::TqdrPaperSize* p = report::FindPaperSize(number);
  if (!p) return std::to_string(number);
  return Mm(p->width) + " x " + Mm(p->height) + " mm";
}

}  // namespace

void TqdrPrinterCanvas::SetFont(const QFont& font) {
  if (!painter_) return;
  QFont f = font;
  // A point size becomes pixels at the printer's vertical resolution; for example, 10 pt at 1200
  // dpi gives 10 × 1200 / 72 = 166.7, rounded to 167 px, and never less than 1. Fonts already set
  // in pixels pass through unchanged.
  if (f.pointSizeF() > 0)
    f.setPixelSize(
        std::max(1, static_cast<int>(std::lround(f.pointSizeF() * printer_->DpiY() / 72.0))));
  painter_->setFont(f);
}

TqdrCustomPrinter::TqdrCustomPrinter(const std::string& name, const std::string& port)
    : name_(name), port_(port) {}

TqdrCustomPrinter::~TqdrCustomPrinter() = default;

// ---------------------------------------------------------------------------
// Real printers

struct TqdrPrinter::Device {
  // The page layout ApplyPaper built: the paper asked for, in Qt's portrait form with its
  // orientation, and the borders of the queue's matching entry. Both the printer's size fields and
  // each job's page size are read from it.
  QPageLayout layout;             // the paper asked for, with the device's borders
  std::vector<QueueMedia> media;  // what the queue offers; empty for a file printer
};

struct TqdrPrinter::Job {
  std::unique_ptr<TqdrPdfPaintDevice> pdf;  // outlives the painter
  QPainter painter;
  std::string file;
  // When true, the finished file is handed to lp and then removed; when false, it is the user's
  // output file.
  bool spool = false;  // a temporary file for the queue
  std::unique_ptr<core::UnfinishedFile> spoolCleanup;  // removed on a termination signal
  // The lp arguments the job was started with; SetPrintParams compares them to decide whether a
  // new job is needed.
  std::vector<std::string> options;
  QPageLayout layout;
  bool pageOpen = false;
  int pages = 0;
};

TqdrPrinter::TqdrPrinter(const std::string& name, const std::string& port)
    : TqdrCustomPrinter(name, port) {}

TqdrPrinter::TqdrPrinter(const std::string& name, const std::string& port, bool fileOnly)
    : TqdrCustomPrinter(name, port), fileOnly_(fileOnly) {}

TqdrPrinter::~TqdrPrinter() {
  // A job still open at destruction is discarded, not submitted.
  if (job_) FinishJob(false);
}

std::unique_ptr<TqdrPrinter> TqdrPrinter::CreateFilePrinter(const std::string& name) {
  return std::unique_ptr<TqdrPrinter>(new TqdrPrinter(name, "", true));
}

void TqdrPrinter::Initialize() {
  auto device = std::make_unique<Device>();
  QueueMedia byDefault;
  bool hasDefault = false;
  // A file printer reads no queue, so its media stays empty and ApplyPaper finds no borders for
  // it.
  if (!fileOnly_ && !ReadQueueMedia(name_, byDefault, hasDefault, device->media))
    return;  // no such queue: stays uninitialised
  device_ = std::move(device);
  // Resolution is fixed by the PDF writer, not read from the queue.
  dpiX_ = dpiY_ = kPrinterDpi;

  const QPageSize defSize = hasDefault ? QtSizeOf(byDefault) : QPageSize(QPageSize::A4);
  defOrientation_ = TPrinterOrientation::poPortrait;
  const QSizeF mm = defSize.size(QPageSize::Millimeter);
  // Sizes Qt has no Windows id for become the custom number, carrying their millimetres.
  const int defNumber = defSize.windowsId() > 0 ? defSize.windowsId() : kCustomPaper;
  ApplyPaper(defNumber, defOrientation_, mm.width(), mm.height());
  // The defaults are copied after ApplyPaper, so they hold its results rather than the raw CUPS
  // values.
  defPaper_ = paper_;
  defPaperWidth_ = paperWidth_;
  defPaperHeight_ = paperHeight_;

  // The custom entry always comes first; addPaper skips it, non-positive ids and duplicates, so
  // each number appears once.
  papers_ = {{report::Resources().Lookup("prCustom"), kCustomPaper}};
  auto addPaper = [this](int number, const std::string& name) {
    if (number <= 0 || number == kCustomPaper) return;
    for (const TqdrPrinterChoice& c : papers_)
      if (c.number == number) return;
    papers_.push_back({name, number});
  };
  if (fileOnly_) {
    for (const report::TqdrPaperSize& p : report::DriverPaperSizes())
      addPaper(p.number, PaperName(p.number));
  } else {
    for (const QueueMedia& m : device_->media) {
      const QPageSize size = QtSizeOf(m);
      addPaper(size.windowsId(), size.name().toStdString());
    }
  }
  // The queue's paper sources are not read; the automatic one stands for all.
  bins_ = {{report::Resources().Lookup("prDefault"), kAutoBin}};
  // A bin_ of -1 means no fixed source; SetPrintParams then uses the bin each page asks for.
  bin_ = -1;
  // Set last; the early return above leaves a printer uninitialised, and SelectPrinter may retry.
  initialized_ = true;
}

void TqdrPrinter::ApplyPaper(int paper, TPrinterOrientation orientation, double width,
                             double height) {
  // Only a paper number that neither Qt nor the table knows, or the custom number, takes the given
  // width and height.
  QPageSize size = PageSizeOf(paper);
  if (!size.isValid()) {
    // Custom sizes are given as the page lies; Qt wants the portrait form.
    paper = kCustomPaper;
    // For example, a landscape custom page of 297 × 210 becomes a portrait size of 210 × 297.
    const QSizeF s = orientation == TPrinterOrientation::poLandscape ? QSizeF(height, width)
                                                                     : QSizeF(width, height);
    size = QPageSize(s, QPageSize::Millimeter);
  }
  // The borders of the queue's entry for this size: the widest when it lists
  // the size more than once (the others are borderless variants).
  QMarginsF borders;
  const QSizeF want = size.size(QPageSize::Millimeter);
  for (const QueueMedia& m : device_->media) {
    // Entries more than 1 mm off in either direction are skipped; if none match, the borders stay
    // zero.
    if (std::abs(m.width - want.width()) > 1 || std::abs(m.height - want.height()) > 1) continue;
    const auto sum = [](const QMarginsF& b) { return b.left() + b.top() + b.right() + b.bottom(); };
    // Starting from zero borders, the entry with the largest border sum wins.
    if (sum(m.borders) > sum(borders)) borders = m.borders;
  }
  // Turned with the paper: the portrait top edge becomes the landscape left.
  if (orientation == TPrinterOrientation::poLandscape)
    borders = QMarginsF(borders.top(), borders.right(), borders.bottom(), borders.left());
  device_->layout = QPageLayout(size, ToQt(orientation), borders, QPageLayout::Millimeter);
  paper_ = paper;
  orientation_ = orientation;
  // The printer's size and margin fields are refreshed from the new layout on every change.
  ReadDevice();
}

void TqdrPrinter::ReadDevice() {
  const QPageLayout& l = device_->layout;
  const QRectF full = l.fullRect(QPageLayout::Millimeter);
  const QMarginsF m = l.margins(QPageLayout::Millimeter);
  // fullRect follows the orientation, so a landscape page reports its wide side as the width.
  paperWidth_ = full.width();
  paperHeight_ = full.height();
  leftMargin_ = m.left();
  topMargin_ = m.top();
  rightMargin_ = m.right();
  bottomMargin_ = m.bottom();
}

void TqdrPrinter::SetViewParams(int paper, TPrinterOrientation orientation, double width,
                                double height) {
  // Uninitialised printers ignore paper changes.
  if (!device_) return;
  ApplyPaper(paper, orientation, width, height);
}

void TqdrPrinter::SetPrintParams(int paper, TPrinterOrientation orientation, int copies, int duplex,
                                 int bin, double width, double height) {
  if (!device_) return;
  ApplyPaper(paper, orientation, width, height);
  copies_ = std::max(1, copies);
  // A bin fixed in bin_ overrides the page's bin; the automatic bin leaves the last chosen source
  // in place.
  const int source = bin_ != -1 ? bin_ : bin;
  if (source != kAutoBin) source_ = source;
  // Values outside 2–4 keep the previous duplex mode; JobOptions maps 2, 3 and 4 to long-edge,
  // short-edge and one-sided.
  if (duplex >= 2 && duplex <= 4) duplex_ = duplex;
  // A queue takes one paper, copy count and duplex mode per job: a change
  // within a document starts a new job for the pages that follow.
  if (job_ && job_->spool && JobOptions() != job_->options) FinishJob(true);
}

std::vector<std::string> TqdrPrinter::JobOptions() const {
  std::vector<std::string> out;
  // Copies are made by the queue without collating; TqdrPrintRun asks for one copy per pass when
  // it collates.
  if (copies_ > 1) out.insert(out.end(), {"-n", std::to_string(copies_), "-o", "collate=false"});
  const QPageSize size = device_->layout.pageSize();
  std::string media = size.key().toStdString();
  if (size.id() == QPageSize::Custom) {
    const QSizeF s = size.size(QPageSize::Millimeter);
    // For example, 100 × 150 mm gives "Custom.100x150mm" after rounding to hundredths of a
    // millimetre, as formatted by Mm.
    media = "Custom." + Mm(std::round(s.width() * 100) / 100) + "x" +
            Mm(std::round(s.height() * 100) / 100) + "mm";
  }
  out.insert(out.end(), {"-o", "media=" + media});
  if (duplex_ == 2) out.insert(out.end(), {"-o", "sides=two-sided-long-edge"});
  if (duplex_ == 3) out.insert(out.end(), {"-o", "sides=two-sided-short-edge"});
  if (duplex_ == 4) out.insert(out.end(), {"-o", "sides=one-sided"});
  return out;
}

void TqdrPrinter::BeginDoc() {
  // A queue that could not be opened prints nothing: say so instead of
  // returning as if the pages had gone out.
  if (!device_) throw core::Error("Printer selected is not valid");
  // No job is opened here; the first BeginPage does that, so a document without pages produces no
  // file and nothing is sent to the queue.
  printing_ = true;
}

void TqdrPrinter::StartJob() {
  auto job = std::make_unique<Job>();
  job->spool = !ToFile();
  if (job->spool) {
    QTemporaryFile tmp(QDir::tempPath() + "/qdr-print-XXXXXX.pdf");
    // The file must survive the QTemporaryFile object, because it is filled and submitted later;
    // FinishJob removes it.
    tmp.setAutoRemove(false);
    if (!tmp.open())
      throw core::Error("Cannot create a spool file in " + QDir::tempPath().toStdString());
    job->file = tmp.fileName().toStdString();
    job->spoolCleanup = std::make_unique<core::UnfinishedFile>(job->file);
  } else {
    job->file = FileName();
  }
  // A file printer with no file name set fails here, before anything is opened.
  if (job->file.empty()) throw core::Error("No output file for printer \"" + name_ + "\"");
  job->options = JobOptions();
  // The PDF device draws at the printer's resolution, matching the world transform set in
  // BeginPage.
  job->pdf = std::make_unique<TqdrPdfPaintDevice>(dpiX_);
  try {
    job->pdf->Open(job->file);
  } catch (...) {
    // A failed open removes the spool file, so a failed start leaves no temporary file behind.
    if (job->spool) QFile::remove(QString::fromStdString(job->file));
    throw core::Error("Cannot print to \"" + job->file + "\"");
  }
  job->pdf->Document().SetTitle(title_);
  job->pdf->Document().SetCreator("survey");
  // The job's own copy of the layout lets BeginPage detect a paper change between pages.
  job->layout = device_->layout;
  UsePageLayout(*job);
  // A painter that cannot begin discards the PDF and throws, and job_ is left unset.
  if (!job->painter.begin(job->pdf.get())) {
    job->pdf->Discard();
    if (job->spool) QFile::remove(QString::fromStdString(job->file));
    throw core::Error("Cannot print to \"" + job->file + "\"");
  }
  job_ = std::move(job);
}

void TqdrPrinter::UsePageLayout(Job& job) {
  const QRectF paper = job.layout.fullRect(QPageLayout::Point);
  job.pdf->SetPageSize(paper.width(), paper.height());
}

void TqdrPrinter::BeginPage() {
  // Pages outside a document, or on an unopened queue, are ignored, so EndPage then has no open
  // page to count.
  if (!device_ || !printing_) return;
  if (!job_) {
    StartJob();
  } else {
    job_->pdf->NewPage();
    // A page size change within the same job, such as a file printer or unchanged options, applies
    // to the new page only.
    if (!(job_->layout == device_->layout)) {
      job_->layout = device_->layout;
      UsePageLayout(*job_);
    }
  }
  // Drawing starts at the printable area's corner, as on the device.
  const QMarginsF m = job_->layout.margins(QPageLayout::Inch);
  // The margins are converted to device units; for example, a left border of 1/6 inch at 1200 dpi
  // shifts drawing 200 units right.
  job_->painter.setWorldTransform(QTransform::fromTranslate(m.left() * dpiX_, m.top() * dpiY_));
  job_->pageOpen = true;
  canvas_.SetPainter(&job_->painter);
}

bool TqdrPrinter::DrawPageOnWorker(std::function<void(QPainter&)> draw) {
  // False tells the caller to draw the page itself on the canvas.
  if (!job_ || !job_->pageOpen) return false;
  // The current transform is passed along, so work done on a worker keeps the printable-area
  // offset.
  job_->pdf->DrawPageOnWorker(std::move(draw), job_->painter.worldTransform());
  return true;
}

void TqdrPrinter::EndPage() {
  // The canvas loses its painter even when no page is open.
  canvas_.SetPainter(nullptr);
  if (!job_ || !job_->pageOpen) return;
  job_->pageOpen = false;
  // Each counted page is one that was begun inside a job.
  ++job_->pages;
}

void TqdrPrinter::FinishJob(bool submit) {
  // job_ is cleared before anything can throw, so a failure never leaves a half-closed job behind.
  std::unique_ptr<Job> job = std::move(job_);
  canvas_.SetPainter(nullptr);
  // The painter ends before the PDF is closed or discarded.
  const bool ended = job->painter.end();
  const QString file = QString::fromStdString(job->file);
  try {
    if (!submit) {
      // Abort and destruction come here: the output is dropped rather than left unfinished.
      job->pdf->Discard();  // no half-printed file
    } else {
      if (!ended) throw core::Error("Cannot print to \"" + job->file + "\"");
      job->pdf->Close();
      if (job->spool) Submit(job->file, job->options);
    }
  } catch (...) {
    job->pdf->Discard();
    // The spool file is removed on failure too; a user's output file is left to Discard.
    if (job->spool) QFile::remove(file);
    throw;
  }
  // lp has already finished reading the file, because Submit waited for it.
  if (job->spool) QFile::remove(file);
}

void TqdrPrinter::Submit(const std::string& file, const std::vector<std::string>& options) {
  QStringList args{"-d", QString::fromStdString(name_)};
  if (!title_.empty()) args << "-t" << QString::fromStdString(title_);
  for (const std::string& o : options) args << QString::fromStdString(o);
  // "--" ends the options, so a file name starting with a dash is not read as one.
  args << "--" << QString::fromStdString(file);
  QProcess lp;
  lp.start("lp", args);
  // lp gets 60 seconds; a timeout is reported like a failure.
  const bool done = lp.waitForFinished(60000);
  if (!done || lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
    std::string why = QString::fromLocal8Bit(lp.readAllStandardError()).trimmed().toStdString();
    // When lp prints no error text, the error text from QProcess, such as a failure to start, is
    // used instead.
    if (why.empty()) why = lp.errorString().toStdString();
    throw core::Error("Printer \"" + name_ + "\" did not take the document: " + why);
  }
}

void TqdrPrinter::EndDoc() {
  const bool wasPrinting = printing_;
  printing_ = false;
  // A fixed paper source lasts one document.
  bin_ = -1;
  // Nothing is submitted if BeginDoc never ran or no page was begun.
  if (wasPrinting && job_) FinishJob(true);
}

void TqdrPrinter::Abort() {
  printing_ = false;
  bin_ = -1;
  if (job_) FinishJob(false);
}

void TqdrPrinter::BeginRawDoc() {
  if (!device_) return;
  // Data from an earlier raw document is dropped.
  raw_.clear();
  rawOpen_ = true;
}

void TqdrPrinter::WriteRawData(const std::string& data) {
  if (rawOpen_) raw_ += data;
}

void TqdrPrinter::EndRawDoc() {
  if (!rawOpen_) return;
  rawOpen_ = false;
  const std::string data = std::move(raw_);
  raw_.clear();
  // A file printer, or one with a file name set, writes the raw bytes to the file instead of a
  // queue.
  if (!FileName().empty() || fileOnly_) {
    core::AtomicFile out(FileName());
    out.Write(data.data(), data.size());
    out.Commit();
    return;
  }
  QTemporaryFile tmp(QDir::tempPath() + "/qdr-raw-XXXXXX");
  const std::string failed = "Cannot create a spool file in " + QDir::tempPath().toStdString();
  // The temporary file keeps auto-removal, so it is deleted when tmp goes out of scope, after lp
  // has read it.
  if (!tmp.open()) throw core::Error(failed);
  // On the list a termination signal removes before anything is written.
  const core::UnfinishedFile cleanup(tmp.fileName().toStdString());
  // The data is flushed before lp reads the file by name; a short write throws.
  if (tmp.write(data.data(), static_cast<qint64>(data.size())) !=
          static_cast<qint64>(data.size()) ||
      !tmp.flush())
    throw core::Error(failed);
  // "-o raw" tells CUPS to pass the bytes to the device unfiltered.
  Submit(tmp.fileName().toStdString(), {"-o", "raw"});
}

// ---------------------------------------------------------------------------
// The virtual printer

TqdrVirtualPrinter::TqdrVirtualPrinter(const std::string& name) : TqdrCustomPrinter(name, "") {}

void TqdrVirtualPrinter::Initialize() {
  // Fixed values: this printer has no device to ask.
  dpiX_ = dpiY_ = 600;
  defPaper_ = paper_ = 9;
  defOrientation_ = orientation_ = TPrinterOrientation::poPortrait;
  defPaperWidth_ = paperWidth_ = 210;
  defPaperHeight_ = paperHeight_ = 297;
  leftMargin_ = topMargin_ = rightMargin_ = bottomMargin_ = 4;
  papers_ = {{report::Resources().Lookup("prCustom"), kCustomPaper}};
  // Every driver paper is offered, named as PaperName formats it.
  for (const report::TqdrPaperSize& p : report::DriverPaperSizes())
    papers_.push_back({PaperName(p.number), p.number});
  bins_ = {{report::Resources().Lookup("prDefault"), kAutoBin}};
  bin_ = -1;
  initialized_ = true;
}

void TqdrVirtualPrinter::SetViewParams(int paper, TPrinterOrientation orientation, double width,
                                       double height) {
  const report::TqdrPaperSize* known = nullptr;
  // The last table entry with a matching number is the one used.
  for (const report::TqdrPaperSize& p : report::DriverPaperSizes())
    if (p.number == paper) known = &p;
  if (known) {
    paper_ = paper;
    paperWidth_ = known->width;
    paperHeight_ = known->height;
    // Table sizes are portrait and are swapped for landscape; a custom width and height are kept
    // as given.
    if (orientation == TPrinterOrientation::poLandscape) std::swap(paperWidth_, paperHeight_);
  } else {
    paper_ = kCustomPaper;
    paperWidth_ = width;
    paperHeight_ = height;
  }
  orientation_ = orientation;
}

void TqdrVirtualPrinter::SetPrintParams(int paper, TPrinterOrientation orientation, int, int,
                                        int bin, double width, double height) {
  SetViewParams(paper, orientation, width, height);
  // The bin is stored as given, and copies and duplex are ignored.
  bin_ = bin;
}

// ---------------------------------------------------------------------------
// The printer list

TqdrPrinters::TqdrPrinters() {
  // Printers are created uninitialised; only SelectPrinter initialises one, so unused queues are
  // never queried for media.
  for (const QueueEntry& q : ListQueues()) {
    printers_.push_back(std::make_unique<TqdrPrinter>(q.name, q.location));
    names_.push_back(printers_.back()->Name());
  }
  hasPhysicalPrinters_ = !printers_.empty();
  // The virtual printer appears only when CUPS lists no queue.
  if (!hasPhysicalPrinters_) AddVirtualPrinter();
  // -1 selects the CUPS default queue, or the first printer.
  SelectPrinter(-1);
}

void TqdrPrinters::AddVirtualPrinter() {
  printers_.push_back(
      std::make_unique<TqdrVirtualPrinter>(report::Resources().Lookup("prVirtual")));
  names_.push_back(printers_.back()->Name());
}

void TqdrPrinters::Refresh() {
  const std::vector<QueueEntry> listed = ListQueues();
  std::vector<std::string> queues;
  for (const QueueEntry& q : listed) queues.push_back(q.name);
  const TqdrCustomPrinter* current = CurrentPrinter();
  std::vector<std::unique_ptr<TqdrCustomPrinter>> kept;
  for (auto& printer : printers_) {
    // File printers added by the program stay; queues stay while CUPS lists them.
    const bool virtualOne = dynamic_cast<TqdrVirtualPrinter*>(printer.get()) != nullptr;
    const auto* cups = dynamic_cast<TqdrPrinter*>(printer.get());
    const bool queue = cups && !cups->FileOnly();
    // File printers and other non-queue printers stay.
    bool listed = !virtualOne;
    if (queue) {
      listed = false;
      for (const std::string& q : queues) listed = listed || core::EqualsNoCase(q, printer->Name());
    }
    (listed ? kept : retired_).push_back(std::move(printer));
  }
  printers_ = std::move(kept);
  names_.clear();
  for (const auto& printer : printers_) names_.push_back(printer->Name());
  for (const QueueEntry& q : listed) {
    // Queues already kept are not added twice; names match without regard to case.
    if (IndexOfPrinter(q.name) >= 0) continue;
    printers_.push_back(std::make_unique<TqdrPrinter>(q.name, q.location));
    names_.push_back(printers_.back()->Name());
  }
  hasPhysicalPrinters_ = !queues.empty();
  if (!hasPhysicalPrinters_) AddVirtualPrinter();
  printerIndex_ = -1;
  // The selection follows the previous printer object; if it was dropped, or was the replaced
  // virtual printer, the default is selected again.
  for (size_t i = 0; i < printers_.size(); ++i)
    if (printers_[i].get() == current) printerIndex_ = static_cast<int>(i);
  if (printerIndex_ < 0) SelectPrinter(-1);
}

TqdrPrinters::~TqdrPrinters() = default;

TqdrCustomPrinter* TqdrPrinters::PrinterAt(int index) const {
  // Out-of-range indexes give null, so SelectPrinter leaves the selection unchanged.
  if (index < 0 || index >= PrinterCount()) return nullptr;
  return printers_[static_cast<size_t>(index)].get();
}

int TqdrPrinters::IndexOfPrinter(const std::string& name) const {
  for (size_t i = 0; i < names_.size(); ++i)
    if (core::EqualsNoCase(names_[i], name)) return static_cast<int>(i);
  return -1;
}

void TqdrPrinters::SelectPrinter(int index) {
  if (index == -1) {
    index = IndexOfPrinter(DefaultPrinterName());
    // CUPS may have no default destination: the first printer stands in.
    if (index == -1 && !printers_.empty()) index = 0;
  }
  TqdrCustomPrinter* printer = PrinterAt(index);
  if (!printer) return;
  printerIndex_ = index;
  // A printer whose queue has gone away stays uninitialised and may be retried on a later
  // selection.
  if (!printer->Initialized()) printer->Initialize();
}

std::string TqdrPrinters::DefaultPrinterName() const {
  // Without queues the first printer, the virtual one, is the default.
  if (!hasPhysicalPrinters_) return names_.empty() ? std::string() : names_.front();
  // CUPS is asked again on every call; an empty name means no queue is marked as default.
  for (const QueueEntry& q : ListQueues())
    if (q.isDefault) return q.name;
  return {};
}

int TqdrPrinters::AddPrinter(std::unique_ptr<TqdrCustomPrinter> printer) {
  // The name is read before the pointer is moved into the list.
  names_.push_back(printer->Name());
  printers_.push_back(std::move(printer));
  return PrinterCount() - 1;
}

TqdrPrinters& Printers() {
  // Lives until the program ends; never destroyed after the application object.
  static TqdrPrinters* list = new TqdrPrinters;
  return *list;
}

report::TqdrDefaultPaper CurrentDefaultPaper() {
  report::TqdrDefaultPaper paper;
  const TqdrCustomPrinter* p = Printers().CurrentPrinter();
  // With no initialised printer, a default-constructed paper is returned.
  if (!p || !p->Initialized()) return paper;
  paper.paperSize = p->DefPaper();
  paper.width = p->DefPaperWidth();
  paper.height = p->DefPaperHeight();
  paper.orientation = p->DefOrientation();
  return paper;
}

}  // namespace engine
