// Message helpers and the detail message dialog.
#include "app/messages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "app/his_globals.h"
#include "app/message_boxes.h"
#include "app/message_dialog.h"
#include "preview/chinese_ui.h"
#include "recording_ui.h"

// Each case pins where the short text comes from: the text between a colon and the first star,
// with the blank after the colon kept (" table missing"). With no colon it is everything before
// the star. A colon found only after the star gives "". With no star the whole message comes back,
// and a leading star gives "".
TEST(DetailShortText, Table) {
  struct Case {
    const char* name;
    const char* message;
    const char* shortText;
  } cases[] = {
      {"colon before star", "Error: table missing*select ...", " table missing"},
      {"no colon", "connect failed*details", "connect failed"},
      {"colon after star", "failed*at 10:30", ""},
      {"no star", "plain: message", "plain: message"},
      {"star first", "*rest", ""},
  };
  // Streaming the case name means a failure says which row broke.
  for (const Case& c : cases) EXPECT_EQ(app::DetailShortText(c.message), c.shortText) << c.name;
}

// Each recorded detail reads as caption|short text|message CRLF detail. An empty caption becomes
// kAppTitle, and "a:b*c" shortens to "b". The second call has no star, so its short text is the
// whole message, and the empty detail still leaves the CRLF after it.
TEST(ShowDetailMessage, DetailHoldsTheWholeMessageAndCaptionDefaults) {
  RecordingUi ui;
  app::ShowDetailMessage("", "a:b*c", "more");
  app::ShowDetailMessage("打印设置", "获取打印设备时出错!", "");
  ASSERT_EQ(ui.details.size(), 2u);
  EXPECT_EQ(ui.details[0], std::string(app::kAppTitle) + "|b|a:b*c\r\nmore");
  EXPECT_EQ(ui.details[1], "打印设置|获取打印设备时出错!|获取打印设备时出错!\r\n");
}

// The real box: a one-word message must not cut the caption in the title bar,
// and with the Chinese texts installed its button reads 确定.
TEST(MessageBoxes, QtBoxKeepsItsCaptionAndSpeaksChinese) {
  // The failure text names the package to install, because without the translations the button and
  // calendar checks below cannot pass.
  ASSERT_TRUE(preview::InstallChineseUi(*QCoreApplication::instance()))
      << "Qt's Chinese translations (qt6-translations-l10n) are not installed";
  app::InstallWindowMessageUi();
  // The window message UI is installed and then the message UI is set to nullptr before the box is
  // shown.
  app::SetMessageUi(nullptr);
  int width = 0;
  QString title, button;
  // ShowErrorBox blocks in the modal box's event loop. This zero-delay timer runs inside that
  // loop, reads the box and closes it with done(0) so the call returns. If no modal box is active,
  // the values stay empty and the expectations below fail.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    width = box->width();
    title = box->windowTitle();
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) button = ok->text();
    box->done(0);
  });
  app::ShowErrorBox("错");
  EXPECT_EQ(title.toStdString(), app::kAppTitle);
  // The box must be at least 100 pixels wider than the caption's advance in the application font,
  // so a one-character message cannot narrow it until the title is cut.
  EXPECT_GE(width, QFontMetrics(QApplication::font()).horizontalAdvance(title) + 100);
  EXPECT_EQ(button.toStdString(), "确定");
  // The default QLocale must also be Chinese: month 1 is January and day 1 is Monday.
  EXPECT_EQ(QLocale().monthName(1).toStdString(), "一月") << "calendar names";
  EXPECT_EQ(QLocale().dayName(1).toStdString(), "星期一");
}

TEST(MessageBoxes, KindsAndCaptions) {
  RecordingUi ui;
  // Kind 0 gives a warning, 2 gives information, and 7 is expected to give no icon.
  app::ShowMessageBox("w", 0);
  app::ShowErrorBox("e");
  app::ShowMessageBox("i", 2);
  app::ShowMessageBox("n", 7);
  // Only one Yes is queued, so the first ConfirmBox returns true, and the second finds none left
  // and is expected to return false.
  ui.answers = {app::MessageAnswer::Yes};
  EXPECT_TRUE(app::ConfirmBox("q?", "退出系统"));
  EXPECT_FALSE(app::ConfirmBox("q?", "退出系统"));
  // The six boxes are the four plain boxes followed by the two confirmations.
  ASSERT_EQ(ui.boxes.size(), 6u);
  EXPECT_EQ(ui.boxes[0].icon, app::MessageIcon::Warning);
  EXPECT_EQ(ui.boxes[1].icon, app::MessageIcon::Error);
  EXPECT_EQ(ui.boxes[2].icon, app::MessageIcon::Information);
  EXPECT_EQ(ui.boxes[3].icon, app::MessageIcon::None);
  EXPECT_EQ(ui.boxes[1].caption, app::kAppTitle);
  EXPECT_EQ(ui.boxes[4].caption, "退出系统");
  // A confirmation defaults to No and carries the caption it was given, not the application title.
  EXPECT_TRUE(ui.boxes[4].defaultNo);
  EXPECT_EQ(ui.boxes[4].icon, app::MessageIcon::Question);
}

