# Tiptoe: make play (install, build, play) and make test (install, build, run every test).
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
WERROR := $(if $(CI),ON,OFF)
XVFB := xvfb-run -a -s "-screen 0 1280x1024x24"
# ccache, where the machine has it. With precompiled headers it caches only when told to
# overlook the header's macros and time stamps (sloppiness), and the header itself is part of
# each object's key: gcc's .gch differs from one build folder to the next, so objects are
# reused within a folder (rebuilds, switching branches and back) but not between checkouts.
# CMAKE_EXTRA="-DTIPTOE_PCH=OFF" trades the header for objects shared between checkouts.
CCACHE_RUN := env;CCACHE_SLOPPINESS=pch_defines,time_macros;ccache
CCACHE := $(if $(shell command -v ccache),"-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE_RUN)" "-DCMAKE_C_COMPILER_LAUNCHER=$(CCACHE_RUN)")
export CCACHE_BASEDIR ?= $(CURDIR)

.PHONY: setup configure build build-tests play edit test bench bench-start build-asan asan fuzz format clean setup-web web serve-web test-web bench-web

setup:
	@bash scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DTIPTOE_WERROR=$(WERROR) $(CCACHE) $(CMAKE_EXTRA) >/dev/null

# The game and its tools; the test programs come with make test, the benchmarks with make bench.
build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

build-tests: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target all tiptoe_tests

play: build
	./$(BUILD_DIR)/apps/tiptoe

# The level editor; LEVEL="Levels/Level4 Variant" opens that level.
LEVEL ?= Levels/Level1 Variant
edit: build
	./$(BUILD_DIR)/tools/tiptoe-edit "$(LEVEL)"

# Every test, the screenshot tests under a virtual X server.
test: build-tests
	cd $(BUILD_DIR) && $(XVFB) ctest --output-on-failure -j $(JOBS)

bench: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target all tiptoe_benches
	@for b in $(BUILD_DIR)/tests/bench/bench_*; do echo "== $$b"; $$b; done
	@$(MAKE) --no-print-directory bench-start

# The game's start (libraries before main, a headless one-frame process) and its peak memory
# windowed, each beside its goal.
bench-start: build
	@bash tests/bench/start-and-memory.sh $(BUILD_DIR)/apps/tiptoe

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer. The display tests run
# without leak checks: the system's GL and D-Bus libraries keep memory they never free. Then
# the soak: the sanitized game plays SOAK_RUNS levels with the bot, its memory staying flat.
SOAK_RUNS ?= 100
build-asan:
	@$(MAKE) build-tests BUILD_DIR=build-asan BUILD_TYPE=Debug CMAKE_EXTRA=-DTIPTOE_SANITIZE=ON

asan: build-asan
	cd build-asan && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/support/lsan.supp ctest --output-on-failure -j $(JOBS) -E Display
	cd build-asan && ASAN_OPTIONS=detect_leaks=0 $(XVFB) ctest --output-on-failure -j $(JOBS) -R Display
	@bash scripts/asan-soak.sh build-asan/apps/tiptoe $(SOAK_RUNS) build-asan/soak

# libFuzzer on the loaders, built with clang: FUZZ_TIME seconds for each target. Corpora are
# seeded from assets/ and tests/fixtures/; what a target finds is kept in
# tests/fixtures/findings/, which the ordinary suite replays (see scripts/fuzz.sh).
FUZZ_TIME ?= 60
FUZZ_TARGETS := template navmesh input_timeline behavior_tree animator prefs
fuzz: setup
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DTIPTOE_FUZZ=ON -DTIPTOE_BENCH=OFF $(CCACHE) >/dev/null
	@cmake --build build-fuzz -j $(JOBS) $(addprefix --target fuzz_,$(FUZZ_TARGETS))
	@bash scripts/fuzz.sh build-fuzz $(FUZZ_TIME) $(FUZZ_TARGETS)

# The browser build: WebAssembly + WebGL 2 with Debian's emscripten, into build-web/
# (tiptoe.html, .js, .wasm and the packed assets, tiptoe.data). emcc finds Debian's acorn only
# through NODE_PATH. serve-web serves it on 127.0.0.1:WEB_PORT; test-web plays it in headless
# chromium with a phone's touch screen; bench-web measures its size and speed.
WEB_DIR ?= build-web
WEB_PORT ?= 8026
export NODE_PATH ?= /usr/share/nodejs
setup-web:
	@bash scripts/setup-web.sh

# Its warnings are clang's, which differ from gcc's: the desktop build (CI=true) is the one
# that makes them errors.
web: setup-web
	@emcmake cmake -S . -B $(WEB_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CCACHE) >/dev/null
	@cmake --build $(WEB_DIR) -j $(JOBS)

serve-web: web
	@echo "serve-web: http://127.0.0.1:$(WEB_PORT)/tiptoe.html"
	cd $(WEB_DIR) && python3 -m http.server $(WEB_PORT) --bind 127.0.0.1

test-web: web
	cd tests/web && node play-level1.mjs --dir ../../$(WEB_DIR) --out ../../$(WEB_DIR)/test-web
	cd tests/web && node page-cases.mjs --dir ../../$(WEB_DIR) --out ../../$(WEB_DIR)/test-web

bench-web: web
	cd tests/web && node bench-web.mjs --dir ../../$(WEB_DIR) $(BENCH_WEB_ARGS)

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf build build-asan build-fuzz build-web
