// The temporary files of unfinished AtomicFiles, for the ways out of the
// process that run no destructors (a termination signal, std::terminate).
#pragma once

#include <string>

namespace core {

// Puts a temporary file that is not an AtomicFile (a spool file handed to
// another program by name) on the list a termination signal removes, for as
// long as this object lives.
class UnfinishedFile {
 public:
  explicit UnfinishedFile(const std::string& path);
  ~UnfinishedFile();
  UnfinishedFile(const UnfinishedFile&) = delete;
  UnfinishedFile& operator=(const UnfinishedFile&) = delete;

 private:
  int slot_;
};

// Removes every temporary file of an AtomicFile not yet committed or
// discarded. Async-signal-safe.
void RemoveUnfinishedFiles();

}  // namespace core
