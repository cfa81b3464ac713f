// Reads an exported file back with Python's readers (openpyxl for XLSX, the
// csv module for CSV) through read_export.py, as JSON.
#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <string>

// Null when the reader failed; the failure is added to the test.
inline QJsonObject ReadExport(const QString& kind, const std::string& path,
                              const QString& encoding = QString()) {
  QProcess p;
  QStringList args{QString::fromUtf8(SURVEY_SOURCE_DIR) + "/tests/grid/read_export.py", kind,
                   QString::fromStdString(path)};
  if (!encoding.isEmpty()) args << encoding;
  p.start("/usr/bin/python3", args);  // Debian's python3-openpyxl
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    ADD_FAILURE() << "read_export.py failed: " << p.readAllStandardError().toStdString();
    return {};
  }
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// The cells of sheet `sheet` as rows of JSON values (null for an empty cell).
inline QJsonArray SheetRows(const QJsonObject& book, int sheet = 0) {
  return book["sheets"].toArray()[sheet].toObject()["rows"].toArray();
}

// What a cell read back from a workbook shows: its text, its number in its
// pattern (general, or "0", "0.00", "#,##0.00" and the like), its date as yyyy.mm.dd; empty for no
// cell.
inline QString ShownText(const QJsonValue& cell) {
  if (cell.isNull()) return QString();
  const QJsonObject c = cell.toObject();
  const QString kind = c["t"].toString();
  if (kind == "d")
    return QDateTime::fromString(c["v"].toString(), Qt::ISODate).toString("yyyy.MM.dd");
  if (kind == "n") {
    const double v = c["v"].toDouble();
    const QString format = c["f"].toString();
    if (format == "General") return QString::number(v, 'g', 15);
    // Patterns such as 0, 0.00, #,##0.00: decimals after the point, groups of three.
    const int point = format.indexOf('.');
    QString s = QString::number(v, 'f', point < 0 ? 0 : format.size() - point - 1);
    if (format.contains(',')) {
      const int digitsEnd = s.contains('.') ? s.indexOf('.') : s.size();
      for (int at = digitsEnd - 3; at > (s.startsWith('-') ? 1 : 0); at -= 3) s.insert(at, ',');
    }
    return s;
  }
  return c["v"].toString();
}
