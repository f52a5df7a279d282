# Thin wrapper over the CMake presets; see README.md.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: deps demo test bench clean

deps:
	@scripts/install-deps

demo: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	./build/release/demo/kel_demo

test: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	@for b in build/release/bench/*_bench; do [ -x "$$b" ] && "$$b"; done; true

clean:
	rm -rf build
