// make_demo_db DBFILE DATADIR [INIFILE [PATIENTS]]: creates the demo database
// when DBFILE does not exist (PATIENTS generated admissions, 3000 by default)
// and the settings file when INIFILE does not exist. Existing files are left
// untouched; a settings file written beside an existing database points at it.
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "tools/demo_db/demo_database.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: make_demo_db DBFILE DATADIR [INIFILE [PATIENTS]]\n");
    return 2;
  }
  QCoreApplication application(argc, argv);
  try {
    const QString db = QString::fromUtf8(argv[1]);
    if (QFileInfo::exists(db)) {
      std::printf("Keeping the existing database %s\n", argv[1]);
    } else {
      const int patients = argc == 5 ? std::atoi(argv[4]) : tools::kDemoPatients;
      tools::BuildDemoDatabaseFromDir(argv[1], argv[2],
                                      patients > 0 ? patients : tools::kDemoPatients);
      std::printf("Demo database created: %s (login CHIEF, password chief)\n", argv[1]);
    }
    if (argc >= 4 && !QFileInfo::exists(QString::fromUtf8(argv[3]))) {
      tools::WriteDemoSettings(argv[3], QFileInfo(db).fileName().toStdString());
      std::printf("Settings written: %s\n", argv[3]);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_demo_db: %s\n", e.what());
    return 1;
  }
  return 0;
}
