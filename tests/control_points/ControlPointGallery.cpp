// Pictures to be looked at: control points drawn over the sample photograph (one selected with its
// panel, one while its size is dragged, one unselected under the pointer) and the control-point
// area beside them, written to the build folder's gallery/. Run on purpose:
//   control_points_test --gtest_also_run_disabled_tests --gtest_filter=ControlPointGallery.*
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include "ControlPointArea.h"
#include "ControlPointOverlay.h"
#include "ControlPointSupport.h"
#include "DynamicParametersHostIPM.h"
#include "KitTestSupport.h"
#include "Slider.h"

namespace {

// Two pictures are made in one test, by different routes. The points are drawn straight into a
// bitmap of the photograph, without a window, while the area is built as a real panel, shown, and
// copied from the screen. The same list feeds both, so the rows in the second picture belong to
// the points in the first. Both files go through this helper, which creates the folder when needed
// and falls back to the current directory if the environment names none.
wxString GalleryFile(const char* name) {
  const char* bin = std::getenv("TAV_BINARY_DIR");
  const wxString dir = wxString::FromUTF8(bin ? bin : ".") + "/gallery";
  wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  return dir + "/" + name;
}

// The window as the screen shows it.
bool Snap(wxWindow* w, const wxString& file) {
  w->Raise();
  // The pixels come from the screen, so the window has to be in front and painted before the copy.
  w->Update();
  const wxSize size = w->GetClientSize();
  wxBitmap picture(size.x, size.y, 24);
  {
    // The inner scope releases the bitmap from the memory DC before it is converted and saved.
    wxMemoryDC memory(picture);
    wxScreenDC screen;
    const wxPoint at = w->ClientToScreen(wxPoint(0, 0));
    memory.Blit(0, 0, size.x, size.y, &screen, at.x, at.y);
  }
  return picture.ConvertToImage().SaveFile(file, wxBITMAP_TYPE_PNG);
}

class ControlPointGallery : public kittest::KitTest {};

TEST_F(ControlPointGallery, DISABLED_PointsOverThePhotoAndTheArea) {
  wxInitAllImageHandlers();
  const char* src = std::getenv("TAV_SOURCE_DIR");
  wxImage photo(wxString::FromUTF8(src ? src : ".") + "/resources/samples/chelsea.png");
  ASSERT_TRUE(photo.IsOk());
  photo.Rescale(480, 320, wxIMAGE_QUALITY_HIGH);
  // The largest size becomes 0.9 x 480 = 432; being static, it is reset at the end.
  ControlPointType::SetMaximumSize(0.9 * 480);
  ControlPointTypeMap table;
  table["selection"] = ControlPointType::GetSelectionType();
  PreviewChildObjectList* lists[1] = {new PreviewChildObjectList(0, "lup3::Vignette")};
  const wxRect rect(0, 0, 480, 320);
  auto make = [&](wxPoint at, double opacity, double relativeSize) {
    auto* p = new PreviewChildGenericControlPoint(lists[0], rect, *wxNORMAL_FONT, at, &table, "selection");
    p->SetRelativeSize(relativeSize);
    p->SetValue("opacity", opacity);
    p->SetIndex(int(lists[0]->GetCount()) - 1);
    return p;
  };
  PreviewChildGenericControlPoint* selected = make({120, 90}, 100, 0.3);
  PreviewChildGenericControlPoint* dragged = make({400, 250}, 43, 0.2);
  make({250, 200}, 0, 0.1);
  const PreviewViewInfo view = cptest::View(480, 320);
  selected->SetSelected(true);
  dragged->SetSelected(true);
  // Hovering first ends the new-point state, in which any press would grab the knob.
  dragged->OnMouseMove({0, 0}, view, nullptr, true);
  const cpoverlay::Geometry g = dragged->ComputeGeometry(view);
  // Taking the position from the computed geometry hits the thumb of the first value row, opacity,
  // on whichever side the panel falls.
  dragged->OnLeftDown({g.rows[0].thumbCentre, g.rows[0].y}, view, nullptr, true);
  wxBitmap canvas(photo, 24);
  {
    wxMemoryDC dc(canvas);
    // The last argument says the pointer is over the preview; without it the unselected third
    // point would not be drawn.
    for (PreviewChildObject* o : *lists[0]) o->Draw(dc, rect, view, false, false, true);
  }
  EXPECT_TRUE(canvas.SaveFile(GalleryFile("control_points_over_photo.png"), wxBITMAP_TYPE_PNG));

  // The area of the same points, expanded.
  DynamicParametersHostIPM store;
  ParameterIdMap ids;
  wxEvtHandler sink;
  store.SetBool("lup3::Vignette.controlPointTab.open", true, false);
  VUROzizXMLBuilder builder(&sink, nullptr, &ids, &store, lists);
  const std::string xml = "<ipm><uidescription name=\"Test\"><row><control><checkbox><textitem name=\"c\" "
                          "text=\"Check\"/></checkbox></control></row></uidescription></ipm>";
  wxMemoryInputStream in(xml.data(), xml.size());
  builder.LoadDescription(in, "lup3::Vignette");
  builder.SetControlPointAreaFactory(VUROzizFilterControlPointArea::Factory());
  wxPanel* built = builder.Build(panel(), 0, "lup3::Vignette");
  ASSERT_TRUE(built);
  built->SetSize(wxSize(280, 420));
  Show();
  // The points were made before the area existed, so this notification gets them into its list.
  lists[0]->NotifyValueChanged(selected, wxString(), 0, 0.0);
  built->Layout();
  kittest::Pump();
  // Some 200 ms of event handling give the window time to appear before the screen is read.
  for (int i = 0; i < 20; ++i) {
    wxMilliSleep(10);
    kittest::Pump();
  }
  EXPECT_TRUE(Snap(frame(), GalleryFile("control_point_area.png")));
  // The list goes while the panel's windows still exist, the same order as in the area tests.
  delete lists[0];
  ControlPointType::SetMaximumSize(1.0);
}

}  // namespace
