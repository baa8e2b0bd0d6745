## A thin front to CMake's presets (CMakePresets.json), which an editor or IDE
## can build and test with the same way. `make run` and `make test` are all a
## new user needs; `make help` prints this list.
##
##   make run                 build the optimised program and start it
##                            (needs g++ cmake)
##   make build               build it, into build/release/
##   make test                build and run the whole test suite
##                            (needs libgtest-dev too)
##   make test SANITIZE=1     the same, with AddressSanitizer and UBSan
##   make stress              the suite ten times, on two busy processors
##   make bench               the program end to end against plain loops
##   make test-clang          the suite built with clang (needs clang)
##   make fuzz                the key reader's fuzzer, FUZZ_SECONDS=30
##                            (needs clang libclang-rt-14-dev)
##   make install             install what make build built, under PREFIX
##                            (default /usr/local), DESTDIR honoured
##   make uninstall           remove it, with the same PREFIX and DESTDIR
##   make package             the Debian package, into build/package/
##                            (needs dpkg-dev debhelper)
##   make windows             the Windows program, its zip and its installer
##                            package, in build/windows/ (needs zip wixl
##                            g++-mingw-w64-x86-64-posix msitools faketime)
##   make test-windows        the suite built for Windows, run under wine
##                            (needs wine wine64 googletest too)
##   make stress-windows      that suite five times, on two busy processors
##   make web                 the web page, build/web/somma-frazioni.html, and
##                            the web app to serve, build/web/site/
##                            (needs emscripten, Node.js with npm)
##   make test-web            the page tested in Chromium, Firefox, WebKit
##                            (needs chromium firefox-esr webkit2gtk-driver
##                            xvfb xclip poppler-utils too)
##   make stress-web          those tests three times, on two busy processors
##   make test-screen-reader  the page read by Orca, in Firefox and Chromium
##                            (needs orca openbox xdotool dbus-daemon too)
##   make bench-web           the page's size, its prompt and a new run timed
##                            against a bare terminal page, LOADS=15,
##                            PARTS="prompt runs" (either alone)
##   make cross TARGET=arm64  the suite for another Debian architecture, run
##                            under qemu: arm64 i386 s390x armhf riscv64
##                            (needs qemu-user-static googletest g++-<triplet>)
##   make clean               remove build/
##
## WERROR=ON makes compiler warnings errors; JOBS=N sets the parallel jobs.

PREFIX ?= /usr/local
VERSION := $(shell sed -n '1s/^[^(]*(\([^)]*\)).*/\1/p' debian/changelog)
SANITIZE ?= 0
WERROR ?= OFF
FUZZ_SECONDS ?= 30
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CROSS_TARGETS := arm64 i386 s390x armhf riscv64

PRESET := $(if $(filter 1,$(SANITIZE)),sanitize,release)
BUILD_DIR ?= build/$(PRESET)
PROGRAM := $(BUILD_DIR)/src/console/dialogue/somma-frazioni
PACKAGE_DIR := build/package
TARGET ?= arm64
MAKEFLAGS += --no-print-directory

# The command line as it was typed, for the messages, also in the makes that
# this one starts.
TYPED ?= $(strip make $(MAKECMDGOALS))
export TYPED

# $(call require,CHECK,WHAT,PACKAGES): stops with one line that names the
# Debian packages to install when the shell command CHECK fails.
require = @$(1) >/dev/null 2>&1 || { echo "$(TYPED) needs $(2): sudo apt-get install $(3)" >&2; exit 1; }
has_command = command -v $(1)
has_header = printf '\#include <$(1)>\n' | c++ -fsyntax-only -x c++ -
links_fuzzer = printf 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }\n' | \
  clang++ -fsanitize=fuzzer -x c++ - -o /dev/null
