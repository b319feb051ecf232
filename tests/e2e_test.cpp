// Runs the built program in a fresh directory, as a user does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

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

  // Starts the program in dir_, optionally under an address-space limit (bytes).
  // With terminalName, standard error goes to that terminal device.
  pid_t Start(rlim_t addressSpace = 0, const char* terminalName = nullptr) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0)
        _exit(120);
      if (addressSpace != 0) {
        const rlimit limit = {addressSpace, addressSpace};
        setrlimit(RLIMIT_AS, &limit);
      }
      if (!freopen("stdout.txt", "w", stdout))
        _exit(121);
      if (!freopen(terminalName != nullptr ? terminalName : "stderr.txt", "w", stderr))
        _exit(122);
      execl(SORTBENCH_BINARY, "sortbench", static_cast<char*>(nullptr));
      _exit(123);
    }
    return pid;
  }

  int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  int Run(rlim_t addressSpace = 0) {
    return Wait(Start(addressSpace));
  }

  std::string Log() {
    return MaskTimes(ReadFile(dir_ / "log.txt"));
  }
  std::string Console() {
    return ReadFile(dir_ / "stdout.txt");
  }

  fs::path dir_;
};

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
  const pid_t pid = Start(0, ptsname(terminal));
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
  const std::string erase = "\r\033[K";
  EXPECT_EQ(shown.substr(shown.size() - erase.size()), erase);

  EXPECT_EQ(Run(), 0);  // standard error to a file this time
  EXPECT_EQ(ReadFile(dir_ / "stderr.txt"), "");
  EXPECT_EQ(Log(), withProgress);
  EXPECT_EQ(Console(), console);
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
    EXPECT_EQ(Log(), std::string("log.txt\n") + kQuicksort10) << method;
  }
}
#endif

}  // namespace
