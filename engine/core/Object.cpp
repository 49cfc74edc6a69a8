#include "engine/core/Object.h"

namespace wm {
namespace {
// Never destroyed: objects owned by a static (a fuzzer's engine, say) are freed at exit, and
// perhaps after a table that was a plain static would already be gone.
HandlePool<Object*, ObjectTag>& Table() {
    static auto* t = new HandlePool<Object*, ObjectTag>();
    return *t;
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
