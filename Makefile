# The two everyday commands: `make run` and `make test`.
BUILD_DIR := build
ASAN_DIR := build/asan
TSAN_DIR := build/tsan
FUZZ_SECONDS ?= 60
# Two compiles more than cores, as Ninja's own default: a compile that waits for the disk, or a
# core that other work on the machine holds, leaves the other compiles to go on.
JOBS ?= $(shell echo $$(( $$(nproc) + 2 )))
# Most tests spend their time waiting (for the web engine, a server, a virtual display), so
# `make test` runs at least eight at once, also on a two-core machine.
TEST_JOBS ?= $(shell n=$$(nproc); [ $$n -lt 8 ] && n=8; echo $$n)
CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: bootstrap build run test test-asan test-tsan fuzz bench clean

bootstrap:
	@scripts/bootstrap

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

# headers_alone reads each header of the system's folders by itself, for the layer check.
build: bootstrap $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS) --target all headers_alone

run: build
	scripts/run-demo

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(TEST_JOBS)

# Leaks inside fontconfig and libdbus are suppressed (tests/lsan-suppressions.txt); any other
# leak fails. The window system draws windows without GL here: with GL it loads Mesa's driver
# for each window and unloads it at closing, before the leak check, so the driver's own leaks
# could be neither named nor told from ours.
test-asan: bootstrap
	cmake -S . -B $(ASAN_DIR) $(CMAKE_FLAGS) -DTANDOR_SANITIZE=ON
	cmake --build $(ASAN_DIR) -j $(JOBS)
	SDL_FRAMEBUFFER_ACCELERATION=0 \
	ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan-suppressions.txt \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS)

# Races inside Mesa's driver, fontconfig and FFmpeg's own threads are suppressed
# (tests/tsan-suppressions.txt); any other race fails. The cases that this build leaves out are
# named in cmake/TandorLibrary.cmake (tandor_cases_left_out).
test-tsan: bootstrap
	cmake -S . -B $(TSAN_DIR) $(CMAKE_FLAGS) -DTANDOR_TSAN=ON
	cmake --build $(TSAN_DIR) -j $(JOBS)
	TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan-suppressions.txt halt_on_error=1 second_deadlock_stack=1" \
	  ctest --test-dir $(TSAN_DIR) --output-on-failure -j $(JOBS) --timeout 600

# Every fuzz target for FUZZ_SECONDS; crashes are kept in build/fuzzing/crashes/.
fuzz: bootstrap
	FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/fuzz

# Every bench runs to its end; the run fails when one crashes or gives no figure for a benchmark.
bench: build
	cmake --build $(BUILD_DIR) -j $(JOBS) --target benches
	bench/run-all $(BUILD_DIR)/bin/bench

clean:
	rm -rf $(BUILD_DIR)
