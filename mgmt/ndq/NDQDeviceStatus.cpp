/*
 * Reads the status of one printer over SNMP and keeps it as plain records. After init has bound
 * the target, a table refresh walks its columns, passes each row to an ndq_decode function and
 * stores the accepted rows in a vector; requests are made and given their community in one place.
 * Job names, owners and sources take further requests under the private character set, which
 * therefore has to be fetched before the jobs are listed. Cancelling a job is the one write and
 * uses the write community. Methods that can fail return 0 or a negative code.
 */
#include "mgmt/ndq/NDQDeviceStatus.h"

#include <cstdio>
#include <cstring>

#include "mgmt/ndq/NDQSettings.h"
#include "mgmt/ndq/NDQSupportedModel.h"
#include "mgmt/common/PmcLogManager.h"
#include "mgmt/ndq/NDQLog.h"
#include "mgmt/snmp/PmsObjectId.h"
#include "mgmt/snmp/PmsPdu.h"
#include "mgmt/snmp/PmsSnmpValue.h"
#include "mgmt/snmp/PmsVarBind.h"

// String literals, so that the column suffixes below join them at compile time.
#define NDQ_JOB_COLUMNS NDQ_PARTNER_PRIVATE_ARC ".8.59"
#define NDQ_JOB_TEXTS NDQ_PARTNER_PRIVATE_ARC ".8.51.5.1.1.4"

