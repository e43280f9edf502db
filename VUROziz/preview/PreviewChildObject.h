// Overlay objects: what is drawn over a preview image and answers to the pointer (the navigator's
// frame, the split-view divider, control points), the list that owns them with its lock and
// listeners, and the events a list hands to its listeners.
//
// Objects keep image coordinates; pointer positions arrive in view coordinates together with the
// PreviewViewInfo that relates the two. All overlay operations run on the main thread. A list
// sends its notifications after releasing its lock; a caller that holds the lock while changing
// selections makes codes 5 and 6 reach the listeners under it, so no listener may lock the list
// when it handles those codes.
#ifndef TAV_PREVIEW_CHILD_OBJECT_H
#define TAV_PREVIEW_CHILD_OBJECT_H

#include <cstdint>
#include <list>
#include <vector>

#include <wx/cursor.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/object.h>
#include <wx/string.h>
#include <wx/thread.h>

#include "PreviewUpdateListener.h"

class wxDC;
class wxWindow;

// Notification codes of the overlay lists.
enum PreviewChildCode : int32_t {
  kChildChanged = 1,     // PreviewChildEventUpdate: the object changed
  kChildFinished = 2,    // a change of the object is complete
  kChildAdded = 3,       // added to the list
  kChildRemoved = 4,     // removed from the list
  kChildSelected = 5,    // selected (area: the object's rectangle when made with the pointer)
  kChildDeselected = 6,  // deselected
  kChildValue = 7,       // PreviewChildEventUpdateVal: a named value changed
};

class PreviewChildEvent : public wxObject {
 public:
  PreviewChildEvent() = default;
  PreviewChildEvent(int32_t code, int64_t flags) : flags_(flags), code_(code) {}
  int32_t GetCode() const { return code_; }
  int64_t GetFlags() const { return flags_; }
  // A new event of the same class, code and payload, owned by the caller.
  virtual PreviewChildEvent* Clone() const { return new PreviewChildEvent(*this); }

 protected:
  int64_t flags_ = 0;
  int32_t code_ = 0;

 private:
  wxDECLARE_DYNAMIC_CLASS(PreviewChildEvent);
};

class PreviewChildEventUpdate : public PreviewChildEvent {
 public:
  PreviewChildEventUpdate() : PreviewChildEvent(kChildChanged, 0) {}
  PreviewChildEventUpdate(bool apply, int64_t flags) : PreviewChildEvent(kChildChanged, flags), apply_(apply) {}
  // True when what the object stands for changed and its holder is to write it through.
  bool GetApply() const { return apply_; }
  PreviewChildEvent* Clone() const override { return new PreviewChildEventUpdate(*this); }

 private:
  bool apply_ = false;
  wxDECLARE_DYNAMIC_CLASS(PreviewChildEventUpdate);
};

class PreviewChildEventUpdateVal : public PreviewChildEvent {
 public:
  PreviewChildEventUpdateVal() : PreviewChildEvent(kChildValue, 0) {}
  PreviewChildEventUpdateVal(const wxString& name, double value, int64_t flags)
      : PreviewChildEvent(kChildValue, flags), value_(value), name_(name) {}
  double GetValue() const { return value_; }
  const wxString& GetName() const { return name_; }
  PreviewChildEvent* Clone() const override { return new PreviewChildEventUpdateVal(*this); }

 private:
  double value_ = 0.0;
  wxString name_;
  wxDECLARE_DYNAMIC_CLASS(PreviewChildEventUpdateVal);
};

class PreviewChildObject : public wxObject {
 public:
  PreviewChildObject();
  // Does not add the object to the list: a subclass constructor calls AddToList once its own
  // fields are set, so listeners never see a half-built object.
  PreviewChildObject(PreviewChildObjectList* owner, const wxRect& rect, const wxFont& font);
  // Removes the object from its list first (code 4, sent when the subclass part is already gone).
  ~PreviewChildObject() override;

