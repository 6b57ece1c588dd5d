# One-command entry points; every target installs what it needs first.
JOBS        ?= $(shell nproc)
BUILD_DIR   ?= build
FUZZ_SECONDS ?= 30
GENERATOR   := -G Ninja

.PHONY: all deps build test fuzz bench demo clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR)/release $(GENERATOR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR)/release -j $(JOBS)

test: deps
	cmake -S . -B $(BUILD_DIR)/asan $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DOT_SANITIZE=ON
	cmake --build $(BUILD_DIR)/asan -j $(JOBS)
	cd $(BUILD_DIR)/asan && ctest --output-on-failure -j $(JOBS)

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_DIR)/fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOT_FUZZ=ON
	cmake --build $(BUILD_DIR)/fuzz -j $(JOBS) --target ot_fuzzers
	scripts/run-fuzzers $(BUILD_DIR)/fuzz $(FUZZ_SECONDS)

bench: build
	scripts/run-benchmarks $(BUILD_DIR)/release

# The main job: install the sample printer into a fresh machine root and
# show the features of its device description.
DEMO_ROOT ?= $(BUILD_DIR)/demo-root
demo: deps
	cmake -S . -B $(BUILD_DIR)/release $(GENERATOR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR)/release -j $(JOBS) --target otprint ot_sample_package
	rm -rf $(DEMO_ROOT)
	$(BUILD_DIR)/release/bin/otprint install --root $(DEMO_ROOT)
	$(BUILD_DIR)/release/bin/otprint describe --root $(DEMO_ROOT)

clean:
	rm -rf $(BUILD_DIR)