require_cmake = $(call require,$(call has_command,cmake),CMake,cmake)
# What every build needs first, said before anything else is looked for.
define require_compiler_and_cmake
$(call require,$(call has_command,c++),a C++ compiler,g++)
$(require_cmake)
endef
require_built = @test -x $(PROGRAM) || { echo "$(TYPED): nothing is built yet; run make build first" >&2; exit 1; }
define require_googletest
$(call require,$(call has_header,gtest/gtest.h),GoogleTest,libgtest-dev)
endef
define require_googletest_sources
$(call require,test -f /usr/src/googletest/CMakeLists.txt,GoogleTest's sources,googletest)
endef

.PHONY: all help configure build run test test-clang stress bench fuzz install uninstall package cross \
  windows test-windows stress-windows web test-web test-screen-reader stress-web bench-web clean

all: build

help:
	@sed -n 's/^## \{0,1\}//p' $(firstword $(MAKEFILE_LIST))

configure:
	$(require_compiler_and_cmake)
	@cmake --preset $(PRESET) -DSOMMA_WERROR=$(WERROR) >/dev/null

build: configure
	cmake --build --preset $(PRESET) -j $(JOBS)

run: configure
	@cmake --build --preset $(PRESET) -j $(JOBS) --target somma-frazioni >/dev/null
	@status=0; $(PROGRAM) || status=$$?; printf '\n[exit status %s]\n' "$$status"

test:
	$(require_compiler_and_cmake)
	$(require_googletest)
	@$(MAKE) build
	ctest --preset $(PRESET) -j $(JOBS)

# The second compiler, with its own warnings: a build that one of them
# refuses is not portable C++.
test-clang:
	$(call require,$(call has_command,clang++),clang,clang)
	$(require_cmake)
	$(require_googletest)
	@cmake --preset clang -DSOMMA_WERROR=$(WERROR) >/dev/null
	cmake --build --preset clang -j $(JOBS)
	ctest --preset clang -j $(JOBS)

stress: test
	bash tests/stress.sh 10 ctest --test-dir $(BUILD_DIR) -j 12 --output-on-failure

bench:
	@$(MAKE) build
	$(BUILD_DIR)/bench/end_to_end_bench $(PROGRAM) $(BUILD_DIR)/bench/somma-frazioni-straightforward

fuzz:
	$(call require,$(call has_command,clang++),clang,clang libclang-rt-14-dev)
	$(require_cmake)
	$(call require,$(links_fuzzer),libFuzzer,libclang-rt-14-dev)
	@cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	mkdir -p build/fuzz/corpus
	build/fuzz/fuzz/key_reader_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=5 \
	  build/fuzz/corpus fuzz/seeds

# What `make install` puts under PREFIX and `make uninstall` takes back: the
# install checks that CMake installed these and nothing else.
INSTALLED_FILES := bin/somma-frazioni share/man/man1/somma-frazioni.1.gz share/doc/somma-frazioni/README.md \
  share/applications/somma-frazioni.desktop share/metainfo/org.example.somma_frazioni.metainfo.xml \
  share/icons/hicolor/scalable/apps/somma-frazioni.svg share/icons/hicolor/48x48/apps/somma-frazioni.png

# Installs what is built and builds nothing, so that `sudo make install`
# leaves no file of root's in build/ (CMake's list of the installed files
# goes too, once checked against INSTALLED_FILES).
install:
	$(require_cmake)
	$(require_built)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"
	@installed=$$(sed 's|^$(PREFIX)/||' $(BUILD_DIR)/install_manifest.txt | sort | paste -sd ' ' -); \
	  rm -f $(BUILD_DIR)/install_manifest.txt; \
	  listed=$$(printf '%s\n' $(INSTALLED_FILES) | sort | paste -sd ' ' -); \
	  [ "$$installed" = "$$listed" ] || \
	  { echo "$(TYPED): CMake installed $$installed, but INSTALLED_FILES lists $$listed" >&2; exit 1; }

# Removes the installed files, with the same PREFIX and DESTDIR, and the
# program's own folder of documentation; folders shared with others, such as
# bin/, stay. Needs no build.
uninstall:
	@for file in $(INSTALLED_FILES); do \
	  echo "-- Removing: $(DESTDIR)$(PREFIX)/$$file"; rm -f "$(DESTDIR)$(PREFIX)/$$file" || exit 1; \
	done
	@rmdir --ignore-fail-on-non-empty "$(DESTDIR)$(PREFIX)/share/doc/somma-frazioni" 2>/dev/null || true

# Built the Debian way, from a copy of the tree, so that nothing of the
# package build lands in the tree itself or beside it. Every file of the copy
# is dated the changelog's date, which the package build gives its files,
# whatever the age of the tree's own files and whenever it is built.
package:
	$(call require,$(call has_command,dpkg-buildpackage),dpkg-buildpackage,dpkg-dev debhelper)
	$(call require,$(call has_command,dh),debhelper,debhelper)
	rm -rf $(PACKAGE_DIR) && mkdir -p $(PACKAGE_DIR)/source
	tar -c --exclude=./build --exclude=./.git --exclude=./web/node_modules . | tar -x -C $(PACKAGE_DIR)/source
	find $(PACKAGE_DIR)/source -exec touch -h -d "@$$(dpkg-parsechangelog -S Timestamp)" {} +
	cd $(PACKAGE_DIR)/source && dpkg-buildpackage -us -uc -b -j$(JOBS)
	@ls $(PACKAGE_DIR)/*.deb

# The architecture's triplet and qemu's name for it, from its toolchain file,
# read only for an architecture of the list.
cross_known := $(if $(word 2,$(TARGET)),,$(filter $(CROSS_TARGETS),$(TARGET)))
cross_setting = $(if $(cross_known),$(shell sed -n 's/^set(somma_$(1) \(.*\))$$/\1/p' cmake/toolchains/$(cross_known).cmake))

cross:
	@$(if $(cross_known),:,echo "$(TYPED): TARGET must be one of $(CROSS_TARGETS), not '$(TARGET)'" >&2; exit 1)
	$(require_cmake)
	$(call require,$(call has_command,$(call cross_setting,triplet)-g++),$(call cross_setting,triplet)-g++,g++-$(call cross_setting,triplet))
	$(call require,$(call has_command,qemu-$(call cross_setting,qemu)-static),qemu,qemu-user-static)
	$(require_googletest_sources)
	@cmake --preset cross-$(TARGET) -DSOMMA_WERROR=$(WERROR) >/dev/null
	cmake --build --preset cross-$(TARGET) -j $(JOBS)
	ctest --preset cross-$(TARGET) -j $(JOBS)

has_mingw = $(call has_command,x86_64-w64-mingw32-g++-posix)
define require_msi_tools
$(call require,$(call has_command,wixl),wixl,wixl)
$(call require,$(call has_command,msibuild),msitools,msitools)
$(call require,$(call has_command,faketime),faketime,faketime)
endef

windows:
	$(require_cmake)
	$(call require,$(has_mingw),MinGW-w64,g++-mingw-w64-x86-64-posix)
	$(call require,$(call has_command,groff),groff,groff-base)
	$(call require,$(call has_command,zip),zip,zip)
	$(require_msi_tools)
	@cmake --preset windows -DSOMMA_WERROR=$(WERROR) >/dev/null
	cmake --build --preset windows -j $(JOBS)
	@ls build/windows/somma-frazioni-$(VERSION)-win64.zip build/windows/somma-frazioni-$(VERSION)-win64.msi

test-windows:
	$(require_cmake)
	$(call require,$(has_mingw),MinGW-w64,g++-mingw-w64-x86-64-posix)
	$(call require,$(call has_command,wine),wine,wine wine64)
	$(require_msi_tools)
	$(require_googletest_sources)
	@cmake --preset windows-tests -DSOMMA_WERROR=$(WERROR) >/dev/null
	cmake --build --preset windows-tests -j $(JOBS)
	bash cmake/wine-session.sh ctest --preset windows-tests -j $(JOBS)

stress-windows: test-windows
	bash cmake/wine-session.sh bash tests/stress.sh 5 ctest --test-dir build/windows-tests -j 12 --output-on-failure

# The web page: the program built with Emscripten, and the page around it
# with the terminal emulator from web/node_modules, as web/package-lock.json
# pins it.
WEB_PAGE := build/web/somma-frazioni.html
WEB_SITE := build/web/site
WEB_PROGRAM := build/web-program/src/console/dialogue/somma-frazioni.js

web/node_modules/.installed: web/package.json web/package-lock.json
	$(call require,$(call has_command,npm),npm,nodejs npm)
	cd web && npm ci --no-audit --no-fund
	touch $@

web: web/node_modules/.installed
	$(require_cmake)
	$(call require,$(call has_command,em++),Emscripten,emscripten)
	@cmake --preset web -DSOMMA_WERROR=$(WERROR) >/dev/null
	cmake --build --preset web -j $(JOBS)
	@mkdir -p $(dir $(WEB_PAGE))
	node web/build_page.mjs $(WEB_PROGRAM) $(WEB_PAGE) $(WEB_SITE)
	@ls -l $(WEB_PAGE) $(WEB_SITE)

PAGE_TESTS = cd web && for browser in chromium firefox; do \
  SOMMA_PAGE=$(abspath $(WEB_PAGE)) SOMMA_BROWSER=$$browser node --test --test-concurrency=1 page_*_test.mjs || exit 1; \
  SOMMA_SITE=$(abspath $(WEB_SITE)) SOMMA_PAGE=$(abspath $(WEB_PAGE)) SOMMA_BROWSER=$$browser \
    node --test site_test.mjs || exit 1; done && \
  SOMMA_PAGE=$(abspath $(WEB_PAGE)) xvfb-run -a node --test webkit_test.mjs && \
  SOMMA_SITE=$(abspath $(WEB_SITE)) SOMMA_PAGE=$(abspath $(WEB_PAGE)) SOMMA_BROWSER=webkit \
    xvfb-run -a node --test site_test.mjs

test-web: web
	$(call require,test -x /usr/bin/chromium,Chromium,chromium)
	$(call require,test -x /usr/bin/firefox-esr,Firefox ESR,firefox-esr)
	$(call require,test -x /usr/bin/WebKitWebDriver,WebKitGTK's driver,webkit2gtk-driver)
	$(call require,$(call has_command,xvfb-run),an X server,xvfb)
	$(call require,$(call has_command,xclip) && $(call has_command,pdftoppm),xclip and poppler,xclip poppler-utils)
	cd web && node --test session_test.mjs working_test.mjs && \
	  SOMMA_PROGRAM=$(abspath $(WEB_PROGRAM)) node --test program_test.mjs
	$(PAGE_TESTS)

# The page's benchmark: its size, its prompt against a bare terminal's (in
# Chromium at four times slower, then in Firefox and WebKit) and a new run
# against an answer; no test.
bench-web: web
	$(call require,test -x /usr/bin/chromium,Chromium,chromium)
	$(call require,test -x /usr/bin/firefox-esr,Firefox ESR,firefox-esr)
	$(call require,test -x /usr/bin/WebKitWebDriver,WebKitGTK's driver,webkit2gtk-driver)
	$(call require,$(call has_command,xvfb-run),an X server,xvfb)
	cd web && xvfb-run -a node bench_page.mjs $(abspath $(WEB_PAGE)) $(or $(LOADS),15) "$(or $(PARTS),prompt runs)"

# The page read by Orca, in Firefox ESR and in Chromium, each in an X server
# and a D-Bus session of its own; Orca allows one of a user at a time.
test-screen-reader: web
	$(call require,$(call has_command,orca),Orca,orca at-spi2-core)
	$(call require,$(call has_command,xvfb-run) && $(call has_command,openbox) && $(call has_command,xdotool),\
	  an X server with a window manager and xdotool,xvfb openbox xdotool)
	$(call require,$(call has_command,dbus-run-session),a D-Bus session,dbus-daemon)
	cd web && for browser in firefox chromium; do SOMMA_PAGE=$(abspath $(WEB_PAGE)) SOMMA_BROWSER=$$browser \
	  xvfb-run -a dbus-run-session -- node --test screen_reader_test.mjs || exit 1; done

stress-web: test-web
	bash tests/stress.sh 3 sh -c '$(PAGE_TESTS)'

clean:
	rm -rf build
