// The exported functions. Each checks its arguments, reaches the context's
// objects and passes their codes on; none lets an exception out.

#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include <debugapi.h>

#include "mgmt/ndq/NDQ.h"
#include "mgmt/ndq/NDQContext.h"
#include "mgmt/ndq/NDQSettings.h"
#include "mgmt/common/PmcNetworkHelper.h"

namespace {

// One row of the table that turns an API protocol code into the network layer's enum value.
// map_protocol scans the rows, so a new transport needs only a row here, unless it must be refused
// by an operation as NDQ_PROTOCOL_NONE is.
struct ProtocolMapping {
  int32_t apiCode;
  IPmcNetworkAddress::EProtocol protocol;
};

// Code 3 is accepted and names no transport; every operation refuses it.
constexpr ProtocolMapping kProtocols[] = {
    {NDQ_PROTOCOL_IPV4, IPmcNetworkAddress::PROTOCOL_IPV4},
    {NDQ_PROTOCOL_IPX, IPmcNetworkAddress::PROTOCOL_IPX},
    {NDQ_PROTOCOL_NONE, static_cast<IPmcNetworkAddress::EProtocol>(3)},
    {NDQ_PROTOCOL_IPV6, IPmcNetworkAddress::PROTOCOL_IPV6},
};

// Writes *protocol only when a row matches. Callers pass an uninitialised variable, so they must
// test the result before using it. Code 5 finds the IPv6 row and answers true; code 4 matches no
// row and answers false.
bool map_protocol(int32_t code, IPmcNetworkAddress::EProtocol* protocol) {
  for (const ProtocolMapping& mapping : kProtocols) {
    if (mapping.apiCode == code) {
      *protocol = mapping.protocol;
      return true;
    }
  }
  return false;
}

// The handle is the context pointer itself, so a null handle becomes a null context, which the
// callers test. Nothing else about the handle is verified: a handle already given to NDQUnInit
// must not come back here.
CNDQContext* context_of(NDQHANDLE handle) { return static_cast<CNDQContext*>(handle); }

// Runs the body; an exception (no memory in a container) answers `failure`.
template <class Result, class Body>
Result guarded(Result failure, Body body) noexcept {
  // The function is noexcept, so whatever the body throws has to end in one of the two handlers;
  // an exception that got past them would end the process instead of reaching the caller. Checks
  // that need no such cover are made before guarded is entered.
  try {
    return body();
  } catch (const std::exception& error) {
    pal::OutputCaughtException("ndq", error);
    return failure;
  } catch (...) {
    return failure;
  }
}

// The parameter block of the short forms NDQFindDeviceSNMP and NDQInitDevice. The Ex forms refuse
// a null block, so the short ones pass this zeroed one together with security model 0.
constexpr NDQUsmParameters kZeroBlock = {};

// The count and copy-out functions of one record table.
template <class Record>
int32_t count_records(NDQHANDLE handle, int32_t* count, int (CNDQDeviceStatus::*refresh)(),
                      const std::vector<Record>& (CNDQDeviceStatus::*records)() const) {
  // Argument errors are tested before the binding, so a null count answers NDQ_ERROR_ARGUMENT even
  // when no device is bound. The refresh and the accessor come in as member pointers and must
  // belong to the same table, or the count would describe another list than the one just read.
  CNDQContext* context = context_of(handle);
  if (context == nullptr || count == nullptr) return NDQ_ERROR_ARGUMENT;
  if (context->m_pDeviceStatus == nullptr) return NDQ_ERROR_NOT_BOUND;
  CNDQDeviceStatus* status = context->m_pDeviceStatus;
  // Declared outside the try block so that the scope covers the whole refresh and closes on every
  // return path, the handlers included.
  CPmcAnswerCacheScope snapshot(&context->m_answers);
  try {
    const int rc = (status->*refresh)();
    // *count is written only after a refresh that answered 0; on an error the caller's variable
    // keeps its old value and the refresh's own code is returned unchanged.
    if (rc == 0) *count = static_cast<int32_t>((status->*records)().size());
    return rc;
  } catch (const std::exception& error) {
    pal::OutputCaughtException("ndq", error);
    return NDQ_ERROR_MEMORY;
  } catch (...) {
    return NDQ_ERROR_MEMORY;
  }
}

// Copies one record out of the list the last refresh left, without asking the device. The matching
// count function therefore has to run first; until then the list of a newly bound device is empty
// and index 0 already answers NDQ_ERROR_INDEX.
template <class Record>
int32_t copy_record(NDQHANDLE handle, uint32_t index, Record* out,
                    const std::vector<Record>& (CNDQDeviceStatus::*records)() const) {
  CNDQContext* context = context_of(handle);
  if (context == nullptr || out == nullptr) return NDQ_ERROR_ARGUMENT;
  if (context->m_pDeviceStatus == nullptr) return NDQ_ERROR_NOT_BOUND;
  const std::vector<Record>& list = (context->m_pDeviceStatus->*records)();
  // The index is unsigned, so one comparison covers both ends: a caller's -1 arrives as 4294967295
  // and fails like any index past the end. With three records, 2 is the last valid index.
  if (index >= list.size()) return NDQ_ERROR_INDEX;
  *out = list[index];
  return NDQ_SUCCESS;
}

// The size of the caller's buffer for a text option, terminator included. NDQGetOptionValueString
// gets no buffer length, so these widths are part of the contract with callers: raising one makes
// existing callers' buffers too small.
struct TextKeyWidth {
  const char* key;
  size_t width;
};
// Keys not listed here get the default of 64, so a listed 64 changes nothing and only the rows of
// 256 widen a copy.
constexpr TextKeyWidth kTextKeyWidths[] = {
    {"PrinterRomVersion", 64},      {"SysName", 256},           {"NetWareSAPUnitName", 256},
    {"InputTrayName", 64},          {"InputTrayDescription", 256}, {"InputTrayMediaType", 256},
    {"OutputTrayName", 64},
};

}  // namespace

