#pragma once
// The PostgreSQL backend's registration: "postgresql://" and "postgres://" server names.
#include "platform/db/backend_registry.h"

namespace db::postgres {

const BackendRegistration& postgresRegistration();

}  // namespace db::postgres
