# Shared by the packaging checks: skip (77) without the named tools, a work
# folder removed on exit, and check CONDITION MESSAGE, which records a failure
# and goes on. The caller ends with `exit $fail`.
require_tools() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "skip: $tool is missing (scripts/deps.txt)"; exit 77; }
    done
}
work=$(mktemp -d /tmp/tw-packaging-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$1"; then echo "FAIL: $2"; fail=1; fi; }
