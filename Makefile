# The two set-up commands of the README. Both install what is missing first.
JOBS ?= $(shell nproc)

.PHONY: deps run test build-release build-test clean

deps:
	scripts/install-deps

build-release: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS)

build-test: deps
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOSTREL_SANITIZE=ON -DOSTREL_WERROR=ON
	cmake --build build/test -j $(JOBS)

run: build-release
	scripts/run-game build/release

test: build-test
	scripts/run-tests build/test

clean:
	rm -rf build
