/*
 * Holds one table of settings, built on first use and then left unchanged, and looks settings up
 * in it. Both lookups go through LevelSettings(), so whichever call comes first builds the table.
 * They hand out pointers or references into it, not copies, which stay good until the program ends
 * because nothing is added or removed afterwards.
 */
#include "game/models/LevelSettings.h"

#include "game/models/Palette.h"

namespace wm {

const std::vector<LevelSetting>& LevelSettings() {
    namespace pal = models::palette;
    // The values fill LevelSetting in the order its fields are declared. Most are Colors, so
    // swapping two of them still compiles and merely paints the wrong thing.
    static const std::vector<LevelSetting> all = {
        {"meadow",
         pal::kTrack,
         pal::kTrackEdge,
         pal::kTrackSoil,
         pal::kWater,
         pal::kWaterRipple,
         Color::Hex(0x6EC3F4),
         Color::Hex(0xDDF2FF),
         Color::Hex(0x4E8F3C),
         SettingLook::Meadow,
         {Color::Hex(0x96DA77), Color::Hex(0xA3E284), Color::Hex(0x7CC45E), Color::Hex(0xFFF6B0)}},
        {"beach",
         Color::Hex(0xF2D492),
         Color::Hex(0xD9B66F),
         Color::Hex(0xB8905A),
         Color::Hex(0x2EC4B6),
         Color::Hex(0xBFF5EE),
         Color::Hex(0x5BC8F5),
         Color::Hex(0xE8FBFF),
         Color::Hex(0xC9A96B),
         SettingLook::Beach,
         {Color::Hex(0xE4C27D), Color::Hex(0xF8E2AE), Color::Hex(0xC9A66A), Color::Hex(0xFFC9B5)}},
        {"snow",
         Color::Hex(0xEEF5FB),
         Color::Hex(0xBFD7EA),
         Color::Hex(0x8FA9BF),
         Color::Hex(0x4DA3D9),
         Color::Hex(0xE3F3FF),
         Color::Hex(0xA9D6F5),
         Color::Hex(0xF2FAFF),
         Color::Hex(0xA9C3D8),
         SettingLook::Snow,
         {Color::Hex(0xD9E7F4), Color::Hex(0xFFFFFF), Color::Hex(0xC8DCEE), Color::Hex(0xE5EFF8)}},
        // A path of trodden earth under fallen leaves: greyer and darker than the beach's sand,
        // its dull tan setting off an orange ball and the leaves, and light enough that the
        // aim ring's dark rim reads on it (3:1).
        {"autumn",
         Color::Hex(0xBF9C78),
         Color::Hex(0x8F6A45),
         Color::Hex(0x5E3D25),
         Color::Hex(0x3F88C5),
         Color::Hex(0x8DBEE6),
         Color::Hex(0xF7C59F),
         Color::Hex(0xFFF1E0),
         Color::Hex(0x6E6234),
         SettingLook::Autumn,
         {Color::Hex(0xE8772E), Color::Hex(0xC8432B), Color::Hex(0xE8B83A), Color::Hex(0x8E5A33)}},
    };
    return all;
}

// The match is exact and case-sensitive: "snow" finds the third entry, "Snow" gives null.
const LevelSetting* FindLevelSetting(std::string_view name) {
    for (auto& s : LevelSettings())
        if (s.name == name) return &s;
    return nullptr;
}

// Relies on meadow staying the first entry of the table.
const LevelSetting& MeadowSetting() { return LevelSettings().front(); }

}  // namespace wm
