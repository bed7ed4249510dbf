#pragma once
// The part every backend's cursor shares: the retrieval's state lives apart from the Cursor object,
// so that destroying the cursor from an event handled while next() waits is safe (next() holds the
// state until it returns), and the state learns when its owner is gone. State has next(), stop(),
// error() and a public ownerAlive.
#include "platform/db/cursor.h"

#include <memory>

namespace db {

template <typename State> class StatefulCursor : public Cursor {
public:
    StatefulCursor(std::shared_ptr<State> state, ResultDescription description)
        : m_state(std::move(state))
    {
        m_description = std::move(description);
    }
    ~StatefulCursor() override
    {
        m_state->ownerAlive = false;
        m_state->stop();
    }

    Step next() override
    {
        // The copy keeps the state alive should an event during the wait destroy this cursor.
        const std::shared_ptr<State> state = m_state;
        const Step step = state->next();
        if (state->ownerAlive)
            m_error = state->error();
        return step;
    }
    void stop() override { m_state->stop(); }

protected:
    std::shared_ptr<State> m_state;
};

}  // namespace db
