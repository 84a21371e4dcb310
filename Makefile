# make run: set up, build and open the window. make test: set up, build, run every test. make bench: benchmarks.
BUILD ?= build
ASAN ?= build-asan
JOBS ?= $(shell nproc)

.PHONY: setup build run test bench fuzz clean

setup:
	bash scripts/setup

build: setup
	cmake -S . -B $(BUILD) -G Ninja -DVELMAR_SANITIZE=OFF
	cmake --build $(BUILD) -j $(JOBS)

run: build
	bash scripts/run $(BUILD)

# The unit tests once more under AddressSanitizer and UBSan, then every test of the main build;
# the main build's CTest summary is the last thing printed.
test: build
	cmake -S . -B $(ASAN) -G Ninja -DVELMAR_SANITIZE=ON -DVELMAR_BENCH=OFF -DVELMAR_UI=OFF
	cmake --build $(ASAN) -j $(JOBS)
	ctest --test-dir $(ASAN) -L unit --output-on-failure -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	bash scripts/bench $(BUILD)

# libFuzzer targets of every reader of outside input (clang 16, ASan + UBSan), 10 million
# executions each; not part of `make test` or CI. FUZZ_RUNS, FUZZ_JOBS, FUZZ_TARGETS: see fuzz/run.
fuzz:
	bash fuzz/run

clean:
	rm -rf $(BUILD) $(ASAN)
