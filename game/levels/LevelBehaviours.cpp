// The gameplay behaviours a level file may create, with their public settings by the game's
// names. Fields the behaviours fill for themselves (tweens, captured positions) are left out.
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/graphics/SceneComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/gameplay/AnimalsController.h"
#include "game/gameplay/BaseObstacles.h"
#include "game/gameplay/BoostPad.h"
#include "game/gameplay/Bumper.h"
#include "game/gameplay/Cube.h"
#include "game/gameplay/Diamond.h"
#include "game/gameplay/Ferry.h"
#include "game/gameplay/Jumper.h"
#include "game/gameplay/LevelManager.h"
#include "game/gameplay/Obstacle.h"
#include "game/gameplay/ObstacleMove.h"
#include "game/gameplay/Rotation.h"
#include "game/gameplay/Skins.h"
#include "game/levels/BehaviourRegistry.h"

namespace wm {

namespace {

std::vector<std::string> AnimalNames() {
    std::vector<std::string> names;
    names.reserve(kAnimalKindCount);
    for (int i = 0; i < kAnimalKindCount; ++i) names.emplace_back(Name(static_cast<AnimalEnum>(i)));
    return names;
}

void Register(BehaviourRegistry& r) {
    // An animal spot: the placeholder model below it is an Animal.
    r.Add<AnimalsController>("AnimalsController")
        .Setting("_Animator", &AnimalsController::_Animator)
        .Setting("_Walk", &AnimalsController::_Walk)
        .Setting("_Speed", &AnimalsController::_Speed)
        .Setting("_Point1", &AnimalsController::_Point1)
        .Setting("_Point2", &AnimalsController::_Point2);
    r.Add<Animal>("Animal")
        .EnumSetting("AnimalEnum", &Animal::AnimalEnum, AnimalNames())
        .Setting("Partical", &Animal::Partical)
        .Setting("Collider", &Animal::Collider)
        .Setting("AudioSource", &Animal::AudioSource);

    // The parade of collected animals at the finish.
    r.Add<LevelManager>("LevelManager").Setting("LastPlace", &LevelManager::LastPlace);

    // Obstacles: breakable (and the bobbing diamond), lethal, loose blocks.
    r.Add<BaseObstacles>("BaseObstacles")
        .Setting("_AudioSouce", &BaseObstacles::_AudioSouce)
        .Setting("_Partical", &BaseObstacles::_Partical)
        .Setting("_Colider", &BaseObstacles::_Colider);
    r.Add<Diamond>("Diamond")
        .Setting("_AudioSouce", &Diamond::_AudioSouce)
        .Setting("_Partical", &Diamond::_Partical)
        .Setting("_Colider", &Diamond::_Colider);
    r.Add<Obstacle>("Obstacle");
    r.Add<Cube>("Cube");

    // Moving parts.
    r.Add<ObstacleMove>("ObstacleMove")
        .Setting("_Move", &ObstacleMove::_Move)
        .Setting("_Speed", &ObstacleMove::_Speed)
        .Setting("_Point1", &ObstacleMove::_Point1)
        .Setting("_Point2", &ObstacleMove::_Point2);
    r.Add<Rotation>("Rotation")
        .Setting("_X", &Rotation::_X)
        .Setting("_Y", &Rotation::_Y)
        .Setting("_Z", &Rotation::_Z)
        .Setting("_Speed", &Rotation::_Speed);
    r.Add<Jumper>("Jumper")
        .Setting("_ScrollSpeed", &Jumper::_ScrollSpeed)
        .Setting("_Material", &Jumper::_Material)
        .Setting("Offset", &Jumper::Offset);

    // Track pieces that move the ball: a ferry across a gap, a bumper, a boost pad.
    r.Add<Ferry>("Ferry")
        .Setting("_Point1", &Ferry::_Point1)
        .Setting("_Point2", &Ferry::_Point2)
        .Setting("_Speed", &Ferry::_Speed)
        .Setting("_Wait", &Ferry::_Wait)
        .Setting("_Gate1", &Ferry::_Gate1)
        .Setting("_Gate2", &Ferry::_Gate2);
    r.Add<Bumper>("Bumper")
        .Setting("_Kick", &Bumper::_Kick)
        .Setting("_Bounce", &Bumper::_Bounce)
        .Setting("_Swell", &Bumper::_Swell)
        .Setting("_AudioSource", &Bumper::_AudioSource);
    r.Add<BoostPad>("BoostPad")
        .Setting("_Speed", &BoostPad::_Speed)
        .Setting("_Lift", &BoostPad::_Lift)
        .Setting("_AudioSource", &BoostPad::_AudioSource);
}

}  // namespace

const BehaviourRegistry& LevelBehaviours() {
    static const BehaviourRegistry registry = [] {
        BehaviourRegistry r;
        Register(r);
        return r;
    }();
    return registry;
}

}  // namespace wm
