# One-command entry points; every target installs what it needs first.
JOBS        ?= $(shell nproc)
BUILD_DIR   ?= build
FUZZ_SECONDS ?= 30
GENERATOR   := -G Ninja

.PHONY: all deps build test test-asan test-release tsan fuzz bench demo clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR)/release $(GENERATOR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR)/release -j $(JOBS)

# The whole suite twice: sanitised Debug (ASan + UBSan), then the optimised
# Release build that `make build`, `make bench` and `make demo` use, where
# faults that only the optimiser or the library's block cache shows appear.
test: test-asan test-release

# The sanitised build is clang's: g++ 12 guards each of the undefined-behaviour
# sanitiser's own check records as an AddressSanitizer global, so every
# program start registered, relocated and (at exit) scanned five times the
# data the product has; the end-to-end tests start programs thousands of
# times, and under clang they take about a fifth less, with the same checks.
ASAN_COMPILERS := -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

test-asan: deps
	cmake -S . -B $(BUILD_DIR)/asan $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DOT_SANITIZE=ON $(ASAN_COMPILERS)
	cmake --build $(BUILD_DIR)/asan -j $(JOBS)
	cd $(BUILD_DIR)/asan && ctest --no-tests=error --output-on-failure -j $(JOBS)

test-release: build
	cd $(BUILD_DIR)/release && ctest --no-tests=error --output-on-failure -j $(JOBS)

# The tests that run threads (management library, stand-in locks, loader,
# threads and sockets) under ThreadSanitizer, in a build of their own. The
# suites are named one by one; run-suites finds the test processes that hold
# them and fails when one is not there or nothing would run.
TSAN_SUITES ?= ModuleTest PmcModuleTest PmcMemoryTest ThreadStaticsTest PmcLogTest RequestSessionTest SnmpdSessionTest \
  V3SessionTest EndToEndTest NetworkHelperTest SocketApiTest DataGramSocketTest LastError Nls RegistryTest \
  CriticalSection CriticalSectionTest Interlocked ThreadLocalTest Token WindowTest ProcessIdentity LogTest \
  WatermarkStores DxdFileInfoTest CriticalSection2Test ResourceHandlerTest SettingsLockTest DdmEscapeInterfaceTest \
  DrawingThreadsTest DocEventDispatch KeptScreenFontsTest
tsan: deps
	cmake -S . -B $(BUILD_DIR)/tsan $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOT_TSAN=ON
	cmake --build $(BUILD_DIR)/tsan -j $(JOBS) --target otmgmt_test otpal_test otmgmt otmgmtload otmgmtprobe ndq \
	  otpf_common_test otpf_ddm_test otpf_description_test otpf_devmode_test otpf_layout_test otui_test
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	  scripts/run-suites $(BUILD_DIR)/tsan $(TSAN_SUITES) -- --output-on-failure -j $(JOBS)

# Every fuzz target (or those of FUZZ_TARGETS, by name without "fuzz_")
# for FUZZ_SECONDS each; any crash, sanitiser report, leak, timeout or run
# cut short fails the target.
FUZZ_TARGETS ?=
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_DIR)/fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOT_FUZZ=ON
	cmake --build $(BUILD_DIR)/fuzz -j $(JOBS) --target ot_fuzzers
	scripts/run-fuzzers $(BUILD_DIR)/fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

bench: build
	cmake --build $(BUILD_DIR)/release -j $(JOBS) --target ot_benches
	scripts/run-benchmarks $(BUILD_DIR)/release

# The main job: install the sample printer into a fresh machine root, set
# one of your options as the printing preferences would, show the features
# of its device description with their current options, print a sample
# page (a PNG with a transparent background, drawn by a script) as an
# application would, show the job file's size and the job header the
# printer gets with those settings, and draw the printed page as the
# printer would into build/demo/page-1.png.
DEMO_ROOT ?= $(BUILD_DIR)/demo-root
DEMO_SET ?= TonerSave=On
DEMO_DIR := $(BUILD_DIR)/demo
demo: deps
	cmake -S . -B $(BUILD_DIR)/release $(GENERATOR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR)/release -j $(JOBS) --target otprint ot_sample_package otrzl
	rm -rf $(DEMO_ROOT) $(DEMO_DIR)
	mkdir -p $(DEMO_DIR)
	$(BUILD_DIR)/release/bin/otprint install --root $(DEMO_ROOT)
	$(BUILD_DIR)/release/bin/otprint set --root $(DEMO_ROOT) --scope user $(DEMO_SET)
	$(BUILD_DIR)/release/bin/otprint describe --root $(DEMO_ROOT)
	python3 samples/pages/make-sample-page.py --transparent $(DEMO_DIR)/sample-page.png
	$(BUILD_DIR)/release/bin/otprint print --root $(DEMO_ROOT) $(DEMO_DIR)/sample-page.png -o $(DEMO_DIR)/job.prn
	@echo "The job file $(DEMO_DIR)/job.prn: $$(wc -c < $(DEMO_DIR)/job.prn) bytes; its job header:"
	$(BUILD_DIR)/release/bin/otprint header --root $(DEMO_ROOT)
	$(BUILD_DIR)/release/bin/otrzl render $(DEMO_DIR)/job.prn -o $(DEMO_DIR)/page-%d.png

clean:
	rm -rf $(BUILD_DIR)
