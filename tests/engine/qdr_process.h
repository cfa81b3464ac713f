// Runs the qdr tool as a user would: a separate process, offscreen, with its
// exit status and its messages.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <functional>
#include <string>

namespace enginetest {

struct QdrResult {
  int code = -1;         // exit status; -1 when it did not end by itself
  bool crashed = false;  // ended by a signal
  std::string out, err;
};

// `inChild` runs in the child before qdr starts (limits, signal settings).
inline QdrResult RunQdr(const QStringList& args, const std::function<void()>& inChild = {}) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  if (inChild) p.setChildProcessModifier(inChild);
  p.start(QString::fromUtf8(QDR_PATH), args);
  QdrResult r;
  if (!p.waitForFinished(120000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.crashed = p.exitStatus() == QProcess::CrashExit;
  r.code = r.crashed ? -1 : p.exitCode();
  r.out = QString::fromUtf8(p.readAllStandardOutput()).toStdString();
  r.err = QString::fromUtf8(p.readAllStandardError()).toStdString();
  return r;
}

// The text of a PDF as pdftotext reads it, blanks and line breaks simplified.
inline std::string PdfText(const std::string& pdf) {
  QProcess p;
  p.start("pdftotext", {QString::fromStdString(pdf), "-"});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput()).simplified().toStdString();
}

}  // namespace enginetest
