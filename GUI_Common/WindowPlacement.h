// Where a top-level window of the kits stands once it is on the screen: centred where its program
// centred it, or on the rectangle its program gave, the window manager's frame included, from the
// moment the display maps it, the first time as every time, with or without a window manager.
//
// Size, then place, then show: the window has the size and the place it will stand at on the
// display before the display maps it. The toolkit alone would not: it makes the first window of
// each frame kind on the display at once, learns that frame from the window manager, and passes
// the size and place asked meanwhile only after mapping the window (which appears at the screen's
// corner, at the size it was made with); it counts for every later window the frame it learnt
// first (with or without a resize handle); and it fits a window to its contents once more only
// after mapping it (its text is measured for good then). Here each window is fitted, the window
// manager asked for its frame, and the window sized and placed on the display before the map.
// Once it is painted the place is asked once more: a window manager that drew another frame than
// it told leaves the window a step off until then.
//
// A centred window whose size settles later (a size the toolkit sends the display late) is
// centred again for that size, unless a person has moved it. What the window system reports
// meanwhile is no guide to that: it echoes the program's own moves, late and out of order, in
// frame or in client coordinates. So a person's move is told by where the display has the window
// when the size settles: somewhere neither the program nor the window manager put it.
#pragma once

#include <functional>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

typedef struct _GtkWidget GtkWidget;

class WindowPlacement {
 public:
  // apply puts the window on a rectangle (the owner's own unrecorded move and resize); fit does
  // the toolkit's last fitting of the window to its contents, if one is due; frame tells the
  // toolkit the frame (left, right, top, bottom) the window manager will draw around the window.
  WindowPlacement(wxTopLevelWindow* window, std::function<void(const wxRect&)> apply, std::function<void()> fit,
                  std::function<void(const long*)> frame);
  ~WindowPlacement();
  WindowPlacement(const WindowPlacement&) = delete;
  WindowPlacement& operator=(const WindowPlacement&) = delete;

  // From the owner's Show: before the toolkit's show, and after it.
  void BeforeShow(bool show);
  void AfterShow();
  // Shown, and not yet put where the program asked.
  bool IsPlacing() const { return placing; }

  // From the owner's DoCentre, around the toolkit's: centring is what the program asked.
  void BeginCentre(int direction);
  void EndCentre();
  // From the owner's DoSetSize: what the program asked; a position of its own ends centring, and
  // an outer size of its own is kept (a size fitted to the contents is the toolkit's to finish).
  void Asked(int x, int y, int width, int height, int sizeFlags);
  // From the owner's DoSetClientSize, around the toolkit's.
  void BeginClientSize() { ++clientSizing; }
  void EndClientSize() { --clientSizing; }
  // Around what the owner's handlers of the window system's size and move reports ask of the
  // window: the window system's word, not the program's.
  void BeginReport() { ++reporting; }
  void EndReport() { --reporting; }

  // From the owner's paint handler: the first paint once shown comes after the window manager
  // placed the window.
  void Painted();

 private:
  static void OnRealized(GtkWidget* widget, void* self);
  // Shown by the program, made on the display and not yet mapped there.
  bool AboutToMap() const;
  // Puts the window where the program asked: centred for its size now, or on the rectangle asked.
  void Place();
  // Fits, sizes and places the window, on the display too, before the display maps it.
  void PlaceBeforeMap();
  // A window the person cannot resize says so to the window manager (a size it cannot leave).
  void TellFixedSize(int width, int height);
  void Finish();
  // Placed, shown, and centred by its program.
  bool Centred() const;
  void Centre();
  // Centred again for a size that settled since, unless a person moved the window meanwhile.
  void Recentre();
  // Where the display has the window's frame now.
  wxPoint OnTheDisplay() const;
  void PlacedAt(const wxPoint& p);

  wxTopLevelWindow* window;
  std::function<void(const wxRect&)> apply;
  std::function<void()> fit;
  std::function<void(const long*)> frame;
  bool placing = false;
  bool finishQueued = false;
  int centreDirection = 0;  // 0: not centred
  int centring = 0, clientSizing = 0, reporting = 0;
  wxRect wanted;
  bool positionAsked = false, sizeAsked = false;
  wxRect centredAt;
  // Where the program, or the window manager as the window appeared, put the window since it was
  // last hidden.
  std::vector<wxPoint> placedAt;
  bool recentreQueued = false;
  bool placingBeforeMap = false;
  unsigned long realizedHandler = 0;
  wxTimer fallback;
};

// A top-level window base with the placement above: it starts at each showing and hears the
// program's centring and client sizing. The window's DoSetSize tells it what the program asked
// (placement.Asked) and its paint handler that it is painted (placement.Painted).
template <class Base>
class PlacedWindow : public Base {
 public:
  bool Show(bool show = true) override {
    placement.BeforeShow(show);
    const bool changed = Base::Show(show);
    placement.AfterShow();
    return changed;
  }
  // Shown, and not yet put where the program asked.
  bool IsPlacing() const { return placement.IsPlacing(); }

 protected:
  void DoSetClientSize(int width, int height) override {
    placement.BeginClientSize();
    Base::DoSetClientSize(width, height);
    placement.EndClientSize();
  }
  void DoCentre(int direction) override {
    placement.BeginCentre(direction);
    Base::DoCentre(direction);
    placement.EndCentre();
  }
  // Puts the window on the rectangle once it is on the screen.
  virtual void ApplyPlacement(const wxRect& r) { this->SetSize(r); }

  WindowPlacement placement{this, [this](const wxRect& r) { ApplyPlacement(r); },
                            [this] { this->GTKUpdateClientSizeIfNecessary(); },
                            [this](const long* extents) {
                              typename Base::DecorSize known;
                              known.left = int(extents[0]);
                              known.right = int(extents[1]);
                              known.top = int(extents[2]);
                              known.bottom = int(extents[3]);
                              this->GTKUpdateDecorSize(known);
                            }};
};