// The dialog opens collapsed at kWidth with Panel1 hidden. Each click on BtnDetails toggles
// between the collapsed and expanded heights and flips the arrow text. A remark already typed
// survives expanding, while a blank remark gets the prompt 建议： on expanding.
TEST(TfrmMessage, ExpandsKeepsRemarkAndClosesOnEscape) {
  app::TfrmMessage dialog;
  dialog.SetTexts("short", "detail line 1\r\nline 2");
  dialog.show();
  EXPECT_EQ(dialog.height(), app::TfrmMessage::kCollapsedHeight);
  EXPECT_EQ(dialog.width(), app::TfrmMessage::kWidth);
  EXPECT_FALSE(dialog.Panel1()->isVisible());
  dialog.MnoUser()->setPlainText("already typed");
  QTest::mouseClick(dialog.BtnDetails(), Qt::LeftButton);
  EXPECT_EQ(dialog.height(), app::TfrmMessage::kExpandedHeight);
  EXPECT_TRUE(dialog.Panel1()->isVisible());
  EXPECT_EQ(dialog.BtnDetails()->text().toStdString(), "<<<详细情况");
  EXPECT_EQ(dialog.MnoUser()->toPlainText().toStdString(), "already typed");
  QTest::mouseClick(dialog.BtnDetails(), Qt::LeftButton);
  EXPECT_EQ(dialog.height(), app::TfrmMessage::kCollapsedHeight);
  EXPECT_EQ(dialog.BtnDetails()->text().toStdString(), "详细情况>>>");
  dialog.MnoUser()->clear();
  QTest::mouseClick(dialog.BtnDetails(), Qt::LeftButton);
  EXPECT_EQ(dialog.MnoUser()->toPlainText().toStdString(), "建议：") << "a blank remark gets the prompt";
  QTest::keyClick(&dialog, Qt::Key_Escape);
  // Escape closes the dialog as Accepted, not with QDialog's usual Rejected.
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
}

// Reads a binary PGM (P5) as written by pdftoppm -gray.
struct Gray {
  // Pixels are one byte each, row-major, width bytes per row.
  int width = 0, height = 0;
  QByteArray pixels;
  // A byte below 128 counts as ink, so dark text on a white page is found. x and y are not
  // bounds-checked and must lie inside the image.
  bool Ink(int x, int y) const { return static_cast<unsigned char>(pixels[y * width + x]) < 128; }
  bool RowHasInk(int y) const {
    for (int x = 0; x < width; ++x)
      if (Ink(x, y)) return true;
    return false;
  }
};

// The header is read as four whitespace-separated tokens: magic, width, height and maximum value.
// Pixel data starts one byte after the last token. An unreadable file, a magic other than P5, or
// too few pixel bytes all give a Gray of width 0, which the caller tests.
Gray ReadPgm(const QString& path) {
  QFile f(path);
  Gray g;
  if (!f.open(QIODevice::ReadOnly)) return g;
  QByteArray all = f.readAll();
  QList<QByteArray> head;
  int pos = 0;
  while (head.size() < 4 && pos < all.size()) {
    while (pos < all.size() && isspace(static_cast<unsigned char>(all[pos]))) ++pos;
    int start = pos;
    while (pos < all.size() && !isspace(static_cast<unsigned char>(all[pos]))) ++pos;
    head << all.mid(start, pos - start);
  }
  if (head.size() < 4 || head[0] != "P5") return g;
  g.width = head[1].toInt();
  g.height = head[2].toInt();
  // The +1 skips the single whitespace byte that ends the header.
  g.pixels = all.mid(pos + 1);
  // For example, a 425 x 425 page needs 180625 bytes, and anything shorter is rejected whole.
  if (g.pixels.size() < g.width * g.height) g = Gray();
  return g;
}

