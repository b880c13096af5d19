#!/usr/bin/env python3
"""Builds the humanoid model that the active ragdoll is made from, and its animator.

    python3 app/tools/make_ragdoll_model.py          writes the two files under assets/Resources
    python3 app/tools/make_ragdoll_model.py --check  only compares them with what is on disk (exit 1 when stale)

The output is committed and never edited by hand. The built ragdoll itself comes from this model through
the game's own builder: run build/vesko_build_ragdoll afterwards (see app/tools/build_ragdoll.cpp).

The model stands in a T-pose facing +z with its feet on its root: arms out along -x (left) and +x
(right), legs straight down. Every one of the fifteen bones carries a body (hips 5, the rest 1, drag and
angular drag 3), a collider and a configurable joint held to its parent bone's body (the hips' to the
world, free to move); the joints' axes and limits are the default table's, hands and feet get small
limits of their own. Each bone's look is a primitive on a child object, the trunk a skinned mesh.
"""
import json
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2] / "assets" / "Resources"
MODEL = ROOT / "Prefabs" / "Ragdoll" / "Humanoid.json"
ANIMATOR = ROOT / "Animators" / "Humanoid.json"

SKIN = [0.98, 0.84, 0.72, 1]
SHIRT = [0.2, 0.45, 0.85, 1]
TROUSERS = [0.2, 0.22, 0.3, 1]

