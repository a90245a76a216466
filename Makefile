# The two everyday commands: `make run` builds and starts Cubiscope, `make test` builds it and
# runs every test. Both install what is missing first (Debian 12, as root or with sudo).

.PHONY: run test deps build fuzz release clean format check-format

deps:
	@scripts/install-deps.sh

release: deps
	cmake --preset release
	cmake --build --preset release

run: release
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display: Cubiscope needs a desktop. Without one, start a virtual display:"; \
	  echo "  Xvfb :1 -screen 0 1024x768x24 &  DISPLAY=:1 make run"; \
	  exit 1; \
	fi
	build/release/app/cubiscope

build: deps
	cmake --preset dev
	cmake --build --preset dev

# The core's fuzz target, built with clang; its test fuzzes for a minute.
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz

# Unformatted sources fail the tests; `make format` formats them.
check-format:
	@scripts/check-format.sh

test: check-format build fuzz
	ctest --preset dev
	ctest --preset fuzz

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
