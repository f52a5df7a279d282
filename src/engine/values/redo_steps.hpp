// What the value types hand to the redo journal: the objects an argument
// references, collected for the record of a call, and the mappings from
// recorded to replayed objects on replay. The redo journal's record and
// replay contexts do not exist yet: collecting does nothing, and mappings on
// replay are identities.
#ifndef KELCORE_ENGINE_VALUES_REDO_STEPS_HPP
#define KELCORE_ENGINE_VALUES_REDO_STEPS_HPP

#include "kelcore/call.hpp"
#include "kelcore/export.h"
#include "kelcore/records.hpp"

// Redo: the string rebuilt with the objects of the replay, a new
// storage-manager string, or null when nothing changes (always null until
// the replay context exists).
KEL_INTERNAL char *kel_vt_rebuild_string(const char *string);
// Redo: hands the objects referenced by an input string to the redo record
// (nothing until the record context exists).
KEL_INTERNAL void kel_vt_collect_string_tags(const char *string, Orv::Kel::RecordContext &context);

// ---- redo contexts ----

KEL_INTERNAL void kel_vt_add_input_tag(Orv::Kel::RecordContext &context, unsigned tag);
KEL_INTERNAL void kel_vt_add_output_tag(Orv::Kel::RecordContext &context, unsigned tag);
KEL_INTERNAL void kel_vt_add_tag_mapping(Orv::Kel::ReplayContext &context, unsigned recorded,
                                         unsigned replayed);
KEL_INTERNAL void kel_vt_add_object_ptr_mapping(Orv::Kel::ReplayContext &context, void *recorded,
                                                void *replayed);
KEL_INTERNAL void kel_vt_add_ptr_mapping(Orv::Kel::ReplayContext &context, void *recorded,
                                         void *replayed);
KEL_INTERNAL void kel_vt_add_id_mapping(Orv::Kel::ReplayContext &context,
                                        Orv::Kel::ArgType *type, int recorded, int replayed);
KEL_INTERNAL unsigned kel_vt_map_tag(Orv::Kel::ReplayContext &context, unsigned tag);
KEL_INTERNAL void *kel_vt_map_object_ptr(Orv::Kel::ReplayContext &context, void *pointer);
KEL_INTERNAL void *kel_vt_map_ptr(Orv::Kel::ReplayContext &context, void *pointer);
KEL_INTERNAL int kel_vt_map_id(Orv::Kel::ReplayContext &context, Orv::Kel::ArgType *type,
                               int id);
// The object pointer a map pair records for a tag (or the tag for a
// pointer), for the debug print; null or 0 when it records none.
KEL_INTERNAL void *kel_vt_map_pair_object_of_tag(const Orv::Kel::MapPair *pair, int mode,
                                                 unsigned tag);
KEL_INTERNAL unsigned kel_vt_map_pair_tag_of_object(const Orv::Kel::MapPair *pair, int mode,
                                                    const void *object);

#endif
