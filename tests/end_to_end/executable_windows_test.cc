// The program as Windows shows it before it runs: the version and the
// description in its properties, in Italian, the manifest that Windows reads
// when it starts it, its icon, and the DLLs that it needs.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "program_command.h"
#include "support/test_console.h"

namespace {

// Wide, as the W functions that read the version and map the program require.
const std::wstring kProgram = windows_path(kProgramCommand[0]);

// Widens char by char without decoding, so it is right only for ASCII text such as a version
// number.
std::wstring wide(std::string_view text) { return {text.begin(), text.end()}; }

TEST(ExecutableTest, NamesItsVersionInItalian) {
  DWORD unused = 0;
  const DWORD size = GetFileVersionInfoSizeW(kProgram.c_str(), &unused);
  // A size of 0 means that the version information could not be found or read.
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(kProgram.c_str(), 0, size, info.data()));
  // Returns a pointer into `info`, not a copy: it is valid as long as that buffer is, and must not
  // be freed. Null if the block has no such entry.
  const auto value = [&info](const std::wstring& path) -> void* {
    void* found = nullptr;
    UINT length = 0;
    return VerQueryValueW(info.data(), path.c_str(), &found, &length) ? found : nullptr;
  };
  // The folder in the path is the language and the code page in hexadecimal, 0410 and 04B0. A
  // missing entry gives an empty string, so the comparison fails without a null pointer being
  // read.
  const auto text = [&value](const wchar_t* name) {
    const void* found = value(std::wstring(L"\\StringFileInfo\\041004B0\\") + name);
    return found != nullptr ? std::wstring(static_cast<const wchar_t*>(found)) : L"";
  };

  const auto* language = static_cast<const WORD*>(value(L"\\VarFileInfo\\Translation"));
  ASSERT_NE(language, nullptr);
  EXPECT_EQ(language[0], 0x0410);  // Italian
  EXPECT_EQ(text(L"ProductName"), L"somma-frazioni");
  EXPECT_EQ(text(L"CompanyName"), L"The somma-frazioni developers");
  EXPECT_EQ(text(L"ProductVersion"), wide(SOMMA_VERSION));
  EXPECT_EQ(text(L"FileVersion"), wide(SOMMA_VERSION));
  EXPECT_EQ(text(L"FileDescription"),
            L"Somma di tre frazioni con il metodo del minimo comune multiplo");
  // The root block holds the version as numbers, apart from the strings above, so the two could
  // disagree.
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value(L"\\"));
  ASSERT_NE(fixed, nullptr);
  // Each DWORD packs two 16-bit parts. For 1.2.3 the upper one is 0x00010002 and the lower one
  // 0x00030000, which gives back "1.2.3"; the fourth part is not compared.
  EXPECT_EQ(std::to_string(HIWORD(fixed->dwProductVersionMS)) + "." +
                std::to_string(LOWORD(fixed->dwProductVersionMS)) + "." +
                std::to_string(HIWORD(fixed->dwProductVersionLS)),
            SOMMA_VERSION);
  EXPECT_EQ(std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                std::to_string(HIWORD(fixed->dwFileVersionLS)),
            SOMMA_VERSION);
}

