// The call's transactions: the statement being written and those set
// aside or parked, their text's two ends (written whole, or dropped with a
// note), the calls that follow another, and the names each binds (see
// call_transaction.hpp and emitter.hpp).
#include "engine/journal/call_transaction.hpp"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "basalt/error.h"
#include "basalt/sm.h"
#include "engine/journal/emitter.hpp"
#include "engine/journal/emitter_state.hpp"
#include "engine/journal/journal_state.hpp"
#include "engine/process_state.hpp"

using namespace Orv::Kel::internal::emit;

using Orv::Kel::internal::Binding;

namespace Orv {
namespace Kel {
namespace internal {
bool g_statement_open = false;
unsigned g_statement_id = 0;
int g_parked_statements = 0;
std::size_t g_held_bindings = 0;
} // namespace internal
} // namespace Kel
} // namespace Orv

namespace {

// The names of one open transaction, in the order it bound them.
struct HeldNames {
    unsigned transaction = 0;
    std::vector<Binding> bindings;
};

// Every open transaction that holds names, oldest first; few are open at
// once. Entries keep their room for the next transactions.
struct HeldBindings {
    std::vector<HeldNames> held;
    std::size_t used = 0;
};

ProcessState<HeldBindings> g_bindings;

void count_held() {
    std::size_t total = 0;
    const HeldBindings &state = *g_bindings;
    for (std::size_t i = 0; i < state.used; ++i)
        total += state.held[i].bindings.size();
    Orv::Kel::internal::g_held_bindings = total;
}

HeldNames *find_held(unsigned transaction) {
    HeldBindings &state = *g_bindings;
    for (std::size_t i = 0; i < state.used; ++i) {
        if (state.held[i].transaction == transaction)
            return &state.held[i];
    }
    return nullptr;
}

HeldNames &held_of(unsigned transaction) {
    if (HeldNames *names = find_held(transaction))
        return *names;
    HeldBindings &state = *g_bindings;
    if (state.used == state.held.size())
        state.held.emplace_back();
    HeldNames &names = state.held[state.used++];
    names.transaction = transaction;
    names.bindings.clear();
    return names;
}

// Takes the names of a transaction out of the held ones (the room stays
// for the next), answering them.
std::vector<Binding> take_held(unsigned transaction) {
    HeldBindings &state = *g_bindings;
    std::vector<Binding> taken;
    for (std::size_t i = 0; i < state.used; ++i) {
        if (state.held[i].transaction != transaction)
            continue;
        taken.swap(state.held[i].bindings);
        // The others keep their order (the newest binding of a key wins).
        std::rotate(state.held.begin() + static_cast<std::ptrdiff_t>(i),
                    state.held.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                    state.held.begin() + static_cast<std::ptrdiff_t>(state.used));
        state.held[--state.used].transaction = 0;
        break;
    }
    count_held();
    return taken;
}

bool same_key(const Binding &binding, Binding::Kind kind, std::uintptr_t key,
              const char *singleton) {
    if (binding.kind != kind)
        return false;
    if (kind == Binding::kSingleton)
        return singleton != nullptr && binding.name == singleton;
    return binding.key == key;
}

} // namespace

Binding *kel_bind(Binding::Kind kind, std::uintptr_t key, const char *singleton,
                  unsigned transaction) {
    if (transaction == 0)
        transaction = Orv::Kel::internal::g_statement_id;
    if (transaction == 0)
        return nullptr;
    Binding &binding = held_of(transaction).bindings.emplace_back();
    ++Orv::Kel::internal::g_held_bindings;
    binding.kind = kind;
    binding.key = key;
    if (singleton != nullptr)
        binding.name = singleton;
    return &binding;
}

