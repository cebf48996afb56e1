# Garvok: `make play` builds and starts the game, `make test` runs the whole suite (twice: a
# normal build and a clang build with AddressSanitizer, UndefinedBehaviorSanitizer and the
# fuzzers), `make bench` runs the benchmarks. Each installs what it needs first.

BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
WERROR ?= OFF
JOBS ?= $(shell nproc)

CMAKE_FLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGARVOK_WERROR=$(WERROR)

.PHONY: play test bench deps build build-sanitize clean package

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) $(WEB_TEST_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

build-sanitize: deps
	CC=clang CXX=clang++ cmake -S . -B $(SANITIZE_BUILD) $(CMAKE_FLAGS) \
		-DGARVOK_SANITIZE=ON -DGARVOK_FUZZ=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)

play: build
	$(BUILD)/bin/garvok

# The sanitizer suite (with the fuzzers) first, the normal suite last, so CTest's summary of
# the whole suite closes the output.
test: WEB_TEST_FLAGS = -DGARVOK_WEB_BUILD=$(abspath $(WEB_BUILD))
test: web-test-deps web build build-sanitize
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The Debian package, build/garvok_VERSION_ARCH.deb: `apt-get install ./build/garvok_*.deb`.
package: build
	cmake --build $(BUILD) --target package

bench: build
	cmake --build $(BUILD) --target run_benchmarks

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(WEB_BUILD)

# The browser page in $(WEB_BUILD)/site and the node replay runner $(WEB_BUILD)/bin/garvok-replay.js
# (Emscripten; see the README's "Playing in a browser"). `make serve` serves the page on
# 127.0.0.1, port 8000 or PORT. `make test` builds it first and checks it (the web tests).
WEB_BUILD ?= build-web
PORT ?= 8000
WEB_ENV = NODE_PATH=/usr/share/nodejs

.PHONY: web serve web-deps web-test-deps

web-deps:
	@scripts/install-deps-web

web-test-deps:
	@scripts/install-deps-web --test

web: web-deps
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

export PORT
serve: web
	@scripts/serve-web $(WEB_BUILD)/site