namespace {


// Code tables: a value that is exactly prefix.N with N in [low, high] gives N.
struct CodeRange {
  const char* prefix;
  uint32_t low;
  uint32_t high;
};

// For example 1.3.6.1.2.1.25.2.1.4 gives 4; a value ending in 9 is outside the range and gives 0.
constexpr CodeRange kStorageTypes[] = {{"1.3.6.1.2.1.25.2.1", 1, 8}};
// The result is the last number alone, without a trace of which prefix matched. The ranges
// therefore must not overlap, or two device types would share a code.
constexpr CodeRange kDeviceTypes[] = {
    {"1.3.6.1.2.1.25.3.1", 1, 6},
    {"1.3.6.1.2.1.25.3.1", 10, 21},
    {NDQ_PARTNER_PRIVATE_ARC ".8.52.2", 101, 109},
    {NDQ_PARTNER_PRIVATE_ARC ".8.52.2", 151, 154},
    {NDQ_PARTNER_PRIVATE_ARC ".8.52.2", 201, 207},
};
constexpr CodeRange kJobTypes[] = {{NDQ_PARTNER_PRIVATE_ARC ".8.58.2", 1, 12}};

// Compares parsed numbers instead of text, so a prefix ending in .1 can't match .10. The result 0
// means no known code, which is unambiguous because no range contains 0.
template <size_t N>
int32_t lookup_code(const IPmsSnmpValue* value, const CodeRange (&table)[N]) {
  char text[256];
  pmc_value_text(value, text);
  PmcSubids subids;
  if (text[0] == '\0' || !pmc_parse_subids(text, &subids)) return 0;
  for (const CodeRange& range : table) {
    PmcSubids prefix;
    pmc_parse_subids(range.prefix, &prefix);
    // The length check demands exactly one number after the prefix; a deeper id such as prefix.4.1
    // is not accepted. It also ensures that back() has an element to read.
    if (subids.size() == prefix.size() + 1 && pmc_is_below(prefix, subids)) {
      const uint32_t n = subids.back();
      if (n >= range.low && n <= range.high) return static_cast<int32_t>(n);
    }
  }
  return 0;
}

// The columns of each walk, in request order; the first is the guide.
constexpr const char* kStorageColumns[] = {"1.3.6.1.2.1.25.2.3.1.2", "1.3.6.1.2.1.25.2.3.1.4",
                                           "1.3.6.1.2.1.25.2.3.1.5", "1.3.6.1.2.1.25.2.3.1.3"};
// The decoders address cells by position in these lists, so a column inserted in the middle of one
// shifts every field after it.
constexpr const char* kStatusDeviceColumns[] = {"1.3.6.1.2.1.25.3.2.1.2", "1.3.6.1.2.1.25.3.2.1.5",
                                          "1.3.6.1.2.1.25.3.2.1.3"};
constexpr const char* kPrinterColumns[] = {"1.3.6.1.2.1.25.3.5.1.1", "1.3.6.1.2.1.25.3.5.1.2"};
// Ten integer columns come first and five text columns follow; ndq_decode_input_tray_row depends
// on this split.
constexpr const char* kStatusInputColumns[] = {
    "1.3.6.1.2.1.43.8.2.1.2",  "1.3.6.1.2.1.43.8.2.1.3",  "1.3.6.1.2.1.43.8.2.1.4",  "1.3.6.1.2.1.43.8.2.1.5",
    "1.3.6.1.2.1.43.8.2.1.6",  "1.3.6.1.2.1.43.8.2.1.7",  "1.3.6.1.2.1.43.8.2.1.8",  "1.3.6.1.2.1.43.8.2.1.9",
    "1.3.6.1.2.1.43.8.2.1.10", "1.3.6.1.2.1.43.8.2.1.11", "1.3.6.1.2.1.43.8.2.1.12", "1.3.6.1.2.1.43.8.2.1.13",
    "1.3.6.1.2.1.43.8.2.1.18", "1.3.6.1.2.1.43.8.2.1.21", "1.3.6.1.2.1.43.8.2.1.22"};
constexpr const char* kInputPrivateColumns[] = {NDQ_MAKER_PRIVATE_ARC ".2.9999.43.8.2.1.2"};
constexpr const char* kStatusOutputColumns[] = {"1.3.6.1.2.1.43.9.2.1.2", "1.3.6.1.2.1.43.9.2.1.6",
                                          "1.3.6.1.2.1.43.9.2.1.7", "1.3.6.1.2.1.43.9.2.1.12"};
// The guide is the supply type, which the decoder also uses to pick out toner.
constexpr const char* kTonerColumns[] = {"1.3.6.1.2.1.43.11.1.1.5", "1.3.6.1.2.1.43.11.1.1.7",
                                         "1.3.6.1.2.1.43.11.1.1.8", "1.3.6.1.2.1.43.11.1.1.9",
                                         "1.3.6.1.2.1.43.11.1.1.6"};
constexpr const char* kAlertColumns[] = {"1.3.6.1.2.1.43.18.1.1.2", "1.3.6.1.2.1.43.18.1.1.4",
                                         "1.3.6.1.2.1.43.18.1.1.5", "1.3.6.1.2.1.43.18.1.1.6",
                                         "1.3.6.1.2.1.43.18.1.1.7", "1.3.6.1.2.1.43.18.1.1.8"};
// The columns come from three tables of the job tree, .6, .10 and .16, whose rows may carry longer
// indexes than the guide's. refresh_job_table reads them by position, from 0 to 11.
constexpr const char* kJobColumns[] = {
    NDQ_JOB_COLUMNS ".6.1.1.4",  NDQ_JOB_COLUMNS ".6.1.1.9",   NDQ_JOB_COLUMNS ".6.1.1.10",
    NDQ_JOB_COLUMNS ".16.1.1.5", NDQ_JOB_COLUMNS ".16.1.1.6",  NDQ_JOB_COLUMNS ".6.1.1.5",
    NDQ_JOB_COLUMNS ".6.1.1.6",  NDQ_JOB_COLUMNS ".10.1.1.7",  NDQ_JOB_COLUMNS ".6.1.1.3",
    NDQ_JOB_COLUMNS ".10.1.1.10", NDQ_JOB_COLUMNS ".16.1.1.4", NDQ_JOB_COLUMNS ".16.1.1.7"};
constexpr char kCancelColumn[] = NDQ_PARTNER_PRIVATE_ARC ".8.76.3.2.1.1";
constexpr int32_t kCancelValue = 1414;
// The job state that separates the listing kinds: kind 2 keeps jobs in this state, kind 1 keeps
// the others.
constexpr int32_t kJobStateKind2 = 17;

struct CharSetColumns {
  const char* localization;
  const char* charSet;
};
// The position is the selector of get_char_set: 0 for the standard Printer MIB columns, 1 for the
// private ones.
constexpr CharSetColumns kCharSetColumns[] = {
    {"1.3.6.1.2.1.43.5.1.1.2", "1.3.6.1.2.1.43.7.1.1.4"},
    {NDQ_PARTNER_PRIVATE_ARC ".8.51.3.1.1.1", NDQ_PARTNER_PRIVATE_ARC ".8.51.4.1.1.7"},
};

// A walk's columns parsed once, on first use.
template <const auto& Texts>
const CPmcColumns& parsed_columns() {
  // The template parameter is the array itself and not its type, so two lists of equal length
  // still get separate parsed columns. The language makes the first initialization happen once,
  // even with several threads.
  static const CPmcColumns columns(Texts);
  return columns;
}

// Reads the cells of one walked row by column position. The parsed columns are held by reference,
// so they must outlive this object; parsed_columns returns statics, which do.
struct RowValues {
  CPmcWalkRow row;
  const CPmcColumns& columns;
  bool ok;
  // ok is false when the row can't be set up from the guide column; the decoders check it before
  // they read a cell.
  RowValues(const IPmsPdu* pdu, const CPmcColumns& cols) : columns(cols) { ok = row.init(pdu, cols[0]) == 0; }
  IPmsSnmpValue* operator[](size_t i) const { return row.value(columns[i]); }
  // A cell the answer lacks stays 0, as the zero-filled record has it; a
  // value without an integer reading (NULL, an exception, another type) is -1.
  int32_t integer(size_t i) const {
    // Looks for the binding rather than the value, because this is what separates an absent cell
    // from one whose value has no integer reading.
    const IPmsVarBind* cell = row.binding(columns[i]);
    return cell == nullptr ? 0 : pmc_value_int32(cell->get_value());
  }
};

}  // namespace

