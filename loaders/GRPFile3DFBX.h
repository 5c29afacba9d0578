// Reader of ASCII FBX 7 files. It reads the file's text into a tree of FBXNode records (one per
// meaningful line, array values already decoded), then builds from the tree the nodes, meshes,
// materials, textures, cameras, lights, skins, morph targets and animation of the target object,
// linked as the file's connections say. Several files may be loaded into one object: models found by
// name in the object are reused, and each file adds its first animation stack under the stack id.
//
// Every value from the file is checked before use: array counts against the bytes the file holds,
// indices against the lists they select from, numbers against the types they become; block nesting is
// bounded. Texture files are looked for inside the resource folders only. A file that breaks a rule
// is refused with one trace line naming the method; what the reader made and the object does not
// hold is deleted with the reader.
#pragma once

#include "FBXIdMap.h"
#include "GRPFile3D.h"
#include "GRPFile3DFBXIndex.h"
#include "GRPMatrix.h"
#include "GRPVector.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class FBXData;
class FBXNode;
class FFILETXT;
class GRPANIMATIONCURVE;
class GRPANIMATIONLAYER;
class GRPANIMATIONNODE;
class GRPANIMATIONSTACK;
class GRPCAMERA;
class GRPCOLOR;
class GRPDEFORMER;
class GRPLIGHT;
class GRPLOADEDSKIN;
class GRPMATERIAL;
class GRPNODE;
class GRPSKINCLUSTER;
class GRPSKINLIMB;
class GRPSKINPOSE;
class GRPSUBDEFORMER;
class GRPSUBDEFORMERSHAPE;
class GRPTEXTURE;
class XFILE;

// The channel code of a curve name the reader does not know; such a curve is dropped.
constexpr uint32_t GRPFILE3DFBX_UNSUPPORTEDCHANNEL = 20;

// What an FBX object became, recorded per id.
enum GRPFILE3DFBX_TYPE : uint64_t
{
  GRPFILE3DFBX_TYPE_NONE = 0,
  GRPFILE3DFBX_TYPE_MODEL = 1, // produced by no file; rules treat it as a mesh model
  GRPFILE3DFBX_TYPE_NULL = 2,
  GRPFILE3DFBX_TYPE_MESH = 3,
  GRPFILE3DFBX_TYPE_CAMERA = 4,
  GRPFILE3DFBX_TYPE_LIGHT = 5,
  GRPFILE3DFBX_TYPE_LIGHTATTRIBUTE = 7,
  GRPFILE3DFBX_TYPE_CAMERAATTRIBUTE = 8,
  GRPFILE3DFBX_TYPE_LIMBATTRIBUTE = 9,
  GRPFILE3DFBX_TYPE_NULLATTRIBUTE = 10,
  GRPFILE3DFBX_TYPE_GEOMETRY = 11,
  GRPFILE3DFBX_TYPE_TEXTURE = 12,
  GRPFILE3DFBX_TYPE_MATERIAL = 13,
  GRPFILE3DFBX_TYPE_ANIMATIONLAYER = 14,
  GRPFILE3DFBX_TYPE_ANIMATIONSTACK = 15,
  GRPFILE3DFBX_TYPE_ANIMATIONNODE = 16,
  GRPFILE3DFBX_TYPE_ANIMATIONCURVE = 17,
  GRPFILE3DFBX_TYPE_VIDEO = 18,
  GRPFILE3DFBX_TYPE_BLENDSHAPE = 19,
  GRPFILE3DFBX_TYPE_SKIN = 20,
  GRPFILE3DFBX_TYPE_BLENDSHAPECHANNEL = 21,
  GRPFILE3DFBX_TYPE_CLUSTER = 22,
  GRPFILE3DFBX_TYPE_SHAPE = 23,
  GRPFILE3DFBX_TYPE_LIMB = 24,
  GRPFILE3DFBX_TYPE_POSE = 25,
  GRPFILE3DFBX_TYPE_ROOT = 26,
};

// The writing application of the header, which sets the node transform mode.
enum GRPFILE3DFBX_APPLICATION : int32_t
{
  GRPFILE3DFBX_APPLICATION_OTHER = 0,
  GRPFILE3DFBX_APPLICATION_MAYA = 1,
  GRPFILE3DFBX_APPLICATION_MAX = 2,
};