void kel_use_binding(Binding::Kind kind, std::uintptr_t key, const char *singleton) {
    // A call in its argument phase that has written nothing yet: its text
    // begins here, so that it can wait.
    if (Orv::Kel::internal::g_statement_id == 0)
        kel_begin_call_text();
    const unsigned current = Orv::Kel::internal::g_statement_id;
    if (current == 0)
        return;
    const HeldBindings &state = *g_bindings;
    // The newest binding of the key is the one the name comes from.
    for (std::size_t i = state.used; i-- > 0;) {
        const HeldNames &names = state.held[i];
        for (auto it = names.bindings.rbegin(); it != names.bindings.rend(); ++it) {
            if (!same_key(*it, kind, key, singleton))
                continue;
            if (names.transaction != current)
                kel_statement_follows(names.transaction);
            return;
        }
    }
}

void kel_commit_bindings(unsigned transaction) { take_held(transaction); }

void kel_drop_bindings(unsigned transaction) {
    std::vector<Binding> bindings = take_held(transaction);
    for (auto it = bindings.rbegin(); it != bindings.rend(); ++it)
        kel_undo_binding(*it);
}

void kel_hand_bindings(unsigned transaction, unsigned follows) {
    std::vector<Binding> bindings = take_held(transaction);
    if (bindings.empty())
        return;
    std::vector<Binding> &into = held_of(follows).bindings;
    for (Binding &binding : bindings)
        into.push_back(std::move(binding));
    count_held();
}

void kel_forget_held_bindings() {
    HeldBindings &state = *g_bindings;
    for (std::size_t i = 0; i < state.used; ++i) {
        state.held[i].bindings.clear();
        state.held[i].transaction = 0;
    }
    state.used = 0;
    Orv::Kel::internal::g_held_bindings = 0;
}