// Row decoding ----------------------------------------------------------------------------------

bool ndq_decode_storage_row(const IPmsPdu* pdu, NDQStorageInfo* out) {
  *out = NDQStorageInfo();
  // The record has already been reset, so a row that is refused here leaves zeros and not the
  // values of an earlier row.
  RowValues v(pdu, parsed_columns<kStorageColumns>());
  if (!v.ok) return false;
  out->type = lookup_code(v[0], kStorageTypes);
  out->allocationUnits = v.integer(1);
  out->size = v.integer(2);
  pmc_value_text(v[3], out->description);
  return true;
}

bool ndq_decode_device_row(const IPmsPdu* pdu, NDQDeviceInfo* out) {
  *out = NDQDeviceInfo();
  RowValues v(pdu, parsed_columns<kStatusDeviceColumns>());
  if (!v.ok) return false;
  out->type = lookup_code(v[0], kDeviceTypes);
  out->status = v.integer(1);
  pmc_value_text(v[2], out->description);
  return true;
}

// Unlike the other decoders, this one doesn't reset the record: refresh_printer_status passes the
// same one for all rows, and a refused row must leave the previous values in place.
bool ndq_decode_printer_row(const IPmsPdu* pdu, NDQPrinterInfo* out) {
  RowValues v(pdu, parsed_columns<kPrinterColumns>());
  if (!v.ok) return false;
  out->status = v.integer(0);
  const std::vector<uint8_t> octets = pmc_value_octets(v[1], 4);
  uint32_t state = 0;
  // The first octet becomes the lowest eight bits: octets 0x40 0x01 give 0x0140. The cast to
  // uint32_t before shifting keeps a high bit in the fourth octet out of signed arithmetic, and
  // the limit of four octets keeps the shift at 24 or less.
  for (size_t i = 0; i < octets.size(); ++i) state |= static_cast<uint32_t>(octets[i]) << (8 * i);
  out->errorState = static_cast<int32_t>(state);
  return true;
}

bool ndq_decode_input_tray_row(const IPmsPdu* pdu, NDQInputTrayInfo* out) {
  *out = NDQInputTrayInfo();
  RowValues v(pdu, parsed_columns<kStatusInputColumns>());
  if (!v.ok) return false;
  // The pointers stand in the order of the first ten columns; changing one list without the other
  // puts values into the wrong fields.
  int32_t* integers[] = {&out->type,
                         &out->dimUnit,
                         &out->mediaDimFeedDirDeclared,
                         &out->mediaDimXFeedDirDeclared,
                         &out->mediaDimFeedDirChosen,
                         &out->mediaDimXFeedDirChosen,
                         &out->capacityUnit,
                         &out->maxCapacity,
                         &out->currentLevel,
                         &out->status};
  for (size_t i = 0; i < 10; ++i) *integers[i] = v.integer(i);
  pmc_value_text(v[10], out->mediaName);
  pmc_value_text(v[11], out->name);
  pmc_value_text(v[12], out->description);
  pmc_value_text(v[13], out->mediaType);
  pmc_value_text(v[14], out->mediaColor);
  return true;
}

