#pragma once
// The document-monitor client: an outside module of the maker, installed by
// a product of its own, that follows print jobs for the user. It is found
// through the registry, loaded at run time, bound by entry-point names and
// unloaded when its last user leaves. Every wrapper answers a failure value
// when the client or its entry point is missing; nothing reaches the user.
//
// The binding state is process-wide and guarded by one lock, so connections
// may be opened and closed on any thread.

#include <cstddef>

#include <windows.h>

namespace Otpf {

// The job record as the job header builder fills it and "TdmSetTdmDataEx"
// takes it: a head followed by the destination entries (little-endian; the
// record's pointer names the first entry).
struct DocMonDestinationEntry {
  UINT32 size;  // 812
  UINT32 type;
  UINT32 value;
  char textC[260];
  char textD[64];  // the job identifier in the first entry
  char textE[260];
  char textF[32];
  char textG[32];
  UINT32 staple;  // 1 unless stapling is off in the menu
  INT32 delay;    // a delayed job: seconds from `value` to its print time
  BYTE reserved[64];
  char document[80];  // the job's document name once more, in a short field
};
static_assert(sizeof(DocMonDestinationEntry) == 812);
static_assert(offsetof(DocMonDestinationEntry, textC) == 12 && offsetof(DocMonDestinationEntry, textD) == 272 &&
              offsetof(DocMonDestinationEntry, textE) == 336 && offsetof(DocMonDestinationEntry, textF) == 596 &&
              offsetof(DocMonDestinationEntry, textG) == 628 && offsetof(DocMonDestinationEntry, staple) == 660 &&
              offsetof(DocMonDestinationEntry, delay) == 664 && offsetof(DocMonDestinationEntry, document) == 732);

struct DocMonRecordHead {
  UINT32 size;  // 608
  UINT32 count;  // destinations
  UINT32 kind;
  UINT32 value;
  char textA[260];
  char textB[256];
  char user[64];
  BYTE reserved[4];
  DocMonDestinationEntry* destinations;
};
static_assert(sizeof(DocMonRecordHead) == 608);
static_assert(offsetof(DocMonRecordHead, textA) == 16 && offsetof(DocMonRecordHead, textB) == 276 &&
              offsetof(DocMonRecordHead, user) == 532 && offsetof(DocMonRecordHead, destinations) == 600);

// The older form that "TdmSetTdmData" takes: one block, head then entries.
struct TdmDataEntry {
  UINT32 size;  // 660
  UINT32 type;  // 1 for a destination of type 6, else 0
  UINT32 value;
  char textC[260];
  char textD[64];
  char textE[260];
  char textF[32];
  char textG[32];
};
static_assert(sizeof(TdmDataEntry) == 660);
static_assert(offsetof(TdmDataEntry, textD) == 272 && offsetof(TdmDataEntry, textE) == 336 &&
              offsetof(TdmDataEntry, textF) == 596 && offsetof(TdmDataEntry, textG) == 628);

struct TdmDataHead {
  UINT32 count;
  UINT32 kind;  // 2 for a job of kind 3, else 0
  UINT32 value;
  char textA[260];
  char textB[256];
  TdmDataEntry* entries;  // the first entry, right after the head
};
static_assert(sizeof(TdmDataHead) == 536 && offsetof(TdmDataHead, entries) == 528);

// Load code of DocMonInitialize when a required entry point is missing.
constexpr int kDocMonMissingEntryPoint = -996;

// Registry key (HKEY_LOCAL_MACHINE, 32-bit view): its default value names
// the installation marker file, "TdmApi" the client module.
constexpr char kDocMonKey[] = "SOFTWARE\\Tesselin\\Brindle\\Client\\DocMon";

using DocMonHandle = void*;

// A new connection to the client (loaded with the first one), or null. The
// load code is set when the client is loaded: 0, or -996 for a client
// without a required entry point.
DocMonHandle DocMonInitialize(int argument, int* loadCode);
DocMonHandle DocMonInitializeSimple(int argument);
// Closes a connection; the client is unloaded with the last. A null handle,
// or a call without an open connection, does nothing and answers 0.
int DocMonUninitialize(DocMonHandle client);
// A 64-byte text buffer receives the identifier; it is always terminated.
int DocMonCreateJobId(DocMonHandle client, char* buffer);
int DocMonCreateClientId(DocMonHandle client, char* buffer);
// Hands the job record to the client ("TdmSetTdmDataEx"), or its converted
// older form ("TdmSetTdmData"); 0 when neither is bound or the block cannot
// be allocated.
int DocMonSetData(DocMonHandle client, const DocMonRecordHead* record);
void DocMonExec(DocMonHandle client);
void DocMonUnload(HMODULE module);

bool IsDocMonRegistered();
int GetWin32PlatformKind();
int GetDocMonAvailability(int platformKind);
HMODULE LoadDocMonClient(int* loadCode);
// Fills the zeroed block (count * 660 + 536 bytes) from the record. Texts are
// cut to their field size minus one and always terminated.
void ConvertJobDestinations(const DocMonRecordHead* record, TdmDataHead* block);

// The number of open connections (for tests and diagnostics).
int DocMonUseCount();

}  // namespace Otpf
