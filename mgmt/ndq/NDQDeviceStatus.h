#pragma once
// The device-status object of a bound device: it walks the status tables of
// the host-resources and printer MIBs and the partner's job table when the
// caller asks for a count, keeps the decoded records until the next walk of
// the same table, reads the device's character sets and cancels jobs.

#include <cstdint>
#include <string>
#include <vector>

#include "mgmt/ndq/NDQ.h"
#include "mgmt/ndq/NDQPluginUSM.h"
#include "mgmt/ndq/PmcGetData.h"
#include "mgmt/common/PmcNetworkAddress.h"
#include "mgmt/snmp/PmcWalkRow.h"

class CNDQDeviceStatus {
 public:
  CNDQDeviceStatus();
  virtual ~CNDQDeviceStatus();
  CNDQDeviceStatus(const CNDQDeviceStatus&) = delete;
  CNDQDeviceStatus& operator=(const CNDQDeviceStatus&) = delete;

  // Binds the object to one device: 0, or -2 for a protocol other than
  // IPv4, IPX and IPv6 or an address text longer than its field.
  int init(IPmcNetworkAddress::EProtocol protocol, const char* address, const INDQPluginUSM* usm,
           uint32_t timeout, uint32_t retries, uint32_t maxMessageSize);
  void set_read_community(const char* community);
  void set_write_community(const char* community);

  int refresh_storage_table();
  int refresh_device_table();
  int refresh_printer_status();
  int refresh_input_tray_table();
  int refresh_input_tray_table_ex();
  int refresh_output_tray_table();
  int refresh_toner_table();
  int refresh_alert_table();
  // Kind 0 keeps every job, 1 those whose state is not 17, 2 those whose
  // state is 17.
  int refresh_job_table(uint32_t kind);

  // Selector 0 reads the standard character set, 1 the private one; the
  // value is kept and copied to `out`.
  int get_char_set(uint32_t selector, int32_t* out);
  int cancel_job(const char* jobId);

  // The private character set, read when it is still 0 (the job walk).
  int ensure_private_char_set();

  const std::vector<NDQStorageInfo>& storage() const { return m_storage; }
  const std::vector<NDQDeviceInfo>& devices() const { return m_devices; }
  const NDQPrinterInfo& printer() const { return m_printer; }
  const std::vector<NDQInputTrayInfo>& input_trays() const { return m_inputTrays; }
  const std::vector<NDQInputTrayInfoEx>& input_trays_ex() const { return m_inputTraysEx; }
  const std::vector<NDQOutputTrayInfo>& output_trays() const { return m_outputTrays; }
  const std::vector<NDQTonerInfo>& toners() const { return m_toners; }
  const std::vector<NDQAlertInfo>& alerts() const { return m_alerts; }
  const std::vector<NDQJobInfo>& jobs() const { return m_jobs; }
  int32_t standard_char_set() const { return m_standardCharSet; }
  int32_t private_char_set() const { return m_privateCharSet; }

  // The two index conversions of the job table. job_id_to_index gives
  // "101.n.o1...on" for an identifier of n octets; index_to_octet_text
  // gives the octets that follow the first two sub-identifiers (at most 8,
  // -401 for one above 255) up to the first zero octet.
  static int job_id_to_index(const char* jobId, std::string* out);
  static int index_to_octet_text(const PmcSubids& index, char* out, size_t width);

 private:
  // A request object made, given the community and prepared; null and the
  // code on failure (logged).
  IPmcGetData* prepare_request(int* err, const char* community);
  // Walks `columns` (the first is the guide) into `rows`.
  int walk(const char* const* columns, size_t count, IPmsPduList** rows);
  int read_char_set(const char* localizationColumn, const char* charSetColumn, int32_t* out);
  int get_localized_text(uint32_t row, int32_t textIndex, char* out, size_t width);
  int get_indexed_integer(const char* column, uint32_t first, int32_t second, int32_t* out);

  NDQAgentBinding m_agent;
  char m_readCommunity[256] = {};
  bool m_readCommunitySet = false;
  char m_writeCommunity[256] = {};
  std::vector<NDQStorageInfo> m_storage;
  std::vector<NDQDeviceInfo> m_devices;
  NDQPrinterInfo m_printer = {};
  std::vector<NDQInputTrayInfo> m_inputTrays;
  std::vector<NDQInputTrayInfoEx> m_inputTraysEx;
  std::vector<NDQOutputTrayInfo> m_outputTrays;
  std::vector<NDQTonerInfo> m_toners;
  std::vector<NDQAlertInfo> m_alerts;
  std::vector<NDQJobInfo> m_jobs;
  int32_t m_standardCharSet = 0;
  int32_t m_privateCharSet = 0;
};

// Row decoding, shared with the tests: each fills a zero-filled record from
// one answer PDU of its table's walk (values found by name).
class IPmsPdu;
bool ndq_decode_storage_row(const IPmsPdu* row, NDQStorageInfo* out);
bool ndq_decode_device_row(const IPmsPdu* row, NDQDeviceInfo* out);
bool ndq_decode_printer_row(const IPmsPdu* row, NDQPrinterInfo* out);
bool ndq_decode_input_tray_row(const IPmsPdu* row, NDQInputTrayInfo* out);
bool ndq_decode_output_tray_row(const IPmsPdu* row, NDQOutputTrayInfo* out);
// False also for a supplies row that is not toner (type 3).
bool ndq_decode_toner_row(const IPmsPdu* row, NDQTonerInfo* out);
bool ndq_decode_alert_row(const IPmsPdu* row, NDQAlertInfo* out);
// A DateAndTime value's first seven octets; missing octets give 0.
NDQJobTime ndq_decode_job_time(const IPmsSnmpValue* value);
