/*
 * Asks one device over SNMP what it has installed and how it is set, keeps the answers as plain
 * members and hands them out by string key. Init binds the agent; refresh_options then clears the
 * members and runs a fixed series of steps, using walk for tables and the get_scalar helpers for
 * single values. The get_option overloads read stored members and send nothing, so their answers
 * are as old as the last refresh. The derived class also makes Init read the device's sysObjectID
 * and refuse a device that the table of supported models does not cover. Zero means success
 * throughout.
 */
#include "mgmt/ndq/NDQDevCommOption.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "mgmt/ndq/NDQSettings.h"
#include "mgmt/ndq/NDQSupportedModel.h"
#include "mgmt/ndq/PmcGetData.h"
#include "mgmt/common/PmcLogManager.h"
#include "mgmt/ndq/NDQLog.h"
#include "mgmt/snmp/PmcWalkRow.h"
#include "mgmt/snmp/PmsPdu.h"

#define NDQ_SETTINGS_ARC NDQ_PARTNER_PRIVATE_ARC ".8.53.13.2.1"

namespace {


// Both sides are in micrometres with the shorter one first, because the lookup sorts the measured
// pair before comparing. A row entered the other way round would not match its own paper.
struct MediumSize {
  int32_t shortSide;
  int32_t longSide;
  int32_t code;
};

// In table order: the first row within 2000 micrometres on both sides wins.
constexpr MediumSize kMediumSizeTable[] = {
    {215900, 279400, 1},      {215900, 355600, 2},      {254000, 330200, 3},      {228600, 304800, 4},
    {104800, 241300, 10017},  {104775, 241300, 5},      {177800, 228600, 6},      {228600, 279400, 7},
    {254000, 355600, 8},      {152400, 228600, 10},     {254000, 381000, 11},     {98400, 190500, 12},
    {431800, 558800, 15},     {558800, 863600, 16},     {863600, 1117600, 17},    {841000, 1189000, 21},
    {594000, 841000, 22},     {420000, 594000, 23},     {297000, 420000, 24},     {210000, 297000, 25},
    {148000, 210000, 26},     {105000, 148000, 27},     {74000, 105000, 28},      {52000, 74000, 29},
    {37000, 52000, 30},       {26000, 37000, 31},       {1000000, 1414000, 41},   {707000, 1000000, 42},
    {500000, 707000, 43},     {353000, 500000, 44},     {250000, 353000, 45},     {176000, 250000, 46},
    {125000, 176000, 47},     {88000, 125000, 48},      {62000, 88000, 49},       {44000, 62000, 50},
    {31000, 44000, 51},       {917000, 1297000, 61},    {648000, 917000, 62},     {458000, 648000, 63},
    {324000, 458000, 64},     {229000, 324000, 65},     {162000, 229000, 66},     {114000, 162000, 67},
    {81000, 114000, 68},      {57000, 81000, 69},       {110000, 220000, 70},     {1030000, 1456000, 81},
    {728000, 1030000, 82},    {515000, 728000, 83},     {364000, 515000, 84},     {257000, 364000, 85},
    {182000, 257000, 86},     {128000, 182000, 87},     {91000, 128000, 88},      {64000, 91000, 89},
    {45000, 64000, 90},       {32000, 45000, 91},       {279400, 431800, 10001},  {215900, 330200, 10002},
    {100000, 148000, 10003},  {267000, 388000, 10005},  {194000, 267000, 10006},  {140000, 215900, 10007},
    {203200, 254000, 10008},  {304800, 457200, 10009},  {304800, 482600, 10010},  {320000, 457200, 10011},
    {320000, 450000, 10012},  {120000, 235000, 10013},  {184200, 266700, 10014},  {270000, 390000, 10015},
    {195000, 270000, 10016},  {223000, 297000, 10018},  {226000, 310000, 10019},  {328000, 453000, 10020},
    {148000, 200000, 10021},  {320000, 487700, 10022},  {330200, 457200, 10023},  {330200, 482600, 10024},
    {215000, 351000, 10025},
};
// With this margin the 210000 by 297000 row accepts 208000 to 212000 by 295000 to 299000, limits
// included.
constexpr int32_t kSizeTolerance = 2000;
// Stored for a tray whose dimensions fit no row, are negative or come in another unit. No table
// row uses this code, so it stays distinguishable from a real match.
constexpr int32_t kNoSizeCode = 10000;

// These two are sscanf patterns, so literal text before a number has to match the device's answer,
// apart from white space, before that number is read.
constexpr char kRomVersionFormat[] = "Printer Controller v%d.%d.%d - Processor";
constexpr char kBookletFormat[] = "Max Impression = %d";

// In these column lists the position matters: the refresh methods read values as columns[0],
// columns[1] and so on, and column 0 is also what get_data and row.init are given. Add new columns
// at the end, or renumber the readers too.
constexpr const char* kOptionDeviceColumns[] = {"1.3.6.1.2.1.25.3.2.1.1", "1.3.6.1.2.1.25.3.2.1.3",
                                          "1.3.6.1.2.1.25.3.2.1.5"};
constexpr const char* kOptionInputColumns[] = {"1.3.6.1.2.1.43.8.2.1.2",  "1.3.6.1.2.1.43.8.2.1.3",
                                         "1.3.6.1.2.1.43.8.2.1.6",  "1.3.6.1.2.1.43.8.2.1.7",
                                         "1.3.6.1.2.1.43.8.2.1.8",  "1.3.6.1.2.1.43.8.2.1.9",
                                         "1.3.6.1.2.1.43.8.2.1.10", "1.3.6.1.2.1.43.8.2.1.13",
                                         "1.3.6.1.2.1.43.8.2.1.18", "1.3.6.1.2.1.43.8.2.1.21"};
constexpr const char* kOptionOutputColumns[] = {"1.3.6.1.2.1.43.9.2.1.2", "1.3.6.1.2.1.43.9.2.1.7",
                                          "1.3.6.1.2.1.43.9.2.1.24"};
constexpr const char* kMediaPathColumns[] = {"1.3.6.1.2.1.43.13.4.1.9"};
constexpr char kSysName[] = "1.3.6.1.2.1.1.5";
constexpr char kSysObjectID[] = "1.3.6.1.2.1.1.2";
constexpr char kMemorySize[] = "1.3.6.1.2.1.25.2.2";
constexpr char kSapUnitName[] = NDQ_PARTNER_PRIVATE_ARC ".8.64.4.2.1.7.10.19159104";
constexpr const char* kFaxObjects[] = {NDQ_PARTNER_PRIVATE_ARC ".8.64.4.2.1.5.10.13124141",
                                       NDQ_PARTNER_PRIVATE_ARC ".8.64.4.2.1.5.10.13124142",
                                       NDQ_PARTNER_PRIVATE_ARC ".8.64.4.2.1.5.10.13124143"};
// The order must match the members array in refresh_kcm_hrdev_detail_setting. The fax entry stands
// last so that a device without a fax unit can be asked for the first seven only.
constexpr const char* kDetailObjects[] = {NDQ_SETTINGS_ARC ".6.1.1.1", NDQ_SETTINGS_ARC ".6.1.1.2",
                                          NDQ_SETTINGS_ARC ".6.1.1.3", NDQ_SETTINGS_ARC ".6.1.1.4",
                                          NDQ_SETTINGS_ARC ".6.1.1.5", NDQ_SETTINGS_ARC ".6.1.1.6",
                                          NDQ_SETTINGS_ARC ".6.1.1.12", NDQ_SETTINGS_ARC ".6.104.1.1"};
constexpr const char* kMailboxObject[] = {NDQ_SETTINGS_ARC ".6.105.1.1"};
constexpr char kBookletObject[] = NDQ_SETTINGS_ARC ".8.124.6.1";

// hrDeviceIndex values of the units the options look for.
enum : int32_t {
  kUnitController = 10,
  kUnitHardDisk = 11,
  kUnitFax = 104,
  kUnitMailbox = 105,
  kUnitBooklet = 124,
  kUnitFaxSip = 141,
  kUnitFinisherA = 175,
  kUnitFinisherB = 123,
};
// This value and the three below are enumerations of the Host Resources and Printer MIBs: device
// running, feature on, manual sheet feed and capacity counted in sheets.
constexpr int32_t kStatusRunning = 2;
constexpr int32_t kOffsetStackingOn = 3;
constexpr int32_t kInputSheetFeedManual = 5;
constexpr int32_t kUnitSheets = 8;

}  // namespace

