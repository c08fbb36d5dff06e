# The front door. `make run` and `make test` install what is missing, build
# every configuration and then run the program or every test.
JOBS ?= 2
PRESETS := native win32 win64

.PHONY: all deps build run test clean $(addprefix build-,$(PRESETS))

all: build

deps:
	@scripts/install-deps.sh

build: deps $(addprefix build-,$(PRESETS))

$(addprefix build-,$(PRESETS)): build-%: deps
	@cmake --preset $* >/dev/null
	@cmake --build --preset $* -j $(JOBS)

run: deps build-win64
	@scripts/run-demo.sh

test: build
	@ctest --preset native -j $(JOBS)

clean:
	rm -rf build dist