# bone, parent, local position, mass, collider, joint (axis, secondary, low X, high X, Y, Z), look (mesh,
# scale, centre, colour; the primitive capsule is 2 long along y and 1 across)
# colliders: ("box", size, centre) | ("capsule", radius, height, direction, centre) | ("sphere", radius, centre)
BONES = [
    ("Hips", None, [0, 0.95, 0], 5, ("box", [0.3, 0.18, 0.18], [0, 0, 0]), None,
     ("cube", [0.3, 0.18, 0.18], [0, 0, 0], TROUSERS)),
    ("Spine", "Hips", [0, 0.1, 0], 1, ("box", [0.32, 0.42, 0.18], [0, 0.22, 0]),
     ([1, 0, 0], [0, 0, 1], -45, 15, 15, 15), None),
    ("Head", "Spine", [0, 0.5, 0], 1, ("sphere", 0.12, [0, 0.12, 0]),
     ([1, 0, 0], [0, 0, 1], -75, 75, 25, 25), ("sphere", [0.24, 0.26, 0.24], [0, 0.12, 0], SKIN)),
    ("LeftUpperArm", "Spine", [-0.2, 0.4, 0], 1, ("capsule", 0.055, 0.28, 0, [-0.14, 0, 0]),
     ([0, 0, 1], [0, 1, 0], -90, 45, 85, 25), ("capsule", [0.11, 0.14, 0.11], [-0.14, 0, 0], SHIRT)),
    ("LeftLowerArm", "LeftUpperArm", [-0.28, 0, 0], 1, ("capsule", 0.045, 0.26, 0, [-0.13, 0, 0]),
     ([0, 1, 0], [0, 0, 1], -177, 0, 15, 15), ("capsule", [0.09, 0.13, 0.09], [-0.13, 0, 0], SKIN)),
    ("LeftHand", "LeftLowerArm", [-0.26, 0, 0], 1, ("box", [0.12, 0.06, 0.09], [-0.06, 0, 0]),
     ([1, 0, 0], [0, 1, 0], -30, 30, 20, 20), ("cube", [0.12, 0.06, 0.09], [-0.06, 0, 0], SKIN)),
    ("RightUpperArm", "Spine", [0.2, 0.4, 0], 1, ("capsule", 0.055, 0.28, 0, [0.14, 0, 0]),
     ([0, 0, 1], [0, 1, 0], -45, 90, 85, 25), ("capsule", [0.11, 0.14, 0.11], [0.14, 0, 0], SHIRT)),
    ("RightLowerArm", "RightUpperArm", [0.28, 0, 0], 1, ("capsule", 0.045, 0.26, 0, [0.13, 0, 0]),
     ([0, 1, 0], [0, 0, 1], 0, 177, 15, 15), ("capsule", [0.09, 0.13, 0.09], [0.13, 0, 0], SKIN)),
    ("RightHand", "RightLowerArm", [0.26, 0, 0], 1, ("box", [0.12, 0.06, 0.09], [0.06, 0, 0]),
     ([1, 0, 0], [0, 1, 0], -30, 30, 20, 20), ("cube", [0.12, 0.06, 0.09], [0.06, 0, 0], SKIN)),
    ("LeftUpperLeg", "Hips", [-0.1, -0.05, 0], 1, ("capsule", 0.07, 0.46, 1, [0, -0.22, 0]),
     ([1, 0, 0], [0, 0, 1], -75, 100, 25, 0), ("capsule", [0.14, 0.23, 0.14], [0, -0.22, 0], TROUSERS)),
    ("LeftLowerLeg", "LeftUpperLeg", [0, -0.44, 0], 1, ("capsule", 0.06, 0.44, 1, [0, -0.21, 0]),
     ([1, 0, 0], [0, 0, 1], -90, 0, 10, 10), ("capsule", [0.12, 0.22, 0.12], [0, -0.21, 0], TROUSERS)),
    ("LeftFoot", "LeftLowerLeg", [0, -0.41, 0], 1, ("box", [0.1, 0.07, 0.22], [0, -0.025, 0.05]),
     ([1, 0, 0], [0, 1, 0], -30, 30, 10, 10), ("cube", [0.1, 0.07, 0.22], [0, -0.025, 0.05], TROUSERS)),
    ("RightUpperLeg", "Hips", [0.1, -0.05, 0], 1, ("capsule", 0.07, 0.46, 1, [0, -0.22, 0]),
     ([1, 0, 0], [0, 0, 1], -75, 100, 25, 0), ("capsule", [0.14, 0.23, 0.14], [0, -0.22, 0], TROUSERS)),
    ("RightLowerLeg", "RightUpperLeg", [0, -0.44, 0], 1, ("capsule", 0.06, 0.44, 1, [0, -0.21, 0]),
     ([1, 0, 0], [0, 0, 1], -90, 0, 10, 10), ("capsule", [0.12, 0.22, 0.12], [0, -0.21, 0], TROUSERS)),
    ("RightFoot", "RightLowerLeg", [0, -0.41, 0], 1, ("box", [0.1, 0.07, 0.22], [0, -0.025, 0.05]),
     ([1, 0, 0], [0, 1, 0], -30, 30, 10, 10), ("cube", [0.1, 0.07, 0.22], [0, -0.025, 0.05], TROUSERS)),
]


def path_of(bone):
    names = []
    while bone:
        names.insert(0, bone)
        bone = next(b[1] for b in BONES if b[0] == bone)
    return "/".join(names)


def collider(spec):
    if spec[0] == "box":
        return {"type": "BoxCollider", "fields": {"size": spec[1], "center": spec[2]}}
    if spec[0] == "sphere":
        return {"type": "SphereCollider", "fields": {"radius": spec[1], "center": spec[2]}}
    return {"type": "CapsuleCollider",
            "fields": {"radius": spec[1], "height": spec[2], "direction": spec[3], "center": spec[4]}}


def joint(parent, spec):
    if spec is None:  # the hips: held to the world, free in all six motions
        return {"type": "ConfigurableJoint", "fields": {"axis": [1, 0, 0], "secondaryAxis": [0, 1, 0]}}
    axis, secondary, low, high, y, z = spec
    fields = {"otherBody": parent, "axis": axis, "secondaryAxis": secondary}
    for m in ("xMotion", "yMotion", "zMotion"):
        fields[m] = "Locked"
    for m in ("angularXMotion", "angularYMotion", "angularZMotion"):
        fields[m] = "Limited"
    fields["lowAngularXLimit"] = {"angle": low}
    fields["highAngularXLimit"] = {"angle": high}
    fields["angularYLimit"] = {"angle": y}
    fields["angularZLimit"] = {"angle": z}
    return {"type": "ConfigurableJoint", "fields": fields}


