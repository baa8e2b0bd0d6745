# Hardening for every build of the program, as Debian builds its packages:
# position-independent executables, full RELRO with immediate binding, the
# strong stack protector, and fortified calls where the build is optimised.
# Flags that dpkg-buildflags already put in CXXFLAGS and LDFLAGS are not added twice.
# WebAssembly has no such thing: its memory safety is the engine's.
if(EMSCRIPTEN)
  return()
endif()

include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

if(NOT WIN32)
  if(NOT CMAKE_CXX_FLAGS MATCHES "-fstack-protector")
    target_compile_options(somma_options INTERFACE -fstack-protector-strong)
  endif()
  if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE" AND NOT SOMMA_SANITIZE)
    target_compile_definitions(somma_options INTERFACE
      $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  endif()
  target_link_options(somma_options INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()
