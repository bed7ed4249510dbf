#pragma once

namespace jobs {

// Makes the mailbox on the calling thread, which makes the workers, before any worker needs it.
void prepareApplicationThreadDelivery();

}  // namespace jobs