class GRPFILE3DFBX : public GRPFILE3D
{
public:
  // Records of a full block of the node and data pools; the first blocks are smaller.
  static constexpr uint32_t POOLSIZE = 12000;
  // Deepest block nesting accepted; real files nest about six deep.
  static constexpr int32_t MAXDEPTH = 64;

  GRPFILE3DFBX();
  // Deletes what the reader made and the object does not hold, then the records and the file.
  ~GRPFILE3DFBX() override;

  // Reads, parses, builds and finishes; the object, or null. A failed load leaves a supplied object
  // with what had been handed to it; an object the reader made itself is deleted.
  GRPOBJECT* Load(const XCHAR* path) override;
  // The same from bytes in memory, read through a memory file as a file is read; the path names the
  // file for stack names and texture folders.
  GRPOBJECT* LoadFromMemory(const XCHAR* path, const uint8_t* bytes, size_t size);
  // Forgets everything a failed build made that nobody else holds (deleting it).
  void Release() override;
  // The reader follows the object it builds: when an observer of the progress deletes it, what the
  // build made that the object does not hold is deleted (Release) as the object announces its end,
  // while it is still whole to say what it holds. Anything else is the base's.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;
  void Clean() override;

  // ---- The parsed tree ----
  FBXNode* GetRoot() const { return root; }
  // The node itself when its name is the key, else depth-first below it starting at its cursor and
  // wrapping round; the cursor then stands after the child whose subtree held the hit.
  bool FindNode(const XCHAR* key, FBXNode* start, FBXNode*& out, bool ignorecase = false);
  bool FindNodeFromRoot(const XCHAR* key, FBXNode*& out) { return FindNode(key, root, out); }
  // The same over the direct children only.
  bool FindChild(const XCHAR* key, FBXNode* parent, FBXNode*& out, bool ignorecase = false);
  // The code recorded for the id, 0 when none.
  uint64_t GetObjectType(uint64_t id) const;
  int32_t GetApplication() const { return application; }
  uint64_t GetNodeCount() const { return nodecount; }

  // The skip list's test: whole keys, ASCII case folded, resuming at the entry that matched last.
  bool IsSkipped(const XSTRING& key);

  // ---- Value readers on a node's value text; false for a missing node or a number that does not
  // fit its type (the output is then untouched) ----
  static bool GetValueInt(FBXNode* node, int64_t& out);
  static bool GetValueFloat(FBXNode* node, float& out);
  // Three numbers separated by commas; missing ones read as 0.
  static bool GetValueVector(FBXNode* node, GRPVECTOR& out);
  static bool GetValueColor(FBXNode* node, GRPCOLOR& out);
  // The node's first 16 decimal values in file order; false without 16 of them or when one does not
  // fit a float.
  static bool GetValueMatrix(FBXNode* node, GRPMATRIX& out);
  // The value without its double quotes.
  static void GetValueText(FBXNode* node, XSTRING& out);

  // The channel code of a curve's connection or property name (GRPANIMATIONCHANNEL_*);
  // GRPFILE3DFBX_UNSUPPORTEDCHANNEL for a name it does not know.
  static uint32_t GetCurveChannel(const XSTRING& name);

private:
  // Reads the file of the path, or the open file given in its place, and builds.
  GRPOBJECT* ReadAndBuild(const XCHAR* path, XFILE* given);
  // The load after the text is in memory.
  GRPOBJECT* Build(const XCHAR* path);

  // ---- Parsing ----
  bool Parse();
  // Reads the lines of one block into the node; false when the block is skipped.
  bool ParseNode(FBXNode* node, int32_t depth);
  // Records the block's label under its id; false when its key is on the skip list (a skipped
  // material is still looked up in the material library).
  bool KeepBlock(FBXNode* node);
  // Skips the block whose header is the current line, nested blocks included, up to its closing line.
  void SkipBlock();
  // Reads an array's values from the lines after the current one up to its closing line; false, with
  // the parse failed, when the values do not match the count or do not fit.
  bool ReadFloatArray(int64_t count, std::vector<double>& values);
  bool ReadIntegerArray(int64_t count, std::vector<int64_t>& values);
  template <class T> bool ReadArray(int64_t count, std::vector<T>& values);
  // Moves to the line holding the array's closing brace; false when the file ends first.
  bool SkipToClosingLine();
  FBXNode* CreateFBXNode();
  FBXData* CreateFBXData();
  // Marks the parse failed with one trace line; false.
  bool Fail(const XCHAR* reason);

