#pragma once
// The private enterprise arcs the library reads below, and the device models
// it serves. Discovery keeps only answers of these models; binding refuses
// any other.

#include <cstddef>

// The maker's and the partner firm's private enterprise arcs.
#define NDQ_MAKER_PRIVATE_ARC "1.3.6.1.4.1.62841"
#define NDQ_PARTNER_PRIVATE_ARC "1.3.6.1.4.1.62842"

struct NDQSupportedModel {
  const char* sysObjectID;  // dotted form
  const char* modelName;    // null ends the table
};

// Six models, then the row whose model name is null.
extern const NDQSupportedModel SupportedModelTable[];

// True when `model` equals `sysObjectID` or is its beginning followed
// directly by "." in it.
bool ndq_model_matches(const char* model, const char* sysObjectID);

// The first row of the table that matches `sysObjectID`; null for none.
const NDQSupportedModel* ndq_find_supported_model(const NDQSupportedModel* table, const char* sysObjectID);
