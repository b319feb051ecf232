// Runs the built program in a fresh directory, as a user does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SortHarness.h"
#include "test_util.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sortbench-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // How to start the program: limits (bytes, 0 for none) and what SIGXFSZ does, where standard
  // error goes (a terminal device, or stderr.txt), standard output (a file; nullptr for closed,
  // with standard input, "|" for a pipe whose reader has gone) and the arguments.
  struct Launch {
    rlim_t addressSpace = 0;
    rlim_t fileSize = 0;
    bool fileSizeSignalIgnored = false;
    const char* terminalName = nullptr;
    const char* consolePath = "stdout.txt";
    std::vector<const char*> arguments = {};
    // Signals the program inherits as ignored, as under nohup or in a shell's background job.
    std::vector<int> ignoredSignals = {};
    const char* errorPath = "stderr.txt";  // when standard error is no terminal
  };

  pid_t Start(const Launch& launch) {
    std::vector<char*> argv = {const_cast<char*>("sortbench")};
    for (const char* argument : launch.arguments) {
      argv.push_back(const_cast<char*>(argument));
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0)
        _exit(120);
      if (launch.addressSpace != 0) {
        const rlimit limit = {launch.addressSpace, launch.addressSpace};
        setrlimit(RLIMIT_AS, &limit);
      }
      if (launch.fileSize != 0) {
        const rlimit limit = {launch.fileSize, launch.fileSize};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      signal(SIGXFSZ, launch.fileSizeSignalIgnored ? SIG_IGN : SIG_DFL);
      // The test may run where these are ignored (a background job, nohup); the program must
      // not be.
      signal(SIGINT, SIG_DFL);
      signal(SIGTERM, SIG_DFL);
      signal(SIGHUP, SIG_DFL);
      for (const int ignored : launch.ignoredSignals) {
        signal(ignored, SIG_IGN);
      }
      int pipeEnds[2];
      if (launch.consolePath == nullptr) {
        // Standard input too: in.txt and log.txt would then be opened as descriptors 0 and 1.
        close(STDIN_FILENO);
        close(STDOUT_FILENO);
      } else if (std::strcmp(launch.consolePath, "|") == 0) {
        if (pipe(pipeEnds) != 0 || dup2(pipeEnds[1], STDOUT_FILENO) < 0)
          _exit(124);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
      } else if (!freopen(launch.consolePath, "w", stdout)) {
        _exit(121);
      }
      if (!freopen(launch.terminalName != nullptr ? launch.terminalName : launch.errorPath, "w",
                   stderr))
        _exit(122);
      execv(SORTBENCH_BINARY, argv.data());
      _exit(123);
    }
    return pid;
  }

  // Starts the program in dir_, optionally under an address-space limit (bytes).
  // With terminalName, standard error goes to that terminal device.
  pid_t Start(rlim_t addressSpace = 0, const char* terminalName = nullptr) {
    return Start(Launch{.addressSpace = addressSpace, .terminalName = terminalName});
  }

  int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  int Run(rlim_t addressSpace = 0) {
    return Wait(Start(addressSpace));
  }

  int Run(const Launch& launch) {
    return Wait(Start(launch));
  }

  std::string Log() {
    return MaskTimes(ReadFile(dir_ / "log.txt"));
  }
  std::string Console() {
    return ReadFile(dir_ / "stdout.txt");
  }

  fs::path dir_;
};

// A pseudo-terminal's controlling side, or -1.
int OpenTerminal() {
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) {
    return -1;
  }
  return terminal;
}

