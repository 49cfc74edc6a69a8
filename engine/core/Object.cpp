/*
 * Keeps the process-wide slot table: constructing an Object registers its address, destroying it
 * frees the slot, and Find returns null for stale ids.
 */
#include "engine/core/Object.h"

namespace wm {
namespace {
HandlePool<Object*, ObjectTag>& Table() {
    static HandlePool<Object*, ObjectTag> t;
    return t;
}
}  // namespace

Object::Object() : id_(Table().Create(this)) {}

Object::~Object() { Table().Destroy(id_); }

Object* ObjectTable::Find(ObjectId id) {
    Object* const* o = Table().Get(id);
    return o ? *o : nullptr;
}

size_t ObjectTable::LiveCount() { return Table().Live(); }

}  // namespace wm