// Prints the detail text through the real CUPS queue and looks at the PDF
// that comes out: a 15 x 15 cm page with one text line at each line position.
TEST(TfrmMessage, PrintsTheDetailLinesThroughCups) {
  const char* queue = std::getenv("SURVEY_TEST_CUPS_QUEUE");
  if (!queue || !*queue) GTEST_SKIP() << "SURVEY_TEST_CUPS_QUEUE is not set (./test starts CUPS)";
  QPrinterInfo info = QPrinterInfo::printerInfo(queue);
  ASSERT_FALSE(info.isNull()) << "queue " << queue << " not listed";
  // The millisecond timestamp makes the job name unique, so the PDF can be picked out by name
  // among files left by earlier runs.
  QString job = QString("detail-%1").arg(QDateTime::currentMSecsSinceEpoch());
  app::TfrmMessage dialog;
  dialog.SetTexts("x", "第一行 first line\r\n第二行 second line");
  QPrinter printer(info, QPrinter::HighResolution);
  dialog.PrintDetails(&printer, job);
  // The printer's resolution is used to convert printer pixels into the 72 dpi raster below.
  const double dpi = printer.resolution();

  QStringList dirs;
  if (const char* out = std::getenv("SURVEY_TEST_CUPS_OUT")) dirs << QString::fromUtf8(out);
  // The environment override is searched first, then the two usual cups-pdf output places.
  dirs << QDir::homePath() + "/PDF" << "/var/spool/cups-pdf/ANONYMOUS";
  // cups-pdf writes the file in place: it is complete once its trailer ends it.
  auto complete = [](const QFileInfo& f) {
    QFile file(f.absoluteFilePath());
    // Files under 5 bytes count as incomplete. Otherwise only the last 32 bytes are searched for
    // the trailer.
    if (!file.open(QIODevice::ReadOnly) || file.size() < 5) return false;
    file.seek(std::max<qint64>(0, file.size() - 32));
    return file.readAll().contains("%%EOF");
  };
  QString pdf;
  QElapsedTimer timer;
  timer.start();
  // The search polls every 100 ms for up to 60 s. If several complete files match, the last one
  // seen wins.
  while (pdf.isEmpty() && timer.elapsed() < 60000) {
    for (const QString& d : dirs)
      for (const QFileInfo& f : QDir(d).entryInfoList({"*" + job + "*.pdf"}, QDir::Files))
        if (complete(f)) pdf = f.absoluteFilePath();
    if (pdf.isEmpty()) QThread::msleep(100);
  }
  ASSERT_FALSE(pdf.isEmpty()) << "no complete PDF named after the job in "
                              << dirs.join(", ").toStdString();

  QProcess info2;
  info2.start("pdfinfo", {pdf});
  info2.waitForFinished(10000);
  QString meta = QString::fromUtf8(info2.readAllStandardOutput());
  EXPECT_TRUE(meta.contains(QRegularExpression("Pages:\\s+1\\b"))) << meta.toStdString();
  // 15 cm is 15 / 2.54 * 72 ≈ 425.2 points, so both sides must read 425 with any decimals.
  EXPECT_TRUE(meta.contains(QRegularExpression("Page size:\\s+425(\\.\\d+)? x 425"))) << meta.toStdString();

  QTemporaryDir tmp;
  QProcess raster;
  // At 72 dpi one raster pixel is one point. -singlefile writes page.pgm with no page-number
  // suffix.
  raster.start("pdftoppm", {"-r", "72", "-gray", "-singlefile", pdf, tmp.filePath("page")});
  raster.waitForFinished(30000);
  Gray page = ReadPgm(tmp.filePath("page.pgm"));
  ASSERT_GT(page.width, 0) << "pdftoppm gave no page";
  // The PDF is deleted once read, so later runs cannot match it.
  QFile::remove(pdf);
  // Line i starts at y = 100 + 150 i printer pixels; 11 points are about 15 pixels at 72 dpi.
  const int top1 = static_cast<int>(100 * 72 / dpi), top2 = static_cast<int>(250 * 72 / dpi);
  // Stopping at top1 - 1 leaves one row of slack for that truncation.
  for (int y = 0; y < top1 - 1; ++y) EXPECT_FALSE(page.RowHasInk(y)) << "ink above the first line at " << y;
  auto bandHasInk = [&](int top) {
    // A band of 16 rows covers an 11-point line, about 15 pixels, starting at its top.
    for (int y = top; y < top + 16 && y < page.height; ++y)
      if (page.RowHasInk(y)) return true;
    return false;
  };
  EXPECT_TRUE(bandHasInk(top1)) << "first line missing at " << top1;
  EXPECT_TRUE(bandHasInk(top2)) << "second line missing at " << top2;
  // Beyond a 20-row margin below the second line the page must be blank, so nothing extra was
  // printed.
  for (int y = top2 + 20; y < page.height; ++y) EXPECT_FALSE(page.RowHasInk(y)) << "ink below the text at " << y;
}
