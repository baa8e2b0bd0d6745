#include "end_to_end/program_runner.h"
#include "end_to_end/terminal_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "program_command.h"

namespace {

// Only a guard against a test that would otherwise hang: no test measures it.
constexpr auto kPatience = std::chrono::seconds(20);

[[noreturn]] void fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// Gives every standard stream that is closed (as when the tests run with no
// standard input) /dev/null, so that no pipe or terminal made here takes its
// number and is then closed by the child's redirections.
void open_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && open("/dev/null", O_RDWR) != fd) fail("open /dev/null");
  }
}

// The program starts as a shell would start it, not with what the tests were
// started with: under `nohup make test` or `make test &` the tests themselves
// run with SIGHUP, or SIGINT and SIGQUIT, ignored, and exec passes ignored
// signals and the blocked mask on. The signals that end it make no core file.
void give_signals_their_defaults(const std::vector<int>& ignored_signals) {
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    const bool ignored = std::find(ignored_signals.begin(), ignored_signals.end(),
                                   signal_number) != ignored_signals.end();
    action.sa_handler = ignored ? SIG_IGN : SIG_DFL;
    sigaction(signal_number, &action, nullptr);  // fails, harmlessly, for SIGKILL and SIGSTOP
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  const rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
}

[[noreturn]] void exec_program(const std::vector<int>& ignored_signals = {},
                               const std::vector<std::string>& arguments = {}) {
  give_signals_their_defaults(ignored_signals);
  std::vector<const char*> command(std::begin(kProgramCommand), std::end(kProgramCommand) - 1);
  for (const std::string& argument : arguments) command.push_back(argument.c_str());
  command.push_back(nullptr);
  execv(command[0], const_cast<char* const*>(command.data()));
  _exit(127);
}

// A shell as a user at the terminal has it, without the user's own settings.
[[noreturn]] void exec_shell(std::vector<const char*> shell) {
  give_signals_their_defaults({});
  setenv("PS1", std::string(kShellPrompt).c_str(), 1);
  setenv("TERM", "dumb", 1);
  setenv("HISTFILE", "/dev/null", 1);
  unsetenv("ENV");
  shell.push_back(nullptr);
  execv(shell[0], const_cast<char* const*>(shell.data()));
  _exit(127);
}

// Reads what is there now, waiting at most timeout_ms for the first byte.
bool read_available(int fd, std::string& into, int timeout_ms) {
  pollfd ready = {fd, POLLIN, 0};
  if (poll(&ready, 1, timeout_ms) <= 0) return false;
  char buffer[4096];
  const ssize_t count = read(fd, buffer, sizeof buffer);
  if (count <= 0) return false;
  into.append(buffer, static_cast<std::size_t>(count));
  return true;
}

// Writes all of bytes, or as much as the reader takes before it goes away.
void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EPIPE) return;  // the program ended before reading it all
    if (written < 0) fail("write");
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

FinishedRun run_without_terminal(std::string_view input, Redirections redirections,
                                 const std::vector<std::string>& arguments) {
  open_standard_streams();
  // A program that ends before reading its input (its first write failed, say)
  // closes the pipe: that must be an error from write, not the tests' death.
  signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) fail("pipe");
  const pid_t pid = fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    setsid();  // no controlling terminal: the key wait finds none
    dup2(in[0], STDIN_FILENO);
    if (redirections.stdin_path != nullptr) {
      const int fd = open(redirections.stdin_path, O_RDONLY);
      dup2(fd, STDIN_FILENO);
      close(fd);
    }
    dup2(err[1], STDERR_FILENO);
    if (redirections.close_stdout) {
      close(STDOUT_FILENO);
    } else if (redirections.stdout_path != nullptr) {
      const int fd = open(redirections.stdout_path, O_WRONLY);
      dup2(fd, STDOUT_FILENO);
      close(fd);
    } else {
      dup2(out[1], STDOUT_FILENO);
    }
    for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    exec_program({}, arguments);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  write_all(in[1], input);  // small enough for the pipe's buffer
  close(in[1]);

  FinishedRun run;
  std::string* targets[] = {&run.standard_output, &run.standard_error};
  pollfd fds[] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open_count = 2;
  while (open_count > 0 && poll(fds, 2, -1) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t count = read(fds[i].fd, buffer, sizeof buffer);
      if (count > 0) {
        targets[i]->append(buffer, static_cast<std::size_t>(count));
        continue;
      }
      close(fds[i].fd);
      fds[i].fd = -1;
      --open_count;
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  return run;
}

