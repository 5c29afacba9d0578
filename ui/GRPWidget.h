// One element of an HTML page as a drawable box: tag, classes, name and attributes, a parent and
// children, integer style properties with their units, a layout box, and up to seven drawn sections
// (border, outline, background, box shadow, content image, text, text shadow), each an element on a
// node of its own under the widget's node. A dirty word says what Update must restyle, lay out and
// rebuild. Main thread only.
//
// A change is the load done again on what it reaches. What a widget holds is of four kinds:
// - what it is given: its tag, classes, name, attributes, collected and inline rules, text, state, its
//   place in the tree, and the values whoever made it gives it before its rules (SetGivenProperty: the
//   root's screen, a holder's block display, a word's text flag; a first word takes its element's
//   indent). A change is a change of these;
// - what its styling gives it: its values and units, colours, materials, family, font style bits, the
//   sides, paddings, margins and base of its box, its texture mapping, where its node hangs and whether
//   it shows. ApplyStyles makes all of it anew from the given values and the rules, as the load does;
//   nothing an earlier styling gave stays. Its record (STYLED) is kept for one purpose: what a styling
//   changed against the last one asks for the work that follows it, so that nothing is redone that
//   would come out the same. The record holds everything the sections, the layout and the widgets below
//   read of the widget (its values, what it resolves, its colours and family, what it reads of its
//   parent and text owner), in parts by who reads them, so two stylings with the same record leave the
//   same page;
// - what is made from those: the words of its text (made anew when the text or its white space
//   changes, first among the children as on a loaded page), a word's glyphs (made anew when its font,
//   size or text is not the one they were made with, the only thing a word keeps of them), the holders
//   of its children (Regroup keeps them only when they are those a fresh grouping makes), its box's
//   layout and its sections;
// - what is kept for speed: the inherited values, colours and family it resolved, forgotten whenever a
//   value, colour, parent or page they were taken from changes, and the page's word meshes, found by
//   font, size and text.
// So a widget reached by a change is restyled, its words and holders made and its box laid out by the
// very functions the load uses, from what it is given and what its parent gives it: a changed page is
// the page loaded fresh in its changed form. What a restyle changed decides the work that follows
// (Restyled), by the part of the record it changed: a new geometry lays the widget out, and the widget
// that places it; a new look builds its sections again; what its children's own styling reads of it
// restyles them, each going on to its own children only when its record changed in turn; what it passes
// on (an inherited value, a colour, the family) reaches the widgets below that resolve it through it,
// down to those that have their own (PassOn), and each does the work that value asks of it
// (InheritedChanged: a table or a line laid out, a node shown or hidden, a word's glyphs or text made
// anew, a section built again) and notes the value in its record, as its own restyle would; a colour or
// the family found in another widget with the same values (a hover that gives a div the colour of the div
// around it) asks them for no work: they keep the one found anew, taken from the record of the widget
// that passes it on. A widget whose values in percent are of a size that changed is restyled (see
// Percentages). A colour, a visibility or a spacing changed at the top of a page restyles no widget below
// it and lays out only what reads it. A state is given as the rest is, with one shortcut: a state that
// comes back to the one the last styling applied before the next Update, when nothing else has asked for
// a restyle meanwhile (the hover a frame's drawing ends and its next input sets again), restyles nothing,
// since that styling is what the restyle would make.
//
// Percentages. A value in percent is taken of the size of a box, each of its own:
// - of the parent's width as its rules give it, its own or the one it takes from above (GetProperty):
//   width, left, the horizontal border spacing, the horizontal offsets of the box shadow and of the text
//   shadow, and the left and right paddings a table reads; of the parent's height likewise: height, top,
//   the vertical spacing and offsets, and the top and bottom paddings a table reads;
// - of the parent's base size (what its rules, its text or its image give it): the margins;
// - of the widget's own base size: the paddings of its box;
// - of the image's size: the position and size of the background.
// font-size, line-height, text-indent and border-radius read a percentage as that many pixels. Every
// percentage stops at the largest length, as the lengths it is of do (GRPWIDGETSTYLE::Percentage). A value
// in percent of the parent's width or height follows them whatever sizes the widget has of its own: a
// size of its own replaces its parent's for the widgets below it, not for its own values in percent. So
// what passes a new width or height on (PassOn) restyles each widget it reaches that has values in
// percent of it (FinishStyle notes which sizes they are of), also one with that size of its own, where
// the passing stops, and the restyle does what their new values ask (its record holds the parent's sizes
// they are of). A parent given another base restyles its children (their margins), and a restyle that
// gives the box another base takes its paddings again.
//
// Sections. Each section notes what it was built from (BuildSection): its shape, what its create routine
// reads (the box's size, sides and paddings, the texture mapping, the presence of a colour, a word's
// family, style, size and text), and its look, what its update routine reads (colours, materials,
// opacity). A section is built again whenever what it would be built from differs from that note
// (CheckSection): once the box has its size in the round (at the end of the widget's layout, when a
// table sized it, at the end of a build that laid nothing out but built a section), and when a restyle
// or a value passed on changed what it reads and no layout is to come. A colour passed on that is found
// in other values, where one was found before, changes only the looks that read it (CheckLook): a shape
// reads only whether a colour is found. A word's glyphs are checked before the layout that places it
// when one is to come, since they give it its size. A section cannot be left at a box
// or a colour of an earlier step of the round: the changes of one update reach a widget in any order,
// and an earlier step may have built it at a size or in a colour that a later one changes again (a
// restyle takes the box back to its base, which its table grows again; a move takes a colour away and
// the next move gives it back). Only a comparison with what the section was built from, made after the
// last step that can change it, draws it as the page loaded fresh draws it. The elements stand in one
// drawing order (box shadow, background, border, outline, content, text shadow, text) whatever order
// they were built in, and a word's glyphs take the colour the word resolves. A section's node outlives
// the elements built on it: each build gives the element and the node every part of the look
// (DressElement: colour, opacity, material, program, blending), whether the round gives one or not, and
// writes into nothing others share (the image's material, the shadow program, a font, a word's mesh).
//
// Layout. A widget is laid out after its children, from their laid-out sizes and its own state alone:
// - its box starts at its base size, what its rules, its text or its image give it (a size written to
//   the box from outside since the last layout is taken as the base), and grows to the sizes its
//   children grew to, unless its rules give that size;
// - its aligner then places the children and grows the box to hold them;
// - a table sizes its rows and cells: it takes them at the sizes their own layouts gave them and where
//   their rows placed them, measures its columns and rows once, grows itself once when they do not fit,
//   grows the rows and cells to them and places the cells of its grid; what that grows is not measured
//   again, so a table's columns only widen within one layout. A cell past its last column stays where
//   its row placed it, and a block cell the table grew before and no longer grows places its children
//   in its own box again;
// - growth stops at the largest size (properties 10 and 11), and nothing layout grows feeds back into
//   what it was grown from: percentages are of the sizes the rules give, and layout writes no property;
// - what it adds up (a box with its margins, borders and paddings, a place along a line, a row or a
//   column, a section's size and place) is held within the largest length, as the lengths it adds are
//   (GRPWIDGETBOX::Sum): no sum overflows, and each stays a whole number where its parts are. A place is
//   held on the box that places it; where a widget stands on the page is not: it is the sum of its
//   place and the places of the boxes around it, which its node adds up in floats from the outermost in,
//   so it may lie as many times the largest length away as it has nodes up to the page's, rounded as a
//   float rounds past 16,777,216 (a box clipped there clips within the 32-bit pixels).
// A change asks for the layout of the widgets whose state it changed; a widget whose laid-out size
// changed asks the widget that places it (its parent, or the table above a row) in turn, up to the
// first whose size stays, at the latest a box whose size nothing inside it can change. Since every
// layout is taken from the same state in the same order, a page changed after its load is laid out as
// the same page loaded fresh.
//
// Observers. An observer told of a widget's end or activation, or of the end or the program of a
// section's element or node, may delete, move or re-list any widget, the page, its pass or its scene at
// any moment of a deletion, a text change, a grouping, an update or the page's input: a deleted widget
// leaves its parent and its page before its children go (so neither deletes it again), and its section
// elements and nodes leave their maps before they go. Every walk over children, holders, section
// elements or nodes visits only what its list held when it began and still holds (GRPWALK, or the list
// read again at each step), a text's deletion only the words it had when it began, and each stops,
// touching nothing, once its widget went; a grouping that a widget's end cut short is asked for again at
// the next Update. Update, SetText, AddChild and Rebuild answer false when their own widget went.
//
// Why Update ends. It works in rounds of two walks over the widgets that have work: the first, from the
// top down, groups children anew where asked and restyles (a restyle reads the widgets above, restyled
// before it, and a new display takes its aligner in the same visit); the second, from the bottom up,
// builds each widget's sections and lays it out after its children. A restyle gives work to its own
// widget, to the widgets below it only when its record changed, which the same walk reaches later (and
// each of those goes on only when its own record changed; what it passes on gives each widget below
// that resolves it, or whose values in percent are of it, the work its value asks (for the latter a
// restyle, which the same walk reaches later), visiting each at most once and no further than those that
// have their own), and to the widget that places it (a layout, in the second walk). Sections give work to
// their own widget (a layout when they change its borders or a word's size, done in the same visit) and make
// the words of a new text, styled as they are linked (the words they replace, which go then, are passed by
// earlier in the visit: nothing is built that goes in the same visit). A layout gives work to its own widget
// and to the rows and cells of a table (sections, in the same visit) and to the widgets that place it (a
// layout, later in the same walk); it restyles nothing and asks nothing below it for a layout but the cells a
// row takes back to their own sizes, which the row's table sizes in the same walk. What carries over to the
// next round is what a walk asks of a widget it has passed: the grouping the words of a new text ask of their
// element, which restyles and lays out the children it moves, and those ask no grouping; and the grouping a
// new display asks of the container above it, likewise. So three rounds settle any change and a fourth finds
// nothing: each widget is restyled and laid out a bounded number of times per Update, whatever the rules, and
// MAXUPDATEROUNDS is never reached.
//
// Why an update's work does not grow with the depth of the tree. Each walk goes down only into the
// subtrees that hold work of its own kind (a widget tells its ancestors which kind it has), so work
// the other walk does, such as the restyle of new words, never draws a walk down again. The first walk
// visits each widget once a round. The second builds a widget's children at three steps: before its
// sections, after them (only what they asked for: the words of a new text or whose glyphs a new font
// makes anew, and the holders they went into), and after its layout (only the rows and cells a table
// sized, whose children it gives no work). So a widget is built once for the work it had, again when
// its parent's sections gave it work (then it is new, or it is the holder the new words of its element's
// text went into), and again for each table that sizes it; each later build goes no further down than
// the children it gives work to in turn. A row's or cell's table is the one above it. Only below what
// stands in a table's row place without being a row or a cell can a widget meet two of those: a table
// there has its rows sized by both tables, and another widget there groups its children, so that its
// holders are cells of the table that its text gives new words. A widget is built, and laid out, at
// most three times a round at any depth, and at most twice on a page where nothing but rows and cells
// stands in a table's row place (the tests and the page fuzz program count it). Reading an inherited property
// or colour costs the same at any depth too: each widget keeps what it resolved until a value above it
// changes.
#pragma once

