// Qt device over the atomic file writer.
#include "report/atomic_file_device.h"

namespace report {

AtomicFileDevice::AtomicFileDevice(const std::string& fileName) : file_(fileName) {
  // Unbuffered, so each write Qt makes goes straight to file_.Write, and a failed write reports -1
  // to the writer.
  open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

AtomicFileDevice::~AtomicFileDevice() = default;

qint64 AtomicFileDevice::writeData(const char* data, qint64 size) {
  return file_.Write(data, static_cast<std::size_t>(size)) ? size : -1;
}

void AtomicFileDevice::Commit() {
  // Closes the device first, so no write reaches the file once it is committed or discarded.
  close();
  file_.Commit();
}

void AtomicFileDevice::Discard() {
  close();
  file_.Discard();
}

}  // namespace report