bool ndq_decode_output_tray_row(const IPmsPdu* pdu, NDQOutputTrayInfo* out) {
  *out = NDQOutputTrayInfo();
  RowValues v(pdu, parsed_columns<kStatusOutputColumns>());
  if (!v.ok) return false;
  out->type = v.integer(0);
  out->status = v.integer(1);
  pmc_value_text(v[2], out->name);
  pmc_value_text(v[3], out->description);
  return true;
}

bool ndq_decode_toner_row(const IPmsPdu* pdu, NDQTonerInfo* out) {
  *out = NDQTonerInfo();
  RowValues v(pdu, parsed_columns<kTonerColumns>());
  // Type 3 is toner in the Printer MIB. Other supplies are refused, so they don't appear in the
  // toner list, and a row without a type cell reads as 0 and is refused too.
  if (!v.ok || v.integer(0) != 3) return false;
  out->supplyUnit = v.integer(1);
  out->maxCapacity = v.integer(2);
  out->level = v.integer(3);
  pmc_value_text(v[4], out->description);
  return true;
}

bool ndq_decode_alert_row(const IPmsPdu* pdu, NDQAlertInfo* out) {
  *out = NDQAlertInfo();
  RowValues v(pdu, parsed_columns<kAlertColumns>());
  if (!v.ok) return false;
  out->severityLevel = v.integer(0);
  out->group = v.integer(1);
  out->groupIndex = v.integer(2);
  out->location = v.integer(3);
  out->code = v.integer(4);
  pmc_value_text(v[5], out->description);
  return true;
}

// Decodes the start of an SNMP DateAndTime: two octets of year with the high one first, then
// month, day, hour, minutes and seconds. Octets 7 and 232 give 7 * 256 + 232 = 2024. Fractions and
// the time zone are not read.
NDQJobTime ndq_decode_job_time(const IPmsSnmpValue* value) {
  const std::vector<uint8_t> octets = pmc_value_octets(value, 7);
  uint8_t o[7] = {};
  // A short value leaves the remaining parts 0, and an empty one gives an all-zero time. The
  // buffer has seven octets, which is why the same limit is passed when reading them.
  if (!octets.empty()) std::memcpy(o, octets.data(), octets.size());
  NDQJobTime time;
  time.year = static_cast<int16_t>(o[0] * 256 + o[1]);
  time.month = o[2];
  time.day = o[3];
  time.hour = o[4];
  time.minutes = o[5];
  time.seconds = o[6];
  return time;
}

// The object ------------------------------------------------------------------------------------

CNDQDeviceStatus::CNDQDeviceStatus() {
  // The write community starts from the configured default, so cancel_job has one to send even if
  // set_write_community is not called.
  NDQDefaultCredentials credentials;
  ndq_get_default_credentials(&credentials);
  ndq_copy_text(m_writeCommunity, credentials.writeCommunity);
}

CNDQDeviceStatus::~CNDQDeviceStatus() = default;

int CNDQDeviceStatus::init(IPmcNetworkAddress::EProtocol protocol, const char* address, const INDQPluginUSM* usm,
                           uint32_t timeout, uint32_t retries, uint32_t maxMessageSize) {
  return m_agent.bind(protocol, address, usm, timeout, retries, maxMessageSize);
}

// Null keeps the current setting. The separate flag lets an empty community count as set, which
// the text alone could not express.
void CNDQDeviceStatus::set_read_community(const char* community) {
  if (community == nullptr) return;
  ndq_copy_text(m_readCommunity, community);
  m_readCommunitySet = true;
}

void CNDQDeviceStatus::set_write_community(const char* community) {
  if (community != nullptr) ndq_copy_text(m_writeCommunity, community);
}