#include "GRPDrawable.h"
#include "GRPObserver.h"
#include "GRPSubject.h"
#include "GRPWidgetBox.h"
#include "GRPWidgetStyleClass.h"
#include "GRPWidgetStyleParser.h"
#include "GRPWidgetStyleType.h"
#include "XDictionary.h"
#include "XMap.h"
#include "XString.h"
#include "XVector.h"

#include <array>
#include <bitset>
#include <vector>

class GRPCOLOR;
class GRPELEMENT;
class GRPFONT;
class GRPMATERIAL;
class GRPMESH;
class GRPNODE;
class GRPSCENE;
class GRPTEXTELEMENT;
class GRPWIDGETALIGNER;
class GRPWIDGETPAGE;

// The drawn parts of a widget; the section elements map keeps them in drawing order.
enum GRPWIDGETSECTION : uint32_t
{
  GRPWIDGETSECTION_BORDER = 0,
  GRPWIDGETSECTION_OUTLINE = 1,
  GRPWIDGETSECTION_BACKGROUND = 2,
  GRPWIDGETSECTION_BOXSHADOW = 3,
  GRPWIDGETSECTION_CONTENT = 4,
  GRPWIDGETSECTION_TEXT = 5,
  GRPWIDGETSECTION_TEXTSHADOW = 6,
};

