#pragma once
// The exported C interface of the printer management library: a caller
// creates a context, optionally sets communities and discovery filters,
// discovers devices, binds one, and reads its options, status tables and jobs
// through the same context. Records crossing this interface are fixed,
// little-endian layouts; texts are NUL-terminated single-byte strings in
// fixed fields.

#include <stdint.h>

#if defined(_WIN32)
#define NDQAPI __declspec(dllexport)
#else
#define NDQAPI __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef void* NDQHANDLE;

// Result codes of the exported functions.
enum NDQ_ERROR_CODES {
  NDQ_SUCCESS = 0,
  NDQ_ERROR_CONTEXT_ALLOC = 3,  // NDQInit only: the context itself could not be had
  NDQ_ERROR_GENERIC = -1,
  NDQ_ERROR_ARGUMENT = -2,
  NDQ_ERROR_MEMORY = -3,
  NDQ_ERROR_NOT_SUPPORTED = -5,
  NDQ_ERROR_NO_VALUE = -7,
  NDQ_ERROR_NOT_BOUND = -8,
  NDQ_ERROR_INDEX = -11,
  NDQ_ERROR_TIMEOUT = -203,
  NDQ_ERROR_SECURITY = -214,
  NDQ_ERROR_INDEX_VALUE = -401,
};

// Protocol codes of the interface.
enum NDQ_PROTOCOL {
  NDQ_PROTOCOL_IPV4 = 1,
  NDQ_PROTOCOL_IPX = 2,
  NDQ_PROTOCOL_NONE = 3,
  NDQ_PROTOCOL_IPV6 = 5,
};

// Security models: 2 is SNMPv3 with the user-based model; anything else sends
// community-based (SNMPv1) requests.
enum NDQ_SECURITY_MODEL {
  NDQ_SECURITY_V1 = 0,
  NDQ_SECURITY_V2C = 1,
  NDQ_SECURITY_USM = 2,
};

// SNMPv3 parameters of one discovery or binding (716 bytes). An empty text,
// or a number outside 0 to 2, keeps the library's default for that field.
typedef struct NDQUsmParameters {
  char userName[64];
  int32_t securityLevel;   // 0 noAuthNoPriv, 1 authNoPriv, 2 authPriv
  int32_t authProtocol;    // 0 none, 1 HMAC-MD5-96, 2 HMAC-SHA-96
  int32_t privProtocol;    // 0 none, 1 CBC-DES, 2 CFB-AES-128
  char authPassPhrase[64];
  char privPassPhrase[64];
  char contextName[512];
} NDQUsmParameters;

typedef struct NDQStorageInfo {
  int32_t type;  // N for hrStorageTypes.N (1..8), else 0
  int32_t allocationUnits;
  int32_t size;
  char description[256];
} NDQStorageInfo;

typedef struct NDQDeviceInfo {
  int32_t type;  // hrDeviceTypes.N or the partner's device type N, else 0
  int32_t status;
  char description[256];
} NDQDeviceInfo;

typedef struct NDQPrinterInfo {
  int32_t status;
  int32_t errorState;  // first four octets of hrPrinterDetectedErrorState, octet 0 lowest
} NDQPrinterInfo;

typedef struct NDQInputTrayInfo {
  int32_t type;
  int32_t dimUnit;
  int32_t mediaDimFeedDirDeclared;
  int32_t mediaDimXFeedDirDeclared;
  int32_t mediaDimFeedDirChosen;
  int32_t mediaDimXFeedDirChosen;
  int32_t capacityUnit;
  int32_t maxCapacity;
  int32_t currentLevel;
  int32_t status;
  char mediaName[64];
  char name[64];
  char description[256];
  char mediaType[64];
  char mediaColor[64];
} NDQInputTrayInfo;

typedef struct NDQInputTrayInfoEx {
  NDQInputTrayInfo tray;
  int32_t privateType;  // the maker's private tray type, -1 when not reported
  int32_t reserved[2];
} NDQInputTrayInfoEx;

typedef struct NDQOutputTrayInfo {
  int32_t type;
  int32_t status;
  char name[64];
  char description[256];
} NDQOutputTrayInfo;

typedef struct NDQTonerInfo {
  int32_t supplyUnit;
  int32_t maxCapacity;
  int32_t level;
  char description[256];
} NDQTonerInfo;

