/*
 * Keeps the chained table. kel_hash_init makes 16 empty buckets, and kel_hash_insert pushes each
 * entry onto the head of its bucket, calling kel_hash_grow to double the bucket array once entries
 * outnumber five per bucket. kel_hash_find walks a single chain, unlinking the match when asked.
 * kel_hash_clear frees everything and leaves bucket_count at 0, which find and grow treat as empty
 * and insert answers by initialising again.
 */
#include "engine/registry/hash_table.hpp"

#include "basalt/error.h"
#include "basalt/settings.h"
#include "basalt/sm.h"

namespace {

constexpr unsigned kInitialBuckets = 16;
constexpr unsigned kMaxEntriesPerBucket = 5;

// Int and tag keys hash to themselves, cut to unsigned, so key 37 in 16 buckets lands in bucket 5;
// an unknown kind gives 0 and puts every key in bucket 0.
unsigned hash_of(const kel_hash_table *table, uintptr_t key) {
    switch (table->kind) {
    case KEL_HASH_INT:
    case KEL_HASH_TAG:
        return static_cast<unsigned>(key);
    case KEL_HASH_ADDRESS:
        return MACH_hash_address_unbounded(reinterpret_cast<const void *>(key));
    default:
        if (MACH__checking_level > 0)
            ERROR_assertion_failed(__FILE__, __LINE__, "false");
        return 0;
    }
}

// The chain walks stop at a null head, so the array comes from the zeroing allocator.
kel_hash_entry_s **new_buckets(unsigned count) {
    return static_cast<kel_hash_entry_s **>(
        SM_calloc_persistent(static_cast<int>(count), static_cast<int>(sizeof(kel_hash_entry_s *))));
}

} // namespace

void kel_hash_init(int kind, kel_hash_table *table) {
    table->kind = kind;
    table->count = 0;
    table->bucket_count = kInitialBuckets;
    table->buckets = new_buckets(kInitialBuckets);
}

void *kel_hash_find(kel_hash_table *table, uintptr_t key, bool remove) {
    if (table == nullptr || table->bucket_count == 0)
        return nullptr;
    // link points at the pointer that holds the entry, so a removal rewrites the bucket head or
    // the previous entry's next in one store.
    kel_hash_entry_s **link = &table->buckets[hash_of(table, key) % table->bucket_count];
    for (; *link != nullptr; link = &(*link)->next) {
        kel_hash_entry_s *entry = *link;
        if (entry->key != key)
            continue;
        void *value = entry->value;
        if (remove) {
            *link = entry->next;
            SM_free(entry);
            --table->count;
        }
        return value;
    }
    return nullptr;
}

void kel_hash_insert(kel_hash_table *table, uintptr_t key, void *value) {
    if (table == nullptr)
        return;
    if (value == nullptr) {
        if (MACH__checking_level > 0)
            ERROR_assertion_failed(__FILE__, __LINE__, "data != NULL");
        // A null value could never be told from "not found".
        return;
    }
    // A table that was cleared (or never initialised) starts again with its
    // initial buckets instead of dividing by zero.
    if (table->bucket_count == 0)
        kel_hash_init(table->kind, table);
    auto *entry = static_cast<kel_hash_entry_s *>(SM_alloc_persistent(sizeof(kel_hash_entry_s)));
    entry->key = key;
    entry->value = value;
    kel_hash_entry_s **head = &table->buckets[hash_of(table, key) % table->bucket_count];
    entry->next = *head;
    *head = entry;
    ++table->count;
    // With 16 buckets the 81st entry doubles the table to 32.
    if (table->count > kMaxEntriesPerBucket * table->bucket_count)
        kel_hash_grow(table);
}

void kel_hash_grow(kel_hash_table *table) {
    if (table == nullptr || table->bucket_count == 0)
        return;
    const unsigned old_count = table->bucket_count;
    kel_hash_entry_s **old = table->buckets;
    const unsigned new_count = old_count * 2;
    table->buckets = new_buckets(new_count);
    table->bucket_count = new_count;
    for (unsigned i = 0; i < old_count; ++i) {
        for (kel_hash_entry_s *entry = old[i]; entry != nullptr;) {
            kel_hash_entry_s *next = entry->next;
            // Entries are relinked into the new array rather than allocated again; only the old
            // array is freed below.
            kel_hash_entry_s **head = &table->buckets[hash_of(table, entry->key) % new_count];
            entry->next = *head;
            *head = entry;
            entry = next;
        }
    }
    SM_free(old);
}

void kel_hash_clear(kel_hash_table *table, void (*destroy)(void *value)) {
    if (table == nullptr)
        return;
    for (unsigned i = 0; i < table->bucket_count; ++i) {
        for (kel_hash_entry_s *entry = table->buckets[i]; entry != nullptr;) {
            kel_hash_entry_s *next = entry->next;
            if (destroy != nullptr)
                destroy(entry->value);
            SM_free(entry);
            entry = next;
        }
    }
    // A bucket_count of 0 marks the table cleared: find and grow return at once and insert
    // initialises again.
    SM_free(table->buckets);
    table->buckets = nullptr;
    table->count = 0;
    table->bucket_count = 0;
}
