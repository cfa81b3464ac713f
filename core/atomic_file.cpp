// Temporary file beside the target, checked writes, rename on commit, and a
// termination-signal handler that removes unfinished temporary files.
#include "core/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <streambuf>

#include "core/error.h"
#include "core/unfinished_files.h"

namespace core {

namespace {

// Temporary names a termination signal removes. Fixed storage: the handler
// may only touch memory that needs no allocation.
constexpr int kSlots = 16;
struct Slot {
  std::atomic<bool> used{false};
  char path[PATH_MAX];
};
Slot gSlots[kSlots];
std::mutex gSlotsMutex;

extern "C" void RemoveTemporaryFiles(int sig) {
  RemoveUnfinishedFiles();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void InstallSignalCleanup() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
      struct sigaction old {};
      // A program with its own handler keeps it.
      if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
      struct sigaction act {};
      act.sa_handler = RemoveTemporaryFiles;
      sigemptyset(&act.sa_mask);
      ::sigaction(sig, &act, nullptr);
    }
  });
}

int Register(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  std::lock_guard<std::mutex> lock(gSlotsMutex);
  for (int i = 0; i < kSlots; ++i) {
    if (gSlots[i].used.load()) continue;
    std::memcpy(gSlots[i].path, path.c_str(), path.size() + 1);
    gSlots[i].used.store(true);
    return i;
  }
  return -1;
}

void Unregister(int slot) {
  if (slot < 0) return;
  std::lock_guard<std::mutex> lock(gSlotsMutex);
  gSlots[slot].used.store(false);
}

// Temporary names are ".NAME.part-PID-XXXXXX": the writer's process id lets a
// later run tell the leftovers of a killed writer from files being written.
constexpr char kPartMark[] = ".part-";

// PID when `name` is one of our temporary names, else 0.
long PartOwner(const char* name) {
  if (name[0] != '.') return 0;
  const size_t size = std::strlen(name);
  if (size < 1 + 1 + sizeof kPartMark - 1 + 1 + 1 + 6) return 0;
  const char* tail = name + size - 7;  // "-XXXXXX"
  if (tail[0] != '-') return 0;
  for (int i = 1; i <= 6; ++i)
    if (!std::isalnum(static_cast<unsigned char>(tail[i]))) return 0;
  const char* digits = tail;
  while (digits > name + 1 && std::isdigit(static_cast<unsigned char>(digits[-1]))) --digits;
  if (digits == tail || tail - digits > 9) return 0;
  const size_t mark = sizeof kPartMark - 1;
  if (digits - name < static_cast<std::ptrdiff_t>(1 + 1 + mark)) return 0;
  if (std::memcmp(digits - mark, kPartMark, mark) != 0) return 0;
  return std::strtol(digits, nullptr, 10);
}

// Removes, once per folder and process, the temporary files of writers that
// were killed before they could clean up: our name pattern, our own regular
// files, and no process of that id left.
void RemoveStaleTemporaryFiles(const std::string& folder) {
  static std::mutex mutex;
  static std::set<std::string> swept;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!swept.insert(folder).second) return;
  }
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int dirFd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const long pid = PartOwner(entry->d_name);
    if (pid <= 0 || pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    ::unlinkat(dirFd, entry->d_name, 0);
  }
  ::closedir(dir);
}

mode_t NewFileMode() {
  static const mode_t mode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

// Holds the termination signals back while a temporary file is created and
// registered: one arriving in between would leave the file behind.
class TerminationSignalsHeld {
 public:
  TerminationSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&held, sig);
    ::pthread_sigmask(SIG_BLOCK, &held, &saved_);
  }
  ~TerminationSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
  TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

std::string Reason(int error) {
  return std::strerror(error);
}

}  // namespace