// Construction and copying --------------------------------------------------------------------

CNDQDevCommOption::CNDQDevCommOption()
    : m_agent(),
      m_community{},
      m_communitySet(false) {
  // Gives defined answers before the first refresh: numbers are 0, flags false, texts empty, and
  // every tray index is out of range.
  initialize_data();
}

CNDQDevCommOption::CNDQDevCommOption(const CNDQDevCommOption& other) = default;
CNDQDevCommOption& CNDQDevCommOption::operator=(const CNDQDevCommOption& other) = default;
CNDQDevCommOption::~CNDQDevCommOption() = default;

// The object must have been created with new, and nothing may touch it after this call.
// CNDQContext uses this instead of a plain delete.
void CNDQDevCommOption::destroy() { delete this; }

// Resets only what a refresh fills in. The agent binding and the community stay, so
// refresh_options can call this first and still reach the device. With the counts at 0,
// has_device_index finds nothing and tray_in_range refuses every index.
void CNDQDevCommOption::initialize_data() {
  std::memset(m_romVersion, 0, sizeof(m_romVersion));
  std::memset(m_sysName, 0, sizeof(m_sysName));
  std::memset(m_sapUnitName, 0, sizeof(m_sapUnitName));
  m_duplexModule = m_multiSheetInserter = m_offsetCatch = m_mailbox = m_isdnG4Kit = m_lineSwitchKit = false;
  m_memorySize = m_faxMaxSpeedDial = m_faxType = 0;
  m_romMajor = m_romMinor = m_romRevision = 0;
  m_paperSizeGroup = m_paperSize8K = m_bookletImpressions = m_speedMode = m_limitedColor = 0;
  m_minPasswordLength = m_userPrompt = m_monopolyMailboxBins = m_envelopeAsPaperType = 0;
  m_deviceUnitCount = m_inputTrayCount = m_outputTrayCount = 0;
  std::memset(m_deviceUnits, 0, sizeof(m_deviceUnits));
  std::memset(m_inputTrays, 0, sizeof(m_inputTrays));
  std::memset(m_outputTrays, 0, sizeof(m_outputTrays));
}

// A null pointer keeps the earlier community and flag. The value is applied to each new request,
// so for CNDQVorkan3Option it has to be set before Init, which already queries the device.
void CNDQDevCommOption::SetCommunityStr(const char* community) {
  if (community == nullptr) return;
  ndq_copy_text(m_community, community);
  m_communitySet = true;
}

LONG CNDQDevCommOption::Init(IPmcNetworkAddress::EProtocol protocol, const char* address, INDQPluginUSM* usm,
                             ULONG timeout, ULONG retries, ULONG maxMessageSize) {
  return m_agent.bind(protocol, address, usm, timeout, retries, maxMessageSize);
}

