#pragma once

class wxString;

// A control that shows a named parameter of the parameter store. Controls inherit it as a second
// base beside their window base; the parameter side keeps only this pointer and never owns it.
//
// The value travels as an untyped pointer with the parameter type code:
//   1 int64_t   2 one byte 0/1   3 double   4 two int32 x, y   5 two int32 width, height
//   6 four int32 x, y, width, height   7 wxColour   8 NUL-terminated UTF-8 (valid during the call)
//   12 histogram record   13 tavLUT   20 ExtColor
// The name is the full parameter name, "" for the parameter's own value, or a component name
// ("x", "y", "w", "h", "r", "g", "b"); compound controls dispatch on the part after the last '.'.
class DynamicControlInterface {
 public:
  // Controls are destroyed through their window, never through this interface.
  virtual ~DynamicControlInterface() = default;

  // Show the new value; a type code the control does not accept is ignored.
  virtual void SetValue(const wxString& name, int type, const void* value) = 0;

  // Write the current value in the requested type to out and return true; false (out untouched)
  // when the control cannot give that type or part.
  virtual bool GetValue(const wxString& name, int type, void* out) = 0;

  // Enable or disable the control as a whole.
  virtual void EnableControl(bool enable) = 0;
};
