# The two everyday commands: `make run` and `make test`; `make run-installer`
# starts the installer.  Both install what
# is missing (scripts/setup) and build with CMake in build/.
BUILD := build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all setup configure build run run-installer test bench web serve-web clean

all: build

setup:
	@scripts/setup

configure: setup
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/bin/plot3d

# The installer from the sample disk in build/disk, installing into
# build/target.
run-installer: build
	@mkdir -p $(BUILD)/target
	@$(BUILD)/disk/install --target=$(BUILD)/target

# Both programs for the browser, and the page, in build/web (emscripten;
# the native build makes the disk it preloads).  serve-web serves it on
# 127.0.0.1 (PORT, 8000): open index.html?program=plot3d or ?program=install.
PORT ?= 8000

web: configure
	@cmake --build $(BUILD) -j $(JOBS) --target web

serve-web: web
	@node web/serve.mjs $(BUILD)/web $(PORT)

# The tests run twice: in the optimised build, and in a second build with
# AddressSanitizer and UndefinedBehaviorSanitizer; in between every fuzzer
# runs for FUZZ_SECONDS (20) on its corpus and its regression inputs.
SANITIZE_BUILD := build-sanitize

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@FUZZ_SECONDS=$${FUZZ_SECONDS:-20} fuzz/run
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON -DBUILD_BENCHMARKS=OFF >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# One table of ratios: a view against a plain loop, a session against
# gnuplot, the installer's copy against dd and cp (COPY_MIB, 1024).
bench: build
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@bench/run $(BUILD)

clean:
	@rm -rf $(BUILD) $(SANITIZE_BUILD) build-fuzz
