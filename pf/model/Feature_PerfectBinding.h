#pragma once
// The three papers of a perfect-bound book: the body ("BodyPaperSize"), the
// cover ("CoverPaperSize") and the finished book after trimming
// ("FinishingSize"). They offer the papers of "PaperSize" less what their
// own "@CM_" macro removes and answer its option attributes, except that a
// fixed paper measures by the description's "*MMDimensions:", the cover's
// default is the large paper of the user's country, and the finishing
// size's "SpecifySize" is the user's size or the body paper less the cut.

#include <map>
#include <string>
#include <vector>

#include "pf/model/Feature_PaperSize.h"

namespace Otpf {

class CFeature_PaperSize_PerfectBinding : public CFeature_PaperSize_Common {
 public:
  using CFeature_PaperSize_Common::CFeature_PaperSize_Common;

  // "PaperSize"'s fixed papers, custom size and custom forms, cut by the
  // feature's own macro.
  HRESULT GetOptionList(const char* const** names, DWORD* count) override;
  // "PaperDimension" of a paper with "*MMDimensions:": (width, length) in
  // micrometres, type 8; everything else as "PaperSize" answers it.
  HRESULT GetOptionAttribute(const char* option, const char* attribute, DWORD* type, const BYTE** data,
                             DWORD* size) override;

 protected:
  // Filled on the first "PaperDimension" request, tried again while empty.
  void LoadDimensionTable();
  const std::map<std::string, std::pair<LONG, LONG>>& DimensionTable() const { return m_dimensions; }

 private:
  std::map<std::string, std::pair<LONG, LONG>> m_dimensions;  // option -> width, length
  LONG m_answer[2] = {};
};

class CFeature_PaperSize_PerfectBinding_CoverPaperSize : public CFeature_PaperSize_PerfectBinding {
 public:
  using CFeature_PaperSize_PerfectBinding::CFeature_PaperSize_PerfectBinding;
  // "Tabloid" in the countries that use Letter paper, else "A3".
  const char* GetLocaleDefaultOption() override;
};

class CFeature_PaperSize_PerfectBinding_FinishingSize : public CFeature_PaperSize_PerfectBinding {
 public:
  static constexpr UINT kSpecifySizeNameId = 28710;

  // Reads the finishing limits.
  CFeature_PaperSize_PerfectBinding_FinishingSize(IDeviceModelMgr* owner, CDeviceModelContainer* container,
                                                  const char* name, const DxdNodeRef& node, BYTE needOptionUpdate);

  // "SpecifySize": "PaperDimension" by the cut method, "DisplayName" from
  // the string module; the rest as the other perfect-binding papers.
  HRESULT GetOptionAttribute(const char* option, const char* attribute, DWORD* type, const BYTE** data,
                             DWORD* size) override;

  // The finishing size of "SpecifySize" in micrometres (width, length).
  void ComputeFinishingSize(LONG& width, LONG& length);

 private:
  // "*MaxValue:" and "*MinValue:" of "FinishingSizeLength" and
  // "FinishingSizeWidth"; true once all four were read.
  bool ReadLimits();

  LONG m_finishing[2] = {};  // width, length: the last computed size
  WString m_specifySizeName;
  // Tenths of a millimetre; kept only when all four were read.
  LONG m_minLength = 0;
  LONG m_maxLength = 0;
  LONG m_minWidth = 0;
  LONG m_maxWidth = 0;
  bool m_hasLimits = false;
};

}  // namespace Otpf