  bool LoadHeader();
  bool LoadObjectNames();
  bool LoadConnections();

  // ---- Building ----
  GRPOBJECT* BuildObject();
  bool LoadGlobalSettings();
  bool LoadObjects();
  bool LoadModel(uint64_t id, FBXNode* node);
  bool LoadModelNode(uint64_t id, FBXNode* node, GRPNODE* engine);
  bool LoadModelObject(uint64_t id, FBXNode* node, const XSTRING& subtype);
  bool FinishObject(GRPOBJECT* target);
  // Moves the progress on and publishes it; false, with the load failed, once an observer deleted the
  // object or the scene then: the loop that steps stops.
  bool StepProgress();
  // The finish stops where the object or the scene went: the load failed, one trace line; false.
  bool StopFinish();
  // Adds the deformer, and the clusters, poses, channels and shapes it owns, to the set.
  static void Account(std::unordered_set<const void*>& accounted, GRPDEFORMER* deformer);

  // ---- Geometry ----
  bool LoadGeometryNode(uint64_t id, FBXNode* node);
  bool LoadMorpherShapeNode(uint64_t id, FBXNode* node);

  // ---- Materials, textures, cameras and lights ----
  bool LoadMaterial(uint64_t id, FBXNode* node);
  bool LoadTexture(uint64_t id, FBXNode* node);
  bool LoadNodeAttribute(uint64_t id, FBXNode* node);
  bool LoadNodeAttributeCamera(uint64_t id, FBXNode* node);
  bool LoadNodeAttributeLight(uint64_t id, FBXNode* node);
  // The first existing file of the texture's search places, every one inside the resource folders.
  bool FindTextureFile(const XSTRING& written, XSTRING& found);

  // ---- Animation ----
  bool LoadAnimationStackNode(uint64_t id, FBXNode* node);
  bool LoadAnimationLayerNode(uint64_t id, FBXNode* node);
  bool LoadAnimationNode(uint64_t id, FBXNode* node);
  bool LoadAnimationCurve(uint64_t id, FBXNode* node);

  // ---- Deformers and poses ----
  bool LoadSkinDeformer(uint64_t id, FBXNode* node);
  bool LoadSkinCluster(uint64_t id, FBXNode* node);
  bool LoadSkinPose(uint64_t id, FBXNode* node);
  bool LoadDeformer(uint64_t id, FBXNode* node);
  bool LoadSubdeformer(uint64_t id, FBXNode* node);
  bool LoadNodeAttributeLimb(uint64_t id, FBXNode* node);

  // ---- Connections ----
  bool ApplyObjectConnection(uint64_t child, uint64_t parent);
  bool ApplyPropertyConnection(uint64_t child, uint64_t parent, const XSTRING& property);
  bool ApplyModelRule(uint64_t child, uint64_t parent);
  bool ApplyElementRule(uint64_t child, uint64_t parent);
  void ApplyLimbRule(uint64_t child, uint64_t parent);
  bool ApplyAnimationNodeRule(uint64_t child, uint64_t parent, const XSTRING& property);
  bool ApplyCurveRule(uint64_t child, uint64_t parent, const XSTRING& property);
  // The engine node made for a model id by its type; null for other types.
  GRPNODE* GetModelNode(uint64_t id);
  const XSTRING* GetObjectLabel(uint64_t id) const;
  const XSTRING* GetParsedLabel(uint64_t id) const;
  // Gives the element the deformer unless the deformer already has an element.
  void AttachDeformer(GRPELEMENT* element, GRPDEFORMER* deformer);

  // Deletes what the reader made that neither the object, an owner in the object, nor the library
  // holds, and forgets every map.
  void DeleteUnowned();

