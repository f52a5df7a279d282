# Thin wrapper over the CMake presets; see README.md.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# The builds CMake runs through make say nothing of the folders they enter.
MAKEFLAGS += --no-print-directory

# Seconds each fuzzing target runs for.
FUZZ_SECONDS ?= 60

.PHONY: deps demo test storage-release tsan bench fuzz clean

deps:
	@scripts/install-deps

demo: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target kel_demo
	./build/release/demo/kel_demo

# Every test: all suites under AddressSanitizer and UndefinedBehaviorSanitizer
# (among them examples/host built against an install of the library), the
# storage manager's in a release build, then the paths other threads take
# under ThreadSanitizer.
test: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)
	$(MAKE) storage-release
	$(MAKE) tsan

# The storage manager's tests in the release build: only there does it hold
# freed blocks back itself (the sanitizers free at once and catch reuse on
# their own), so its checks of stale and second frees are seen working, and
# so are those of the test fixture's handles disposed of long ago. Host code
# that faults or exits in the middle of a statement is tried there too: the
# optimiser, not the sanitizers, decides what a fault's jump skips; so are exits
# from a signal handler in the middle of the library's own write.
storage-release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target storage_manager_tests storage_manager_thread_tests bindings_keltest_tests engine_statements_tests written_files_tests
	ctest --preset storage-release -j $(JOBS)

# The paths other threads take, under ThreadSanitizer, on their own.
tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS) --target thread_safety_tests storage_manager_thread_tests
	ctest --preset tsan -j $(JOBS)

bench:
	@scripts/install-deps bench
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target kel_benches
	@for b in build/release/bench/*_bench; do [ -x "$$b" ] && "$$b"; done; true

fuzz:
	@scripts/install-deps fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS) --target kel_fuzz_targets
	scripts/run-fuzz build/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build