typedef struct NDQAlertInfo {
  int32_t severityLevel;
  int32_t group;
  int32_t groupIndex;
  int32_t location;
  int32_t code;
  char description[256];
} NDQAlertInfo;

// A DateAndTime without deci-seconds and zone.
typedef struct NDQJobTime {
  int16_t year;
  int16_t month;
  int16_t day;
  int16_t hour;
  int16_t minutes;
  int16_t seconds;
} NDQJobTime;

typedef struct NDQJobInfo {
  int32_t type;       // 1..12 for the partner's job types, else 0
  int32_t state;      // 17 marks the jobs of kind 2
  int32_t stateReasons;
  uint32_t pages;
  uint32_t copies;
  char jobName[256];
  char owner[256];
  char source[256];
  char sourceId[256];  // octet text of the job's row index
  char jobId[256];
  NDQJobTime submitted;
  NDQJobTime started;
  NDQJobTime completed;
} NDQJobInfo;

NDQAPI int32_t NDQInit(NDQHANDLE* context);
NDQAPI void NDQUnInit(NDQHANDLE context);
// Keys: "CmdSetCommunityGetOption", "CmdSetCommunityFind" and
// "CmdSetCommunityWrite" (the communities); "CmdSetAgentPort" (decimal, 0
// for the protocol's own port); "CmdSetSnapshot": "1" makes the context's
// later reads one snapshot of the bound device (each object is asked once
// and later reads of it reuse that answer, so a caller reading many tables
// walks each once), "0" makes every read ask the device again, as it does
// by default. A binding or a cancel starts the snapshot afresh.
NDQAPI int32_t NDQCommandString(NDQHANDLE context, const char* key, const char* value);
NDQAPI int32_t NDQCommandInteger(NDQHANDLE context, const char* key, const int32_t* value);

NDQAPI int32_t NDQFindAddFilter(NDQHANDLE context, const char* filter);
NDQAPI void NDQFindClearFilter(NDQHANDLE context);
NDQAPI int32_t NDQFindDeviceSNMP(NDQHANDLE context, const char* destination, int32_t protocol, uint32_t timeout,
                                 uint32_t retries, int32_t* count);
NDQAPI int32_t NDQFindDeviceSNMPEx(NDQHANDLE context, const char* destination, int32_t protocol,
                                   int32_t securityModel, const NDQUsmParameters* usm, uint32_t timeout,
                                   uint32_t retries, int32_t* count);
NDQAPI void NDQFindResetPosition(NDQHANDLE context);
// Buffers of 64 characters each.
NDQAPI int16_t NDQGetDeviceNext(NDQHANDLE context, char* address, char* modelName, uint8_t* flag,
                                char* sysObjectID);

NDQAPI int32_t NDQInitDevice(NDQHANDLE context, const char* address, int32_t protocol, uint32_t timeout,
                             uint32_t retries);
NDQAPI int32_t NDQInitDeviceEx(NDQHANDLE context, const char* address, int32_t protocol, int32_t securityModel,
                               const NDQUsmParameters* usm, uint32_t timeout, uint32_t retries);
NDQAPI int16_t NDQIsSupportedOID(NDQHANDLE context, const char* oid);

NDQAPI int32_t NDQRefreshOptions(NDQHANDLE context);
NDQAPI int32_t NDQGetOptionValueBoolean(NDQHANDLE context, const char* key, uint16_t index, int16_t* value);
NDQAPI int32_t NDQGetOptionValueInteger(NDQHANDLE context, const char* key, uint16_t index, int32_t* value);
NDQAPI int32_t NDQGetOptionValueUInteger(NDQHANDLE context, const char* key, uint16_t index, uint32_t* value);
// The buffer holds the key's field width (64 or 256 characters).
NDQAPI int32_t NDQGetOptionValueString(NDQHANDLE context, const char* key, uint16_t index, char* value);

NDQAPI int16_t NDQTransportAvailable(int32_t protocol);

