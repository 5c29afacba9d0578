// A text console drawn with the engine's own geometry: every printed line becomes a text element in a
// scene of the console's own, coloured by line, laid out top-down in a rectangle of the screen, over
// an optional background plane, and scrolled by notifications. Printing only queues lines under the
// console's lock, so any thread may print; the lines become geometry when the render thread calls
// Update, and are deleted on that thread too (Clear, a screen resize, the console's end).
//
// The console watches its lines and its background: one deleted by anyone leaves its list and the
// scene's passes. Its publications (a print's GRPMSG_ATTACHED, a line's end or new mesh) are made with
// none of its locks held, so that an observer may delete the console, a line or the scene; what was
// calling out then stops, touching nothing of the console.
#pragma once

#include "GRPBB.h"
#include "GRPColor.h"
#include "GRPObject.h"
#include "XConsole.h"
#include "XMap.h"
#include "XObserver.h"
#include "XString.h"
#include "XVector.h"

#include <cstdint>

class GRPELEMENT;
class GRPFONT;
class GRPMATERIAL;
class GRPNODE;
class GRPSCENE;
class GRPSCREEN;
class GRPSHADERPROGRAM;
class GRPTEXTELEMENT;
class XMUTEX;

// Ini flags.
constexpr int32_t GRPCONSOLE_NEWSCENE = 1;
constexpr int32_t GRPCONSOLE_LOADFONT = 4;
constexpr int32_t GRPCONSOLE_BACKGROUND = 8;
constexpr int32_t GRPCONSOLE_KEEPVIEW = 16;

// Scrolling notifications.
constexpr int32_t GRPCONSOLE_SCROLLUP = 47;
constexpr int32_t GRPCONSOLE_SCROLLDOWN = 48;
constexpr int32_t GRPCONSOLE_SCROLLTOTOP = 49;
constexpr int32_t GRPCONSOLE_SCROLLTOEND = 50;

class GRPCONSOLE : public XCONSOLE, public GRPOBJECT, public XOBSERVER
{
public:
  // One printed line waiting for the render thread.
  class PRINTABLE
  {
  public:
    PRINTABLE(const XCHAR* text, const GRPCOLOR& color, float scale, GRPFONT* font);
    GRPCOLOR color;
    float scale;
    GRPFONT* font;
    XSTRING text;
  };

  // A scene or a screen given here is used; the console makes what is missing in Ini. A scene given
  // before Ini is watched from then on: one that goes first is forgotten.
  //
  // The scene, given or its own, lists the console among its objects from Ini on, and its End deletes
  // them: a scene that ends or is deleted first (a renderer the console joined takes its own scene
  // over) deletes the console, which lets go of the scene when the scene announces it. The screen must
  // outlive the console and its own scene, which sizes its viewports on it. Both are fixed from Ini on:
  // the nodes and lines the console made are the scene's, and it hears the screen's resizes.
  GRPCONSOLE();
  explicit GRPCONSOLE(GRPSCENE* scene);
  explicit GRPCONSOLE(GRPSCREEN* screen);
  GRPCONSOLE(GRPSCENE* scene, GRPSCREEN* screen);
  // Leaves the screen's resize event, deletes the lines (with their nodes) and the pending records, the
  // background (with its node), the level colours and, when it made them, its scene; the materials stay
  // with the library.
  ~GRPCONSOLE() override;

  // Needs a screen. Loads "arial.ttf" of the fonts folder as the font "Console" (GRPCONSOLE_LOADFONT, or
  // without a font), makes its own scene (GRPCONSOLE_NEWSCENE, or without one) with a blending pass and
  // an orthographic view along -z (unless GRPCONSOLE_KEEPVIEW), the background plane
  // (GRPCONSOLE_BACKGROUND), and fills the whole screen. False, not
  // ready, when something of it cannot be made. Once: a console that took up its scene refuses a second
  // Ini (false, traced).
  bool Ini(int32_t flags);

  // Queues the text in the current colour, split at the console's width into lines, then publishes
  // GRPMSG_ATTACHED (on the printing thread, without the lock); any thread. False before Ini.
  bool Print(const XCHAR* text) override;
  bool PrintWithLevel(uint32_t level, const XCHAR* text);
  bool PrintColor(const GRPCOLOR& color, const XCHAR* text);
  // A line of the text now (render thread), as it stands.
  bool AddLine(const XCHAR* text);
  // Adds to the last line: a backspace deletes its last character; other text is appended and what
  // does not fit goes on a new line.
  void Append(const XCHAR* text);
  // Render thread: lays the lines out when scrolled, and turns the queued records into lines.
  bool Update();
  // Deletes every pending record and line (oldest first; an observer told of a line's end may delete
  // another or the console, which stops the clear) and starts again at the top. True.
  bool Clear() override;
  // The whole screen; true.
  bool Maximize() override;

