/*
 * Builds the table of tricky strings once and records journals from it, in one of two ways.
 * RecordTrickyLiterals passes each string as the text argument of demo::WJ_Session_CreateWidget.
 * RecordTrickyComments writes each string as a journal comment and follows it with one fixed bound
 * call. Both recorders take the session tag from the fake host and walk the table in order, so the
 * nth call of a journal matches the nth table entry.
 */
#include "tricky_strings.hpp"

#include "demo_classes.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/call.h"
#include "kelcore/emitter.h"

const std::vector<TrickyString> &TrickyStrings() {
    // The lambda runs on the first call only, and every later call answers the same vector, so
    // each entry keeps its order and index in both recorders.
    static const std::vector<TrickyString> table = [] {
        std::vector<TrickyString> t = {
            {"empty", ""},
            {"quote", "say \"hi\""},
            {"backslash", "a\\b"},
            {"ending in a backslash", "ends\\"},
            {"tab", "a\tb"},
            {"CR", "a\rb"},
            {"LF", "a\nb"},
            {"CR LF", "a\r\nb"},
            {"ending in LF", "ends\n"},
            {"U+0001", "a\x01z"},
            {"U+001F", "a\x1Fz"},
            {"U+007F", "a\x7Fz"},
            {"U+0085", "a\xC2\x85z"},
            {"U+00E9", "caf\xC3\xA9"},
            {"U+20AC", "\xE2\x82\xAC 5"},
            {"CJK", "\xE4\xB8\xAD\xE6\x96\x87"},
            {"U+1F600", "smile \xF0\x9F\x98\x80"},
            {"U+2028", "a\xE2\x80\xA8z"},
            {"U+2029", "a\xE2\x80\xA9z"},
            {"curly quotes", "\xE2\x80\x9Cx\xE2\x80\x9D"},
            {"full-width quote", "a\xEF\xBC\x82z"},
            {"curly apostrophes", "\xE2\x80\x98x\xE2\x80\x99"},
            {"lone surrogate", "a\xED\xA0\x80z"},
            {"comment close", "*/ and /*"},
            {"Java unicode escape", "\\u000a"},
            {"trigraph", "what?\?/ and ?\?="},
            {"VB injection",
             "\xE2\x80\x9D) : System.Environment.Exit(1) : theSession.Echo(\xE2\x80\x9C"},
            {"C# injection", "\xE2\x80\xA8\"); System.Environment.Exit(1); //"},
            {"Java injection", "\\u0022); System.exit(1); //"},
            {"C++ injection", "?\?/\"); std::exit(1); //"},
        };
        // The loop counts bytes, not characters. Each piece is 15 bytes, so it stops after 6667
        // pieces, at 100005 bytes.
        std::string long_string;
        while (long_string.size() < 100000)
            long_string += "long \xC3\xA9 string ";
        t.push_back({"100000 characters", long_string});
        return t;
    }();
    return table;
}

void RecordTrickyLiterals() {
    const unsigned session = fake_host::SessionTag();
    // size counts up from 1, so each call carries a distinct number as well as its string.
    int size = 0;
    for (const TrickyString &s : TrickyStrings()) {
        unsigned widget = 0;
        KEL_start_wrapped_call();
        demo::WJ_Session_CreateWidget(session, s.utf8.c_str(), ++size, &widget);
    }
}

void RecordTrickyComments() {
    const unsigned session = fake_host::SessionTag();
    int size = 0;
    for (const TrickyString &s : TrickyStrings()) {
        // The string goes in as the argument of a "%s" format, never as the format itself, so a
        // percent sign in it is carried as text.
        KEL_comment("%s", s.utf8.c_str());
        unsigned widget = 0;
        KEL_start_wrapped_call();
        demo::WJ_Session_CreateWidget(session, "after a comment", ++size, &widget);
    }
}