// Appends what the program shows on the terminal to *shown until it holds text or, with text
// nullptr, until the program has ended; its wait status then goes to *status. False when that
// did not happen within two minutes, or the program ended before showing text.
bool WatchTerminal(int terminal, pid_t pid, const char* text, std::string* shown, int* status) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  char chunk[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    if (text != nullptr && shown->find(text) != std::string::npos) {
      return true;
    }
    pollfd ready = {terminal, POLLIN, 0};
    if (poll(&ready, 1, 50) > 0 && (ready.revents & POLLIN) != 0) {
      const ssize_t got = read(terminal, chunk, sizeof chunk);
      if (got > 0) {
        shown->append(chunk, static_cast<std::size_t>(got));
        continue;
      }
    }
    if (waitpid(pid, status, WNOHANG) == pid) {
      pollfd rest = {terminal, POLLIN, 0};
      ssize_t got = 0;
      while (poll(&rest, 1, 0) > 0 && (got = read(terminal, chunk, sizeof chunk)) > 0) {
        shown->append(chunk, static_cast<std::size_t>(got));
      }
      return text == nullptr;
    }
    // Once the program has closed the terminal, poll reports a hang-up at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

const char kHeader[] = "SortingInput.dat\n";
const char kQuicksort10[] =
    "Quicksort;    Sorted;       ;         10 elements; Assignments:         24; Comparisons:    "
    "     67; Elapsed time: T;\n";

TEST_F(ProgramTest, RunsAScriptAndWritesTheLog) {
  WriteFile(dir_ / "in.txt", std::string(kHeader) + "10;sor;pri;qui\r\n10;sor;pri;qui\n" +
                                 "1000;ran;npr;quio\n1000;als;npr;hea\n1000;inv;npr;heao\n"
                                 "1000;ran;npr;mer\n1000;ran;npr;mero");
  EXPECT_EQ(Run(), 0);
  const std::string log = Log();
  EXPECT_EQ(log.substr(0, log.find("QuicksortO")),
            std::string("log.txt\n") +
                "Line Invalid: 2; error: \"qui\r\"; Expected symbol of ordenation method in last "
                "argument!\n" +
                kQuicksort10);
  const char* const expectedPrefixes[] = {
      "QuicksortO;   Random;       ;       1000 elements; Assignments: ",
      "Heapsort;     Almost Sorted;;       1000 elements; Assignments: ",
      "HeapsortO;    Inverted;     ;       1000 elements; Assignments: ",
      "Mergesort;    Random;       ;       1000 elements; Assignments: ",
      "MergesortO;   Random;       ;       1000 elements; Assignments:      10000; ",
  };
  std::istringstream rest(log.substr(log.find("QuicksortO")));
  std::string resultLine;
  for (const char* prefix : expectedPrefixes) {
    ASSERT_TRUE(std::getline(rest, resultLine)) << prefix;
    EXPECT_EQ(resultLine.rfind(prefix, 0), 0u) << resultLine;
    EXPECT_EQ(resultLine.substr(resultLine.size() - 16), "Elapsed time: T;") << resultLine;
  }
  EXPECT_FALSE(std::getline(rest, resultLine));
  const std::string array = "\nArray:\n0 - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - \n";
  EXPECT_EQ(Console(), "Quicksort:\n" + array + array);
  // Standard error is no terminal here: no progress line.
  EXPECT_EQ(ReadFile(dir_ / "stderr.txt"), "");
}

TEST_F(ProgramTest, MissingScript) {
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Console(), "File can't opened\n");
  EXPECT_FALSE(fs::exists(dir_ / "log.txt"));
}

TEST_F(ProgramTest, ScriptThatIsADirectoryHasNoHeader) {
  fs::create_directory(dir_ / "in.txt");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Console(), "File Invalid\n");
  EXPECT_EQ(Log(), "File Invalid\n");
}

TEST_F(ProgramTest, LogThatCannotBeCreated) {
  WriteFile(dir_ / "in.txt", std::string(kHeader) + "10;sor;npr;qui\n");
  fs::create_directory(dir_ / "log.txt");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Console(), "File can't opened\n");
}

TEST_F(ProgramTest, WrongHeader) {
  WriteFile(dir_ / "in.txt", "SortingInput.dat\r\n10;sor;npr;qui\n");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Console(), "File Invalid\n");
  EXPECT_EQ(Log(), "File Invalid\n");
}

