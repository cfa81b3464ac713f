// Writes a file so that its final name only ever holds a complete file: the
// bytes go to a temporary file in the same folder, every write is checked and
// the temporary file replaces the final name on Commit. A failure, a missing
// Commit or a termination signal leaves no file behind.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>

namespace core {

class AtomicFile {
 public:
  // Creates the temporary file; throws Error ("Cannot create file ...") with
  // the system's reason. A name that is a device or a pipe is written directly.
  explicit AtomicFile(const std::string& fileName);
  ~AtomicFile();  // discards unless committed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  const std::string& FileName() const { return fileName_; }
  // The name to hand a writer that opens the file by name itself (a library
  // that takes a path): the temporary file, or the file itself when it is a
  // device. Such a writer's own close must be checked before Commit.
  const std::string& WritePath() const { return direct_ ? fileName_ : tempName_; }
  std::ostream& Stream() { return *stream_; }
  // False once any write failed; the failure is reported by Commit.
  bool Write(const void* data, std::size_t size);
  // Flushes, syncs and renames into place; throws Error ("Cannot write file
  // ...") with the system's reason and removes the temporary file on failure.
  void Commit();
  // Removes the temporary file; the final name is left as it was.
  void Discard();

 private:
  class Buffer;
  [[noreturn]] void FailCommit(int error);

  std::string fileName_;    // as given, for messages
  std::string targetName_;  // what the temporary file replaces
  std::string tempName_;
  int fd_ = -1;
  int error_ = 0;  // errno of the first failed write
  bool direct_ = false;
  int slot_ = -1;  // entry in the list a termination signal cleans up
  std::unique_ptr<Buffer> buffer_;
  std::unique_ptr<std::ostream> stream_;
};

// Writes the file through an AtomicFile: write fills the stream, then commit.
template <class Fn>
void WriteFileAtomically(const std::string& fileName, Fn&& write) {
  AtomicFile file(fileName);
  write(file.Stream());
  file.Commit();
}

}  // namespace core
