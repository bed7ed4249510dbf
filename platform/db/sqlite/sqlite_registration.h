#pragma once
// The SQLite backend's registrations: the embedded sample ("sample") and a SQLite file ("sqlite:PATH").
#include "platform/db/backend_registry.h"

namespace db::sqlite {

const BackendRegistration& sampleRegistration();
const BackendRegistration& sqliteRegistration();

}  // namespace db::sqlite
