# Sourced by the shell checks of tests/: fail() counts a failure and says it, finish() ends
# the check with its verdict, $work is a temporary folder removed at the end.
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
finish() {
    if [ $failures -ne 0 ]; then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "$1"
    exit 0
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