def model():
    objects = [{"id": "Humanoid", "components": [
        {"type": "Animator", "fields": {"controller": "Animators/Humanoid",
                                        "bones": [{"bone": b[0], "path": path_of(b[0])} for b in BONES]}},
        {"type": "SetupActiveRagdoll"}]}]
    for name, parent, position, mass, col, spec, look in BONES:
        objects.append({"id": name, "parent": parent or "Humanoid", "position": position, "components": [
            {"type": "Rigidbody", "fields": {"mass": mass, "drag": 3, "angularDrag": 3}},
            collider(col), joint(parent, spec)]})
        if look:
            mesh, scale, centre, colour = look
            look = {"id": name + "Look", "parent": name, "position": centre, "scale": scale}
            if mesh == "capsule" and "Arm" in name:  # the primitive capsule stands along y; arms lie along x
                look["rotation"] = [0, 0, 90]
            objects.append({**look,
                            "components": [{"type": "MeshDrawer",
                                            "fields": {"mesh": mesh, "material": {"color": colour}}}]})
    objects.append({"id": "Body", "parent": "Spine", "position": [0, 0.22, 0], "scale": [0.32, 0.42, 0.18],
                    "components": [{"type": "SkinnedMeshDrawer",
                                    "fields": {"mesh": "cube", "material": {"color": SHIRT}}}]})
    return {"objects": objects}


def animator():
    def keys(*values):
        return [{"time": t, "value": v} for t, v in zip((0, 1, 2), values)]
    # Mirrored left and right and turning about the vertical only, so the motion pushes the body neither
    # forward nor sideways: the feet of a ragdoll whose hips carry its weight hold it by little friction.
    curves = [
        ("Hips/Spine/LeftUpperArm", keys([0, 0, 50], [0, 0, 65], [0, 0, 50])),
        ("Hips/Spine/RightUpperArm", keys([0, 0, -50], [0, 0, -65], [0, 0, -50])),
        ("Hips/Spine/LeftUpperArm/LeftLowerArm", keys([0, 20, 0], [0, 20, 0], [0, 20, 0])),
        ("Hips/Spine/RightUpperArm/RightLowerArm", keys([0, -20, 0], [0, -20, 0], [0, -20, 0])),
        ("Hips/Spine/Head", keys([0, -12, 0], [0, 12, 0], [0, -12, 0])),
    ]
    return {
        "parameters": [],
        "defaultState": "idle",
        "states": [{"name": "idle", "clip": "idle", "loop": True}],
        "transitions": [],
        "clips": {"idle": {"length": 2, "curves": [
            {"path": p, "property": "localRotation", "keys": k} for p, k in curves]}},
    }


def text(header, data):
    lines = ["// " + line if line else "//" for line in header.strip().splitlines()]
    body = json.dumps(data, indent=1)
    return "\n".join(lines) + "\n" + body + "\n"


def main():
    outputs = {
        MODEL: text("Generated by app/tools/make_ragdoll_model.py; do not edit.\n"
                    "The humanoid model of the active ragdoll, with a body, collider and joint on each of its\n"
                    "fifteen bones; the builder (SetupActiveRagdoll) turns it into Prefabs/Ragdoll/ActiveRagdoll.",
                    model()),
        ANIMATOR: text("Generated by app/tools/make_ragdoll_model.py; do not edit.\n"
                       "The humanoid model's animator: one looping idle clip of local rotations about the T-pose;\n"
                       "the arms hang low and rise a little, the elbows bend, the head looks about, the legs stand still.",
                       animator()),
    }
    stale = False
    for path, content in outputs.items():
        if "--check" in sys.argv:
            if not path.exists() or path.read_text() != content:
                print(f"stale: {path}")
                stale = True
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(content)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
