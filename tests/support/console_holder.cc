// Holds the console that it was started on until its standard input ends,
// once it has said "ready" on its standard output: through it the tests look
// at a new console's mode before the program starts on that console.

#include <windows.h>

int main() {
  DWORD count = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "ready\n", 6, &count, nullptr);
  char input;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &input, 1, &count, nullptr) && count == 1) {
  }
  return 0;
}
