# The everyday commands: `make run` builds and starts Cubiscope, `make test` builds it and runs
# every test, `make deb` builds the Debian package. Each installs what it is missing first (Debian
# 13 or 12, as root or with sudo): `make run` only what building and running the program need.
# `make test-debian13` runs `make test` as on a fresh Debian 13 machine.

.PHONY: run test deb deps-run deps-deb deps-test deps-test-build deps-debian-root build fuzz \
	release clean format check-format test-debian13 test-debian12

deps-run:
	@scripts/install-deps.sh run

deps-deb:
	@scripts/install-deps.sh run deb

deps-test:
	@scripts/install-deps.sh run deb test

deps-test-build:
	@scripts/install-deps.sh run deb test-build

deps-debian-root:
	@scripts/install-deps.sh debian-root

# The program alone, optimised: no tests, no benchmarks.
release: deps-run
	cmake --preset release
	cmake --build --preset release --target cubiscope

run: release
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display: Cubiscope needs a desktop. Without one, start a virtual display:"; \
	  echo "  Xvfb :1 -screen 0 1024x768x24 &  DISPLAY=:1 make run"; \
	  exit 1; \
	fi
	build/release/app/cubiscope

# The binary package, built from a copy of the tree; the .deb lands in build/deb/.
deb: deps-deb
	scripts/build-deb.sh build/deb

build: deps-test
	cmake --preset dev
	cmake --build --preset dev

# The core's fuzz target, built with clang; its test fuzzes for a minute.
fuzz: deps-test
	cmake --preset fuzz
	cmake --build --preset fuzz

# Unformatted sources fail the tests; `make format` formats them.
check-format: deps-test
	@scripts/check-format.sh

# The format check, both builds, and every test of the dev build, two at a time, with the fuzz
# minute beside them (scripts/run-tests.sh). What only running the tests needs installs while
# they build.
test: deps-test-build
	@scripts/run-tests.sh

# `make test` in a fresh Debian root made from the Debian archive, with a copy of this tree, as
# root, as a newcomer's machine would run it; the root is removed afterwards (scripts/
# test-in-debian.sh). It needs root or sudo, downloads about a gigabyte and takes about 11
# minutes.
test-debian13: deps-debian-root
	scripts/test-in-debian.sh trixie make test

test-debian12: deps-debian-root
	scripts/test-in-debian.sh bookworm make test

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
