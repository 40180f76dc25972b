# Thin front end over CMake presets; every target installs what is missing first.
# nproc may report more cores than the machine grants; more than four jobs only costs memory.
JOBS ?= $(shell n=$$(nproc 2>/dev/null || echo 2); [ $$n -gt 4 ] && n=4; echo $$n)
# Most tests wait on servers, peers and bounds rather than compute, so CTest runs four per build job
# (not under ThreadSanitizer, whose tests compute many times slower).
CTEST_JOBS ?= $(shell echo $$(( $(JOBS) * 4 )))

.PHONY: deps test asan tsan build demo lab-demo fuzz bench clean

deps:
	@bash scripts/install-deps

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

test: build
	ctest --preset default -j $(CTEST_JOBS)

asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(CTEST_JOBS)

tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

# The fuzz targets live in the asan tree (clang): `make asan` has built them already.
fuzz: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS) --target fuzz_targets
	FUZZ_BUILD=build/asan bash fuzz/run

# Release build of the benchmark programs, then one table of their ratios (timing: not run by CI).
bench: deps
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS) --target rpc_roundtrip mapping_load portstats_observer engine_request custom_fanout project_close results_store edc-host vantor-sim device_configurator agent_ssh vantor-agent
	bash bench/run-all build/bench

demo: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS) --target edc-host
	build/default/bin/edc-host demo --outputs build/demo

# Three Linux devices in network namespaces driven through vantor-agent (root: namespaces).
lab-demo: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS) --target edc-host vantor-agent device_configurator
	bash tools/lab/lab-demo

clean:
	rm -rf build
