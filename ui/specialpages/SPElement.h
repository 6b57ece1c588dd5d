#pragma once
// One special page of a job: a front or back cover, sheets inserted after a
// page, or a range of pages printed on other paper or with another duplex
// setting. An element holds option keywords of the special-pages features,
// never display texts; the texts of its row in the special-pages list are
// made on demand through the sheet's data manager.

#include <memory>
#include <string>

#include <windows.h>
#include "pf/model/DataMgr.h"

namespace Otpf {

inline constexpr int kSPFrontCover = 1;
inline constexpr int kSPBackCover = 2;
inline constexpr int kSPInsert = 3;
inline constexpr int kSPException = 4;

// The list view's selected bit: the item state of a selected element.
inline constexpr int kSPItemSelected = 2;

// The description strings of the row texts.
inline constexpr UINT kSPStringFrontCover = 54435;
inline constexpr UINT kSPStringBackCover = 54436;
inline constexpr UINT kSPStringCoverType = 54437;
inline constexpr UINT kSPStringInsertQuantity = 54438;
inline constexpr UINT kSPStringInsertType = 54439;
inline constexpr UINT kSPStringExceptionType = 54440;
inline constexpr UINT kSPStringCustomColor = 54444;
inline constexpr UINT kSPStringCustomType = 54445;

class CSPElement {
 public:
  CSPElement(std::string paperSize, std::string paperColor, std::string paperType, std::string units,
             LONG customLength, LONG customWidth, int kind, int itemState);
  virtual ~CSPElement();

  virtual int GetKind() const;
  virtual std::string GetCoverOption() const;
  virtual std::string GetPaperSize() const;
  virtual std::string GetPaperColor() const;
  virtual std::string GetPaperType() const;
  virtual std::string GetPrintingOptions() const;
  virtual std::string GetInsertOption() const;
  virtual std::string GetDuplexOption() const;
  virtual std::string GetTray8Inserter() const;
  virtual LONG GetCustomLength() const;
  virtual LONG GetCustomWidth() const;
  virtual std::string GetUnits() const;
  virtual int GetQuantity() const;
  virtual int GetPageNumber() const;
  virtual int GetFirstPage() const;
  virtual int GetLastPage() const;
  // The three columns of the element's row: page, type, paper.
  virtual WString GetPageText(IDataMgr* dataMgr) const;
  virtual WString GetTypeText(IDataMgr* dataMgr) const;
  virtual WString GetPaperText(IDataMgr* dataMgr) const;
  virtual int GetItemState() const;
  virtual void SetItemState(int state);
  virtual void SetFirstPage(int page);
  virtual void SetLastPage(int page);
  virtual void SetPageNumber(int page);
  virtual void SetQuantity(int quantity);
  virtual void SetPaperSize(const std::string& size);
  virtual void SetPaperColor(const std::string& color);
  virtual void SetPaperType(const std::string& type);
  virtual void SetDuplexOption(const std::string& option);
  virtual void SetPrintingOptions(const std::string& option);
  virtual void SetInsertOption(const std::string& option);
  virtual void SetTray8Inserter(const std::string& option);
  virtual void SetCustomLength(LONG length);
  virtual void SetCustomWidth(LONG width);
  // An element's units never change once it is made.
  virtual void SetUnits(const std::string& units);
  // True for a null element, another kind or any other setting; the item
  // state takes no part.
  virtual bool IsDifferentFrom(const CSPElement* other) const;
  // A copy with every field, the item state included.
  virtual std::unique_ptr<CSPElement> Clone() const = 0;

  bool IsSelected() const { return GetItemState() == kSPItemSelected; }

  // "210.0 x 297.0 mm", "8.50 x 11.00 Inches", "595 x 842 Points" with the
  // separator of "DecimalComma"; empty for other units.
  static WString FormatCustomSize(LONG width, LONG length, const std::string& units, IDataMgr* dataMgr);
  // "(5)" for a tab-stock type with "NumberInSequence" 5, in the
  // description's own parentheses; empty for other types.
  static WString MakeTabNumberSuffix(IDataMgr* dataMgr, const std::string& paperType);

