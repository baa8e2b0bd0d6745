# A thin front to CMake. `make run` and `make test` are all a new user needs.
#   make run                  build the optimised program and start it
#   make test                 build and run the whole test suite
#   make test SANITIZE=1      the same, built with AddressSanitizer and UBSan
#   make test-clang           the same, built with clang
#   make stress               the suite ten times, all at once, on two busy processors
#   make bench                time the program end to end against plain loops
#   make fuzz                 run the key reader's fuzzer (needs clang)
#   make install              install what `make build` built, under PREFIX
#                             (default /usr/local); DESTDIR honoured
#   make package              build the Debian package into build/package/
#   make cross TARGET=arm64   cross-build for another Debian architecture (arm64,
#                             i386, s390x, armhf, riscv64) and run the suite under qemu
#   make windows              cross-build the Windows program and its zip
#   make test-windows         cross-build the suite for Windows and run it under wine
#   make web                  build the web page, build/web/somma-frazioni.html
#   make test-web             test the web page in Chromium, headless

PREFIX ?= /usr/local
VERSION := $(shell sed -n '1s/^[^(]*(\([^)]*\)).*/\1/p' debian/changelog)
SANITIZE ?= 0
WERROR ?= OFF
FUZZ_SECONDS ?= 30
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

ifeq ($(SANITIZE),1)
BUILD_DIR := build/sanitize
CONFIGURATION := -DCMAKE_BUILD_TYPE=Debug -DSOMMA_SANITIZE=ON -DSOMMA_BENCHMARKS=OFF
else
BUILD_DIR := build/release
CONFIGURATION := -DCMAKE_BUILD_TYPE=Release
endif
PROGRAM := $(BUILD_DIR)/src/console/dialogue/somma-frazioni
PACKAGE_DIR := build/package
TARGET ?= arm64
CROSS_TOOLCHAIN := cmake/toolchains/$(TARGET).cmake
cross_triplet = $(shell sed -n 's/^set(somma_triplet \(.*\))$$/\1/p' $(CROSS_TOOLCHAIN))
cross_qemu = $(shell sed -n 's/^set(somma_qemu \(.*\))$$/\1/p' $(CROSS_TOOLCHAIN))
MAKEFLAGS += --no-print-directory

# $(call require,CHECK,WHAT,PACKAGES): stops with one line that names the
# Debian packages to install when the shell command CHECK fails.
require = @$(1) >/dev/null 2>&1 || { echo "make $@ needs $(2): sudo apt-get install $(3)" >&2; exit 1; }
has_command = command -v $(1)
has_header = printf '\#include <$(1)>\n' | c++ -fsyntax-only -x c++ -
links_fuzzer = printf 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }\n' | \
  clang++ -fsanitize=fuzzer -x c++ - -o /dev/null

.PHONY: all configure build run test test-clang stress bench fuzz install package cross windows test-windows web test-web clean

all: build

configure:
	@cmake -S . -B $(BUILD_DIR) $(CONFIGURATION) -DSOMMA_WERROR=$(WERROR) >/dev/null

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target somma-frazioni >/dev/null
	@status=0; $(PROGRAM) || status=$$?; printf '\n[exit status %s]\n' "$$status"

test:
	$(call require,$(call has_header,gtest/gtest.h),GoogleTest,libgtest-dev)
	@$(MAKE) build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The second compiler, with its own warnings: a build that one of them
# refuses is not portable C++.
test-clang:
	$(call require,$(call has_command,clang++),clang,clang)
	$(call require,$(call has_header,gtest/gtest.h),GoogleTest,libgtest-dev)
	@CXX=clang++ cmake -S . -B build/clang -DCMAKE_BUILD_TYPE=Release -DSOMMA_WERROR=$(WERROR) >/dev/null
	cmake --build build/clang -j $(JOBS)
	ctest --test-dir build/clang --output-on-failure -j $(JOBS)

stress: test
	bash tests/stress.sh $(BUILD_DIR)

bench:
	@$(MAKE) build
	$(BUILD_DIR)/bench/end_to_end_bench $(PROGRAM) $(BUILD_DIR)/bench/somma-frazioni-straightforward

fuzz:
	$(call require,$(call has_command,clang++),clang,clang libclang-rt-14-dev)
	$(call require,$(links_fuzzer),libFuzzer,libclang-rt-14-dev)
	CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOMMA_FUZZ=ON \
	  -DSOMMA_TESTS=OFF -DSOMMA_BENCHMARKS=OFF >/dev/null
	cmake --build build/fuzz -j $(JOBS) --target key_reader_fuzz
	mkdir -p build/fuzz/corpus
	build/fuzz/fuzz/key_reader_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=5 \
	  build/fuzz/corpus fuzz/seeds

