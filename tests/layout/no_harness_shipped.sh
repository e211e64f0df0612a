#!/bin/sh
# Fails when a program given holds a symbol of the test harness (harness::,
# platform::test::) or links Qt's test library.
status=0
for program in "$@"; do
    if ! symbols=$(nm -C "$program"); then
        echo "cannot read the symbols of $program"
        status=1
        continue
    fi
    found=$(printf '%s\n' "$symbols" | grep -E ' harness::| platform::test::|QTest::' | head -5)
    if [ -n "$found" ]; then
        echo "$program holds test code:"
        echo "$found"
        status=1
    fi
    if ldd "$program" | grep -q 'libQt6Test'; then
        echo "$program links Qt's test library"
        status=1
    fi
done
exit $status
