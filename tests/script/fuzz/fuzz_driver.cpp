// Stand-in for the libFuzzer runtime when the compiler has none: runs every
// file of a seed folder in name order, then mutations of them from a fixed
// random seed for a given number of seconds. An input that crashes or runs
// longer than kHangSeconds is saved to NAME-failing-input in the working
// folder and the file name is printed; run the target on that file's folder
// to repeat it.
// Usage: NAME CORPUS_DIR [SECONDS]
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

constexpr unsigned kHangSeconds = 20;

// The input under test and where it goes when it fails; the signal handler
// only uses what needs no allocation.
const std::string* gCurrent = nullptr;
char gSavePath[4096];

void Say(const char* text) {
  if (::write(2, text, std::strlen(text)) < 0) return;
}

extern "C" void SaveFailingInput(int sig) {
  if (gCurrent) {
    const int fd = ::open(gSavePath, O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd >= 0) {
      if (::write(fd, gCurrent->data(), gCurrent->size()) < 0) Say("cannot save the input\n");
      ::close(fd);
    }
    Say(sig == SIGALRM ? "\nfuzz: input ran too long; saved to "
                       : "\nfuzz: input crashed; saved to ");
    Say(gSavePath);
    Say("\n");
  }
  ::signal(sig, SIG_DFL);
  ::signal(SIGABRT, SIG_DFL);
  ::raise(sig == SIGALRM ? SIGABRT : sig);
}

// A stack overflow leaves no room on the stack for the handler: it runs on a
// stack of its own. Generous, since sanitizer builds use more per frame.
alignas(16) char gHandlerStack[256 * 1024];

void InstallHandlers() {
  stack_t alt{};
  alt.ss_sp = gHandlerStack;
  alt.ss_size = sizeof gHandlerStack;
  if (::sigaltstack(&alt, nullptr) != 0) Say("fuzz: no signal stack; an overflow saves nothing\n");
  struct sigaction action {};
  action.sa_handler = SaveFailingInput;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGALRM}) ::sigaction(sig, &action, nullptr);
}

void Feed(const std::string& s) {
  gCurrent = &s;
  ::alarm(kHangSeconds);
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  ::alarm(0);
  gCurrent = nullptr;
}

const char* const kPieces[] = {"begin",  "end",     ";",    ".",         "(",        ")",  "[",
                               "]",      ":=",      "'",    "{",         "(*",       "if", "then",
                               "else",   "case",    "of",   "for",       "to",       "do", "try",
                               "except", "finally", "var",  "procedure", "function", "<",  ">",
                               "..",     ",",       "uses", "#language", "$",        "1e", "@",
                               "\r\n",   "\0",      "</",   "/>",        "=\"",      "\"", "&#",
                               "-1",     "99999"};

std::string Mutate(std::string s, std::mt19937& rng, const std::vector<std::string>& seeds) {
  const int steps = 1 + static_cast<int>(rng() % 4);
  for (int k = 0; k < steps; ++k) {
    const size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
    switch (rng() % 6) {
      case 0:
        if (!s.empty() && at < s.size()) s[at] = static_cast<char>(rng());
        break;
      case 1:
        if (!s.empty() && at < s.size()) s.erase(at, 1 + rng() % 8);
        break;
      case 2: s.insert(at, kPieces[rng() % (sizeof kPieces / sizeof *kPieces)]); break;
      case 3: {
        const std::string& other = seeds[rng() % seeds.size()];
        if (!other.empty()) {
          size_t from = rng() % other.size();
          s.insert(at, other.substr(from, 1 + rng() % 40));
        }
        break;
      }
      case 4: s.insert(at, std::string(1 + rng() % 3000, "([("[rng() % 3])); break;
      default:
        if (at < s.size()) s.resize(at);
        break;
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR [SECONDS]\n", argv[0]);
    return 2;
  }
  const double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
    files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> seeds;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    seeds.push_back(ss.str());
  }
  const std::string name = std::filesystem::path(argv[0]).filename().string();
  const std::string save = (std::filesystem::current_path() / (name + "-failing-input")).string();
  std::snprintf(gSavePath, sizeof gSavePath, "%s", save.c_str());
  InstallHandlers();
  if (seeds.empty()) seeds.emplace_back("begin end.");
  for (const std::string& s : seeds) Feed(s);
  std::mt19937 rng(12345);
  const auto stop = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  long runs = 0;
  while (std::chrono::steady_clock::now() < stop) {
    Feed(Mutate(seeds[rng() % seeds.size()], rng, seeds));
    ++runs;
  }
  std::printf("%ld inputs run\n", runs);
  return 0;
}