// Killing the program during a long sort keeps every line written before it started.
TEST_F(ProgramTest, InterruptedRunKeepsEarlierLines) {
  WriteFile(dir_ / "in.txt",
            std::string(kHeader) + "10;sor;npr;qui\nbad\n40000000;sor;npr;hea\n10;sor;npr;qui\n");
  const pid_t pid = Start();
  const std::string expected =
      std::string("log.txt\n") + kQuicksort10 +
      "Line Invalid: 3; error: \"No value\"; Expected type of array in second argument!\n";
  bool seen = false;
  for (int k = 0; k < 600 && !seen; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    seen = Log() == expected;
  }
  int status = 0;
  const bool stillRunning = waitpid(pid, &status, WNOHANG) == 0;
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  EXPECT_TRUE(seen) << Log();
  EXPECT_TRUE(stillRunning);
  EXPECT_EQ(Log(), expected);
}

// On a terminal, standard error shows one status line per experiment, always erased again;
// the log and standard output stay as they are without it.
TEST_F(ProgramTest, ProgressLineOnATerminalOnly) {
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const std::string script = std::string(kHeader) + "10;sor;pri;qui\n2000;ran;npr;mero\nx;y\n";
  WriteFile(dir_ / "in.txt", script);
  // Both runs draw the random array from the seed: from the clock's second they would differ
  // whenever it changes between them.
  const std::vector<const char*> seeded = {"--seed", "25"};
  const pid_t pid = Start(Launch{.terminalName = ptsname(terminal), .arguments = seeded});
  std::string shown;
  char chunk[4096];
  for (;;) {
    pollfd ready = {terminal, POLLIN, 0};
    if (poll(&ready, 1, 200) <= 0) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid)
        break;
      continue;
    }
    const ssize_t got = read(terminal, chunk, sizeof chunk);
    if (got <= 0)
      break;
    shown.append(chunk, static_cast<std::size_t>(got));
  }
  Wait(pid);
  close(terminal);
  const std::string withProgress = Log();
  const std::string console = Console();
  EXPECT_NE(shown.find("line 2: Quicksort Sorted, 10 elements"), std::string::npos) << shown;
  EXPECT_NE(shown.find("line 3: MergesortO Random, 2000 elements"), std::string::npos) << shown;
  // 50 of the script's 54 bytes have been read when line 3 runs.
  EXPECT_NE(shown.find("line 3: MergesortO Random, 2000 elements, 92% of in.txt read"),
            std::string::npos)
      << shown;
  const std::string erase = "\r\033[K";
  EXPECT_EQ(shown.substr(shown.size() - erase.size()), erase);

  EXPECT_EQ(Run(Launch{.arguments = seeded}), 0);  // standard error to a file this time
  EXPECT_EQ(ReadFile(dir_ / "stderr.txt"), "");
  EXPECT_EQ(Log(), withProgress);
  EXPECT_EQ(Console(), console);
}

