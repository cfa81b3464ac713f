// The survey design template the designer tests open, and reading a file whole.
#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/db/db_session.h"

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