std::string program_command_line() {
  std::string line;
  for (const char* const* word = kProgramCommand; *word != nullptr; ++word) {
    if (!line.empty()) line += ' ';
    line += '\'';
    for (const char* c = *word; *c != '\0'; ++c) line += *c == '\'' ? std::string("'\\''") : std::string(1, *c);
    line += '\'';
  }
  return line;
}

int exit_status_of(int code) { return code & 0xff; }

std::string as_written(std::string_view text) { return std::string(text); }

TerminalRun start_on_terminal(TerminalStart how) {
  open_standard_streams();
  TerminalRun run;
  if (openpty(&run.master, &run.slave, nullptr, nullptr, nullptr) != 0) fail("openpty");
  // Before the program starts: it may reach raw mode before the parent runs again.
  run.mode_before = terminal_mode(run);
  run.pid = fork();
  if (run.pid < 0) fail("fork");
  if (run.pid == 0) {
    setsid();
    ioctl(run.slave, TIOCSCTTY, 0);
    dup2(run.slave, STDIN_FILENO);
    dup2(run.slave, STDOUT_FILENO);
    dup2(run.slave, STDERR_FILENO);
    if (how.stdin_path != nullptr) {
      const int fd = open(how.stdin_path, O_RDONLY);
      dup2(fd, STDIN_FILENO);
      close(fd);
    }
    if (how.stdout_path != nullptr) {
      const int fd = open(how.stdout_path, O_WRONLY | O_TRUNC);
      dup2(fd, STDOUT_FILENO);
      close(fd);
    }
    close(run.master);
    close(run.slave);
    if (!how.shell.empty()) exec_shell(how.shell);
    if (how.term != nullptr) {
      setenv("TERM", how.term, 1);
    } else {
      unsetenv("TERM");
    }
    exec_program(how.ignored_signals);
  }
  return run;
}

void type(const TerminalRun& run, std::string_view bytes) { write_all(run.master, bytes); }

bool wait_for_output(TerminalRun& run, std::string_view text) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (run.output.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    read_available(run.master, run.output, 100);
  }
  return true;
}

termios terminal_mode(const TerminalRun& run) {
  termios mode{};
  if (tcgetattr(run.slave, &mode) != 0) fail("tcgetattr");
  return mode;
}

bool wait_for_raw_mode(const TerminalRun& run) { return wait_for_raw_mode(run.slave); }

int wait_for_exit(TerminalRun& run) {
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    const pid_t done = waitpid(run.pid, &status, WNOHANG);
    if (done == run.pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(run.pid, SIGKILL);
      waitpid(run.pid, &status, 0);
      break;
    }
    read_available(run.master, run.output, 10);
  }
  run.pid = -1;
  // What the program wrote may still be on its way to the master side: the
  // terminal passes output on asynchronously, but in order, so once a marker
  // written now comes out, all of it has.
  constexpr std::string_view kMarker = "\x01end of run\x02";
  write_all(run.slave, kMarker);
  if (!wait_for_output(run, kMarker)) fail("the terminal's output did not come through");
  run.output.erase(run.output.rfind(kMarker), kMarker.size());
  return status;
}

std::size_t unread_input(const TerminalRun& run) {
  // In line mode the terminal counts only whole lines, and a key typed after
  // the program gave the mode back stands alone: count in raw mode.
  const termios mode = terminal_mode(run);
  termios raw = mode;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  if (tcsetattr(run.slave, TCSANOW, &raw) != 0) fail("tcsetattr");
  int count = 0;
  const int counted = ioctl(run.slave, FIONREAD, &count);
  if (tcsetattr(run.slave, TCSANOW, &mode) != 0) fail("tcsetattr");
  if (counted != 0) fail("FIONREAD");
  return static_cast<std::size_t>(count);
}

void finish(TerminalRun& run) {
  if (run.pid > 0) {
    kill(run.pid, SIGKILL);
    waitpid(run.pid, nullptr, 0);
    run.pid = -1;
  }
  if (run.master >= 0) close(run.master);
  if (run.slave >= 0) close(run.slave);
  run.master = run.slave = -1;
}