 protected:
  // Size, colour and type of the paper, as the paper column shows them.
  WString GetMediaText(IDataMgr* dataMgr) const;
  // The settings every kind compares.
  bool HasSamePaper(const CSPElement& other) const;

 private:
  std::string m_paperSize;
  std::string m_paperColor;
  std::string m_paperType;
  std::string m_units;
  LONG m_customLength;
  LONG m_customWidth;
  int m_kind;
  int m_itemState;
};

class CSP_CoverElement : public CSPElement {
 public:
  // `kind` is kSPFrontCover or kSPBackCover.
  CSP_CoverElement(std::string coverOption, std::string paperSize, std::string paperColor, std::string paperType,
                   std::string printingOptions, std::string tray8Inserter, std::string units, LONG customLength,
                   LONG customWidth, int kind, int itemState);

  std::string GetCoverOption() const override;
  std::string GetPrintingOptions() const override;
  std::string GetTray8Inserter() const override;
  WString GetPageText(IDataMgr* dataMgr) const override;
  WString GetTypeText(IDataMgr* dataMgr) const override;
  WString GetPaperText(IDataMgr* dataMgr) const override;
  void SetPrintingOptions(const std::string& option) override;
  void SetTray8Inserter(const std::string& option) override;
  bool IsDifferentFrom(const CSPElement* other) const override;
  std::unique_ptr<CSPElement> Clone() const override;
  virtual void SetCoverOption(const std::string& option);

 private:
  std::string m_coverOption;
  std::string m_printingOptions;
  std::string m_tray8Inserter;
};

class CSP_InsertElement : public CSPElement {
 public:
  CSP_InsertElement(std::string insertOption, std::string paperSize, std::string paperColor, std::string paperType,
                    std::string tray8Inserter, std::string units, int quantity, int pageNumber, LONG customLength,
                    LONG customWidth, int itemState);

  std::string GetInsertOption() const override;
  std::string GetTray8Inserter() const override;
  int GetQuantity() const override;
  int GetPageNumber() const override;
  int GetFirstPage() const override;
  WString GetPageText(IDataMgr* dataMgr) const override;
  WString GetTypeText(IDataMgr* dataMgr) const override;
  WString GetPaperText(IDataMgr* dataMgr) const override;
  void SetPageNumber(int page) override;
  void SetQuantity(int quantity) override;
  void SetInsertOption(const std::string& option) override;
  void SetTray8Inserter(const std::string& option) override;
  bool IsDifferentFrom(const CSPElement* other) const override;
  std::unique_ptr<CSPElement> Clone() const override;

 private:
  std::string m_insertOption;
  std::string m_tray8Inserter;
  int m_quantity;
  int m_pageNumber;
};

class CSP_ExceptionElement : public CSPElement {
 public:
  // Kind 4 and item state 0; the duplex option and the pages are set after.
  CSP_ExceptionElement(std::string paperSize, std::string paperColor, std::string paperType, std::string units,
                       LONG customLength, LONG customWidth);

  std::string GetDuplexOption() const override;
  int GetFirstPage() const override;
  int GetLastPage() const override;
  WString GetPageText(IDataMgr* dataMgr) const override;
  WString GetTypeText(IDataMgr* dataMgr) const override;
  WString GetPaperText(IDataMgr* dataMgr) const override;
  void SetFirstPage(int page) override;
  void SetLastPage(int page) override;
  void SetDuplexOption(const std::string& option) override;
  bool IsDifferentFrom(const CSPElement* other) const override;
  std::unique_ptr<CSPElement> Clone() const override;

 private:
  std::string m_duplexOption;
  int m_firstPage = 0;
  int m_lastPage = 0;
};

}  // namespace Otpf
