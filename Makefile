.PHONY: setup build run test bench

setup:
	bash scripts/setup.sh

build: setup
	bash scripts/build.sh

run: build
	bash scripts/run.sh

test:
	bash scripts/test.sh

bench: build
	bash scripts/bench.sh