  void SetColor(const GRPCOLOR& value) { color = value; }
  const GRPCOLOR& GetColor() const { return color; }
  void SetFont(GRPFONT* value) { font = value; }
  GRPFONT* GetFont() const { return font; }
  // The screen Ini takes up; refused (false, traced) once the console took up its scene.
  bool SetScreen(GRPSCREEN* value);
  // The scene Ini takes up, watched from now on instead of the one given before; refused (false,
  // traced) once the console took up its scene, and when the scene cannot be watched (no memory).
  bool SetScene(GRPSCENE* value);
  GRPSCENE* GetScene() const { return scene; }
  void SetTextProgram(GRPSHADERPROGRAM* value) { textprogram = value; }
  // The console's rectangle in fractions 0 to 1 of the screen; a rectangle whose minimum corner passes
  // its maximum changes nothing.
  void SetRect(float x0, float y0, float x1, float y1);
  void SetRect(const GRPBB* rect);
  void SetViewport(float x, float y, float w, float h);
  void SetBackgroundMaterial(GRPMATERIAL* material);
  bool CreateBackground();
  // Adopts the first element of the object as a line: the element and its node leave the object's lists
  // and are the console's, deleted with the line.
  bool AddObject(GRPOBJECT* object);

  // Lines, oldest first.
  XVECTOR<GRPELEMENT*>& GetLines() { return lines; }
  uint32_t GetPendingCount();
  GRPMATERIAL* GetLineMaterial(const GRPCOLOR& value);
  uint32_t GetMaterialCount() const { return materials.GetSize(); }
  const GRPCOLOR* GetLevelColor(uint32_t level) const { return levelcolors.Get(level); }
  int32_t GetFirstLine() const { return firstline; }
  int32_t GetVisibleLines() const { return visiblelines; }
  float GetLineHeight() const { return lineheight; }
  bool IsReady() const { return ready; }

  // A scene other than its own that was attached: the console's scene joins that scene's renderer.
  // GRPMSG_DESTROYED from its scene: the scene ends and deletes the console next, as one of its
  // objects; the console lets go of it. From a line or the background: it leaves its list and the
  // scene's passes. Codes 47 to 50 scroll.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;
  int32_t GetSubjectType() override;
  void Clean() override;
  // The screen's resize: the rectangle again, and the lines are deleted as Clear deletes them.
  void HandleEvent(XEVENT* event) override;

  void ScrollUp() { firstline--; }
  void ScrollDown() { firstline++; }
  void ScrollToTop() { firstline = 0; }
  void ScrollToEnd();

private:
  void IniLevelColors();
  void LayoutLines();
  // Drops the pending records and deletes the lines; false once a line's end deleted the console.
  bool RemoveLines();
  // Takes each element of the list out of the scene's passes and the list, and deletes it with its
  // node; false once an end it announced deleted the console.
  bool DeleteAll(XVECTOR<GRPELEMENT*>& list);
  void DeleteLine(GRPELEMENT* line);
  // Takes the subject (half destroyed) out of the list and the scene's passes; false when not listed.
  bool Forget(XVECTOR<GRPELEMENT*>& list, GRPSUBJECT* subject);
  void OnScreenResize();
  // The text as lines of at most the console's width: the first queued, the rest printed again.
  bool Queue(const XCHAR* text);
  float GetAspectRatio() const;

  GRPSCENE* scene;
  GRPSCREEN* screen;
  GRPFONT* font;
  GRPNODE* backgroundnode;
  GRPELEMENT* background;
  GRPNODE* textnode;
  XVECTOR<GRPELEMENT*> lines;
  XVECTOR<GRPELEMENT*> decorations;
  XVECTOR<PRINTABLE*> pending;
  // One material per line colour, shared by its lines; the material library owns them.
  XMAP<GRPCOLOR, GRPMATERIAL*> materials;
  XMUTEX* mutex;
  GRPBB rect;
  GRPSHADERPROGRAM* textprogram;
  GRPMATERIAL* backgroundmaterial;
  XMAP<uint32_t, GRPCOLOR*> levelcolors;
  int32_t linesadded;
  int32_t laidoutline;
  int32_t firstline;
  int32_t endline;
  int32_t visiblelines;
  float lineheight;
  float halfwidth;
  GRPCOLOR color;
  float scale;
  bool ownsscene;
  bool autoscroll;
  bool ready;
  bool subscribed;
  // Ini listed the console in its scene: the scene and the screen stay as they are.
  bool takenup;
};
