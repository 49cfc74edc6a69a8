// The colours of the game's models in one place (the look of the art direction). Change a
// tone here and every model that uses it follows.
#pragma once

#include "engine/core/Math.h"

namespace wm::models::palette {

// Level pieces.
inline constexpr Color kTrack = Color::Hex(0x8BD36B);
inline constexpr Color kTrackEdge = Color::Hex(0x5FAF4A);
inline constexpr Color kTrackSoil = Color::Hex(0x9C6B43);
inline constexpr Color kWater = Color::Hex(0x2F9BDB);
inline constexpr Color kWaterRipple = Color::Hex(0x7CC8F0);
inline constexpr Color kLethal = Color::Hex(0xE5484D);
inline constexpr Color kLethalBand = Color::Hex(0xFFFFFF);
inline constexpr Color kSteel = Color::Hex(0x8D99AE);
inline constexpr Color kWood = Color::Hex(0xD9A066);
inline constexpr Color kWoodDark = Color::Hex(0xB07A45);
inline constexpr Color kDiamond = Color::Hex(0x7DE3F0);
inline constexpr Color kDiamondLight = Color::Hex(0xC9F6FB);
inline constexpr Color kBlockYellow = Color::Hex(0xF6C453);
inline constexpr Color kBlockViolet = Color::Hex(0x9B8CFF);
inline constexpr Color kBlockPink = Color::Hex(0xFF8FAB);
inline constexpr Color kFinishDark = Color::Hex(0x2B2D42);
inline constexpr Color kFinishLight = Color::Hex(0xFFFFFF);
inline constexpr Color kGold = Color::Hex(0xFFC83D);
inline constexpr Color kParade = Color::Hex(0xF4EBD0);
inline constexpr Color kParadeMarker = Color::Hex(0xFFC83D);
// Pieces that move the ball: soft toy colours, never the lethal red.
inline constexpr Color kBumper = Color::Hex(0xFF8FAB);
inline constexpr Color kBumperBase = Color::Hex(0x9B8CFF);
inline constexpr Color kBoost = Color::Hex(0x4C6EF5);
inline constexpr Color kBoostFrame = Color::Hex(0x2F45B0);
inline constexpr Color kGate = Color::Hex(0x4C6EF5);

// Scenery.
inline constexpr Color kLeaf = Color::Hex(0x4CAF50);
inline constexpr Color kLeafLight = Color::Hex(0x7BCB5A);
inline constexpr Color kPine = Color::Hex(0x2E8B57);
inline constexpr Color kTrunk = Color::Hex(0x8B5A2B);
inline constexpr Color kRock = Color::Hex(0xA7A9AC);
inline constexpr Color kRockDark = Color::Hex(0x8A8D91);
inline constexpr Color kFlowerPetals[] = {Color::Hex(0xFF6F91), Color::Hex(0xFFD43B),
                                          Color::Hex(0xFFFFFF), Color::Hex(0x9B8CFF)};
inline constexpr Color kFlowerHeart = Color::Hex(0xFFB347);

// Animals' shared details.
inline constexpr Color kEyeWhite = Color::Hex(0xFFFFFF);
inline constexpr Color kPupil = Color::Hex(0x1E1E24);
inline constexpr Color kNose = Color::Hex(0x2B2B30);
inline constexpr Color kPinkNose = Color::Hex(0xF28CA0);

// Interface accents that balls share.
inline constexpr Color kPrimary = Color::Hex(0xFF8A3D);
inline constexpr Color kSecondary = Color::Hex(0x4C6EF5);
inline constexpr Color kInk = Color::Hex(0x2B2D42);

}  // namespace wm::models::palette
