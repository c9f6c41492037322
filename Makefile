# The project's two commands: `make run` and `make test` (and `make bench`, `make sanitize`, `make fuzz`,
# `make deb`).
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test bench deb sanitize fuzz format format-check clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/farbmesser

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bench/farbmesser-bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

# The Debian package, $(BUILD)/farbmesser_<version>-<release>_amd64.deb (install: sudo apt install ./<file>).
deb: build
	cd $(BUILD) && cpack -G DEB

# Every test under AddressSanitizer and UndefinedBehaviorSanitizer; leaks fail a test, except the few
# that Qt's libraries leave at exit (scripts/lsan-suppressions.txt).
# At -O1 the instrumented build compiles in far less time; the checks run on the same code.
sanitize: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DFARBMESSER_SANITIZE=ON \
	  -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DFARBMESSER_BENCH=OFF $(CMAKE_FLAGS) > /dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan-suppressions.txt:print_suppressions=0 \
	  ctest --output-on-failure -j $(JOBS)

# Each libFuzzer target for FUZZ_SECONDS, starting from the seeds in fuzz/corpus (clang, own build folder).
fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DFARBMESSER_FUZZ=ON -DFARBMESSER_TESTS=OFF -DFARBMESSER_BENCH=OFF > /dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	fuzz/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The tree as .clang-format lays it out; format-check fails on any file that differs.
format: deps
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 -i

format-check: deps
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run --Werror

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
