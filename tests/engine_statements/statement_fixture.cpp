/*
 * Gives each test a new temporary directory, fixed version, user and timestamp texts, and cleared
 * reports, plus one "Demo.Widget" class shared by all tests of the process. Record starts a
 * numbered journal file in that directory. Written stops it, records an empty journal under the
 * same number and cuts the common start and end off, leaving only the statements. Start opens a
 * call frame and replaces its subject expression. TearDown stops recording, checks that no frame
 * or indentation is left and removes the directory.
 */
#include "statement_fixture.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "basalt/sm.h"
#include "basalt/testing.h"
#include "engine/call/call_frames.hpp"
#include "engine/journal/emitter.hpp"
#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"
#include "kelcore/registry.hpp"

namespace statement_test {

// Keeps only the texts of internal-error reports, in report order.
std::vector<std::string> InternalErrors() {
    std::vector<std::string> texts;
    for (const basalt_test::Report &report : basalt_test::Reports()) {
        if (report.kind == basalt_test::ReportKind::Internal)
            texts.push_back(report.text);
    }
    return texts;
}

void StatementTest::SetUp() {
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array, not a
    // literal.
    char pattern[] = "/tmp/kel_statements_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    // Fixed texts make the prologue of every journal the same, which the prefix and suffix cut in
    // Written relies on.
    basalt_test::SetVersionText("Test Version 1.0");
    basalt_test::SetUserName("tester");
    basalt_test::SetTimestamp("Mon Jan  1 00:00:00 2024");
    basalt_test::ClearReports();
    // Made once per process (a second creation is reported as a duplicate).
    static KEL_type_class_s *const widget = KEL_create_class("Demo.Widget", "TaggedObject");
    m_class = widget;
}

void StatementTest::TearDown() {
    // A default state stops recording, so the journal is closed before the depth checks and the
    // removal.
    KEL_set_journal_state(Orv::Kel::JournalState());
    EXPECT_EQ(kel_call_depth(), 0) << "a test left a frame open";
    EXPECT_EQ(kel_indentation(), 0) << "a test left the journal indented";
    // The path comes from mkdtemp's pattern and holds no quote, so single quotes are enough for
    // the shell.
    std::string command = "rm -rf '" + m_dir + "'";
    if (std::system(command.c_str()) != 0)
        ADD_FAILURE() << "could not remove " << m_dir;
}

namespace {

// Reads the file as raw bytes and drops each CR that comes right before an LF, so tests compare
// "\n" endings; a lone CR is kept.
std::string read_journal(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        text += bytes[i];
    }
    return text;
}

void record_to(const std::string &path) {
    KEL_set_journal_file(path.c_str());
    KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
}

} // namespace

void StatementTest::Record(KEL_journal_language_t language) {
    KEL_set_journal_language(language);
    KEL_set_file_format(KEL_FILE_FORMAT_ASCII);
    // Pre-incrementing names the first journal "journal1" and gives each Record a file of its own,
    // which Written later finds through m_journals.
    record_to(m_dir + "/journal" + std::to_string(++m_journals));
}

std::string StatementTest::Written() {
    // Recording stops first so the file is complete when it is read.
    KEL_set_journal_state(Orv::Kel::JournalState());
    const std::string text = read_journal(m_dir + "/journal" + std::to_string(m_journals));
    // The same journal without statements gives its prologue and epilogue
    // (the same file name: autotest journals name their logs after it).
    const std::string empty_dir = m_dir + "/empty";
    // The empty journal goes into a subdirectory so it can keep the same file name.
    mkdir(empty_dir.c_str(), 0700);
    const std::string empty_path = empty_dir + "/journal" + std::to_string(m_journals);
    record_to(empty_path);
    KEL_set_journal_state(Orv::Kel::JournalState());
    const std::string empty = read_journal(empty_path);
    // Common prefix, then common suffix within what is left: empty "ABYZ" and text "ABxxYZ" give 2
    // and 2, answering "xx". With empty "AA" and text "AAA", the prefix is 2 and the suffix bound
    // is 0, answering "A", so the cuts never overlap.
    size_t prefix = 0;
    while (prefix < empty.size() && prefix < text.size() && empty[prefix] == text[prefix])
        ++prefix;
    size_t suffix = 0;
    while (suffix < empty.size() - prefix && suffix < text.size() - prefix &&
           empty[empty.size() - 1 - suffix] == text[text.size() - 1 - suffix])
        ++suffix;
    return text.substr(prefix, text.size() - prefix - suffix);
}

void StatementTest::Start(const char *method, const char *subject, KEL_method_type_t type) {
    // Plain methods open with KEL_start_call; property types open with KEL_start_property_call,
    // which takes the type.
    if (type == KEL_METHOD_CALL)
        KEL_start_call(m_class, method, nullptr);
    else
        KEL_start_property_call(m_class, type, method, nullptr);
    Orv::Kel::Call *call = kel_current_call();
    ASSERT_NE(call, nullptr);
    // The subject set by the start is freed and replaced with a persistent copy, or with null to
    // exercise the missing-subject output.
    SM_free(call->subject_expression);
    call->subject_expression = subject != nullptr ? SM_string_copy_persistent(subject) : nullptr;
}

} // namespace statement_test