// The program's file mapped as an image, for its resources and its headers.
class MappedProgram {
 public:
  // Mapped as data, the program is not run and its DLLs are not loaded. The image flag lays the
  // sections out at their virtual addresses, which the import test relies on when it adds them to
  // base(). The handle is null on failure, so tests check module() first.
  MappedProgram()
      : module_(LoadLibraryExW(kProgram.c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~MappedProgram() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  // A copy would free the same module twice.
  MappedProgram(const MappedProgram&) = delete;
  MappedProgram& operator=(const MappedProgram&) = delete;

  HMODULE module() const { return module_; }
  // The image's first byte: the handle of a module mapped as a resource has
  // its low bits set.
  const unsigned char* base() const {
    // Clears the two low bits, which mark how the module was mapped and are not part of its
    // address.
    return reinterpret_cast<const unsigned char*>(reinterpret_cast<std::uintptr_t>(module_) &
                                                  ~std::uintptr_t{3});
  }
  // Copies the resource of that type and number 1, or gives an empty string if there is none. The
  // size is passed explicitly because binary resources contain zero bytes.
  std::string resource(LPCSTR type) const {
    const HRSRC found = FindResourceA(module_, MAKEINTRESOURCEA(1), type);
    if (found == nullptr) return "";
    return {static_cast<const char*>(LockResource(LoadResource(module_, found))),
            SizeofResource(module_, found)};
  }

 private:
  HMODULE module_;
};

// The languages of the resource of that type and number 1.
std::set<WORD> languages(HMODULE module, LPCSTR type) {
  std::set<WORD> found;
  // The callback must be a plain function pointer, so the lambda captures nothing and the set
  // travels as the LONG_PTR argument.
  EnumResourceLanguagesA(
      module, type, MAKEINTRESOURCEA(1),
      [](HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR into) -> BOOL {
        reinterpret_cast<std::set<WORD>*>(into)->insert(language);
        // FALSE would end the enumeration after the first language and hide any others.
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&found));
  return found;
}

TEST(ExecutableTest, ItsResourcesAreItalian) {
  const MappedProgram program;
  ASSERT_NE(program.module(), nullptr);
  // Compared as a whole set, so a missing resource, which gives an empty set, fails just as a
  // second language does.
  const std::set<WORD> italian = {MAKELANGID(LANG_ITALIAN, SUBLANG_ITALIAN)};
  for (const LPCSTR type : {RT_VERSION, RT_MANIFEST, RT_GROUP_ICON}) {
    EXPECT_EQ(languages(program.module(), type), italian)
        << "resource type " << reinterpret_cast<std::uintptr_t>(type);
  }
}

TEST(ExecutableTest, ItsIconHasEverySizeThatWindowsShows) {
  const MappedProgram program;
  ASSERT_NE(program.module(), nullptr);
  // A group of icons: three words, then one entry of 14 bytes for each
  // image, its width first (0 for 256).
  const std::string group = program.resource(RT_GROUP_ICON);
  // Also catches a missing icon group, for which resource() returns an empty string.
  ASSERT_GE(group.size(), 6u);
  std::set<int> sizes;
  // The bound leaves out an entry that is cut short. Four images take 6 + 4 * 14 = 62 bytes.
  for (std::size_t entry = 6; entry + 14 <= group.size(); entry += 14) {
    // Through unsigned char, since a width above 127 would come out negative where char is signed.
    const int width = static_cast<unsigned char>(group[entry]);
    sizes.insert(width == 0 ? 256 : width);
  }
  EXPECT_EQ(sizes, (std::set<int>{16, 32, 48, 256}));
}

// Statically linked, the program needs only the DLLs that every Windows has
// in its system folder: none of the compiler's own, such as libssp's.
TEST(ExecutableTest, NeedsOnlyWindowsOwnDlls) {
  const MappedProgram program;
  ASSERT_NE(program.module(), nullptr);
  const unsigned char* base = program.base();
  IMAGE_DOS_HEADER dos;
  std::memcpy(&dos, base, sizeof dos);
  // This type has the layout of the test's own build, 32 or 64 bits, so the program must be built
  // for the same one.
  IMAGE_NT_HEADERS headers;
  std::memcpy(&headers, base + dos.e_lfanew, sizeof headers);
  const IMAGE_DATA_DIRECTORY imports =
      headers.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  // Address 0 means no import table; the loop below would then read the image's first bytes as
  // descriptors.
  ASSERT_NE(imports.VirtualAddress, 0u);

  wchar_t system_folder[MAX_PATH];
  ASSERT_NE(GetSystemDirectoryW(system_folder, MAX_PATH), 0u);
  std::vector<std::string> dlls;
  // The table carries no count: a descriptor whose Name is 0 ends it. Its addresses are relative
  // to the image's first byte.
  for (DWORD at = imports.VirtualAddress;; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    IMAGE_IMPORT_DESCRIPTOR descriptor;
    std::memcpy(&descriptor, base + at, sizeof descriptor);
    if (descriptor.Name == 0) break;
    const std::string dll = reinterpret_cast<const char*>(base + descriptor.Name);
    dlls.push_back(dll);
    // Not fatal, so one run names every DLL that is not in the system folder.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(system_folder) / dll))
        << dll << " is not one of Windows' own";
  }
  // Without this, an empty table would pass, as the loop would have checked nothing.
  EXPECT_FALSE(dlls.empty());
}

TEST(ExecutableTest, RunsWithTheUsersRightsAndHasAnIcon) {
  const MappedProgram mapped;
  const HMODULE program = mapped.module();
  ASSERT_NE(program, nullptr);
  const HRSRC resource = FindResourceA(program, MAKEINTRESOURCEA(1), RT_MANIFEST);
  ASSERT_NE(resource, nullptr);
  const std::string manifest(static_cast<const char*>(LockResource(LoadResource(program, resource))),
                             SizeofResource(program, resource));
  // asInvoker starts the program with the rights of whoever launches it, with no request for more.
  // The search is for exact text, so even a change of quotes or spacing in the manifest fails it.
  EXPECT_NE(manifest.find(R"(<requestedExecutionLevel level="asInvoker")"), std::string::npos);
  // This setting makes UTF-8 the process's ANSI code page on the Windows versions that support it.
  EXPECT_NE(manifest.find(">UTF-8</activeCodePage>"), std::string::npos);
  EXPECT_NE(FindResourceA(program, MAKEINTRESOURCEA(1), RT_GROUP_ICON), nullptr);
}

}  // namespace
