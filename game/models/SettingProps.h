// Models of the level settings: the way and the water in a setting's colours, and the props
// of the beach, snow and autumn (meadow props live with the other level pieces). Standing
// models have their origin at the middle of their base.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "game/models/LevelSettings.h"
#include "game/models/Model.h"

namespace wm::models {

// `name` as it looks in `setting`: "Track", "FinishArch" and "ParadeGround" dressed for it,
// "Island" and "Water" in its colours, or one of the setting props ("Palm0", "Snowman"...) in
// any setting. Nothing for other names (the plain
// prop models serve those). Built once per setting, name and size, then shared.
std::optional<ModelDef> SettingModel(const LevelSetting& setting, std::string_view name,
                                     Vec3 size = Vec3::one());
// The setting props' names.
std::vector<std::string_view> SettingPropNames();
// Forgets the models built by SettingModel that nothing holds any more. Returns how many.
size_t DropUnusedSettingModels();

// The way, the finish arch and the parade ground as the setting dresses them (SettingLooks.cpp);
// the same sizes, parts and bounds as the plain TrackSegment, FinishArch and ParadeGround.
ModelDef SettingTrack(const LevelSetting& setting, Vec3 size);
ModelDef SettingFinishArch(const LevelSetting& setting, float width);
ModelDef SettingParadeGround(const LevelSetting& setting);

}  // namespace wm::models
