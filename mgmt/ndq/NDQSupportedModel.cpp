/*
 * Maps a device's sysObjectID to a row of a model table by comparing dotted prefixes. The search
 * takes the first matching row, so where one identifier begins another, their order decides.
 */
#include "mgmt/ndq/NDQSupportedModel.h"

#include <cstring>

const NDQSupportedModel SupportedModelTable[] = {
    {NDQ_MAKER_PRIVATE_ARC ".1.1.1", "Vorkan3 C3020"},
    {NDQ_MAKER_PRIVATE_ARC ".1.1.2", "Vorkan3 C3525"},
    {NDQ_MAKER_PRIVATE_ARC ".1.1.3", "Vorkan3 C4030"},
    {NDQ_MAKER_PRIVATE_ARC ".1.1.4", "Vorkan3 M3530"},
    {NDQ_MAKER_PRIVATE_ARC ".1.1.5", "Vorkan3 M4540"},
    {NDQ_MAKER_PRIVATE_ARC ".1.1.6", "Vorkan3 M5050"},
    {nullptr, nullptr},
};

bool ndq_model_matches(const char* model, const char* sysObjectID) {
  if (model == nullptr || sysObjectID == nullptr) return false;
  const size_t length = std::strlen(model);
  if (std::strncmp(model, sysObjectID, length) != 0) return false;
  // The prefix has to end at a whole arc: a row ending in ".1.1.1" matches ".1.1.1.4" but not
  // ".1.1.10".
  return sysObjectID[length] == '\0' || sysObjectID[length] == '.';
}

const NDQSupportedModel* ndq_find_supported_model(const NDQSupportedModel* table, const char* sysObjectID) {
  if (table == nullptr || sysObjectID == nullptr) return nullptr;
  // The end is told by modelName alone, so a row without a name would hide those after it.
  for (const NDQSupportedModel* row = table; row->modelName != nullptr; ++row)
    if (ndq_model_matches(row->sysObjectID, sysObjectID)) return row;
  return nullptr;
}