  virtual void Draw(wxDC& dc, const wxRect& viewArea, const PreviewViewInfo& view, bool isCurrent, bool isHover,
                    bool pointerInside) = 0;
  virtual bool HitTest(const wxPoint& point, const PreviewViewInfo& view, bool isCurrent) = 0;
  virtual void OnLeftDown(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview, bool isCurrent) = 0;
  virtual void OnRightDown(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview, bool isCurrent) = 0;
  virtual void OnLeftUp(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview, bool isCurrent) = 0;
  virtual void OnMouseEnter(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview, bool isCurrent) = 0;
  virtual void OnMouseLeave(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview) = 0;
  virtual void OnMouseMove(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview, bool isCurrent) = 0;
  virtual void OnDrag(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview) = 0;
  virtual bool IsInView(const PreviewViewInfo& view) = 0;
  virtual wxRect GetRect() = 0;
  virtual wxPoint GetPosition() = 0;
  virtual void SetPosition(const wxPoint& position) = 0;
  // A copy built for the same list (its constructor adds it there), or null.
  virtual PreviewChildObject* Clone() = 0;
  // A named value changed on another selected object; an object ignores names it does not have.
  virtual void SetValue(const wxString& name, double value);

  void AddToList();
  bool IsSelected() const { return selected; }
  // Notifies code 5 or 6 through the owner, also when the state does not change.
  void SetSelected(bool select);
  void SetSelectedInRect(const wxRect& area, bool select);
  void Deselect();
  bool IsVisible() const { return visible; }
  void SetVisible(bool show) { visible = show; }
  bool GetDrawOnlyWhenSelected() const { return drawOnlyWhenSelected; }
  void SetDrawOnlyWhenSelected(bool only) { drawOnlyWhenSelected = only; }
  void NotifyUpdate(const wxRect& area, bool apply, bool finished, long flags);
  void NotifyValueChanged(const wxString& name, long flags, double value);
  PreviewChildObjectList* GetOwner() const { return owner; }

  // A cursor from an XPM picture with its hot spot.
  static wxCursor LoadCursor(const char* const* xpm, int hotSpotX, int hotSpotY);
  // An image point in view coordinates: the division by the denominator is done first.
  static wxPoint ImageToView(const wxPoint& image, const PreviewViewInfo& view);

 protected:
  wxRect rect;
  PreviewChildObjectList* owner = nullptr;
  wxFont font;
  bool selected = false;
  bool visible = true;
  bool drawOnlyWhenSelected = false;

  friend class PreviewChildObjectList;

 private:
  wxDECLARE_ABSTRACT_CLASS(PreviewChildObject);
};

class PreviewChildObjectList {
 public:
  using Objects = std::list<PreviewChildObject*>;
  using const_iterator = Objects::const_iterator;

  PreviewChildObjectList(long kind, const wxString& name);
  // Deletes every object once, without code 4; the listeners are forgotten, not deleted.
  virtual ~PreviewChildObjectList();
  PreviewChildObjectList(const PreviewChildObjectList&) = delete;
  PreviewChildObjectList& operator=(const PreviewChildObjectList&) = delete;

  bool Lock();
  void Unlock();

  void Add(PreviewChildObject* object);
  void Remove(PreviewChildObject* object);
  void AddListener(PreviewUpdateListener* listener);
  void RemoveListener(PreviewUpdateListener* listener);

  void NotifySelection(PreviewChildObject* object, const wxRect& area, bool selected);
  void NotifyUpdate(PreviewChildObject* object, const wxRect& area, bool apply, bool finished, long flags);
  void NotifyValueChanged(PreviewChildObject* object, const wxString& name, long flags, double value);

  size_t GetCount() const { return objects_.size(); }
  bool IsEmpty() const { return objects_.empty(); }
  long GetKind() const { return kind_; }
  wxString GetName() const { return name_; }
  // Whether the object is linked in this list (a deferred update checks its object is still here).
  bool Contains(const PreviewChildObject* object) const;
  void SetAllVisible(bool visible);
  void HideAll() { SetAllVisible(false); }

  const_iterator begin() const { return objects_.begin(); }
  const_iterator end() const { return objects_.end(); }

 private:
  void Notify(PreviewChildEvent* event, PreviewChildObject* object, const wxRect& area);

  Objects objects_;
  std::vector<PreviewUpdateListener*> listeners_;
  wxMutex lock_;
  long kind_;
  wxString name_;
};

// An object with the position it had when a group move or deletion started.
class PreviewChildPosition {
 public:
  PreviewChildPosition(PreviewChildObject* object, const wxPoint& position) : object_(object), position_(position) {}
  PreviewChildObject* GetObject() const { return object_; }
  wxPoint GetPosition() const { return position_; }

 private:
  PreviewChildObject* object_;
  wxPoint position_;
};
using PreviewChildPositionList = std::list<PreviewChildPosition>;

#endif  // TAV_PREVIEW_CHILD_OBJECT_H