// Bits of the dirty word. Every section routine clears its own bit on every path; the aligners clear
// the layout bit; Update runs until the word is clear.
enum GRPWIDGETDIRTY : uint32_t
{
  GRPWIDGETDIRTY_CREATEBORDER = 0x1,
  GRPWIDGETDIRTY_CREATEBACKGROUND = 0x2,
  GRPWIDGETDIRTY_CREATECONTENT = 0x4,
  GRPWIDGETDIRTY_CREATETEXT = 0x8,
  // Also: restyle the text children once they are made.
  GRPWIDGETDIRTY_CREATETEXTCHILDREN = 0x10,
  GRPWIDGETDIRTY_STYLE = 0x20,
  GRPWIDGETDIRTY_LAYOUT = 0x40,
  GRPWIDGETDIRTY_UPDATETEXT = 0x80,
  GRPWIDGETDIRTY_UPDATEBACKGROUND = 0x100,
  GRPWIDGETDIRTY_UPDATEBORDER = 0x200,
  GRPWIDGETDIRTY_UPDATECONTENT = 0x400,
  GRPWIDGETDIRTY_CREATEBOXSHADOW = 0x800,
  GRPWIDGETDIRTY_UPDATEBOXSHADOW = 0x1000,
  GRPWIDGETDIRTY_CREATETEXTSHADOW = 0x2000,
  GRPWIDGETDIRTY_UPDATETEXTSHADOW = 0x4000,
  GRPWIDGETDIRTY_CREATEOUTLINE = 0x8000,
  GRPWIDGETDIRTY_UPDATEOUTLINE = 0x10000,
  // What a resized box rebuilds: border, background, content and box shadow.
  GRPWIDGETDIRTY_RESIZED = 0x807,
};

// Notification codes of the widget layer.
enum GRPWIDGETMSG : int32_t
{
  GRPWIDGETMSG_ACTIVATED = 35, // a widget became active (sent to its own observers)
  GRPWIDGETMSG_HOVER = 40,     // the cursor is over the widget
  GRPWIDGETMSG_PRESSED = 41,   // a cursor button is down over the widget
};

class GRPWIDGET : public GRPDRAWABLE, public GRPSUBJECT, public GRPOBSERVER
{
public:
  // The tag of the widgets that show one word of text.
  static constexpr const XCHAR* ANONYMOUSTEXT = XT("anonymous_text");
  // Rounds of Update after which what is left is traced as not settled and left for the next frame;
  // three are enough (see above).
  static constexpr int MAXUPDATEROUNDS = 4;

  // The defaults of Clean: display inline, position relative, float none, vertical-align baseline.
  GRPWIDGET();
  // Leaves its parent and its page, then deletes the section colours and elements, the children, the
  // aligner, the section nodes and the widget's own node (each taken off its list first), then tells its
  // observers (GRPMSG_DESTROYED).
  ~GRPWIDGET() override;

  // ---- Drawable ----
  GRPSHADERPROGRAM* GetProgram() override { return nullptr; }
  void SetProgram(GRPSHADERPROGRAM*) override {}
  // Draws the subtree with the pass's matrices, clipped to the background's box for overflow: hidden;
  // ends hover and active.
  bool Draw(GRPMATRIX* view, GRPMATRIX* viewprojection, GRPMATRIX* projection) override;

  // ---- Subject and observer ----
  int32_t GetSubjectType() override { return GRPSUBJECTTYPE_WIDGET; }
  void Clean() override;
  // GRPMSG_DESTROYED from a child drops it; GRPWIDGETMSG_HOVER asks for hover; GRPWIDGETMSG_PRESSED for
  // active, telling the observers (GRPWIDGETMSG_ACTIVATED) when the widget becomes active. False for
  // GRPMSG_DESTROYED from something that is not a widget.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;

  // ---- Identity ----
  virtual void SetTag(const XCHAR* text);
  virtual void SetClasses(const XCHAR* text);
  const XSTRING& GetTag() const { return tag; }
  const XSTRING& GetClasses() const { return classes; }
  // Every HTML attribute by name (a repeated name keeps its last value).
  XDICTIONARY<XSTRING>& GetAttributes() { return attributes; }

  // ---- Tree ----
  GRPWIDGETPAGE* GetPage() const { return page; }
  void SetPage(GRPWIDGETPAGE* value);
  // The scene its page's pass is in now, asked each time it makes a node: a widget keeps none of its
  // own, so that a scene that went, or that the pass left, makes none. Null without a page, a pass or a
  // scene (the pass forgets its scene at the scene's End).
  GRPSCENE* GetScene() const;
  // The root of the tree the widget is in: every widget of a subtree linked under another takes that
  // tree's root, none when the tree has none.
  GRPWIDGET* GetRoot() const { return root; }
  void SetRoot(GRPWIDGET* value) { root = value; }
  GRPWIDGET* GetParent() const { return parent; }
  // The widget this one was last moved under with Reparent, while it is still its parent; null otherwise
  // (the one it was moved under may have gone since).
  GRPWIDGET* GetReparentTarget() const { return reparenttarget == parent ? reparenttarget : nullptr; }
  XVECTOR<GRPWIDGET*>& GetChildren() { return children; }
  GRPNODE* GetNode() const { return node; }
  // The widget owns the node from then on, and watches it: the scene that made it may delete it first.
  void SetNode(GRPNODE* value);
  // Takes the child from its old parent, hangs its node under this node, rebuilds it and asks the
  // grandparent for a new layout. Once the page has grouped this widget's children, they are grouped
  // anew where the child calls for it. True; false for null, and for this widget or one above it (the
  // tree would hold a loop), which is traced, and when an observer of what the rebuild deleted deleted
  // this widget or the child.
  bool AddChild(GRPWIDGET* child);
  // Moves this widget under another one, restyles it from there and groups the other one's children as
  // AddChild does; null does nothing. True; false, traced and with the tree unchanged, for a move of the
  // root or under this widget itself or a widget below it.
  bool Reparent(GRPWIDGET* widget);
  // The widget is this one or one below it.
  bool Holds(const GRPWIDGET* widget) const;
  // Number of ancestors.
  int GetDepth() const;
  // Widgets deleted so far on the main thread, any page's (the count may wrap): a walk over widgets it
  // gathered, whose calls out may delete any widget, learns whether one went.
  static uint32_t GetDeletions();
  // Identity, one " > " per ancestor and the names of the collected rules, for diagnostics.
  XSTRING GetDescription() const;