namespace Orv {
namespace Kel {
namespace internal {
namespace emit {

// Names the call of a statement left out of the journal: in the system log
// and, when the journal goes on outside any statement, as a comment line
// where the statement would have stood.
void note_dropped(EmitterState &state, const StatementStart &start, const char *reason) {
    const Orv::Kel::Call *call = start.call;
    const char *klass =
        call != nullptr && call->klass != nullptr && call->klass->full_name != nullptr
            ? call->klass->full_name
            : "<null>";
    const char *method =
        call != nullptr && call->method_name != nullptr ? call->method_name : "<null>";
    ERROR_lprintf("KEL - the statement of %s.%s was left out of the journal: %s\n", klass, method,
                  reason);
    if (state.statement.open || state.capture_depth > 0 || !kel_should_write_journal())
        return;
    try {
        const std::string text =
            std::string("The statement of ") + klass + "." + method + " was left out: " + reason;
        kel_write_plain_comment(text.c_str());
    } catch (...) {
        // The system log has it.
    }
}

// Forgets the text of the statement being written and puts the emitter
// back as it was when the statement began.
void discard_statement_text(EmitterState &state) {
    const StatementStart &start = state.statement.start;
    if (Orv::Kel::internal::g_held_bindings != 0)
        kel_drop_bindings(state.statement.id);
    state.statement_text.Clear();
    state.encoded.Clear();
    state.after.Clear();
    state.indentation = start.indentation;
    state.at_line_start = start.at_line_start;
    drop_trailing_comment();
    kel_journal_line_number() = start.line;
    if (state.capture_depth > start.capture_depth)
        state.capture_depth = start.capture_depth;
}

// Moves the statement being written (its text, its captures, where its
// lines stand) aside: the emitter goes on as it was when that statement
// began, until restore_set_aside brings it back.
[[gnu::cold, gnu::noinline]] void set_aside_statement(EmitterState &state, bool parked = false) {
    state.set_aside.emplace_back();
    SetAsideStatement &aside = state.set_aside.back();
    aside.parked = parked;
    if (parked)
        Orv::Kel::internal::g_parked_statements = ++state.parked;
    else
        ++state.unparked;
    aside.statement = state.statement;
    std::swap(aside.text, state.statement_text);
    std::swap(aside.encoded, state.encoded);
    std::swap(aside.after, state.after);
    for (int i = 0; i < state.capture_depth; ++i) {
        aside.captures.push_back(std::move(state.captures[static_cast<std::size_t>(i)]));
        aside.capture_entry_depths.push_back(
            state.capture_entry_depths[static_cast<std::size_t>(i)]);
    }
    aside.indentation = state.indentation;
    aside.at_line_start = state.at_line_start;
    aside.trailing_comment = state.trailing_comment;
    aside.line = kel_journal_line_number();
    aside.entry_depth = entry_depth();
    const StatementStart start = state.statement.start;
    state.statement = OpenStatement();
    state.capture_depth = 0;
    state.indentation = start.indentation;
    state.at_line_start = start.at_line_start;
    state.trailing_comment = nullptr;
    kel_journal_line_number() = start.line;
    update_statement_text(state);
}

// Brings back the statement set aside last; the lines written meanwhile
// stand before it. A statement of a journal closed meanwhile is only
// waiting for its end: the emitter stays as it is (another journal may be
// open), and the statement's end leaves it so.
[[gnu::cold, gnu::noinline]] void restore_set_aside(EmitterState &state) {
    SetAsideStatement &aside = state.set_aside.back();
    if (aside.parked) {
        // Once the journal is taken by an exit on another thread, this
        // thread stops here, before it changes anything.
        hold_writing(state);
        Orv::Kel::internal::g_parked_statements = --state.parked;
    } else {
        --state.unparked;
    }
    if ((aside.statement.troubles & kClosed) != 0) {
        state.statement = aside.statement;
        state.statement.start.indentation = state.indentation;
        state.statement.start.at_line_start = state.at_line_start;
        state.statement.start.line = kel_journal_line_number();
        state.statement.start.capture_depth = state.capture_depth;
        SM_free(aside.trailing_comment);
        state.set_aside.pop_back();
        update_statement_text(state);
        return;
    }
    const int written = kel_journal_line_number() - aside.statement.start.line;
    drop_trailing_comment();
    state.statement = aside.statement;
    state.statement.start.line += written;
    state.statement_text.Clear();
    state.encoded.Clear();
    state.after.Clear();
    std::swap(aside.text, state.statement_text);
    std::swap(aside.encoded, state.encoded);
    std::swap(aside.after, state.after);
    const std::size_t count = aside.captures.size();
    if (state.captures.size() < count) {
        state.captures.resize(count);
        state.capture_entry_depths.resize(count);
    }
    for (std::size_t i = 0; i < count; ++i) {
        state.captures[i] = std::move(aside.captures[i]);
        state.capture_entry_depths[i] = aside.capture_entry_depths[i];
    }
    state.capture_depth = static_cast<int>(count);
    state.indentation = aside.indentation;
    state.at_line_start = aside.at_line_start;
    state.trailing_comment = aside.trailing_comment;
    kel_journal_line_number() = aside.line + written;
    state.set_aside.pop_back();
    update_statement_text(state);
}

// The statement being written is over; one it set aside goes on.
[[gnu::always_inline]] inline void end_statement(EmitterState &state) {
    const bool restore = state.statement.set_aside_outer;
    state.statement.open = false;
    if (restore) [[unlikely]]
        restore_set_aside(state);
    else
        update_statement_text(state);
}

// Opens a statement; one already open is set aside (its call asked host
// code, which began this one): this one is written before it.
inline unsigned open_statement(EmitterState &state, const Orv::Kel::Call *call,
                               bool arguments_only) {
    hold_writing(state);
    const bool nested = state.statement.open;
    if (nested) [[unlikely]]
        set_aside_statement(state);
    OpenStatement &statement = state.statement;
    statement.open = true;
    statement.set_aside_outer = nested;
    statement.arguments_only = arguments_only;
    statement.troubles = 0;
    statement.follows = 0;
    statement.statement_mark = 0;
    statement.id = ++state.last_statement_id;
    statement.start = {call,
                       entry_depth(),
                       state.indentation,
                       state.at_line_start,
                       kel_journal_line_number(),
                       state.capture_depth};
    update_statement_text(state);
    return statement.id;
}

// The current frame, when it is a call in its argument phase.
const Orv::Kel::Call *call_in_arguments() {
    if (kel_call_overflow() > 0)
        return nullptr;
    const Orv::Kel::Call *call = kel_current_call();
    if (call == nullptr || !call->in_arguments || call->method_type == KEL_METHOD_WRAPPED_YT)
        return nullptr;
    return call;
}

bool is_arguments_of(const OpenStatement &statement, const Orv::Kel::Call *call) {
    return statement.open && statement.arguments_only && statement.start.call == call &&
           statement.start.entry_depth == entry_depth();
}

// Opens the text of the current call's argument phase unless it is open.
void begin_argument_text(EmitterState &state) {
    if (state.outside_statements > 0)
        return;
    const Orv::Kel::Call *call = call_in_arguments();
    if (call != nullptr && !is_arguments_of(state.statement, call))
        open_statement(state, call, true);
}

// The statement writer takes up the text the call's argument phase began:
// open, or parked while the call's implementation ran.
[[gnu::cold, gnu::noinline]] bool take_up_argument_text(EmitterState &state,
                                                         const Orv::Kel::Call *call) {
    if (!is_arguments_of(state.statement, call)) {
        if (state.statement.open || state.set_aside.empty())
            return false;
        const SetAsideStatement &top = state.set_aside.back();
        if (!top.parked || !top.statement.arguments_only || top.statement.start.call != call ||
            top.statement.start.entry_depth != entry_depth())
            return false;
        restore_set_aside(state);
    }
    state.statement.arguments_only = false;
    update_statement_text(state);
    // The statement proper begins here.
    encode_statement_text(state);
    state.statement.statement_mark = state.encoded.Size();
    state.statement.mark_indentation = state.indentation;
    state.statement.mark_at_line_start = state.at_line_start;
    return true;
}

// The statement being written names an object by a variable a statement
// set aside binds: it waits for that one, and goes with it. False when
// that one is no longer waiting to be written.
[[gnu::cold, gnu::noinline]] bool follow_set_aside(EmitterState &state) {
    OpenStatement &statement = state.statement;
    for (auto it = state.set_aside.rbegin(); it != state.set_aside.rend(); ++it) {
        if (it->statement.id != statement.follows)
            continue;
        if (!it->statement.open || (it->statement.troubles & kClosed) != 0)
            return false;
        JournalBytes &after = it->after;
        for (const JournalBytes *bytes : {&state.encoded, &state.after})
            after.Insert(after.Size(), bytes->Data(), bytes->Size());
        state.encoded.Clear();
        state.after.Clear();
        if (Orv::Kel::internal::g_held_bindings != 0)
            kel_hand_bindings(statement.id, statement.follows);
        return true;
    }
    return false;
}

} // namespace emit
} // namespace internal
} // namespace Kel
} // namespace Orv

