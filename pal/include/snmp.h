#pragma once
// The SNMP extension-agent interface of the Windows SNMP service: the
// variable-binding structures with Windows' 64-bit layouts and the entry
// points of an agent such as "inetmib1.dll" (the MIB-II agent, a built-in
// module here). Object identifiers and values that the agent hands back are
// GlobalAlloc blocks; the caller frees them with GlobalFree.

#include <cstddef>

#include <wintypes.h>

using AsnInteger32 = LONG;
using AsnUnsigned32 = UINT;
using AsnCounter32 = ULONG;
using AsnGauge32 = ULONG;
using AsnTimeticks = ULONG;

struct AsnOctetString {
  BYTE* stream;
  UINT length;
  BOOL dynamic;  // the agent allocated the stream
};
static_assert(sizeof(AsnOctetString) == 16);
using AsnBits = AsnOctetString;
using AsnSequence = AsnOctetString;
using AsnIPAddress = AsnOctetString;
using AsnNetworkAddress = AsnOctetString;
using AsnDisplayString = AsnOctetString;
using AsnOpaque = AsnOctetString;

struct AsnObjectIdentifier {
  UINT idLength;
  UINT* ids;
};
static_assert(sizeof(AsnObjectIdentifier) == 16);
using AsnObjectName = AsnObjectIdentifier;

struct AsnAny {
  BYTE asnType;
  union {
    AsnInteger32 number;
    AsnUnsigned32 unsigned32;
    ULARGE_INTEGER counter64;
    AsnOctetString string;
    AsnBits bits;
    AsnObjectIdentifier object;
    AsnSequence sequence;
    AsnIPAddress address;
    AsnCounter32 counter;
    AsnGauge32 gauge;
    AsnTimeticks ticks;
    AsnOpaque arbitrary;
  } asnValue;
};
using AsnObjectSyntax = AsnAny;
static_assert(sizeof(AsnAny) == 24 && offsetof(AsnAny, asnValue) == 8);

struct SnmpVarBind {
  AsnObjectName name;
  AsnObjectSyntax value;
};
static_assert(sizeof(SnmpVarBind) == 40);

struct SnmpVarBindList {
  SnmpVarBind* list;
  UINT len;
};
static_assert(sizeof(SnmpVarBindList) == 16);

// Value types.
constexpr BYTE ASN_INTEGER = 0x02;
constexpr BYTE ASN_INTEGER32 = ASN_INTEGER;
constexpr BYTE ASN_BITS = 0x03;
constexpr BYTE ASN_OCTETSTRING = 0x04;
constexpr BYTE ASN_NULL = 0x05;
constexpr BYTE ASN_OBJECTIDENTIFIER = 0x06;
constexpr BYTE ASN_SEQUENCE = 0x30;
constexpr BYTE ASN_IPADDRESS = 0x40;
constexpr BYTE ASN_COUNTER32 = 0x41;
constexpr BYTE ASN_GAUGE32 = 0x42;
constexpr BYTE ASN_TIMETICKS = 0x43;
constexpr BYTE ASN_OPAQUE = 0x44;
constexpr BYTE ASN_COUNTER64 = 0x46;
constexpr BYTE SNMP_EXCEPTION_NOSUCHOBJECT = 0x80;
constexpr BYTE SNMP_EXCEPTION_NOSUCHINSTANCE = 0x81;
constexpr BYTE SNMP_EXCEPTION_ENDOFMIBVIEW = 0x82;

// Request types.
constexpr BYTE SNMP_PDU_GET = 0xA0;
constexpr BYTE SNMP_PDU_GETNEXT = 0xA1;
constexpr BYTE SNMP_PDU_RESPONSE = 0xA2;
constexpr BYTE SNMP_PDU_SET = 0xA3;

// Error statuses.
constexpr AsnInteger32 SNMP_ERRORSTATUS_NOERROR = 0;
constexpr AsnInteger32 SNMP_ERRORSTATUS_TOOBIG = 1;
constexpr AsnInteger32 SNMP_ERRORSTATUS_NOSUCHNAME = 2;
constexpr AsnInteger32 SNMP_ERRORSTATUS_BADVALUE = 3;
constexpr AsnInteger32 SNMP_ERRORSTATUS_READONLY = 4;
constexpr AsnInteger32 SNMP_ERRORSTATUS_GENERR = 5;

// The entry points of an extension agent, bound through GetProcAddress.
using PFNSNMPEXTENSIONINIT = BOOL (*)(DWORD dwUpTimeReference, HANDLE* phSubagentTrapEvent,
                                      AsnObjectIdentifier* pFirstSupportedRegion);
using PFNSNMPEXTENSIONINITEX = BOOL (*)(AsnObjectIdentifier* pNextSupportedRegion);
using PFNSNMPEXTENSIONQUERY = BOOL (*)(BYTE bPduType, SnmpVarBindList* pVarBindList, AsnInteger32* pErrorStatus,
                                       AsnInteger32* pErrorIndex);
using PFNSNMPEXTENSIONTRAP = BOOL (*)(AsnObjectIdentifier* pEnterprise, AsnInteger32* pGenericTrap,
                                      AsnInteger32* pSpecificTrap, AsnTimeticks* pTimeStamp,
                                      SnmpVarBindList* pVarBindList);
