# The two entry points: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: run test deps build install package bench fuzz clean

run: build
	./$(BUILD_DIR)/vindera

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Into PREFIX (default /usr/local); DESTDIR=folder stages the tree below a folder instead.
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX) --strip

# The Debian package $(BUILD_DIR)/vindera_<version>_<arch>.deb.
package: build
	cd $(BUILD_DIR) && cpack -G DEB

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

bench: deps
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build-bench -j $(JOBS) --target vindera_bench
	./build-bench/bench/vindera_bench

# Coverage-guided fuzzing with clang, AddressSanitizer and UndefinedBehaviorSanitizer.
fuzz: deps
	@scripts/install-fuzz-deps
	@CC=clang CXX=clang++ cmake -S . -B fuzz-build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVINDERA_FUZZ=ON >/dev/null
	@cmake --build fuzz-build -j $(JOBS) --target fuzz_payload fuzz_decrypt fuzz_capi fuzz_csv_import fuzz_phone_book fuzz_vcard fuzz_sync_card fuzz_dav_xml

clean:
	rm -rf $(BUILD_DIR) build-bench fuzz-build
