// The key wait end to end on a Windows console: the real program on a
// pseudoconsole of the tests' own, its keys written into the console's input
// as the console's own key events, and the console's mode before and after;
// and a refusal on a console that the program is alone on.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "end_to_end/console_runner.h"
#include "end_to_end/dialogue.h"
#include "end_to_end/program_runner.h"
#include "support/named_rows.h"
#include "support/test_console.h"

namespace {

INPUT_RECORD mouse_click() {
  INPUT_RECORD record = {};
  record.EventType = MOUSE_EVENT;
  record.Event.MouseEvent.dwButtonState = FROM_LEFT_1ST_BUTTON_PRESSED;
  return record;
}

class ConsoleTest : public testing::Test {
 protected:
  void TearDown() override { finish(run_); }

  void start() { start_on_console(run_, "1 2 1 3 1 6\n"); }

  bool mode_given_back() const { return console_mode(run_.console) == run_.console.mode_before; }

  ConsoleRun run_;
};

struct KeyCase {
  const char* name;
  std::vector<INPUT_RECORD> events;
  int code;
};

void PrintTo(const KeyCase& row, std::ostream* out) { *out << row.name; }

class KeyTest : public ConsoleTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTest, ExitsWithTheKeysCodeAndGivesTheModeBack) {
  start();
  ASSERT_TRUE(wait_for_raw_mode(run_.console));
  write_events(run_.console, GetParam().events);
  EXPECT_EQ(wait_for_exit(run_), GetParam().code);
  EXPECT_EQ(run_.standard_output, as_written(kPrompt + "\n" + results(6, 6)));
  EXPECT_TRUE(mode_given_back());
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyTest,
    testing::Values(
        KeyCase{"Letter", {press('A', L'a')}, 97}, KeyCase{"Enter", {press(VK_RETURN, L'\r')}, 13},
        KeyCase{"CtrlC", {press('C', 3, LEFT_CTRL_PRESSED)}, 3},
        KeyCase{"Esc", {press(VK_ESCAPE, 27)}, 27},
        KeyCase{"AccentedE", {press(VK_OEM_1, L'\u00e8')}, -24},
        KeyCase{"Euro", {press('E', L'\u20ac', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED)}, '?'},
        KeyCase{"Emoji", {press(VK_PACKET, 0xd83d), press(VK_PACKET, 0xde00)}, '?'},
        KeyCase{"Up", {press(VK_UP, 0, ENHANCED_KEY)}, 0}, KeyCase{"F1", {press(VK_F1, 0)}, 0},
        KeyCase{"CtrlBackspace", {press(VK_BACK, 0, LEFT_CTRL_PRESSED)}, 127},
        KeyCase{"ModifierAloneThenLetter",
                {press(VK_SHIFT, 0, SHIFT_PRESSED), press('B', L'B', SHIFT_PRESSED)}, 'B'},
        KeyCase{"ReleaseThenLetter", {release('X', L'x'), press('Y', L'y')}, 'y'},
        KeyCase{"MouseThenLetter", {mouse_click(), press('Q', L'q')}, 'q'},
        KeyCase{"TypedOnTheKeypadWithAlt",
                {press(VK_MENU, 0, LEFT_ALT_PRESSED), press(VK_NUMPAD2, 0, LEFT_ALT_PRESSED),
                 release(VK_NUMPAD2, 0, LEFT_ALT_PRESSED), release(VK_MENU, L'\u00e8')},
                -24}),
    row_name);

TEST_F(ConsoleTest, AKeyTypedAheadEndsTheWaitAtOnce) {
  start();
  write_events(run_.console, {press('K', L'k')});  // before the wait: the console keeps it
  EXPECT_EQ(wait_for_exit(run_), 'k');
  EXPECT_TRUE(mode_given_back());
}

// The first key is the key; what came with it, as the rest of a paste does,
// is dropped, so that none of its lines reaches the prompt after the program.
TEST_F(ConsoleTest, TheFirstKeyIsTakenAndTheRestIsDropped) {
  start();
  ASSERT_TRUE(wait_for_raw_mode(run_.console));
  std::vector<INPUT_RECORD> pasted = {press('X', L'x')};
  for (const wchar_t c : std::wstring(L"echo PWNED\r")) pasted.push_back(press(0, c));
  write_events(run_.console, pasted);
  EXPECT_EQ(wait_for_exit(run_), 'x');
  DWORD waiting = 0;
  ASSERT_TRUE(GetNumberOfConsoleInputEvents(run_.console.input, &waiting));
  EXPECT_EQ(waiting, 0u);
  EXPECT_TRUE(mode_given_back());
}

// Started from cmd, PowerShell or another program, which keep the console
// open: the message stays there, and the program ends at once.
TEST_F(ConsoleTest, ARefusalOnASharedConsoleEndsAtOnce) {
  start_on_console(run_, "1 0 1 2 1 3\n");
  EXPECT_EQ(wait_for_exit(run_), 1);
  EXPECT_EQ(run_.standard_error,
            as_written("Errore: il denominatore della prima frazione e' zero.\n"));
  EXPECT_TRUE(mode_given_back());
}

// Alone on its console, as after a double-click, the window would close with
// the message: it stays until a key.
TEST_F(ConsoleTest, ARefusalOnAConsoleOfItsOwnWaitsForAKey) {
  start_on_console(run_, "1 0 1 2 1 3\n", {.program_alone = true});
  const std::string message = as_written(
      "Errore: il denominatore della prima frazione e' zero.\n"
      "Premi un tasto per chiudere la finestra.\n");
  ASSERT_TRUE(wait_for_error_output(run_, message));
  attach_to_program(run_);
  ASSERT_TRUE(wait_for_raw_mode(run_.console));
  write_events(run_.console, {press('A', L'a')});
  EXPECT_EQ(wait_for_exit(run_), 1);
  EXPECT_EQ(run_.standard_output, as_written(kPrompt + "\n"));
  EXPECT_EQ(run_.standard_error, message);
  EXPECT_TRUE(mode_given_back());
}

}  // namespace