  // ---- Properties ----
  // The value; 0 (unset) takes the parent's for inherited properties; percentages are taken of the
  // parent's reference property, as the rules give it. An inherited property is resolved once and kept
  // until a value it is taken from changes (ForgetInherited): a read costs the same at any depth.
  uint32_t GetProperty(GRPWIDGETSTYLETYPE id) const;
  // Stores value and unit and asks for a restyle.
  void SetProperty(GRPWIDGETSTYLETYPE id, uint32_t value, int32_t unit);
  // A length a rule gives an inherited property: stored as SetProperty does, and a 0 then stays the
  // widget's own (a text indent of 0 below an indented block) instead of reading as no value.
  void SetOwnLength(GRPWIDGETSTYLETYPE id, uint32_t value, int32_t unit);
  // The font style (bit 1 bold, bit 2 italic) with the bits a rule decided: those bits are the widget's
  // own until its next restyle, whatever their value, and the others stay the ones it inherits.
  void SetFontStyle(uint32_t style, uint32_t decided);
  // A value the widget has before its rules, at its first styling and at every restyle: what whoever
  // made it gives it (the root its screen's size, a holder its block display, a word its text flag).
  void SetGivenProperty(GRPWIDGETSTYLETYPE id, uint32_t value, int32_t unit);
  // The size the box has before its rules (the root's screen); 0 by default.
  void SetGivenBase(float w, float h);
  // The widget's unit for the property, else its ancestors'; 0 when none has one.
  int32_t GetUnit(GRPWIDGETSTYLETYPE id) const;
  // A collected rule that applies in the current state, or the inline rule, declares it.
  bool IsDeclared(GRPWIDGETSTYLETYPE id) const;
  // Properties 95: a widget that shows one word of text. Only its maker gives it (SetGivenProperty), and
  // no parent's resolves for it: read as stored, as it is at every step of the walks.
  bool IsText() const { return values[GRPWIDGETSTYLETYPE_TEXTFLAG] != 0; }

  // ---- Style ----
  XVECTOR<GRPWIDGETSTYLECLASS*>& GetCollectedRules() { return collectedrules; }
  GRPWIDGETSTYLECLASS* GetInlineStyle() { return &inlinestyle; }
  // Styles the widget as the load does: from the values it is given (nothing of an earlier styling
  // stays), the collected rules whose state holds, then the inline rule; clears the style bit. What
  // the styling changed of what the widget shows or passes on asks for the work that follows (see
  // above). True.
  virtual bool ApplyStyles();
  // Restyles the widget in its new place, as a widget linked there is styled: its own rules give its
  // box, whose percentages they take again of the new parent. (Taking the parent's box would give it the
  // parent's margins and paddings.)
  virtual bool InheritFromParent();
  int32_t GetState() const { return state; }
  // Takes the state only when a collected rule has that pseudo-class; then asks for a restyle and the
  // parent for a new layout. Back at the state its last styling applied before the next Update, with no
  // other restyle asked for meanwhile, it is not restyled (see above).
  void SetState(int32_t value);
  bool HasStateRules(int32_t value) const;
  // The state on every widget of the subtree that holds the point (0: on every widget).
  void SetStateAt(int32_t value, float x, float y);

  // ---- Colours and materials of the sections (set by rule application) ----
  // The widget's own colour, else the nearest ancestor's; null when none. Kept as found, as inherited
  // properties are.
  GRPCOLOR* GetColor(GRPWIDGETSECTION section) const;
  GRPCOLOR* GetOwnColor(GRPWIDGETSECTION section) const;
  // The widget takes the colour: it keeps it in place of the previous one, which it deletes, or, while it
  // is styled, gives the one it had the new values and deletes the one given (so that the widgets below
  // that found it keep a valid colour); it deletes the one given too when it cannot keep it (false).
  // Otherwise answers whether the widget had no colour for the section or a different one; false for
  // null.
  bool SetColor(GRPWIDGETSECTION section, GRPCOLOR* colour);
  GRPMATERIAL* GetMaterial(GRPWIDGETSECTION section) const;
  // Not the widget's: a material of the material library, which keeps it (a removed one too) until it
  // goes, at the renderer's end.
  void SetMaterial(GRPWIDGETSECTION section, GRPMATERIAL* material);

  // ---- Box ----
  GRPWIDGETBOX& GetBox() { return box; }
  const GRPWIDGETBOX& GetBox() const { return box; }
  float GetOuterWidth() const { return box.GetOuterWidth(); }
  float GetOuterHeight() const { return box.GetOuterHeight(); }
  float GetInnerWidth() const { return box.GetInnerWidth(); }
  float GetInnerHeight() const { return box.GetInnerHeight(); }
  // Grow the box, at most to the largest size (properties 10 and 11); false when nothing changed. Only
  // this box: the widget around it takes the size at its own layout (see above).
  bool SetMinWidth(float w);
  bool SetMinHeight(float h);
  // The box's width or height as its styles, its text or its image give it, where its layout starts.
  // Another base asks for the layout of this widget and of the one that places it.
  void SetBaseWidth(float w);
  void SetBaseHeight(float h);
  // The base size: a percentage of it is the same at the load and after layout grew the box.
  float GetBaseWidth() const;
  float GetBaseHeight() const;
  // The point (page space) lies strictly inside the box at the node's world position.
  bool IsInside(float x, float y);

  // A padding in percent, of the box's own height (top, bottom) or width (left, right), as the rule
  // being applied declares it (percent false: in pixels or none). Resolved again once all the rules
  // are applied, when a later row or rule has given the size it is of.
  void NotePaddingPercent(GRPWIDGETSTYLETYPE side, bool percent, float value);

  // ---- Texture mapping of background, border, outline and content ----
  float GetBackgroundScaleX() const { return backgroundscalex; }
  float GetBackgroundScaleY() const { return backgroundscaley; }
  // Also ends what CoverBoxWithImage asked: the later declaration maps the image.
  void SetBackgroundScale(float x, float y);
  // The mapping takes the box's size as all the rules give it (its base size once the styling ends),
  // unless a later declaration sets a scale: a content image covers the box whichever rule, or which
  // row of a rule, gives the size.
  void CoverBoxWithImage() { imagecoversbox = true; }
  float GetBackgroundOffsetX() const { return backgroundoffsetx; }
  float GetBackgroundOffsetY() const { return backgroundoffsety; }
  void SetBackgroundOffset(float x, float y);

