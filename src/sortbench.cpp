// The entry point of sortbench: the command line, the process's signals and descriptors, the
// two files; the run itself is RunBenchmark (main.h).
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Array.h"
#include "MethodText.h"
#include "Seeds.h"
#include "main.h"
#include "version.h"

namespace {

constexpr char kUsageLine[] = "Usage: sortbench [--seed N] [--help | --version]\n";
constexpr char kShardUsageLine[] = "Usage: sortbench --seed N --shard K/N\n";

constexpr ConstText<1920> UsageText() {
  ConstText<1920> text = {};
  Append(&text,
         "Usage: sortbench [--seed N] [--shard K/N] [--help | --version]\n"
         "\n"
         "Runs the sorting experiments listed in in.txt in the current directory and writes one\n"
         "line per experiment to log.txt there, replacing an earlier log. in.txt starts with the\n"
         "line SortingInput.dat; every further line reads SIZE;ARRANGEMENT;PRINT;METHOD:\n"
         "  SIZE         1 to 2147483647\n"
         "  ARRANGEMENT  sor (sorted), ran (random), als (almost sorted), inv (inverted)\n"
         "  PRINT        pri (echo the array on standard output) or npr\n"
         "  METHOD       ");
  AppendMethodFamilies(&text);
  Append(&text,
         "\n"
         "\n"
         "  --seed N     draw the ran and als arrays from N (0 to 4294967295) and the line's\n"
         "               number: every line gets its own array, and the same N the same arrays\n"
         "               on every run. Without it they are drawn from the clock's second, so\n"
         "               lines run within one second sort the same array.\n"
         "  --shard K/N  run only the lines L (the header is line 1) with L mod N = K, each with\n"
         "               the array it gets in the whole run, and write shard.json beside the\n"
         "               log (shard, seed, script); needs --seed. sortbench-report show\n"
         "               merges the N logs.\n"
         "\n"
         "Other arguments are ignored; one that starts with - is named on standard error. While a\n"
         "run goes on in a directory, another one started there ends at once with status 1 and\n"
         "leaves its log alone. Exit status: 0 when the whole script ran, 1 when a file, the\n"
         "header or storage fails, 2 for a wrong --seed, 4 when a sort left its array unsorted.\n"
         "\n"
         "Full description: README.md at the top of the source tree; cmake --install puts a copy\n"
         "in PREFIX/share/doc/sortbench.\n");
  return text;
}

constexpr ConstText<1920> kUsage = UsageText();

bool ParseShard(const char* text, Shard* shard);

// Reads the command line. --help, -h and --version are answered (the first of them, wherever
// it stands) and a wrong --seed is refused, both without touching in.txt or log.txt; every
// other argument is ignored, so that callers that pass some keep working. Returns false when
// the run is to go on, with *seeds set.
bool ReadArguments(int argc, char** argv, SeedSource* seeds, Shard* shard, int* status) {
  const char* question = nullptr;
  const char* wrongSeed = nullptr;
  bool seedMissing = false;
  const char* shardText = nullptr;
  bool shardMissing = false;
  for (int k = 1; k < argc; ++k) {
    const char* argument = argv[k];
    const char* value = nullptr;
    if (std::strcmp(argument, "--shard") == 0) {
      if (k + 1 == argc) {
        shardMissing = true;
      } else {
        shardText = argv[++k];
      }
      continue;
    }
    if (std::strncmp(argument, "--shard=", 8) == 0) {
      shardText = argument + 8;
      continue;
    }
    if (std::strcmp(argument, "--seed") == 0) {
      if (k + 1 == argc) {
        seedMissing = true;
        continue;
      }
      value = argv[++k];
    } else if (std::strncmp(argument, "--seed=", 7) == 0) {
      value = argument + 7;
    } else if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0 ||
               std::strcmp(argument, "--version") == 0) {
      if (question == nullptr) {
        question = argument;
      }
      continue;
    } else {
      // Other arguments are ignored, but one that looks like an option is most likely a
      // mistyped one, and the run would then draw from the clock without a word.
      if (argument[0] == '-') {
        std::fprintf(stderr, "sortbench: unknown option \"%s\" ignored\n", argument);
      }
      continue;
    }
    // Given twice, the last one counts; a wrong one anywhere is refused.
    if (ParseSeed(value, &seeds->seed)) {
      seeds->given = true;
    } else if (wrongSeed == nullptr) {
      wrongSeed = value;
    }
  }
  if (question != nullptr) {
    if (std::strcmp(question, "--version") == 0) {
      std::printf("sortbench %s\n", SORTBENCH_VERSION);
    } else {
      std::fputs(kUsage.chars, stdout);
    }
    *status = std::fflush(stdout) == 0 ? kExitSuccess : kExitFailure;
    return true;
  }
  if (wrongSeed != nullptr || seedMissing) {
    if (wrongSeed != nullptr) {
      std::fprintf(stderr, "sortbench: --seed needs a number from 0 to 4294967295, not \"%s\"\n",
                   wrongSeed);
    } else {
      std::fprintf(stderr, "sortbench: --seed needs a number from 0 to 4294967295\n");
    }
    std::fputs(kUsageLine, stderr);
    *status = kExitUsage;
    return true;
  }
  if (shardText != nullptr || shardMissing) {
    if (shardText == nullptr || !ParseShard(shardText, shard)) {
      std::fprintf(stderr, "sortbench: --shard needs K/N with 0 <= K < N, not \"%s\"\n",
                   shardText != nullptr ? shardText : "");
    } else if (!seeds->given) {
      // Without a seed every shard would draw its arrays from its own clock.
      std::fprintf(stderr, "sortbench: --shard needs --seed N, the same for every shard\n");
    } else {
      return false;
    }
    std::fputs(kShardUsageLine, stderr);
    *status = kExitUsage;
    return true;
  }
  return false;
}

