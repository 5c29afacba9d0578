# The two set-up commands of the README. Both install what is missing first.
JOBS ?= $(shell nproc)

.PHONY: deps run test check-links build-release configure-test build-test check-walks build-tsan build-fuzz clean

deps:
	scripts/install-deps

# Only the game and what it links: the tests are built by build-test.
build-release: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS) --target fistgale

configure-test: deps
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOSTREL_SANITIZE=ON -DOSTREL_WERROR=ON

build-test: configure-test
	cmake --build build/test -j $(JOBS)

# Every relative link of README.md and docs/*.md names a file that is there, and a heading of it.
check-links: deps
	scripts/check-doc-links

# Every loop of the engine and the game that calls out is a row of docs/LIFETIMES.md's walks table or
# marked in the code as calling out to nothing (scripts/check-walks). It needs only the compile commands.
check-walks: configure-test
	scripts/check-walks --jobs $(JOBS) build/test/compile_commands.json

# Only the test programs that tests/CMakeLists.txt lists in OSTREL_TSAN_TESTS.
build-tsan: deps
	cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOSTREL_TSAN=ON -DOSTREL_WERROR=ON
	cmake --build build/tsan -j $(JOBS)

# The fuzz programs of fuzz/ with the libraries they need, built by clang with libFuzzer.
build-fuzz: deps
	cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DOSTREL_FUZZ=ON -DOSTREL_WERROR=ON
	cmake --build build/fuzz -j $(JOBS)

run: build-release
	scripts/run-game build/release

# The links of the documents and the walks check first (a missing row fails in a minute, before
# anything is built), ThreadSanitizer over the tests of shared objects, a fixed number of inputs of each
# fuzz program from its seed corpus and a fixed seed, then AddressSanitizer and UndefinedBehaviorSanitizer
# over every test, whose summary closes the output.
test: check-links check-walks
	$(MAKE) build-test
	$(MAKE) build-tsan
	scripts/run-tests build/tsan
	$(MAKE) build-fuzz
	scripts/run-fuzz build/fuzz
	scripts/run-tests build/test

clean:
	rm -rf build
