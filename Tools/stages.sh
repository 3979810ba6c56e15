# Sourced by .ci/run and Tools/run-tests: `stage NAME COMMAND...` runs one step and keeps its time;
# the outermost script prints one line per step and the total when it exits, failed or not.
# Nested scripts add their steps to the same list (STOMPDECK_STAGE_FILE).
if [[ -z "${STOMPDECK_STAGE_FILE:-}" ]]; then
    STOMPDECK_STAGE_FILE=$(mktemp)
    export STOMPDECK_STAGE_FILE
    stompdeck_stages_started=$(date +%s)
    stompdeck_stage_summary() {
        local status=$?
        echo
        echo "== where the time went"
        cat "$STOMPDECK_STAGE_FILE"
        printf '%-28s %6d s\n' "total" $(($(date +%s) - stompdeck_stages_started))
        rm -f "$STOMPDECK_STAGE_FILE"
        return $status
    }
    trap stompdeck_stage_summary EXIT
fi

stage() {
    local name=$1 started status=0
    shift
    started=$(date +%s)
    echo "== $name"
    "$@" || status=$?
    printf '%-28s %6d s%s\n' "$name" $(($(date +%s) - started)) \
        "$([[ $status -eq 0 ]] || echo "  (failed: exit $status)")" >>"$STOMPDECK_STAGE_FILE"
    return $status
}
