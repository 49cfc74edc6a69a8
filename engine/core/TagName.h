// The name of a tag (GameObject::CompareTag, SetTag). Made only on purpose: a bare string is
// no tag, so the game's tags come from its table, where a misspelt one fails to compile.
#pragma once

#include <string_view>

namespace wm {

struct TagName {
    constexpr explicit TagName(std::string_view n) : name(n) {}
    std::string_view name;
};

}  // namespace wm
