// The ranges of skins, apart from Helper.h for the many places that name a range and store
// nothing.
#pragma once

#include <string_view>

namespace wm {

// The range of a skin. Value names enter stored keys and texts exactly as spelled.
enum class Shop_Item_Type {
    Reguler_Ball = 0,
    Primimum_Ball = 1,
    Reguler_Animal = 2,
    Priminum_Animal = 3
};
std::string_view Name(Shop_Item_Type t);
bool IsBallRange(Shop_Item_Type t);

}  // namespace wm