// A log that cannot be written ends the run with a message, wherever the failure shows: at
// the first flush (before a long step that must not start), when the buffered messages reach
// the file at the close, or after many results. A file-size limit fails like a full disk,
// whether SIGXFSZ comes with its default action or ignored.
TEST_F(ProgramTest, LogThatCannotBeWrittenEndsTheRun) {
  struct Case {
    const char* what;
    rlim_t fileSize;  // 0: log.txt is /dev/full
    std::string script;
    std::string kept;  // the start of the log
  };
  std::string manyResults;
  for (int k = 0; k < 200; ++k) {
    manyResults += "10;sor;npr;qui\n";
  }
  const std::string longSort = "40000000;sor;npr;hea\n3;inv;pri;mero\n";
  const std::string oneResult = std::string("log.txt\n") + "Quicksort;";
  // Three messages that reach the file only at the close, behind a result that is flushed.
  const std::string closing = std::string(kHeader) + "10;sor;npr;qui\nbad\nbad\nbad\n";
  const rlim_t resultSize = 8 + 127;  // "log.txt\n" and the result line
  const Case cases[] = {
      {"before a long sort", 0, kHeader + longSort, ""},
      {"at the close", 0, std::string(kHeader) + "bad\nbad\n", ""},
      // The console's message needs 22 bytes below the same limit.
      {"limit at the first write", 30, kHeader + std::string("bad\n") + longSort,
       "log.txt\nLine Invalid: 2;"},
      {"limit after many results", 6000, kHeader + manyResults + longSort, oneResult},
      {"limit at the close", resultSize + 10, closing, oneResult},
  };
  for (const Case& c : cases) {
    for (const bool ignored : {false, true}) {
      if (c.fileSize == 0 && ignored) {
        continue;
      }
      const std::string what = std::string(c.what) + (ignored ? ", SIGXFSZ ignored" : "");
      fs::remove(dir_ / "log.txt");
      if (c.fileSize == 0) {
        fs::create_symlink("/dev/full", dir_ / "log.txt");
      }
      WriteFile(dir_ / "in.txt", c.script);
      const int terminal = OpenTerminal();
      ASSERT_GE(terminal, 0);
      const pid_t pid = Start(Launch{.fileSize = c.fileSize,
                                     .fileSizeSignalIgnored = ignored,
                                     .terminalName = ptsname(terminal)});
      std::string shown;
      int status = 0;
      ASSERT_TRUE(WatchTerminal(terminal, pid, nullptr, &shown, &status)) << what;
      close(terminal);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << what << ": " << status;
      EXPECT_EQ(Console(), "File can't be written\n") << what;
      // The status line is drawn for every array that is made.
      EXPECT_EQ(shown.find("40000000"), std::string::npos) << what << ": " << shown;
      if (c.fileSize != 0) {
        const std::string log = ReadFile(dir_ / "log.txt");
        EXPECT_EQ(log.size(), c.fileSize) << what;
        EXPECT_EQ(log.rfind(c.kept, 0), 0u) << what << ": " << log;
      }
    }
  }
}

// Asking for help or the version must not run in.txt nor replace an earlier log; other
// arguments are ignored.
TEST_F(ProgramTest, HelpAndVersionLeaveTheLogAlone) {
  WriteFile(dir_ / "in.txt", std::string(kHeader) + "10;sor;npr;qui\n");
  const std::pair<std::vector<const char*>, const char*> cases[] = {
      {{"--help"}, "Usage: sortbench"},
      {{"-h"}, "Usage: sortbench"},
      {{"--version"}, "sortbench 1."},
      {{"extra", "--version"}, "sortbench 1."},
  };
  for (const auto& [arguments, start] : cases) {
    WriteFile(dir_ / "log.txt", "an earlier log\n");
    EXPECT_EQ(Run(Launch{.arguments = arguments}), 0) << arguments[0];
    EXPECT_EQ(Console().rfind(start, 0), 0u) << Console();
    EXPECT_EQ(ReadFile(dir_ / "log.txt"), "an earlier log\n") << arguments[0];
  }
  // The usage does not fit below a file size limit of 100 bytes: a failed write, not a kill.
  EXPECT_EQ(Run(Launch{.fileSize = 100, .arguments = {"--help"}}), 1);
  EXPECT_EQ(Run(Launch{.arguments = {"--quiet", "in.txt"}}), 0);
  EXPECT_EQ(Log(), std::string("log.txt\n") + kQuicksort10);
}

// A wrong --seed is refused before in.txt is read or log.txt replaced.
TEST_F(ProgramTest, WrongSeedIsAUsageError) {
  WriteFile(dir_ / "in.txt", std::string(kHeader) + "10;sor;npr;qui\n");
  WriteFile(dir_ / "log.txt", "an earlier log\n");
  const std::vector<std::vector<const char*>> cases = {
      {"--seed"},     {"--seed", "x"},          {"--seed", "-1"},
      {"--seed", ""}, {"--seed", "4294967296"}, {"--seed=12a"},
      {"--seed="},    {"--seed", "--quiet"},    {"--seed", "5", "--seed", "+5"},
  };
  for (const std::vector<const char*>& arguments : cases) {
    const std::string what = ::testing::PrintToString(arguments);
    EXPECT_EQ(Run(Launch{.arguments = arguments}), 2) << what;
    const std::string message = ReadFile(dir_ / "stderr.txt");
    EXPECT_EQ(message.rfind("sortbench: --seed needs a number from 0 to 4294967295", 0), 0u)
        << what << message;
    EXPECT_NE(message.find("Usage: sortbench [--seed N]"), std::string::npos) << what;
    EXPECT_EQ(Console(), "") << what;
    EXPECT_EQ(ReadFile(dir_ / "log.txt"), "an earlier log\n") << what;
  }
  EXPECT_EQ(Run(Launch{.arguments = {"--help"}}), 0);
  EXPECT_NE(Console().find("--seed N"), std::string::npos);
}

