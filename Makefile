# The two set-up commands: `make test` and `make demo`. Both install what is missing first.
JOBS ?= $(shell nproc)
PRESET ?= release
BUILD := build/$(PRESET)

.PHONY: all deps configure build test e2e demo bench-latency asan tsan fuzz format clean

all: build

deps:
	scripts/install-deps

configure: deps
	cmake --preset $(PRESET)

build: configure
	cmake --build --preset $(PRESET) -j $(JOBS)

# The JVM tests follow the rest, then the end-to-end tests run one at a time (each starts its own
# JACK server, and on a loaded machine a server may miss a cycle); a failed one is tried up to
# three times.
test: build
ifeq ($(PRESET),tsan)
	ctest --preset $(PRESET) -j $(JOBS)
else
	ctest --preset $(PRESET) -j $(JOBS) --label-exclude 'e2e|jvm'
	ctest --preset $(PRESET) -j $(JOBS) --label-regex jvm
	ctest --preset $(PRESET) --label-regex e2e --repeat until-pass:3
endif

# Only the end-to-end tests (part of make test too): each starts and stops its own JACK server.
e2e: build
	ctest --preset e2e

# Latency, loss and CPU of the engine beside a pass-through client, over a private JACK server;
# ROUNDS=N then measures both clients N more times, alternately: idle, 10,000/s and 200,000/s
# (the CPU as medians, with the engine's ratio to the pass-through).
ROUNDS ?= 1
bench-latency: build
	bench/latency/run-latency-bench $(BUILD) 5 5 $(ROUNDS)

# The live demo over a private JACK server; stops by itself.
demo: build
	scripts/demo $(BUILD)/src/cli/corvane

asan:
	$(MAKE) test PRESET=asan

tsan:
	$(MAKE) test PRESET=tsan

fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	scripts/replay-fuzz build/fuzz

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
