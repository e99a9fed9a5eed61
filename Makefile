JOBS ?= $(shell nproc)

.PHONY: test build dev run bench deps format clean

deps:
	bash scripts/install-deps

test: deps
	bash scripts/check-layers
	bash scripts/check-model-includes
	bash scripts/check-test-waits
	cmake --preset ci
	cmake --build --preset ci -j $(JOBS)
	ctest --preset ci -j $(JOBS)

dev:
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

# Without a display the application says so itself, before Qt would abort.
run: deps dev
	./build/dev/vesk

bench: deps
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)

format:
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf build
