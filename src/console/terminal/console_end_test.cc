// The key wait on a Windows console, in the tests' own process attached to a
// pseudoconsole of its own: the mode during the wait, and the handler that
// the wait registers for the process's end, called as Windows calls it.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <future>

#include "console/terminal/system_calls.h"
#include "console/terminal/terminal.h"
#include "support/named_rows.h"
#include "support/test_console.h"

namespace {

// The handler that the wait has registered, and not yet taken out.
PHANDLER_ROUTINE registered_handler = nullptr;

const TerminalSystemCalls kObserved = {[](PHANDLER_ROUTINE handler, BOOL add) {
  registered_handler = add ? handler : nullptr;
  return SetConsoleCtrlHandler(handler, add);
}};

constexpr DWORD kTranslatingMode =
    ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT;

struct EndCase {
  const char* name;
  DWORD event;
};

void PrintTo(const EndCase& row, std::ostream* out) { *out << row.name; }

// The console starts with Ctrl+C as a signal and keys as escape sequences,
// as a terminal emulator may leave it.
class ConsoleEndTest : public testing::TestWithParam<EndCase> {
 protected:
  void SetUp() override {
    open_test_console(console_, kTranslatingMode);
    ASSERT_EQ(console_.mode_before & kTranslatingMode, kTranslatingMode);
    terminal_system_calls = kObserved;
  }

  void TearDown() override {
    terminal_system_calls = {SetConsoleCtrlHandler};
    close_test_console(console_);
  }

  TestConsole console_;
};

TEST_P(ConsoleEndTest, TheHandlerGivesTheModeBackAndLetsTheProcessEnd) {
  std::future<std::int32_t> code = std::async(std::launch::async, wait_for_key);
  ASSERT_TRUE(wait_for_raw_mode(console_));
  const DWORD raw = console_mode(console_);
  EXPECT_EQ(raw & kTranslatingMode, 0u) << std::hex << raw;
  EXPECT_EQ(raw | kTranslatingMode, console_.mode_before | kTranslatingMode);  // nothing else

  ASSERT_NE(registered_handler, nullptr);
  EXPECT_FALSE(registered_handler(GetParam().event));  // the default handler ends the process
  EXPECT_EQ(console_mode(console_), console_.mode_before);

  // Here the process lives on: the wait still reads its key.
  write_events(console_, {press('A', L'a')});
  EXPECT_EQ(code.get(), 'a');
  EXPECT_EQ(console_mode(console_), console_.mode_before);
  EXPECT_EQ(registered_handler, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, ConsoleEndTest,
                         testing::Values(EndCase{"CtrlBreak", CTRL_BREAK_EVENT},
                                         EndCase{"ConsoleClosed", CTRL_CLOSE_EVENT}),
                         row_name);

}  // namespace