// Requests ------------------------------------------------------------------------------------

IPmcGetData* CNDQDevCommOption::prepare_request(int* err) const {
  // On success the caller owns the returned request and has to release it; the methods here do so
  // through PmcGetDataPtr. On failure the result is null and err holds the code they pass on.
  IPmcGetData* request = pmc_create_get_data(err);
  if (request == nullptr) {
    ndq_log_failure("pmc_create_get_data()");
    return nullptr;
  }
  // Without a community of its own the object leaves the request's community setting alone.
  if (m_communitySet) request->set_community(m_community);
  *err = m_agent.init_request(request);
  if (*err != 0) {
    ndq_log_failure("pGetData->init()");
    // The request is still a raw pointer here, so this early exit must release it by hand.
    request->release();
    return nullptr;
  }
  return request;
}

// Fetches several table columns in one request. On success the caller takes over the list, which
// the refresh methods hold in a PmsListHolder; on any failure rows stays null. At least one column
// is required, because columns[0] is read unconditionally.
LONG CNDQDevCommOption::walk(const char* const* columns, size_t count, IPmsPduList** rows) const {
  *rows = nullptr;
  int err = 0;
  PmcGetDataPtr request(prepare_request(&err));
  if (request == nullptr) return err;
  for (size_t i = 0; i < count; ++i) {
    err = request->add_oid_string(columns[i], false);
    if (err != 0) {
      ndq_log_failure("pGetData->add_oid_string()");
      return err;
    }
  }
  IPmsPduList* list = pms_create_pdu_list(&err);
  if (list == nullptr) return -3;
  err = request->get_data(list, columns[0]);
  if (err != 0) {
    // The list has not been handed over yet, so it would leak if it were not released here.
    list->release();
    ndq_log_failure("pGetData->get_data()");
    return err;
  }
  *rows = list;
  return 0;
}

// Reads one text object into out, which has room for width characters. The logGetFailure flag only
// decides whether a failed read is logged; the error code is returned either way.
LONG CNDQDevCommOption::get_scalar_string(const char* oid, bool instance, char* out, size_t width,
                                          bool logGetFailure) const {
  int err = 0;
  PmcGetDataPtr request(prepare_request(&err));
  if (request == nullptr) return err;
  err = request->add_oid_string(oid, instance);
  if (err != 0) {
    ndq_log_failure("pGetData->add_oid_string()");
    return err;
  }
  err = request->get_string(out, width);
  if (err != 0 && logGetFailure) ndq_log_failure("pGetData->get_data()");
  return err;
}

// Reads count integers in a single request, so out needs at least count elements. One OID that
// cannot be added abandons the whole request before anything is sent.
LONG CNDQDevCommOption::get_scalar_integers(const char* const* oids, size_t count, int32_t* out) const {
  int err = 0;
  PmcGetDataPtr request(prepare_request(&err));
  if (request == nullptr) return err;
  for (size_t i = 0; i < count; ++i) {
    err = request->add_oid_string(oids[i], false);
    if (err != 0) {
      ndq_log_failure("pGetData->add_oid_string()");
      return err;
    }
  }
  err = request->get_integers(out, count);
  if (err != 0) ndq_log_failure("pGetData->get_data()");
  return err;
}

// Refresh -------------------------------------------------------------------------------------

LONG CNDQDevCommOption::refresh_options() {
  // Old values go first, so a refresh that fails halfway leaves defaults, not leftovers from an
  // earlier run, in whatever it did not reach.
  initialize_data();
  using Step = LONG (CNDQDevCommOption::*)();
  // The device table has to be read before the fax, detail setting, mailbox and booklet steps,
  // since these call has_device_index to decide what to ask. If it came later they would find no
  // units and skip their queries.
  static constexpr Step kSteps[] = {
      &CNDQDevCommOption::refresh_system_attributes,   &CNDQDevCommOption::refresh_hrdevice_table,
      &CNDQDevCommOption::refresh_input_tray_table,    &CNDQDevCommOption::refresh_output_tray_table,
      &CNDQDevCommOption::refresh_memory_size,         &CNDQDevCommOption::refresh_prt_media_table,
      &CNDQDevCommOption::refresh_netware_attributes,  &CNDQDevCommOption::refresh_fax_attributes,
      &CNDQDevCommOption::refresh_kcm_hrdev_detail_setting, &CNDQDevCommOption::refresh_monopolyt_mailboxBin,
      &CNDQDevCommOption::refresh_finisher_booklet_info,
  };
  for (Step step : kSteps) {
    // The first failing step ends the refresh and its code is returned. Members filled by earlier
    // steps keep their new values, and the later ones stay at zero.
    const LONG rc = (this->*step)();
    if (rc != 0) return rc;
  }
  return 0;
}

// A failed read of the system name is returned without a log entry, but it still stops the
// refresh, as this is the first step.
LONG CNDQDevCommOption::refresh_system_attributes() {
  return get_scalar_string(kSysName, true, m_sysName, sizeof(m_sysName), false);
}

