# The everyday commands:
#
#   make run             builds and starts plot3d
#   make run-installer   builds the sample disk in build/disk and installs
#                        from it into build/target
#   make test            builds everything and runs every test
#   make bench           runs the benchmarks and prints one table
#   make                 builds the programs and what make install installs
#   make install         installs what make built into PREFIX (/usr/local),
#                        below DESTDIR; make uninstall removes it again
#   make package         builds the Debian packages in build/package/
#   make web             builds both programs for the browser in build/web;
#                        make serve-web serves them
#
# Each first installs the Debian packages it needs that are missing
# (scripts/setup), then builds with CMake in build/; make install and make
# uninstall only copy and remove files, so that `make && sudo make install`
# compiles nothing as root.
BUILD := build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
SHELL := /bin/bash

# install/ is a folder too: without .PHONY, make would find it up to date.
.PHONY: all setup configure build programs run run-installer test bench install uninstall package web serve-web clean

all: programs

# Running configures the build folder once; after that the build itself
# runs CMake again whenever a CMakeLists.txt changes.  Testing and the rest
# configure every time, so that the tools just installed are found.
configure_once = @test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
configure = @cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

# Builds the targets named, printing only the work there was to do: no
# lines for targets already up to date and no "Entering directory".
build_quietly_in = @set -o pipefail; cmake --build $(1) -j $(JOBS) --target $(2) -- --no-print-directory | \
	{ grep -v -E '^\[ *[0-9]+%\] Built target |^Consolidate compiler generated dependencies' || true; }
build_quietly = $(call build_quietly_in,$(BUILD),$(1))

setup:
	@scripts/setup test

configure: setup
	$(configure)

build: configure
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

# What make install installs, built with the packages of the run set only.
programs:
	@scripts/setup run
	$(configure_once)
	$(call build_quietly,programs)

run:
	@scripts/setup run
	$(configure_once)
	$(call build_quietly,plot3d)
	@$(BUILD)/bin/plot3d

# The installer from the sample disk in build/disk, installing into
# build/target.
run-installer:
	@scripts/setup run
	$(configure_once)
	$(call build_quietly,disk)
	@mkdir -p $(BUILD)/target
	@$(BUILD)/disk/install --target=$(BUILD)/target

# Both programs for the browser, and the page, in build/web (emscripten;
# the native build makes the disk it preloads).  serve-web serves it on
# 127.0.0.1 (PORT, 8000): open index.html?program=plot3d or ?program=install.
PORT ?= 8000

web:
	@scripts/setup web
	$(configure)
	@cmake --build $(BUILD) -j $(JOBS) --target web

# The build's output goes to a log, shown only when it fails, so that the
# address is the first thing said.
serve-web:
	@scripts/setup web
	$(configure)
	@cmake --build $(BUILD) -j $(JOBS) --target web -- --no-print-directory >$(BUILD)/web-build.log 2>&1 || \
	  { cat $(BUILD)/web-build.log; exit 1; }
	@node web/serve.mjs $(BUILD)/web $(PORT)

# The tests run twice: in the optimised build, and in a second build with
# AddressSanitizer and UndefinedBehaviorSanitizer; in between every fuzzer
# runs for FUZZ_SECONDS (20) on its corpus and its regression inputs.  The
# file beyond 4 GiB is copied in the first build only.  The tests' scratch
# files go to a folder in the build, removed when they end.
SANITIZE_BUILD := build-sanitize

test: build
	@rm -rf $(BUILD)/test-tmp && mkdir -p $(BUILD)/test-tmp
	@TMPDIR=$(CURDIR)/$(BUILD)/test-tmp ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS); \
	  status=$$?; rm -rf $(BUILD)/test-tmp; exit $$status
	@FUZZ_SECONDS=$${FUZZ_SECONDS:-20} fuzz/run
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON -DBUILD_BENCHMARKS=OFF \
	  -DTEST_BIG_FILE=OFF >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@rm -rf $(SANITIZE_BUILD)/test-tmp && mkdir -p $(SANITIZE_BUILD)/test-tmp
	@TMPDIR=$(CURDIR)/$(SANITIZE_BUILD)/test-tmp ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS); \
	  status=$$?; rm -rf $(SANITIZE_BUILD)/test-tmp; exit $$status

# One table of ratios: a view against a plain loop, a session against
# gnuplot, the installer's copy against dd and cp (COPY_MIB, 1024).
# The browser's benchmark needs the browser build, which the whole build
# makes.
bench:
	@scripts/setup bench
	$(configure)
	@cmake --build $(BUILD) -j $(JOBS)
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@bench/run $(BUILD)

# Copies what make built: `make && sudo make install`, or `make install
# PREFIX=~/.local`, or DESTDIR=... for a staging root.  The list of the
# files it wrote, DESTDIR included, is kept in MANIFEST for make
# uninstall, which removes those files and the project's own directories
# they leave empty.
MANIFEST ?= $(BUILD)/installed-files.txt

install:
	@test -f $(BUILD)/CMakeCache.txt || { echo "make install: nothing is built in $(BUILD); run make first" >&2; exit 1; }
	@DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)
	@sed 's|^|$(DESTDIR)|' $(BUILD)/install_manifest.txt >$(MANIFEST) && rm -f $(BUILD)/install_manifest.txt

uninstall:
	@test -f $(MANIFEST) || { echo "make uninstall: no $(MANIFEST); nothing was installed from $(BUILD)" >&2; exit 1; }
	@cmake -DMANIFEST=$(MANIFEST) -P packaging/uninstall.cmake
	@rm -f $(MANIFEST)

# The package's own build, in build/deb, with Debian's build flags
# (dpkg-buildflags, hardening included); only what goes into the packages.
PACKAGE_BUILD := $(BUILD)/deb

package:
	@scripts/setup package
	@set -e; eval "$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"; \
	  CXXFLAGS="$$CPPFLAGS $$CXXFLAGS" cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release \
	    -DBUILD_BENCHMARKS=OFF -DPACKAGE_OUTPUT_DIR=$(abspath $(BUILD))/package >/dev/null
	$(call build_quietly_in,$(PACKAGE_BUILD),programs)
	@cd $(PACKAGE_BUILD) && { cpack >cpack.log 2>&1 || { cat cpack.log; exit 1; }; } && \
	  sed -n 's/^CPack: - package: \(.*\) generated\.$$/package: \1/p' cpack.log

clean:
	@rm -rf $(BUILD) $(SANITIZE_BUILD) build-fuzz