void kel_statement_follows(unsigned statement) {
    EmitterState &state = emitter();
    if (!state.statement.open || statement == 0 || statement == state.statement.id)
        return;
    // Of the statements set aside, the one deepest in the stack is written
    // last: waiting for it waits for every other one too.
    for (const SetAsideStatement &aside : state.set_aside) {
        if (aside.statement.id == statement || aside.statement.id == state.statement.follows) {
            state.statement.follows = aside.statement.id;
            return;
        }
    }
}

void kel_write_before_statement(const char *text) {
    EmitterState &state = emitter();
    if (text == nullptr || *text == '\0')
        return;
    if (!state.statement.open || state.capture_depth > 0) {
        KEL_printf("%s", text);
        return;
    }
    const JournalWriteScope writing;
    encode_statement_text(state);
    OpenStatement &statement = state.statement;
    JournalBytes before;
    // A statement its call's argument phase did not begin starts with the
    // statement proper.
    const bool taken_up = statement.statement_mark != 0;
    bool at_line_start = taken_up ? statement.mark_at_line_start : statement.start.at_line_start;
    if (!kel_encode_text(before, KEL_get_current_file_format(),
                         taken_up ? statement.mark_indentation : statement.start.indentation,
                         &at_line_start, text, nullptr)) {
        kel_note_journal_write_failure();
        return;
    }
    state.encoded.Insert(std::min(statement.statement_mark, state.encoded.Size()), before.Data(),
                         before.Size());
}