// Stores the device's units for has_device_index and picks out the controller's version text and
// the mailbox on the way. Everything that depends on a unit being present rests on this table.
LONG CNDQDevCommOption::refresh_hrdevice_table() {
  PmsListHolder<IPmsPdu> rows;
  LONG rc = walk(kOptionDeviceColumns, std::size(kOptionDeviceColumns), &rows.list);
  if (rc != 0) return rc;
  static const CPmcColumns columns(kOptionDeviceColumns);
  for (IPmsPdu* pdu : pms_elements_of(rows.list)) {
    CPmcWalkRow row;
    // A row that cannot be set up from its index column is left out and does not count as an
    // error.
    if (row.init(pdu, columns[0]) != 0) continue;
    const int32_t index = pmc_value_int32(row.value(columns[0]));
    const int32_t status = pmc_value_int32(row.value(columns[2]));
    char description[256];
    pmc_value_text(row.value(columns[1]), description);
    // The mailbox counts as fitted only while it is running, whereas most unit keys in get_option
    // test mere presence.
    if (index == kUnitMailbox && status == kStatusRunning) m_mailbox = true;
    if (index == kUnitController) {
      ndq_copy_text(m_romVersion, description);
      // An unreadable version does not break off the loop, so the remaining units are still
      // stored. Its -1 is returned afterwards, however, and then ends refresh_options.
      rc = parse_version_value();
    }
    // Units beyond the array's capacity are dropped, and has_device_index will not find them. The
    // mailbox and version checks stand above this test, so they work for any row.
    if (m_deviceUnitCount < kMaxDeviceUnits) {
      OptionDeviceUnitEntry& entry = m_deviceUnits[m_deviceUnitCount++];
      entry.index = index;
      entry.status = status;
      ndq_copy_text(entry.description, description);
    }
  }
  return rc;
}

// Turns measured paper dimensions into a size code and a feed direction. For feed 297000 and
// crossFeed 210000 the sorted pair is 210000 by 297000, which gives code 25 and, as feed is the
// longer side, direction 3; swapped dimensions give the same code with direction 2. Without a
// match neither output is written, so the caller has to preset both.
void CNDQDevCommOption::MediaDimensionToMediumSize(LONG unit, LONG feed, LONG crossFeed, LONG* size,
                                                   LONG* direction) {
  // Unit 4 means micrometres in the Printer MIB, and the table holds no other unit. That MIB also
  // uses negative dimensions for special cases such as unknown, which cannot be looked up.
  if (unit != 4 || feed < 0 || crossFeed < 0) return;
  const LONG shortSide = feed < crossFeed ? feed : crossFeed;
  const LONG longSide = feed < crossFeed ? crossFeed : feed;
  for (const MediumSize& row : kMediumSizeTable) {
    if (shortSide >= row.shortSide - kSizeTolerance && shortSide <= row.shortSide + kSizeTolerance &&
        longSide >= row.longSide - kSizeTolerance && longSide <= row.longSide + kSizeTolerance) {
      if (size != nullptr) *size = row.code;
      if (direction != nullptr) *direction = feed >= crossFeed ? 3 : 2;
      return;
    }
  }
}

// Writes nothing unless the capacity is counted in sheets, so the caller presets both outputs to
// -1. A negative level, which the Printer MIB uses for states such as unknown, gives -1 percent,
// and so does a maximum of 0 or less, which also avoids a division by zero. The product is formed
// in 64 bits because level * 100 leaves the 32-bit range above 21474836.
void CNDQDevCommOption::ConvertMediumLevel(LONG unit, LONG maximum, LONG level, LONG* capacity, LONG* percent) {
  if (unit != kUnitSheets) return;
  if (capacity != nullptr) *capacity = maximum;
  if (percent != nullptr) {
    *percent = level < 0 || maximum <= 0
                   ? -1
                   : static_cast<LONG>((static_cast<int64_t>(level) * 100 + 50) / maximum);
  }
}

LONG CNDQDevCommOption::refresh_input_tray_table() {
  PmsListHolder<IPmsPdu> rows;
  const LONG rc = walk(kOptionInputColumns, std::size(kOptionInputColumns), &rows.list);
  if (rc != 0) return rc;
  static const CPmcColumns columns(kOptionInputColumns);
  int32_t rowNumber = 0;
  for (IPmsPdu* pdu : pms_elements_of(rows.list)) {
    CPmcWalkRow row;
    if (row.init(pdu, columns[0]) != 0) continue;
    // Numbers the usable rows from 1 and is not taken from the device's own index: if the second
    // of three rows is skipped, the third gets number 2. It is what "InputTrayIndex" returns,
    // while callers pass a position counted from 0.
    ++rowNumber;
    const int32_t type = pmc_value_int32(row.value(columns[0]));
    const int32_t unit = pmc_value_int32(row.value(columns[1]));
    const int32_t feed = pmc_value_int32(row.value(columns[2]));
    const int32_t crossFeed = pmc_value_int32(row.value(columns[3]));
    const int32_t capacityUnit = pmc_value_int32(row.value(columns[4]));
    const int32_t maximum = pmc_value_int32(row.value(columns[5]));
    const int32_t level = pmc_value_int32(row.value(columns[6]));
    // These defaults survive when MediaDimensionToMediumSize finds nothing: code 10000 and
    // direction 1, a value that a match does not produce.
    LONG size = kNoSizeCode;
    LONG direction = 1;
    MediaDimensionToMediumSize(unit, feed, crossFeed, &size, &direction);
    LONG capacity = -1;
    LONG percent = -1;
    ConvertMediumLevel(capacityUnit, maximum, level, &capacity, &percent);
    // Checked before the capacity test below, so a manual feeder is noticed even when its row no
    // longer fits into the array.
    if (type == kInputSheetFeedManual) m_multiSheetInserter = true;
    if (m_inputTrayCount >= kMaxTrays) continue;
    OptionInputTrayEntry& entry = m_inputTrays[m_inputTrayCount++];
    entry.rowNumber = rowNumber;
    entry.type = type;
    entry.sizeCode = size;
    entry.direction = direction;
    entry.capacity = capacity;
    entry.percent = percent;
    entry.feedChosen = feed;
    entry.crossFeedChosen = crossFeed;
    pmc_value_text(row.value(columns[7]), entry.name);
    pmc_value_text(row.value(columns[8]), entry.description);
    pmc_value_text(row.value(columns[9]), entry.mediaType);
  }
  return 0;
}