// Reads a decimal number of at most nine digits, so that it fits an int.
bool ParseCount(const char* text, const char* end, int* value) {
  if (text == end || end - text > 9) {
    return false;
  }
  int number = 0;
  for (const char* p = text; p != end; ++p) {
    if (*p < '0' || *p > '9') {
      return false;
    }
    number = number * 10 + (*p - '0');
  }
  *value = number;
  return true;
}

bool ParseShard(const char* text, Shard* shard) {
  const char* slash = std::strchr(text, '/');
  int index = 0;
  int count = 0;
  if (slash == nullptr || !ParseCount(text, slash, &index) ||
      !ParseCount(slash + 1, slash + std::strlen(slash), &count) || index >= count) {
    return false;
  }
  shard->index = index;
  shard->count = count;
  return true;
}

// FNV-1a of in.txt's bytes, so that the shards of one run can be told from those of another
// script. Reads the file through and rewinds it; false when it cannot be read or rewound (a
// pipe).
bool HashScript(std::FILE* script, unsigned long long* hash) {
  unsigned long long h = 14695981039346656037ull;
  unsigned char buffer[1 << 15];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, script)) > 0) {
    for (std::size_t k = 0; k < got; ++k) {
      h = (h ^ buffer[k]) * 1099511628211ull;
    }
  }
  if (std::ferror(script) != 0 || std::fseek(script, 0, SEEK_SET) != 0) {
    return false;
  }
  std::clearerr(script);
  *hash = h;
  return true;
}

// shard.json beside the log: which shard of which script and seed this is, and, once the run
// has ended, how (finished is false while it runs, or when it was killed).
bool WriteShardFile(const Shard* shard, std::uint32_t seed, unsigned long long hash, bool finished,
                    int status) {
  std::FILE* file = std::fopen("shard.json", "w");
  if (file == nullptr) {
    return false;
  }
  std::fprintf(file, "{\"shard\": %d, \"of\": %d, \"seed\": %lu, \"script\": \"fnv1a64:%016llx\"",
               shard->index, shard->count, static_cast<unsigned long>(seed), hash);
  if (finished) {
    std::fprintf(file, ", \"finished\": true, \"status\": %d, \"last_line\": %d}\n", status,
                 shard->lastLine);
  } else {
    std::fprintf(file, ", \"finished\": false}\n");
  }
  const bool written = std::ferror(file) == 0;
  return std::fclose(file) == 0 && written;
}

// A closed standard descriptor would be handed to in.txt or log.txt when they are opened,
// and the echo would then land in a file it does not belong to.
void OpenStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // Takes the lowest free descriptor, which is fd: those below it are open.
      const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
      (void)opened;
    }
  }
}