// The same seed gives the same counts in every run, whichever way it is written; another
// seed other arrays.
TEST_F(ProgramTest, SameSeedSameCounts) {
  std::string script = kHeader;
  for (const Method& method : kMethods) {
    for (const char* arrangement : {"ran", "als"}) {
      script += std::string("300;") + arrangement + ";npr;" + method.code + "\n";
    }
  }
  WriteFile(dir_ / "in.txt", script);
  std::vector<std::string> logs;
  for (const std::vector<const char*>& arguments :
       std::vector<std::vector<const char*>>{{"--seed", "4294967295"},
                                             {"--seed=4294967295"},
                                             {"--seed", "1", "--seed", "4294967295"},
                                             {"--seed", "0"}}) {
    EXPECT_EQ(Run(Launch{.arguments = arguments}), 0);
    logs.push_back(Log());
  }
  EXPECT_EQ(logs[0], logs[1]);
  EXPECT_EQ(logs[0], logs[2]);
  EXPECT_NE(logs[0], logs[3]);
}

// Interrupted while an array is made or sorted, the program erases its status line and ends
// by the same signal; the log keeps every line before the running experiment, the message
// that no flush of its own has written out included.
TEST_F(ProgramTest, InterruptOnATerminalErasesTheStatusLine) {
  WriteFile(dir_ / "in.txt", std::string(kHeader) +
                                 "10;sor;npr;qui\n5;xyz;npr;qui\n20000000;ran;npr;hea\n"
                                 "10;sor;npr;qui\n");
  const std::string expected =
      std::string("log.txt\n") + kQuicksort10 +
      "Line Invalid: 3; error: \"xyz\"; Expected type of array in second argument!\n";
  for (const char* step : {"line 4: generating Random", "line 4: Heapsort Random"}) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      const std::string what = std::string(step) + ", signal " + std::to_string(signal);
      const int terminal = OpenTerminal();
      ASSERT_GE(terminal, 0);
      const pid_t pid = Start(0, ptsname(terminal));
      std::string shown;
      int status = 0;
      ASSERT_TRUE(WatchTerminal(terminal, pid, step, &shown, &status)) << what << ": " << shown;
      kill(pid, signal);
      shown.clear();
      ASSERT_TRUE(WatchTerminal(terminal, pid, nullptr, &shown, &status)) << what;
      close(terminal);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << what << ": " << status;
      const std::string erase = "\r\033[K";
      EXPECT_GE(shown.size(), erase.size());
      EXPECT_EQ(shown.substr(shown.size() - std::min(shown.size(), erase.size())), erase) << what;
      // Still in the step the signal was meant for.
      EXPECT_EQ(shown.find("line 4"), std::string::npos) << what << ": " << shown;
      EXPECT_EQ(Log(), expected) << what;
    }
  }
}

