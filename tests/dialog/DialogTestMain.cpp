// GoogleTest main of the dialog parts' suites (also the control points'): the toolkit with its GUI
// and the English texts of the built-in tables.
#include "ToolkitTestRun.h"

int main(int argc, char** argv) {
  return tavtest::RunToolkitTests(argc, argv, "these tests", {"VUROziz", "CommonCtrl"});
}
