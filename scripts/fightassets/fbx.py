"""ASCII FBX 7.4 writer for the fight's files: bodies with skeleton and skin, animation-only layers
and the arena.

The engine's reader reads integer arrays without skipping blanks and trusts every "*N" count, takes the
first line for a comment and wants tabs for indentation; so every array goes on one line with no blank
after its commas, counts come from the values themselves and indentation is written by the block
nesting alone."""

from . import geometry

APPLICATION = "Fistgale asset script"
# 30 frames per second; the same mode in every file, since the last file loaded sets the animation
# control's rate.
TIME_MODE = 6
TICKS_PER_SECOND = 46186158000
FRAMES_PER_SECOND = 30
TICKS_PER_FRAME = TICKS_PER_SECOND // FRAMES_PER_SECOND
# Linear interpolation, as real exporters write it for linear keys.
KEY_LINEAR = 24836


def number(value):
    """Integers as they are; decimals with six places at most, no exponent and no negative zero."""
    if isinstance(value, int):
        return str(value)
    text = f"{value:.6f}".rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def numbers(values):
    return ",".join(number(v) for v in values)


class Document:
    """Lines of one file, indented by their block depth."""

    def __init__(self, comments):
        self.lines = ["; FBX 7.4.0 project file"] + ["; " + c for c in comments]
        self.depth = 0

    def line(self, text):
        self.lines.append("\t" * self.depth + text)

    def open(self, header):
        self.line(header + " {")
        self.depth += 1

    def close(self):
        self.depth -= 1
        self.line("}")

    def prop(self, name, kind, label, flags, value):
        """One property line; a text value is quoted, anything else written as numbers."""
        if isinstance(value, str):
            tail = f', "{value}"'
        elif isinstance(value, (tuple, list)):
            tail = "," + numbers(value)
        else:
            tail = "," + number(value)
        self.line(f'P: "{name}", "{kind}", "{label}", "{flags}"{tail}')

    def array(self, key, values):
        self.open(f"{key}: *{len(values)}")
        self.line("a: " + numbers(values))
        self.close()

    def text(self):
        assert self.depth == 0
        return "\n".join(self.lines) + "\n"


