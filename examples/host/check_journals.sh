#!/bin/sh
# Checks the journals example_host recorded: each is compiled against the
# stubs of the bound classes (bindgen --stubs) and their runtime, run, and
# the calls the stubs print are compared with the calls the host made.
#
#     check_journals.sh STUBS_DIR RUNTIME_DIR JOURNAL_DIR
set -eu
stubs=$1 runtime=$2 journals=$3
work=$journals/check
rm -rf "$work"
mkdir -p "$work/classes"

compare() { # journal, calls printed by the stubs
    if diff -u "$1.calls" "$2"; then
        echo "  $1: the calls match"
    else
        echo "  $1: the calls differ (- made by the host, + made by the journal)" >&2
        exit 1
    fi
}

# C#: Mono's compiler reads the journal's byte-order mark.
mcs -nowarn:108,219,168 -target:library -out:"$work/stubs.dll" \
    "$runtime/cs/StubRuntime.cs" "$stubs/cs/stubs.cs"
mcs -nowarn:219,168 -r:"$work/stubs.dll" -out:"$work/gauge_session.exe" \
    "$journals/gauge_session.cs"
MONO_PATH="$work" mono "$work/gauge_session.exe" >"$work/cs.calls"
compare "$journals/gauge_session.cs" "$work/cs.calls"

# Java: the stubs are UTF-8, the journal UTF-16 with a byte-order mark (the
# library's default format), which javac reads only when told.
javac -nowarn -encoding UTF-8 -d "$work/classes" \
    $(find "$runtime/java" "$stubs/java" -name '*.java')
javac -nowarn -encoding UTF-16 -cp "$work/classes" -d "$work" "$journals/gauge_session.java"
java -cp "$work/classes:$work" gauge_session >"$work/java.calls"
compare "$journals/gauge_session.java" "$work/java.calls"