  // ---- Text ----
  // Text and pending text become the text; the words of the old text go, the new ones stand first among
  // the children, and the tree below this widget is updated at once. An empty text takes the holder of
  // the old words too when it holds nothing else. False when an observer deleted this widget meanwhile.
  bool SetText(const XCHAR* value);
  // Text and pending text become the text; it is made when the widget is next rebuilt.
  void AssignText(const XCHAR* value);
  const XSTRING& GetText() const { return text; }
  // The text still to be split into anonymous text children.
  XSTRING& GetPendingText() { return pendingtext; }
  XSTRING& GetFontFamily() { return fontfamily; }
  // The font-family declaration text; false when it is the one the widget has.
  bool SetFontFamily(const XSTRING& value);
  // The font of the widget's words: the first name of the nearest family text (names cut at commas,
  // blanks kept) that the font manager knows with the widget's style, else the first font registered,
  // else the default font of the fonts folder. Glyphs are made flat (quality 4, front face, no
  // extrusion) from a copy of that font registered for the widgets, so that the attributes of a font
  // that other texts use are never changed. Null without a family text or when no font loads.
  GRPFONT* ResolveFont();
  // A word's decoration: its own, else that of the element whose text it shows.
  uint32_t GetTextDecoration() const;
  // A word takes the size, gaps and colour its glyphs and its element give it, and asks its container
  // for a layout. True.
  bool FitWord(GRPTEXTELEMENT* element);

  // ---- Dirty word ----
  uint32_t GetDirty() const { return dirty; }
  // Also tells the ancestors that a widget below them has work, so that Update reaches it.
  void AddDirty(uint32_t bits);
  void ClearDirty(uint32_t bits) { dirty &= ~bits; }
  // The layout bit of the widget that places this one (the parent, or the table above a row).
  void AddParentLayout();

  // ---- Building and updating ----
  // Empties the sections and colours, then restyles and builds the sections once. False when an observer
  // of its old section elements or of the old words of its text deleted this widget.
  virtual bool Rebuild();
  // Brings the subtree up to date: restyles, rebuilds what the dirty word names and lays out, in rounds
  // until nothing is left (see above). True; false when an observer deleted this widget meanwhile.
  bool Update();
  // The most times one round of the latest Update (the outermost, when one runs inside another) built
  // this widget's subtree from it, and laid it out; 0 when that Update did not reach it. What shows that
  // the work of an update does not grow with the depth of the tree.
  uint32_t GetMostBuildsInARound() const;
  uint32_t GetMostLayoutsInARound() const;
  // Chooses this widget's aligner from its display and its children's, wrapping runs of non-block
  // children of a block container in holders; then the same on every child. A wrap rebuilds the
  // children it moves: an observer of their sections may delete or move any widget, and a grouping that
  // a widget's end cut short is asked for again at the next Update.
  void SelectAligner();
  // The same on this widget alone.
  void ChooseAligner();
  GRPWIDGETALIGNER* GetAligner() const { return aligner; }
  // The widget owns the aligner; the previous one is deleted.
  void SetAligner(GRPWIDGETALIGNER* value);
  // Turns the pending text into one anonymous text widget per word (or one for the whole text when
  // white space is not "normal"), put into the container (this widget or one of its holders) from
  // index on, appended when index is past its children; the children are then grouped anew.
  void CreateAnonymousText(GRPWIDGET* container, uint32_t index);
  // Table scratch of the table aligner: column widths and row heights, -1 where not fixed yet.
  XVECTOR<int32_t>& GetColumnWidths() { return columnwidths; }
  XVECTOR<int32_t>& GetRowHeights() { return rowheights; }

  // Section routines by section id; false for an id outside 0..6.
  virtual bool CreateSection(uint32_t section);
  virtual bool UpdateSection(uint32_t section);
  virtual bool CreateBackground();
  virtual bool CreateBoxShadow();
  virtual bool CreateBorder();
  virtual bool CreateOutline();
  virtual bool CreateContent();
  virtual bool CreateText();
  virtual bool CreateTextShadow();
  virtual bool UpdateText();
  virtual bool UpdateBackground();
  virtual bool UpdateBorder();
  virtual bool UpdateContent();
  virtual bool UpdateBoxShadow();
  virtual bool UpdateTextShadow();
  virtual bool UpdateOutline();

