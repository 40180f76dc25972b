# Finds every outside library; a missing one stops the configure step naming the Debian package.
include(FindPkgConfig)

macro(edc_require found package)
  if(NOT ${found})
    message(FATAL_ERROR "Missing dependency: install the Debian package '${package}' (or run scripts/install-deps)")
  endif()
endmacro()

find_package(PkgConfig QUIET)
edc_require(PKG_CONFIG_FOUND pkg-config)

find_package(Threads REQUIRED)

find_package(Boost 1.74 QUIET COMPONENTS filesystem regex system)
edc_require(Boost_FOUND "libboost-dev libboost-filesystem-dev libboost-regex-dev libboost-system-dev")

find_package(msgpackc-cxx CONFIG QUIET NAMES msgpack)
edc_require(msgpackc-cxx_FOUND libmsgpack-cxx-dev)

find_package(XercesC 3.2 QUIET)
edc_require(XercesC_FOUND libxerces-c-dev)

pkg_check_modules(ACE QUIET IMPORTED_TARGET ACE)
edc_require(ACE_FOUND libace-dev)

find_package(spdlog CONFIG QUIET)
edc_require(spdlog_FOUND libspdlog-dev)

find_package(fmt CONFIG QUIET)
edc_require(fmt_FOUND libfmt-dev)

find_package(yaml-cpp CONFIG QUIET)
edc_require(yaml-cpp_FOUND libyaml-cpp-dev)

find_package(nlohmann_json CONFIG QUIET)
edc_require(nlohmann_json_FOUND nlohmann-json3-dev)

find_package(SQLite3 QUIET)
edc_require(SQLite3_FOUND libsqlite3-dev)

pkg_check_modules(PQ QUIET IMPORTED_TARGET libpq)
edc_require(PQ_FOUND libpq-dev)

# The HTML page of a run inlines Chart.js; edc-host reads it at run time (EDC_CHARTJS overrides).
find_file(EDC_CHARTJS_FILE NAMES chart.min.js chart.umd.js PATHS /usr/share/javascript/chart.js NO_DEFAULT_PATH)
edc_require(EDC_CHARTJS_FILE libjs-chart.js)

find_package(GTest CONFIG QUIET)
edc_require(GTest_FOUND "googletest libgtest-dev libgmock-dev")

if(EDC_BENCH)
  find_package(benchmark CONFIG QUIET)
  edc_require(benchmark_FOUND libbenchmark-dev)
endif()

# Tcl is loaded at run time with dlopen; tests need the real shared library and tclsh.
find_library(EDC_TCL_LIBRARY NAMES tcl8.6 PATHS /usr/lib/x86_64-linux-gnu /usr/lib)
edc_require(EDC_TCL_LIBRARY "tcl8.6-dev libtcl8.6")
find_program(EDC_TCLSH NAMES tclsh8.6 tclsh)
edc_require(EDC_TCLSH tcl8.6)

find_package(CURL QUIET)
edc_require(CURL_FOUND libcurl4-openssl-dev)

find_package(OpenSSL QUIET COMPONENTS Crypto)
edc_require(OpenSSL_FOUND libssl-dev)

# The file servers the load and write configuration commands start (tools/file-servers) run on the
# system's Python with pyftpdlib and on tftpd-hpa's in.tftpd.
find_program(EDC_IN_TFTPD NAMES in.tftpd PATHS /usr/sbin /sbin)
edc_require(EDC_IN_TFTPD tftpd-hpa)
execute_process(COMMAND /usr/bin/python3 -c "import pyftpdlib" RESULT_VARIABLE edc_pyftpdlib_status
                OUTPUT_QUIET ERROR_QUIET)
if(edc_pyftpdlib_status EQUAL 0)
  set(EDC_PYFTPDLIB_FOUND TRUE)
endif()
edc_require(EDC_PYFTPDLIB_FOUND python3-pyftpdlib)
