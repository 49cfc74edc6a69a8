// Level pieces and scenery models: track, water, lethal and breakable obstacles, diamond, loose
// blocks, finish arch and pad, parade ground, and side decorations. Sizes in metres.
// "Centred" models sit on their origin like a box collider of the same size; "standing" models
// have their origin at the middle of their base, on the ground.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/models/Model.h"

namespace wm::models {

// Grass slab, centred: grass top at +size.y/2 with a darker border, soil sides.
ModelDef TrackSegment(Vec3 size);
// A decorative island beside the track (size = extents).
ModelDef Island(Vec3 size);
// Water plane at y = 0 with UVs repeating every `tile` metres for the scrolling ripples.
ModelDef WaterSurface(Vec2 size, float tile = 2.f);

// Lethal obstacles (red with white bands).
ModelDef SpikedRoller(float length = 2.f);  // centred, axis along x, radius 0.3 plus spikes
ModelDef BarrierPost(float height = 1.2f);  // standing
ModelDef RotatingBar(float length = 4.f);   // centred on its hub; spin it about y

// Breakable obstacles (wood).
ModelDef Crate(float size = 1.f);   // centred cube
ModelDef Fence(float width = 2.f);  // standing, runs along x, 0.9 tall
ModelDef Rail(float length = 3.f);  // the backstop: a low timber rail along x, 0.8 tall
ModelDef Barrel();                  // centred, 1 m tall, radius 0.4

ModelDef Diamond();  // centred gem about 0.6 m tall; emissive
// Loose block in one of the three block colours (index wraps), centred.
ModelDef LooseBlock(int colorIndex, Vec3 size = {0.8f, 0.8f, 0.8f});
inline constexpr int kLooseBlockColors = 3;

// Track pieces that move the ball (Pieces.cpp).
// A ferry's deck, its top at y = 0 (size: width, thickness, length along z), with timber
// rails along both sides (0.2 wide, 0.8 tall, at the edges) and pontoons below.
ModelDef FerryDeck(Vec3 size = {3, 0.4f, 4});
// A ferry's gate, standing: a striped bar across x on two posts, 0.7 tall and 0.15 thick.
ModelDef FerryGate(float width = 2.6f);
// A bumper cushion along x, standing, 0.6 tall and 0.5 deep: a springy rubber roll on a
// plinth; its child part "Cushion" is the roll (it swells on a hit).
ModelDef Bumper(float length = 3.f);
// A boost pad, centred (size = extents): a frame round a plate; the level draws its arrows.
ModelDef BoostPad(Vec3 size = {3, 0.06f, 2.4f});

ModelDef FinishArch(float width = 6.f);        // standing, posts at x = +-width/2, 3.2 tall
ModelDef FinishPad(Vec3 size = {4, 0.2f, 3});  // centred gold pad
// Centred platform 5 x 0.3 x 9 m; children "Slot0".."Slot4" are the parade slots, in order,
// on its top, turned to face -z (towards the camera).
ModelDef ParadeGround();
// Positions of the slots in the parade ground's space, matching its "Slot" parts.
std::array<Vec3, 5> ParadeSlotPositions();

// Side decorations, standing; `variant` wraps.
ModelDef Tree(int variant);    // 0 round, 1 pine, 2 blossom
ModelDef Rock(int variant);    // 3 shapes
ModelDef Flower(int variant);  // 4 colours
ModelDef Bush(int variant);    // 2 shapes
inline constexpr int kTreeVariants = 3, kRockVariants = 3, kFlowerVariants = 4, kBushVariants = 2;

// Model by name for level files: "Track", "Water", "SpikedRoller", "BarrierPost",
// "RotatingBar", "Crate", "Fence", "Rail", "Barrel", "Diamond", "Block0".."Block2", "FinishArch",
// "FinishPad", "ParadeGround", "Tree0".., "Rock0".., "Flower0".., "Bush0"... `size` is the
// object's extents where the model takes one (x = length/width for the linear ones). Built
// once per name and size and then shared. Unknown names give nullopt.
std::optional<ModelDef> PropModel(std::string_view name, Vec3 size = Vec3::one());
// Every name PropModel knows.
std::vector<std::string_view> PropNames();
// Forgets the models built by PropModel that nothing holds any more (no level, no object):
// the cache stays as large as the levels in use. Returns how many it dropped.
size_t DropUnusedPropModels();
// A model cache's key: the name and the size quantised to millimetres, so near-equal floats
// share one model.
std::string ModelKey(std::string_view name, Vec3 size);

}  // namespace wm::models
