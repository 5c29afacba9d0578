// What a 3D scene file loads into and what a scene draws: a group of nodes, drawable elements, cameras
// and lights that the object owns, with the animation control that plays the group's stacks and, for a
// character, the animation logic that chooses them.
#pragma once

#include "GRPBB.h"
#include "GRPObserver.h"
#include "GRPSubject.h"
#include "GRPVector.h"
#include "XVector.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

class GRPANIMATIONCONTROL;
class GRPCAMERA;
class GRPELEMENT;
class GRPLIGHT;
class GRPMATERIAL;
class GRPMATRIX;
class GRPNODE;
class GRPPASS;
class GRPSCENE;
class GRPSHADERPROGRAM;
class GRPTEXTELEMENT;

namespace AI
{
class LOGIC;
}

class GRPOBJECT : public GRPOBSERVER, public GRPSUBJECT
{
public:
  // Empty lists and a new animation control of its own.
  GRPOBJECT();
  // Publishes GRPMSG_DESTROYED, then deletes every element, camera, light and node it lists once, the
  // animation control and the logic; never a pass. An observer of a part's end may delete any other
  // part first: that part is not deleted again.
  ~GRPOBJECT() override;

  // ---- Parts (the add operations answer whether the list took the item) ----
  // Observes the element, then appends it.
  bool AddElement(GRPELEMENT* element);
  bool Add(GRPELEMENT* element) { return AddElement(element); }
  // Observes the node, so that a node deleted elsewhere leaves the list, then appends it; the object
  // deletes the nodes still listed when it goes.
  bool AddNode(GRPNODE* node);
  // Observes the camera's up node when it has one and the camera, then appends it; false for null.
  bool AddCamera(GRPCAMERA* camera);
  // Observes the light's up and target nodes when it has them and the light, then appends it; false
  // for null.
  bool AddLight(GRPLIGHT* light);
  // A new node of the object's own, its local matrix computed, watched so that its deletion elsewhere
  // takes it off the list; null when it cannot be listed.
  GRPNODE* CreateNode();
  GRPLIGHT* CreateLight();
  GRPCAMERA* CreateCamera();
  // Lists a pass a scene description attached to the object and watches it, so that a pass deleted
  // first (the pass manager owns it) leaves the list; the object never deletes it. False for null or
  // without memory.
  bool AddPass(GRPPASS* pass);
  // Lists a text element made from a locator; it is deleted through the element list, where its
  // element part stands too. The object watches it, so that a text deleted elsewhere leaves the list.
  bool AddText(GRPTEXTELEMENT* text);
  bool Add(GRPTEXTELEMENT* text) { return AddText(text); }

  // ---- Finders: exact names, the last match wins, null when none ----
  GRPNODE* FindNode(const XCHAR* name);
  GRPCAMERA* FindCamera(const XCHAR* name);
  GRPLIGHT* FindLight(const XCHAR* name);
  GRPELEMENT* FindElement(const XCHAR* name);
  // The element whose node has the name; elements without a node are skipped.
  GRPELEMENT* FindElementByNodeName(const XCHAR* name);
  GRPTEXTELEMENT* FindText(const XCHAR* name);

  // ---- Accessors ----
  // The root node; null once it was deleted.
  GRPNODE* GetNode() const { return node; }
  // The root node, not owned (unless the object lists it as one of its nodes). The object watches it,
  // so that a root deleted first, by anyone, is forgotten and what uses it goes on without it. A node
  // that cannot be watched (no memory) is not taken: the root stays as it was.
  virtual void SetNode(GRPNODE* value);
  XVECTOR<GRPNODE*>* GetNodes() { return &nodes; }
  XVECTOR<GRPELEMENT*>* GetElements() { return &elements; }
  XVECTOR<GRPLIGHT*>* GetLights() { return &lights; }
  XVECTOR<GRPCAMERA*>* GetCameras() { return &cameras; }
  XVECTOR<GRPPASS*>* GetPasses() { return &passes; }
  XVECTOR<GRPTEXTELEMENT*>* GetTexts() { return &texts; }
  GRPANIMATIONCONTROL* GetAnimationControl() const { return animationcontrol; }
  // Deletes the current control and keeps the new one, whose owner becomes this object.
  void SetAnimationControl(GRPANIMATIONCONTROL* control);
  // The character's animation logic; null for objects without one. The game updates it each frame.
  AI::LOGIC* GetLogic() const { return logic; }
  // Keeps the logic, which the object then owns; whoever replaces a logic deletes the old one.
  void SetLogic(AI::LOGIC* value) { logic = value; }
  // The camera at the current index; null when the index is outside the list.
  GRPCAMERA* GetCurrentCamera() const;
  void SetCurrentCamera(int32_t index) { currentcamera = index; }
  GRPBB* GetBoundingBox() { return &boundingbox; }
  // The up direction the scene files give, (0, 0, 0) until one sets it; new model cameras copy it.
  GRPVECTOR* GetUpVector() { return &upvector; }

