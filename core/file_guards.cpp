// Bounded reading of input files and the output-is-an-input check.
#include "core/file_guards.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/error.h"

namespace core {

namespace {

// Wraps a file name in double quotes for messages; nothing inside the name is escaped.
std::string Quoted(const std::string& name) {
  return "\"" + name + "\"";
}

// Gives a limit in whole gigabytes only when it is an exact multiple of 2^30, otherwise in
// megabytes rounded down: 2 << 30 gives "2 GB", 16 << 20 gives "16 MB".
std::string SizeText(std::uintmax_t bytes) {
  if (bytes >= (std::uintmax_t{1} << 30) && bytes % (std::uintmax_t{1} << 30) == 0)
    return std::to_string(bytes >> 30) + " GB";
  return std::to_string(bytes >> 20) + " MB";
}

// The message reads `what`, the quoted name, then the problem, e.g. Template "a.xml" is not a
// regular file.
[[noreturn]] void Refuse(const std::string& name, const char* what, const std::string& problem) {
  throw Error(std::string(what) + " " + Quoted(name) + " " + problem);
}

// CheckInputFile and ReadInputFile both use this, one after a stat of the path, the other after an
// fstat of the open descriptor. The regular-file test comes first, so a device or pipe is refused
// before its size is looked at.
void CheckStat(const std::string& name, const struct stat& st, std::uintmax_t maxBytes,
               const char* what) {
  if (!S_ISREG(st.st_mode)) Refuse(name, what, "is not a regular file");
  if (static_cast<std::uintmax_t>(st.st_size) > maxBytes)
    Refuse(name, what, "is larger than " + SizeText(maxBytes));
}

// The first bytes of a regular file; empty when it cannot be read.
std::string Head(const std::string& name, size_t bytes) {
  // One read of at most `bytes`, with no loop for short reads. Fewer bytes only make the content
  // tests below less likely to match.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::string head(bytes, '\0');
  ssize_t n;
  do {
    n = ::read(fd, head.data(), bytes);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  // A read error (-1) or an empty file gives an empty head, which neither content test accepts.
  head.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return head;
}

bool IsSqliteDatabase(std::string_view head) {
  static constexpr char kMagic[] = "SQLite format 3";  // and its NUL: 16 bytes
  // sizeof includes the terminating NUL, so the head must hold at least 16 bytes and the 16th must
  // be zero.
  return head.size() >= sizeof kMagic && std::memcmp(head.data(), kMagic, sizeof kMagic) == 0;
}

void SkipBlanks(std::string_view& s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' ||
                        s.front() == '\n'))
    s.remove_prefix(1);
}

// A template's top element is the report: <?xml ...?> and blanks may precede it.
bool IsReportTemplate(std::string_view head) {
  // These three leading bytes are dropped when present, before blanks are skipped.
  if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
  SkipBlanks(head);
  if (head.substr(0, 5) == "<?xml") {
    const size_t end = head.find("?>");
    // A declaration whose "?>" does not appear within the head rejects the file.
    if (end == std::string_view::npos) return false;
    head.remove_prefix(end + 2);
    SkipBlanks(head);
  }
  static constexpr std::string_view kRoot = "<TqdrReport";
  if (head.substr(0, kRoot.size()) != kRoot) return false;
  head.remove_prefix(kRoot.size());
  // The root name must be followed by a blank, '>' or '/', so a longer element name that starts
  // with the same letters does not match. A head that ends right after the name fails too.
  return !head.empty() && (head.front() == ' ' || head.front() == '>' || head.front() == '/' ||
                           head.front() == '\t' || head.front() == '\r' || head.front() == '\n');
}

// Tests one flag bit. kAll (3) contains both kDatabase (1) and kTemplate (2).
bool Has(OutputKinds set, OutputKinds kind) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(kind)) != 0;
}

}  // namespace

void CheckInputFile(const std::string& name, std::uintmax_t maxBytes, const char* what) {
  struct stat st {};
  // stat follows links, so a link to a regular file passes. The failure text is strerror(errno).
  if (::stat(name.c_str(), &st) != 0)
    throw Error("Cannot open file " + Quoted(name) + ". " + std::strerror(errno));
  CheckStat(name, st, maxBytes, what);
}

std::string ReadInputFile(const std::string& name, std::uintmax_t maxBytes, const char* what) {
  // Non-blocking: opening a pipe must not wait for a writer before it is refused.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw Error("Cannot open file " + Quoted(name) + ". " + std::strerror(errno));
  // Closes the descriptor on return and on every throw below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    throw Error("Cannot open file " + Quoted(name) + ". " + std::strerror(errno));
  // The checks use the opened file's own fstat, not a second look at the path.
  CheckStat(name, st, maxBytes, what);
  // One byte beyond the size: a file that grew while read is seen to grow.
  const std::uintmax_t cap = maxBytes + 1;
  // The buffer starts at the reported size (capped at maxBytes) plus one byte. The spare byte lets
  // a file longer than its reported size show itself. A 10-byte file gets 11 bytes: the first read
  // returns 10, the next returns 0, and the text is cut to 10.
  std::string text(static_cast<size_t>(std::min<std::uintmax_t>(st.st_size, maxBytes) + 1), '\0');
  size_t got = 0;
  for (;;) {
    if (got == text.size()) {
      // When the buffer is full it doubles, up to maxBytes + 1. Reading stops once that many bytes
      // are in, because one byte past the limit is enough to refuse the file.
      if (got >= cap) break;
      text.resize(static_cast<size_t>(std::min<std::uintmax_t>(cap, text.size() * 2)));
    }
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    // An interrupted read is retried, not treated as an error.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Error("Cannot read file " + Quoted(name) + ". " + std::strerror(errno));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  text.resize(got);
  // Only a file that produced maxBytes + 1 bytes gets here. It gets the same message that
  // CheckStat gives for an oversized file.
  if (text.size() > maxBytes) Refuse(name, what, "is larger than " + SizeText(maxBytes));
  return text;
}

std::string OutputRefusal(const std::string& output, const std::vector<RunInput>& inputs,
                          OutputKinds refused) {
  struct stat out {};
  // An output that cannot be stat'ed, for example a missing one, is never refused.
  if (::stat(output.c_str(), &out) != 0) return {};  // nothing there yet: no input either
  for (const RunInput& input : inputs) {
    struct stat in {};
    // Inputs with an empty path or one that cannot be stat'ed are skipped, not refused.
    if (input.path.empty() || ::stat(input.path.c_str(), &in) != 0) continue;
    // The same device and inode mean the same file, even when it is reached by another path or
    // through a link.
    if (in.st_dev == out.st_dev && in.st_ino == out.st_ino)
      return "output " + Quoted(output) + " is " + input.what + " " + Quoted(input.path) +
             "; nothing written";
  }
  // Directories, devices and other non-regular outputs get only the identity comparison above.
  if (!S_ISREG(out.st_mode)) return {};
  // Both content tests look only at the start of the file, so 4096 bytes are read.
  const std::string head = Head(output, 4096);
  if (Has(refused, OutputKinds::kDatabase) && IsSqliteDatabase(head))
    return "output " + Quoted(output) + " is an existing database; nothing written";
  if (Has(refused, OutputKinds::kTemplate) && IsReportTemplate(head))
    return "output " + Quoted(output) + " is an existing report template; nothing written";
  return {};
}

}  // namespace core
