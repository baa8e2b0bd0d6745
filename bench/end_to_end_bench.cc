// The program end to end, started as a process with its six values on a pipe,
// against the same program with the divisor scans written the plain way, on
// the slowest inputs there are; and the program on the easiest input, whose
// time is all start-up. Each child is in a session of its own, with no
// terminal, so that its key wait ends at once.
//   end_to_end_bench PROGRAM STRAIGHTFORWARD_PROGRAM

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

struct Input {
  const char* what;
  std::string_view values;
};

constexpr Input kSlowest[] = {
    {"one reduction to 2147483647", "2147483647 2147483647 1 2 1 3\n"},
    {"two folds to 2147483647", "1 2147483647 1 2147483647 0 1\n"},
    {"three reductions, two folds",
     "2147483646 2147483647 2147483646 2147483647 2147483646 2147483647\n"},
};
constexpr Input kEasiest = {"the easiest input", "1 2 1 3 1 6\n"};

// Seconds that one run of the program on the input takes, start to end.
double run_once(const char* program, std::string_view values) {
  int input[2];
  if (pipe(input) != 0) return -1;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    dup2(input[0], STDIN_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    close(input[0]);
    close(input[1]);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  // The six values are far below a pipe's capacity: one write takes them.
  const bool written = write(input[1], values.data(), values.size()) ==
                       static_cast<ssize_t>(values.size());
  close(input[1]);
  int status = 0;
  waitpid(child, &status, 0);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return written && child > 0 ? took.count() : -1;
}

// The median of `runs` runs, in seconds.
double median_time(const char* program, std::string_view values, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(run_once(program, values));
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: end_to_end_bench PROGRAM STRAIGHTFORWARD_PROGRAM\n");
    return 2;
  }
  const char* program = argv[1];
  const char* straightforward = argv[2];
  constexpr int kRuns = 101;

  const double easiest = median_time(program, kEasiest.values, kRuns);
  std::printf("%-30s %12s %14s %10s %12s\n", "input", "program", "plain loops", "share",
              "vs easiest");
  double slowest = 0;
  for (const Input& input : kSlowest) {
    const double time = median_time(program, input.values, kRuns);
    // The plain loops take seconds: one run of them says enough.
    const double plain = run_once(straightforward, input.values);
    slowest = std::max(slowest, time);
    std::printf("%-30s %9.2f ms %11.2f s %10.6f %11.2fx\n", input.what, time * 1e3, plain,
                time / plain, time / easiest);
  }
  std::printf("%-30s %9.2f ms\n", kEasiest.what, easiest * 1e3);
  std::printf("\nslowest input / easiest input: %.2fx (median of %d runs each)\n",
              slowest / easiest, kRuns);
  return 0;
}
