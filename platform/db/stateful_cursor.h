#pragma once
// The part every backend's cursor shares: the retrieval's state lives apart from the Cursor object,
// where the backend's session can reach it (to finalize it on closing), and learns when its owner is
// gone. The cursor is the source of a CursorChannel and is used on the connection's worker alone;
// an interrupt delivered during next()'s wait (a Stop) stops the state there. State has next(),
// stop(), error() and a public ownerAlive.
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
        // The copy keeps the state alive to the end of the step, whatever an interrupt delivered
        // during its wait did.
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