  // ---- The whole object ----
  GRPSHADERPROGRAM* GetProgram() const { return program; }
  // Keeps the program and, when not null, sets it on every element. Each publishes the change, and an
  // observer may delete the object or any element, or take one off the list: the elements still
  // listed get the program, and nothing more is done once the object went.
  void SetProgram(GRPSHADERPROGRAM* value);
  GRPMATERIAL* GetMaterial() const { return material; }
  // Keeps the material and sets it on the root node and on the node of every element.
  void SetMaterial(GRPMATERIAL* value);
  void SetRenderMode(int32_t mode);
  void SetVisible(bool on);
  // Gives every element the identifier; the object's own stays.
  void SetGUID(uint64_t value) override;

  // Draws every element whose program is the GL program bound now, through its drawable Draw, with
  // the view matrix given and the projection of the scene's main pass. False when the scene has no
  // main pass or as soon as one Draw fails. An element's draw publishes nothing.
  virtual bool DrawElements(GRPMATRIX* view, GRPSCENE* scene);

  // ---- Animation ----
  // Binds every unbound animation node that has curves and a target identifier to the first node,
  // library material, light or camera of its target name; reports targets not found. True. A bound
  // target deleted later, by anyone, unbinds itself from its nodes: the animation plays on without it.
  bool LinkAnimations();
  // Every layer active and looping, every stack reset and played, then the control started and its
  // timer reset. What a reset's default values reach may delete the object or its control: the start
  // then stops there.
  void StartAnimations();

  // Replaces all elements by one element whose mesh holds their geometry (each baked with its node's
  // position), on the first element's node, watched by the old elements' observers that are still
  // there once those went; the old elements and their other nodes are deleted. False, with every
  // element kept, when an element lacks a node or mesh, there is no geometry, the vertices exceed
  // 16-bit indices, an element refuses to bake or memory runs out. An observer of an old part's end may
  // delete itself, another observer, another old part, the first node, the merged element or the
  // object: the merge passes over what went, and answers false, touching nothing more, once the merged
  // element or the object went.
  bool MergeElements();

  // ---- Texts on locator nodes ----
  // A text element on the locator (a new node of the object for null) from the node's user
  // properties: "Font" (".ttf" appended; the font manager's default name without it), "UserValue" the
  // text, shown as it stands, "UserMask" the print format of animated values (a mask that is not one
  // floating conversion is refused and the default kept), "Align" (2 without it), "Material" a
  // library material for the node. Laid out at once, listed with the texts and the elements, and
  // linked to the node's animated values. Null for an empty "UserMask" and for a font the font manager
  // does not hold (with a trace line).
  GRPTEXTELEMENT* CreateTextFromLocator(GRPNODE* locator);
  // A text for every node with user properties that has no text of its name yet; false as soon as
  // one cannot be made.
  bool CreateTextsFromLocators();

  // Destruction of a node, camera or light takes it off the lists (and forgets it as the root), that of
  // a pass off the pass list; removal or destruction of an element takes it off the element list. True.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;
  int32_t GetSubjectType() override;
  // Logic, control, node, program and material null; current camera 0.
  void Clean() override;

private:
  // Appends the item, the list growing by half its size when full: a scene file lists tens of
  // thousands of nodes and elements, and fixed steps would copy the list over and over.
  template <class T> static bool Append(XVECTOR<T*>& list, T* item);
  // Removes every entry that is the pointer; nothing for null.
  template <class T> static void RemoveAll(XVECTOR<T*>& list, T* item);
  // Deletes each part once, passing over one deleted meanwhile (by an observer of another's end); false,
  // touching nothing more, once an observer deleted the object.
  bool DeleteParts(const std::vector<GRPSUBJECT*>& parts);

  AI::LOGIC* logic;
  GRPANIMATIONCONTROL* animationcontrol;
  GRPNODE* node;
  XVECTOR<GRPNODE*> nodes;
  XVECTOR<GRPELEMENT*> elements;
  XVECTOR<GRPLIGHT*> lights;
  XVECTOR<GRPCAMERA*> cameras;
  int32_t currentcamera;
  GRPSHADERPROGRAM* program;
  GRPMATERIAL* material;
  GRPBB boundingbox;
  XVECTOR<GRPPASS*> passes;
  XVECTOR<GRPTEXTELEMENT*> texts;
  GRPVECTOR upvector;
  // While the object deletes parts itself (DeleteParts), those whose end it heard meanwhile.
  std::unordered_set<const GRPSUBJECT*>* departed = nullptr;
};
