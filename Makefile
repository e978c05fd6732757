# The two commands of the project: `make run` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test deps build build-test demo bench format fuzz fuzz-operations

deps:
	@bash scripts/deps.sh

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS) --target vorlax

build-test: deps
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DVORLAX_SANITIZE=ON
	cmake --build build-test -j $(JOBS)

demo: build
	bash scripts/make-demo.sh build demo

run: demo
	cd demo && ../build/vorlax

test: build-test
	cd build-test && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release
	cmake --build build-bench -j $(JOBS)
	@# The window case of the presenting benchmark needs a display: without one it runs on a
	@# virtual one (Xvfb), or reports that case skipped where Xvfb is missing too.
	set -e; for b in build-bench/bench_*; do \
	  if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ] && command -v xvfb-run >/dev/null; then \
	    xvfb-run -a -s '-screen 0 1600x1200x24' $$b; \
	  else \
	    $$b; \
	  fi; \
	done
	bash scripts/bench-hide.sh build-bench

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# Fuzzing the BMP reader with libFuzzer for a bounded time; not part of `make test`. New inputs
# gather in build-fuzz/corpus, crashes in build-fuzz/crashes.
FUZZ_SECONDS ?= 600

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DVORLAX_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS) --target bmp_fuzz make_corpus
	rm -rf build-fuzz/seeds
	build-fuzz/make_corpus build-fuzz/seeds
	mkdir -p build-fuzz/corpus build-fuzz/crashes
	build-fuzz/bmp_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=8192 -timeout=10 \
	  -artifact_prefix=build-fuzz/crashes/ -print_final_stats=1 build-fuzz/corpus build-fuzz/seeds

# Fuzzing whole operations (report, colour map, display, hide) over arbitrary input, pattern and
# colour map files. It works in a temporary folder of its own and makes the paths it is given
# absolute. New inputs gather in build-fuzz/operations-corpus, crashes in
# build-fuzz/operations-crashes.
FUZZ_FORKS ?= 4

fuzz-operations: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DVORLAX_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS) --target operations_fuzz make_operations_corpus
	rm -rf build-fuzz/operations-seeds
	build-fuzz/make_operations_corpus build-fuzz/operations-seeds
	mkdir -p build-fuzz/operations-corpus build-fuzz/operations-crashes
	build-fuzz/operations_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=16384 -timeout=10 \
	  -fork=$(FUZZ_FORKS) -artifact_prefix=build-fuzz/operations-crashes/ -print_final_stats=1 \
	  build-fuzz/operations-corpus build-fuzz/operations-seeds
