// The four settings a level can be set in (meadow, beach, snow, autumn): the colours of its
// ground, edges, water and sky, in one place. A level names its setting in its file
// ("setting": "beach"); light and style stay the same in all of them.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace wm {

// Which way a setting dresses its ground, finish arch and parade ground (SettingLooks.cpp).
enum class SettingLook { Meadow, Beach, Snow, Autumn };

struct LevelSetting {
    std::string_view name;
    Color track, trackEdge, soil;  // the way's top, its border and its sides
    Color water, waterLight;       // deep water and its ripples (foam, floes)
    Color skyTop, skyHorizon;      // the sky's gradient; fog fades into the horizon
    Color island;                  // decorative islands: lower and darker than the way
    SettingLook look = SettingLook::Meadow;
    // The ground's own touches over the track colour: mown stripes and tufts (meadow), wind
    // ripples and grains (beach), drifts and glints (snow), fallen leaves (autumn).
    std::array<Color, 4> details{};
};

// Every setting, meadow first (the default).
const std::vector<LevelSetting>& LevelSettings();
// The setting of this name, or null when there is none.
const LevelSetting* FindLevelSetting(std::string_view name);
const LevelSetting& MeadowSetting();

}  // namespace wm
