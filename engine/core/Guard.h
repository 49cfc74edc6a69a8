// Runs game code and logs what it throws instead of letting it unwind the frame loop.
#pragma once

#include <exception>
#include <string>
#include <typeinfo>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace wm {

template <class F>
void Guarded(const char* where, const Object* who, F&& f) {
    try {
        std::forward<F>(f)();
    } catch (const std::exception& e) {
        Debug::LogErrorf("{} in {} of '{}': {}", typeid(e).name(), where,
                         who ? who->name() : std::string("?"), e.what());
    }
}

}  // namespace wm
