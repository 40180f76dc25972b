# Thin front end over CMake presets; every target installs what is missing first.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: deps test asan tsan build demo fuzz clean

deps:
	@bash scripts/install-deps

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

test: build
	ctest --preset default -j $(JOBS)

asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	mkdir -p build/fuzz/corpus
	build/fuzz/bin/wire_decode_fuzz -max_total_time=$${FUZZ_SECONDS:-30} -rss_limit_mb=2048 build/fuzz/corpus fuzz/corpus

clean:
	rm -rf build
