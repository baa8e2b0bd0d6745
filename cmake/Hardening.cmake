# Hardening for every build of the program, as Debian builds its packages:
# position-independent executables, the strong stack protector, fortified
# calls where the build is optimised, and on ELF full RELRO with immediate
# binding; the Windows build the same, but for RELRO, which PE has not.
# Flags that dpkg-buildflags already put in CXXFLAGS and LDFLAGS are not added twice.
# WebAssembly has no such thing: its memory safety is the engine's.
if(EMSCRIPTEN)
  return()
endif()

include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

if(NOT CMAKE_CXX_FLAGS MATCHES "-fstack-protector")
  target_compile_options(somma_options INTERFACE -fstack-protector-strong)
  # MinGW-w64 has the protector's guard and its fortified calls in libssp,
  # linked statically like the rest.
  if(WIN32)
    target_link_options(somma_options INTERFACE -fstack-protector-strong)
  endif()
endif()
if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE" AND NOT SOMMA_SANITIZE)
  target_compile_definitions(somma_options INTERFACE
    $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
if(NOT WIN32)
  target_link_options(somma_options INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()