// Creates a request, gives it a community and applies the binding. The argument comes first, then
// the read community if one was set; otherwise none is set here. The caller owns the result and
// must release it; on failure the result is null and *err holds the code.
IPmcGetData* CNDQDeviceStatus::prepare_request(int* err, const char* community) {
  IPmcGetData* request = pmc_create_get_data(err);
  if (request == nullptr) {
    ndq_log_failure("pmc_create_get_data()");
    return nullptr;
  }
  if (community != nullptr)
    request->set_community(community);
  else if (m_readCommunitySet)
    request->set_community(m_readCommunity);
  *err = m_agent.init_request(request);
  if (*err != 0) {
    ndq_log_failure("pGetData->init()");
    // The caller receives null and has nothing to release, so the request must be freed here.
    request->release();
    return nullptr;
  }
  return request;
}

// Fetches the rows of the given columns. *rows is set only on success, and the caller then owns
// the list; on every failure it stays null.
int CNDQDeviceStatus::walk(const char* const* columns, size_t count, IPmsPduList** rows) {
  *rows = nullptr;
  int err = 0;
  PmcGetDataPtr request(prepare_request(&err, nullptr));
  if (request == nullptr) return err;
  for (size_t i = 0; i < count; ++i) {
    err = request->add_oid_string(columns[i], false);
    if (err != 0) {
      ndq_log_failure("pGetData->add_oid_string()");
      return err;
    }
  }
  IPmsPduList* list = pms_create_pdu_list(&err);
  // The fallback -3 keeps a missing list from being reported as 0, which callers would take for
  // success with usable rows.
  if (list == nullptr) return err != 0 ? err : -3;
  // The first column guides the walk, so its rows determine which rows are listed.
  err = request->get_data(list, columns[0]);
  if (err != 0) {
    // The list is a plain pointer until it is handed over, so it has to be released by hand, while
    // the request is released by its holder.
    list->release();
    ndq_log_failure("pGetData->get_data()");
    return err;
  }
  *rows = list;
  return 0;
}

namespace {

// The common body of the table refreshes. Taking the columns as an array reference derives the
// count from the list itself, so the two can't disagree.
template <class Record, size_t N>
int refresh_table(CNDQDeviceStatus* self, int (CNDQDeviceStatus::*walk)(const char* const*, size_t, IPmsPduList**),
                  const char* const (&columns)[N], bool (*decode)(const IPmsPdu*, Record*),
                  std::vector<Record>* records) {
  // Cleared before the walk, so a failed refresh leaves an empty table instead of rows from an
  // earlier one.
  records->clear();
  PmsListHolder<IPmsPdu> rows;
  const int err = (self->*walk)(columns, N, &rows.list);
  if (err != 0) return err;
  for (IPmsPdu* pdu : pms_elements_of(rows.list)) {
    Record record;
    // A row the decoder refuses is left out without failing the refresh; the toner table relies on
    // this to drop other supplies.
    if (decode(pdu, &record)) records->push_back(record);
  }
  return 0;
}

}  // namespace

int CNDQDeviceStatus::refresh_storage_table() {
  return refresh_table(this, &CNDQDeviceStatus::walk, kStorageColumns, ndq_decode_storage_row, &m_storage);
}

int CNDQDeviceStatus::refresh_device_table() {
  return refresh_table(this, &CNDQDeviceStatus::walk, kStatusDeviceColumns, ndq_decode_device_row, &m_devices);
}

int CNDQDeviceStatus::refresh_input_tray_table() {
  return refresh_table(this, &CNDQDeviceStatus::walk, kStatusInputColumns, ndq_decode_input_tray_row, &m_inputTrays);
}

int CNDQDeviceStatus::refresh_output_tray_table() {
  return refresh_table(this, &CNDQDeviceStatus::walk, kStatusOutputColumns, ndq_decode_output_tray_row, &m_outputTrays);
}

int CNDQDeviceStatus::refresh_toner_table() {
  return refresh_table(this, &CNDQDeviceStatus::walk, kTonerColumns, ndq_decode_toner_row, &m_toners);
}