// The echo is lost when standard output fails, but the run, its log and its status are not.
// A file-size limit that the echo reaches first fails it like a full disk, whatever SIGXFSZ
// does.
TEST_F(ProgramTest, StandardOutputFailuresLeaveTheRunAlone) {
  WriteFile(dir_ / "in.txt",
            std::string(kHeader) + "3;inv;pri;mero\n10;sor;npr;qui\n1000;sor;pri;qui\n");
  EXPECT_EQ(Run(Launch{}), 0);
  const std::string expected = Log();
  EXPECT_EQ(expected.rfind(std::string("log.txt\n") +
                               "MergesortO;   Inverted;     ;          3 elements; Assignments: "
                               "         6; Comparisons:          2; Elapsed time: T;\n" +
                               kQuicksort10 + "Quicksort;    Sorted;       ;       1000 elements;",
                           0),
            0u)
      << expected;
  const rlim_t limit = 2000;  // the echo needs about 12000 bytes, the log less than 500
  const std::pair<const char*, Launch> launches[] = {
      {"/dev/full", {.consolePath = "/dev/full"}},
      {"closed", {.consolePath = nullptr}},
      {"broken pipe", {.consolePath = "|"}},
      {"file size limit", {.fileSize = limit}},
      {"file size limit, SIGXFSZ ignored", {.fileSize = limit, .fileSizeSignalIgnored = true}},
  };
  for (const auto& [what, launch] : launches) {
    EXPECT_EQ(Run(launch), 0) << what;
    EXPECT_EQ(Log(), expected) << what;
    if (launch.fileSize != 0) {
      EXPECT_EQ(Console().size(), limit) << what;
    }
  }
}

// What the file system says of a file: enough to tell that nobody wrote to it or replaced it.
struct FileState {
  ino_t inode;
  timespec modified;
  std::string content;
};

FileState StateOf(const fs::path& path) {
  struct stat status = {};
  stat(path.c_str(), &status);
  return {status.st_ino, status.st_mtim, ReadFile(path)};
}

void ExpectSameFile(const FileState& before, const FileState& after, const std::string& what) {
  EXPECT_EQ(after.inode, before.inode) << what;
  EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec) << what;
  EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec) << what;
  EXPECT_EQ(after.content, before.content) << what;
}

const char kInUse[] = "log.txt is in use by another sortbench run\n";

// A second run where one is running ends at once and leaves the first one's log exactly as it
// is; once the first has ended, by a kill even, the next one runs.
TEST_F(ProgramTest, SecondRunInTheDirectoryEndsAndLeavesTheLogAlone) {
  WriteFile(dir_ / "in.txt", std::string(kHeader) + "10;sor;npr;qui\n40000000;sor;npr;hea\n");
  const pid_t first = Start();
  const std::string started = std::string("log.txt\n") + kQuicksort10;
  bool seen = false;
  for (int k = 0; k < 600 && !seen; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    seen = Log() == started;
  }
  ASSERT_TRUE(seen) << Log();
  const FileState before = StateOf(dir_ / "log.txt");
  for (const std::vector<const char*>& arguments :
       std::vector<std::vector<const char*>>{{}, {"--seed", "3"}}) {
    const std::string what = ::testing::PrintToString(arguments);
    EXPECT_EQ(
        Run(Launch{
            .consolePath = "stdout2.txt", .arguments = arguments, .errorPath = "stderr2.txt"}),
        1)
        << what;
    EXPECT_EQ(ReadFile(dir_ / "stdout2.txt"), kInUse) << what;
    EXPECT_EQ(ReadFile(dir_ / "stderr2.txt"), "") << what;
    ExpectSameFile(before, StateOf(dir_ / "log.txt"), what);
  }
  int status = 0;
  EXPECT_EQ(waitpid(first, &status, WNOHANG), 0);  // the first run went on
  kill(first, SIGKILL);
  waitpid(first, &status, 0);
  WriteFile(dir_ / "in.txt", std::string(kHeader) + "10;sor;npr;qui\n");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Log(), started);
}

// Two runs started together: one runs the whole script, the other ends with the message, and
// the log is the one a run alone writes.
TEST_F(ProgramTest, TwoRunsStartedTogetherLeaveOneCompleteLog) {
  std::string script = kHeader;
  for (int k = 0; k < 8; ++k) {
    script += "10;sor;npr;qui\n1000000;inv;npr;mero\n";
  }
  WriteFile(dir_ / "in.txt", script);
  ASSERT_EQ(Run(), 0);
  const std::string alone = Log();
  const pid_t one = Start(Launch{.consolePath = "stdout1.txt", .errorPath = "stderr1.txt"});
  const pid_t two = Start(Launch{.consolePath = "stdout2.txt", .errorPath = "stderr2.txt"});
  const int statuses[] = {Wait(one), Wait(two)};
  const std::string consoles[] = {ReadFile(dir_ / "stdout1.txt"), ReadFile(dir_ / "stdout2.txt")};
  EXPECT_EQ(statuses[0] + statuses[1], 1) << statuses[0] << " " << statuses[1];
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(consoles[k], statuses[k] == 1 ? kInUse : "") << k;
  }
  EXPECT_EQ(Log(), alone);
}