extern "C" {

// Builds the context with its two permanent helpers, the finder and the USM plugin, which is why
// other functions use both without a null test. The option and status objects come later, from
// NDQInitDeviceEx. *out is written only on full success.
NDQAPI int32_t NDQInit(NDQHANDLE* out) {
  if (out == nullptr) return NDQ_ERROR_ARGUMENT;
  CNDQContext* context = new (std::nothrow) CNDQContext();
  if (context == nullptr) return NDQ_ERROR_CONTEXT_ALLOC;
  context->m_pFindDevice = new (std::nothrow) CNDQFindDevice();
  if (context->m_pFindDevice == nullptr) {
    // Deleting the context is the single way out once it exists, so helpers already attached to it
    // are left to the context's destructor.
    delete context;
    return NDQ_ERROR_MEMORY;
  }
  context->m_pPluginUSM = new (std::nothrow) CNDQPluginUSM();
  if (context->m_pPluginUSM == nullptr) {
    delete context;
    return NDQ_ERROR_MEMORY;
  }
  *out = context;
  return NDQ_SUCCESS;
}

// Deleting a null pointer does nothing, so a null handle is accepted. The handle is dead
// afterwards and must not be passed to another function.
NDQAPI void NDQUnInit(NDQHANDLE handle) { delete context_of(handle); }

// Stores a setting by its exact, case-sensitive key. The communities are only kept in the context
// here: the find community is applied at the next discovery, the get and write communities at the
// next NDQInitDeviceEx, so they must be set before the call they are meant for.
NDQAPI int32_t NDQCommandString(NDQHANDLE handle, const char* key, const char* value) {
  CNDQContext* context = context_of(handle);
  if (context == nullptr || key == nullptr || value == nullptr) return NDQ_ERROR_ARGUMENT;
  static constexpr const char* kCommands[] = {"CmdSetCommunityGetOption", "CmdSetCommunityFind",
                                               "CmdSetCommunityWrite"};
  // Runs parallel to kCommands: the index of the matching key picks the field, so both arrays must
  // keep the same order and length.
  char* fields[] = {context->m_szGetCommunity, context->m_szFindCommunity, context->m_szWriteCommunity};
  for (size_t i = 0; i < std::size(kCommands); ++i) {
    if (std::strcmp(kCommands[i], key) == 0) {
      ndq_copy_text(fields[i], 256, value);
      return NDQ_SUCCESS;
    }
  }
  if (std::strcmp(key, "CmdSetSnapshot") == 0) {
    // "1": later reads reuse what the device answered; "0": every read asks.
    if (std::strcmp(value, "1") != 0 && std::strcmp(value, "0") != 0) return NDQ_ERROR_ARGUMENT;
    // The value is known to be exactly "1" or "0" by now, so its first character decides.
    context->m_answers.set_enabled(value[0] == '1');
    return NDQ_SUCCESS;
  }
  if (std::strcmp(key, "CmdSetAgentPort") == 0) {
    // Decimal 0..65535; 0 goes back to the protocol's own port.
    char* end = nullptr;
    const unsigned long port = std::strtoul(value, &end, 10);
    // strtoul alone would take leading blanks and a sign, so the first character must be a digit;
    // this also refuses the empty string. "12a" fails because end stops at the 'a', 65536 fails
    // the range, and a number too long for the type comes back as ULONG_MAX, which fails the range
    // as well.
    if (value[0] < '0' || value[0] > '9' || *end != '\0' || port > 65535) return NDQ_ERROR_ARGUMENT;
    context->m_pPluginUSM->set_agent_port(static_cast<uint16_t>(port));
    return NDQ_SUCCESS;
  }
  return NDQ_ERROR_NOT_SUPPORTED;
}

// No integer command exists, so the key is not even looked at: valid arguments answer
// NDQ_ERROR_NOT_SUPPORTED whatever the key says.
NDQAPI int32_t NDQCommandInteger(NDQHANDLE handle, const char*, const int32_t* value) {
  if (handle == nullptr || value == nullptr) return NDQ_ERROR_ARGUMENT;
  return NDQ_ERROR_NOT_SUPPORTED;
}

NDQAPI int32_t NDQFindAddFilter(NDQHANDLE handle, const char* filter) {
  CNDQContext* context = context_of(handle);
  if (context == nullptr || filter == nullptr) return NDQ_ERROR_ARGUMENT;
  // add_filter reports nothing back, so success here means only that the arguments were valid.
  // Filters stay in the finder across discoveries until NDQFindClearFilter.
  context->m_pFindDevice->add_filter(filter);
  return NDQ_SUCCESS;
}

NDQAPI void NDQFindClearFilter(NDQHANDLE handle) {
  if (CNDQContext* context = context_of(handle)) context->m_pFindDevice->clear_filters();
}

NDQAPI int32_t NDQFindDeviceSNMPEx(NDQHANDLE handle, const char* destination, int32_t protocolCode,
                                   int32_t securityModel, const NDQUsmParameters* usm, uint32_t timeout,
                                   uint32_t retries, int32_t* count) {
  CNDQContext* context = context_of(handle);
  if (context == nullptr || count == nullptr) return NDQ_ERROR_ARGUMENT;
  IPmcNetworkAddress::EProtocol protocol;
  // The protocol is judged before the block and the destination, so code 3 answers
  // NDQ_ERROR_NOT_SUPPORTED even with a null destination, while an unknown code such as 4 answers
  // NDQ_ERROR_ARGUMENT.
  if (!map_protocol(protocolCode, &protocol)) return NDQ_ERROR_ARGUMENT;
  if (protocolCode == NDQ_PROTOCOL_NONE) return NDQ_ERROR_NOT_SUPPORTED;
  if (usm == nullptr) return NDQ_ERROR_ARGUMENT;
  // Discovery goes only where the caller sends it: no broadcast or multicast
  // address is chosen on the caller's behalf.
  if (destination == nullptr) return NDQ_ERROR_ARGUMENT;
  // The plugin is handed the address of this local copy, which ends with the call, so set() has to
  // take over the values and not keep the pointer.
  const NDQUsmParameters block = *usm;
  return guarded<int32_t>(NDQ_ERROR_MEMORY, [&] {
    // The security settings must be in the plugin before init_request, which receives the plugin.
    context->m_pPluginUSM->set(securityModel, &block);
    // An empty field means that no find community is configured; the finder then goes on with the
    // one it already holds.
    if (context->m_szFindCommunity[0] != '\0') context->m_pFindDevice->set_community(context->m_szFindCommunity);
    // A nonzero code, such as for an IPv6 address under the IPv4 protocol, ends the call before
    // find_devices, so *count is not touched.
    int rc = context->m_pFindDevice->init_request(protocol, destination, context->m_pPluginUSM, timeout, retries, 0);
    if (rc != 0) return rc;
    return context->m_pFindDevice->find_devices(SupportedModelTable, count);
  });
}

NDQAPI int32_t NDQFindDeviceSNMP(NDQHANDLE handle, const char* destination, int32_t protocol, uint32_t timeout,
                                 uint32_t retries, int32_t* count) {
  return NDQFindDeviceSNMPEx(handle, destination, protocol, 0, &kZeroBlock, timeout, retries, count);
}

NDQAPI void NDQFindResetPosition(NDQHANDLE handle) {
  if (CNDQContext* context = context_of(handle)) context->m_pFindDevice->reset_position();
}

// Steps through the finder's list and answers 1 for a device or 0 for none. A null handle also
// answers 0 here, not an error code, so a loop that runs while the result is 1 ends in either
// case.
NDQAPI int16_t NDQGetDeviceNext(NDQHANDLE handle, char* address, char* modelName, uint8_t* flag,
                                char* sysObjectID) {
  CNDQContext* context = context_of(handle);
  if (context == nullptr) return 0;
  return context->m_pFindDevice->get_device_next(address, modelName, flag, sysObjectID) ? 1 : 0;
}

NDQAPI int32_t NDQInitDeviceEx(NDQHANDLE handle, const char* address, int32_t protocolCode, int32_t securityModel,
                               const NDQUsmParameters* usm, uint32_t timeout, uint32_t retries) {
  CNDQContext* context = context_of(handle);
  if (context == nullptr || address == nullptr || usm == nullptr) return NDQ_ERROR_ARGUMENT;
  IPmcNetworkAddress::EProtocol protocol;
  // Code 3 is in the table and passes this test; unlike discovery, binding leaves its refusal to
  // the Init calls below.
  if (!map_protocol(protocolCode, &protocol)) return NDQ_ERROR_ARGUMENT;
  const NDQUsmParameters block = *usm;
  // Answers of the device bound before are no answers of this one.
  context->m_answers.clear();
  return guarded<int32_t>(NDQ_ERROR_MEMORY, [&]() -> int32_t {
    // The new objects are made and checked aside; the context changes only
    // when both are ready, so a failed rebind leaves the old binding whole.
    const CNDQPluginUSM previous = *context->m_pPluginUSM;
    // The option object is released through its own destroy() and not by delete, so the smart
    // pointer needs this deleter to cover the early returns.
    std::unique_ptr<CNDQVorkan3Option, void (*)(CNDQVorkan3Option*)> option(
        new (std::nothrow) CNDQVorkan3Option(), [](CNDQVorkan3Option* o) {
          if (o != nullptr) o->destroy();
        });
    if (option == nullptr) return NDQ_ERROR_MEMORY;
    context->m_pPluginUSM->set(securityModel, &block);
    // The read community has to be set before Init for the requests Init sends to carry it. An
    // empty field leaves the object's own default.
    if (context->m_szGetCommunity[0] != '\0') option->SetCommunityStr(context->m_szGetCommunity);
    int32_t rc = option->Init(protocol, address, context->m_pPluginUSM, timeout, retries, 0);
    std::unique_ptr<CNDQDeviceStatus> status;
    if (rc == 0) {
      status.reset(new (std::nothrow) CNDQDeviceStatus());
      if (status == nullptr) rc = NDQ_ERROR_MEMORY;
    }
    if (rc == 0) {
      // The status object sends its own requests, so it needs the read community separately from
      // the option object, again before its init.
      if (context->m_szGetCommunity[0] != '\0') status->set_read_community(context->m_szGetCommunity);
      if (context->m_szWriteCommunity[0] != '\0') status->set_write_community(context->m_szWriteCommunity);
      rc = status->init(protocol, address, context->m_pPluginUSM, timeout, retries, 0);
    }
    // Both new objects are still owned by the smart pointers here, so returning frees them, and
    // the context's pointers have not been touched.
    if (rc != 0) {
      *context->m_pPluginUSM = previous;
      return rc;
    }
    // From here on the binding is replaced. release() gives up ownership without freeing, so the
    // context becomes the owner; dropping it would leave the context with dangling pointers once
    // the lambda returns.
    if (context->m_pOption != nullptr) context->m_pOption->destroy();
    context->m_pOption = option.release();
    // The old record lists go with the old status object. Indexes a caller still holds answer
    // NDQ_ERROR_INDEX until the count functions have run for the new device.
    delete context->m_pDeviceStatus;
    context->m_pDeviceStatus = status.release();
    return NDQ_SUCCESS;
  });
}

NDQAPI int32_t NDQInitDevice(NDQHANDLE handle, const char* address, int32_t protocol, uint32_t timeout,
                             uint32_t retries) {
  return NDQInitDeviceEx(handle, address, protocol, 0, &kZeroBlock, timeout, retries);
}

// Three kinds of answer share the result: 1 or 0 for the question itself, 0 also when nothing is
// bound, and a negative error for a null handle. Callers should compare with 1, since the error is
// nonzero too. A null oid is passed on and is not an argument error.
NDQAPI int16_t NDQIsSupportedOID(NDQHANDLE handle, const char* oid) {
  CNDQContext* context = context_of(handle);
  if (context == nullptr) return NDQ_ERROR_ARGUMENT;
  if (context->m_pOption == nullptr) return 0;
  return context->m_pOption->is_supported_OID(oid) ? 1 : 0;
}

NDQAPI int32_t NDQRefreshOptions(NDQHANDLE handle) {
  CNDQContext* context = context_of(handle);
  if (context == nullptr) return NDQ_ERROR_ARGUMENT;
  if (context->m_pOption == nullptr) return NDQ_ERROR_NOT_BOUND;
  // The scope has to outlive the guarded call, so that all the reads of one refresh fall within
  // it.
  CPmcAnswerCacheScope snapshot(&context->m_answers);
  return guarded<int32_t>(NDQ_ERROR_MEMORY, [&] { return context->m_pOption->refresh_options(); });
}

// The four option getters differ in the type of the local answer, and that type selects the
// get_option overload. Going through a local keeps *value unchanged on an error and converts bool
// to the API's 16-bit 1 or 0.
NDQAPI int32_t NDQGetOptionValueBoolean(NDQHANDLE handle, const char* key, uint16_t index, int16_t* value) {
  CNDQContext* context = context_of(handle);
  if (context == nullptr || key == nullptr || value == nullptr) return NDQ_ERROR_ARGUMENT;
  if (context->m_pOption == nullptr) return NDQ_ERROR_NOT_BOUND;
  bool answer = false;
  const LONG rc = context->m_pOption->get_option(key, &answer, index);
  if (rc == 0) *value = answer ? 1 : 0;
  return rc;
}

NDQAPI int32_t NDQGetOptionValueInteger(NDQHANDLE handle, const char* key, uint16_t index, int32_t* value) {
  CNDQContext* context = context_of(handle);
  if (context == nullptr || key == nullptr || value == nullptr) return NDQ_ERROR_ARGUMENT;
  if (context->m_pOption == nullptr) return NDQ_ERROR_NOT_BOUND;
  LONG answer = 0;
  const LONG rc = context->m_pOption->get_option(key, &answer, index);
  if (rc == 0) *value = answer;
  return rc;
}

NDQAPI int32_t NDQGetOptionValueUInteger(NDQHANDLE handle, const char* key, uint16_t index, uint32_t* value) {
  CNDQContext* context = context_of(handle);
  if (context == nullptr || key == nullptr || value == nullptr) return NDQ_ERROR_ARGUMENT;
  if (context->m_pOption == nullptr) return NDQ_ERROR_NOT_BOUND;
  // The address of a ULONG selects the unsigned overload, which judges the key for itself: a key
  // that is readable as another type may still be refused here.
  ULONG answer = 0;
  const LONG rc = context->m_pOption->get_option(key, &answer, index);
  if (rc == 0) *value = answer;
  return rc;
}

NDQAPI int32_t NDQGetOptionValueString(NDQHANDLE handle, const char* key, uint16_t index, char* value) {
  CNDQContext* context = context_of(handle);
  if (context == nullptr || key == nullptr || value == nullptr) return NDQ_ERROR_ARGUMENT;
  if (context->m_pOption == nullptr) return NDQ_ERROR_NOT_BOUND;
  // get_option yields a pointer to text the library holds. It is copied out before returning, so
  // callers never see that pointer.
  const char* text = nullptr;
  const LONG rc = context->m_pOption->get_option(key, &text, index);
  if (rc != 0) return rc;
  // The copy is cut to the key's width: 100 characters under "InputTrayName" become 63 and the
  // terminator, while "SysName" has room for 255.
  size_t width = 64;
  for (const TextKeyWidth& entry : kTextKeyWidths) {
    if (std::strcmp(entry.key, key) == 0) width = entry.width;
  }
  ndq_copy_text(value, width, text);
  return NDQ_SUCCESS;
}

NDQAPI int16_t NDQTransportAvailable(int32_t code) {
  IPmcNetworkAddress::EProtocol protocol;
  if (code == NDQ_PROTOCOL_NONE || !map_protocol(code, &protocol)) return 0;
  bool available = false;
  // The conditional binds last, so this reads as (query succeeded and available) ? 1 : 0. A failed
  // query thus counts as not available.
  return pmc_transport_available(protocol, &available) == 0 && available ? 1 : 0;
}

NDQAPI int32_t NDQGetNumberOfStorageInfo(NDQHANDLE handle, int32_t* count) {
  return count_records(handle, count, &CNDQDeviceStatus::refresh_storage_table, &CNDQDeviceStatus::storage);
}
NDQAPI int32_t NDQGetStorageInfo(NDQHANDLE handle, uint32_t index, NDQStorageInfo* info) {
  return copy_record(handle, index, info, &CNDQDeviceStatus::storage);
}
NDQAPI int32_t NDQGetNumberOfDeviceInfo(NDQHANDLE handle, int32_t* count) {
  return count_records(handle, count, &CNDQDeviceStatus::refresh_device_table, &CNDQDeviceStatus::devices);
}
NDQAPI int32_t NDQGetDeviceInfo(NDQHANDLE handle, uint32_t index, NDQDeviceInfo* info) {
  return copy_record(handle, index, info, &CNDQDeviceStatus::devices);
}

NDQAPI int32_t NDQGetPrinterInfo(NDQHANDLE handle, NDQPrinterInfo* info) {
  CNDQContext* context = context_of(handle);
  if (context == nullptr || info == nullptr) return NDQ_ERROR_ARGUMENT;
  if (context->m_pDeviceStatus == nullptr) return NDQ_ERROR_NOT_BOUND;
  // Printer status is a single record, so refresh and copy-out happen in one call, with no count
  // function before it. *info is written only when the refresh answered 0.
  CPmcAnswerCacheScope snapshot(&context->m_answers);
  return guarded<int32_t>(NDQ_ERROR_MEMORY, [&] {
    const int rc = context->m_pDeviceStatus->refresh_printer_status();
    if (rc == 0) *info = context->m_pDeviceStatus->printer();
    return rc;
  });
}

NDQAPI int32_t NDQGetNumberOfInputTrayInfo(NDQHANDLE handle, int32_t* count) {
  return count_records(handle, count, &CNDQDeviceStatus::refresh_input_tray_table, &CNDQDeviceStatus::input_trays);
}
NDQAPI int32_t NDQGetInputTrayInfo(NDQHANDLE handle, uint32_t index, NDQInputTrayInfo* info) {
  return copy_record(handle, index, info, &CNDQDeviceStatus::input_trays);
}
NDQAPI int32_t NDQGetNumberOfInputTrayInfoEx(NDQHANDLE handle, int32_t* count) {
  return count_records(handle, count, &CNDQDeviceStatus::refresh_input_tray_table_ex,
                       &CNDQDeviceStatus::input_trays_ex);
}
NDQAPI int32_t NDQGetInputTrayInfoEx(NDQHANDLE handle, uint32_t index, NDQInputTrayInfoEx* info) {
  return copy_record(handle, index, info, &CNDQDeviceStatus::input_trays_ex);
}
NDQAPI int32_t NDQGetNumberOfOutputTrayInfo(NDQHANDLE handle, int32_t* count) {
  return count_records(handle, count, &CNDQDeviceStatus::refresh_output_tray_table,
                       &CNDQDeviceStatus::output_trays);
}
NDQAPI int32_t NDQGetOutputTrayInfo(NDQHANDLE handle, uint32_t index, NDQOutputTrayInfo* info) {
  return copy_record(handle, index, info, &CNDQDeviceStatus::output_trays);
}
NDQAPI int32_t NDQGetNumberOfTonerInfo(NDQHANDLE handle, int32_t* count) {
  return count_records(handle, count, &CNDQDeviceStatus::refresh_toner_table, &CNDQDeviceStatus::toners);
}
NDQAPI int32_t NDQGetTonerInfo(NDQHANDLE handle, uint32_t index, NDQTonerInfo* info) {
  return copy_record(handle, index, info, &CNDQDeviceStatus::toners);
}
NDQAPI int32_t NDQGetNumberOfAlertInfo(NDQHANDLE handle, int32_t* count) {
  return count_records(handle, count, &CNDQDeviceStatus::refresh_alert_table, &CNDQDeviceStatus::alerts);
}
NDQAPI int32_t NDQGetAlertInfo(NDQHANDLE handle, uint32_t index, NDQAlertInfo* info) {
  return copy_record(handle, index, info, &CNDQDeviceStatus::alerts);
}

// Not built on count_records because the refresh takes the kind, 0 to 2, and needs a step before
// it. There is one job list for the three kinds: each call replaces it, and NDQGetJobInfo reads
// whichever kind was counted last.
NDQAPI int32_t NDQGetNumberOfJobInfo(NDQHANDLE handle, uint32_t kind, int32_t* count) {
  CNDQContext* context = context_of(handle);
  if (context == nullptr || count == nullptr || kind > 2) return NDQ_ERROR_ARGUMENT;
  if (context->m_pDeviceStatus == nullptr) return NDQ_ERROR_NOT_BOUND;
  CPmcAnswerCacheScope snapshot(&context->m_answers);
  return guarded<int32_t>(NDQ_ERROR_MEMORY, [&] {
    // The private character set has to be known before the job table is read; if it can't be had,
    // the table is not asked for and its error is returned.
    int rc = context->m_pDeviceStatus->ensure_private_char_set();
    if (rc == 0) rc = context->m_pDeviceStatus->refresh_job_table(kind);
    if (rc == 0) *count = static_cast<int32_t>(context->m_pDeviceStatus->jobs().size());
    return rc;
  });
}

NDQAPI int32_t NDQGetJobInfo(NDQHANDLE handle, uint32_t index, NDQJobInfo* info) {
  return copy_record(handle, index, info, &CNDQDeviceStatus::jobs);
}

NDQAPI int32_t NDQCancelJob(NDQHANDLE handle, const char* jobId) {
  CNDQContext* context = context_of(handle);
  if (context == nullptr || jobId == nullptr) return NDQ_ERROR_ARGUMENT;
  if (context->m_pDeviceStatus == nullptr) return NDQ_ERROR_NOT_BOUND;
  CPmcAnswerCacheScope snapshot(&context->m_answers);
  // The code of cancel_job goes to the caller as it is, so a job the device does not list is
  // reported by that code and not by an argument error.
  return guarded<int32_t>(NDQ_ERROR_MEMORY, [&] { return context->m_pDeviceStatus->cancel_job(jobId); });
}

NDQAPI int32_t NDQGetCharSet(NDQHANDLE handle, uint32_t selector, int32_t* charSet) {
  CNDQContext* context = context_of(handle);
  // Only selectors 0 and 1 exist. The test comes before the binding check, so a selector of 2 is
  // an argument error in either state.
  if (context == nullptr || charSet == nullptr || selector > 1) return NDQ_ERROR_ARGUMENT;
  if (context->m_pDeviceStatus == nullptr) return NDQ_ERROR_NOT_BOUND;
  CPmcAnswerCacheScope snapshot(&context->m_answers);
  return guarded<int32_t>(NDQ_ERROR_MEMORY, [&] { return context->m_pDeviceStatus->get_char_set(selector, charSet); });
}

}  // extern "C"
