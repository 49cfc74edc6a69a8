// Physics benchmark: builds the shared level-sized scene (physics-scene.json) through our
// physics layer, drives its movers and the ball as the file says, steps all its frames as
// fast as it can and prints microseconds per physics frame with the trigger and ball-animal
// contact counts. A synthetic scene from a shared fixture, not one of our levels: the
// game's own frame is bench_game_frame.
//
//   bench_physics_scene [scene.json] [--reps N] [--benchmark_...]
//
// Without a path it reads the fixture from the shared folder beside the repository. A missing
// file is reported and skipped (exit 0). Any --benchmark_ flag also runs the scene as a
// Google Benchmark.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/physics/PhysicsWorld.h"

#ifndef WM_PHYSICS_SCENE_JSON
// The default is a relative path, so it is resolved against the working directory of the process,
// not the program's location. A build may define its own value first.
#define WM_PHYSICS_SCENE_JSON "../shared/bench/physics-scene.json"
#endif

namespace {

using wm::BodyDef;
using wm::BodyId;
using wm::BodyType;
using wm::ColliderDef;
using wm::PhysicsEvent;
using wm::PhysicsEventType;
using wm::PhysicsWorld;
using wm::Quat;
using wm::ShapeType;
using wm::Vec3;

// The values travel as the userData of a body and come back in physics events, where RunScene uses
// them to tell a ball-animal contact from other contacts.
enum Role : uint64_t { kOther = 0, kBall = 1, kAnimal = 2 };

// kind and shape stay as the file's strings; RunScene maps them to engine types. There an unknown
// kind becomes a static body and an unknown shape becomes a box. The numeric defaults apply when
// the file omits a value.
struct BodySpec {
    std::string id, kind, shape;
    Vec3 pos, size, a, b;
    float radius = 0.5f, totalHeight = 1.f, mass = 1.f, legTime = 1.f, phase = 0.f;
    Role role = kOther;
};

// Apart from name, LoadScene requires a value for these settings in the file, so the defaults here
// are not a fallback for a missing key.
struct SceneSpec {
    std::string name;
    float dt = 0.02f;
    int frames = 0;
    Vec3 gravity{0, -9.8f, 0};
    float friction = 1.f, restitution = 0.f, linearDamp = 0.f, angularDamp = 0.f;
    bool canSleep = true, ccd = false;
    float impulse = 10.f;
    int impulseFirst = 1, impulseEvery = 120;
    float respawnY = -10.f;
    std::vector<BodySpec> bodies;
};

// at() throws on a missing element and get() on a wrong type, which LoadScene's catch turns into
// an error message. Elements past the third are ignored.
Vec3 ReadVec3(const nlohmann::json& j) {
    return {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>()};
}

// Reads the scene; false with a message on any missing or malformed part.
bool LoadScene(const std::string& path, SceneSpec& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    // Parse errors, missing keys, wrong types and the leg time check below leave through one
    // catch. By then out may be partly filled, so a caller must not use it after a false return.
    try {
        nlohmann::json j = nlohmann::json::parse(in);
        out.name = j.value("name", std::string("?"));
        const auto& ph = j.at("physics");
        out.dt = ph.at("dt").get<float>();
        out.frames = ph.at("frames").get<int>();
        out.gravity = ReadVec3(ph.at("gravity"));
        out.friction = ph.at("friction").get<float>();
        out.restitution = ph.at("restitution").get<float>();
        out.linearDamp = ph.at("linear_damp").get<float>();
        out.angularDamp = ph.at("angular_damp").get<float>();
        out.canSleep = ph.at("rigid_can_sleep").get<bool>();
        out.ccd = ph.at("ccd").get<bool>();
        const auto& rules = j.at("rules");
        const auto& imp = rules.at("ball_impulse");
        out.impulse = imp.at("magnitude").get<float>();
        out.impulseFirst = imp.at("first_frame").get<int>();
        // The interval is the divisor of a remainder in RunScene. Raising it to at least 1
        // prevents a division by zero; an interval of 1 means an impulse in each frame from the
        // first one on.
        out.impulseEvery = std::max(1, imp.at("every_frames").get<int>());
        out.respawnY = rules.at("respawn_below_y").get<float>();
        for (const auto& jb : j.at("bodies")) {
            BodySpec b;
            b.id = jb.at("id").get<std::string>();
            b.kind = jb.at("kind").get<std::string>();
            b.shape = jb.at("shape").get<std::string>();
            b.pos = ReadVec3(jb.at("pos"));
            b.size = ReadVec3(jb.at("size"));
            std::string role = jb.value("role", std::string());
            // The role is optional, and a missing or unknown one gives kOther, so such a body
            // still takes part in the simulation but not in the ball-animal count.
            b.role = role == "ball" ? kBall : role == "animal" ? kAnimal : kOther;
            if (jb.contains("radius")) b.radius = jb.at("radius").get<float>();
            if (jb.contains("total_height")) b.totalHeight = jb.at("total_height").get<float>();
            if (jb.contains("mass")) b.mass = jb.at("mass").get<float>();
            // The end points, leg time and phase are required for kinematic bodies and are not
            // read for other kinds.
            if (b.kind == "kinematic") {
                b.a = ReadVec3(jb.at("a"));
                b.b = ReadVec3(jb.at("b"));
                b.legTime = jb.at("leg_time_s").get<float>();
                b.phase = jb.at("phase_s").get<float>();
                // Shuttle divides by the leg time, so zero must be refused here. The negated
                // comparison also refuses NaN.
                if (!(b.legTime > 0.f)) throw std::runtime_error(b.id + ": leg_time_s must be > 0");
            }
            out.bodies.push_back(std::move(b));
        }
    } catch (const std::exception& e) {
        error = path + ": " + e.what();
        return false;
    }
    // frames is the divisor for the time per frame and dt is the step length, so neither may be
    // zero or negative. The check comes after parsing because both values are valid JSON numbers.
    if (!(out.dt > 0.f) || out.frames <= 0) {
        error = path + ": dt and frames must be positive";
        return false;
    }
    return true;
}

struct Result {
    double usPerFrame = 0, buildMs = 0;
    int triggerEntries = 0, ballAnimalContacts = 0;
    Vec3 ballEnd;
};

// Triangle wave of the movers: 0 -> 1 over one leg, back to 0 over the next.
float Shuttle(float t, float leg) {
    // With a leg of 2 s, t = 1 gives 0.5, t = 2 gives 1 and t = 3 gives 2 - 1.5 = 0.5 on the way
    // back. Both branches meet at 1, so the mover does not jump when it turns. The result stays
    // within 0 to 1 for t >= 0.
    float u = std::fmod(t, 2.f * leg);
    return u < leg ? u / leg : 2.f - u / leg;
}

// Builds a fresh world, steps it through the frames and returns timings and counts. Since nothing
// is kept between calls, repeated runs start from the same state and main can compare their
// results. The desc must have passed LoadScene's checks.
Result RunScene(const SceneSpec& desc) {
    Result r;
    auto t0 = std::chrono::steady_clock::now();
    PhysicsWorld world({.gravity = desc.gravity});

    struct Mover {
        BodyId id;
        Vec3 a, b;
        float leg, phase;
    };
    // Keeps the starting position, which is where the body is put back after falling below
    // respawnY.
    struct Rigid {
        BodyId id;
        Vec3 pos;
    };
    std::vector<Mover> movers;
    std::vector<Rigid> rigids;
    BodyId ball;

    for (const BodySpec& s : desc.bodies) {
        // A trigger has no body type of its own: it falls through to Static here, and its collider
        // gets the isTrigger flag further down.
        BodyType type = s.kind == "rigid"       ? BodyType::Dynamic
                        : s.kind == "kinematic" ? BodyType::Kinematic
                                                : BodyType::Static;
        // Damping, friction, bounciness, sleeping and continuous detection come from the scene and
        // are the same for the whole level. Type, mass, position and role come from the single
        // body.
        BodyId id = world.CreateBody({.type = type,
                                      .mass = s.mass,
                                      .position = s.pos,
                                      .drag = desc.linearDamp,
                                      .angularDrag = desc.angularDamp,
                                      .friction = desc.friction,
                                      .bounciness = desc.restitution,
                                      .canSleep = desc.canSleep,
                                      .continuous = desc.ccd,
                                      .userData = s.role});
        ColliderDef c{.isTrigger = s.kind == "trigger"};
        if (s.shape == "sphere") {
            c.shape = ShapeType::Sphere;
            c.radius = s.radius;
        } else if (s.shape == "capsule") {
            c.shape = ShapeType::Capsule;
            c.radius = s.radius;
            c.height = s.totalHeight;
        } else {
            c.shape = ShapeType::Box;
            c.size = s.size;
        }
        world.AddCollider(id, c);
        if (type == BodyType::Kinematic) movers.push_back({id, s.a, s.b, s.legTime, s.phase});
        if (type == BodyType::Dynamic) rigids.push_back({id, s.pos});
        // If several bodies have the ball role, the last one in the file receives the impulses and
        // supplies ballEnd, while contacts are counted for all of them through userData.
        if (s.role == kBall) ball = id;
    }

    // The sink writes into r by reference; r is declared before world, so it outlives it. A
    // contact may report its two bodies in either order, hence the two role tests. Trigger entries
    // are counted whatever the roles are.
    world.SetEventSink([&](const PhysicsEvent& e) {
        if (e.type == PhysicsEventType::TriggerEnter) ++r.triggerEntries;
        if (e.type == PhysicsEventType::ContactBegin &&
            ((e.bodyUserDataA == kBall && e.bodyUserDataB == kAnimal) ||
             (e.bodyUserDataA == kAnimal && e.bodyUserDataB == kBall)))
            ++r.ballAnimalContacts;
    });
    auto t1 = std::chrono::steady_clock::now();

    // Counting from 1 makes f * dt the time at the end of the step about to run, so movers are
    // given the place they should reach in that step. Movers, respawns and impulses are handled
    // before Step so that they take effect in the same frame.
    for (int f = 1; f <= desc.frames; ++f) {
        for (const Mover& m : movers) {
            // Time is computed from the frame number instead of being summed up, so rounding
            // errors do not build up over a long run. The phase shifts movers against one another.
            float s = Shuttle(float(f) * desc.dt + m.phase, m.leg);
            world.MoveKinematic(m.id, wm::Lerp(m.a, m.b, s), Quat::identity());
        }
        for (const Rigid& rg : rigids) {
            // Both velocities are cleared with the move; otherwise the body would start again with
            // the speed it had gained while falling.
            if (world.GetPosition(rg.id).y < desc.respawnY) {
                world.SetTransform(rg.id, rg.pos, Quat::identity());
                world.SetVelocity(rg.id, {});
                world.SetAngularVelocity(rg.id, {});
            }
        }
        // With a first frame of 1 and an interval of 120 this fires in frames 1, 121 and 241. The
        // lower bound is needed because a negative difference can also leave remainder 0: frame 1
        // with a first frame of 121 gives -120 % 120.
        if (f >= desc.impulseFirst && (f - desc.impulseFirst) % desc.impulseEvery == 0) {
            // The push goes toward z = 60 from either side, which sends the ball back and forth
            // along the level; at exactly 60 it goes toward smaller z.
            float dir = world.GetPosition(ball).z < 60.f ? 1.f : -1.f;
            world.AddImpulse(ball, {0, 0, dir * desc.impulse});
        }
        world.Step(desc.dt);
    }
    auto t2 = std::chrono::steady_clock::now();
    r.buildMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    // The loop's own work, meaning movers, respawn checks, impulses and event counting, is
    // included with Step. Building the world is not; it is reported as buildMs.
    r.usPerFrame = std::chrono::duration<double, std::micro>(t2 - t1).count() / desc.frames;
    r.ballEnd = world.GetPosition(ball);
    return r;
}

SceneSpec gSpec;

// Reads the global gSpec, so main must have loaded the scene before this runs. The time Google
// Benchmark reports covers building the world as well as stepping it, while us_per_frame leaves
// the build out. The counters describe the last iteration.
void BM_PhysicsScene(benchmark::State& state) {
    Result last;
    for (auto _ : state) last = RunScene(gSpec);
    state.counters["us_per_frame"] = last.usPerFrame;
    state.counters["trigger_entries"] = last.triggerEntries;
    state.counters["ball_animal_contacts"] = last.ballAnimalContacts;
}

}  // namespace

