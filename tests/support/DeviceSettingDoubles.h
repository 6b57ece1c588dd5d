#pragma once
// Doubles of the print-time objects that the escape interface's stores ask
// (font substitution table, device-capability handler, device-configuration
// query): each records what it was asked, and the font tables of one
// `FontTables` share a stored table per printer, as printer data keeps it.

#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>
#include "pf/constraint/SettingQueries.h"
#include "pf/ddm/DeviceSettingServices.h"
#include "pf/model/DataMgr.h"
#include "pf/model/DataQueries.h"

namespace ottest {

struct FontTables {
  std::map<HANDLE, Otpf::FontSubstitutionTable> stored;  // by printer
  Otpf::FontSubstitutionTable defaults;                   // what SetDefaultTable fills in
  std::vector<std::string> calls;                         // in order, over all tables
  std::vector<HANDLE> madeFor;
  bool postScript = false;  // the core keeps the table: nothing is copied out
  bool refuse = false;      // Create answers null
  // The font lists a table answers: the device-font choices as given (the
  // first is the one that substitutes nothing), and the TrueType fonts
  // (none: the list cannot be had).
  std::list<WString> deviceFontChoices;
  std::list<WString> trueTypeFonts;
};

class FontSubstituteDouble : public Otpf::CFontSubstitute {
 public:
  FontSubstituteDouble(FontTables& tables, HANDLE printer) : m_tables(tables), m_printer(printer) {}
  HRESULT GetDeviceFontChoices(std::list<WString>& names) override {
    names = m_tables.deviceFontChoices;
    return S_OK;
  }
  HRESULT GetTrueTypeFonts(std::list<WString>& names) override {
    if (m_tables.trueTypeFonts.empty()) return E_FAIL;
    names.insert(names.end(), m_tables.trueTypeFonts.begin(), m_tables.trueTypeFonts.end());
    return S_OK;
  }
  HRESULT GetSubstitution(const WString&, WString&) override { return S_OK; }
  HRESULT SetSubstitution(const WString&, const WString&) override { return S_OK; }
  void SaveTable() override {
    m_tables.calls.push_back("SaveTable");
    if (!m_tables.postScript) m_tables.stored[m_printer] = m_table;
  }
  // Merges: an entry already held stays.
  void LoadTable() override {
    m_tables.calls.push_back("LoadTable");
    if (m_tables.postScript) return;
    for (const auto& pair : m_tables.stored[m_printer]) m_table.insert(pair);
  }
  void SetDefaultTable() override {
    m_tables.calls.push_back("SetDefaultTable");
    if (!m_tables.postScript) m_table = m_tables.defaults;
  }
  void GetTable(Otpf::FontSubstitutionTable& table) override {
    m_tables.calls.push_back("GetTable");
    table.clear();
    if (!m_tables.postScript) table = m_table;
  }
  void SetTable(Otpf::FontSubstitutionTable& table) override {
    m_tables.calls.push_back("SetTable");
    if (&table != &m_table) m_table = table;
    table.clear();
  }
  void AddTrueTypeFont(const WString&) override {}
  void Init() override {}

 private:
  FontTables& m_tables;
  HANDLE m_printer;
  Otpf::FontSubstitutionTable m_table;
};

struct CapsRefresh {
  HANDLE printer;
  bool postScript;
  std::vector<WORD> indexes;
  DWORD target;
  bool onlyIfChanged;
};

// What the capability handlers of one test answer: a cache of answers by
// index (what a query without the model finds) and the answers computed from
// the model, with every query recorded.
struct CapsAnswers {
  struct Query {
    WORD index;
    bool modelLoaded;
  };
  std::map<WORD, LONG> cached;
  std::map<WORD, LONG> computed;
  std::map<WORD, HRESULT> resultCodes;  // indexes with an answer object
  std::vector<Query> queries;
};

class DevCapsDouble : public Otpf::CDevCaps {
 public:
  explicit DevCapsDouble(HRESULT code) : m_code(code) {}
  HRESULT GetResultCode() override { return m_code; }

 private:
  HRESULT m_code;
};

class DevCapsHandlerDouble : public Otpf::CDevCaps_Handler {
 public:
  DevCapsHandlerDouble(std::vector<CapsRefresh>& log, HANDLE printer, bool postScript, CapsAnswers* answers = nullptr)
      : m_log(log), m_printer(printer), m_postScript(postScript), m_answers(answers) {}
  bool GetDeviceCaps(bool modelLoaded, WORD index, PVOID, LONG* result) override {
    if (m_answers == nullptr) return false;
    m_answers->queries.push_back({index, modelLoaded});
    std::map<WORD, LONG>& source = modelLoaded ? m_answers->computed : m_answers->cached;
    const auto it = source.find(index);
    if (it == source.end()) return false;
    if (modelLoaded) m_answers->cached[index] = it->second;
    if (result != nullptr) *result = it->second;
    return true;
  }
  bool RefreshCaps(const WORD* indexes, DWORD count, DWORD target, bool onlyIfChanged) override {
    m_log.push_back({m_printer, m_postScript, std::vector<WORD>(indexes, indexes + count), target, onlyIfChanged});
    return true;
  }
  Otpf::CDevCaps* FindOrCreateCaps(WORD index) override {
    if (m_answers == nullptr) return nullptr;
    const auto it = m_answers->resultCodes.find(index);
    if (it == m_answers->resultCodes.end()) return nullptr;
    auto& object = m_objects[index];
    if (!object) object = std::make_unique<DevCapsDouble>(it->second);
    return object.get();
  }

