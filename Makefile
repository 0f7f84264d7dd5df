.PHONY: setup build run test bench package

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

# The program's Debian package, in build/desktop.
package: build
	cmake --build build/desktop --target package
