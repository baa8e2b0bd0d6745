# A thin front to CMake. `make run` and `make test` are all a new user needs.
#   make run                  build the optimised program and start it
#   make test                 build and run the whole test suite
#   make test SANITIZE=1      the same, built with AddressSanitizer and UBSan
#   make stress               the suite ten times, all at once, on two busy processors
#   make bench                compare the trial-division loops with plain ones
#   make fuzz                 run the key decoder's fuzzer (needs clang)
#   make install              install under PREFIX (default /usr/local); DESTDIR honoured
#   make package              build the Debian package

PREFIX ?= /usr/local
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
PROGRAM := $(BUILD_DIR)/src/console/somma-frazioni
MAKEFLAGS += --no-print-directory

.PHONY: all configure build run test stress bench fuzz install package clean

all: build

configure:
	@cmake -S . -B $(BUILD_DIR) $(CONFIGURATION) -DSOMMA_WERROR=$(WERROR) >/dev/null

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target somma-frazioni >/dev/null
	@status=0; $(PROGRAM) || status=$$?; printf '\n[exit status %s]\n' "$$status"

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

stress: build
	bash tests/stress.sh $(BUILD_DIR)

bench: build
	$(BUILD_DIR)/bench/loops_bench

fuzz:
	CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOMMA_FUZZ=ON \
	  -DSOMMA_TESTS=OFF -DSOMMA_BENCHMARKS=OFF >/dev/null
	cmake --build build/fuzz -j $(JOBS) --target key_decoder_fuzz
	mkdir -p build/fuzz/corpus
	build/fuzz/fuzz/key_decoder_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=5 \
	  build/fuzz/corpus fuzz/seeds

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

package: build
	cd $(BUILD_DIR) && cpack -G DEB

clean:
	rm -rf build