 private:
  std::vector<CapsRefresh>& m_log;
  HANDLE m_printer;
  bool m_postScript;
  CapsAnswers* m_answers;
  std::map<WORD, std::unique_ptr<DevCapsDouble>> m_objects;
};

struct ConfigurationQueries {
  LONG answer = 0;
  std::vector<std::pair<std::string, std::string>> asked;  // address, community
  bool hadConstraints = false;                              // the data manager it was given had its handlers
  // The queries by mode: what each answers (a mode not given answers 1,
  // as a query that cannot run) and the modes asked, in order.
  std::map<DWORD, std::pair<LONG, std::string>> executeAnswers;
  std::vector<DWORD> executed;
  // The full query a person asks for: its outcome (0 success, 8 success
  // with a reservation, other codes failures), the result texts stored for
  // success and failure, and what each run saw of the model when it began
  // (the bidirectional switch, as the feature set names it).
  LONG processAnswer = 0;
  WString successText = W("Printer information retrieved.");
  WString failureText = W("The printer could not be reached.");
  std::vector<std::string> switchBeforeProcess;
};

class ConfigurationQueryDouble : public Otpf::CADCInfomationControl {
 public:
  explicit ConfigurationQueryDouble(ConfigurationQueries& queries, Otpf::IDataMgr* dataMgr = nullptr)
      : m_queries(queries), m_dataMgr(dataMgr) {}
  LONG QueryForAddress(const std::string& address, const std::string& community) override {
    m_queries.asked.emplace_back(address, community);
    return m_queries.answer;
  }
  LONG Execute(DWORD mode, std::string& result) override {
    m_queries.executed.push_back(mode);
    const auto answer = m_queries.executeAnswers.find(mode);
    if (answer == m_queries.executeAnswers.end()) return 1;
    result = answer->second.second;
    return answer->second.first;
  }
  // Stores the outcome as the device-configuration query does, from the
  // answer the test gives instead of a device's.
  void ProcessResult(std::string&) override {
    std::string name;
    std::string before;
    const bool haveSwitch =
        m_dataMgr != nullptr && SUCCEEDED(Otpf::GetTrayInfoCommandName(m_dataMgr, name)) && !name.empty();
    if (haveSwitch) m_dataMgr->GetOptionString(name, before);
    m_queries.switchBeforeProcess.push_back(before);
    if (m_dataMgr == nullptr) return;
    const LONG r = m_queries.processAnswer;
    if (r == 0) {
      for (const char* flag : {"CapsOtherChanged", "CapsPapersChanged", "CapsInputBinsChanged", "CapsExtentChanged"})
        m_dataMgr->SetOptionString(flag, "On");
    }
    if (haveSwitch) m_dataMgr->SetOptionString(name, r == 0 || r == 8 ? "On" : "Off");
    SetOptionWide(*m_dataMgr, "ADCResult", r == 0 ? m_queries.successText : m_queries.failureText);
  }

 private:
  ConfigurationQueries& m_queries;
  Otpf::IDataMgr* m_dataMgr;
};

// All three, as factories for the store or for registration.
struct DocumentEventCall {
  HANDLE printer;
  int escape;
  IUnknown* coreHelper;
  LONG coreKind;
};

struct DeviceSettingDoubles {
  FontTables fonts;
  std::vector<CapsRefresh> refreshes;
  std::vector<CapsRefresh> deviceRefreshes;  // by the handlers made for the device
  CapsAnswers caps;
  ConfigurationQueries queries;
  std::vector<DocumentEventCall> documentEvents;
  int documentEventResult = 1;

  Otpf::DeviceSettingServices Services() {
    Otpf::DeviceSettingServices services;
    services.createFontSubstitute = [this](Otpf::IDataMgr&,
                                           HANDLE printer) -> std::unique_ptr<Otpf::CFontSubstitute> {
      fonts.madeFor.push_back(printer);
      if (fonts.refuse) return nullptr;
      return std::make_unique<FontSubstituteDouble>(fonts, printer);
    };
    services.createDevCapsHandler = [this](Otpf::IDeviceModelMgr&, bool postScript, HANDLE printer, bool) {
      return std::unique_ptr<Otpf::CDevCaps_Handler>(
          std::make_unique<DevCapsHandlerDouble>(refreshes, printer, postScript, &caps));
    };
    services.createDevCapsHandlerForDevice = [this](Otpf::IDeviceModelMgr&, bool postScript, HANDLE printer) {
      return std::unique_ptr<Otpf::CDevCaps_Handler>(
          std::make_unique<DevCapsHandlerDouble>(deviceRefreshes, printer, postScript, &caps));
    };
    services.dispatchDocumentEvent = [this](HANDLE printer, HDC, int escape, ULONG, PVOID, ULONG, PVOID,
                                            IUnknown* coreHelper, LONG coreKind) {
      documentEvents.push_back({printer, escape, coreHelper, coreKind});
      return documentEventResult;
    };
    services.createConfigurationQuery = [this](HWND, Otpf::IDataMgr& dataMgr) {
      queries.hadConstraints = dataMgr.GetConstraintHandler() != nullptr && dataMgr.GetLayoutHandler() != nullptr &&
                               dataMgr.GetResourceHandler() != nullptr;
      return std::unique_ptr<Otpf::CADCInfomationControl>(
          std::make_unique<ConfigurationQueryDouble>(queries, &dataMgr));
    };
    return services;
  }
};

}  // namespace ottest
