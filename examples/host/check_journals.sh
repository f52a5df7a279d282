#!/bin/sh
# Checks the journals example_host recorded: the C#, Java and C++ journals
# are compiled against the stubs of the bound classes (bindgen.py --stubs)
# and their runtime, run, and the calls the stubs print are compared with the
# calls the host made; the Visual Basic journal, which has no compiler here,
# is read into C# by the checker installed beside bindgen.py (vbcheck.py) and
# run against the C# stubs the same way. The objects the journals find by
# sid are listed for the stubs in JOURNAL_DIR/existing_objects.
#
#     check_journals.sh STUBS_DIR RUNTIME_DIR VBCHECK JOURNAL_DIR
set -eu
stubs=$1 runtime=$2 vbcheck=$3 journals=$4
work=$journals/check
rm -rf "$work"
mkdir -p "$work/classes"
KELCORE_STUB_OBJECTS=$journals/existing_objects
export KELCORE_STUB_OBJECTS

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

# Visual Basic, which has no compiler here: the checker reads the journal by
# the language's rules, its statements into C# at the journal's own lines,
# compiles them against the C# stubs and runs them; it prints the calls.
"$vbcheck" --stubs "$work/stubs.dll" "$journals/gauge_session.vb" >"$work/vb.calls"
compare "$journals/gauge_session.vb" "$work/vb.calls"

# Java: the stubs are UTF-8, the journal UTF-16 with a byte-order mark (the
# library's default format), which javac reads only when told.
javac -nowarn -encoding UTF-8 -d "$work/classes" \
    $(find "$runtime/java" "$stubs/java" -name '*.java')
javac -nowarn -encoding UTF-16 -cp "$work/classes" -d "$work" "$journals/gauge_session.java"
java -cp "$work/classes:$work" gauge_session >"$work/java.calls"
compare "$journals/gauge_session.java" "$work/java.calls"

# C++: the journal's entry is ytusr, which stub_main.cpp calls (a journal
# recorded with autotest on has a main of its own and is linked without it).
c++ -std=c++17 -w -I "$runtime/cpp" -I "$stubs/cpp" -o "$work/gauge_session.bin" \
    "$journals/gauge_session.cxx" "$runtime/cpp/stub_main.cpp"
"$work/gauge_session.bin" >"$work/cpp.calls"
compare "$journals/gauge_session.cxx" "$work/cpp.calls"