// Works like the input tray refresh: rows are numbered from 1 and extra rows are dropped. A single
// tray with offset stacking switched on is enough to set m_offsetCatch for the whole device.
LONG CNDQDevCommOption::refresh_output_tray_table() {
  PmsListHolder<IPmsPdu> rows;
  const LONG rc = walk(kOptionOutputColumns, std::size(kOptionOutputColumns), &rows.list);
  if (rc != 0) return rc;
  static const CPmcColumns columns(kOptionOutputColumns);
  int32_t rowNumber = 0;
  for (IPmsPdu* pdu : pms_elements_of(rows.list)) {
    CPmcWalkRow row;
    if (row.init(pdu, columns[0]) != 0) continue;
    ++rowNumber;
    const int32_t stacking = pmc_value_int32(row.value(columns[2]));
    if (stacking == kOffsetStackingOn) m_offsetCatch = true;
    if (m_outputTrayCount >= kMaxTrays) continue;
    OptionOutputTrayEntry& entry = m_outputTrays[m_outputTrayCount++];
    entry.rowNumber = rowNumber;
    entry.type = pmc_value_int32(row.value(columns[0]));
    entry.offsetStacking = stacking;
    pmc_value_text(row.value(columns[1]), entry.name);
  }
  return 0;
}

// The object is the Host Resources memory size, which is given in kilobytes; get_option relies on
// that when it converts to megabytes.
LONG CNDQDevCommOption::refresh_memory_size() {
  int err = 0;
  PmcGetDataPtr request(prepare_request(&err));
  if (request == nullptr) return err;
  err = request->add_oid_string(kMemorySize, true);
  if (err != 0) {
    ndq_log_failure("pGetData->add_oid_string()");
    return err;
  }
  err = request->get_integer(&m_memorySize);
  if (err != 0) ndq_log_failure("pGetData->get_data()");
  return err;
}

LONG CNDQDevCommOption::refresh_prt_media_table() {
  PmsListHolder<IPmsPdu> rows;
  const LONG rc = walk(kMediaPathColumns, 1, &rows.list);
  if (rc != 0) return rc;
  static const CPmcColumns columns(kMediaPathColumns);
  for (IPmsPdu* pdu : pms_elements_of(rows.list)) {
    CPmcWalkRow row;
    if (row.init(pdu, columns[0]) != 0) continue;
    const int32_t type = pmc_value_int32(row.value(columns[0]));
    // In the Printer MIB, media path types 3 and 4 are duplex with long edge and short edge
    // binding. One such path marks the device as able to print on both sides.
    if (type == 3 || type == 4) m_duplexModule = true;
  }
  return 0;
}

LONG CNDQDevCommOption::refresh_netware_attributes() {
  return get_scalar_string(kSapUnitName, false, m_sapUnitName, sizeof(m_sapUnitName), true);
}

LONG CNDQDevCommOption::refresh_fax_attributes() {
  // A device without a fax unit is not asked, and the step reports success so that the refresh
  // goes on. The mailbox and booklet steps follow the same pattern.
  if (!has_device_index(kUnitFax, nullptr)) return 0;
  int32_t values[3] = {};
  const LONG rc = get_scalar_integers(kFaxObjects, 3, values);
  if (rc != 0) return rc;
  // Only the answer 1 counts as fitted. The values arrive in the order of kFaxObjects, so both
  // must be changed together.
  m_isdnG4Kit = values[0] == 1;
  m_lineSwitchKit = values[1] == 1;
  m_faxMaxSpeedDial = values[2];
  return 0;
}

LONG CNDQDevCommOption::refresh_kcm_hrdev_detail_setting() {
  // The eighth object belongs to the fax unit, so it is requested only when that unit is in the
  // device table. The same count limits the copy loop, which leaves m_faxType at 0 on a device
  // without fax.
  const size_t count = has_device_index(kUnitFax, nullptr) ? 8 : 7;
  int32_t values[8] = {};
  const LONG rc = get_scalar_integers(kDetailObjects, count, values);
  if (rc != 0) return rc;
  // Each position receives the answer to the object at the same position in kDetailObjects.
  int32_t* members[] = {&m_paperSizeGroup, &m_paperSize8K, &m_speedMode,          &m_limitedColor,
                        &m_minPasswordLength, &m_userPrompt, &m_envelopeAsPaperType, &m_faxType};
  for (size_t i = 0; i < count; ++i) {
    // Negative answers are ignored, so such a setting keeps the 0 from initialize_data.
    if (values[i] >= 0) *members[i] = values[i];
  }
  return 0;
}

LONG CNDQDevCommOption::refresh_monopolyt_mailboxBin() {
  if (!has_device_index(kUnitMailbox, nullptr)) return 0;
  return get_scalar_integers(kMailboxObject, 1, &m_monopolyMailboxBins);
}

LONG CNDQDevCommOption::refresh_finisher_booklet_info() {
  if (!has_device_index(kUnitBooklet, nullptr)) return 0;
  char text[256] = {};
  const LONG rc = get_scalar_string(kBookletObject, false, text, sizeof(text), true);
  if (rc != 0) return rc;
  int impressions = 0;
  // The text "Max Impression = 15" stores 15. Any text that does not fit leaves 0 in place and is
  // not treated as an error, unlike a bad controller version.
  if (std::sscanf(text, kBookletFormat, &impressions) == 1) m_bookletImpressions = impressions;
  return 0;
}

