#pragma once

class wxDC;

// A kit control paints its whole client area through PaintTo; its paint handler hands it the
// window's paint DC, tests and the widget gallery a memory DC.
class KitPaintable {
 public:
  virtual void PaintTo(wxDC& dc) = 0;

 protected:
  ~KitPaintable() = default;
};
