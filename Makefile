# The two commands of the project: `make run` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test deps build build-test demo bench format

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
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j $(JOBS)
	for b in build/bench_*; do $$b; done

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')