// Splits the controller's description into three numbers: "Printer Controller v2.10.5 - Processor"
// gives 2, 10 and 5. It reads m_romVersion, so that has to be filled first.
LONG CNDQDevCommOption::parse_version_value() {
  int major = 0;
  int minor = 0;
  int revision = 0;
  // sscanf counts converted numbers only, so a different ending after the third number still
  // passes.
  if (std::sscanf(m_romVersion, kRomVersionFormat, &major, &minor, &revision) != 3) {
    pmc_log_printf("NDQ", 1, "invalid PrinterROMVersion format");
    return -1;
  }
  // The members are set only after all three numbers were read, so a partly matching text never
  // leaves a mixed version behind.
  m_romMajor = major;
  m_romMinor = minor;
  m_romRevision = revision;
  return 0;
}

// Searches the units stored by the last refresh and sends no request. The status is written only
// when the unit is found, so callers that pass a pointer should initialize it.
bool CNDQDevCommOption::has_device_index(int32_t index, int32_t* status) const {
  for (int32_t i = 0; i < m_deviceUnitCount; ++i) {
    if (m_deviceUnits[i].index == index) {
      if (status != nullptr) *status = m_deviceUnits[i].status;
      return true;
    }
  }
  return false;
}

// Keys ----------------------------------------------------------------------------------------

namespace {

// The lower bound matters because index is a signed value that comes straight from the caller.
bool tray_in_range(int index, int32_t count) { return index >= 0 && index < count; }

}  // namespace

// Finds a text by its exact, case-sensitive key. Returns -2 for a null argument, -5 for an unknown
// key and -11 for a tray index out of range, leaving out untouched in these cases. The pointer
// refers to the object's own buffer: it must not be freed, dies with the object, and its text
// changes on the next refresh.
LONG CNDQDevCommOption::get_option(const char* key, const char** out, int index) const {
  if (key == nullptr || out == nullptr) return -2;
  struct TextKey {
    const char* key;
    int source;  // -1 ROM version, -2 system name, -3 SAP name; trays: 0 input name,
                 // 1 input description, 2 input medium type, 3 output name
  };
  static const TextKey kTextKeys[] = {
      {"PrinterRomVersion", -1},
      {"SysName", -2},
      {"NetWareSAPUnitName", -3},
      {"InputTrayName", 0},
      {"InputTrayDescription", 1},
      {"InputTrayMediaType", 2},
      {"OutputTrayName", 3},
  };
  for (const TextKey& entry : kTextKeys) {
    if (std::strcmp(entry.key, key) != 0) continue;
    switch (entry.source) {
      case -1:
        *out = m_romVersion;
        return 0;
      case -2:
        *out = m_sysName;
        return 0;
      case -3:
        *out = m_sapUnitName;
        return 0;
      case 3:
        if (!tray_in_range(index, m_outputTrayCount)) return -11;
        *out = m_outputTrays[index].name;
        return 0;
      default:
        // The default branch covers the three input tray sources 0, 1 and 2. A new source value
        // needs its own case above, or it would be answered from the input trays.
        if (!tray_in_range(index, m_inputTrayCount)) return -11;
        const OptionInputTrayEntry& tray = m_inputTrays[index];
        *out = entry.source == 0 ? tray.name : entry.source == 1 ? tray.description : tray.mediaType;
        return 0;
    }
  }
  return -5;
}

// No key has an unsigned value, so every call with valid pointers ends in -5.
LONG CNDQDevCommOption::get_option(const char* key, ULONG* out, int) const {
  if (key == nullptr || out == nullptr) return -2;
  return -5;
}

// Answers yes or no keys with the same error codes as the text overload. A key is backed by a flag
// set during refresh, by the presence of certain units, or by one output tray; index matters only
// for the last kind.
LONG CNDQDevCommOption::get_option(const char* key, bool* out, int index) const {
  if (key == nullptr || out == nullptr) return -2;
  enum Kind { kUnits, kFlag, kTrayOffsetStacking };
  struct BoolKey {
    const char* key;
    Kind kind;
    int32_t units[3];  // any of them; 0 ends
    bool CNDQDevCommOption::*flag;
  };
  // Unit rows test presence and ignore the unit's status. Several numbers mean that any one
  // suffices: "FinisherPunch" is true with unit 122, 128 or 129, while each "FinisherPunchHole"
  // key looks for just one of them.
  static const BoolKey kBoolKeys[] = {
      {"Scanner", kUnits, {102}, nullptr},
      {"Copier", kUnits, {103}, nullptr},
      {"FAXUnit", kUnits, {kUnitFax}, nullptr},
      {"HardDisk", kUnits, {kUnitHardDisk}, nullptr},
      {"DuplexModule", kFlag, {}, &CNDQDevCommOption::m_duplexModule},
      {"OffsetCatch", kFlag, {}, &CNDQDevCommOption::m_offsetCatch},
      {"InTrayMSI", kFlag, {}, &CNDQDevCommOption::m_multiSheetInserter},
      {"InTrayExistHCF", kUnits, {107}, nullptr},
      {"InTrayExistHCF2", kUnits, {133}, nullptr},
      {"InTrayExistTTM", kUnits, {135}, nullptr},
      {"InTrayExistHCFA3", kUnits, {136}, nullptr},
      {"InTrayExistHCFPF35", kUnits, {167}, nullptr},
      {"InTrayExistHCFPF31", kUnits, {169}, nullptr},
      {"OutputOffsetStacking", kTrayOffsetStacking, {}, nullptr},
      {"OutTrayOffsetCatch", kUnits, {132}, nullptr},
      {"Finisher", kUnits, {kUnitFinisherA, kUnitFinisherB}, nullptr},
      {"FinisherStaple", kUnits, {121}, nullptr},
      {"OutTrayMailBox", kFlag, {}, &CNDQDevCommOption::m_mailbox},
      {"FinisherPunch", kUnits, {122, 128, 129}, nullptr},
      {"FinisherPunchHole2", kUnits, {122}, nullptr},
      {"FinisherPunchHole3", kUnits, {128}, nullptr},
      {"FinisherPunchHole4", kUnits, {129}, nullptr},
      {"FinisherInterposer", kUnits, {125}, nullptr},
      {"FinisherBooklet", kUnits, {kUnitBooklet}, nullptr},
      {"FinisherFolder", kUnits, {127}, nullptr},
      {"FAXISDNG4Kit", kFlag, {}, &CNDQDevCommOption::m_isdnG4Kit},
      {"FAXLineSwitchKit", kFlag, {}, &CNDQDevCommOption::m_lineSwitchKit},
  };
  for (const BoolKey& entry : kBoolKeys) {
    if (std::strcmp(entry.key, key) != 0) continue;
    switch (entry.kind) {
      case kFlag:
        *out = this->*entry.flag;
        return 0;
      case kTrayOffsetStacking:
        if (!tray_in_range(index, m_outputTrayCount)) return -11;
        *out = m_outputTrays[index].offsetStacking == kOffsetStackingOn;
        return 0;
      case kUnits:
        *out = false;
        for (int32_t unit : entry.units) {
          // Unused places in units are 0, and skipping them keeps a device row with index 0 from
          // turning the answer true.
          if (unit != 0 && has_device_index(unit, nullptr)) *out = true;
        }
        return 0;
    }
  }
  return -5;
}