int CNDQDeviceStatus::refresh_alert_table() {
  return refresh_table(this, &CNDQDeviceStatus::walk, kAlertColumns, ndq_decode_alert_row, &m_alerts);
}

// The rows are decoded into a local record that replaces m_printer only after a successful walk. A
// failure thus keeps the previous status, in contrast to the tables, while an answer without rows
// stores zeros and returns 0.
int CNDQDeviceStatus::refresh_printer_status() {
  PmsListHolder<IPmsPdu> rows;
  const int err = walk(kPrinterColumns, 2, &rows.list);
  if (err != 0) return err;
  NDQPrinterInfo status = {};
  // With several printers the last row wins.
  for (IPmsPdu* pdu : pms_elements_of(rows.list)) ndq_decode_printer_row(pdu, &status);
  m_printer = status;
  return 0;
}

// Reads the trays and then adds a private type to each. The loop notes a tray's row index in the
// same step as the tray, so entry k of indexes and entry k of m_inputTraysEx describe the same
// row.
int CNDQDeviceStatus::refresh_input_tray_table_ex() {
  m_inputTraysEx.clear();
  std::vector<PmcSubids> indexes;
  {
    PmsListHolder<IPmsPdu> rows;
    const int err = walk(kStatusInputColumns, std::size(kStatusInputColumns), &rows.list);
    if (err != 0) return err;
    for (IPmsPdu* pdu : pms_elements_of(rows.list)) {
      NDQInputTrayInfoEx record = {};
      if (!ndq_decode_input_tray_row(pdu, &record.tray)) continue;
      CPmcWalkRow row;
      // The result needs no check, because the decoder has just accepted the same row with the
      // same guide column.
      row.init(pdu, parsed_columns<kStatusInputColumns>()[0]);
      indexes.push_back(row.index());
      record.privateType = -1;
      m_inputTraysEx.push_back(record);
    }
  }
  // The private tray type is matched to the trays by row index; a device
  // without the private column leaves -1 everywhere.
  PmsListHolder<IPmsPdu> privateRows;
  // A failure of this second walk is not reported; the trays already read stay valid with the
  // private type -1.
  if (walk(kInputPrivateColumns, 1, &privateRows.list) == 0) {
    static const CPmcColumns privateColumns(kInputPrivateColumns);
    for (IPmsPdu* pdu : pms_elements_of(privateRows.list)) {
      CPmcWalkRow row;
      if (row.init(pdu, privateColumns[0]) != 0) continue;
      for (size_t k = 0; k < indexes.size(); ++k) {
        // Matching by index and not by position keeps the types right when the private table lacks
        // a row or orders its rows differently.
        if (indexes[k] == row.index()) m_inputTraysEx[k].privateType = pmc_value_int32(row.value(privateColumns[0]));
      }
    }
  }
  // A successful walk without any tray gives -1 here, whereas refresh_input_tray_table returns 0
  // in that case.
  return m_inputTraysEx.empty() ? -1 : 0;
}

// Character sets, jobs and cancelling -----------------------------------------------------------

int CNDQDeviceStatus::get_indexed_integer(const char* column, uint32_t first, int32_t second, int32_t* out) {
  char text[300];
  std::snprintf(text, sizeof(text), "%s.%lu.%ld", column, static_cast<unsigned long>(first),
                static_cast<long>(second));
  int err = 0;
  PmcGetDataPtr request(prepare_request(&err, nullptr));
  if (request == nullptr) return err;
  err = request->add_oid_string(text, false);
  if (err != 0) {
    ndq_log_failure("pGetData->add_oid_string()");
    return err;
  }
  err = request->get_integer(out);
  if (err != 0) ndq_log_failure("pGetData->get_data()");
  return err;
}

