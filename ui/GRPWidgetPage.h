// One user-interface document: a tree of widgets under a root widget, the style sheets that style
// them (the built-in sheet first), the style parser, the widget factory and the input devices whose
// first cursor it tracks. It passes its widgets' notifications on to its own observers.
//
// Ownership: the page owns every widget it made (CreateWidget) or was given (AttachWidget), linked
// into its tree or not, moved into another page's tree or not: deleting the page deletes them, after
// its tree and before the sheets, the parser and the word meshes they use. Nothing a page made outlives
// it; a widget may be deleted before its page (its parent and the page then forget it), never after. A
// page whose root was deleted has no root: it finds, updates and draws nothing, and still deletes the
// widgets it has left.
#pragma once

#include "GRPObserver.h"
#include "GRPSubject.h"
#include "GRPWidgetWordMeshes.h"
#include "XString.h"
#include "XVector.h"

#include <vector>

class GRPSCENE;
class GRPSCREEN;
class GRPSTYLESHEET;
class GRPWIDGET;
class GRPWIDGETFACTORY;
class GRPWIDGETPASS;
class GRPWIDGETSTYLEPARSER;
class INPDEVICE;

class GRPWIDGETPAGE : public GRPOBSERVER, public GRPSUBJECT
{
public:
  // Widgets of a page that may exist at once, its elements' and their words': a page or a text that
  // would make more is cut there (what comes before the cut is loaded and drawn). A widget deleted,
  // the word of a text that changed, gives its place back.
  static constexpr uint32_t MAXWIDGETS = 4096;

  // The built-in sheet, parsed, as the first sheet; the name is the page's file, relative to the
  // graphics folder.
  explicit GRPWIDGETPAGE(const XCHAR* name);
  // Leaves its pass and tells its observers (GRPMSG_DESTROYED) while whole, then deletes the widget tree
  // and every other widget the page made, each taken off the page's list as it goes (an observer told of
  // a widget's end may delete others, which leave it too, or make more, which go too), then the sheets,
  // the factory and the parser; the devices are not the page's.
  ~GRPWIDGETPAGE() override;

  int32_t GetSubjectType() override { return GRPSUBJECTTYPE_WIDGET; }
  void Clean() override;
  // Code 2 counts the widget out, and the root out of the page; any other code from a widget goes to the
  // page's observers with the widget as subject. False for a subject that is not a widget.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;
  // Reads the page and builds the widget tree; false, traced, when it cannot.
  virtual bool Load() = 0;
  // A widget of the tag with its names, classes, style attribute and text, styled by the page's
  // sheets and with a node of the page's scene; null past MAXWIDGETS or without memory. The page owns
  // it (see above); the caller links it into a tree.
  virtual GRPWIDGET* CreateWidget(const XCHAR* tag, const XCHAR* name, const XCHAR* classes,
                                  const XCHAR* style, const XCHAR* text);

  // The page takes the device's first cursor and buttons every frame; not owned: the device outlives
  // every ProcessInput of the page (the input manager's devices live until the program ends).
  bool AddInputDevice(INPDEVICE* device);
  // The page owns the sheet from then on; false for null, and (the caller keeps it) without memory.
  bool AddStyleSheet(GRPSTYLESHEET* sheet);
  // Parses the text into the last sheet (made when there is none).
  bool AddStyle(const XSTRING& text);
  // The widget belongs to the page, which observes it, counts it and deletes it with itself unless it
  // is deleted first; false for null, and (the caller keeps it) when the page cannot observe it.
  bool AttachWidget(GRPWIDGET* widget);
  // Collects the rules of the page's sheets that may apply to the widget, once. True.
  bool CollectStyles(GRPWIDGET* widget);
  // The first widget of that exact name, depth first from the root; null before loading or when none.
  GRPWIDGET* FindWidget(const XCHAR* name);
  // Hover and active states for the widgets under each device's first cursor, from the root inward. An
  // observer told that a widget became active (or a device's update) may delete, move or re-list any
  // widget, the page, its pass or its scene: a widget that goes, of any page, ends the frame's input
  // (those not told yet are told at the next frame), one moved out of the page's tree is not told by
  // it, and the page, its pass and its screen are asked for again for each device. True.
  bool ProcessInput();
  // The widget goes: the page no longer counts it, watches it or deletes it (a widget's destructor
  // calls it first, so that an observer that deletes the page meanwhile does not delete the widget
  // again).
  void Forget(GRPWIDGET* widget);

  // The scene its pass is in now, which the pass forgets at the scene's End, and that scene's screen;
  // null without a pass or a scene. Its widgets make their nodes there (GRPWIDGET::GetScene).
  GRPSCENE* GetScene() const;
  GRPSCREEN* GetScreen() const;
  GRPWIDGET* GetRoot() const { return root; }
  GRPWIDGETSTYLEPARSER* GetParser() const { return parser; }
  XVECTOR<GRPSTYLESHEET*>& GetStyleSheets() { return sheets; }
  GRPWIDGETPASS* GetPass() const { return pass; }
  // The pass that holds the page (lists it, draws it and deletes it with itself). Set to another pass,
  // the page leaves the one it had, so that it is held once and never names a pass that does not hold
  // it; null leaves it to whoever deletes it. False, traced, with the page where it was, when the new
  // pass cannot list it (no memory).
  bool SetPass(GRPWIDGETPASS* value);
  const XSTRING& GetPageName() const { return pagename; }
  // The widgets of the page that exist now.
  uint32_t GetWidgetCount() const { return widgetcount; }
  // The glyph meshes its words show.
  GRPWIDGETWORDMESHES& GetWordMeshes() { return wordmeshes; }

protected:
  // The widgets whose boxes hold the point, from the root inward.
  std::vector<GRPWIDGET*> WidgetsAt(float x, float y) const;
  // The page owns the root and the tree under it.
  void SetRoot(GRPWIDGET* widget) { root = widget; }

private:
  GRPWIDGETSTYLEPARSER* parser;
  GRPWIDGETFACTORY* factory;
  GRPWIDGET* root;
  XVECTOR<GRPSTYLESHEET*> sheets;
  GRPWIDGETPASS* pass;
  XSTRING pagename;
  XVECTOR<INPDEVICE*> devices;
  // The page's widgets are the subjects it observes (GRPOBSERVER::GetSubjects): a widget that goes
  // leaves that list, and the count.
  uint32_t widgetcount;
  bool limitreported;
  GRPWIDGETWORDMESHES wordmeshes;
};
