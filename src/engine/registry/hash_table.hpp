// kel_hash_table: the engine's small chained table in persistent storage,
// keyed by an int, a tag or an address, holding one pointer per entry. Equal
// keys shadow each other: the newest entry is found first, and removing it
// exposes the older one.
#ifndef KELCORE_ENGINE_HASH_TABLE_HPP
#define KELCORE_ENGINE_HASH_TABLE_HPP

#include <cstdint>

#include "kelcore/export.h"

enum { KEL_HASH_INT = 1, KEL_HASH_TAG = 2, KEL_HASH_ADDRESS = 3 };

struct kel_hash_entry_s {
    kel_hash_entry_s *next;
    uintptr_t key;   // wide enough for an address
    void *value;     // never null
};

struct kel_hash_table {
    int kind;
    unsigned count;
    unsigned bucket_count;
    kel_hash_entry_s **buckets;
};

// 16 empty buckets.
KEL_INTERNAL void kel_hash_init(int kind, kel_hash_table *table);
// The value of the newest entry with the key, or null; with remove the entry
// is unlinked and freed.
KEL_INTERNAL void *kel_hash_find(kel_hash_table *table, uintptr_t key, bool remove);
// Puts a new entry at the head of its bucket (no duplicate test) and grows
// the table when it holds more than five entries per bucket.
KEL_INTERNAL void kel_hash_insert(kel_hash_table *table, uintptr_t key, void *value);
KEL_INTERNAL void kel_hash_grow(kel_hash_table *table);
// Frees every entry (passing each value to destroy when given) and the
// buckets; the table needs kel_hash_init before its next use.
KEL_INTERNAL void kel_hash_clear(kel_hash_table *table, void (*destroy)(void *value));

#endif