// Finds the character set in two steps: the walk gives each row's current localization, which
// together with the row's first index part addresses the character set. Row 1 with localization 2
// leads to charSetColumn.1.2. With several rows the last one counts.
int CNDQDeviceStatus::read_char_set(const char* localizationColumn, const char* charSetColumn, int32_t* out) {
  PmsListHolder<IPmsPdu> rows;
  const char* const columns[] = {localizationColumn};
  int err = walk(columns, 1, &rows.list);
  if (err != 0) return err;
  const CPmcColumns parsed(columns);
  int32_t charSet = 0;
  bool found = false;
  for (IPmsPdu* pdu : pms_elements_of(rows.list)) {
    CPmcWalkRow row;
    if (row.init(pdu, parsed[0]) != 0 || row.index().empty()) return -7;
    const int32_t localization = pmc_value_int32(row.value(parsed[0]));
    err = get_indexed_integer(charSetColumn, row.index()[0], localization, &charSet);
    if (err != 0) return err;
    found = true;
  }
  // Without any row the result is still 0 and *out keeps its value, so the caller's stored
  // character set is not overwritten.
  if (found) *out = charSet;
  return 0;
}

int CNDQDeviceStatus::get_char_set(uint32_t selector, int32_t* out) {
  // The selector indexes the two-entry table below; being unsigned, a negative argument also ends
  // up above 1 and is refused.
  if (selector > 1 || out == nullptr) return -2;
  int32_t* stored = selector == 0 ? &m_standardCharSet : &m_privateCharSet;
  // Reads directly into the stored member, which refresh_job_table's text requests use later. If
  // the device lists no localization, the caller gets the value stored before.
  const int err = read_char_set(kCharSetColumns[selector].localization, kCharSetColumns[selector].charSet, stored);
  if (err == 0) *out = *stored;
  return err;
}

int CNDQDeviceStatus::ensure_private_char_set() {
  // 0 stands for not yet fetched, so a known character set costs no request, while one that was
  // read as 0 is asked for again on the next call.
  if (m_privateCharSet != 0) return 0;
  int32_t value = 0;
  return get_char_set(1, &value);
}

// Job texts are stored per language: the object asked for is the text column followed by the row,
// the text index and the private character set. That member must be filled beforehand, or the
// request addresses a different object.
int CNDQDeviceStatus::get_localized_text(uint32_t row, int32_t textIndex, char* out, size_t width) {
  char text[300];
  std::snprintf(text, sizeof(text), "%s.%lu.%ld.%ld", NDQ_JOB_TEXTS, static_cast<unsigned long>(row),
                static_cast<long>(textIndex), static_cast<long>(m_privateCharSet));
  int err = 0;
  PmcGetDataPtr request(prepare_request(&err, nullptr));
  if (request == nullptr) return err;
  err = request->add_oid_string(text, false);
  if (err != 0) {
    ndq_log_failure("pGetData->add_oid_string()");
    return err;
  }
  err = request->get_string(out, width);
  if (err != 0) ndq_log_failure("pGetData->get_data()");
  return err;
}

// Turns the octets inside a row index back into text. The first two parts are skipped: {101, 3,
// 65, 66, 67} gives "ABC". Two parts alone give an empty text, fewer give -7.
int CNDQDeviceStatus::index_to_octet_text(const PmcSubids& index, char* out, size_t width) {
  if (out == nullptr || width == 0) return -2;
  std::memset(out, 0, width);
  if (index.size() < 2) return -7;
  // Eight octets and a terminator; longer indexes are cut after the eighth octet.
  char octets[9] = {};
  size_t count = 0;
  for (size_t i = 2; i < index.size() && count < 8; ++i, ++count) {
    // An index part may be any 32-bit number, but only values up to 255 are octets. The check
    // stops a larger one from being truncated into a wrong character.
    if (index[i] > 255) return -401;
    octets[count] = static_cast<char>(index[i]);
  }
  ndq_copy_text(out, width, octets);
  return 0;
}

int CNDQDeviceStatus::job_id_to_index(const char* jobId, std::string* out) {
  if (jobId == nullptr || out == nullptr) return -2;
  const size_t length = std::strlen(jobId);
  // An OID holds at most 128 sub-identifiers; the index adds two of its own.
  if (length == 0 || length > 120) return -2;
  *out = "101." + std::to_string(length);
  // Without the unsigned cast, a character above 127 could become a negative number where char is
  // signed, which no OID can contain.
  for (size_t i = 0; i < length; ++i) *out += "." + std::to_string(static_cast<unsigned char>(jobId[i]));
  return 0;
}

