// GoogleTest main of the XML UI builder's suite: the toolkit with its GUI, its image handlers and
// the built-in localisation tables.
#include <wx/image.h>

#include "ToolkitTestRun.h"

int main(int argc, char** argv) {
  return tavtest::RunToolkitTests(argc, argv, "the XML UI builder's tests", {"VUROziz", "CommonCtrl", "tavLU"},
                                  [] { wxInitAllImageHandlers(); });
}
