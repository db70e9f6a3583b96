# Thin wrapper over CMake: `make demo` runs ZEP on the sample host,
# `make test` runs every test, `make lint` and `make format-check` keep the
# house habits (CI runs all three), `make package` builds the Debian package.
# ARCH=arm64 or ARCH=armhf cross-builds for that Debian architecture in a
# build folder of its own (the toolchain files of cmake/): `make test
# ARCH=arm64` runs the suite under qemu-user, `make package ARCH=armhf`
# gives the armhf package.
SHELL := bash
MAKEFLAGS += --no-print-directory
ARCH ?=
TOOLCHAIN_arm64 := cmake/aarch64-linux-gnu.cmake
TOOLCHAIN_armhf := cmake/arm-linux-gnueabihf.cmake
ifneq ($(ARCH),)
ifeq ($(TOOLCHAIN_$(ARCH)),)
$(error ARCH=$(ARCH): no toolchain for it (ARCH=arm64 or ARCH=armhf, or none for this machine))
endif
BUILD ?= build-$(ARCH)
CROSS_FLAGS := -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/$(TOOLCHAIN_$(ARCH))
else
BUILD ?= build
CROSS_FLAGS :=
endif
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
DEMO := $(BUILD)/demo
LINT_BUILD ?= build-lint
SOURCES = $(shell find src tests $(wildcard bench) \( -name '*.cc' -o -name '*.h' \) | sort)

# The Windows (x86-64) build, cross-built with MinGW-w64 and tested under
# wine: `make win64`, `make test-win64`, and `make zip` for the package.
WIN_BUILD ?= build-win64
WIN_TOOLCHAIN = $(CURDIR)/cmake/x86_64-w64-mingw32.cmake
export WINEDEBUG ?= -all

.PHONY: all build demo test install package clean format format-check lint win64 test-win64 zip

all: build

build:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CROSS_FLAGS) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

demo: build
	@rm -rf $(DEMO) && mkdir -p $(DEMO) && cp -R examples/host/. $(DEMO)/
	@cd $(DEMO) && ZEP_DRIVE_C="$$PWD" GTPATH='C:\GT' ../zep; status=$$?; \
	  echo; echo "zep exit status: $$status"; \
	  for f in GT/ZEP.BBS GT/ZEPERR.LOG; do \
	    echo "==== $(DEMO)/$$f"; \
	    if [ -f $$f ]; then tr -d '\r' < $$f; echo; else echo "(not written)"; fi; \
	  done

test: build
	@ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

install: build
	@cmake --install $(BUILD) --prefix "$(or $(PREFIX),/usr/local)"

# The Debian package (CPack; packaging/package.cmake), in $(BUILD): for this
# machine's architecture, or ARCH's.
package: build
	@cd $(BUILD) && cpack

win64:
	@cmake -S . -B $(WIN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE=$(WIN_TOOLCHAIN) \
	  $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(WIN_BUILD) -j $(JOBS)

# Under wine, in a wine prefix of its own (made on the first run), with one
# wine server kept for the whole suite (it ends half a minute after the last
# test), which the parallel tests then do not race to start. The server that
# made the prefix is stopped first, and its end waited for: in its session
# wine's task service does not start (schtasks fails until the server has
# started again). Wine runs without address randomisation, as the build's
# emulator runs it (cmake/x86_64-w64-mingw32.cmake says why).
test-win64: win64
	@export WINEPREFIX="$${WINEPREFIX:-$(CURDIR)/$(WIN_BUILD)/wineprefix}"; \
	  mkdir -p "$$WINEPREFIX" && setarch -R wine wineboot --init >/dev/null 2>&1; \
	  wineserver -k 2>/dev/null; wineserver -w 2>/dev/null; { wineserver -p30 || true; }; \
	  ZEP_TEST_TEMP='Z:\tmp' ctest --test-dir $(WIN_BUILD) --output-on-failure --no-tests=error -j $(JOBS)

# zep-1.10-win64.zip: the two programs, the README as Windows text and the
# Task Scheduler example.
zip: win64
	@cmake --build $(WIN_BUILD) --target zip

# Every source in the house style (.clang-format).
format:
	@clang-format -i $(SOURCES)

format-check:
	@clang-format --dry-run --Werror $(SOURCES) && echo "format-check: every source is formatted"

# The floors of the source tree (tools/check-floors), then clang-tidy
# (.clang-tidy) and cppcheck over src/; any finding fails. clang-tidy reads
# the files of the Linux build (the Windows calls, platform/windows_*.cc,
# are checked by the MinGW build with -Werror and by cppcheck).
lint:
	@tools/check-floors
	@cmake -S . -B $(LINT_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
	  -DZEP_BUILD_TESTS=OFF >/dev/null
	@set -o pipefail; find src -name '*.cc' ! -name 'windows_*' | sort | \
	  xargs -P $(JOBS) -n 1 clang-tidy -p $(LINT_BUILD) --quiet 2>&1 | \
	  { grep -v '^[0-9]* warnings\? generated\.$$' || true; }
	@cppcheck --quiet --error-exitcode=1 --std=c++20 --language=c++ -I src -j $(JOBS) \
	  --enable=warning,performance,portability --inline-suppr \
	  --suppress=missingIncludeSystem src
	@echo "lint: the floors hold; clang-tidy and cppcheck found nothing"

clean:
	@rm -rf $(BUILD) $(LINT_BUILD) $(WIN_BUILD)
