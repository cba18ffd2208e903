# make run:  installs what is needed, builds, creates a demonstration database when none exists,
#            and starts the program in the reporting edition on the database beside it.
# make test: installs, builds and runs every test (on SQLite files and on a throw-away
#            PostgreSQL server).
# make fuzz: runs the readers' fuzz targets for a short time each (scripts/fuzz).
# make package: the Debian package $(BUILD)/quellary_<version>_amd64.deb (make package-check checks it).

BUILD ?= build
# WERROR=ON (as CI builds) turns every compiler warning into an error.
WERROR ?= OFF
HOME_DIR ?= $(CURDIR)/$(BUILD)/bin
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build run test fuzz bench bench-build package package-check clean

all: build

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELLARY_WERROR=$(WERROR)
	cmake --build $(BUILD) -j $(JOBS)

$(HOME_DIR)/DataBase/Mydb.mdb:
	$(BUILD)/bin/quellary-cli init --home $(HOME_DIR) --school 示例学校 --type 04 --year 2025 --demo 500

run: build $(HOME_DIR)/DataBase/Mydb.mdb
	$(BUILD)/bin/quellary --server

# The tests run under pg_virtualenv: a throw-away PostgreSQL cluster for the tests labelled
# postgresql (its address in PGHOST, PGPORT, PGUSER, PGPASSWORD, PGDATABASE), removed after.
test: build
	cd $(BUILD) && pg_virtualenv -t sh -c 'QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)'

# Each reader's fuzz target for FUZZ_SECONDS (15) seconds, built with clang in build-fuzz/.
fuzz: deps
	scripts/fuzz

package: build
	cd $(BUILD) && cpack -G DEB
	@ls $(BUILD)/quellary_*_amd64.deb

package-check: package
	packaging/check-package $$(ls -t $(BUILD)/quellary_*_amd64.deb | head -1)

# Every benchmark of bench/ (one folder each), built and run one after the other, offscreen.
BENCHES := $(sort $(notdir $(patsubst %/main.cpp,%,$(wildcard bench/*/main.cpp))))

# bench-build only builds them (CI does, so a benchmark never stops compiling unnoticed).
bench-build: build
	cmake --build $(BUILD) -j $(JOBS) --target $(addprefix bench_,$(BENCHES))

bench: bench-build
	set -e; for name in $(BENCHES); do \
	  echo "== bench_$$name"; QT_QPA_PLATFORM=offscreen $(BUILD)/bin/bench_$$name; done

clean:
	rm -rf $(BUILD)
