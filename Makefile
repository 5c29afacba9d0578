# The two set-up commands of the README. Both install what is missing first.
JOBS ?= $(shell nproc)

.PHONY: deps run test build-release build-test build-tsan clean

deps:
	scripts/install-deps

build-release: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS)

build-test: deps
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOSTREL_SANITIZE=ON -DOSTREL_WERROR=ON
	cmake --build build/test -j $(JOBS)

# Only the test programs that tests/CMakeLists.txt lists in OSTREL_TSAN_TESTS.
build-tsan: deps
	cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOSTREL_TSAN=ON -DOSTREL_WERROR=ON
	cmake --build build/tsan -j $(JOBS)

run: build-release
	scripts/run-game build/release

# AddressSanitizer and UndefinedBehaviorSanitizer over every test, then ThreadSanitizer over the
# tests of shared objects.
test: build-test
	scripts/run-tests build/test
	$(MAKE) build-tsan
	scripts/run-tests build/tsan

clean:
	rm -rf build
