# Thin wrapper over CMake: `make demo` runs ZEP on the sample host,
# `make test` runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
DEMO := $(BUILD)/demo

.PHONY: all build demo test install clean

all: build

build:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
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
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

install: build
	@cmake --install $(BUILD) --prefix "$(or $(PREFIX),/usr/local)"

clean:
	@rm -rf $(BUILD)