// Opens log.txt for writing, empty, and holds a lock on it while the run lasts: two runs in
// one directory would otherwise mix their lines in one log. The lock is taken on the log
// itself, not on a file of its own that would be left lying in the user's directory, and
// before the log is emptied, so that a run that finds it taken leaves the other run's log as
// it is. The kernel releases it when the process ends, however it ends. Returns nullptr when
// the log cannot be opened or is locked by another process (then with *inUse set).
std::FILE* OpenLockedLog(bool* inUse) {
  *inUse = false;
  const int fd = open("log.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    return nullptr;
  }
  // A file system without locks leaves the run unguarded rather than refused.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    *inUse = true;
    close(fd);
    return nullptr;
  }
  struct stat status;
  // A device such as /dev/null has nothing to empty.
  if (fstat(fd, &status) != 0 || (S_ISREG(status.st_mode) && ftruncate(fd, 0) != 0)) {
    close(fd);
    return nullptr;
  }
  std::FILE* log = fdopen(fd, "w");
  if (log == nullptr) {
    close(fd);
  }
  return log;
}

// Erases the status line, so that the shell's prompt starts on a clean line, then ends the
// process by the same signal, so that the caller sees the usual status.
void EraseProgressAndEnd(int signal) {
  const ssize_t written = write(STDERR_FILENO, "\r\033[K", 4);
  (void)written;
  // SA_RESETHAND has restored the default action, which the signal takes once this returns.
  raise(signal);
}

void EraseProgressOnSignals() {
  struct sigaction action = {};
  action.sa_handler = EraseProgressAndEnd;
  // glibc defines the flag as an unsigned 0x80000000, sa_flags is an int.
  action.sa_flags = static_cast<int>(SA_RESETHAND);
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGHUP);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction previous = {};
    // A signal ignored from the start (a background job of a shell, SIGHUP under nohup) stays
    // ignored.
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
      sigaction(signal, &action, nullptr);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  OpenStandardDescriptors();
  // A write past the file-size limit then fails with EFBIG instead of killing the process, so
  // that it is reported like a full disk: the log's checks end the run, a lost echo leaves it
  // alone. Set whatever the caller left, since the default action cuts the log without a word.
  signal(SIGXFSZ, SIG_IGN);
  int status = kExitSuccess;
  SeedSource seeds = {false, 0, nullptr};
  Shard shard = {0, 0, 0};
  if (ReadArguments(argc, argv, &seeds, &shard, &status)) {
    return status;
  }
  // The echo is a view of the run, the log its record: a reader of standard output that goes
  // away must not end the run.
  signal(SIGPIPE, SIG_IGN);
  FixAllocatorThresholds();
  std::FILE* script = std::fopen("in.txt", "r");
  if (script == nullptr) {
    std::printf("File can't opened\n");
    return kExitFailure;
  }
  bool inUse = false;
  std::FILE* log = OpenLockedLog(&inUse);
  if (log == nullptr) {
    std::printf(inUse ? "log.txt is in use by another sortbench run\n" : "File can't opened\n");
    std::fclose(script);
    return kExitFailure;
  }
  const bool terminal = isatty(STDERR_FILENO) != 0;
  if (terminal) {
    EraseProgressOnSignals();
  }
  const RunOptions options = {terminal ? stderr : nullptr, kLargestSize, seeds};
  if (shard.count == 0) {
    status = CloseLog(log, RunBenchmark(script, log, &options));
    std::fclose(script);
    return status;
  }
  unsigned long long hash = 0;
  const bool hashed = HashScript(script, &hash);
  if (!hashed || !WriteShardFile(&shard, seeds.seed, hash, false, 0)) {
    std::printf(hashed ? "shard.json can't be written\n" : "File can't be read\n");
    std::fclose(log);
    std::fclose(script);
    return kExitFailure;
  }
  status = CloseLog(log, RunShard(script, log, &options, &shard));
  std::fclose(script);
  if (!WriteShardFile(&shard, seeds.seed, hash, true, status)) {
    std::printf("shard.json can't be written\n");
    return kExitFailure;
  }
  return status;
}
