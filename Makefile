# Drives CMake. `make demo` runs parentmatch on the bundled shrimp data;
# `make test` builds everything and runs every test.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps build demo test bench clean

all: build

# Installs missing Debian packages (a no-op when everything is there).
deps:
	bash .ci/install-dependencies

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

demo: build
	rm -rf $(BUILD_DIR)/demo && mkdir -p $(BUILD_DIR)/demo
	cp examples/penaeus_monodon/parents.PAR examples/penaeus_monodon/sons.PRO $(BUILD_DIR)/demo/
	cd $(BUILD_DIR)/demo && echo 2 | ../src/parentmatch
	@echo "Reports written to $(BUILD_DIR)/demo: Parent.out, Fam.out, Famgenotypes.out"

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure --no-tests=error -j $(JOBS)

# Benchmarks (not part of `make test`): the end-to-end table, then the micro-benchmarks.
bench: build
	bench/run-benchmarks --micro $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
