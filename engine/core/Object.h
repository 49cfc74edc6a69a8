// Objects and weak handles. Every GameObject and Component registers in one process-wide
// table of generational slots; a Ref<T> names a slot and its generation, so a handle to a
// destroyed object reads as empty and never reaches a newer object that reused the slot.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/HandlePool.h"

namespace wm {

struct ObjectTag;
// An object's slot in the table (HandlePool's rules: index 0 is null).
using ObjectId = Handle<ObjectTag>;

// Thrown when code reaches through an empty handle, as the engine's missing-object error.
// The frame loop catches it at the callback boundary, logs it and carries on.
class MissingReferenceException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Object {
  public:
    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    ObjectId id() const { return id_; }
    // Name used in logs; a component answers with its game object's name.
    virtual const std::string& name() const = 0;

  private:
    ObjectId id_;
};

// The slot table. Main thread only.
namespace ObjectTable {
Object* Find(ObjectId id);
size_t LiveCount();
}  // namespace ObjectTable

// Weak handle. Empty when it names nothing or an object that has been destroyed.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : id_(p ? static_cast<const Object*>(p)->id() : ObjectId{}) {}
    Ref(T& p) : Ref(&p) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& o) : Ref(o.Get()) {}

    // The engine's missing-object test.
    explicit operator bool() const { return Get() != nullptr; }
    T* Get() const {
        if (id_.IsNull()) return nullptr;
        Object* o = ObjectTable::Find(id_);
        return o ? static_cast<T*>(o) : nullptr;
    }
    // Throws MissingReferenceException when empty, as reaching through a missing object does.
    T* operator->() const { return Checked(); }
    T& operator*() const { return *Checked(); }
    ObjectId id() const { return id_; }
    bool operator==(const Ref& o) const { return id_ == o.id_; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

  private:
    T* Checked() const {
        T* p = Get();
        if (!p) throw MissingReferenceException("the object has been destroyed or was never set");
        return p;
    }
    ObjectId id_;
};

}  // namespace wm