  XMAP<uint32_t, GRPELEMENT*>& GetSectionElements() { return sectionelements; }
  GRPELEMENT* GetSectionElement(GRPWIDGETSECTION section) const { return sectionelements.Get(section); }
  // The node of the section, made by the widget's scene (GetScene) under the widget's node on first
  // use; null without a scene.
  GRPNODE* GetSectionNode(GRPWIDGETSECTION section);

private:
  // The root for this widget and every widget below it.
  void TakeRoot(GRPWIDGET* value);
  // Calls visit (GRPWIDGET*) on every widget below this one, each before the widgets below it.
  template <class VISIT> void VisitBelow(VISIT visit);
  // Removes the section's element from the map and deletes it; detach first when asked. A word's glyph
  // mesh shared through the page goes with the last element that shows it (its handle). False when an
  // observer told of the element's end deleted this widget, which is then left alone.
  bool DeleteSectionElement(GRPWIDGETSECTION section, bool detach);
  // Hangs the element on the section's node and stores it in its place of the drawing order: box
  // shadow, background, border, outline, content, text shadow, text. A fixed order, whatever order the
  // sections were built in, so that a page changed after its load draws as the page loaded fresh.
  bool StoreSectionElement(GRPWIDGETSECTION section, GRPELEMENT* element);
  // Opacity from the style attribute onto the section's element and its own node (alpha blending):
  // never into the material the node shows, which others share.
  void ApplyInlineOpacity(GRPELEMENT* element);
  // Whether the style attribute gives an opacity, and the value it gives (0 without one): any value,
  // -1 too, is an opacity.
  bool InlineOpacity(float& value) const;
  // Every part of a section element's look and of its node's, whatever an earlier build left on them
  // (the node outlives the elements built on it), so that a part a round does not give is the one a
  // fresh page has: the element's colour (white without one), the program of the name, the element's
  // own blending (ApplyInlineOpacity changes it after) and whether it is drawn among the transparent
  // elements; the node's attributes (a new node's, with the colour and the opacity when there is a
  // colour, then the material's when there is one) and its material (none without one). Only the
  // widget's element and node are written. The program is given last: the element publishes a new one,
  // and an observer told of it may delete the widget, which the caller then leaves alone.
  static void DressElement(GRPELEMENT* element, const GRPCOLOR* colour, float opacity, GRPMATERIAL* material,
                           const XCHAR* program, bool transparent);
  // Texture mapping of a shape of size w x h: uw, uh, ux, uy.
  void GetMapping(float w, float h, float mapping[4]) const;
  // Stores value and unit without a restyle: a value the widget derives from others (the line width of
  // a word's decoration), which no rule gives.
  void WriteProperty(GRPWIDGETSTYLETYPE id, uint32_t value, int32_t unit);
  // Removes the child from the children and asks for a layout; true when it was there.
  bool RemoveChild(GRPWIDGET* child);
  // GetProperty's resolution, without what it keeps.
  uint32_t Resolve(GRPWIDGETSTYLETYPE id) const;
  // The inherited values, colours and family this widget and those below it have kept are resolved
  // again at their next read: a value, a colour, the parent or the page they are taken from changed.
  // Only through the widgets that keep one: a widget resolves through its parent, which keeps what it
  // resolved. While the widget is styled only its own are forgotten: nothing below reads it then, and
  // what the styling changed forgets the rest once it is done.
  void ForgetInherited();
  // The nearest family text, this widget's or an ancestor's; null when none has one. Kept as found.
  const XSTRING* GetFamily() const;
  // The parent this widget hangs under, and what the subtree kept resolved is forgotten: every link to a
  // new parent goes through here.
  void SetParentLink(GRPWIDGET* value);
  // The widget whose layout places and sizes this one: the parent, or the table above a row.
  GRPWIDGET* GetPlacer() const;
  // Its aligner is a table's, which sizes its rows and cells.
  bool IsTable() const;
  // Work left for Update's first walk (a restyle or a regrouping, here or below) and for its second (the
  // sections or the layout, here or below).
  bool HasRestyleWork() const { return (dirty & GRPWIDGETDIRTY_STYLE) || regroup || restylebelow; }
  bool HasBuildWork() const { return (dirty & ~GRPWIDGETDIRTY_STYLE) || buildbelow; }
  bool HasWork() const { return HasRestyleWork() || HasBuildWork(); }
  // Tells the ancestors what work this widget has, each up to the first that knows it already.
  void TellAncestors();
  // The first walk of an Update round, from the top down: groups anew and restyles.
  void Restyle();
  // The second walk, from the bottom up: the children first, then the sections and the layout.
  void Build();
  // Counts a build, or a layout, in the round that runs.
  void CountWork(bool layout);
  // Builds the sections the dirty word names; false when an observer deleted this widget on the way.
  bool BuildSections();
  // Lays the widget out from its base size (see above); tells the widget that places it when its size
  // changed, and always when that is a table, which sizes it.
  void Layout();
  // The box at its base size, the way a layout starts.
  void TakeBase();
  // Grows the box to the sizes its children grew to (beyond their base sizes), as far as its rules do
  // not give the size.
  void GrowToChildren();
  // A table's part at the size its own layout gave it, before the table sized it.
  void TakeOwnSize();
  // A row notes where its layout placed its children, which its table takes as cells; a cell goes back
  // there when its table lays out, so that one the table no longer places does not keep the place an
  // earlier layout of the table gave it.
  void NoteRowPlaces();
  void TakeRowPlace();
  // Sizes and places the rows and cells of this table before and after its aligner measures and places
  // them; the parts it grew place their children again.
  void StartTableParts();
  void EndTableParts();
  // What a section is built from: the values its create routine reads (its shape: sizes, sides,
  // mapping, the presence of a colour, a word's font, size and text) and those its update routine reads
  // (its look: colours, materials, opacity), as bit patterns.
  struct SECTIONINPUT
  {
    std::vector<uint64_t> shape;
    std::vector<uint64_t> look;
  };
  // Gives the list the section's shape, or its look, as the widget stands now: a list that writes them
  // (when the section is built) or one that compares them with those it was built from.
  template <class LIST> void SectionShape(uint32_t section, LIST& shape) const;
  template <class LIST> void SectionLook(uint32_t section, LIST& look) const;
  // Runs the section's create or update routine and notes what it built the section from; false when
  // an observer deleted this widget on the way.
  bool BuildSection(uint32_t section, bool create);
  // Asks for the create routine of the section when its shape differs from what it was built from, and
  // for its update routine when its look does (see above); CheckSections for every section.
  void CheckSection(uint32_t section);
  void CheckSections();
  // Asks for the update routine of the section when its look differs from what it was built with: what
  // changed is read by its look alone.
  void CheckLook(uint32_t section);
  // The state of a widget before its rules, as the load gives it: Clean's defaults and the given
  // values, no colour, material, family or font style bit of its own, a box without margins, paddings
  // or borders at its given base, the node under the parent's node. The box's size is left as layout
  // made it: the base alone changes.
  void StartStyle();
  // What follows from the rules once they are applied: paddings in percent of the base they leave, the
  // widths of the border sides present, a word's gaps and the size its glyphs give it, the colours no
  // rule gave again taken away, and the node shown or hidden.
  void FinishStyle();
  // Paddings in percent, of the size the box has once every rule is applied.
  void ResolvePaddingPercents();
  // The inherited properties as resolved, one slot each in the order of the parser's list.
  static constexpr uint32_t INHERITEDSLOTS =
      sizeof(GRPWIDGETSTYLEPARSER::INHERITED) / sizeof(GRPWIDGETSTYLEPARSER::INHERITED[0]);
  static constexpr uint32_t SECTIONS = GRPWIDGETSECTION_TEXTSHADOW + 1;
  // What a widget's styling gives it, in four parts by who reads them, so that a restyle does only the
  // work what it changed asks for (Restyled). Two stylings that give the same record leave the same
  // page.
  struct STYLED
  {
    // What its own layout and that of the widget that places it read: its display, its values but
    // those only sections read, its box's rule-given sides, paddings, margins and base, the sizes of
    // its parent its values in percent are of, its root and its page.
    uint32_t display = 0;
    std::vector<uint64_t> geometry;
    // What only its sections read besides the colours: values of that kind, its materials, texture
    // mapping and opacity, and what it reads of the element whose text it shows (its line and shadow).
    std::vector<uint64_t> look;
    // What its children's own styling reads of it, or of the element whose text they show: its base
    // size (their margins in percent), the decoration and shadow of a word, the root and the page. (A
    // first word's indent is an inherited value: what passes it on restyles the first word alone.)
    std::vector<uint64_t> childstyling;
    // What it passes on, and reads itself: the inherited values, the colour of each section and the
    // family it resolves, as PASSED bits tell them apart; the colours and the family as the objects
    // found, which the widgets below keep, and their values.
    std::array<uint32_t, INHERITEDSLOTS> inherited{};
    std::array<std::array<uint64_t, 5>, SECTIONS> colours{};
    const XSTRING* familyfound = nullptr;
    XSTRING family;
    bool operator==(const STYLED& other) const;
  };
  // Bits of what a widget passes on: an inherited value by its slot, a colour by its section, the
  // family; with the bit of a colour, whether a colour is found where none was or none where one was,
  // and whether the values found differ; with the family's, whether its text differs. Without them, the
  // colour or family is found in another widget with the same values: the widgets below keep the new
  // one, and nothing they build changes.
  static constexpr uint64_t PASSEDCOLOURS = 32;
  static constexpr uint64_t PASSEDFAMILY = uint64_t(1) << 40;
  static constexpr uint64_t PASSEDFAMILYTEXT = uint64_t(1) << 41;
  static constexpr uint64_t PASSEDCOLOURSFOUND = 48;
  static constexpr uint64_t PASSEDCOLOURVALUES = 56;
  // Fills the record, keeping the room its lists had.
  void TakeStyled(STYLED& record) const;
  // The passed part of the record (only the parts the bits name).
  void TakePassed(STYLED& record, uint64_t bits) const;
  // The colours and the family the bits name into the record of a widget below that finds them through
  // this one (PassOn): what this widget's record holds, since the widgets between have none of their
  // own.
  void NoteFound(STYLED& record, uint64_t bits) const;
  // The passed parts that differ between two records.
  static uint64_t PassedChanges(const STYLED& before, const STYLED& after);
  // What this widget resolves itself of what its parent passes on: the bits of the values, colours and
  // family it has its own (a value in percent of its parent's same value is not; one of another value,
  // a spacing of the width, is). Taken at each styling, which gives all of them (ownpassed).
  uint64_t OwnPassed() const;
  // Acts on what a styling changed against the record of the last one: a new geometry lays the widget
  // and the widget that places it out, a new look builds its sections again, what its children's
  // styling reads restyles them, and what it passes on reaches the widgets below that resolve it
  // (PassOn); another display groups the children of its container, and its own, anew, and lays out
  // every widget below when a table sized or will size them (it was or becomes a table, a row or a cell,
  // or stands in a table's row or cell place); another white space splits its text anew.
  void Restyled();
  // The work that the inherited values, colours or family the bits name ask of this widget when they
  // change: its node shown or hidden, its sections built again, a word's glyphs made anew, its text split
  // anew, a table, a line or the widget that places it laid out, a word restyled.
  // restyled: this widget was styled just now, and is not asked to be again.
  void InheritedChanged(uint64_t changes, bool restyled);
  // Its part for the inherited values the bits name (no colour, no family): all but the sections.
  void ValuesChanged(uint64_t values, bool restyled);
  // Forgets what it resolved of the values, colours or family the bits name.
  void ForgetPassed(uint64_t changes);
  // A text is split into words as its white space says, whenever they were made (a text set before the
  // widget was first styled, or under another white space): the words it has now go.
  void CheckSplit();
  // Each child restyles, but the words of a text that is made anew, which go.
  void RestyleChildren();
  // A word of a text that its element makes anew at its next build: it goes then.
  bool Doomed() const;
  // The widgets below that resolve what the bits name through this one forget it, do the work it asks
  // of them and note it in their records; the walk stops at those that have their own. A widget whose
  // values in percent are of a width or height the bits name is restyled, whether the walk stops there
  // or not. Each widget is visited once.
  void PassOn(uint64_t changes);
  // Once the page has grouped this widget's children, a child linked to it takes the aligners of its
  // subtree and the children are grouped anew, as a page loaded with it groups them. False when an
  // observer of what that rebuilt deleted this widget, which is then left alone.
  bool Grouped(GRPWIDGET* child);
  // This widget and every widget below it are laid out at the next Update: their place changed (a
  // move, another display above them where a table sizes), and a table that sized them may no longer.
  void LayOutSubtree();
  // A holder around children [first, last) of this block container; null without memory, or when an
  // observer of a child it moved (rebuilt) deleted the holder. A move after which a widget went, or the
  // holder left, ends the wrap there.
  GRPWIDGET* WrapInHolder(uint32_t first, uint32_t last);
  // The children of this container (this widget, or the element above a holder) are grouped anew at
  // the next Update (Regroup), once the page has grouped them: a child came, went or changed its
  // display, or the words of the text were made anew.
  void RequestRegroup();
  // Groups the children as a page loaded fresh with them groups them: the holders it would make around
  // runs of inline children of a block container, none elsewhere. Holders that are already those are
  // kept; otherwise every holder is opened and the runs wrapped anew. Then the aligner its display and
  // its children call for.
  void Regroup();
  // The holders a fresh grouping of the children makes stand there already, each around its run.
  bool GroupedAsFresh() const;
  // The container whose aligner places this widget: the parent, or the element above a holder.
  GRPWIDGET* GetContainer();
  // The words that show this widget's text: its text children and those of its holders, in order.
  std::vector<GRPWIDGET*> GetWords();
  // Appends the text children and those of the holders, in order.
  void AddWords(std::vector<GRPWIDGET*>& words);
  // The element whose text a word shows: its parent, or the element above when the parent is a holder.
  GRPWIDGET* GetTextOwner() const;
  // The list the words of the text stand first in: the first holder's children when the first child is
  // a holder, else the children.
  const XVECTOR<GRPWIDGET*>& GetWordList() const;
  // The first word of the text, where words stand: first among the children or in the first holder;
  // null when there is none.
  GRPWIDGET* GetFirstWord() const;
  // The first of the words standing first that bears the mark; null when none does.
  GRPWIDGET* FirstMarkedWord(uint64_t mark) const;
  // Deletes the words the text has when it is called, and only those. False when a word's observer
  // deleted this widget, which is then left alone.
  bool DeleteWords();
  // Deletes the section elements, each taken off the map first, and the colours. False when an observer
  // told of an element's end deleted this widget, which is then left alone.
  bool DeleteSections();