int main(int argc, char** argv) {
    std::string path = WM_PHYSICS_SCENE_JSON;
    int reps = 5;
    bool googleBenchmark = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--benchmark_", 12) == 0) {
            googleBenchmark = true;
        } else if (std::strcmp(argv[i], "--reps") == 0 && i + 1 < argc) {
            // atoi gives 0 for text that is not a number, which the clamp raises to 1, so at least
            // one run takes place. A --reps without a value after it is ignored like other unknown
            // options.
            reps = std::clamp(std::atoi(argv[++i]), 1, 1000);
        } else if (argv[i][0] != '-') {
            path = argv[i];
        }
    }
    std::string error;
    if (!LoadScene(path, gSpec, error)) {
        std::printf("bench_physics_scene: SKIPPED: %s\n", error.c_str());
        return 0;
    }
    std::printf("physics scene \"%s\": %zu bodies, %d frames at %.0f Hz, %d runs\n",
                gSpec.name.c_str(), gSpec.bodies.size(), gSpec.frames, 1.0 / gSpec.dt, reps);
    std::vector<double> times;
    Result first;
    bool same = true;
    for (int i = 0; i < reps; ++i) {
        Result r = RunScene(gSpec);
        if (i == 0) first = r;
        // The first run is the reference, compared with itself at i = 0. Once a run differs, same
        // stays false for the rest.
        same = same && r.triggerEntries == first.triggerEntries &&
               r.ballAnimalContacts == first.ballAnimalContacts &&
               // Deterministic means bit-identical, so the bytes are compared.
               // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
               std::memcmp(&r.ballEnd, &first.ballEnd, sizeof(Vec3)) == 0;
        times.push_back(r.usPerFrame);
    }
    // Sorting puts the best time in front and the median at size / 2: index 2 of 5 runs. With an
    // even number it is the higher of the two middle values, so 4 runs also use index 2.
    std::sort(times.begin(), times.end());
    std::printf(
        "physics frame: %.1f us median, %.1f us best (no target of its own: the headless game "
        "frame\n"
        "of bench_game_frame carries one); build %.2f ms\n"
        "trigger entries: %d, ball-animal contacts: %d; ball ends at (%.4f, %.4f, %.4f); "
        "runs %s\n",
        times[times.size() / 2], times.front(), first.buildMs, first.triggerEntries,
        first.ballAnimalContacts, first.ballEnd.x, first.ballEnd.y, first.ballEnd.z,
        same ? "identical" : "DIFFER");

    if (googleBenchmark) {
        benchmark::RegisterBenchmark("PhysicsScene/3000frames", BM_PhysicsScene)
            ->Unit(benchmark::kMillisecond);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    // A difference between runs fails the program, so a script can detect lost determinism from
    // the exit code. Slow times do not affect it.
    return same ? 0 : 1;
}
