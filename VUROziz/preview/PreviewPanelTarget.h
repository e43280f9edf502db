// What the preview control panel changes on a preview window; the Preview implements it.
#ifndef TAV_PREVIEW_PANEL_TARGET_H
#define TAV_PREVIEW_PANEL_TARGET_H

class PreviewPanelTarget {
 public:
  virtual ~PreviewPanelTarget() = default;
  // View layout codes: 0 unfiltered, 1 filtered, 2 side by side, 3 one above the other, 4 separate
  // views, 5 split with a turnable divider, 6 horizontal divider, 7 vertical divider, 8 split
  // keeping the divider where it is.
  virtual void SetViewLayout(int layout) = 0;
  // Preview tools: 1 hand, 2 arrow, 3 loupe.
  virtual void SetTool(int tool) = 0;
  // 0 light, 1 medium, 2 dark grey.
  virtual void SetAppearance(int appearance, bool force) = 0;
  virtual void SetDisplayMode(int mode) = 0;
};

#endif  // TAV_PREVIEW_PANEL_TARGET_H
