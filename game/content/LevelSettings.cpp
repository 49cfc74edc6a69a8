/*
 * Holds one fixed table of level colours, which callers read whole, search by name, or tap for its
 * first row.
 */
#include "game/content/LevelSettings.h"

#include "game/content/models/Palette.h"

namespace wm {

const std::vector<LevelSetting>& LevelSettings() {
    namespace pal = models::palette;
    // Built once, on the first call, and const afterwards, so references and pointers into it stay
    // valid between calls. Values are positional: the name, then eight colours in the same order
    // in every row.
    static const std::vector<LevelSetting> all = {
        {"meadow", pal::kTrack, pal::kTrackEdge, pal::kTrackSoil, pal::kWater, pal::kWaterRipple,
         Color::Hex(0x6EC3F4), Color::Hex(0xDDF2FF), Color::Hex(0x4E8F3C)},
        {"beach", Color::Hex(0xF2D492), Color::Hex(0xD9B66F), Color::Hex(0xB8905A),
         Color::Hex(0x2EC4B6), Color::Hex(0xBFF5EE), Color::Hex(0x5BC8F5), Color::Hex(0xE8FBFF),
         Color::Hex(0xC9A96B)},
        {"snow", Color::Hex(0xEEF5FB), Color::Hex(0xBFD7EA), Color::Hex(0x8FA9BF),
         Color::Hex(0x4DA3D9), Color::Hex(0xE3F3FF), Color::Hex(0xA9D6F5), Color::Hex(0xF2FAFF),
         Color::Hex(0xA9C3D8)},
        {"autumn", Color::Hex(0xC8B560), Color::Hex(0xA58B3F), Color::Hex(0x7E5A35),
         Color::Hex(0x3F88C5), Color::Hex(0x8DBEE6), Color::Hex(0xF7C59F), Color::Hex(0xFFF1E0),
         Color::Hex(0x8E7A3A)},
    };
    return all;
}

// Linear scan with an exact, case-sensitive match: "snow" gives the third row, while "Snow" gives
// nullptr, so check before dereferencing.
const LevelSetting* FindLevelSetting(std::string_view name) {
    for (auto& s : LevelSettings())
        if (s.name == name) return &s;
    return nullptr;
}

// Relies on meadow staying the first row; reordering the table would silently change what this
// returns.
const LevelSetting& MeadowSetting() { return LevelSettings().front(); }

}  // namespace wm
