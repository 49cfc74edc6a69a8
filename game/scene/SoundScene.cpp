// The sound manager's object: the manager, its effects source and its music source, and the
// synthesized clips (made once per process and shared).
#include "engine/audio/AudioSource.h"
#include "engine/audio/Synth.h"
#include "engine/core/Engine.h"
#include "game/core/SoundManager.h"
#include "game/scene/SceneParts.h"

namespace wm {

void BuildSoundManager(Scene& scene) {
    auto& go = scene.CreateGameObject("SoundManager");
    auto& effects = go.AddComponent<AudioSource>();
    auto& music = go.AddComponent<AudioSource>();
    music.music = true;
    music.loop = true;
    music.clip = Synth::MusicLoop();
    auto& sound = go.AddComponent<SoundManager>();
    sound._SoundSource = &effects;
    sound._MusicSource = &music;
    sound._ButtonClikClip = Synth::Click();
    sound._GameWinClip = Synth::Win();
    sound._GameOverClip = Synth::Loss();
    sound._GiftOpenSound = Synth::GiftOpen();
}

}  // namespace wm
