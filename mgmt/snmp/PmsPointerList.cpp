/*
 * Creates empty packet and PDU lists and hands them out as interfaces; a shortage gives null and
 * -3 in err, if passed.
 */
#include "mgmt/common/PmsPointerList.h"

#include "mgmt/snmp/PmsPdu.h"
#include "mgmt/snmp/PmsSnmpPacket.h"

IPmsSnmpPacketList* pms_create_packet_list(int* err) {
  CPmsSnmpPacketList* list = pmc_new<CPmsSnmpPacketList>();
  if (err != nullptr) *err = list != nullptr ? 0 : -3;
  return list;
}

IPmsPduList* pms_create_pdu_list(int* err) {
  CPmsPduList* list = pmc_new<CPmsPduList>();
  if (err != nullptr) *err = list != nullptr ? 0 : -3;
  return list;
}
