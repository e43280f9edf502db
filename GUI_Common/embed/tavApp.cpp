/*
 * Ties the application's life cycle to the embedding layer: start-up installs the quiet toolkit
 * and the modal hook, and exit removes both after disposing of an adopted loop.
 */
#include "tavApp.h"

#include <cstdlib>

#include <wx/evtloop.h>

#include "QuietToolkit.h"
#include "ToolkitEmbedding.h"

wxIMPLEMENT_DYNAMIC_CLASS(tavApp, wxApp);

wxBEGIN_EVENT_TABLE(tavApp, wxApp)
wxEND_EVENT_TABLE()

bool tavApp::OnInit() {
  InstallQuietToolkit();
  InstallEmbeddedModalHook();
  return true;
}

int tavApp::OnExit() {
  if (IsToolkitEmbedded()) EmbeddedExit(this);
  if (ownsMainLoop_ && m_mainLoop) {
    // Cleared before the delete, or the toolkit's active-loop pointer would dangle; when not
    // embedded, nothing above has cleared it.
    if (wxEventLoopBase::GetActive() == m_mainLoop) wxEventLoopBase::SetActive(nullptr);
    delete m_mainLoop;
    m_mainLoop = nullptr;
    ownsMainLoop_ = false;
  }
  RemoveEmbeddedModalHook();
  RemoveQuietToolkit();
  return wxApp::OnExit();
}

void tavApp::Exit() {
  if (m_mainLoop == nullptr) std::exit(-1);
  if (IsToolkitEmbedded()) wxEventLoopBase::SetActive(nullptr);
  ExitMainLoop();
}

void tavApp::AdoptMainLoop(wxEventLoopBase* loop) {
  m_mainLoop = loop;
  ownsMainLoop_ = true;
}
