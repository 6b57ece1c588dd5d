#pragma once
// The device-configuration module (otadc): what the printer driver asks of
// a device over the management library. The driver opens a device, sets
// its attributes, selects the printer to ask by its port or by an address,
// reads values by the management library's option keys and the input-tray
// records, and closes it. Every call but the open answers a code: 0
// success, otherwise one of OTZADC_CODES. Texts are single-byte; a text
// answer fits a buffer of OTZADC_TEXT_BYTES with its terminator.
//
// The driver loads the module for each call and frees it afterwards, so the
// module pins itself in the process at the first open: its devices stay
// open between the calls.

#include <stdint.h>

#include "mgmt/ndq/NDQ.h"

#if defined(_WIN32)
#define OTZADCAPI __declspec(dllexport)
#else
#define OTZADCAPI __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define OTZADC_TEXT_BYTES 256

enum OTZADC_CODES {
  OTZADC_SUCCESS = 0,
  OTZADC_ERROR_ARGUMENT = 2,      // an unknown handle or attribute, a null argument
  OTZADC_ERROR_NOT_SELECTED = 3,  // no device selected yet
  OTZADC_ERROR_DEVICE = 4,        // the device did not answer or is not one the library supports
  OTZADC_ERROR_NO_VALUE = 5,      // the key has no value on this device
  OTZADC_ERROR_ADDRESS = 6,       // neither the port nor the attribute names an address
};

// Attributes (OTZADC_SetAttribute) and the two of them that
// OTZADC_GetValueString answers for the selected device.
#define OTZADC_ATTR_LANG_ID "_OTZADC_LangId"              // const uint16_t*
#define OTZADC_ATTR_MODE "_OTZADC_Mode"                   // const uint16_t*: 1 full, 2 address, 3 quick
#define OTZADC_ATTR_TRY_ADDRESS "_OTZADC_EWSTryAddress"   // const char*: the address to ask instead of the port's
#define OTZADC_ATTR_TIMEOUT "_OTZADC_RetrTimeout"         // const int32_t*: seconds a request waits
#define OTZADC_ATTR_RETRIES "_OTZADC_RetrRetries"         // const int32_t*: requests sent again
#define OTZADC_ATTR_COMMUNITY "_OTZADC_CommunityName"     // const char*: the SNMP read community
#define OTZADC_KEY_NETWORK_ADDRESS "_OTZADC_NetworkAddress"

OTZADCAPI void* OTZADC_OpenDevice(const char* addResoModule, const char* deviceModule, void* reserved);
OTZADCAPI int32_t OTZADC_CloseDevice(void* handle);
OTZADCAPI int32_t OTZADC_SetAttribute(void* handle, const char* name, const void* value);
// The port's address: "IP_" followed by the address, or the address itself.
OTZADCAPI int32_t OTZADC_SelectDevice(void* handle, void* parentWindow, const char* port, const char* driver,
                                     const char* model);
OTZADCAPI int32_t OTZADC_GetValueBoolean(void* handle, const char* key, uint16_t index, int16_t* value);
OTZADCAPI int32_t OTZADC_GetValueInteger(void* handle, const char* key, uint16_t index, int32_t* value);
OTZADCAPI int32_t OTZADC_GetValueString(void* handle, const char* key, uint16_t index, char* value);
OTZADCAPI int32_t OTZADC_GetNumberOfInputTrayInfo(void* handle, int32_t* count);
// Dimensions in micrometres, whatever unit the device uses.
OTZADCAPI int32_t OTZADC_GetInputTrayInfo(void* handle, uint16_t index, NDQInputTrayInfo* info);
OTZADCAPI int32_t OTZADC_GetNumberOfInputTrayInfoEx(void* handle, int32_t* count);
// The extended record: after the tray, the medium size code, which this
// module leaves 0 (the driver matches the paper by its dimensions), and
// two reserved words.
OTZADCAPI int32_t OTZADC_GetInputTrayInfoEx(void* handle, uint16_t index, NDQInputTrayInfoEx* info);

#ifdef __cplusplus
}  // extern "C"
#endif
