# Thin wrapper over CMake. `make play` and `make test` install what is
# missing first, so they work on a fresh Debian 12 machine.
#   make test SANITIZE=thread|address   runs the suite under a sanitizer
#   make install [PREFIX=/usr/local] [DESTDIR=]   installs the game
#   make package                        the Debian package, in $(BUILD)/
BUILD    ?= build
SANITIZE ?=
ifneq ($(SANITIZE),)
BUILD := build-$(SANITIZE)
endif
JOBS     ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX   ?= /usr/local
DESTDIR  ?=

.PHONY: all deps configure build play test bench clean fonts fuzz soak install package web serve-web

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DGREYFALLOW_SANITIZE=$(SANITIZE) $(CMAKE_FLAGS)

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

play: build
	@$(BUILD)/game/greyfallow

# The web page's tests load the browser build, so it is built first (only
# for the plain suite: the sanitizer builds test the native code).
test: build $(if $(SANITIZE),,web)
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The program as bin/greyfallow under PREFIX, with its desktop entry,
# icons, manual page, metainfo and documents; DESTDIR stages the lot.
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# greyfallow_<version>_<arch>.deb in $(BUILD): the game in /usr/games.
package: build
	@cd $(BUILD) && cpack

bench: deps
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DGREYFALLOW_BENCH=ON -DGREYFALLOW_TESTS=OFF
	@cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# Long headless play (SOAK_TURNS turns) with the storage and memory figures.
SOAK_TURNS ?= 20000
soak: build
	@bash scripts/soak $(SOAK_TURNS) $(BUILD)

# libFuzzer targets (clang), each run FUZZ_SECONDS on a copy of its corpus.
FUZZ_SECONDS ?= 60
fuzz: deps
	@bash scripts/run-fuzzers $(FUZZ_SECONDS)

# Regenerates runtime/display/font_data.cpp from the PC ROM font pack.
# Only this rule needs FreeType and fonts-pc; a normal build does not.
fonts: deps
	@bash scripts/install-deps-fonts
	@cmake -S tools/fontgen -B build-fontgen -G Ninja
	@cmake --build build-fontgen
	@build-fontgen/fontgen /usr/share/fonts/pc/Px_IBM_VGA8.ttf /usr/share/fonts/pc/Px_IBM_CGA.ttf runtime/display/font_data.cpp

# The browser build: the runtime and the game in WebAssembly, with the page
# around them, in build-web/site/. Emscripten's JS passes need Debian's
# node modules (NODE_PATH, see cmake/web_build.cmake).
WEB_BUILD ?= build-web
web: deps
	@[ -f $(WEB_BUILD)/build.ninja ] || emcmake cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(WEB_BUILD) -j $(JOBS)

# Serves build-web/site/ on localhost with the headers the page needs.
PORT ?= 8015
serve-web: web
	@bash scripts/serve-web $(PORT)

clean:
	rm -rf build build-thread build-address build-bench build-fontgen build-fuzz build-web
