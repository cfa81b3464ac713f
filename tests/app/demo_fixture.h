// A fresh demo database file per test, with the settings pointing at it.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <string>

#include "app/data_module.h"
#include "app/his_globals.h"
#include "app/password.h"
#include "platform/db/db_query.h"
#include "platform/settings/ini_settings.h"
#include "tools/demo_db/demo_database.h"

class DemoDatabaseTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // A settings store of this test's own: what one test remembers for the
    // clerk never reaches the next one, nor the user running the tests.
    QStandardPaths::setTestModeEnabled(false);
    (void)OriginalConfigHome();
    qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toUtf8());
    dbPath_ = dir_.filePath("VLK.db").toStdString();
    QFile::remove(QString::fromStdString(dbPath_));  // a case run again starts afresh
    tools::BuildDemoDatabaseFromDir(dbPath_, std::string(SURVEY_SOURCE_DIR) + "/data");
    app::HisGlobals& g = app::Globals();
    g = app::HisGlobals();
    g.SystemNumber = "3";
    app::ApplyDateFormats();
    g.ExeDir = dir_.path().toStdString() + "/";
    g.Connection.DatabaseName = dbPath_;
    app::SetRegistry(platform::IniSettings::FromText(
        "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\nHNAME=" + app::EncodePassword("测试医院") +
        "\n[SOFTWARE\\Nordvane\\VELK300]\nHospitalID=350100001\n"));
    app::DataModule().DBHis.Close();
  }
  void TearDown() override {
    qputenv("XDG_CONFIG_HOME", OriginalConfigHome());
    app::DataModule().DBHis.Close();
    if (app::Globals().TerminateRequested) ClearPendingQuit();
  }

  // A terminate asked for outside an event loop leaves the thread's quit flag
  // set, so the next test's modal window would return at once; an application
  // loop run to its end clears it.
  static void ClearPendingQuit() {
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
  }

  // Runs a statement on the demo file through a second connection.
  void Exec(const std::string& sql) {
    platform::DbSession s("Fixture");
    s.SetParam("DATABASE NAME", dbPath_);
    s.Open();
    s.Run(sql);
  }

  // The folder the tests started with (SetUp may run again inside a test).
  static const QByteArray& OriginalConfigHome() {
    static const QByteArray original = qgetenv("XDG_CONFIG_HOME");
    return original;
  }

  QTemporaryDir dir_;
  std::string dbPath_;
};