# Installs what is built and builds nothing, so that `sudo make install`
# leaves no file of root's in build/.
install:
	@test -x $(PROGRAM) || { echo "make install: nothing is built yet; run make build first" >&2; exit 1; }
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# Built the Debian way, from a copy of the tree, so that nothing of the
# package build lands in the tree itself or beside it.
package:
	$(call require,$(call has_command,dpkg-buildpackage),dpkg-buildpackage,dpkg-dev debhelper)
	$(call require,$(call has_command,dh),debhelper,debhelper)
	rm -rf $(PACKAGE_DIR) && mkdir -p $(PACKAGE_DIR)/source
	tar -c --exclude=./build --exclude=./.git --exclude=./web/node_modules . | tar -x -C $(PACKAGE_DIR)/source
	cd $(PACKAGE_DIR)/source && dpkg-buildpackage -us -uc -b -j$(JOBS)
	@ls $(PACKAGE_DIR)/*.deb

cross:
	@test -f $(CROSS_TOOLCHAIN) || { echo "make cross: no architecture $(TARGET); the known are: \
	  $(basename $(notdir $(filter-out %/linux-cross.cmake,$(wildcard cmake/toolchains/*.cmake))))" >&2; exit 1; }
	$(call require,$(call has_command,$(cross_triplet)-g++),$(cross_triplet)-g++,g++-$(cross_triplet))
	$(call require,$(call has_command,qemu-$(cross_qemu)-static),qemu,qemu-user-static)
	$(call require,test -f /usr/src/googletest/CMakeLists.txt,GoogleTest's sources,googletest)
	@cmake -S . -B build/cross-$(TARGET) -DCMAKE_TOOLCHAIN_FILE=$(CROSS_TOOLCHAIN) \
	  -DCMAKE_BUILD_TYPE=Release -DSOMMA_BENCHMARKS=OFF -DSOMMA_WERROR=$(WERROR) >/dev/null
	cmake --build build/cross-$(TARGET) -j $(JOBS)
	ctest --test-dir build/cross-$(TARGET) --output-on-failure -j $(JOBS)

WINDOWS_TOOLCHAIN := -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/windows.cmake -DCMAKE_BUILD_TYPE=Release \
  -DSOMMA_BENCHMARKS=OFF -DSOMMA_WERROR=$(WERROR)
has_mingw = $(call has_command,x86_64-w64-mingw32-g++-posix)

windows:
	$(call require,$(has_mingw),MinGW-w64,g++-mingw-w64-x86-64-posix)
	$(call require,$(call has_command,groff),groff,groff-base)
	$(call require,$(call has_command,zip),zip,zip)
	@cmake -S . -B build/windows $(WINDOWS_TOOLCHAIN) -DSOMMA_TESTS=OFF >/dev/null
	cmake --build build/windows -j $(JOBS)
	@ls build/windows/somma-frazioni-$(VERSION)-win64.zip

test-windows:
	$(call require,$(has_mingw),MinGW-w64,g++-mingw-w64-x86-64-posix)
	$(call require,$(call has_command,wine),wine,wine wine64)
	$(call require,test -f /usr/src/googletest/CMakeLists.txt,GoogleTest's sources,googletest)
	@cmake -S . -B build/windows-tests $(WINDOWS_TOOLCHAIN) >/dev/null
	cmake --build build/windows-tests -j $(JOBS)
	bash cmake/wine-session.sh ctest --test-dir build/windows-tests --output-on-failure -j $(JOBS)

# The web page: the program built with Emscripten, and the page around it
# with the terminal emulator from web/node_modules, as web/package-lock.json
# pins it. Debian's Emscripten runs its tools with the machine's node, which
# may not look for modules where Debian puts them.
WEB_PAGE := build/web/somma-frazioni.html
WEB_PROGRAM := build/web-program/src/console/dialogue/somma-frazioni.js
EMSCRIPTEN_ENV := NODE_PATH=/usr/share/nodejs

web/node_modules/.installed: web/package.json web/package-lock.json
	$(call require,$(call has_command,npm),npm,nodejs npm)
	cd web && npm ci --no-audit --no-fund
	touch $@

web: web/node_modules/.installed
	$(call require,$(call has_command,em++),Emscripten,emscripten)
	@$(EMSCRIPTEN_ENV) emcmake cmake -S . -B build/web-program -DCMAKE_BUILD_TYPE=Release \
	  -DSOMMA_TESTS=OFF -DSOMMA_BENCHMARKS=OFF -DSOMMA_WERROR=$(WERROR) >/dev/null
	$(EMSCRIPTEN_ENV) cmake --build build/web-program -j $(JOBS)
	@mkdir -p $(dir $(WEB_PAGE))
	node web/build_page.mjs $(WEB_PROGRAM) $(WEB_PAGE)
	@ls -l $(WEB_PAGE)

test-web: web
	$(call require,test -x /usr/bin/chromium,Chromium,chromium)
	cd web && SOMMA_PAGE=$(abspath $(WEB_PAGE)) node --test page_test.mjs

clean:
	rm -rf build