// Lists the jobs: kind 0 keeps all, 1 those not in state kJobStateKind2, 2 those in it, and any
// other kind keeps none. An error in the middle of the table returns at once, and m_jobs then
// holds the jobs decoded up to that point.
int CNDQDeviceStatus::refresh_job_table(uint32_t kind) {
  m_jobs.clear();
  PmsListHolder<IPmsPdu> rows;
  int err = walk(kJobColumns, std::size(kJobColumns), &rows.list);
  if (err != 0) return err;
  const CPmcColumns& columns = parsed_columns<kJobColumns>();
  for (IPmsPdu* pdu : pms_elements_of(rows.list)) {
    CPmcWalkRow row;
    if (row.init(pdu, columns[0]) != 0) continue;
    // The first index part is needed below to address the texts, so a row without one can't be
    // used.
    if (row.index().empty()) return -7;
    // The job tables index a job's row alike or further (by the job's
    // octets): a value belongs to the row when its index begins with the
    // row's. A value of another row never does.
    NDQJobInfo job = {};
    job.type = lookup_code(row.value_below(columns[0]), kJobTypes);
    job.state = pmc_value_int32(row.value_below(columns[1]));
    job.stateReasons = pmc_value_int32(row.value_below(columns[2]));
    job.pages = pmc_value_uint32(row.value_below(columns[3]));
    job.copies = pmc_value_uint32(row.value_below(columns[4]));
    struct TextColumn {
      size_t column;
      char* field;
    };
    // These cells hold the number of a text and not the text itself, so each one present costs a
    // request of its own.
    const TextColumn texts[] = {{5, job.jobName}, {6, job.owner}, {7, job.source}};
    for (const TextColumn& text : texts) {
      IPmsSnmpValue* value = row.value_below(columns[text.column]);
      if (value == nullptr) continue;
      // The width 256 has to fit all three fields, because a char pointer doesn't carry the size
      // of its array.
      err = get_localized_text(row.index()[0], pmc_value_int32(value), text.field, 256);
      // A text the device does not have leaves its field empty; a request
      // that fails still fails the listing.
      if (err == -7) {
        // Only -7 is tolerated. Clearing the field discards anything the failed read may have left
        // in it.
        text.field[0] = '\0';
        continue;
      }
      if (err != 0) return err;
    }
    // The source's own index (the row's and what follows) names the source.
    PmcSubids sourceRest;
    // Starts from the row's own index and appends the rest found in the source column. If the job
    // has no source cell, the row's index alone supplies the id.
    PmcSubids sourceIndex = row.index();
    if (row.binding_below(columns[7], &sourceRest) != nullptr)
      sourceIndex.insert(sourceIndex.end(), sourceRest.begin(), sourceRest.end());
    err = index_to_octet_text(sourceIndex, job.sourceId, sizeof(job.sourceId));
    if (err != 0) return err;
    pmc_value_text(row.value_below(columns[8]), job.jobId);
    job.submitted = ndq_decode_job_time(row.value_below(columns[9]));
    job.started = ndq_decode_job_time(row.value_below(columns[10]));
    job.completed = ndq_decode_job_time(row.value_below(columns[11]));
    // The kind is applied after decoding, so the texts of jobs that are then dropped have been
    // requested as well.
    const bool keep = kind == 0 || (kind == 1 && job.state != kJobStateKind2) || (kind == 2 && job.state == kJobStateKind2);
    if (keep) m_jobs.push_back(job);
  }
  return 0;
}

// Cancels a job by writing kCancelValue to the cancel column in the job's row. The id is converted
// first, so a null, empty or overlong id is refused without creating a request.
int CNDQDeviceStatus::cancel_job(const char* jobId) {
  std::string index;
  int err = job_id_to_index(jobId, &index);
  if (err != 0) return err;
  // Passing the write community takes precedence over a read community set earlier, which the
  // device might not accept for a write.
  PmcGetDataPtr request(prepare_request(&err, m_writeCommunity));
  if (request == nullptr) return err;
  err = request->add_oid_integer(kCancelColumn, index.c_str(), kCancelValue);
  if (err != 0) {
    ndq_log_failure("pGetData->add_oid_string()");
    return err;
  }
  err = request->set_data();
  if (err != 0) ndq_log_failure("pGetData->set_data()");
  return err;
}
