// The top of the frame: clears the framebuffer and has every scene it holds draw itself, in list order,
// optionally through a full-screen post-processing step that alternates between two render targets,
// "Ping" and "Pong". It also bounds the lifetime of the rendering singletons. Main thread only.
//
// Its walks over the scenes (a frame, Ini, ResetScenes, End, its deletion) call each scene without
// keeping a place in the list: whatever a scene reaches may delete, end or add a scene, or delete the
// renderer. A scene that went is not called again (it leaves the list as it goes), one added waits for
// the next walk, and the walk stops once the renderer went.
#pragma once

#include "GRPColor.h"
#include "GRPWatchable.h"
#include "XVector.h"

#include <cstdint>

class GRPCONTEXT;
class GRPOBJECT;
class GRPRENDERTARGET;
class GRPSCENE;
class GRPSCREEN;

// Colour, depth and stencil.
constexpr uint32_t GRPRENDERER_CLEARMASK = 0x4500;

class GRPRENDERER : public GRPWATCHABLE
{
public:
  // Makes the object builder and the shader library; keeps the screen and the context, which stay
  // their owner's. Post-processing is chosen here, once.
  GRPRENDERER(GRPSCREEN* screen, GRPCONTEXT* context, bool postprocessing);
  // Deletes the post-processing parts, the scenes (each once, as many as it listed), then the material
  // library, the shader library, the pass manager and the object builder.
  ~GRPRENDERER();
  GRPRENDERER(const GRPRENDERER&) = delete;
  GRPRENDERER& operator=(const GRPRENDERER&) = delete;

  // Appends the scene, which the renderer then owns, and links the scene to it; nothing for null. A scene
  // is held by one renderer, and may be deleted by others: it leaves the list as it goes.
  void AddScene(GRPSCENE* scene);
  // Takes every entry of the scene off the list; a scene's destructor calls it.
  void ForgetScene(GRPSCENE* scene);
  // Null for an index outside the list.
  GRPSCENE* GetScene(uint32_t index) const;
  XVECTOR<GRPSCENE*>* GetScenes() { return &scenes; }

  // Once the GL context is current and the scenes are added: the texture formats, the built-in programs,
  // every scene's set-up (main pass, viewport, default camera), the post-processing targets, then the
  // clear colour (0.1, 0.1, 0.1, 1), mask 0x4500 and one clear. False at the first scene or
  // post-processing step that fails, and once the renderer went; a scene that went is passed over.
  bool Ini();
  // One frame: statistics, nothing while the context is lost, the clear, every scene in order, and the
  // post-processing step when it is on.
  void Render();
  // Every scene's Reset, in order; when the application starts running.
  void ResetScenes();
  // Deletes the post-processing targets and object, then ends every scene in order.
  void End();

  // Takes effect on the GL at once.
  void SetClearColor(GRPCOLOR colour);
  const GRPCOLOR& GetClearColor() const { return clearcolor; }
  void SetClearMask(uint32_t mask) { clearmask = mask; }
  uint32_t GetClearMask() const { return clearmask; }
  // Clears whatever framebuffer is bound with the stored mask.
  void Clear();

  GRPSCREEN* GetScreen() const { return screen; }
  GRPCONTEXT* GetContext() const { return context; }
  // The full-screen plane's object; null unless post-processing is set up.
  GRPOBJECT* GetPostProcessingObject() const { return postobject; }

private:
  void Clean();
  // The two targets, their textures and materials, and the full-screen plane; false when a target or
  // its texture cannot be made.
  bool IniPostProcessing();
  // Shows the image of the previous frame on the window through the full-screen plane.
  void PostProcess();
  // Deletes what IniPostProcessing made; safe to call again.
  void ReleasePostProcessing();

  uint32_t clearmask;
  GRPSCREEN* screen;
  GRPCONTEXT* context;
  GRPCOLOR clearcolor;
  bool postprocessing;
  bool toggle;
  GRPRENDERTARGET* ping;
  GRPRENDERTARGET* pong;
  GRPOBJECT* postobject;
  XVECTOR<GRPSCENE*> scenes;
};