  struct CONNECTION
  {
    uint64_t child;
    uint64_t parent;
    const XSTRING* property;
  };

  // Settings of the file.
  float unitscalefactor;
  float originalunitscalefactor;
  int64_t timemode;
  int64_t timeprotocol;
  bool timeset;
  XSTRING defaultcamera;
  int32_t application;

  // The text and the parse.
  std::unique_ptr<FFILETXT> file;
  int32_t lineindex;
  int32_t linecount;
  int32_t phase;
  // The load failed and one trace line said why (a parse error, or an object or scene that went): the
  // parse stops, and the build says nothing more.
  bool failed;
  FBXNode* root;
  FBXNode* connectionsnode;
  FBXNode* objectsnode;
  std::vector<XSTRING> skiplist;
  size_t lastskip;

  // The record pools: blocks of 256, 1024, 4096, then POOLSIZE records, handed out in order and kept
  // for the reader's next load.
  std::vector<std::unique_ptr<FBXNode[]>> nodeblocks;
  std::vector<std::unique_ptr<FBXData[]>> datablocks;
  uint64_t nodecount;
  uint64_t datacount;

  // Ids of the parse.
  std::unordered_map<uint64_t, const XSTRING*> parsedlabels;
  std::unordered_map<uint64_t, const XSTRING*> objectlabels;
  std::unordered_map<uint64_t, uint64_t> objecttypes;
  std::vector<CONNECTION> objectconnections;
  std::vector<CONNECTION> propertyconnections;
  // The most recent parent of each child of an object-to-object connection.
  std::unordered_map<uint64_t, uint64_t> objectparents;

  // The target object's parts by name, through which the build lists what it makes.
  GRPFILE3DFBXINDEX targetindex;

  // What the build made, by id.
  FBXIDMAP<GRPELEMENT> elements;
  FBXIDMAP<GRPMATERIAL> materials;
  FBXIDMAP<GRPTEXTURE> textures;
  std::unordered_map<uint64_t, uint64_t> attributeowners;
  FBXIDMAP<GRPCAMERA> modelcameras;
  FBXIDMAP<GRPCAMERA> cameraattributes;
  FBXIDMAP<GRPLIGHT> modellights;
  FBXIDMAP<GRPLIGHT> lightattributes;
  FBXIDMAP<GRPNODE> nullnodes;
  FBXIDMAP<GRPNODE> meshnodes;
  FBXIDMAP<GRPNODE> rootnodes;
  FBXIDMAP<GRPDEFORMER> morphdeformers;
  FBXIDMAP<GRPSUBDEFORMER> morphchannels;
  FBXIDMAP<GRPSUBDEFORMERSHAPE> morphshapes;
  FBXIDMAP<GRPSKINLIMB> modellimbs;
  FBXIDMAP<GRPSKINLIMB> limbattributes;
  FBXIDMAP<GRPSKINCLUSTER> clusters;
  FBXIDMAP<GRPSKINPOSE> poses;
  FBXIDMAP<GRPLOADEDSKIN> skins;
  FBXIDMAP<GRPANIMATIONSTACK> stacks;
  FBXIDMAP<GRPANIMATIONLAYER> layers;
  FBXIDMAP<GRPANIMATIONCURVE> curves;
  FBXIDMAP<GRPANIMATIONNODE> animationnodes;

  // Objects handed to an owner during the links (a cluster to its skin, a layer to its stack, a
  // curve to its layer...), so that none is handed twice and none is deleted by the reader as well.
  std::unordered_set<const void*> taken;
  // Deformers and channels of the object that ids of this file stand for: never the reader's to
  // delete; and the file's own objects they replaced in the maps, still the reader's.
  std::unordered_set<const void*> adopted;
  std::vector<GRPDEFORMER*> discardeddeformers;
  std::vector<GRPSUBDEFORMER*> discardedchannels;
  // The elements the object lists as its finish begins, with their deformers and what those own: the
  // object's, which an observer of the finish may delete, so that the clean-up never reads them.
  std::unordered_set<const void*> finished;
  // The stack the object's animation control took.
  GRPANIMATIONSTACK* controlstack;

  // Progress of the build.
  uint32_t objectsdone;
  uint32_t connectionsdone;
};
