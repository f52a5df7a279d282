// Implementations of the getters of the test class "BgGauge": each hands out
// what the gauge holds, as storage-manager blocks its caller frees.
#include <cstring>

#include "basalt/sm.h"
#include "bg_types.hpp"
#include "bindings/bg_gauge.hpp"

namespace {

template <class Element, class Source>
int hand_out(const Source &source, int *count, Element **values) {
    *count = static_cast<int>(source.size());
    *values =
        static_cast<Element *>(SM_alloc(static_cast<int>(sizeof(Element) * (source.size() + 1))));
    for (std::size_t i = 0; i < source.size(); ++i)
        (*values)[i] = source[i];
    return 0;
}

} // namespace

int WJX_BGGAUGE_get_length(BgGauge *subject, double *length) {
    *length = subject->length;
    return 0;
}

int WJX_BGGAUGE_get_ratio(BgGauge *subject, double *ratio) {
    *ratio = subject->ratio;
    return 0;
}

int WJX_BGGAUGE_get_width(BgGauge *subject, double *width) {
    *width = subject->width;
    return 0;
}

int WJX_BGGAUGE_get_visible(BgGauge *subject, bool *visible) {
    *visible = subject->visible;
    return 0;
}

int WJX_BGGAUGE_get_counts(BgGauge *subject, int *counts_count, int **counts) {
    return hand_out(subject->counts, counts_count, counts);
}

int WJX_BGGAUGE_get_lengths(BgGauge *subject, int *lengths_count, double **lengths) {
    return hand_out(subject->lengths, lengths_count, lengths);
}

int WJX_BGGAUGE_get_flags(BgGauge *subject, int *flags_count, bool **flags) {
    return hand_out(subject->flags, flags_count, flags);
}

int WJX_BGGAUGE_get_labels(BgGauge *subject, int *labels_count, char ***labels) {
    *labels_count = static_cast<int>(subject->labels.size());
    *labels = static_cast<char **>(
        SM_alloc(static_cast<int>(sizeof(char *) * (subject->labels.size() + 1))));
    for (std::size_t i = 0; i < subject->labels.size(); ++i)
        (*labels)[i] = SM_string_copy(subject->labels[i].c_str());
    return 0;
}

int WJX_BGGAUGE_get_owners(BgGauge *subject, int *owners_count, unsigned **owners) {
    return hand_out(subject->owners, owners_count, owners);
}

int WJX_BGGAUGE_get_parts(BgGauge *subject, int *parts_count, BgHandle ***parts) {
    return hand_out(subject->parts, parts_count, parts);
}
