// The three film filters on the film type designer: Film Effects (33 film stocks), Cross Balance
// (film under the wrong light) and Cross Processing (film in the other chemistry). Each writes
// the designer's parameters from its preset table and renders through the designer.
#ifndef TAV_FILM_TYPES_H
#define TAV_FILM_TYPES_H

#include "FilmTypeDesigner.h"

class FilmType : public FilmType_Designer {
 public:
  explicit FilmType(_tavHost* host);
  ~FilmType() override;
  static ipmFilter* Create(_tavHost* host);

  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  int GetDefaultParameters() override;
  int GetUIDescriptionXML(const char** text) override;

  // Writes one row of the film table; an index beyond it writes every default.
  void ApplyPreset(int index);
};

class FilmType_CrossBal : public FilmType_Designer {
 public:
  explicit FilmType_CrossBal(_tavHost* host);
  ~FilmType_CrossBal() override;
  static ipmFilter* Create(_tavHost* host);

  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  int GetDefaultParameters() override;
  int GetUIDescriptionXML(const char** text) override;

  void ApplyPreset(int index);
};

class FilmType_CrossProc : public FilmType_Designer {
 public:
  explicit FilmType_CrossProc(_tavHost* host);
  ~FilmType_CrossProc() override;
  static ipmFilter* Create(_tavHost* host);

  int PreFilter(IPM_CALL_PREFILTER* call) override;
  int Filter(IPM_CALL_FILTER* call) override;
  int UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) override;
  int GetDefaultParameters() override;
  int GetUIDescriptionXML(const char** text) override;

  // A group header's position or an index beyond the list writes every default.
  void ApplyPreset(int index);

 private:
  const _tavBitmapHandle* popupBitmaps[19] = {};
};

#endif  // TAV_FILM_TYPES_H