class Scene:
    """The objects and connections of one file, written in the order the format expects."""

    def __init__(self, comments, first_id):
        self.comments = comments
        self.next_id = first_id
        self.objects = []
        self.connections = []
        self.default_camera = None

    def new_id(self):
        self.next_id += 1
        return self.next_id

    def connect(self, child, parent, prop=None):
        if prop is None:
            self.connections.append(f'C: "OO",{child},{parent}')
        else:
            self.connections.append(f'C: "OP",{child},{parent}, "{prop}"')

    def add(self, writer):
        """writer(document) writes one object block."""
        self.objects.append(writer)

    # ---- Objects -------------------------------------------------------------------------------------

    def model(self, name, kind, translation=(0.0, 0.0, 0.0), rotation=(0.0, 0.0, 0.0), scaling=(1.0, 1.0, 1.0)):
        model_id = self.new_id()

        def write(doc):
            doc.open(f'Model: {model_id}, "Model::{name}", "{kind}"')
            doc.line("Version: 232")
            doc.open("Properties70: ")
            doc.prop("Lcl Translation", "Lcl Translation", "", "A", translation)
            doc.prop("Lcl Rotation", "Lcl Rotation", "", "A", rotation)
            doc.prop("Lcl Scaling", "Lcl Scaling", "", "A", scaling)
            doc.close()
            doc.line("Shading: T")
            doc.line('Culling: "CullingOff"')
            doc.close()

        self.add(write)
        return model_id

    def geometry(self, name, mesh):
        """Triangles with normals per corner and texture coordinates through an index."""
        geometry_id = self.new_id()
        normals = mesh.normals()

        def write(doc):
            doc.open(f'Geometry: {geometry_id}, "Geometry::{name}", "Mesh"')
            doc.array("Vertices", [c for p in mesh.points for c in p])
            index = []
            for a, b, c in mesh.triangles:
                index += [a, b, -c - 1]
            doc.array("PolygonVertexIndex", index)
            doc.line("GeometryVersion: 124")
            doc.open("LayerElementNormal: 0")
            doc.line("Version: 101")
            doc.line('Name: ""')
            doc.line('MappingInformationType: "ByPolygonVertex"')
            doc.line('ReferenceInformationType: "Direct"')
            doc.array("Normals", [c for t in mesh.triangles for i in t for c in normals[i]])
            doc.close()
            doc.open("LayerElementUV: 0")
            doc.line("Version: 101")
            doc.line('Name: "UVMap"')
            doc.line('MappingInformationType: "ByPolygonVertex"')
            doc.line('ReferenceInformationType: "IndexToDirect"')
            doc.array("UV", [c for uv in mesh.uvs for c in uv])
            doc.array("UVIndex", [i for t in mesh.triangle_uvs for i in t])
            doc.close()
            doc.open("LayerElementMaterial: 0")
            doc.line("Version: 101")
            doc.line('Name: ""')
            doc.line('MappingInformationType: "AllSame"')
            doc.line('ReferenceInformationType: "IndexToDirect"')
            doc.array("Materials", [0])
            doc.close()
            doc.open("Layer: 0")
            doc.line("Version: 100")
            for kind in ("LayerElementNormal", "LayerElementMaterial", "LayerElementUV"):
                doc.open("LayerElement: ")
                doc.line(f'Type: "{kind}"')
                doc.line("TypedIndex: 0")
                doc.close()
            doc.close()
            doc.close()

        self.add(write)
        return geometry_id

    def material(self, name, specular=0.05, shininess=8.0):
        material_id = self.new_id()

        def write(doc):
            doc.open(f'Material: {material_id}, "Material::{name}", ""')
            doc.line("Version: 102")
            doc.line('ShadingModel: "phong"')
            doc.line("MultiLayer: 0")
            doc.open("Properties70: ")
            doc.prop("AmbientColor", "Color", "", "A", (0.0, 0.0, 0.0))
            doc.prop("DiffuseColor", "Color", "", "A", (1.0, 1.0, 1.0))
            doc.prop("DiffuseFactor", "Number", "", "A", 1.0)
            doc.prop("SpecularColor", "Color", "", "A", (specular, specular, specular))
            doc.prop("SpecularFactor", "Number", "", "A", 1.0)
            doc.prop("ShininessExponent", "Number", "", "A", shininess)
            doc.prop("EmissiveColor", "Color", "", "A", (0.0, 0.0, 0.0))
            doc.prop("Opacity", "Number", "", "A", 1.0)
            doc.close()
            doc.close()

        self.add(write)
        return material_id

    def texture(self, name, file_name):
        texture_id = self.new_id()

        def write(doc):
            doc.open(f'Texture: {texture_id}, "Texture::{name}", ""')
            doc.line('Type: "TextureVideoClip"')
            doc.line("Version: 202")
            doc.line(f'TextureName: "Texture::{name}"')
            doc.line(f'FileName: "{file_name}"')
            doc.line(f'RelativeFilename: "{file_name}"')
            doc.line("ModelUVTranslation: 0,0")
            doc.line("ModelUVScaling: 1,1")
            doc.line('Texture_Alpha_Source: "None"')
            doc.line("Cropping: 0,0,0,0")
            doc.close()

        self.add(write)
        return texture_id

    def textured_mesh(self, name, mesh, material_name, texture_file, parent=0, specular=0.05, shininess=8.0):
        """A mesh model with its geometry, material and diffuse texture, hung on parent."""
        model_id = self.model(name, "Mesh")
        geometry_id = self.geometry(name, mesh)
        material_id = self.material(material_name, specular, shininess)
        texture_id = self.texture(material_name, texture_file)
        self.connect(model_id, parent)
        self.connect(geometry_id, model_id)
        self.connect(material_id, model_id)
        self.connect(texture_id, material_id, "DiffuseColor")
        return model_id, geometry_id

    def skin(self, name, geometry_id, mesh, bones):
        """The skin of a mesh over bones: [(name, model id, bind position)]. Bones rest unrotated, so a
        bone's bind matrix is its translation; the mesh rests at the origin unrotated.

        Cluster Transform = inverse(bone bind) x mesh bind, TransformLink = bone bind; the bind pose
        lists the mesh and every bone."""
        skin_id = self.new_id()

        def write_skin(doc):
            doc.open(f'Deformer: {skin_id}, "Deformer::{name}", "Skin"')
            doc.line("Version: 101")
            doc.line("Link_DeformAcuracy: 50")
            doc.close()

        self.add(write_skin)
        self.connect(skin_id, geometry_id)
        for bone, bone_id, position in bones:
            indexes = []
            weights = []
            for point, point_weights in enumerate(mesh.weights):
                for weight_bone, weight in point_weights:
                    if weight_bone == bone and weight > 0.0:
                        indexes.append(point)
                        weights.append(weight)
            cluster_id = self.new_id()
            link = geometry.translation(position)
            transform = geometry.multiply(geometry.translation(geometry.scale(position, -1.0)), geometry.identity())

            def write_cluster(doc, cluster_id=cluster_id, bone=bone, indexes=indexes, weights=weights,
                              transform=transform, link=link):
                doc.open(f'Deformer: {cluster_id}, "SubDeformer::{bone}", "Cluster"')
                doc.line("Version: 100")
                doc.array("Indexes", indexes)
                doc.array("Weights", weights)
                doc.array("Transform", transform)
                doc.array("TransformLink", link)
                doc.close()

            self.add(write_cluster)
            self.connect(cluster_id, skin_id)
            self.connect(bone_id, cluster_id)
        return skin_id

    def bind_pose(self, name, entries):
        """entries: [(model id, global matrix)]."""
        pose_id = self.new_id()

        def write(doc):
            doc.open(f'Pose: {pose_id}, "Pose::{name}", "BindPose"')
            doc.line('Type: "BindPose"')
            doc.line("Version: 100")
            doc.line(f"NbPoseNodes: {len(entries)}")
            for model_id, matrix in entries:
                doc.open("PoseNode: ")
                doc.line(f"Node: {model_id}")
                doc.array("Matrix", matrix)
                doc.close()
            doc.close()

        self.add(write)
        return pose_id

    def camera(self, name, position, target, focal_length, aspect):
        """A camera model aimed at a null target through the look-at link, with its attribute. The
        attribute repeats the placement for readers that take it from there."""
        model_id = self.model(name, "Camera", translation=position)
        target_id = self.model(name + "Target", "Null", translation=target)
        attribute_id = self.new_id()
        # The vertical field of view the engine derives from the focal length; written for readers
        # that take the angle itself.
        fov = 204.838326 / ((focal_length / 14.30451) ** 1.180062 + 1.0) + 1.595374

        def write(doc):
            doc.open(f'NodeAttribute: {attribute_id}, "NodeAttribute::{name}", "Camera"')
            doc.open("Properties70: ")
            doc.prop("Position", "Vector", "", "A", position)
            doc.prop("UpVector", "Vector", "", "A", (0.0, 1.0, 0.0))
            doc.prop("Up", "Vector", "", "A", (0.0, 1.0, 0.0))
            doc.prop("InterestPosition", "Vector", "", "A", target)
            doc.prop("AspectWidth", "double", "Number", "", float(aspect[0]))
            doc.prop("AspectHeight", "double", "Number", "", float(aspect[1]))
            doc.prop("FieldOfView", "FieldOfView", "", "A", fov)
            doc.prop("FocalLength", "Number", "", "A", float(focal_length))
            doc.close()
            doc.line('TypeFlags: "Camera"')
            doc.line("GeometryVersion: 124")
            doc.close()

        self.add(write)
        self.connect(model_id, 0)
        self.connect(target_id, 0)
        self.connect(attribute_id, model_id)
        self.connect(target_id, model_id, "LookAtProperty")
        self.default_camera = name
        return model_id

    def light(self, name, position, intensity, colour=(1.0, 1.0, 1.0)):
        """A point light with its attribute."""
        model_id = self.model(name, "Light", translation=position)
        attribute_id = self.new_id()

        def write(doc):
            doc.open(f'NodeAttribute: {attribute_id}, "NodeAttribute::{name}", "Light"')
            doc.open("Properties70: ")
            doc.prop("LightType", "enum", "", "", 0)
            doc.prop("Color", "Color", "", "A", colour)
            doc.prop("Intensity", "Number", "", "A", float(intensity))
            doc.prop("DecayType", "enum", "", "", 0)
            doc.prop("CastShadows", "bool", "", "", 0)
            doc.close()
            doc.line('TypeFlags: "Light"')
            doc.line("GeometryVersion: 124")
            doc.close()

        self.add(write)
        self.connect(model_id, 0)
        self.connect(attribute_id, model_id)
        return model_id

    def animation(self, stack_name, frames, tracks):
        """One stack with one layer. tracks: [(model id, property, kind, channels)] with property
        "Lcl Rotation" or "Lcl Translation", kind "R" or "T", and channels three lists of values, one
        value per key; keys fall on the frames given."""
        stack_id = self.new_id()
        layer_id = self.new_id()
        times = [frame * TICKS_PER_FRAME for frame in frames]
        stop = times[-1]

        def write_stack(doc):
            doc.open(f'AnimationStack: {stack_id}, "AnimStack::{stack_name}", ""')
            doc.open("Properties70: ")
            doc.prop("LocalStart", "KTime", "Time", "", 0)
            doc.prop("LocalStop", "KTime", "Time", "", stop)
            doc.prop("ReferenceStart", "KTime", "Time", "", 0)
            doc.prop("ReferenceStop", "KTime", "Time", "", stop)
            doc.close()
            doc.close()

        def write_layer(doc):
            doc.open(f'AnimationLayer: {layer_id}, "AnimLayer::BaseLayer", ""')
            doc.close()

        self.add(write_stack)
        self.add(write_layer)
        self.connect(layer_id, stack_id)
        for model_id, prop, kind, channels in tracks:
            node_id = self.new_id()

            def write_node(doc, node_id=node_id, kind=kind, channels=channels):
                doc.open(f'AnimationCurveNode: {node_id}, "AnimCurveNode::{kind}", ""')
                doc.open("Properties70: ")
                for axis, values in zip("XYZ", channels):
                    doc.prop(f"d|{axis}", "Number", "", "A", values[0])
                doc.close()
                doc.close()

            self.add(write_node)
            self.connect(node_id, layer_id)
            self.connect(node_id, model_id, prop)
            for axis, values in zip("XYZ", channels):
                curve_id = self.new_id()

                def write_curve(doc, curve_id=curve_id, values=values):
                    doc.open(f'AnimationCurve: {curve_id}, "AnimCurve::", ""')
                    doc.line(f"Default: {number(values[0])}")
                    doc.line("KeyVer: 4009")
                    doc.array("KeyTime", times)
                    doc.array("KeyValueFloat", values)
                    doc.array("KeyAttrFlags", [KEY_LINEAR])
                    doc.array("KeyAttrDataFloat", [0, 0, 0, 0])
                    doc.array("KeyAttrRefCount", [len(times)])
                    doc.close()

                self.add(write_curve)
                self.connect(curve_id, node_id, f"d|{axis}")
        return stack_id

    # ---- Output --------------------------------------------------------------------------------------

    def text(self):
        doc = Document(self.comments)
        doc.open("FBXHeaderExtension: ")
        doc.line("FBXHeaderVersion: 1003")
        doc.line("FBXVersion: 7400")
        doc.line(f'Creator: "{APPLICATION}"')
        doc.open('SceneInfo: "SceneInfo::GlobalInfo", "UserData"')
        doc.line('Type: "UserData"')
        doc.line("Version: 100")
        doc.open("Properties70: ")
        doc.prop("Original|ApplicationVendor", "KString", "", "", "Fistgale")
        doc.prop("Original|ApplicationName", "KString", "", "", APPLICATION)
        doc.prop("Original|ApplicationVersion", "KString", "", "", "1")
        doc.close()
        doc.close()
        doc.close()
        doc.line(f'Creator: "{APPLICATION}"')
        doc.open("GlobalSettings: ")
        doc.line("Version: 1000")
        doc.open("Properties70: ")
        doc.prop("UpAxis", "int", "Integer", "", 1)
        doc.prop("UpAxisSign", "int", "Integer", "", 1)
        doc.prop("FrontAxis", "int", "Integer", "", 2)
        doc.prop("FrontAxisSign", "int", "Integer", "", 1)
        doc.prop("CoordAxis", "int", "Integer", "", 0)
        doc.prop("CoordAxisSign", "int", "Integer", "", 1)
        doc.prop("UnitScaleFactor", "double", "Number", "", 1.0)
        doc.prop("OriginalUnitScaleFactor", "double", "Number", "", 1.0)
        doc.prop("TimeMode", "enum", "", "", TIME_MODE)
        doc.prop("TimeProtocol", "enum", "", "", 2)
        if self.default_camera:
            doc.prop("DefaultCamera", "KString", "", "", self.default_camera)
        doc.close()
        doc.close()
        doc.open("Objects: ")
        for writer in self.objects:
            writer(doc)
        doc.close()
        doc.open("Connections: ")
        for connection in self.connections:
            doc.line(connection)
        doc.close()
        return doc.text()

    def write(self, path):
        with open(path, "w", encoding="ascii", newline="\n") as out:
            out.write(self.text())