// A signal the program inherits as ignored stays ignored while it runs, on a terminal too
// (where it handles the others to erase its status line).
TEST_F(ProgramTest, SignalsIgnoredByTheCallerStayIgnored) {
  WriteFile(dir_ / "in.txt",
            std::string(kHeader) + "10;sor;npr;qui\n2000000;ran;npr;hea\n10;sor;npr;qui\n");
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const std::string what = "signal " + std::to_string(signal);
    const int terminal = OpenTerminal();
    ASSERT_GE(terminal, 0);
    const pid_t pid = Start(Launch{.terminalName = ptsname(terminal),
                                   .arguments = {"--seed", "1"},
                                   .ignoredSignals = {signal}});
    std::string shown;
    int status = 0;
    ASSERT_TRUE(WatchTerminal(terminal, pid, "line 3: ", &shown, &status)) << what << shown;
    kill(pid, signal);
    ASSERT_TRUE(WatchTerminal(terminal, pid, nullptr, &shown, &status)) << what;
    close(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what << ": " << status;
    const std::string log = Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4) << what << ": " << log;
  }
}

// Every pair of options, in both orders: the first question (--help, -h, --version) is
// answered wherever it stands and nothing runs; otherwise a wrong --seed is refused; otherwise
// the run goes on with the last seed given, an unknown option named on standard error.
TEST_F(ProgramTest, EveryPairOfOptionsInBothOrders) {
  WriteFile(dir_ / "in.txt", std::string(kHeader) + "100;ran;npr;qui\n100;als;npr;mer\n");
  enum Kind { kHelp, kVersion, kSeed, kWrongSeed, kUnknown };
  struct Option {
    std::vector<const char*> arguments;
    Kind kind;
    const char* seed;  // kSeed: the seed it gives
  };
  const Option options[] = {
      {{"--help"}, kHelp, nullptr},       {{"-h"}, kHelp, nullptr},
      {{"--version"}, kVersion, nullptr}, {{"--seed", "5"}, kSeed, "5"},
      {{"--seed=7"}, kSeed, "7"},         {{"--seed", "x"}, kWrongSeed, nullptr},
      {{"--seed5"}, kUnknown, nullptr},
  };
  std::map<std::string, std::string> seeded;
  for (const char* seed : {"5", "7"}) {
    ASSERT_EQ(Run(Launch{.arguments = {"--seed", seed}}), 0);
    seeded[seed] = Log();
  }
  for (const Option& a : options) {
    for (const Option& b : options) {
      if (&a == &b) {
        continue;
      }
      std::vector<const char*> arguments = a.arguments;
      arguments.insert(arguments.end(), b.arguments.begin(), b.arguments.end());
      const std::string what = ::testing::PrintToString(arguments);
      WriteFile(dir_ / "log.txt", "an earlier log\n");
      const int status = Run(Launch{.arguments = arguments});
      const std::string console = Console();
      const std::string errors = ReadFile(dir_ / "stderr.txt");
      const Option* question = a.kind <= kVersion ? &a : b.kind <= kVersion ? &b : nullptr;
      if (question != nullptr) {
        EXPECT_EQ(status, 0) << what;
        EXPECT_EQ(console.rfind(question->kind == kHelp ? "Usage: sortbench" : "sortbench 1.", 0),
                  0u)
            << what << console;
        EXPECT_EQ(ReadFile(dir_ / "log.txt"), "an earlier log\n") << what;
      } else if (a.kind == kWrongSeed || b.kind == kWrongSeed) {
        EXPECT_EQ(status, 2) << what;
        EXPECT_NE(errors.find("--seed needs a number"), std::string::npos) << what << errors;
        EXPECT_EQ(ReadFile(dir_ / "log.txt"), "an earlier log\n") << what;
      } else {
        EXPECT_EQ(status, 0) << what;
        const char* seed = b.kind == kSeed ? b.seed : a.seed;
        EXPECT_EQ(Log(), seeded[seed]) << what;
        EXPECT_EQ(console, "") << what;
      }
      const bool unknown = a.kind == kUnknown || b.kind == kUnknown;
      EXPECT_EQ(errors.find("sortbench: unknown option \"--seed5\" ignored\n") != std::string::npos,
                unknown)
          << what << errors;
    }
  }
}

