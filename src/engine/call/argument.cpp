// The argument record: move, explicit deep copy, and freeing of its owned
// value copy.
#include <utility>

#include "basalt/sm.h"
#include "kelcore/records.hpp"

Argument::~Argument() { FreeCopy(); }

Argument::Argument(Argument &&other) noexcept { *this = std::move(other); }

Argument &Argument::operator=(Argument &&other) noexcept {
    if (this == &other)
        return *this;
    FreeCopy();
    mode = other.mode;
    type = other.type;
    journal_type = other.journal_type;
    text = std::exchange(other.text, nullptr);
    value = std::exchange(other.value, nullptr);
    name = other.name;
    count = other.count;
    // A copy keeps its output count by value and points at its own field;
    // the moved record must point at its own field, not at the old one.
    count_ptr = other.count_ptr == &other.count ? &count : other.count_ptr;
    other.count_ptr = nullptr;
    attribute = other.attribute;
    text_elements = other.text_elements;
    owns_copy = std::exchange(other.owns_copy, static_cast<unsigned char>(0));
    return *this;
}

int Argument::ElementCount() const {
    if (count_ptr != nullptr)
        return *count_ptr;
    return count < 0 ? 1 : count;
}

void Argument::FreeCopy() {
    if (!owns_copy)
        return;
    if (type != nullptr) {
        type->FreeCopy(*this);
    } else {
        SM_free(value);
        value = nullptr;
        owns_copy = 0;
    }
}

void Argument::CopyFrom(const Argument &source) {
    if (this == &source)
        return;
    FreeCopy();
    name = source.name;
    mode = source.mode;
    type = source.type;
    text_elements = source.text_elements;
    attribute = source.attribute;
    journal_type = source.journal_type;
    count = source.count;
    text = nullptr;
    if (source.count_ptr != nullptr) {
        count = *source.count_ptr;
        count_ptr = &count;
    } else {
        count_ptr = nullptr;
    }
    value = nullptr;
    if (type != nullptr)
        type->CopyValue(source, *this);
}
