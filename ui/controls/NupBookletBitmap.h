#pragma once
// The preview of a job's page layout: how many pages go on a sheet and in
// which order, portrait or landscape, rotated or not, with or without page
// outlines, in colour or black and white, as a booklet or as a poster over
// several sheets. The picture is one bitmap of a few hundred, chosen by a
// code with one letter per setting; the tables from codes to bitmap ids are
// made when the control is.

#include <map>
#include <memory>
#include <string>

#include "ui/controls/BitmapCtrl.h"

namespace Otpf {

class CBitmapCtrl_NupBooklet : public CBitmapCtrl {
 public:
  CBitmapCtrl_NupBooklet(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name);
  ~CBitmapCtrl_NupBooklet() override = default;

  // The picture follows settings of other features: redrawn at every refresh.
  bool NeedsRedraw(int, bool) override { return true; }
  UINT GetBitmapId() override;

  // The codes of the settings as they are now.
  std::string MakeLayoutCode();
  std::string MakeBookletCode();
  std::string MakePosterCode();
  UINT GetBookletNupId();

  const std::map<std::string, INT32>& GetLayoutPictures() const { return m_layoutPictures; }
  const std::map<std::string, INT32>& GetPosterPictures() const { return m_posterPictures; }

 private:
  bool Is(const char* feature, const char* option);
  bool IsRotated();

  std::map<std::string, INT32> m_layoutPictures;  // plain, N-up and booklet codes
  std::map<std::string, INT32> m_posterPictures;
};

}  // namespace Otpf
