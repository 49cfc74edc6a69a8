/*
 * Builds part trees and works out where their parts stand, at rest or in motion. AddPart gives
 * each child a parent with a lower index, which lets PartMatrices resolve the whole tree in one
 * forward pass. PoseAnimal writes local transforms only; handing them to PartMatrices or
 * ModelBounds gives root-space results. Nothing here keeps state between calls.
 */
#include "game/models/Model.h"

#include <cmath>

#include "engine/core/Log.h"

namespace wm::models {

const char* MaterialHintName(MaterialHint hint) {
    switch (hint) {
        case MaterialHint::Matte:
            return "Matte";
        case MaterialHint::Glossy:
            return "Glossy";
        case MaterialHint::Metallic:
            return "Metallic";
        case MaterialHint::Emissive:
            return "Emissive";
        case MaterialHint::Water:
            return "Water";
    }
    return "Matte";
}

int ModelDef::AddPart(ModelPart part) {
    int index = static_cast<int>(parts.size());
    // A parent must already be in the list, so a part can't name itself or a later one. For the
    // third part (index 2), parent 2 or -1 becomes 0; for the first, parent 0 becomes -1.
    if (part.parent >= index || part.parent < -1 || (index > 0 && part.parent < 0)) {
        int fallback = index == 0 ? -1 : 0;
        if (part.parent != -1 || index > 0)
            Debug::LogErrorf("Model '{}': part '{}' has bad parent {}; attached to {}", name,
                             part.name, part.parent, fallback);
        part.parent = fallback;
    }
    parts.push_back(std::move(part));
    return index;
}

int ModelDef::Find(std::string_view partName) const {
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].name == partName) return static_cast<int>(i);
    return -1;
}

size_t ModelDef::TriangleCount() const {
    size_t n = 0;
    for (auto& p : parts)
        if (p.mesh) n += p.mesh->indices.size() / 3;
    return n;
}

std::vector<PartPose> RestPose(const ModelDef& model) {
    std::vector<PartPose> pose;
    pose.reserve(model.parts.size());
    for (auto& p : model.parts) pose.push_back({p.position, p.rotation, p.scale});
    return pose;
}

std::vector<Mat4> PartMatrices(const ModelDef& model, const std::vector<PartPose>* pose) {
    // A pose of the wrong size is ignored as a whole, not applied in part.
    bool usePose = pose && pose->size() == model.parts.size();
    std::vector<Mat4> m(model.parts.size());
    for (size_t i = 0; i < model.parts.size(); ++i) {
        const ModelPart& p = model.parts[i];
        Mat4 local = usePose ? Mat4::TRS((*pose)[i].position, (*pose)[i].rotation, (*pose)[i].scale)
                             : Mat4::TRS(p.position, p.rotation, p.scale);
        int parent = p.parent;
        // m[parent] was finished earlier in this loop. A parent at or after i would not be
        // computed yet, so such a part is treated as a root.
        m[i] = parent >= 0 && static_cast<size_t>(parent) < i ? m[parent] * local : local;
    }
    return m;
}

Bounds ModelBounds(const ModelDef& model, const std::vector<PartPose>* pose) {
    Bounds b;
    auto mats = PartMatrices(model, pose);
    for (size_t i = 0; i < model.parts.size(); ++i) {
        if (!model.parts[i].mesh) continue;
        for (auto& v : model.parts[i].mesh->vertices) {
            Vec3 p = mats[i].MultiplyPoint(v.position);
            if (!b.valid) {
                b.min = b.max = p;
                b.valid = true;
                continue;
            }
            b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
            b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
        }
    }
    return b;
}

void PoseAnimal(const ModelDef& model, const AnimalAnimation& anim, bool walking, float t,
                std::vector<PartPose>& out) {
    // Starting from rest on each call keeps the relative turns and scales below from piling up
    // when `out` is reused.
    out = RestPose(model);
    if (!std::isfinite(t)) t = 0;
    int count = static_cast<int>(out.size());
    auto valid = [&](int i) { return i >= 0 && i < count; };

    if (!walking) {
        if (valid(anim.breathePart) && anim.breatheSeconds > 1e-3f) {
            float ph = std::fmod(t / anim.breatheSeconds, 1.f);
            float s = 1.f + anim.breatheAmount * std::sin(2.f * kPi * ph);
            PartPose& p = out[anim.breathePart];
            // Depth swells half as much: a quarter into a breath of amount 0.03, s is 1.03 and z
            // scales by 1.015.
            p.scale = p.scale * Vec3{s, s, 1.f + (s - 1.f) * 0.5f};
        }
        return;
    }

    float cycle = anim.cycleSeconds > 1e-3f ? anim.cycleSeconds : 1.f;
    // The wrap causes no jump, since the motions below repeat whole times per cycle: swings once,
    // the bob twice.
    float ph = std::fmod(t / cycle, 1.f);  // keeps precision on long runs
    auto swing = [&](const Swing& s) {
        if (!valid(s.part)) return;
        // With 25 degrees at ph 0.25, phase 0 gives +25 and phase 0.5 gives -25.
        float a = s.degrees * std::sin(2.f * kPi * (ph + s.phase));
        PartPose& p = out[s.part];
        p.rotation = p.rotation * Quat::AngleAxis(a, s.axis);
    };
    for (auto& s : anim.legs) swing(s);
    for (auto& s : anim.extras) swing(s);
    // The bob is added to the rest height: all of bobHeight at ph 0 and 0.5, nothing at 0.25 and
    // 0.75.
    if (valid(anim.bobPart)) {
        PartPose& p = out[anim.bobPart];
        // Highest while the legs pass under the body, twice per stride.
        p.position.y += anim.bobHeight * 0.5f * (1.f + std::cos(4.f * kPi * ph));
        if (anim.waddleDegrees != 0)
            p.rotation = p.rotation * Quat::AngleAxis(anim.waddleDegrees * std::sin(2.f * kPi * ph),
                                                      Vec3::forward());
    }
}

}  // namespace wm::models
