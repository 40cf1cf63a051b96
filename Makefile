# Drives CMake. `make demo` builds parentmatch and runs it on the bundled shrimp
# data: it needs only a C++20 compiler and CMake. `make test` first installs
# what the tests need when it is missing (GoogleTest; via apt-get, as root),
# then builds everything and runs every test.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps test-deps configure build demo test bench clean

all: build

# Every Debian package CI uses, when missing.
deps:
	bash .ci/install-dependencies

test-deps:
	bash .ci/install-dependencies --test

configure:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

demo: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target parentmatch
	rm -rf $(BUILD_DIR)/demo && mkdir -p $(BUILD_DIR)/demo
	cp examples/penaeus_monodon/parents.PAR examples/penaeus_monodon/sons.PRO $(BUILD_DIR)/demo/
	cd $(BUILD_DIR)/demo && echo 2 | ../src/parentmatch
	@echo "Reports written to $(BUILD_DIR)/demo: Parent.out, Fam.out, Famgenotypes.out"

test: test-deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(BUILD_DIR) --output-on-failure --no-tests=error -j $(JOBS)

# Benchmarks (not part of `make test`): the end-to-end table, then the micro-benchmarks.
bench: build
	bench/run-benchmarks --micro $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
