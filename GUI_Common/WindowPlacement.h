// Where a top-level window of the kits stands once it is on the screen: centred where its program
// centred it, or on the rectangle its program gave, the window manager's frame included, the
// first time as every time, with or without a window manager.
//
// The toolkit shows the first window of each frame kind only once the window manager has told it
// the frame it draws, and by then the manager has placed that window itself (top left); a window
// sized by its contents is shown at once instead, before the frame is known, so a centring done
// earlier leaves the frame out. Asked again once the window is on the screen, both land right.
//
// A centred window whose size settles later (text measured for good, a size the toolkit sends the
// display late) is centred again for that size, unless a person has moved it. What the window
// system reports meanwhile is no guide to that: it echoes the program's own moves, late and out of
// order, in frame or in client coordinates. So a person's move is told by where the display has
// the window when the size settles: somewhere neither the program nor the window manager put it.
#pragma once

#include <functional>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

class WindowPlacement {
 public:
  // apply puts the window on a rectangle (the owner's own unrecorded move and resize).
  WindowPlacement(wxTopLevelWindow* window, std::function<void(const wxRect&)> apply);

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

  WindowPlacement placement{this, [this](const wxRect& r) { ApplyPlacement(r); }};
};
