"""Writes glTF 2.0 binary files (.glb): named nodes, each with a mesh of one primitive per
material, materials with a base colour (and optionally a texture file under assets/textures/),
emission, roughness and alpha mode. Output is deterministic: the same model gives the same bytes.

    model = Model()
    brick = model.material("Ziegel", (0.6, 0.3, 0.2, 1), texture="fassade-ziegel.png")
    model.node("Haus", [(brick, walls_mesh), (glass, window_mesh)], translation=(0, 0, 0))
    model.write("assets/models/district/haus.glb")

Textures are referenced by URI relative to the model file, so a model in assets/models/district/
names "../../textures/fassade-ziegel.png"; the file itself is written by textures.py.
"""
import json
import os
import struct

FLOAT, UINT = 5126, 5125
ARRAY_BUFFER, ELEMENT_ARRAY_BUFFER = 34962, 34963


class Material:
    def __init__(self, index, name):
        self.index, self.name = index, name


class Model:
    def __init__(self):
        self.materials = []  # glTF material dicts
        self.textures = []   # uri per texture (one image and one texture each)
        self.nodes = []      # (name, [(material, mesh)], translation, children)

    def material(self, name, color, texture=None, emission=(0, 0, 0), roughness=0.8, metallic=0.0,
                 alpha=None, double_sided=False):
        """color (r, g, b, a) in linear 0..1; `texture` a file name under assets/textures/, tinted
        by the colour; `alpha` "BLEND" for glass and other see-through surfaces."""
        m = {"name": name,
             "pbrMetallicRoughness": {"baseColorFactor": [round(float(c), 4) for c in color],
                                      "metallicFactor": metallic, "roughnessFactor": roughness}}
        if texture:
            if texture not in self.textures:
                self.textures.append(texture)
            m["pbrMetallicRoughness"]["baseColorTexture"] = {"index": self.textures.index(texture)}
        if any(emission):
            m["emissiveFactor"] = [round(float(c), 4) for c in emission]
        if alpha:
            m["alphaMode"] = alpha
        if double_sided:
            m["doubleSided"] = True
        self.materials.append(m)
        return Material(len(self.materials) - 1, name)

    def node(self, name, parts, translation=(0, 0, 0)):
        """A named node with a mesh of the same name: parts is [(material, Mesh)], empty meshes
        are left out. Scenes name it as "FILE#name"."""
        self.nodes.append((name, [(m, mesh) for m, mesh in parts if not mesh.empty()], translation))
        return self

    def write(self, path):
        blob = bytearray()
        views, accessors, meshes, nodes = [], [], [], []

        def add_view(data, target):
            while len(blob) % 4:
                blob.append(0)
            views.append({"buffer": 0, "byteOffset": len(blob), "byteLength": len(data), "target": target})
            blob.extend(data)
            return len(views) - 1

        def add_accessor(values, kind, comps):
            flat = [c for v in values for c in (v if comps > 1 else (v,))]
            if kind == FLOAT:
                data = struct.pack("<%df" % len(flat), *flat)
                view = add_view(data, ARRAY_BUFFER)
            else:
                data = struct.pack("<%dI" % len(flat), *flat)
                view = add_view(data, ELEMENT_ARRAY_BUFFER)
            acc = {"bufferView": view, "componentType": kind, "count": len(values),
                   "type": {1: "SCALAR", 2: "VEC2", 3: "VEC3"}[comps]}
            if comps == 3 and kind == FLOAT:  # positions need their bounds
                acc["min"] = [min(v[j] for v in values) for j in range(3)]
                acc["max"] = [max(v[j] for v in values) for j in range(3)]
            accessors.append(acc)
            return len(accessors) - 1

        for name, parts, translation in self.nodes:
            prims = []
            for material, mesh in parts:
                # glTF's texture coordinates run from the top left.
                uvs = [(u, 1.0 - v) for u, v in mesh.uvs]
                prims.append({"attributes": {"POSITION": add_accessor(mesh.positions, FLOAT, 3),
                                             "NORMAL": add_accessor(mesh.normals, FLOAT, 3),
                                             "TEXCOORD_0": add_accessor(uvs, FLOAT, 2)},
                              "indices": add_accessor(mesh.indices, UINT, 1),
                              "material": material.index})
            node = {"name": name}
            if prims:
                meshes.append({"name": name, "primitives": prims})
                node["mesh"] = len(meshes) - 1
            if any(translation):
                node["translation"] = [float(c) for c in translation]
            nodes.append(node)

        while len(blob) % 4:
            blob.append(0)
        doc = {"asset": {"version": "2.0", "generator": "citywalk tools/make-models"},
               "scene": 0, "scenes": [{"nodes": list(range(len(nodes)))}], "nodes": nodes,
               "meshes": meshes, "materials": self.materials, "accessors": accessors,
               "bufferViews": views, "buffers": [{"byteLength": len(blob)}]}
        if self.textures:
            rel = os.path.relpath(os.path.join(os.path.dirname(__file__), "..", "..", "assets", "textures"),
                                  os.path.dirname(os.path.abspath(path)))
            doc["images"] = [{"uri": (rel + "/" + t).replace(os.sep, "/")} for t in self.textures]
            doc["samplers"] = [{"magFilter": 9729, "minFilter": 9987, "wrapS": 10497, "wrapT": 10497}]
            doc["textures"] = [{"source": i, "sampler": 0} for i in range(len(self.textures))]
        text = json.dumps(doc, separators=(",", ":"), sort_keys=True).encode()
        while len(text) % 4:
            text += b" "
        out = struct.pack("<III", 0x46546C67, 2, 12 + 8 + len(text) + 8 + len(blob))
        out += struct.pack("<II", len(text), 0x4E4F534A) + text
        out += struct.pack("<II", len(blob), 0x004E4942) + bytes(blob)
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        with open(path, "wb") as f:
            f.write(out)