unsigned kel_transaction_of_call(const Orv::Kel::Call *call, int depth) {
    EmitterState &state = emitter();
    if (call == nullptr || state.outside_statements > 0)
        return 0;
    // Its argument phase's text, parked; or the place it would stand: under
    // every text begun by the calls its implementation made.
    std::size_t at = state.set_aside.size();
    for (std::size_t i = 0; i < state.set_aside.size(); ++i) {
        const SetAsideStatement &aside = state.set_aside[i];
        if (aside.parked && aside.statement.start.call == call &&
            aside.statement.start.entry_depth == depth)
            return aside.statement.open ? aside.statement.id : 0;
        if (aside.statement.start.entry_depth > depth) {
            at = i;
            break;
        }
    }
    // The call wrote no text before its implementation: an empty one is
    // parked for it, begun where the texts above it began.
    const StatementStart &base = at < state.set_aside.size() ? state.set_aside[at].statement.start
                                 : state.statement.open      ? state.statement.start
                                                             : StatementStart{
                                                                   nullptr,
                                                                   0,
                                                                   state.indentation,
                                                                   state.at_line_start,
                                                                   kel_journal_line_number(),
                                                                   0};
    SetAsideStatement parked;
    parked.parked = true;
    parked.statement.open = true;
    parked.statement.arguments_only = true;
    parked.statement.id = ++state.last_statement_id;
    parked.statement.start = {call, depth, base.indentation, base.at_line_start, base.line, 0};
    parked.indentation = base.indentation;
    parked.at_line_start = base.at_line_start;
    parked.line = base.line;
    parked.entry_depth = depth;
    // The text above it that would bring back the one below it when it
    // ends brings back this one's place instead: the one below waits for
    // this call's statement, which brings it back.
    bool *restores = at < state.set_aside.size() ? &state.set_aside[at].statement.set_aside_outer
                     : state.statement.open      ? &state.statement.set_aside_outer
                                                 : nullptr;
    if (restores != nullptr && *restores) {
        *restores = false;
        parked.statement.set_aside_outer = true;
    }
    const unsigned id = parked.statement.id;
    state.set_aside.insert(state.set_aside.begin() + static_cast<std::ptrdiff_t>(at),
                           std::move(parked));
    Orv::Kel::internal::g_parked_statements = ++state.parked;
    return id;
}

void kel_begin_call_text() {
    // Also for a call that is not written (made while recording is paused,
    // or unrecorded): what it writes goes with it, never into the text it
    // was made in the middle of.
    begin_argument_text(emitter());
}

void kel_park_call_text() {
    EmitterState &state = emitter();
    const Orv::Kel::Call *call = call_in_arguments();
    if (call == nullptr || !is_arguments_of(state.statement, call))
        return;
    if (state.statement_text.Empty() && state.encoded.Empty() && state.capture_depth == 0 &&
        state.trailing_comment == nullptr && state.statement.follows == 0) {
        // Nothing written, nothing waited for: the statement will begin
        // afresh.
        if (Orv::Kel::internal::g_held_bindings != 0)
            kel_commit_bindings(state.statement.id);
        end_statement(state);
        return;
    }
    set_aside_statement(state, true);
}

void kel_emitter_after_host_code() {
    EmitterState &state = emitter();
    if (state.statement.open && !kel_should_write_journal())
        state.statement.troubles |= kPaused;
}

void kel_emitter_unwind_to(int depth) {
    EmitterState &state = emitter();
    for (;;) {
        if (state.statement.open && state.statement.start.entry_depth > depth) {
            const StatementStart start = state.statement.start;
            // A call that wrote no statement is left out as it always was.
            const bool noted =
                (state.statement.troubles & kClosed) != 0 || state.statement.arguments_only;
            discard_statement_text(state);
            end_statement(state);
            if (!noted)
                note_dropped(state, start, "host code it called faulted while it was written");
            continue;
        }
        if (!state.statement.open && !state.set_aside.empty() &&
            state.set_aside.back().entry_depth > depth) {
            restore_set_aside(state);
            continue;
        }
        break;
    }
    while (state.capture_depth > 0 &&
           state.capture_entry_depths[static_cast<std::size_t>(state.capture_depth - 1)] > depth)
        --state.capture_depth;
    update_statement_text(state);
}

