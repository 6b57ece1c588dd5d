#pragma once
// The option object of a bound printer: what one refresh read about its
// installed units and configuration (name, controller ROM version, memory,
// trays, finisher, fax kit, mailbox, device settings), answered by key
// without further requests. CNDQVorkan3Option adds the model check that
// binding runs: only the supported models are accepted.

#include <cstdint>

#include "mgmt/ndq/NDQPluginUSM.h"
#include "mgmt/common/PmcNetworkAddress.h"
#include "mgmt/common/PmsPointerList.h"
#include <windows.h>

class IPmcGetData;


struct OptionDeviceUnitEntry {
  int32_t index;   // hrDeviceIndex
  int32_t status;  // hrDeviceStatus
  char description[64];
};

struct OptionInputTrayEntry {
  int32_t rowNumber;  // from 1, in the walk's order
  int32_t type;
  int32_t sizeCode;   // 10000 when no size matched
  int32_t direction;  // 3 feed >= cross-feed, 2 smaller, 1 no size
  int32_t capacity;   // sheets, or -1
  int32_t percent;    // current level in percent, or -1
  int32_t feedChosen;
  int32_t crossFeedChosen;
  char name[64];
  char description[256];
  char mediaType[256];
};

struct OptionOutputTrayEntry {
  int32_t rowNumber;
  int32_t type;
  int32_t offsetStacking;
  char name[64];
};

class NDQAPI CNDQDevCommOption {
 public:
  static constexpr int kMaxDeviceUnits = 50;
  static constexpr int kMaxTrays = 20;

  CNDQDevCommOption();
  CNDQDevCommOption(const CNDQDevCommOption& other);
  CNDQDevCommOption& operator=(const CNDQDevCommOption& other);

  virtual void destroy();
  virtual void SetCommunityStr(const char* community);
  virtual LONG refresh_options();
  virtual LONG Init(IPmcNetworkAddress::EProtocol protocol, const char* address, INDQPluginUSM* usm, ULONG timeout,
                    ULONG retries, ULONG maxMessageSize);
  virtual bool is_supported_OID(const char* oid) = 0;
  virtual LONG get_option(const char* key, const char** out, int index) const;
  virtual LONG get_option(const char* key, ULONG* out, int index) const;
  virtual LONG get_option(const char* key, LONG* out, int index) const;
  virtual LONG get_option(const char* key, bool* out, int index) const;
  virtual ~CNDQDevCommOption();

  // The medium-size lookup of the tray dimensions (unit 4, micrometres);
  // writes nothing when no size matches.
  static void MediaDimensionToMediumSize(LONG unit, LONG feed, LONG crossFeed, LONG* size, LONG* direction);
  // Capacity and percent for unit 8 (sheets); writes nothing for other units.
  static void ConvertMediumLevel(LONG unit, LONG maximum, LONG level, LONG* capacity, LONG* percent);

 protected:
  void initialize_data();
  LONG parse_version_value();
  bool has_device_index(int32_t index, int32_t* status) const;

  LONG refresh_system_attributes();
  LONG refresh_hrdevice_table();
  LONG refresh_input_tray_table();
  LONG refresh_output_tray_table();
  LONG refresh_memory_size();
  LONG refresh_prt_media_table();
  LONG refresh_netware_attributes();
  LONG refresh_fax_attributes();
  LONG refresh_kcm_hrdev_detail_setting();
  LONG refresh_monopolyt_mailboxBin();
  LONG refresh_finisher_booklet_info();

  // A request object made, given the community and prepared; null with the
  // code (logged) on failure.
  IPmcGetData* prepare_request(int* err) const;
  // Walks the columns (the first is the guide) into a new PDU list.
  LONG walk(const char* const* columns, size_t count, IPmsPduList** rows) const;
  LONG get_scalar_string(const char* oid, bool instance, char* out, size_t width, bool logGetFailure) const;
  LONG get_scalar_integers(const char* const* oids, size_t count, int32_t* out) const;

  NDQAgentBinding m_agent;  // copied at binding
  char m_community[256];
  bool m_communitySet;
  char m_romVersion[64];
  char m_sysName[256];
  char m_sapUnitName[256];
  bool m_duplexModule;
  bool m_multiSheetInserter;
  bool m_offsetCatch;
  bool m_mailbox;
  bool m_isdnG4Kit;
  bool m_lineSwitchKit;
  int32_t m_memorySize;
  int32_t m_faxMaxSpeedDial;
  int32_t m_faxType;
  int32_t m_romMajor;
  int32_t m_romMinor;
  int32_t m_romRevision;
  int32_t m_paperSizeGroup;
  int32_t m_paperSize8K;
  int32_t m_bookletImpressions;
  int32_t m_speedMode;
  int32_t m_limitedColor;
  int32_t m_minPasswordLength;
  int32_t m_userPrompt;
  int32_t m_monopolyMailboxBins;
  int32_t m_envelopeAsPaperType;
  int32_t m_deviceUnitCount;
  OptionDeviceUnitEntry m_deviceUnits[kMaxDeviceUnits];
  int32_t m_inputTrayCount;
  OptionInputTrayEntry m_inputTrays[kMaxTrays];
  int32_t m_outputTrayCount;
  OptionOutputTrayEntry m_outputTrays[kMaxTrays];
};

class NDQAPI CNDQVorkan3Option : public CNDQDevCommOption {
 public:
  CNDQVorkan3Option();
  CNDQVorkan3Option(const CNDQVorkan3Option& other);
  CNDQVorkan3Option& operator=(const CNDQVorkan3Option& other);

  LONG Init(IPmcNetworkAddress::EProtocol protocol, const char* address, INDQPluginUSM* usm, ULONG timeout,
            ULONG retries, ULONG maxMessageSize) override;
  bool is_supported_OID(const char* oid) override;
  LONG get_option(const char* key, const char** out, int index) const override;
  LONG get_option(const char* key, ULONG* out, int index) const override;
  LONG get_option(const char* key, LONG* out, int index) const override;
  LONG get_option(const char* key, bool* out, int index) const override;
  ~CNDQVorkan3Option() override;

  const char* sys_object_id() const { return m_sysObjectID; }

 private:
  LONG is_supported_device();

  char m_sysObjectID[256];
};
