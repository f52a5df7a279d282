/*
 * Defines the redo hooks: rebuilding a string answers null, collecting tags and adding mappings do
 * nothing, and each map function hands back its input unchanged, so on replay tags, pointers and
 * ids keep their recorded values.
 */
#include "engine/values/redo_steps.hpp"

char *kel_vt_rebuild_string(const char *) { return nullptr; }

void kel_vt_collect_string_tags(const char *, Orv::Kel::RecordContext &) {}

void kel_vt_add_input_tag(Orv::Kel::RecordContext &, unsigned) {}
void kel_vt_add_output_tag(Orv::Kel::RecordContext &, unsigned) {}
void kel_vt_add_tag_mapping(Orv::Kel::ReplayContext &, unsigned, unsigned) {}
void kel_vt_add_object_ptr_mapping(Orv::Kel::ReplayContext &, void *, void *) {}
void kel_vt_add_ptr_mapping(Orv::Kel::ReplayContext &, void *, void *) {}
void kel_vt_add_id_mapping(Orv::Kel::ReplayContext &, Orv::Kel::ArgType *, int, int) {}
unsigned kel_vt_map_tag(Orv::Kel::ReplayContext &, unsigned tag) { return tag; }
void *kel_vt_map_object_ptr(Orv::Kel::ReplayContext &, void *pointer) { return pointer; }
void *kel_vt_map_ptr(Orv::Kel::ReplayContext &, void *pointer) { return pointer; }
int kel_vt_map_id(Orv::Kel::ReplayContext &, Orv::Kel::ArgType *, int id) { return id; }
// The map-pair lookups record nothing, so the debug print shows a null pointer or a zero tag.
void *kel_vt_map_pair_object_of_tag(const Orv::Kel::MapPair *, int, unsigned) { return nullptr; }
unsigned kel_vt_map_pair_tag_of_object(const Orv::Kel::MapPair *, int, const void *) { return 0; }
