// The program as Windows shows it before it runs: the version and the
// description in its properties, in Italian, the manifest that Windows reads
// when it starts it, and its icon.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_command.h"
#include "support/test_console.h"

namespace {

const std::wstring kProgram = windows_path(kProgramCommand[0]);

std::wstring wide(std::string_view text) { return {text.begin(), text.end()}; }

TEST(ExecutableTest, NamesItsVersionInItalian) {
  DWORD unused = 0;
  const DWORD size = GetFileVersionInfoSizeW(kProgram.c_str(), &unused);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(kProgram.c_str(), 0, size, info.data()));
  const auto value = [&info](const std::wstring& path) -> void* {
    void* found = nullptr;
    UINT length = 0;
    return VerQueryValueW(info.data(), path.c_str(), &found, &length) ? found : nullptr;
  };
  const auto text = [&value](const wchar_t* name) {
    const void* found = value(std::wstring(L"\\StringFileInfo\\041004B0\\") + name);
    return found != nullptr ? std::wstring(static_cast<const wchar_t*>(found)) : L"";
  };

  const auto* language = static_cast<const WORD*>(value(L"\\VarFileInfo\\Translation"));
  ASSERT_NE(language, nullptr);
  EXPECT_EQ(language[0], 0x0410);  // Italian
  EXPECT_EQ(text(L"ProductName"), L"somma-frazioni");
  EXPECT_EQ(text(L"ProductVersion"), wide(SOMMA_VERSION));
  EXPECT_EQ(text(L"FileVersion"), wide(SOMMA_VERSION));
  EXPECT_EQ(text(L"FileDescription"),
            L"Somma di tre frazioni con il metodo del minimo comune multiplo");
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value(L"\\"));
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(std::to_string(HIWORD(fixed->dwProductVersionMS)) + "." +
                std::to_string(LOWORD(fixed->dwProductVersionMS)) + "." +
                std::to_string(HIWORD(fixed->dwProductVersionLS)),
            SOMMA_VERSION);
}

TEST(ExecutableTest, RunsWithTheUsersRightsAndHasAnIcon) {
  const HMODULE program = LoadLibraryExW(kProgram.c_str(), nullptr,
                                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(program, nullptr);
  const HRSRC resource = FindResourceA(program, MAKEINTRESOURCEA(1), RT_MANIFEST);
  ASSERT_NE(resource, nullptr);
  const std::string manifest(static_cast<const char*>(LockResource(LoadResource(program, resource))),
                             SizeofResource(program, resource));
  EXPECT_NE(manifest.find(R"(<requestedExecutionLevel level="asInvoker")"), std::string::npos);
  EXPECT_NE(manifest.find(">UTF-8</activeCodePage>"), std::string::npos);
  EXPECT_NE(FindResourceA(program, MAKEINTRESOURCEA(1), RT_GROUP_ICON), nullptr);
  FreeLibrary(program);
}

}  // namespace
