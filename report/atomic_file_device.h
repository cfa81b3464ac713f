// A write-only QIODevice over core::AtomicFile, so Qt's writers (PDF, images)
// get the same temporary-file-and-rename output as our own writers.
#pragma once

#include <QIODevice>
#include <string>

#include "core/atomic_file.h"

namespace report {

class AtomicFileDevice : public QIODevice {
 public:
  // Opens for writing; throws core::Error when the file cannot be created.
  explicit AtomicFileDevice(const std::string& fileName);
  ~AtomicFileDevice() override;

  const std::string& FileName() const { return file_.FileName(); }
  bool isSequential() const override { return true; }
  // Throws core::Error naming the file and the system's reason.
  void Commit();
  void Discard();

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override;

 private:
  core::AtomicFile file_;
};

}  // namespace report
