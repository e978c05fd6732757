# The project's commands. `make` builds the program; `make run` and `make test` also install
# the Debian packages they need (see scripts/deps.sh).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: build run test install demo bench format format-check fuzz fuzz-operations \
        deps-run deps-test deps-bench deps-fuzz build-test release-check

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j $(JOBS) --target vorlax samples icons

deps-run deps-test deps-bench deps-fuzz: deps-%:
	@bash scripts/deps.sh $*

demo: build
	bash scripts/make-demo.sh build demo

run: deps-run
	$(MAKE) demo
	cd demo && ../build/vorlax

install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

build-test: deps-test
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DVORLAX_SANITIZE=ON -DVORLAX_TESTS=ON \
	  -DVORLAX_WERROR=ON
	cmake --build build-test -j $(JOBS)

# The shipped (optimised) build as well: some warnings only come with the optimiser.
release-check: deps-run
	cmake -S . -B build-release-check -DCMAKE_BUILD_TYPE=Release -DVORLAX_WERROR=ON
	cmake --build build-release-check -j $(JOBS)

test: build-test release-check format-check
	cd build-test && ctest --output-on-failure -j $(JOBS)

# Every C++ file as clang-format writes it (.clang-format in the root).
FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h' 2>/dev/null || find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)

format:
	clang-format -i $(FORMAT_FILES)

format-check:
	clang-format --dry-run --Werror $(FORMAT_FILES)

bench: deps-bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVORLAX_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	@# Figures of one sitting: the whole hide against its floor first, on a quiet machine.
	bash scripts/bench-hide.sh build-bench
	bash scripts/bench-hsr.sh build-bench
	bash scripts/bench-animate.sh build-bench
	bash scripts/bench-model.sh build-bench
	@# The window case of the presenting benchmark needs a display: without one it runs on a
	@# virtual one (Xvfb), or reports that case skipped where Xvfb is missing too.
	set -e; for b in build-bench/bench_*; do \
	  if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ] && command -v xvfb-run >/dev/null; then \
	    xvfb-run -a -s '-screen 0 1600x1200x24' $$b; \
	  else \
	    $$b; \
	  fi; \
	done
	bash scripts/bench-screens.sh build-bench
	@# Batches of whole runs side by side, as scripts make many pictures (8 or more cores).
	bash scripts/bench-batch.sh build-bench

# Fuzzing the BMP reader, then the PNG row reader, then every picture's rows by signature (PNG,
# JPEG, WebP, 24/32-bit BMP), then animated GIF and APNG frames, then model files, with libFuzzer
# for FUZZ_SECONDS each; not part of `make test`. New inputs gather in build-fuzz/corpus,
# build-fuzz/png-corpus, build-fuzz/picture-corpus, build-fuzz/animation-corpus and
# build-fuzz/model-corpus, crashes in build-fuzz/crashes, build-fuzz/png-crashes,
# build-fuzz/picture-crashes, build-fuzz/animation-crashes and build-fuzz/model-crashes; the
# z-buffer over arbitrary triangles last (build-fuzz/model-depth-corpus and -crashes).
FUZZ_SECONDS ?= 600

fuzz: deps-fuzz
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DVORLAX_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS) --target bmp_fuzz make_corpus png_rows_fuzz make_png_corpus \
	  picture_fuzz make_picture_corpus animation_fuzz make_animation_corpus model_fuzz \
	  make_model_corpus model_depth_fuzz
	rm -rf build-fuzz/seeds build-fuzz/png-seeds build-fuzz/picture-seeds build-fuzz/animation-seeds \
	  build-fuzz/model-seeds
	build-fuzz/make_corpus build-fuzz/seeds
	build-fuzz/make_png_corpus build-fuzz/png-seeds
	build-fuzz/make_picture_corpus build-fuzz/picture-seeds
	build-fuzz/make_animation_corpus build-fuzz/animation-seeds
	build-fuzz/make_model_corpus build-fuzz/model-seeds
	mkdir -p build-fuzz/corpus build-fuzz/crashes build-fuzz/png-corpus build-fuzz/png-crashes \
	  build-fuzz/picture-corpus build-fuzz/picture-crashes build-fuzz/animation-corpus \
	  build-fuzz/animation-crashes build-fuzz/model-corpus build-fuzz/model-crashes \
	  build-fuzz/model-depth-corpus build-fuzz/model-depth-crashes
	build-fuzz/bmp_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=8192 -timeout=10 \
	  -artifact_prefix=build-fuzz/crashes/ -print_final_stats=1 build-fuzz/corpus build-fuzz/seeds
	build-fuzz/png_rows_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=8192 -timeout=10 \
	  -artifact_prefix=build-fuzz/png-crashes/ -print_final_stats=1 build-fuzz/png-corpus \
	  build-fuzz/png-seeds
	build-fuzz/picture_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=8192 -timeout=10 \
	  -artifact_prefix=build-fuzz/picture-crashes/ -print_final_stats=1 build-fuzz/picture-corpus \
	  build-fuzz/picture-seeds
	build-fuzz/animation_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=8192 -timeout=10 \
	  -artifact_prefix=build-fuzz/animation-crashes/ -print_final_stats=1 \
	  build-fuzz/animation-corpus build-fuzz/animation-seeds
	build-fuzz/model_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=8192 -timeout=30 \
	  -artifact_prefix=build-fuzz/model-crashes/ -print_final_stats=1 build-fuzz/model-corpus \
	  build-fuzz/model-seeds
	build-fuzz/model_depth_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=8192 -timeout=10 \
	  -artifact_prefix=build-fuzz/model-depth-crashes/ -print_final_stats=1 \
	  build-fuzz/model-depth-corpus

# Fuzzing whole operations (report, colour map, display, hide) over arbitrary input, pattern and
# colour map files. It works in a temporary folder of its own and makes the paths it is given
# absolute. New inputs gather in build-fuzz/operations-corpus, crashes in
# build-fuzz/operations-crashes.
FUZZ_FORKS ?= 4

fuzz-operations: deps-fuzz
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DVORLAX_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS) --target operations_fuzz make_operations_corpus
	rm -rf build-fuzz/operations-seeds
	build-fuzz/make_operations_corpus build-fuzz/operations-seeds
	mkdir -p build-fuzz/operations-corpus build-fuzz/operations-crashes
	build-fuzz/operations_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=16384 -timeout=10 \
	  -fork=$(FUZZ_FORKS) -artifact_prefix=build-fuzz/operations-crashes/ -print_final_stats=1 \
	  build-fuzz/operations-corpus build-fuzz/operations-seeds
