#pragma once
// The Oracle backend's registration: every server name no other backend serves (a connect
// string, "@TNS:alias", the empty name for the default database).
#include "platform/db/backend_registry.h"

namespace db::oracle {

const BackendRegistration& oracleRegistration();

}  // namespace db::oracle
