# The front door. `make run` and `make test` install what is missing, build
# every configuration and then run the program or every test.
JOBS ?= 2
PRESETS := native native-asan fuzz win32 win64
FUZZ_SECONDS ?= 60

.PHONY: all deps build run run-win32 check test fuzz bench dist clean $(addprefix build-,$(PRESETS))
# The scripts import the harness's packages (harness/winrun/ runs the Windows
# programs, harness/browsers/ the page) and the shared facts (facts/).
PYTHON := PYTHONPATH=$(CURDIR)/harness:$(CURDIR)/facts PYTHONDONTWRITEBYTECODE=1 python3
# The history page's bench needs Debian's python3-selenium, which lives in the
# system Python; a python3 first on PATH may lack it. Worked out when used,
# after deps has installed it.
SELENIUM_PYTHON = PYTHONPATH=$(CURDIR)/harness:$(CURDIR)/facts PYTHONDONTWRITEBYTECODE=1 $(firstword \
  $(foreach p,python3 /usr/bin/python3,$(shell $(p) -c 'import selenium' 2>/dev/null && echo $(p))) python3)

all: build

# The Debian packages the tests need, as root: every tier's by default, or
# those of the tiers named (TIERS="quick wine", or make deps-quick), the tiers
# being the tests' CTest labels; scripts/install-deps.sh says what each brings.
TIERS ?= all
deps:
	@scripts/install-deps.sh $(TIERS)

deps-%:
	@scripts/install-deps.sh $*

build: deps $(addprefix build-,$(PRESETS))

$(addprefix build-,$(PRESETS)): build-%: deps
	@cmake --preset $* >/dev/null
	@cmake --build --preset $* -j $(JOBS)

run: deps build-win64
	@$(PYTHON) scripts/run-demo.py

# The same with the shipped PE32, in the 32-bit guest (built on first use).
run-win32: deps build-win32
	@$(PYTHON) scripts/run-demo.py --win32

# The quick tier, for anyone changing code: the unit tests plain and under the
# sanitizers, the fuzz corpora replayed once, the linters, the page's scripts
# under Node, the page's blocks and joiner, the harness's parts that run
# nothing and the docs' commands and paths; no Wine, guest, browser or release. It
# installs nothing (make deps-quick, as root, once), so it runs as anyone.
# The three presets' tests run side by side, each one's output kept together:
# the sanitized unit tests alone take a core for most of the time.
QUICK_PRESETS := native native-asan fuzz
check:
	@for preset in $(QUICK_PRESETS); do \
	  cmake --preset $$preset >/dev/null && cmake --build --preset $$preset -j $(JOBS) || exit 1; done
	@$(MAKE) --no-print-directory --output-sync=target -j 3 check-sanitized check-fuzz check-quick

.PHONY: check-sanitized check-fuzz check-quick
check-sanitized:
	@ctest --preset native-asan -j $(JOBS)
check-fuzz:
	@ctest --preset fuzz -j $(JOBS)
check-quick:
	@ctest --preset native -L quick -j $(JOBS)

# The unit tests (plain and under the sanitizers), the fuzz corpora replayed
# once, and the end-to-end tests of the Windows executables and the release
# archive.
test: build dist
	@ctest --preset native-asan -j $(JOBS)
	@ctest --preset fuzz -j $(JOBS)
	@ctest --preset native -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS.
fuzz: deps build-fuzz
	@FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/fuzz.sh

# Start-up cost against a floor program, cmd.exe, and a 5 GiB log, and
# historial.exe's until the browser's process is created, on an empty and a
# 200,000-line log: the x86-64 builds here, then the PE32 builds in the 32-bit
# guest; then how fast the history page shows a 20,000- and a 200,000-line log
# in headless Chromium, given by hand and carried in the page historial.exe
# writes, and its size; then a district of 1,000 and of 300 machines against
# the same browser reading their bytes. All run, and a goal missed by any
# fails the target; each writes its figures, missed or not, into its section
# of docs/bench-latest.md.
bench: deps build-win64 build-win32
	@$(PYTHON) scripts/bench.py; here=$$?; $(PYTHON) scripts/bench.py --win32; guest=$$?; \
	  $(SELENIUM_PYTHON) scripts/bench-history.py; page=$$?; $(SELENIUM_PYTHON) scripts/bench-fleet.py && \
	  [ $$here -eq 0 ] && [ $$guest -eq 0 ] && [ $$page -eq 0 ]

# The release: the archive of the PE32 and the two installers, per user and per
# machine, with their checksums; signed when a key is given
# (scripts/release/sign.sh says how).
dist: deps build-win32
	@scripts/release/make-dist.sh

clean:
	rm -rf build dist
