# Garvok: `make play` builds and starts the game, `make test` runs the whole suite (twice: a
# normal build and a clang build with AddressSanitizer, UndefinedBehaviorSanitizer and the
# fuzzers), `make bench` runs the benchmarks. Each installs what it needs first: playing needs
# only the compiler and the libraries, the tests their tools as well.

# Each build has a folder of its own, so that none turns off another's tests: the suite in
# build/, the sanitizer suite in build-sanitize/, the game alone (make play) in build-play/, the
# package (make package) in build-package/, the Windows programs (make windows) in
# build-windows/.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
PLAY_BUILD ?= build-play
PACKAGE_BUILD ?= build-package
WERROR ?= OFF
JOBS ?= $(shell nproc)

CMAKE_FLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGARVOK_WERROR=$(WERROR)

.PHONY: play test bench package deps-play deps-test deps-package build-play build-tests \
	build-sanitize check-reproducible clean windows windows-zip deps-windows

deps-play:
	@scripts/install-deps play

# The tests check the Debian package and the forge's workflow too.
deps-test:
	@scripts/install-deps play test package ci

deps-package:
	@scripts/install-deps play package

# The game and the replay runner only: no tests, no benchmarks.
build-play: deps-play
	cmake -S . -B $(PLAY_BUILD) $(CMAKE_FLAGS) -DGARVOK_TESTS=OFF
	cmake --build $(PLAY_BUILD) -j $(JOBS)

build-tests: deps-test
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DGARVOK_TESTS=ON $(WEB_TEST_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

build-sanitize: deps-test
	CC=clang CXX=clang++ cmake -S . -B $(SANITIZE_BUILD) $(CMAKE_FLAGS) -DGARVOK_TESTS=ON \
		-DGARVOK_SANITIZE=ON -DGARVOK_FUZZ=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)

play: build-play
	$(PLAY_BUILD)/bin/garvok

# The sanitizer suite (with the fuzzers) first, the normal suite last, so CTest's summary of
# the whole suite closes its output; both run whatever the first gives, and the last line says
# which failed. The browser page and the Windows programs are built first, for the normal suite's
# web tests and its tests under Wine.
test: WEB_TEST_FLAGS = -DGARVOK_WEB_BUILD=$(abspath $(WEB_BUILD)) \
	-DGARVOK_WINDOWS_BUILD=$(abspath $(WINDOWS_BUILD))
test: web-test-deps web windows build-tests build-sanitize
	@failed=; \
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS) || failed="the sanitizer suite"; \
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) || failed="$${failed:+$$failed and }the normal suite"; \
	if [ -n "$$failed" ]; then echo "make test: FAILED: $$failed"; exit 1; fi; \
	echo "make test: passed: the sanitizer suite and the normal suite"

# The Debian package, build-package/garvok_VERSION_ARCH.deb:
# `apt-get install ./build-package/garvok_*.deb`. Built with umask 022, since CPack gives its
# own files (the control files and the archive's members) the modes the umask allows.
package: deps-package
	cmake -S . -B $(PACKAGE_BUILD) $(CMAKE_FLAGS) -DGARVOK_TESTS=OFF
	umask 022 && cmake --build $(PACKAGE_BUILD) -j $(JOBS) --target package

# Builds the package twice, from a clone of the last commit and from its source archive inside
# another repository, in build folders of other names, and checks that the two are the same byte
# for byte.
check-reproducible: deps-package
	scripts/check-reproducible

# Everything a release's tag needs, checked on the last commit (scripts/release-check): the tree
# is the release its version names (TAG=vVERSION, when given, is that version), the changelogs,
# the metainfo and the manual pages say so, and the package, the page's zip and, where this
# Makefile has windows-zip, the Windows zip are each the same from two builds; they are left in
# $(RELEASE_OUT) for attaching.
RELEASE_OUT ?= build-release
TAG ?=
release-check: deps-test web-deps
	scripts/release-check $(if $(TAG),--tag $(TAG)) --out $(RELEASE_OUT)

bench: build-tests
	cmake --build $(BUILD) --target run_benchmarks

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(PLAY_BUILD) $(PACKAGE_BUILD) $(WEB_BUILD) $(WINDOWS_BUILD) $(RELEASE_OUT)

# The Windows programs, $(WINDOWS_BUILD)/bin/garvok.exe and garvok-replay.exe with SDL2.dll beside
# them (see the README's "Playing on Windows"): cross-compiled with MinGW-w64 against SDL2 built
# from Debian's own source package of the Linux build's SDL2 (scripts/windows-sdl2, kept in a
# cache folder between builds); the icon is drawn by this machine's garvok-icons, built first
# in $(WINDOWS_BUILD)/host. `make windows-zip` packs them for players.
WINDOWS_BUILD ?= build-windows
WINDOWS_HOST = $(WINDOWS_BUILD)/host

deps-windows:
	@scripts/install-deps play windows

windows: deps-windows
	cmake -S . -B $(WINDOWS_HOST) -DCMAKE_BUILD_TYPE=Release -DGARVOK_TESTS=OFF -DGARVOK_SDL=OFF
	cmake --build $(WINDOWS_HOST) -j $(JOBS) --target garvok-icons
	sdl2=$$(scripts/windows-sdl2 $(JOBS)) && \
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
		-DCMAKE_BUILD_TYPE=Release -DGARVOK_WERROR=$(WERROR) -DCMAKE_PREFIX_PATH="$$sdl2" \
		-DGARVOK_HOST_ICONS=$(abspath $(WINDOWS_HOST))/bin/garvok-icons
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# $(WINDOWS_BUILD)/garvok-VERSION-windows-x86_64.zip, the same bytes from every build of a commit.
windows-zip: windows
	cmake --build $(WINDOWS_BUILD) --target windows_zip

# The browser page in $(WEB_BUILD)/site and the node replay runner $(WEB_BUILD)/bin/garvok-replay.js
# (Emscripten; see the README's "Playing in a browser"). `make serve` serves the page on
# 127.0.0.1, port 8000 or PORT. `make test` builds it first and checks it (the web tests).
WEB_BUILD ?= build-web
PORT ?= 8000
WEB_ENV = NODE_PATH=/usr/share/nodejs

.PHONY: web serve web-deps web-test-deps pages page-zip release-check

web-deps:
	@scripts/install-deps web

web-test-deps:
	@scripts/install-deps web web-test

web: web-deps
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

# The page as it is published: the browser page with the software centres' screenshots beside
# it, at the address the metainfo names (screenshots/NAME.png).
pages: web build-play
	mkdir -p $(WEB_BUILD)/site/screenshots
	cp $(PLAY_BUILD)/screenshots/*.png $(WEB_BUILD)/site/screenshots/

# The page as a release attaches it, $(WEB_BUILD)/garvok-page-VERSION.zip: the files of `make
# pages` in the order of their names, each with the source's time (scripts/zip-page), so two
# builds of one commit give the same zip.
page-zip: pages
	rm -f $(WEB_BUILD)/garvok-page-*.zip
	scripts/zip-page $(WEB_BUILD)/site $(WEB_BUILD)/garvok-page-$$(cat $(WEB_BUILD)/version).zip \
		"$$(cat $(WEB_BUILD)/source-date-epoch)"

export PORT
serve: web
	@scripts/serve-web $(WEB_BUILD)/site
