# Thin wrapper over CMake. Every target installs what it needs and is
# missing first, so each works on a fresh Debian 12 machine.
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

.PHONY: all build play test test-deps test-build bench clean fonts fuzz soak install package web serve-web

# Each target installs the Debian packages of its own purpose first
# (scripts/install-deps), so that it works on a fresh Debian 12 machine
# without setting up what only another target needs.
install_deps = bash scripts/install-deps

# The configure each target runs on the shared $(BUILD): the options it
# needs are given, the others stay as the folder has them (on a new one
# the tests and the packaging are set up when their libraries are
# installed, see CMakeLists.txt), so make play and make test may follow
# each other in either order.
configure = cmake -S . -B $(BUILD) -G Ninja -DGREYFALLOW_SANITIZE=$(SANITIZE) $(1) $(CMAKE_FLAGS)

all: build

# The program and what make install puts in place.
build:
	@$(install_deps) package
	@$(call configure,-DGREYFALLOW_PACKAGING=ON)
	@cmake --build $(BUILD) -j $(JOBS) --target greyfallow install_files

# Only what playing needs: the compiler and the libraries the program
# links, and the program alone built.
play:
	@$(install_deps) play
	@$(call configure)
	@cmake --build $(BUILD) -j $(JOBS) --target greyfallow
	@$(BUILD)/game/greyfallow

# What the suite needs: Debian's packages, then what the web page's tests
# take from the npm registry (their own set-up script, after this line).
test-deps:
	@$(install_deps) test
	@bash scripts/install-test-node-modules

# Everything, the tests and the packaging turned on.
test-build: test-deps
	@$(call configure,-DGREYFALLOW_TESTS=ON -DGREYFALLOW_PACKAGING=ON)
	@cmake --build $(BUILD) -j $(JOBS)

# The web page's tests load the browser build, so it is built first (only
# for the plain suite: the sanitizer builds test the native code).
test: test-build $(if $(SANITIZE),,web)
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The program as bin/greyfallow under PREFIX, with its desktop entry,
# icons, manual page, metainfo and documents; DESTDIR stages the lot.
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# greyfallow_<version>_<arch>.deb in $(BUILD): the game in /usr/games.
package: build
	@cd $(BUILD) && cpack

bench:
	@$(install_deps) bench
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DGREYFALLOW_BENCH=ON -DGREYFALLOW_TESTS=OFF -DGREYFALLOW_PACKAGING=OFF
	@cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# Long headless play (SOAK_TURNS turns) with the storage and memory figures.
SOAK_TURNS ?= 20000
soak:
	@$(install_deps) soak
	@$(call configure,-DGREYFALLOW_TESTS=ON)
	@cmake --build $(BUILD) -j $(JOBS) --target gf_game_harness
	@bash scripts/soak $(SOAK_TURNS) $(BUILD)

# libFuzzer targets (clang), each run FUZZ_SECONDS on a copy of its corpus.
FUZZ_SECONDS ?= 60
fuzz:
	@$(install_deps) fuzz
	@bash scripts/run-fuzzers $(FUZZ_SECONDS)

# Regenerates runtime/display/font_data.cpp from the PC ROM font pack.
# Only this rule needs FreeType and fonts-pc; a normal build does not.
fonts:
	@$(install_deps) fonts
	@cmake -S tools/fontgen -B build-fontgen -G Ninja
	@cmake --build build-fontgen
	@build-fontgen/fontgen /usr/share/fonts/pc/Px_IBM_VGA8.ttf /usr/share/fonts/pc/Px_IBM_CGA.ttf runtime/display/font_data.cpp

# The browser build: the runtime and the game in WebAssembly, with the page
# around them, in build-web/site/. Emscripten's JS passes need Debian's
# node modules (NODE_PATH, see cmake/web_build.cmake).
WEB_BUILD ?= build-web
web:
	@$(install_deps) web
	@[ -f $(WEB_BUILD)/build.ninja ] || emcmake cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(WEB_BUILD) -j $(JOBS)

# Serves build-web/site/ on localhost with the headers the page needs.
PORT ?= 8015
serve-web: web
	@bash scripts/serve-web $(PORT)

clean:
	rm -rf build build-thread build-address build-bench build-fontgen build-fuzz build-web
