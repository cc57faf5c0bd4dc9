# Lumera: the two commands that set up a fresh machine are `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
BENCH_FLAGS ?=

.PHONY: bootstrap configure build run test screenshots bench tidy clean

bootstrap:
	@scripts/bootstrap

configure: bootstrap
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run $(BUILD)/host/lumera

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

screenshots: build
	@mkdir -p $(BUILD)/screenshots
	@QT_QPA_PLATFORM=offscreen TZ=Europe/Berlin $(BUILD)/tests/lumera_screenshots $(BUILD)/screenshots
	@ls $(BUILD)/screenshots

bench: build
	@scripts/bench $(BUILD) $(BENCH_FLAGS)

tidy: build
	@scripts/tidy $(BUILD)

clean:
	@rm -rf $(BUILD)
