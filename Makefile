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
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

build-sanitize: deps
	CC=clang CXX=clang++ cmake -S . -B $(SANITIZE_BUILD) $(CMAKE_FLAGS) \
		-DGARVOK_SANITIZE=ON -DGARVOK_FUZZ=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)

play: build
	$(BUILD)/bin/garvok

# The sanitizer suite (with the fuzzers) first, the normal suite last, so CTest's summary of
# the whole suite closes the output.
test: build build-sanitize
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The Debian package, build/garvok_VERSION_ARCH.deb: `apt-get install ./build/garvok_*.deb`.
package: build
	cmake --build $(BUILD) --target package

bench: build
	cmake --build $(BUILD) --target run_benchmarks

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
