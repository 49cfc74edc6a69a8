/*
 * Gives these LevelManager methods empty bodies, so calling them changes nothing.
 */
#include "game/core/LevelManager.h"
namespace wm {
void LevelManager::Awake() {}
void LevelManager::AddAnimalToList(AnimalEnum) {}
void LevelManager::ShowCollectedAnimals() {}
void LevelManager::GameComplete() {}
void LevelManager::ParadeStep() {}
}  // namespace wm