// Arguments that look like options but are none are named on standard error and ignored: the
// run goes on as without them.
TEST_F(ProgramTest, UnknownOptionsAreNamedAndTheRunGoesOn) {
  WriteFile(dir_ / "in.txt", std::string(kHeader) + "10;sor;npr;qui\n");
  const std::pair<std::vector<const char*>, std::string> cases[] = {
      {{"--seed5"}, "sortbench: unknown option \"--seed5\" ignored\n"},
      {{"--SEED", "5"}, "sortbench: unknown option \"--SEED\" ignored\n"},
      {{"-s", "5", "in.txt", "-"},
       "sortbench: unknown option \"-s\" ignored\nsortbench: unknown option \"-\" ignored\n"},
      {{"extra", "5"}, ""},
  };
  for (const auto& [arguments, warning] : cases) {
    const std::string what = ::testing::PrintToString(arguments);
    EXPECT_EQ(Run(Launch{.arguments = arguments}), 0) << what;
    EXPECT_EQ(ReadFile(dir_ / "stderr.txt"), warning) << what;
    EXPECT_EQ(Console(), "") << what;
    EXPECT_EQ(Log(), std::string("log.txt\n") + kQuicksort10) << what;
  }
}

// The logged time is the sort's: no longer than the whole run as the test's own clock sees it,
// and not below a nanosecond per element for a heapsort of two million.
TEST_F(ProgramTest, LoggedTimeIsTheSortsInSeconds) {
  const int size = 2000000;
  WriteFile(dir_ / "in.txt", std::string(kHeader) + std::to_string(size) + ";ran;npr;hea\n");
  const auto began = std::chrono::steady_clock::now();
  ASSERT_EQ(Run(Launch{.arguments = {"--seed", "9"}}), 0);
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - began;
  const std::string log = ReadFile(dir_ / "log.txt");
  ResultFields result = {};
  ASSERT_TRUE(ParseResultLine(log.substr(log.find('\n') + 1), &result)) << log;
  const double logged = result.seconds;
  EXPECT_LE(logged, wall.count()) << log;
  EXPECT_GE(logged, size * 1e-9) << log;
}

#ifndef SORTBENCH_SANITIZED
// The sanitizers reserve far more address space than these limits allow.
constexpr rlim_t kLimit = 512ull << 20;

TEST_F(ProgramTest, ArrayTooLargeForMemoryIsALineInvalid) {
  WriteFile(dir_ / "in.txt", std::string(kHeader) + "2000000000;sor;npr;qui\n10;sor;npr;qui\n");
  EXPECT_EQ(Run(kLimit), 0);
  EXPECT_EQ(Log(), std::string("log.txt\n") +
                       "Line Invalid: 2; error: \"2000000000\"; Not enough memory for this size "
                       "of array!\n" +
                       kQuicksort10);
}

TEST_F(ProgramTest, SortStorageTooLargeForMemoryEndsTheRun) {
  for (const char* method : {"mer", "mero"}) {
    WriteFile(dir_ / "in.txt",
              std::string(kHeader) + "10;sor;npr;qui\n80000000;sor;npr;" + method + "\n");
    EXPECT_EQ(Run(kLimit), 1) << method;
    EXPECT_EQ(Console(), "Not enough memory to sort\n") << method;
    EXPECT_EQ(Log(), std::string("log.txt\n") + kQuicksort10 + "Not enough memory to sort\n")
        << method;
  }
}
#endif

}  // namespace