// Buffers the stream and writes whole buffers to the descriptor, keeping the
// first error.
class AtomicFile::Buffer : public std::streambuf {
 public:
  explicit Buffer(AtomicFile& owner) : owner_(owner) { setp(data_, data_ + sizeof data_); }
  bool Flush() {
    const char* p = pbase();
    std::size_t left = static_cast<std::size_t>(pptr() - pbase());
    setp(data_, data_ + sizeof data_);
    if (owner_.error_) return false;
    while (left > 0) {
      const ssize_t n = ::write(owner_.fd_, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        owner_.error_ = n < 0 ? errno : ENOSPC;
        return false;
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    return true;
  }

 protected:
  int_type overflow(int_type c) override {
    if (!Flush()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  int sync() override { return Flush() ? 0 : -1; }

 private:
  AtomicFile& owner_;
  char data_[64 * 1024];
};

UnfinishedFile::UnfinishedFile(const std::string& path) {
  InstallSignalCleanup();
  slot_ = Register(path);
}

UnfinishedFile::~UnfinishedFile() {
  Unregister(slot_);
}

void RemoveUnfinishedFiles() {
  for (Slot& s : gSlots)
    if (s.used.load()) ::unlink(s.path);
}

AtomicFile::AtomicFile(const std::string& fileName) : fileName_(fileName) {
  InstallSignalCleanup();
  auto fail = [&](int error) {
    throw Error("Cannot create file \"" + fileName + "\". " + Reason(error));
  };
  struct stat st {};
  const bool exists = ::stat(fileName.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) fail(EISDIR);
  if (exists && !S_ISREG(st.st_mode)) {
    direct_ = true;  // a device or a pipe: nothing to rename
    fd_ = ::open(fileName.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) fail(errno);
  } else {
    // Writing beside a link's target keeps the link.
    targetName_ = fileName;
    if (char* real = ::realpath(fileName.c_str(), nullptr)) {
      targetName_ = real;
      std::free(real);
    }
    const size_t slash = targetName_.rfind('/');
    const size_t baseAt = slash == std::string::npos ? 0 : slash + 1;
    const std::string folder = targetName_.substr(0, baseAt);
    RemoveStaleTemporaryFiles(folder.empty() ? std::string(".") : folder);
    const std::string suffix = kPartMark + std::to_string(::getpid()) + "-XXXXXX";
    std::string base = targetName_.substr(baseAt);
    // A name near the folder's limit still gets a temporary name: its start,
    // cut between characters, is enough to be unique with the suffix.
    if (const size_t room = NAME_MAX - 1 - suffix.size(); base.size() > room) {
      size_t cut = room;
      while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
      base.resize(cut);
    }
    std::string pattern = folder + "." + base + suffix;
    int error = 0;
    {
      const TerminationSignalsHeld held;
      fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
      if (fd_ >= 0)
        slot_ = Register(pattern);
      else
        error = errno;
    }
    if (fd_ < 0) fail(error);
    tempName_ = pattern;
    ::fchmod(fd_, exists ? (st.st_mode & 07777) : NewFileMode());
  }
  buffer_ = std::make_unique<Buffer>(*this);
  stream_ = std::make_unique<std::ostream>(buffer_.get());
}

AtomicFile::~AtomicFile() {
  Discard();
}

bool AtomicFile::Write(const void* data, std::size_t size) {
  stream_->write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return error_ == 0 && stream_->good();
}

void AtomicFile::FailCommit(int error) {
  Discard();  // callers read errno before this
  throw Error("Cannot write file \"" + fileName_ + "\". " + Reason(error));
}

void AtomicFile::Commit() {
  if (fd_ < 0) FailCommit(EBADF);
  stream_->flush();
  if (error_) FailCommit(error_);
  if (!direct_ && ::fsync(fd_) != 0) FailCommit(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) FailCommit(errno);
  if (!direct_ && ::rename(tempName_.c_str(), targetName_.c_str()) != 0) FailCommit(errno);
  Unregister(slot_);
  slot_ = -1;
  tempName_.clear();
}

void AtomicFile::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!tempName_.empty()) ::unlink(tempName_.c_str());
  tempName_.clear();
  Unregister(slot_);
  slot_ = -1;
}

}  // namespace core