// Answers numeric keys with the same error codes as the other overloads. Only the keys that read
// an input tray field use index; the others ignore it.
LONG CNDQDevCommOption::get_option(const char* key, LONG* out, int index) const {
  if (key == nullptr || out == nullptr) return -2;
  enum Kind { kMember, kMemoryMB, kInputCount, kOutputCount, kInputTray, kFaxSip, kFinisherType };
  struct IntKey {
    const char* key;
    Kind kind;
    // Which pointer is used depends on kind: kMember rows need member and kInputTray rows need
    // trayField. The other kinds use neither, so both are null there, and a row with the wrong
    // kind would dereference a null member pointer.
    int32_t CNDQDevCommOption::*member;
    int32_t OptionInputTrayEntry::*trayField;
  };
  static const IntKey kIntKeys[] = {
      {"MemorySizeInKByte", kMember, &CNDQDevCommOption::m_memorySize, nullptr},
      {"MemorySizeInMByte", kMemoryMB, nullptr, nullptr},
      {"FAXMaxSpeedDial", kMember, &CNDQDevCommOption::m_faxMaxSpeedDial, nullptr},
      {"FAXType", kMember, &CNDQDevCommOption::m_faxType, nullptr},
      {"NumberOfInputTray", kInputCount, nullptr, nullptr},
      {"InputTrayIndex", kInputTray, nullptr, &OptionInputTrayEntry::rowNumber},
      {"InputTrayType", kInputTray, nullptr, &OptionInputTrayEntry::type},
      {"InputTrayMaxCapacityInSheets", kInputTray, nullptr, &OptionInputTrayEntry::capacity},
      {"InputTrayCurrentLevelInPercent", kInputTray, nullptr, &OptionInputTrayEntry::percent},
      {"InputTrayMediaSize", kInputTray, nullptr, &OptionInputTrayEntry::sizeCode},
      {"InputTrayMediaDirection", kInputTray, nullptr, &OptionInputTrayEntry::direction},
      {"InputTrayMediaDimFeedDirChosen", kInputTray, nullptr, &OptionInputTrayEntry::feedChosen},
      {"InputTrayMediaDimXFeedDirChosen", kInputTray, nullptr, &OptionInputTrayEntry::crossFeedChosen},
      {"NumberOfOutputTray", kOutputCount, nullptr, nullptr},
      {"PrinterRomVersionMajor", kMember, &CNDQDevCommOption::m_romMajor, nullptr},
      {"PrinterRomVersionMinor", kMember, &CNDQDevCommOption::m_romMinor, nullptr},
      {"PrinterRomVersionRevision", kMember, &CNDQDevCommOption::m_romRevision, nullptr},
      {"FAXSIPStatus", kFaxSip, nullptr, nullptr},
      {"PaperSizeGroupSetting", kMember, &CNDQDevCommOption::m_paperSizeGroup, nullptr},
      {"PaperSize8KSetting", kMember, &CNDQDevCommOption::m_paperSize8K, nullptr},
      {"FinisherBookletImpression", kMember, &CNDQDevCommOption::m_bookletImpressions, nullptr},
      {"SpeedModeSetting", kMember, &CNDQDevCommOption::m_speedMode, nullptr},
      {"FinisherType", kFinisherType, nullptr, nullptr},
      {"PrintLimitedColorSetting", kMember, &CNDQDevCommOption::m_limitedColor, nullptr},
      {"UserPromptSetting", kMember, &CNDQDevCommOption::m_userPrompt, nullptr},
      {"MinPasswordLength", kMember, &CNDQDevCommOption::m_minPasswordLength, nullptr},
      {"MonopolyMailboxBin", kMember, &CNDQDevCommOption::m_monopolyMailboxBins, nullptr},
      {"UseEnvelopeAsPaperType", kMember, &CNDQDevCommOption::m_envelopeAsPaperType, nullptr},
  };
  for (const IntKey& entry : kIntKeys) {
    if (std::strcmp(entry.key, key) != 0) continue;
    switch (entry.kind) {
      case kMember:
        *out = this->*entry.member;
        return 0;
      // Whole megabytes, rounded down: 524288 kilobytes give 512, and anything below 1024 gives 0.
      case kMemoryMB:
        *out = m_memorySize / 1024;
        return 0;
      case kInputCount:
        *out = m_inputTrayCount;
        return 0;
      case kOutputCount:
        *out = m_outputTrayCount;
        return 0;
      case kInputTray:
        if (!tray_in_range(index, m_inputTrayCount)) return -11;
        *out = m_inputTrays[index].*entry.trayField;
        return 0;
      // Returns the status the device reported for the unit; 0 stands for a unit that is not in
      // the table.
      case kFaxSip: {
        int32_t status = 0;
        *out = has_device_index(kUnitFaxSip, &status) ? status : 0;
        return 0;
      }
      // When both finisher units are listed, kUnitFinisherA decides and the answer is 9. Only
      // kUnitFinisherB gives 5, and neither gives 0.
      case kFinisherType:
        *out = has_device_index(kUnitFinisherA, nullptr) ? 9 : has_device_index(kUnitFinisherB, nullptr) ? 5 : 0;
        return 0;
    }
  }
  return -5;
}