  XSTRING tag;
  XSTRING classes;
  XDICTIONARY<XSTRING> attributes;
  GRPWIDGETPAGE* page;
  GRPWIDGET* root;
  GRPWIDGET* parent;
  GRPWIDGET* reparenttarget;
  XVECTOR<GRPWIDGET*> children;
  GRPNODE* node;
  int32_t state;
  uint32_t dirty;
  // Each property's value and unit, by its number: a value of 0 without a unit is none. Read and written
  // at every styling and every resolution, so found at once.
  static constexpr uint32_t PROPERTIES = GRPWIDGETSTYLETYPE_TEXTFLAG + 1;
  std::array<uint32_t, PROPERTIES> values{};
  std::array<uint8_t, PROPERTIES> units{};
  XVECTOR<GRPWIDGETSTYLECLASS*> collectedrules;
  GRPWIDGETSTYLECLASS inlinestyle;
  GRPWIDGETBOX box;
  XMAP<uint32_t, GRPELEMENT*> sectionelements;
  XMAP<uint32_t, GRPNODE*> sectionnodes;
  XMAP<uint32_t, GRPCOLOR*> sectioncolours;
  XMAP<uint32_t, GRPMATERIAL*> sectionmaterials;
  XSTRING text;
  XSTRING pendingtext;
  XSTRING fontfamily;
  // The gap a word keeps after itself (the font's space, whole pixels), the font size its glyphs were
  // made at, and the size they give the word: the pen's advance over them and the font's line.
  float textspace;
  uint32_t textsize;
  float textwidth;
  float textheight;
  float backgroundscalex;
  float backgroundscaley;
  float backgroundoffsetx;
  float backgroundoffsety;
  // Set by CoverBoxWithImage, ended by SetBackgroundScale and at the start of each styling.
  bool imagecoversbox = false;
  GRPWIDGETALIGNER* aligner;
  // The kind of the aligner, found once as it is set (SetAligner): a table's, a row's, a block's, or
  // another or none.
  enum ALIGNERKIND : uint8_t
  {
    ALIGNEROTHER,
    ALIGNERTABLE,
    ALIGNERTABLEROW,
    ALIGNERBLOCK,
  };
  ALIGNERKIND alignerkind = ALIGNEROTHER;
  // Made to wrap a run of non-block children of a block container.
  bool holder;
  // The mark of the deletion of its element's words that is to delete this word (DeleteWords).
  uint64_t wordmark = 0;
  // The first word of its element's text: it takes the element's text indent as its left margin.
  bool firstword;
  // The words of the text were split at blanks when they were made (white space normal): a text is
  // split anew when its white space says otherwise, however it came (set before the widget was linked
  // and first styled, or restyled since).
  bool splitatblanks = false;
  XVECTOR<int32_t> columnwidths;
  XVECTOR<int32_t> rowheights;
  // The base size (what the rules, the text or the image give the box) and the box's size as layout
  // last wrote it: a box found at another size was written from outside, and that size is its base.
  // Negative before the first layout.
  float basewidth;
  float baseheight;
  float laidwidth;
  float laidheight;
  // The box's size as the widget's own layout left it, before a table sized it.
  float ownwidth;
  float ownheight;
  // For a table's cell, where its row's layout placed it, before the table placed it over that: a cell
  // the table leaves out of its grid stands there.
  float rowplacex;
  float rowplacey;
  // The box's width when its aligner last placed its children: a block places one floated right by it.
  float placedwidth;
  // What each section was last built from (BuildSection).
  std::array<SECTIONINPUT, SECTIONS> built;
  // Sections built so far, counted: a build tells whether it built any.
  uint32_t sectionsbuilt = 0;
  // The inherited properties as resolved, and a bit per slot that holds one.
  mutable uint32_t resolvedvalues[INHERITEDSLOTS] = {};
  mutable uint32_t resolved = 0;
  // The colour of each section as GetColor found it, its own or an ancestor's, and a bit per section
  // found.
  mutable GRPCOLOR* resolvedcolours[GRPWIDGETSECTION_TEXTSHADOW + 1] = {};
  mutable uint32_t colourresolved = 0;
  // The family found by GetFamily, when found is set.
  mutable const XSTRING* resolvedfamily = nullptr;
  mutable bool familyresolved = false;
  // The bits of the font style its own rules decided (SetFontStyle), and the inherited lengths whose 0
  // is its own (SetOwnLength): both given again by every styling.
  uint32_t fontstyleown = 0;
  std::bitset<PROPERTIES> ownzero;
  // What whoever made the widget gives it before its rules (SetGivenProperty, SetGivenBase).
  struct GIVEN
  {
    GRPWIDGETSTYLETYPE id;
    uint32_t value;
    int32_t unit;
  };
  std::vector<GIVEN> given;
  float givenwidth = 0.0f;
  float givenheight = 0.0f;
  // The record of the last styling (Restyled compares the next one with it), and whether one has been
  // made.
  STYLED styled;
  bool hasstyled = false;
  // The rules are being applied (ApplyStyles): what they ask of the dirty word and of the widget that
  // places this one waits for the comparison with the last styling, which decides it; the sections whose
  // colours the rules gave again, as bits.
  bool styling = false;
  uint32_t colourclaimed = 0;
  // A styling took a colour away, which widgets below may have found.
  bool colourdropped = false;
  // The state the last styling applied, and whether only state changes have asked for a restyle since
  // (SetState; any other request goes through AddDirty): a state that comes back to the one the widget
  // was styled in before the next Update, as the hover a frame's drawing ends and its input sets again,
  // asks for none.
  int32_t styledstate = 0;
  bool statesonly = false;
  // What the latest Update that reached this widget did to it: the update and round that last counted,
  // how many times that round built and laid it out, and the most times one round of the update did.
  struct WORKCOUNT
  {
    uint32_t update = 0;
    uint32_t round = 0;
    uint32_t builds = 0;
    uint32_t layouts = 0;
    uint32_t mostbuilds = 0;
    uint32_t mostlayouts = 0;
  };
  WORKCOUNT work;
  // A widget below this one has work for Update's first walk, or for its second. Each walk clears its
  // own after visiting the children, from what they have left.
  bool restylebelow;
  bool buildbelow;
  // The children are grouped anew at the next Update (RequestRegroup).
  bool regroup;
  // Paddings in percent (top, right, bottom, left) noted while the rules are applied.
  float paddingpercents[4];
  bool paddingispercent[4];
  // The sizes of the parent its values in percent are taken of, as bits (FinishStyle).
  static constexpr uint32_t PERCENTOFWIDTH = 1;
  static constexpr uint32_t PERCENTOFHEIGHT = 2;
  uint32_t percentof = 0;
  // What it resolves itself of what its parent passes on, as its last styling gave it (OwnPassed).
  uint64_t ownpassed = 0;
};