NDQAPI int32_t NDQGetNumberOfStorageInfo(NDQHANDLE context, int32_t* count);
NDQAPI int32_t NDQGetStorageInfo(NDQHANDLE context, uint32_t index, NDQStorageInfo* info);
NDQAPI int32_t NDQGetNumberOfDeviceInfo(NDQHANDLE context, int32_t* count);
NDQAPI int32_t NDQGetDeviceInfo(NDQHANDLE context, uint32_t index, NDQDeviceInfo* info);
NDQAPI int32_t NDQGetPrinterInfo(NDQHANDLE context, NDQPrinterInfo* info);
NDQAPI int32_t NDQGetNumberOfInputTrayInfo(NDQHANDLE context, int32_t* count);
NDQAPI int32_t NDQGetInputTrayInfo(NDQHANDLE context, uint32_t index, NDQInputTrayInfo* info);
NDQAPI int32_t NDQGetNumberOfInputTrayInfoEx(NDQHANDLE context, int32_t* count);
NDQAPI int32_t NDQGetInputTrayInfoEx(NDQHANDLE context, uint32_t index, NDQInputTrayInfoEx* info);
NDQAPI int32_t NDQGetNumberOfOutputTrayInfo(NDQHANDLE context, int32_t* count);
NDQAPI int32_t NDQGetOutputTrayInfo(NDQHANDLE context, uint32_t index, NDQOutputTrayInfo* info);
NDQAPI int32_t NDQGetNumberOfTonerInfo(NDQHANDLE context, int32_t* count);
NDQAPI int32_t NDQGetTonerInfo(NDQHANDLE context, uint32_t index, NDQTonerInfo* info);
NDQAPI int32_t NDQGetNumberOfAlertInfo(NDQHANDLE context, int32_t* count);
NDQAPI int32_t NDQGetAlertInfo(NDQHANDLE context, uint32_t index, NDQAlertInfo* info);
NDQAPI int32_t NDQGetNumberOfJobInfo(NDQHANDLE context, uint32_t kind, int32_t* count);
NDQAPI int32_t NDQGetJobInfo(NDQHANDLE context, uint32_t index, NDQJobInfo* info);
NDQAPI int32_t NDQCancelJob(NDQHANDLE context, const char* jobId);
NDQAPI int32_t NDQGetCharSet(NDQHANDLE context, uint32_t selector, int32_t* charSet);

#ifdef __cplusplus
}  // extern "C"

#include <cstddef>

static_assert(sizeof(NDQUsmParameters) == 716);
static_assert(offsetof(NDQUsmParameters, securityLevel) == 64);
static_assert(offsetof(NDQUsmParameters, authPassPhrase) == 76);
static_assert(offsetof(NDQUsmParameters, privPassPhrase) == 140);
static_assert(offsetof(NDQUsmParameters, contextName) == 204);
static_assert(sizeof(NDQStorageInfo) == 268);
static_assert(sizeof(NDQDeviceInfo) == 264);
static_assert(sizeof(NDQPrinterInfo) == 8);
static_assert(sizeof(NDQInputTrayInfo) == 552);
static_assert(offsetof(NDQInputTrayInfo, mediaName) == 40);
static_assert(offsetof(NDQInputTrayInfo, name) == 104);
static_assert(offsetof(NDQInputTrayInfo, description) == 168);
static_assert(offsetof(NDQInputTrayInfo, mediaType) == 424);
static_assert(offsetof(NDQInputTrayInfo, mediaColor) == 488);
static_assert(sizeof(NDQInputTrayInfoEx) == 564);
static_assert(offsetof(NDQInputTrayInfoEx, privateType) == 552);
static_assert(sizeof(NDQOutputTrayInfo) == 328);
static_assert(sizeof(NDQTonerInfo) == 268);
static_assert(sizeof(NDQAlertInfo) == 276);
static_assert(sizeof(NDQJobTime) == 12);
static_assert(sizeof(NDQJobInfo) == 1336);
static_assert(offsetof(NDQJobInfo, jobName) == 20);
static_assert(offsetof(NDQJobInfo, owner) == 276);
static_assert(offsetof(NDQJobInfo, source) == 532);
static_assert(offsetof(NDQJobInfo, sourceId) == 788);
static_assert(offsetof(NDQJobInfo, jobId) == 1044);
static_assert(offsetof(NDQJobInfo, submitted) == 1300);
static_assert(offsetof(NDQJobInfo, started) == 1312);
static_assert(offsetof(NDQJobInfo, completed) == 1324);
#endif
