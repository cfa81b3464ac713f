// The survey design template the designer tests open, and reading a file whole.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <QString>
#include <QWidget>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/db/db_session.h"
#include "report/band.h"
#include "report/options.h"
#include "report/page.h"
#include "report/persistent.h"
#include "report/report.h"
#include "report/view.h"

namespace designer_test {

inline const std::string kSurveyTemplate =
    std::string(SURVEY_SOURCE_DIR) + "/data/医院出院病人调查表.qr3";

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A new SQLite file `db` filled by `statements`.
inline void MakeSqlite(const std::string& db, const std::vector<std::string>& statements) {
  std::ofstream(db).close();  // the session opens existing files only
  platform::DbSession s("Fill");
  s.SetParam("DATABASE NAME", db);
  s.Open();
  for (const std::string& sql : statements) s.Run(sql);
}

// A page with a two-row data band and one memo, Memo1, holding `text`;
// previews are not modal.
inline void BuildMemoReport(report::TqdrReport& rep, const std::string& text) {
  rep.PreviewOptions()->SetModal(false);
  rep.PreviewOptions()->SetMaximized(false);
  auto* page = new report::TqdrReportPage(&rep);
  page->SetName("Page1");
  auto* band = new report::TqdrMasterData(page);
  band->SetName("MasterData1");
  band->SetBounds(0, 20, 500, 60);
  band->SetRowCount(2);
  auto* memo = new report::TqdrMemoView(band);
  memo->SetName("Memo1");
  memo->SetBounds(10, 10, 200, 20);
  memo->Memo()->SetText(text);
}

// Types `typed` at the end of a text editor or a line edit, presses
// Ctrl+Space and takes the first name offered; the text afterwards.
template <class Edit>
QString CompleteAtEnd(Edit* edit, const QString& typed) {
  edit->setFocus();
  if constexpr (std::is_same_v<Edit, QLineEdit>)
    edit->end(false);
  else
    edit->moveCursor(QTextCursor::End);
  QTest::keyClicks(edit, typed);
  QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier);
  auto* completer = edit->template findChild<QCompleter*>("nameCompleter");
  EXPECT_NE(completer, nullptr);
  if (!completer) return QString();
  if (completer->popup()->isVisible()) QTest::keyClick(completer->popup(), Qt::Key_Return);
  if constexpr (std::is_same_v<Edit, QLineEdit>)
    return edit->text();
  else
    return edit->toPlainText();
}

// With SURVEY_RENDER_DIR set (runs under Xvfb for looking at the windows),
// saves a picture of the window as NAME.png there.
inline void SaveShot(QWidget* window, const char* name) {
  const char* dir = std::getenv("SURVEY_RENDER_DIR");
  if (!dir || !window) return;
  window->show();
  QApplication::processEvents();
  window->grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

}  // namespace designer_test
