JOBS ?= $(shell nproc)

.PHONY: test build dev deps format clean

deps:
	bash scripts/install-deps

test: deps
	bash scripts/check-layers
	cmake --preset ci
	cmake --build --preset ci -j $(JOBS)
	ctest --preset ci -j $(JOBS)

dev:
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

format:
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf build