namespace Orv {
namespace Kel {

JournalStatement::JournalStatement(const Call *call) {
    EmitterState &state = emitter();
    // The call's argument phase began its text: the statement goes on in it.
    if (call != nullptr && (state.statement.open || state.parked != 0)) [[unlikely]] {
        if (take_up_argument_text(state, call)) {
            m_id = state.statement.id;
            return;
        }
    }
    m_id = open_statement(state, call, false);
}

JournalStatement::~JournalStatement() {
    if (!m_ended)
        Finish(std::uncaught_exceptions() > 0 ? "an exception ended it while it was written"
                                              : nullptr);
}

bool JournalStatement::End() {
    return Finish(nullptr);
}

bool JournalStatement::Finish(const char *failure) {
    m_ended = true;
    EmitterState &state = emitter();
    OpenStatement &statement = state.statement;
    if (failure == nullptr && statement.troubles == 0 && statement.open && statement.id == m_id) {
        encode_statement_text(state);
        // The encoded copy could not be made: a failed write.
        if (statement.troubles == 0) {
            if (statement.follows != 0 && follow_set_aside(state)) [[unlikely]] {
                end_statement(state);
                return true;
            }
            if (!state.after.Empty()) [[unlikely]] {
                state.encoded.Insert(state.encoded.Size(), state.after.Data(), state.after.Size());
                state.after.Clear();
            }
            flush_encoded(state);
            if (Orv::Kel::internal::g_held_bindings != 0) [[unlikely]]
                kel_commit_bindings(m_id);
            end_statement(state);
            return true;
        }
    }
    // Not the statement being written: dropped when the frames of its call
    // were unwound after a fault.
    if (!statement.open || statement.id != m_id)
        return false;
    const StatementStart start = statement.start;
    const char *reason = failure;
    if (reason == nullptr && (statement.troubles & kTextLost) != 0)
        reason = "its text could not be kept";
    else if (reason == nullptr && (statement.troubles & kPaused) != 0)
        reason = "the journal was paused while it was written";
    // A statement of a closed journal was noted when it closed.
    const bool noted = (statement.troubles & kClosed) != 0;
    discard_statement_text(state);
    end_statement(state);
    if (!noted)
        note_dropped(state, start, reason);
    return false;
}

JournalOutsideStatement::JournalOutsideStatement(bool closing) {
    EmitterState &state = emitter();
    ++state.outside_statements;
    if (!state.statement.open && !(closing && !state.set_aside.empty()))
        return;
    std::vector<StatementStart> dropped;
    if (closing) {
        // What is still written of each statement goes nowhere: the journal
        // it was for is ending.
        for (SetAsideStatement &aside : state.set_aside) {
            if (aside.statement.open && (aside.statement.troubles & kClosed) == 0) {
                aside.statement.troubles |= kClosed;
                aside.text.Clear();
                aside.encoded.Clear();
                aside.after.Clear();
                dropped.push_back(aside.statement.start);
            }
        }
        if (state.statement.open && (state.statement.troubles & kClosed) == 0) {
            state.statement.troubles |= kClosed;
            dropped.push_back(state.statement.start);
        }
        if (state.statement.open)
            discard_statement_text(state);
    }
    if (state.statement.open) {
        set_aside_statement(state);
        m_setAside = true;
    }
    for (const StatementStart &start : dropped)
        note_dropped(state, start, "the journal was closed while it was written");
}

JournalOutsideStatement::~JournalOutsideStatement() {
    EmitterState &state = emitter();
    --state.outside_statements;
    if (m_setAside && !state.set_aside.empty() && !state.statement.open)
        restore_set_aside(state);
}

} // namespace Kel
} // namespace Orv