// The model-checking option object --------------------------------------------------------------

CNDQVorkan3Option::CNDQVorkan3Option() : m_sysObjectID{} {}
CNDQVorkan3Option::CNDQVorkan3Option(const CNDQVorkan3Option& other) = default;
CNDQVorkan3Option& CNDQVorkan3Option::operator=(const CNDQVorkan3Option& other) = default;
CNDQVorkan3Option::~CNDQVorkan3Option() = default;

// Binds first, because the model check sends its query through that binding. A refused device
// makes Init fail, yet the agent stays bound.
LONG CNDQVorkan3Option::Init(IPmcNetworkAddress::EProtocol protocol, const char* address, INDQPluginUSM* usm,
                             ULONG timeout, ULONG retries, ULONG maxMessageSize) {
  const LONG rc = CNDQDevCommOption::Init(protocol, address, usm, timeout, retries, maxMessageSize);
  return rc != 0 ? rc : is_supported_device();
}

// Reads the device's sysObjectID and looks for it in SupportedModelTable. It builds the request
// itself and does not use prepare_request, since the address check has to come before
// init_request.
LONG CNDQVorkan3Option::is_supported_device() {
  int err = 0;
  PmcGetDataPtr request(pmc_create_get_data(&err));
  if (request == nullptr) {
    ndq_log_failure("pmc_create_get_data()");
    return err;
  }
  IPmcNetworkAddress::EProtocol protocol = IPmcNetworkAddress::PROTOCOL_UNKNOWN;
  err = request->get_address_protocol(m_agent.address, &protocol);
  if (err != 0) return err;
  // The protocol determined from the address has to agree with the one given to Init; otherwise
  // nothing is sent to the device.
  if (protocol != m_agent.protocol) return -2;
  if (m_communitySet) request->set_community(m_community);
  err = m_agent.init_request(request.get());
  if (err != 0) {
    ndq_log_failure("pGetData->init()");
    return err;
  }
  err = request->add_oid_string(kSysObjectID, true);
  if (err != 0) {
    ndq_log_failure("pGetData->add_oid_string()");
    return err;
  }
  char answer[256] = {};
  err = request->get_string(answer, sizeof(answer));
  if (err != 0) return err;
  // A row with a null modelName ends the table, so that row must stay last.
  for (const NDQSupportedModel* row = SupportedModelTable; row->modelName != nullptr; ++row) {
    const size_t length = std::strlen(row->sysObjectID);
    // The first row whose OID begins the answer decides the result, which makes the order of the
    // table significant.
    if (std::strncmp(row->sysObjectID, answer, length) != 0) continue;
    // Kept for is_supported_OID, which compares against the device's full answer and not the table
    // entry.
    ndq_copy_text(m_sysObjectID, answer);
    // The match has to end at a component boundary: a row ending in ".2" accepts an answer ending
    // in ".2" or going on with ".2.5", but gives -2 for ".23". Reading answer[length] stays inside
    // the buffer, as the comparison has just matched length characters.
    return answer[length] == '\0' || answer[length] == '.' ? 0 : -2;
  }
  return -2;
}

// Tells whether oid is a leading part of the sysObjectID saved by Init. Until a table row has
// matched, the saved text is empty and no non-empty oid is accepted.
bool CNDQVorkan3Option::is_supported_OID(const char* oid) {
  // Null means that the caller sets no restriction, so it fits every device.
  if (oid == nullptr) return true;
  return std::strncmp(m_sysObjectID, oid, std::strlen(oid)) == 0 && std::strlen(oid) <= std::strlen(m_sysObjectID);
}

// This overload and the three below add no keys of their own: values and error codes come
// unchanged from the base class. Keys meant for this model family alone could be handled here
// before forwarding.
LONG CNDQVorkan3Option::get_option(const char* key, const char** out, int index) const {
  if (key == nullptr || out == nullptr) return -2;
  return CNDQDevCommOption::get_option(key, out, index);
}

LONG CNDQVorkan3Option::get_option(const char* key, ULONG* out, int index) const {
  return CNDQDevCommOption::get_option(key, out, index);
}

LONG CNDQVorkan3Option::get_option(const char* key, LONG* out, int index) const {
  if (key == nullptr || out == nullptr) return -2;
  return CNDQDevCommOption::get_option(key, out, index);
}

LONG CNDQVorkan3Option::get_option(const char* key, bool* out, int index) const {
  if (key == nullptr || out == nullptr) return -2;
  return CNDQDevCommOption::get_option(key, out, index);
}
